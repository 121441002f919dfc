/*
 * Converts template JSON into handler lists and colours, leaving the output as it was when the key
 * is absent.
 */
#include "platform/ui/UIFields.h"

#include <stdexcept>

#include "platform/ui/UIMarkup.h"

namespace Platform::UIFields {

void ReadDelegates(const nlohmann::json& fields, const char* key, std::vector<UIEventDelegate>& out,
                   const TemplateContext& ctx) {
  auto it = fields.find(key);
  if (it == fields.end()) return;
  // A present key replaces the whole list, so an empty array removes the handlers that were there.
  out.clear();
  for (const auto& d : *it) {
    UIEventDelegate del;
    ReadRef(d, "target", del.target, ctx);
    Read(d, "method", del.methodName);
    out.push_back(std::move(del));
  }
}

void ReadColor(const nlohmann::json& fields, const char* key, glm::vec4& out) {
  auto it = fields.find(key);
  if (it == fields.end()) return;
  if (it->is_string()) {
    auto c = UIMarkup::ParseColor(it->get<std::string>());
    if (!c) throw std::invalid_argument(std::string(key) + ": expected rrggbb or rrggbbaa");
    out = *c;
    return;
  }
  const auto v = it->get<std::vector<float>>();
  if (v.size() != 3 && v.size() != 4) throw std::invalid_argument(std::string(key) + ": expected [r, g, b(, a)]");
  // Three numbers mean an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1). Numbers are not
  // clamped here.
  out = glm::vec4(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.f);
}

}  // namespace Platform::UIFields
