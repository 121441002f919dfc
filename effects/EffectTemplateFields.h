#pragma once
// Reading the effect components' settings records and materials from
// template JSON. Keys are the records' field names; enums are their integer
// values; a material is named by its asset name and taken from the hook
// registry's resource manager (null: none). A missing key keeps the default;
// a value of the wrong type, an enum out of range or a material that cannot
// be had makes the template fail to load.
#include <memory>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Template.h"
#include "platform/render/Material.h"
#include "platform/render/RenderObjects.h"

namespace EffectTemplateFields {

// {"passTag", "Event", "filterSettings": {"RenderQueueType", "LayerMask",
//  "PassNames"}, "overrideMaterial", "overrideMaterialPassIndex",
//  "overrideDepthState", "depthCompareFunction", "enableWrite",
//  "stencilSettings": {"overrideStencilState", "stencilReference",
//  "stencilCompareFunction", "passOperation", "failOperation",
//  "zFailOperation"}, "cameraSettings": {"overrideCamera", "restoreCamera",
//  "offset", "cameraFieldOfView"}}
void ReadRenderObjectsSettings(const nlohmann::json& fields, const char* key, Platform::RenderObjectsSettings& out,
                               Platform::TemplateContext& ctx);
// A list of material names; a null entry is an empty slot.
void ReadMaterials(const nlohmann::json& fields, const char* key, std::vector<std::shared_ptr<Platform::Material>>& out,
                   Platform::TemplateContext& ctx);
// [x, y, z, w]
void ReadVector4(const nlohmann::json& fields, const char* key, glm::vec4& out, Platform::TemplateContext& ctx);

}  // namespace EffectTemplateFields
