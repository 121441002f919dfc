#pragma once
// The smallest start scene, as a template: the driver with its message box
// template, UI root, progress bar and base camera, wired by reference. The
// start-up tests and the start-up bench build their launches from it.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Resources.h"

namespace SorvaHybrid {

// The box template comes from the built-in resource "UI/StartMessageBox.json";
// *boxFound tells whether it was there.
inline nlohmann::json HybridStartSceneJson(bool* boxFound = nullptr) {
  nlohmann::json scene = nlohmann::json::parse(R"({
      "name": "Start",
      "children": [
        {"name": "UIRoot", "id": "ui"},
        {"name": "Bar", "components": [{"type": "UIProgressBar", "id": "bar"}]},
        {"name": "MainCamera", "components": [{"type": "Camera", "id": "cam"}]},
        {"name": "HybridStart", "components": [{"type": "HybridStart", "fields": {
          "_messageBoxTemplate": {"$ref": "boxRoot"}, "_uiRoot": {"$ref": "ui"},
          "_progressBar": {"$ref": "bar"}, "_baseCameraData": {"$ref": "cam"}}}]}
      ]})");
  const auto text = Platform::Resources::LoadBytes("UI/StartMessageBox.json");
  if (boxFound) *boxFound = text.has_value();
  nlohmann::json box = nlohmann::json::parse(text.value_or("{}"));
  box["id"] = "boxRoot";
  box["active"] = false;
  scene["children"].push_back(box);
  return scene;
}

}  // namespace SorvaHybrid
