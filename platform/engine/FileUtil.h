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
// Removes what a killed writer left beside <path>: files named
// "<name of path>.tmp.<pid>" or "<name of path>.tmp.<pid>.<n>" whose process
// is gone (the pid's process no longer exists, and it is not this one). The
// writers call it before they write, so the next write of a file clears up
// after a crash. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path);

}  // namespace Platform::FileUtil
