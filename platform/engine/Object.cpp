/*
 * Keeps objects in ownership trees: a scene holds root GameObjects, and each GameObject holds its
 * children and components by unique_ptr, with raw parent_ and scene_ pointers leading back up.
 * Objects register with World when constructed and unregister when destroyed. Code that moves a
 * tree takes the owning pointer out of one list, updates scene_ through the subtree and stores the
 * pointer in another list. Lifecycle callbacks come last, once the links are in place.
 */
#include "platform/engine/Object.h"

#include <algorithm>
#include <map>

#include "platform/engine/Console.h"
#include "platform/engine/World.h"

namespace Platform {

Object::Object() : id_(World::Get().Register(this)) {}
// Only the name is copied, so destroying_ starts false even when the source is already being
// destroyed.
Object::Object(const Object& other) : id_(World::Get().Register(this)), name_(other.name_) {}
Object::~Object() { World::Get().Unregister(id_); }

Object* Object::Lookup(ObjectId id) { return World::Get().Lookup(id); }

void Object::Destroy(Object* obj) {
  if (obj) World::Get().RequestDestroy(obj);
}
void Object::DestroyImmediate(Object* obj) {
  if (obj) World::Get().DestroyNow(obj);
}

// Acts on the topmost ancestor of obj, because a scene's list owns roots only; the whole tree
// therefore survives, not just obj.
void Object::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  GameObject* root = obj;
  while (root->parent()) root = root->parent();
  if (root->survive_) return;
  root->survive_ = true;
  Scene* from = root->scene_;
  Scene* to = World::Get().SurvivorScene();
  if (!from || from == to) return;
  auto& roots = from->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == root; });
  if (it == roots.end()) return;
  // The pointer is moved out before the erase, which would otherwise delete the tree.
  auto owned = std::move(*it);
  roots.erase(it);
  to->roots_.push_back(std::move(owned));
  std::function<void(GameObject*)> move = [&](GameObject* g) {
    g->scene_ = to;
    for (auto& c : g->children_) move(c.get());
  };
  move(root);
}

// ---- MonoBehaviour ----

MonoBehaviour::~MonoBehaviour() {
  for (auto& r : routines_) r->Kill();
}

bool MonoBehaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy() && !IsDestroying();
}

void MonoBehaviour::SetEnabled(bool e) {
  // The flag is recorded even when the object is inactive or not yet woken; the callbacks are then
  // skipped here. enabledCalled_ changes before each callback, so a nested SetEnabled(false)
  // inside OnEnable still gets its matching OnDisable.
  if (enabled_ == e) return;
  enabled_ = e;
  GameObject* go = gameObject();
  if (!go || !go->scene() || !go->activeInHierarchy() || !awoken_) return;
  if (e && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
  } else if (!e && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void MonoBehaviour::StartCoroutine(Routine routine) {
  if (!routine.Valid()) return;
  if (!gameObject() || !gameObject()->activeInHierarchy() || IsDestroying()) {
    Console::Warning("StartCoroutine on an inactive or destroyed component: " + name());
    return;
  }
  auto root = std::make_shared<detail::RoutineRoot>();
  auto h = routine.Release();
  root->top = h;
  root->ownerId = GetInstanceID();
  // Stored before the first run, so a StopAllCoroutines call made before the first wait finds this
  // routine in the list.
  routines_.push_back(root);
  World::Get().Resume(root, h);
}

void MonoBehaviour::StopAllCoroutines() {
  // Works on a local list, so a change to routines_ during a Kill cannot invalidate this loop.
  auto roots = std::move(routines_);
  routines_.clear();
  for (auto& r : roots) r->Kill();
}

// ---- GameObject ----

GameObject::GameObject(std::string name) { SetName(std::move(name)); }
GameObject::~GameObject() {
  // Children and components go first, while this object is still registered.
  children_.clear();
  components_.clear();
}

// Runs no lifecycle callbacks. Under a detached parent the new object takes over the null scene_
// and stays detached with it.
GameObject* GameObject::Create(const std::string& name, GameObject* parent) {
  auto go = std::make_unique<GameObject>(name);
  GameObject* raw = go.get();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    parent->children_.push_back(std::move(go));
  } else {
    Scene* s = World::Get().ActiveScene();
    raw->scene_ = s;
    s->roots_.push_back(std::move(go));
  }
  return raw;
}

// Searches depth first, a parent before its children. An inactive object hides its whole subtree,
// while one being destroyed is passed over but its children are still searched.
GameObject* GameObject::Find(const std::string& name) {
  std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
    if (!g->activeSelf()) return nullptr;
    if (g->name() == name && !g->IsDestroying()) return g;
    for (auto& c : g->children_)
      if (auto* f = walk(c.get())) return f;
    return nullptr;
  };
  for (Scene* s : World::Get().Scenes())
    for (auto& r : s->roots())
      if (auto* f = walk(r.get())) return f;
  return nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->active_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  // Read before the flag changes, so that only a real change in the hierarchy has effects: under
  // an inactive parent, both values are false and no callback runs.
  const bool was = activeInHierarchy();
  active_ = active;
  PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
  const bool now = activeInHierarchy();
  if (!scene_ || wasActive == now) return;
  if (now) {
    World::Get().RunAwakeEnable(this);
  } else {
    World::Get().RunDisable(this);
  }
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  const bool was = activeInHierarchy();
  // Null when the object sits in no owning list, such as the root of a detached tree; nothing has
  // been changed by then.
  std::unique_ptr<GameObject> self = Detach();
  if (!self) return;
  Scene* newScene = parent ? parent->scene_ : World::Get().ActiveScene();
  std::function<void(GameObject*)> setScene = [&](GameObject* g) {
    g->scene_ = newScene;
    for (auto& c : g->children_) setScene(c.get());
  };
  setScene(this);
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    newScene->roots_.push_back(std::move(self));
  }
  PropagateActive(was);
}

// Hands ownership to the caller but leaves parent_ and scene_ as they were, so the caller must set
// both.
std::unique_ptr<GameObject> GameObject::Detach() {
  if (!parent_ && !scene_) return nullptr;
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return nullptr;
  auto owned = std::move(*it);
  list.erase(it);
  return owned;
}

// Takes the first direct child with a matching name at each step and never backtracks; inactive
// children count too. For "a/b", the first pass reads "a" and moves start to 2, the second reads
// "b" and stops.
GameObject* GameObject::FindChild(const std::string& path) const {
  const GameObject* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name() == part) {
        next = c.get();
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

// On a detached or inactive object the behaviour is registered with World but not woken here.
Component* GameObject::AddComponentPtr(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  if (raw->name().empty()) raw->SetName(name());
  components_.push_back(std::move(c));
  if (auto* b = dynamic_cast<MonoBehaviour*>(raw)) {
    World::Get().AddBehaviour(b);
    if (scene_ && activeInHierarchy()) {
      b->awoken_ = true;
      b->Awake();
      // Awake may have disabled or destroyed this component or deactivated its object, so the
      // state is read again. The enabledCalled_ test prevents a second OnEnable if Awake already
      // led to one.
      if (b->enabled_ && !b->IsDestroying() && activeInHierarchy() && !b->enabledCalled_) {
        b->enabledCalled_ = true;
        b->OnEnable();
      }
    }
  }
  return raw;
}

GameObject* GameObject::Instantiate(const GameObject* original, GameObject* parent) {
  if (!original) return nullptr;
  std::unordered_map<ObjectId, ObjectId> map;
  std::vector<Component*> copies;
  std::function<std::unique_ptr<GameObject>(const GameObject*)> copy = [&](const GameObject* src) {
    auto dst = std::make_unique<GameObject>(src->name());
    dst->active_ = src->active_;
    dst->layer_ = src->layer_;
    map[src->GetInstanceID()] = dst->GetInstanceID();
    for (auto& c : src->components_) {
      // Parts being destroyed are not copied and get no map entry, so handles to them keep the old
      // id.
      if (c->IsDestroying()) continue;
      auto cc = c->Clone();
      cc->gameObject_ = dst.get();
      // A copied behaviour gets its own Start and Updates like any other.
      if (auto* b = dynamic_cast<MonoBehaviour*>(cc.get())) World::Get().AddBehaviour(b);
      map[c->GetInstanceID()] = cc->GetInstanceID();
      copies.push_back(cc.get());
      dst->components_.push_back(std::move(cc));
    }
    for (auto& ch : src->children_) {
      if (ch->IsDestroying()) continue;
      auto cc = copy(ch.get());
      cc->parent_ = dst.get();
      dst->children_.push_back(std::move(cc));
    }
    return dst;
  };
  auto tree = copy(original);
  Remapper remap(map);
  // Runs only after the full copy, since a handle may point to an object copied later. If object 5
  // was copied as 12, a handle to 5 becomes 12, while a handle to something outside the tree is
  // unchanged.
  for (Component* c : copies) c->RemapReferences(remap);
  return Attach(std::move(tree), parent);
}

void GameObject::AddDetachedChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

GameObject* GameObject::Attach(std::unique_ptr<GameObject> tree, GameObject* parent, Scene* scene) {
  if (!tree) return nullptr;
  GameObject* raw = tree.get();
  // A given parent decides the scene, and the scene argument counts only without one.
  Scene* s = parent ? parent->scene_ : scene ? scene : World::Get().ActiveScene();
  std::function<void(GameObject*)> setScene = [&](GameObject* g) {
    g->scene_ = s;
    for (auto& c : g->children_) setScene(c.get());
  };
  setScene(raw);
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(tree));
  } else {
    s->roots_.push_back(std::move(tree));
  }
  World::Get().OnAttached(raw);
  return raw;
}

// ---- layers ----

namespace {
std::map<int, std::string>& Layers() {
  static std::map<int, std::string> layers = {
      {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  return layers;
}
}  // namespace

// Layers are tried in ascending number, so the lowest wins if two share a name.
int LayerMask::NameToLayer(const std::string& name) {
  for (auto& [k, v] : Layers())
    if (v == name) return k;
  return -1;
}
std::string LayerMask::LayerToName(int layer) {
  auto it = Layers().find(layer);
  return it == Layers().end() ? "" : it->second;
}
void LayerMask::SetLayerName(int layer, const std::string& name) {
  // Numbers outside 0 to 31 are ignored; within it, an existing name is replaced.
  if (layer < 0 || layer > 31) return;
  Layers()[layer] = name;
}

}  // namespace Platform
