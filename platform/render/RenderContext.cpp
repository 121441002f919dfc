/*
 * Takes each command of a buffer through three steps in order: check it against the table of
 * temporaries, record it, hand it to the executor. A failed check only adds an error; the command
 * is still recorded and executed. Table entries outlive a release and only their held flag
 * changes, which lets the end of a camera report and reset whatever is still held.
 */
#include "platform/render/RenderContext.h"

#include "platform/engine/Console.h"
#include "platform/render/GL.h"

namespace Platform {

void ScriptableRenderContext::Error(std::string message) {
  // Logged first, because the next statement moves the message away.
  Console::Error("render: " + message);
  errors_.push_back(std::move(message));
}

const RenderTextureDescriptor* ScriptableRenderContext::Temporary(int nameId) const {
  auto it = temps_.find(nameId);
  return it != temps_.end() && it->second.held ? &it->second.desc : nullptr;
}

void ScriptableRenderContext::CheckHeld(const RenderTargetIdentifier& t, const char* use) {
  if (t.kind() == RenderTargetIdentifier::Kind::Temporary && !Temporary(t.nameId()))
    Error(std::string(use) + " temporary \"" + ShaderProperty::Name(t.nameId()) + "\" that is not held");
  if (t.kind() == RenderTargetIdentifier::Kind::None) Error(std::string(use) + " no target");
}

void ScriptableRenderContext::Check(const Command& c) {
  if (auto* g = std::get_if<Cmd::GetTemporaryRT>(&c)) {
    auto& t = temps_[g->nameId];
    if (t.held) Error("temporary \"" + ShaderProperty::Name(g->nameId) + "\" taken while already held");
    if (g->desc.width < 1 || g->desc.height < 1)
      Error("temporary \"" + ShaderProperty::Name(g->nameId) + "\" asked at " + std::to_string(g->desc.width) + "x" +
            std::to_string(g->desc.height));
    // The newest descriptor wins even after an error. Held is a flag and not a count, so one
    // release ends a double take.
    t.desc = g->desc;
    t.held = true;
  } else if (auto* r = std::get_if<Cmd::ReleaseTemporaryRT>(&c)) {
    // Releasing what is not held is allowed: passes release their names at
    // cleanup whether or not the frame took them.
    if (auto it = temps_.find(r->nameId); it != temps_.end()) it->second.held = false;
  } else if (auto* b = std::get_if<Cmd::Blit>(&c)) {
    CheckHeld(b->source, "blit reads");
    CheckHeld(b->dest, "blit writes");
  } else if (auto* s = std::get_if<Cmd::SetRenderTarget>(&c)) {
    CheckHeld(s->target, "render target is");
  } else if (auto* g2 = std::get_if<Cmd::SetGlobalTexture>(&c)) {
    CheckHeld(g2->target, "global texture names");
  }
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& cmd) {
  for (const auto& c : cmd.commands()) {
    Check(c);
    if (record_)
      record_list_.push_back({inCamera_ && camera_.cameraData.camera ? camera_.cameraData.camera.id() : 0, cmd.name(), c,
                              GL::invertCulling()});
    // Runs after Check, so an executor asking Temporary() already sees the descriptor of a take,
    // and nullptr for a name just released.
    if (executor_) executor_->Execute(c, *this);
  }
}

void ScriptableRenderContext::BeginCamera(const RenderingData& data) {
  camera_ = data;
  inCamera_ = true;
  // The baseline keeps buffers that were already out from being blamed on this camera: 2 out now
  // and 3 at the end reports 1.
  poolAtBegin_ = CommandBufferPool::Outstanding();
  if (executor_) executor_->BeginCamera(data);
}

void ScriptableRenderContext::EndCamera() {
  for (auto& [id, t] : temps_) {
    if (!t.held) continue;
    Error("temporary \"" + ShaderProperty::Name(id) + "\" still held when the camera ended");
    t.held = false;
  }
  if (CommandBufferPool::Outstanding() != poolAtBegin_)
    Error(std::to_string(CommandBufferPool::Outstanding() - poolAtBegin_) + " command buffer(s) not returned to the pool");
  // Called while inCamera_ is still true, so currentCamera() works inside the executor's
  // EndCamera.
  if (executor_) executor_->EndCamera(camera_);
  inCamera_ = false;
}

std::vector<std::string> ScriptableRenderContext::RecordLines(ObjectId camera) const {
  std::vector<std::string> out;
  for (const auto& r : record_list_)
    if (!camera || r.camera == camera) out.push_back(r.buffer + ": " + Describe(r.command));
  return out;
}

}  // namespace Platform
