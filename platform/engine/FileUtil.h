#pragma once
// Small file primitives shared by the platform layer.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Platform::FileUtil {

std::optional<std::string> ReadAll(const std::string& path);
// Writes to "<path>.tmp.<pid>", fsyncs it, renames it over <path> and fsyncs
// the folder. On failure the old file is untouched and *error says why.
bool WriteAtomic(const std::string& path, std::string_view data, mode_t mode = 0644, std::string* error = nullptr);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path);

}  // namespace Platform::FileUtil
