/*
 * Owns the scenes and drives the life of their objects: waking, starting, updating, resuming
 * routines and destroying. Frame runs these phases in a fixed order, and most queues are moved
 * aside before they are walked, so work added by a callback waits for a later pass. User callbacks
 * can destroy nearly anything, so objects are tracked by id or handle and looked up again before
 * use. Flags on each behaviour keep the lifecycle calls paired and prevent repeats.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <unordered_set>

#include "platform/engine/Console.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Time.h"

namespace Platform {
namespace {
// Objects being torn down right now; guards against a second teardown from
// inside OnDisable/OnDestroy.
std::unordered_set<ObjectId>& Tearing() {
  static std::unordered_set<ObjectId> s;
  return s;
}
// Absorbs rounding in summed frame times: ten steps of 0.1 add up to 0.9999999999999999, and a
// wait due at 1.0 should still end on that frame.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

World& World::Get() {
  // Never destroyed: objects and routines may still unregister during exit.
  static World* world = new World();
  return *world;
}

// The survivors scene is kept outside scenes_, so clearing that list on a scene change cannot
// touch it.
World::World() {
  survivors_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  active_ = CreateScene("Untitled", -1);
}

// Destroys objects first, while the scenes they detach from still exist, and clears the queues
// last because teardown callbacks may add to them. Ids are not restarted, so an old handle cannot
// match a new object.
void World::Reset() {
  DestroyAllButSurvivors();
  for (;;) {
    auto& roots = survivors_->roots_;
    if (roots.empty()) break;
    DestroyNow(roots.back().get());
  }
  scenes_.clear();
  active_ = CreateScene("Untitled", -1);
  nextFrame_.clear();
  polls_.clear();
  scaled_ = Heap();
  real_ = Heap();
  operations_.clear();
  pendingStart_.clear();
  pendingDestroy_.clear();
}

ObjectId World::Register(Object* obj) {
  ObjectId id = nextId_++;
  registry_[id] = obj;
  return id;
}
// The behaviour's slot is set to null rather than erased, because RunUpdates may be walking the
// list by index. Frame removes the gaps later.
void World::Unregister(ObjectId id) {
  registry_.erase(id);
  auto it = behaviourIndex_.find(id);
  if (it != behaviourIndex_.end()) {
    behaviours_[it->second] = nullptr;
    behaviourIndex_.erase(it);
  }
}
Object* World::Lookup(ObjectId id) const {
  auto it = registry_.find(id);
  return it == registry_.end() ? nullptr : it->second;
}

Scene* World::CreateScene(const std::string& name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(name, buildIndex));
  return scenes_.back().get();
}

std::vector<Scene*> World::Scenes() {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
  out.push_back(survivors_.get());
  return out;
}

// Leaves no active scene; the caller has to create one. The last root is read anew each time,
// since callbacks may change the list.
void World::DestroyAllButSurvivors() {
  for (auto& s : scenes_) {
    while (!s->roots_.empty()) DestroyNow(s->roots_.back().get());
  }
  scenes_.clear();
  active_ = nullptr;
}

template <class F>
void World::ForBehaviours(GameObject* go, F&& f) {
  // Collect first: callbacks may change the tree while we walk it.
  std::vector<Handle<MonoBehaviour>> list;
  // Parents come before children, and components keep their order on the object.
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    for (auto& c : g->components_)
      if (auto* b = dynamic_cast<MonoBehaviour*>(c.get())) list.emplace_back(b);
    for (auto& ch : g->children_) walk(ch.get());
  };
  walk(go);
  // A handle whose behaviour was destroyed by an earlier callback comes back null and is skipped.
  for (auto& h : list)
    if (auto* b = h.Get()) f(b);
}

void World::AddBehaviour(MonoBehaviour* b) {
  behaviourIndex_[b->GetInstanceID()] = behaviours_.size();
  behaviours_.push_back(b);
  pendingStart_.push_back(b->GetInstanceID());
}

// Wakes and enables one behaviour completely before the next. Those on inactive objects are passed
// over with awoken_ still false, so a later call can wake them.
void World::RunAwakeEnable(GameObject* go) {
  ForBehaviours(go, [](MonoBehaviour* b) {
    GameObject* g = b->gameObject();
    if (!g->scene() || !g->activeInHierarchy() || b->IsDestroying()) return;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->Awake();
    }
    // Conditions are tested again because Awake may have disabled, deactivated or destroyed the
    // behaviour. The flag is set before the callback so that a nested call cannot enable it twice.
    if (b->enabled_ && !b->enabledCalled_ && g->activeInHierarchy() && !b->IsDestroying()) {
      b->enabledCalled_ = true;
      b->OnEnable();
    }
  });
}

void World::ApplicationQuit() {
  for (Scene* s : Scenes()) {
    // Handles to the roots are taken first, as a quit callback may add or destroy roots.
    std::vector<Handle<GameObject>> roots;
    for (auto& r : s->roots_) roots.emplace_back(r.get());
    for (auto& h : roots)
      if (GameObject* g = h.Get())
        ForBehaviours(g, [](MonoBehaviour* b) {
          if (b->awoken_ && !b->IsDestroying() && b->gameObject()->activeInHierarchy()) b->OnApplicationQuit();
        });
  }
}

// Expects the active state to have changed already: behaviours whose object is still active in the
// hierarchy are left alone.
void World::RunDisable(GameObject* go) {
  ForBehaviours(go, [](MonoBehaviour* b) {
    if (b->gameObject()->activeInHierarchy()) return;
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
    // Routines stop when their object is deactivated, not when disabled.
    b->StopAllCoroutines();
  });
}

void World::OnAttached(GameObject* root) {
  if (root->activeInHierarchy()) RunAwakeEnable(root);
}

// Marks the whole subtree at once but queues only its top, since destroying that takes the rest
// along. A second request for a marked object does nothing.
void World::RequestDestroy(Object* obj) {
  if (obj->destroying_) return;
  std::function<void(Object*)> mark = [&](Object* o) {
    o->destroying_ = true;
    if (auto* g = dynamic_cast<GameObject*>(o)) {
      for (auto& c : g->components_) c->destroying_ = true;
      for (auto& ch : g->children_) mark(ch.get());
    }
  };
  mark(obj);
  pendingDestroy_.push_back(obj->GetInstanceID());
}

// OnDisable goes only to a behaviour that had OnEnable, and OnDestroy only to one that woke.
void World::DestroyComponent(Component* c, bool detach) {
  c->destroying_ = true;
  if (auto* b = dynamic_cast<MonoBehaviour*>(c)) {
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
    if (b->awoken_) b->OnDestroy();
    b->StopAllCoroutines();
  }
  if (detach) {
    GameObject* g = c->gameObject();
    auto& list = g->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) {
      // Taken out of the list before erasing, so the destructor runs when the list no longer holds
      // the component.
      auto owned = std::move(*it);
      list.erase(it);
    }
  }
}

// Sends the teardown callbacks but frees nothing; DestroyNow releases the memory afterwards.
void World::DestroyTree(GameObject* go) {
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->destroying_ = true;
    for (auto& c : g->components_) c->destroying_ = true;
    for (auto& ch : g->children_) mark(ch.get());
  };
  mark(go);
  // Every enabled behaviour is disabled before any is destroyed.
  ForBehaviours(go, [](MonoBehaviour* b) {
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
  });
  ForBehaviours(go, [](MonoBehaviour* b) {
    if (b->awoken_) b->OnDestroy();
    b->StopAllCoroutines();
  });
}

void World::DestroyNow(Object* obj) {
  const ObjectId id = obj->GetInstanceID();
  if (!Tearing().insert(id).second) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    DestroyTree(go);
    // A callback may already have freed this object, for example by destroying its parent, so go
    // is used again only if the id is still registered.
    if (Lookup(id)) {
      // Detach hands over ownership from the scene or parent, and the reset frees the subtree. An
      // object with neither is not freed here.
      auto owned = go->scene_ || go->parent_ ? go->Detach() : nullptr;
      owned.reset();
    }
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    DestroyComponent(c, true);
  }
  Tearing().erase(id);
}

void World::FlushDestroys() {
  // Repeats until nothing is queued, so destroys requested by OnDestroy finish in the same frame.
  // Ids freed along with a parent are no longer found and are skipped.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (ObjectId id : batch)
      if (Object* o = Lookup(id)) DestroyNow(o);
  }
}

void World::TrackOperation(std::shared_ptr<AsyncOperation> op) { operations_.push_back(std::move(op)); }

void World::StepOperations() {
  // Works on a copy because a step may track further operations; those get their first step next
  // frame.
  auto ops = operations_;
  for (auto& op : ops)
    if (!op->isDone()) op->Step();
  std::erase_if(operations_, [](auto& op) { return op->isDone(); });
}

// Runs before the updates, so Start precedes a behaviour's first Update. Ids of destroyed
// behaviours drop out here.
void World::RunStarts() {
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  for (ObjectId id : pending) {
    auto* b = dynamic_cast<MonoBehaviour*>(Lookup(id));
    if (!b || b->started_) continue;
    if (b->awoken_ && b->isActiveAndEnabled()) {
      b->started_ = true;
      b->Start();
    } else {
      pendingStart_.push_back(id);  // starts once it is first enabled
    }
  }
}

void World::RunUpdates(bool late) {
  // The count is fixed up front: behaviours added during the pass are left for the next one, and
  // indexing stays valid if the list reallocates.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    MonoBehaviour* b = behaviours_[i];
    if (!b || !b->started_ || !b->isActiveAndEnabled()) continue;
    if (late) {
      b->LateUpdate();
    } else {
      b->Update();
    }
  }
}

void World::ScheduleNextFrame(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h) {
  nextFrame_.push_back({std::move(root), h, {}});
}
void World::ScheduleAt(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h, double due,
                       bool realtime) {
  (realtime ? real_ : scaled_).push({due, seq_++, std::move(root), h});
}
void World::SchedulePoll(std::shared_ptr<detail::RoutineRoot> root, std::coroutine_handle<> h,
                         std::function<bool()> ready) {
  polls_.push_back({std::move(root), h, std::move(ready)});
}

// Resumes h, which may be nested inside the routine, and cleans up once the routine has finished,
// failed or been told to stop.
void World::Resume(const std::shared_ptr<detail::RoutineRoot>& root, std::coroutine_handle<> h) {
  if (!root || !root->alive || !root->top) return;
  auto keep = root;  // the owner may drop its reference while we run
  auto prev = std::exchange(current_, keep);
  ++keep->running;
  h.resume();
  --keep->running;
  current_ = prev;
  // The same routine is still running further up the stack. Destroying its frame now would pull it
  // from under that call, so the outermost Resume does the cleanup.
  if (keep->running > 0) return;
  bool finished = keep->killRequested;
  if (!finished && keep->top && keep->top.done()) {
    auto top = std::coroutine_handle<Routine::promise_type>::from_address(keep->top.address());
    if (auto err = top.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        Console::Error(std::string("routine failed: ") + e.what());
      } catch (...) {
        Console::Error("routine failed with an unknown error");
      }
    }
    finished = true;
  }
  if (!finished) return;
  keep->alive = false;
  keep->killRequested = false;
  // top is cleared before the frame is destroyed, so destructors of the routine's locals that
  // reach Resume find nothing to run.
  if (keep->top) std::exchange(keep->top, {}).destroy();
  if (auto* owner = dynamic_cast<MonoBehaviour*>(Lookup(keep->ownerId))) {
    std::erase(owner->routines_, keep);
  }
}

// Resumes next-frame waits, then scaled timers, then realtime timers, then polls. A poll added by
// one of the first three groups is therefore checked in this same frame.
void World::RunRoutines() {
  auto next = std::move(nextFrame_);
  nextFrame_.clear();
  for (auto& e : next) Resume(e.root, e.h);

  // All due timers are collected before any is resumed, so a routine that waits zero seconds in a
  // loop runs once per frame instead of forever.
  std::vector<Timed> due;
  const double now = Time::time() + kTimeEpsilon;
  while (!scaled_.empty() && scaled_.top().due <= now) {
    due.push_back(scaled_.top());
    scaled_.pop();
  }
  const double realNow = Time::unscaledTime() + kTimeEpsilon;
  while (!real_.empty() && real_.top().due <= realNow) {
    due.push_back(real_.top());
    real_.pop();
  }
  for (auto& t : due) Resume(t.root, t.h);

  auto polls = std::move(polls_);
  polls_.clear();
  for (auto& p : polls) {
    if (!p.root || !p.root->alive) continue;
    // Stays true if the condition throws: the error is logged and the routine goes on rather than
    // waiting for good.
    bool ready = true;
    try {
      ready = p.ready();
    } catch (const std::exception& e) {
      Console::Error(std::string("wait condition failed: ") + e.what());
    }
    if (ready) {
      Resume(p.root, p.h);
    } else {
      polls_.push_back(std::move(p));
    }
  }
}

// Operations step before starts, so behaviours they queue can start in this frame. Destroys come
// last, after LateUpdate.
void World::Frame() {
  MainThread::Drain();
  StepOperations();
  RunStarts();
  RunUpdates(false);
  RunRoutines();
  RunUpdates(true);
  FlushDestroys();
  // Compacts once more than half the slots are empty: 4 live of 10 triggers it, 5 of 10 does not.
  // It happens outside the update passes because every index changes.
  if (behaviourIndex_.size() * 2 < behaviours_.size()) {
    std::erase(behaviours_, nullptr);
    behaviourIndex_.clear();
    for (size_t i = 0; i < behaviours_.size(); ++i) behaviourIndex_[behaviours_[i]->GetInstanceID()] = i;
  }
}

}  // namespace Platform
