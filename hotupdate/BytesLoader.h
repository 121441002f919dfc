#pragma once
// Asks the maker's Android package reader to write one packaged bundle to a
// temporary local file ("<local bundle file>@@"). The reader is opened once
// per process with the player's current activity; without an activity the
// next loader tries again. Dispose() deletes the temporary file.
#include <optional>
#include <string>

namespace SorvaHot {

class BytesLoader {
 public:
  explicit BytesLoader(const std::optional<std::string>& path);
  ~BytesLoader() { Dispose(); }
  BytesLoader(const BytesLoader&) = delete;
  BytesLoader& operator=(const BytesLoader&) = delete;

  // The temporary file the package reader wrote; absent when there is none.
  const std::optional<std::string>& outFile() const { return _outFile; }
  // Only the first call acts: deletes outFile (a missing file is no error).
  void Dispose();

  // True once the package reader was opened in this process.
  static bool Initiated();

 private:
  static bool Initiate();
  std::optional<std::string> _outFile;
  bool _disposed = false;
};

}  // namespace SorvaHot
