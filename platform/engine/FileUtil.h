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
// A new temporary file beside a target, "<target>.tmp.<pid>.<n>", held under
// an exclusive advisory lock (flock) from its creation until it is closed or
// discarded. While a writer holds it, RemoveStaleTemporaries leaves it alone;
// once the writer has let go (closed, crashed, killed) the lock is free and
// the file counts as left over, whatever process now has that pid. Keep it
// until the file has been renamed into place. The lock sits on a read-only
// descriptor of its own, so the file is closed for writing before it takes
// the target's name. Move-only.
class LockedTemporary {
 public:
  LockedTemporary() = default;
  // Creates the file with `mode`; on failure Valid() is false and *error says why.
  static LockedTemporary Create(const std::string& target, mode_t mode = 0644, std::string* error = nullptr);
  ~LockedTemporary() { Close(); }
  LockedTemporary(LockedTemporary&& other) noexcept;
  LockedTemporary& operator=(LockedTemporary&& other) noexcept;
  LockedTemporary(const LockedTemporary&) = delete;
  LockedTemporary& operator=(const LockedTemporary&) = delete;

  bool Valid() const { return _lockFd >= 0; }
  // Open for writing until RenameOver, Discard or Close.
  int Fd() const { return _fd; }
  const std::string& Path() const { return _path; }
  // Closes it for writing, renames it over `target`, then lets go of it.
  bool RenameOver(const std::string& target);
  // Removes the file, then lets go of it.
  void Discard();
  // Lets go: closes the file, which drops the lock; the file stays.
  void Close();

 private:
  int _fd = -1;
  int _lockFd = -1;
  std::string _path;
};

// Writes to a LockedTemporary beside <path>, fsyncs it, renames it over
// <path> and fsyncs the folder. On failure the old file is untouched and
// *error says why.
bool WriteAtomic(const std::string& path, std::string_view data, mode_t mode = 0644, std::string* error = nullptr);
// Removes what a killed writer left beside <path>: regular files named
// "<name of path>.tmp.<pid>" or "<name of path>.tmp.<pid>.<n>" whose lock
// can be taken, so no writer holds them. The writers call it before they
// write, and the start-up before it checks its data. Returns how many were
// removed.
int RemoveStaleTemporaries(const std::string& path);
// The entries beside <path> named as its temporaries, locked or not (a
// look at the folder only).
std::vector<std::string> TemporariesBeside(const std::string& path);
// Removes `file` when it is a regular file that nobody holds locked; true
// when it was removed.
bool RemoveIfUnlocked(const std::string& file);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path);

}  // namespace Platform::FileUtil
