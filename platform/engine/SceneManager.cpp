/*
 * Loads scenes from a build list or from loaded bundles. LoadSceneAsync picks the data and starts
 * a SceneLoadOperation, whose Step reports progress, waits for permission to activate, and then
 * builds the objects and puts them into World. The build list, load count, scripted progress steps
 * and last operation are shared by the whole process.
 */
#include "platform/engine/SceneManager.h"

#include <filesystem>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Console.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Platform {
namespace {
std::vector<SceneManager::BuildScene>& BuildList() {
  static std::vector<SceneManager::BuildScene> l;
  return l;
}
int g_loads = 0;
std::vector<float> g_loadingSteps;
// Weak, so remembering the last load does not keep it alive; LastLoad gives null once its owners
// let go.
std::weak_ptr<SceneLoadOperation> g_lastLoad;
std::shared_ptr<SceneLoadOperation> Started(std::shared_ptr<SceneLoadOperation> op) {
  AsyncOperation::Track(op);
  g_lastLoad = op;
  return op;
}
// "levels/Town.scene" gives "Town".
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }
}  // namespace

// Each call does one stage. With loading steps {0.2, 0.5}, two calls report those values, the
// third reports 0.9, and the fourth is the earliest that can activate.
void SceneLoadOperation::Step() {
  if (!loaded_) {
    if (steps_ < g_loadingSteps.size()) {
      SetProgress(g_loadingSteps[steps_++]);
      return;
    }
    loaded_ = true;
    SetProgress(0.9f);
    return;
  }
  if (!allowSceneActivation()) return;
  auto j = nlohmann::json::parse(data_, nullptr, false);
  // All trees are built before World is touched, so one rejected object leaves the current scenes
  // as they were and the finished trees are freed.
  std::vector<std::unique_ptr<GameObject>> trees;
  // An object without "objects" is accepted and gives an empty scene.
  if (!j.is_object() || (j.contains("objects") && !j["objects"].is_array())) {
    error_ = "scene data is malformed";
  } else if (j.contains("objects")) {
    for (const auto& t : j["objects"]) {
      std::string err;
      auto tree = TemplateLoader::Build(t, &err);
      if (!tree) {
        error_ = "scene object rejected: " + err;
        break;
      }
      trees.push_back(std::move(tree));
    }
  }
  if (!error_.empty()) {
    Console::Error("scene " + name_ + ": " + error_);
    // A failed load completes too, so whoever waits for it is not left hanging; it is not counted
    // in g_loads.
    Complete();
    return;
  }
  World& w = World::Get();
  // The old objects go before the new scene exists, so the clearing cannot reach it.
  if (mode_ == LoadSceneMode::Single) w.DestroyAllButSurvivors();
  Scene* scene = w.CreateScene(name_, buildIndex_);
  // An additive load becomes the active scene only when there is none.
  if (mode_ == LoadSceneMode::Single || !w.ActiveScene()) w.SetActiveScene(scene);
  for (auto& t : trees) GameObject::Attach(std::move(t), nullptr, scene);
  ++g_loads;
  Complete();
}

void SceneManager::SetBuildList(std::vector<BuildScene> scenes) { BuildList() = std::move(scenes); }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(BuildList().size()); }

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int index, LoadSceneMode mode) {
  if (index < 0 || index >= sceneCountInBuildSettings()) {
    Console::Error("Scene with build index " + std::to_string(index) + " is not in the build list");
    return nullptr;
  }
  const auto& s = BuildList()[index];
  return Started(std::make_shared<SceneLoadOperation>(s.name, index, s.data, mode));
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  // The build list is searched first, so its scene hides a bundle scene of the same name.
  for (size_t i = 0; i < BuildList().size(); ++i)
    if (BuildList()[i].name == name) return LoadSceneAsync(static_cast<int>(i), mode);
  for (auto& b : AssetBundle::Loaded()) {
    for (const auto& path : b->GetAllScenePaths()) {
      if (path == name || Stem(path) == name) {
        // Bundle scenes have no place in the build list and carry index -1.
        return Started(std::make_shared<SceneLoadOperation>(Stem(path), -1, *b->SceneData(path), mode));
      }
    }
  }
  Console::Error("Scene '" + name + "' is not in the build list or a loaded bundle");
  return nullptr;
}

Scene* SceneManager::GetActiveScene() { return World::Get().ActiveScene(); }
int SceneManager::LoadCount() { return g_loads; }
void SceneManager::SetLoadingSteps(std::vector<float> steps) { g_loadingSteps = std::move(steps); }
std::shared_ptr<SceneLoadOperation> SceneManager::LastLoad() { return g_lastLoad.lock(); }

}  // namespace Platform
