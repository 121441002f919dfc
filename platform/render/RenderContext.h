#pragma once
// The render context runs command buffers in order, for one camera at a
// time. It is strict about temporaries: taking one that is already held,
// reading or drawing into one that is not held, and a temporary or a pooled
// command buffer still out when the camera ends are errors. Errors are kept
// (errors()) and written to the console. With recording on, every executed
// command is kept with its buffer's name, its camera and the culling
// inversion in force; an attached executor also carries the commands out.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/CommandBuffer.h"
#include "platform/render/RenderingData.h"

namespace Platform {

class ScriptableRenderContext;

class CommandExecutor {
 public:
  virtual ~CommandExecutor() = default;
  virtual void BeginCamera(const RenderingData&) {}
  virtual void Execute(const Command& c, ScriptableRenderContext& ctx) = 0;
  virtual void EndCamera(const RenderingData&) {}
};

struct RecordedCommand {
  ObjectId camera;
  std::string buffer;
  Command command;
  bool invertCulling;
};

class ScriptableRenderContext {
 public:
  explicit ScriptableRenderContext(bool record = true) : record_(record) {}

  void SetExecutor(CommandExecutor* e) { executor_ = e; }
  void ExecuteCommandBuffer(const CommandBuffer& cmd);
  void Submit() {}

  // Called by the pipeline around each camera.
  void BeginCamera(const RenderingData& data);
  void EndCamera();
  const RenderingData* currentCamera() const { return inCamera_ ? &camera_ : nullptr; }

  // The descriptor of a held temporary, or nullptr.
  const RenderTextureDescriptor* Temporary(int nameId) const;
  // Reports an error (also used by executors for faults they find).
  void Error(std::string message);

  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<RecordedCommand>& record() const { return record_list_; }
  // "<buffer>: <command>" per recorded command, optionally of one camera.
  std::vector<std::string> RecordLines(ObjectId camera = 0) const;
  void ClearRecord() { record_list_.clear(); }

 private:
  struct Temp {
    RenderTextureDescriptor desc;
    bool held = false;
  };
  void Check(const Command& c);
  void CheckHeld(const RenderTargetIdentifier& t, const char* use);

  bool record_;
  CommandExecutor* executor_ = nullptr;
  bool inCamera_ = false;
  RenderingData camera_;
  int poolAtBegin_ = 0;
  std::unordered_map<int, Temp> temps_;
  std::vector<std::string> errors_;
  std::vector<RecordedCommand> record_list_;
};

}  // namespace Platform
