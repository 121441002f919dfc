#pragma once
// Scenes by name or build index, loaded asynchronously. A load reaches
// progress 0.9 and holds there until allowSceneActivation is true; a single
// mode load then destroys every object not marked DontDestroyOnLoad.
// Scene data is JSON: {"name": "...", "objects": [object templates]}.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace Platform {

class Scene;
enum class LoadSceneMode { Single, Additive };

class SceneLoadOperation final : public AsyncOperation {
 public:
  SceneLoadOperation(std::string name, int buildIndex, std::string data, LoadSceneMode mode)
      : name_(std::move(name)), buildIndex_(buildIndex), data_(std::move(data)), mode_(mode) {}
  void Step() override;
  // Empty when the load failed (malformed scene data).
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  int buildIndex_;
  std::string data_;
  LoadSceneMode mode_;
  bool loaded_ = false;
  size_t steps_ = 0;  // scripted progress values reported so far
  std::string error_;
};

class SceneManager {
 public:
  struct BuildScene {
    std::string name;
    std::string data;  // scene JSON
  };
  // The build list: scene 0 is the start scene.
  static void SetBuildList(std::vector<BuildScene> scenes);
  static int sceneCountInBuildSettings();
  // nullptr (with a console error) when no such scene exists in the build
  // list or in a loaded bundle.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name,
                                                            LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static Scene* GetActiveScene();
  static int LoadCount();  // scenes activated so far (tests)
  // Tests: progress values every load reports, one a frame, before it
  // reaches 0.9 (none by default: 0.9 in its first frame).
  static void SetLoadingSteps(std::vector<float> steps);
  // Tests: the load started last, while it is alive.
  static std::shared_ptr<SceneLoadOperation> LastLoad();
};

}  // namespace Platform
