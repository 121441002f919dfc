/*
 * Copies template JSON into settings structs and material lists, key by key. The public readers
 * share three helpers: one steps into a nested record, one checks an enum's range, and one turns a
 * name into a material. Problems found here go to ctx.Fail, after which the helper returns without
 * a value and its caller carries on with the next key; the JSON library itself throws when a value
 * cannot be converted, such as a string where an int is wanted.
 */
#include "effects/EffectTemplateFields.h"

#include <string>

#include "effects/EffectAssets.h"
#include "platform/ui/UIFields.h"

using nlohmann::json;
using Platform::TemplateContext;
using Platform::UIFields::Read;

namespace EffectTemplateFields {
namespace {

// The sub-record under key, or nullptr when absent (an error when not an object).
const json* Record(const json& fields, const char* key, TemplateContext& ctx) {
  auto it = fields.find(key);
  if (it == fields.end()) return nullptr;
  // A null is not an object either, so it fails instead of counting as absent.
  if (!it->is_object()) {
    ctx.Fail(std::string(key) + " is not a record");
    return nullptr;
  }
  // Points into fields, so it is valid only as long as that JSON is left alone.
  return &*it;
}

// An enum whose values run from 0 to `last`.
template <class E>
void ReadEnumUpTo(const json& fields, const char* key, E& out, E last, TemplateContext& ctx) {
  auto it = fields.find(key);
  if (it == fields.end()) return;
  // Checked as an int before the cast, so a number outside the range, such as -1, never becomes an
  // E and out keeps its value.
  const int v = it->get<int>();
  if (v < 0 || v > static_cast<int>(last)) return ctx.Fail(std::string(key) + " " + it->dump() + " is out of range");
  out = static_cast<E>(v);
}

// Null yields nullptr without an error, whereas an unknown name yields nullptr and fails the
// template.
std::shared_ptr<Platform::Material> Material(const json& name, const char* key, TemplateContext& ctx) {
  if (name.is_null()) return nullptr;
  auto material = EffectAssets::LoadMaterial(name.get<std::string>());
  if (!material) ctx.Fail(std::string(key) + " names no material that can be had: " + name.dump());
  return material;
}

}  // namespace

// Writes straight into out, so values read before a failure stay there. A nested record that is
// absent or malformed is skipped as a whole and keeps its defaults.
void ReadRenderObjectsSettings(const json& fields, const char* key, Platform::RenderObjectsSettings& out,
                               TemplateContext& ctx) {
  using Platform::CompareFunction;
  using Platform::StencilOp;
  const json* r = Record(fields, key, ctx);
  if (!r) return;
  Read(*r, "passTag", out.passTag);
  Read(*r, "Event", out.Event);
  if (const json* f = Record(*r, "filterSettings", ctx)) {
    ReadEnumUpTo(*f, "RenderQueueType", out.filterSettings.RenderQueueType, Platform::RenderQueueType::Transparent, ctx);
    Read(*f, "LayerMask", out.filterSettings.LayerMask);
    Read(*f, "PassNames", out.filterSettings.PassNames);
  }
  // Looked up by hand to tell a missing key, which keeps the present material, from a null, which
  // clears it.
  if (auto it = r->find("overrideMaterial"); it != r->end()) out.overrideMaterial = Material(*it, "overrideMaterial", ctx);
  Read(*r, "overrideMaterialPassIndex", out.overrideMaterialPassIndex);
  Read(*r, "overrideDepthState", out.overrideDepthState);
  ReadEnumUpTo(*r, "depthCompareFunction", out.depthCompareFunction, CompareFunction::Always, ctx);
  Read(*r, "enableWrite", out.enableWrite);
  if (const json* s = Record(*r, "stencilSettings", ctx)) {
    auto& st = out.stencilSettings;
    Read(*s, "overrideStencilState", st.overrideStencilState);
    Read(*s, "stencilReference", st.stencilReference);
    ReadEnumUpTo(*s, "stencilCompareFunction", st.stencilCompareFunction, CompareFunction::Always, ctx);
    ReadEnumUpTo(*s, "passOperation", st.passOperation, StencilOp::DecrementWrap, ctx);
    ReadEnumUpTo(*s, "failOperation", st.failOperation, StencilOp::DecrementWrap, ctx);
    ReadEnumUpTo(*s, "zFailOperation", st.zFailOperation, StencilOp::DecrementWrap, ctx);
  }
  if (const json* c = Record(*r, "cameraSettings", ctx)) {
    auto& cs = out.cameraSettings;
    Read(*c, "overrideCamera", cs.overrideCamera);
    Read(*c, "restoreCamera", cs.restoreCamera);
    ReadVector4(*c, "offset", cs.offset, ctx);
    Read(*c, "cameraFieldOfView", cs.cameraFieldOfView);
  }
}

// Replaces the whole list, so an empty array empties it.
void ReadMaterials(const json& fields, const char* key, std::vector<std::shared_ptr<Platform::Material>>& out,
                   TemplateContext& ctx) {
  auto it = fields.find(key);
  if (it == fields.end()) return;
  if (!it->is_array()) return ctx.Fail(std::string(key) + " is not a list");
  // Collected aside and moved at the end, so out is untouched when an entry that is not a string
  // makes the conversion throw.
  std::vector<std::shared_ptr<Platform::Material>> mats;
  // Every entry takes a place, which keeps the positions: a name, a null and a name give three
  // slots with the middle one empty.
  for (const json& name : *it) mats.push_back(Material(name, key, ctx));
  out = std::move(mats);
}

void ReadVector4(const json& fields, const char* key, glm::vec4& out, TemplateContext& ctx) {
  auto it = fields.find(key);
  if (it == fields.end()) return;
  if (!it->is_array() || it->size() != 4) return ctx.Fail(std::string(key) + " is not a list of four numbers");
  // In the order x, y, z, w: [0, 1, 0, 2] sets y to 1 and w to 2.
  for (int i = 0; i < 4; ++i) out[i] = (*it)[i].get<float>();
}

}  // namespace EffectTemplateFields
