/*
 * Describes the effect components to Lua. Each builder function lists the fields and methods of
 * one component in a LuaObjectClass, Exported keeps the finished descriptions in statics, and Bind
 * hands them to a Lua state. The callbacks receive a plain Object and cast it to the component
 * their class was built for, so a callback belongs only in the description of that type. Bad
 * arguments are reported as returned text, where an empty text means success.
 */
#include "effects/EffectsLua.h"

#include <lua.hpp>

#include "effects/ActiveCommonRender_GrabScreen.h"
#include "effects/ActiveCommonRender_KinoBloom.h"
#include "effects/ActiveCommonRender_RenderObject.h"
#include "effects/ActiveCommonRender_WaterRefractionMask.h"
#include "effects/ActiveCommon_BlurScreen.h"
#include "effects/ActiveCommon_DepthOfField.h"
#include "effects/ActiveCommon_FocusObject.h"
#include "effects/CameraCtrl_OverLay.h"
#include "effects/EffectAssets.h"
#include "effects/MirrorFlipCamera.h"
#include "platform/lua/LuaObjectClass.h"
#include "platform/render/Transform.h"

namespace {

using Platform::GameObject;
using Platform::Handle;
using Platform::LuaObjectClass;
using Platform::Object;
using Outcome = LuaObjectClass::Outcome;

// An object is its own owner, and a component's owner is the object it sits on. Null passes
// through both casts and gives null, so callers may hand in an empty handle's pointer.
GameObject* OwnerOf(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) return go;
  auto* c = dynamic_cast<Platform::Component*>(o);
  return c ? c->gameObject() : nullptr;
}

// The object of that name, or its component R; what was wrong otherwise.
template <class R>
std::string Resolve(const std::string& name, const char* what, R*& out) {
  // Returns an empty string on success, and only then is out meant to be used. The text in what
  // serves the message alone.
  GameObject* go = GameObject::Find(name);
  if (!go) return "found no active object named '" + name + "'";
  // Decided at compile time, because a GameObject is the thing found and not a component to be
  // asked for.
  if constexpr (std::is_same_v<R, GameObject>) out = go;
  else out = go->GetComponent<R>();
  if (!out) return "found no " + std::string(what) + " on '" + name + "'";
  return {};
}

// A field referring to a scene object, by the name of that object.
template <class T, class R>
void Reference(LuaObjectClass& c, const std::string& name, Handle<R> T::*member, const char* what) {
  // The pointer in what is captured, not its text, so it must outlive the class description; the
  // callers pass string literals.
  c.Property(
      name,
      [member](lua_State* L, Object& o) {
        // Reads back the name of the owning object even when the field holds a component, so the
        // value read has the same form as the value written. An empty reference reads as nil.
        GameObject* go = OwnerOf((static_cast<T&>(o).*member).Get());
        if (go) Platform::LuaPush(L, go->name());
        else lua_pushnil(L);
      },
      [member, what](lua_State* L, Object& o, int index) -> std::string {
        if (lua_isnil(L, index)) {
          (static_cast<T&>(o).*member).Reset();
          return {};
        }
        std::string objectName;
        if (!Platform::LuaRead(L, index, objectName)) return "expects an object name or nil";
        R* target = nullptr;
        // The field is assigned only after the lookup succeeded, so a wrong name leaves the
        // earlier reference in place.
        if (auto problem = Resolve(objectName, what, target); !problem.empty()) return problem;
        static_cast<T&>(o).*member = Handle<R>(target);
        return {};
      });
}

// A method of T taking one table of strings.
template <class T>
LuaObjectClass::Method Names(void (*apply)(T&, std::vector<std::string>)) {
  // Wraps a plain function pointer, so apply has to be a lambda without captures.
  return [apply](lua_State* L, Object& o) -> Outcome {
    std::vector<std::string> names;
    // Index 1 is the object itself in a call such as ro:SetPassNames({"A", "B"}), which puts the
    // table at 2.
    if (!Platform::LuaRead(L, 2, names)) return {0, "expects a table of strings"};
    apply(static_cast<T&>(o), std::move(names));
    return {};
  };
}

// Adds the members common to behaviours. Taking the description by value lets the builders pass a
// temporary and get the finished one back.
LuaObjectClass Scripted(LuaObjectClass c) {
  c.Inherit(LuaObjectClass::Behaviour());
  return c;
}

LuaObjectClass RenderObject() {
  using RO = ActiveCommonRender_RenderObject;
  auto c = Scripted(LuaObjectClass::Component<RO>("ActiveCommonRender_RenderObject"));
  c.Function("SetPassNames", Names<RO>([](RO& ro, std::vector<std::string> n) { ro.SetPassNames(std::move(n)); }));
  c.Function("SetLayMask", Names<RO>([](RO& ro, std::vector<std::string> n) { ro.SetLayMask(n); }));
  c.Function("SetOverrideMaterial", [](lua_State* L, Object& o) -> Outcome {
    std::shared_ptr<Platform::Material> material;
    // Both a missing argument and nil leave material null, which is then passed on as the
    // override.
    if (!lua_isnoneornil(L, 2)) {
      std::string name;
      if (!Platform::LuaRead(L, 2, name)) return {0, "expects a material name or nil"};
      material = EffectAssets::LoadMaterial(name);
      // Returns before the setter is called, so an unknown name does not disturb the current
      // override.
      if (!material) return {0, "found no material named '" + name + "'"};
    }
    static_cast<RO&>(o).SetOverrideMaterial(std::move(material));
    return {};
  });
  return c;
}

// A single static instance, as the blur, depth of field and focus builders inherit from it and
// Exported lists its address.
const LuaObjectClass& ScreenEffect() {
  static const LuaObjectClass c = [] {
    auto s = Scripted(LuaObjectClass::Component<ActiveCommonRender_ScreenEffect>("ActiveCommonRender_ScreenEffect"));
    s.Field("passEvent", &ActiveCommonRender_ScreenEffect::passEvent);
    return s;
  }();
  return c;
}

LuaObjectClass BlurScreen() {
  using B = ActiveCommon_BlurScreen;
  auto c = LuaObjectClass::Component<B>("ActiveCommon_BlurScreen");
  // Scripted is not needed here: the behaviour members come along with ScreenEffect, which
  // inherited them itself.
  c.Inherit(ScreenEffect()).Field("blurRadius", &B::blurRadius).Field("downSample", &B::downSample).Field("iteration", &B::iteration);
  return c;
}

LuaObjectClass DepthOfField() {
  using D = ActiveCommon_DepthOfField;
  auto c = LuaObjectClass::Component<D>("ActiveCommon_DepthOfField");
  c.Inherit(ScreenEffect()).Field("interator", &D::interator).Field("blurSize", &D::blurSize);
  // Assigning "Hero" looks up the object Hero and stores a handle to its Transform; reading the
  // field gives "Hero" again.
  Reference(c, "focusTransform", &D::focusTransform, "Transform");
  c.Field("focalDistance", &D::focalDistance).Field("aperture", &D::aperture);
  c.Function("FocusDistance", [](lua_State* L, Object& o) -> Outcome {
    Platform::LuaPush(L, static_cast<D&>(o).FocusDistance());
    // The 1 counts the value pushed above as the result; the empty text reports no error.
    return {1, {}};
  });
  return c;
}

LuaObjectClass FocusObject() {
  using F = ActiveCommon_FocusObject;
  auto c = LuaObjectClass::Component<F>("ActiveCommon_FocusObject");
  c.Inherit(ScreenEffect()).Field("blurRadius", &F::blurRadius).Field("iteration", &F::iteration);
  // focusGo takes the named object itself, while focusCam needs a Camera on the object named.
  Reference(c, "focusGo", &F::focusGo, "GameObject");
  Reference(c, "focusCam", &F::focusCam, "Camera");
  c.Field("downSample", &F::downSample);
  return c;
}

LuaObjectClass OverLay() {
  auto c = Scripted(LuaObjectClass::Component<CameraCtrl_OverLay>("CameraCtrl_OverLay"));
  // Takes no arguments and returns nothing to Lua, so the state goes unused.
  c.Function("Refresh", [](lua_State*, Object& o) -> Outcome {
    static_cast<CameraCtrl_OverLay&>(o).Refresh();
    return {};
  });
  return c;
}

LuaObjectClass Mirror() {
  auto c = Scripted(LuaObjectClass::Component<MirrorFlipCamera>("MirrorFlipCamera"));
  c.Field("flipHorizontal", &MirrorFlipCamera::flipHorizontal);
  return c;
}

// The exported classes; static, since every bound state refers to them.
const std::vector<const LuaObjectClass*>& Exported() {
  // Built once, on the first call. The list below holds addresses of these statics, so a further
  // class needs both a static of its own and an entry in all.
  static const LuaObjectClass grab = Scripted(LuaObjectClass::Component<ActiveCommonRender_GrabScreen>("ActiveCommonRender_GrabScreen"));
  static const LuaObjectClass bloom = Scripted(LuaObjectClass::Component<ActiveCommonRender_KinoBloom>("ActiveCommonRender_KinoBloom"));
  static const LuaObjectClass water =
      Scripted(LuaObjectClass::Component<ActiveCommonRender_WaterRefractionMask>("ActiveCommonRender_WaterRefractionMask"));
  static const LuaObjectClass renderObject = RenderObject();
  static const LuaObjectClass blur = BlurScreen();
  static const LuaObjectClass depth = DepthOfField();
  static const LuaObjectClass focus = FocusObject();
  static const LuaObjectClass overlay = OverLay();
  static const LuaObjectClass mirror = Mirror();
  static const std::vector<const LuaObjectClass*> all{&grab,  &bloom, &water, &renderObject, &ScreenEffect(),
                                                       &blur, &depth, &focus, &overlay,      &mirror};
  return all;
}

}  // namespace

// Can be called for several states; they share the one set of descriptions.
void EffectsLua::Bind(lua_State* L) { LuaObjectClass::BindComponents(L, Exported()); }
