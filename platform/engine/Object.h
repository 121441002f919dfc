#pragma once
// Engine objects: GameObjects own Components; scenes own root GameObjects.
// Every object has an id that is never reused. Code outside the engine holds
// Handle<T>, which reads empty once the object is destroyed (destruction is
// deferred to the end of the frame). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Routine.h"

namespace Platform {

using ObjectId = uint64_t;
class GameObject;
class Component;
class Scene;
class TemplateContext;
class Remapper;

class Object {
 public:
  virtual ~Object();
  ObjectId GetInstanceID() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  // True once Destroy() was called on it (it still exists until frame end).
  bool IsDestroying() const { return destroying_; }

  // Deferred to the end of the frame; destroying an enabled component
  // disables it first. Destroying a GameObject destroys its subtree.
  static void Destroy(Object* obj);
  static void DestroyImmediate(Object* obj);
  static void DontDestroyOnLoad(GameObject* obj);

  // Registry lookup behind Handle<T>; nullptr once destroyed.
  static Object* Lookup(ObjectId id);

 protected:
  Object();
  Object(const Object& other);  // copies get a fresh id
  Object& operator=(const Object&) = delete;

 private:
  friend class World;
  ObjectId id_;
  std::string name_;
  bool destroying_ = false;
};

// A weak reference to an engine object by id.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const T* obj) : id_(obj ? obj->GetInstanceID() : 0) {}
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  Handle(const Handle<U>& o) : id_(o.Get() ? o.id() : 0) {}

  T* Get() const { return id_ ? dynamic_cast<T*>(Object::Lookup(id_)) : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  ObjectId id() const { return id_; }
  void Reset() { id_ = 0; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }

 private:
  friend class Remapper;
  ObjectId id_ = 0;
};

// Maps ids inside a copied tree to their copies (Instantiate).
class Remapper {
 public:
  explicit Remapper(const std::unordered_map<ObjectId, ObjectId>& map) : map_(map) {}
  template <class T>
  void operator()(Handle<T>& h) const {
    auto it = map_.find(h.id_);
    if (it != map_.end()) h.id_ = it->second;
  }

 private:
  const std::unordered_map<ObjectId, ObjectId>& map_;
};

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  template <class T>
  T* GetComponent() const;

  // Copy for Instantiate; SORVA_COMPONENT supplies it.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Rewrites handles that point inside a copied tree.
  virtual void RemapReferences(const Remapper&) {}
  // Fields from template JSON; the whole tree exists already, so references
  // to other template objects resolve through the context.
  virtual void Deserialize(const nlohmann::json& /*fields*/, TemplateContext& /*ctx*/) {}
  virtual bool IsBehaviour() const { return false; }

 protected:
  Component() = default;
  Component(const Component& o) : Object(o) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
};

// A scripted component with the engine's lifecycle. Callbacks run in this
// order: Awake, OnEnable, Start (before its first Update), Update, LateUpdate,
// OnDisable, OnDestroy.
class MonoBehaviour : public Component {
 public:
  ~MonoBehaviour() override;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;
  bool IsBehaviour() const override { return true; }

  // Starts the routine now (it runs up to its first wait). It dies when this
  // component is destroyed or its object is deactivated.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();
  size_t RunningCoroutines() const { return routines_.size(); }

 protected:
  MonoBehaviour() = default;
  MonoBehaviour(const MonoBehaviour& o) : Component(o), enabled_(o.enabled_) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Once, when the application shuts down (the player ends), on behaviours
  // that have woken and whose object is active.
  virtual void OnApplicationQuit() {}

 private:
  friend class World;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool started_ = false;
  std::vector<std::shared_ptr<detail::RoutineRoot>> routines_;
};

#define SORVA_COMPONENT(T) \
  std::unique_ptr<::Platform::Component> Clone() const override { return std::make_unique<T>(*this); }

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  // Creates a root object in the active scene (or under parent).
  static GameObject* Create(const std::string& name, GameObject* parent = nullptr);
  // The first active object with exactly this name, or nullptr.
  static GameObject* Find(const std::string& name);
  // Deep copy of a tree; handles that point inside it point into the copy.
  static GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr);
  // Moves a detached tree (built by the template loader) under parent, or
  // into scene (default: the active scene), then runs its lifecycle.
  static GameObject* Attach(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr, Scene* scene = nullptr);
  // Adds a detached child to a detached tree (no lifecycle).
  void AddDetachedChild(std::unique_ptr<GameObject> child);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  GameObject* parent() const { return parent_; }
  void SetParent(GameObject* parent);  // nullptr: becomes a root of its scene
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* FindChild(const std::string& path) const;  // "a/b/c"
  Scene* scene() const { return scene_; }
  bool dontDestroyOnLoad() const { return survive_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponentPtr(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponentPtr(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren() const {
    std::vector<T*> out;
    CollectInChildren(out);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Object;
  friend class Scene;
  template <class T>
  void CollectInChildren(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren(out);
  }
  void PropagateActive(bool wasActive);
  std::unique_ptr<GameObject> Detach();

  bool active_ = true;
  int layer_ = 0;
  bool survive_ = false;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

// Layers by name (the project's layer table).
class LayerMask {
 public:
  static int NameToLayer(const std::string& name);  // -1 when unknown
  static std::string LayerToName(int layer);
  static void SetLayerName(int layer, const std::string& name);
};

}  // namespace Platform
