#pragma once
// The player's world: object registry, scenes, lifecycle driver and routine
// scheduler. One per process; the Player drives it frame by frame.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Object.h"

namespace Platform {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

 private:
  friend class World;
  friend class GameObject;
  friend class Object;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

class World {
 public:
  static World& Get();
  // Destroys every object and routine and starts empty (tests, player start).
  void Reset();

  // Registry.
  ObjectId Register(Object* obj);
  void Unregister(ObjectId id);
  Object* Lookup(ObjectId id) const;

  // Scenes.
  Scene* ActiveScene() { return active_; }
  Scene* SurvivorScene() { return survivors_.get(); }
  Scene* CreateScene(const std::string& name, int buildIndex);
  void SetActiveScene(Scene* s) { active_ = s; }
  // Destroys every root of every scene except the survivors (single-mode load).
  void DestroyAllButSurvivors();
  std::vector<Scene*> Scenes();

  // Lifecycle.
  void RequestDestroy(Object* obj);
  void DestroyNow(Object* obj);
  void OnAttached(GameObject* root);  // a detached tree joined a scene
  void RunAwakeEnable(GameObject* go);
  void RunDisable(GameObject* go);
  void AddBehaviour(MonoBehaviour* b);

  // One frame: Start, Update, routines, LateUpdate, deferred destroys.
  void Frame();
  // Tells every woken behaviour on an active object that the application
  // quits (the player calls it as it ends).
  void ApplicationQuit();

  // Scheduler (used by the awaitables).
  void ScheduleNextFrame(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h);
  void ScheduleAt(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h, double due, bool realtime);
  void SchedulePoll(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h, std::function<bool()> ready);
  void Resume(const std::shared_ptr<detail::RoutineRoot>& root, std::coroutine_handle<> h);
  std::shared_ptr<detail::RoutineRoot> CurrentRoot() const { return current_; }
  size_t PendingTimedWaits() const { return scaled_.size() + real_.size(); }

  void TrackOperation(std::shared_ptr<AsyncOperation> op);

 private:
  World();
  void StepOperations();
  void RunStarts();
  void RunUpdates(bool late);
  void RunRoutines();
  void FlushDestroys();
  void DestroyComponent(Component* c, bool detach);
  void DestroyTree(GameObject* go);
  template <class F>
  void ForBehaviours(GameObject* go, F&& f);

  struct Timed {
    double due;
    uint64_t seq;
    std::shared_ptr<detail::RoutineRoot> root;
    std::coroutine_handle<> h;
    bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct Polled {
    std::shared_ptr<detail::RoutineRoot> root;
    std::coroutine_handle<> h;
    std::function<bool()> ready;
  };
  using Heap = std::priority_queue<Timed, std::vector<Timed>, std::greater<Timed>>;

  ObjectId nextId_ = 1;
  std::unordered_map<ObjectId, Object*> registry_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> survivors_;
  Scene* active_ = nullptr;
  std::vector<MonoBehaviour*> behaviours_;  // nullptr = removed, compacted per frame
  std::unordered_map<ObjectId, size_t> behaviourIndex_;
  std::vector<ObjectId> pendingStart_;
  std::vector<ObjectId> pendingDestroy_;
  std::vector<Polled> nextFrame_;  // ready is empty
  std::vector<Polled> polls_;
  Heap scaled_, real_;
  uint64_t seq_ = 0;
  std::shared_ptr<detail::RoutineRoot> current_;
  std::vector<std::shared_ptr<AsyncOperation>> operations_;
};

}  // namespace Platform
