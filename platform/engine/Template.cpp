/*
 * Turns JSON templates into trees of game objects in two passes. The first pass creates every
 * object and component and records their ids; the second hands each component its fields, so a
 * reference may point anywhere in the same template. Any error discards the whole tree before a
 * lifecycle method has run. Only Instantiate attaches a finished tree to the world, which is when
 * behaviours wake.
 */
#include "platform/engine/Template.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/engine/Console.h"
#include "platform/engine/Resources.h"
#include "platform/engine/World.h"

namespace Platform {
namespace {
// Guards the factory map, so types can be registered and created from different threads.
std::mutex g_mutex;
std::map<std::string, ComponentRegistry::Factory>& Factories() {
  static std::map<std::string, ComponentRegistry::Factory> f;
  return f;
}
// The root has depth 0, so nodes at depth 64 still build and one at depth 65 is refused. This
// bounds the recursion on hostile or broken input.
constexpr int kMaxDepth = 64;

// A component whose fields wait for the second pass. Both pointers are borrowed: the tree owns the
// component, and the JSON document must stay alive and unchanged until the pass is over. fields is
// null when the entry has none.
struct Pending {
  Component* component;
  const nlohmann::json* fields;
};

// Builds one node and, recursively, its children. On failure it returns null with err set, and the
// partly built subtree is freed on the way out; ids and pending may then hold dangling pointers,
// so the caller must not use them.
std::unique_ptr<GameObject> BuildNode(const nlohmann::json& t, int depth, TemplateContext& ctx,
                                      std::unordered_map<std::string, Object*>& ids,
                                      std::vector<Pending>& pending, std::string& err) {
  if (depth > kMaxDepth) {
    err = "template nests too deeply";
    return nullptr;
  }
  if (!t.is_object()) {
    err = "template node is not an object";
    return nullptr;
  }
  // Tells a missing key, which gives the default, from a value of the wrong type, which gives
  // nullopt and becomes an error.
  auto str = [&](const char* key, const std::string& def) -> std::optional<std::string> {
    auto it = t.find(key);
    if (it == t.end()) return def;
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto name = str("name", "GameObject");
  if (!name) {
    err = "template name is not a text";
    return nullptr;
  }
  auto go = std::make_unique<GameObject>(*name);
  if (auto it = t.find("active"); it != t.end()) {
    if (!it->is_boolean()) {
      err = "template active flag is not a boolean";
      return nullptr;
    }
    go->SetActive(it->get<bool>());
  }
  if (auto it = t.find("layer"); it != t.end()) {
    // Range is checked before narrowing: 4294967301 cut to 32 bits would be 5 and pass for a valid
    // layer.
    if (it->is_number_integer()) {
      // Layers are the 32 bits of a mask; read wide so no value wraps into range.
      const bool inRange = it->is_number_unsigned() ? it->get<std::uint64_t>() <= 31
                                                     : it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= 31;
      if (!inRange) {
        err = "template layer " + it->dump() + " is outside 0..31";
        return nullptr;
      }
      go->SetLayer(static_cast<int>(it->get<std::int64_t>()));
    } else if (it->is_string()) {
      int l = LayerMask::NameToLayer(it->get<std::string>());
      if (l < 0) {
        err = "unknown layer " + it->get<std::string>();
        return nullptr;
      }
      go->SetLayer(l);
    } else {
      err = "template layer is neither a number nor a name";
      return nullptr;
    }
  }
  // Ids share one map between objects and components. A repeated id silently replaces the earlier
  // entry, so the one visited last wins; an id that is not a string is ignored.
  if (auto it = t.find("id"); it != t.end() && it->is_string()) ids[it->get<std::string>()] = go.get();
  if (auto it = t.find("components"); it != t.end()) {
    if (!it->is_array()) {
      err = "template components is not a list";
      return nullptr;
    }
    for (const auto& c : *it) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        err = "component entry without a type";
        return nullptr;
      }
      const std::string type = c["type"].get<std::string>();
      auto comp = ComponentRegistry::Create(type);
      if (!comp) {
        err = "unknown component type " + type;
        return nullptr;
      }
      // Only behaviours have an enabled flag; for other components, or a value that is not a
      // boolean, the key has no effect.
      if (auto e = c.find("enabled"); e != c.end() && e->is_boolean())
        if (auto* b = dynamic_cast<MonoBehaviour*>(comp.get())) b->SetEnabled(e->get<bool>());
      if (auto id = c.find("id"); id != c.end() && id->is_string()) ids[id->get<std::string>()] = comp.get();
      auto f = c.find("fields");
      // Must come before the move below, which empties comp. The component itself stays at the
      // same address.
      pending.push_back({comp.get(), f != c.end() ? &*f : nullptr});
      go->AddComponentPtr(std::move(comp));  // detached: no lifecycle yet
    }
  }
  if (auto it = t.find("children"); it != t.end()) {
    if (!it->is_array()) {
      err = "template children is not a list";
      return nullptr;
    }
    for (const auto& ch : *it) {
      auto child = BuildNode(ch, depth + 1, ctx, ids, pending, err);
      if (!child) return nullptr;
      go->AddDetachedChild(std::move(child));
    }
  }
  return go;
}
}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
  std::lock_guard lock(g_mutex);
  Factories()[typeName] = std::move(factory);
}
bool ComponentRegistry::Has(const std::string& typeName) {
  std::lock_guard lock(g_mutex);
  return Factories().count(typeName) > 0;
}
// Copies the factory under the lock but calls it after release, so a factory may use the registry
// itself without deadlocking. Unknown names give null.
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
  Factory f;
  {
    std::lock_guard lock(g_mutex);
    auto it = Factories().find(typeName);
    if (it == Factories().end()) return nullptr;
    f = it->second;
  }
  return f();
}

// Accepts both {"$ref": "id"} and a bare string. Anything else, or an unknown id, gives null; the
// caller decides whether that is an error.
Object* TemplateContext::Resolve(const nlohmann::json& ref) const {
  std::string id;
  if (ref.is_object() && ref.contains("$ref") && ref["$ref"].is_string()) {
    id = ref["$ref"].get<std::string>();
  } else if (ref.is_string()) {
    id = ref.get<std::string>();
  } else {
    return nullptr;
  }
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}
// Keeps the first message, since later failures are often only its consequences.
void TemplateContext::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

std::unique_ptr<GameObject> TemplateLoader::Build(const nlohmann::json& tmpl, std::string* error) {
  TemplateContext ctx;
  std::vector<Pending> pending;
  std::string err;
  auto root = BuildNode(tmpl, 0, ctx, ctx.ids_, pending, err);
  if (root) {
    // Second pass, in the order the components were built. JSON type errors thrown by Deserialize
    // become a template error, so "text": 12 for a text field rejects the template; the first
    // failure ends the pass.
    for (auto& p : pending) {
      if (!p.fields) continue;
      try {
        p.component->Deserialize(*p.fields, ctx);
      } catch (const std::exception& e) {
        ctx.Fail(std::string("bad component fields: ") + e.what());
      }
      if (!ctx.error().empty()) break;
    }
    if (!ctx.error().empty()) {
      err = ctx.error();
      root.reset();
    }
  }
  if (!root && error) *error = err;
  return root;
}

// Failures are reported both through error, when given, and on the console; the world is left
// untouched.
Handle<GameObject> TemplateLoader::Instantiate(const nlohmann::json& tmpl, GameObject* parent, std::string* error) {
  std::string err;
  auto tree = Build(tmpl, &err);
  if (!tree) {
    if (error) *error = err;
    Console::Error("template rejected: " + err);
    return {};
  }
  return Handle<GameObject>(GameObject::Attach(std::move(tree), parent));
}

Handle<GameObject> TemplateLoader::Instantiate(const std::string& jsonText, GameObject* parent, std::string* error) {
  // Parsing with exceptions off marks bad text as discarded instead of throwing.
  auto j = nlohmann::json::parse(jsonText, nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "template is not JSON";
    Console::Error("template rejected: not JSON");
    return {};
  }
  return Instantiate(j, parent, error);
}

Handle<GameObject> TemplateLoader::InstantiateResource(const std::string& name, GameObject* parent) {
  auto bytes = Resources::LoadBytes(name);
  if (!bytes) {
    Console::Error("no built-in resource " + name);
    return {};
  }
  return Instantiate(*bytes, parent);
}

}  // namespace Platform
