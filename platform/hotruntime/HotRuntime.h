#pragma once
// The hot-update runtime: code modules loaded from bytes, lookup of their
// types and static members, and ahead-of-time metadata images.
//
//   auto r = HotRuntime::LoadModule(bytes);          // r.module, or r.error
//   const HotType* t = HotRuntime::FindType("Game.Main", "BaseDefine");
//   const HotMethod* m = t->FindMethod<>("GetServerCDNUrls");
//   std::any urls = m->Invoke({});
//   HotRuntime::RegisterSuperSetMetadata(image);     // Ok / AlreadyRegistered / NotAnImage
//
// A code module is a shared object (built with sorva_code_module). Loading
// writes its bytes to a sealed anonymous memory file and opens that with the
// dynamic loader through /proc/self/fd/N, so no copy lands on disk; symbols
// are bound at once, so a module that needs an engine symbol the host does
// not export fails here, not later. The host executable must export its
// symbols (sorva_module_host). The module's registration function then
// registers its types, methods and properties; only a registration that
// succeeds as a whole is committed (component factories go into the
// engine's ComponentRegistry under the types' full names).
//
// Loading the very same bytes again gives the module already loaded. Modules
// stay loaded for the life of the process. Main thread for loading; lookups
// are safe from any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotruntime/HotModule.h"
#include "platform/hotruntime/HotRegistrar.h"

namespace Platform {

struct HotLoadResult {
  const HotModule* module = nullptr;  // set on success
  std::string error;                  // why it failed, otherwise empty
  explicit operator bool() const { return module != nullptr; }
};

enum class MetadataResult { Ok, AlreadyRegistered, NotAnImage };

class HotRuntime {
 public:
  // Fails for bytes that are not a shared object, a module without the
  // registration function (kHotRegisterSymbol), one whose registration
  // returns false, throws or registers something malformed, and one whose
  // name or component types are already taken by different code.
  static HotLoadResult LoadModule(std::span<const uint8_t> bytes);
  static HotLoadResult LoadModule(std::string_view bytes);
  // The same registration without the loader, for code linked into the
  // process (tests, and hooks the host provides itself).
  static HotLoadResult RegisterInProcess(HotRegisterFunction registerFunction);
  // What LoadModule would refuse before running any of the module's code: not
  // a shared object for this machine, truncated, or no exported registration
  // function. Empty when the bytes pass; nothing is loaded. For build tools
  // that must not publish a module no client can load.
  static std::string InspectModule(std::string_view bytes);

  // Ahead-of-time metadata image in super-set mode: recorded by its name;
  // a second image of the same name answers AlreadyRegistered.
  static MetadataResult RegisterSuperSetMetadata(std::span<const uint8_t> bytes);
  static MetadataResult RegisterSuperSetMetadata(std::string_view bytes);
  static bool HasMetadata(std::string_view name);
  // Whether the bytes are a metadata image in the format below (nothing is registered).
  static bool IsMetadataImage(std::string_view bytes);
  // The image format: "SVXMETA1" | u32 name length | name (not empty) |
  // u32 payload length | payload, little-endian, nothing after it.
  static std::string MakeMetadataImage(std::string_view name, std::string_view payload);

  // Lookups by module name, then type full name, then member; nullptr when
  // any part is missing or a name is empty.
  static const HotModule* FindModule(std::string_view name);
  static const HotType* FindType(std::string_view moduleName, std::string_view fullName);
  template <class... A>
  static const HotMethod* FindMethod(std::string_view moduleName, std::string_view typeName, std::string_view member) {
    const HotType* t = FindType(moduleName, typeName);
    return t ? t->template FindMethod<A...>(member) : nullptr;
  }
  static const HotProperty* FindProperty(std::string_view moduleName, std::string_view typeName,
                                         std::string_view member);
  static std::vector<std::string> ModuleNames();
};

}  // namespace Platform
