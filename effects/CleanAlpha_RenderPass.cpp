/*
 * Gives the screen-mesh pass its name, its event ahead of the opaque objects and its material.
 */
#include "effects/CleanAlpha_RenderPass.h"

#include "effects/EffectAssets.h"

CleanAlpha_RenderPass::CleanAlpha_RenderPass() : ScreenMesh_RenderPass("Clean Alpha") {
  renderPassEvent = Platform::RenderPassEvent::BeforeRenderingOpaques;
}

void CleanAlpha_RenderPass::LoadMaterial() { material = EffectAssets::LoadMaterial("mat_screenCleanAlpha.mat"); }
