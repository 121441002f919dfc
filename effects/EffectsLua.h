#pragma once
// The camera effect components as the game's Lua scripts see them: a
// binder for the engine binder list of the hook registry (these classes
// are built into the player, not into a downloaded module). It makes one
// global table per exported component class with Get(objectName) and Add
// (objectName); the component userdata reads and writes the exported
// fields and calls the exported methods:
//
//   all              enabled
//   ActiveCommonRender_GrabScreen, _KinoBloom, _WaterRefractionMask
//                    (their settings records are not exported)
//   ActiveCommonRender_RenderObject
//                    SetPassNames({names}), SetLayMask({layers}),
//                    SetOverrideMaterial(materialName or nil)
//   ActiveCommonRender_ScreenEffect (abstract: Get only)   passEvent
//   ActiveCommon_BlurScreen          + blurRadius, downSample, iteration
//   ActiveCommon_DepthOfField        + interator, blurSize, focusTransform,
//                                      focalDistance, aperture, FocusDistance()
//   ActiveCommon_FocusObject         + blurRadius, iteration, focusGo,
//                                      focusCam, downSample
//   CameraCtrl_OverLay               Refresh()
//   MirrorFlipCamera                 flipHorizontal
//
// Fields that refer to scene objects (focusGo, focusCam, focusTransform)
// read as the name of the referenced object, or nil; they are written with
// an object name (its Camera or Transform for the component fields) or nil.
// Materials are named as the resource manager of the hook registry knows
// them. ActiveCommonRender_SimpleScreen and the screen-blur variant of the
// render-objects component are not exported.
struct lua_State;

class EffectsLua {
 public:
  EffectsLua() = delete;
  static void Bind(lua_State* L);
};
