#pragma once
// Small file primitives shared by the platform layer.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>
#include <sys/types.h>

namespace Platform::FileUtil {

std::optional<std::string> ReadAll(const std::string& path);
// The same bytes as ReadAll (none only when the file cannot be opened; the
// reading stops at the end or at a read error), read straight into one
// buffer of the file's size, in pieces of a few hundred KiB. `onPiece(buffer,
// from)` runs after each piece, bytes [from, buffer.size()), while they are
// still in cache. The buffer stays in place unless the file turns out longer
// than its size said; `beforeMove` runs just before it moves (or goes, on an
// error), for callers that keep pointers into it.
std::optional<std::vector<uint8_t>> ReadAllBytes(
    const std::string& path, const std::function<void(const std::vector<uint8_t>&, size_t)>& onPiece = {},
    const std::function<void()>& beforeMove = {});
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
