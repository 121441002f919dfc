#pragma once
// File and device-id steps shared by the two identity readers
// (HybridDuplicate and BaseDefine_Split): whole-file text reads, 0600
// atomic writes, and the device-id lookup order with its cache.
#include <functional>
#include <optional>
#include <string>

#include "bridge/Outcome.h"

namespace SorvaHot::IdentityFiles {

constexpr const char* DEVICE_ID_KEY = "DeviceId";
constexpr const char* DEVICE_FILE = "dvid.bin";

std::string Join(const std::string& folder, const std::string& name);
// The whole file as text (a UTF-8 byte-order mark dropped); nullopt when it
// cannot be opened or read.
std::optional<std::string> Read(const std::string& path, std::string* error = nullptr);
// Creates or replaces the file (temporary file, fsync, rename; mode 0600).
bool Write(const std::string& path, const std::string& content, std::string* error = nullptr);

struct DeviceIdSteps {
  std::function<std::string(const std::string& path)> load;
  std::function<void(const std::string& path, const std::string& content)> save;
  std::function<void(const std::string& line)> console;  // may be empty
};

// The lookup: cache, "dvid.bin", the "DeviceId" preference, the Android
// layer, a new GUID; a new or Android id is saved to file and preference.
Outcome<std::string> GetDeviceId(std::string& cache, const std::string& folder, const DeviceIdSteps& steps);
void SaveDeviceId(const std::string& id, const std::string& folder, const DeviceIdSteps& steps);
// A random GUID, 36 lower-case characters 8-4-4-4-12.
std::string NewGuid();

}  // namespace SorvaHot::IdentityFiles
