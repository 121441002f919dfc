#include "startup/Multilanguage.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "base/Format.h"
#include "base/JsonHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"

namespace SorvaHybrid {

std::optional<std::map<std::string, std::string>> Multilanguage::_dict;

std::string Multilanguage::ResName() {
  static const std::unordered_map<std::string, std::string> names{
      {"Arabic", "string_ar"},     {"Chinese", "string_zh_CN"},   {"ChineseSimplified", "string_zh_CN"},
      {"ChineseTraditional", "string_tw"}, {"Dutch", "string_nl"}, {"French", "string_fr"},
      {"German", "string_de"},     {"Indonesian", "string_id"},   {"Italian", "string_it"},
      {"Japanese", "string_jp"},   {"Korean", "string_kr"},       {"Portuguese", "string_pt"},
      {"Russian", "string_ru"},    {"Spanish", "string_es"},      {"Thai", "string_th"},
      {"Vietnamese", "string_vi"},
  };
  auto it = names.find(Platform::Application::systemLanguage());
  return it == names.end() ? "string_en" : it->second;
}

const std::map<std::string, std::string>* Multilanguage::Dict() {
  if (_dict) return &*_dict;
  const std::string path = "Text/" + ResName();
  // The loaded text lives in this scope only, so it is released whatever
  // happens below.
  std::optional<std::string> asset = Platform::Resources::LoadBytes(path);
  if (!asset) return nullptr;
  try {
    _dict.emplace();
    for (const auto& pair : SorvaHot::JsonHelper::GetJsonArrays<std::string>(*asset)) {
      if (pair.size() < 2) throw std::runtime_error("an entry holds fewer than two texts");
      (*_dict)[pair[0]] = pair[1];
    }
  } catch (const std::exception& e) {
    _dict.reset();
    Platform::Console::Error(SorvaHot::Format("Multilanguage: cannot load {0}: {1}", path, e.what()));
    return nullptr;
  }
  return &*_dict;
}

std::string Multilanguage::GetString(const std::string& name) {
  if (const auto* d = Dict()) {
    if (auto it = d->find(name); it != d->end()) return it->second;
  }
  return SorvaHot::Format("missing multi-language text '{0}'", name);
}

}  // namespace SorvaHybrid
