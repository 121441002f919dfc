/*
 * Keeps its own device-id cache and folder, and lends its file and console routines to the shared
 * IdentityFiles logic as callbacks. File errors are printed here and turned into plain results,
 * false or empty text.
 */
#include "bridge/BaseDefine_Split.h"

#include "bridge/AndroidLayer.h"
#include "bridge/IdentityFiles.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"

namespace SorvaHot {
namespace {

struct State {
  std::string folder;
  std::string deviceId;
};
State& S() {
  static State s;
  return s;
}

// Goes through the public methods, so a file failure inside the shared logic prints its console
// error too.
IdentityFiles::DeviceIdSteps Steps() {
  return {[](const std::string& p) { return BaseDefine_Split::LoadFromFile(p); },
          [](const std::string& p, const std::string& c) { BaseDefine_Split::SaveToFile(p, c); },
          [](const std::string& line) { Platform::Console::Log(line); }};
}

}  // namespace

// Sets the folder alone; an id that is already cached stays.
void BaseDefine_Split::Init() { S().folder = Platform::Application::persistentDataPath(); }

Outcome<std::string> BaseDefine_Split::GetDeviceId() { return IdentityFiles::GetDeviceId(S().deviceId, S().folder, Steps()); }

void BaseDefine_Split::SaveDeviceId() { IdentityFiles::SaveDeviceId(S().deviceId, S().folder, Steps()); }

bool BaseDefine_Split::SaveToFile(const std::string& filePath, const std::string& content) {
  std::string error;
  if (IdentityFiles::Write(filePath, content, &error)) return true;
  Platform::Console::Error("IOException: " + error);
  return false;
}

std::string BaseDefine_Split::LoadFromFile(const std::string& filePath) {
  std::string error;
  if (auto text = IdentityFiles::Read(filePath, &error)) return *text;
  Platform::Console::Error(error);
  // A failed read and an empty file look the same to the caller; the console line alone tells them
  // apart.
  return "";
}

std::string BaseDefine_Split::GetCountry() {
  auto r = AndroidLayer::GetCountry();
  return r ? r.value : "US";
}

}  // namespace SorvaHot
