/*
 * Turns name and value pairs into one percent-encoded form string, keeping insertion order and
 * repeated names.
 */
#include "platform/net/WebForm.h"

namespace Platform {

void WebForm::AddField(std::string name, std::string value) {
  _fields.emplace_back(std::move(name), std::move(value));
}

std::string WebForm::Escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep c >> 4 inside kHex for values above 127: the UTF-8 bytes C3 A9 become
  // %C3%A9, and a space becomes %20.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string WebForm::Encode() const {
  std::string out;
  for (const auto& [name, value] : _fields) {
    // A written field leaves at least '=' in out, so two empty fields still give "=&=".
    if (!out.empty()) out.push_back('&');
    out += Escape(name);
    out.push_back('=');
    out += Escape(value);
  }
  return out;
}

}  // namespace Platform
