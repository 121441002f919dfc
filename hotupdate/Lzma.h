#pragma once
// The decode step of in-package bundle extraction. Bundles ship unencoded in
// this system, so the step is a copy of the file the package layer wrote to
// its final place.
#include <mutex>
#include <string>

namespace SorvaHot {

class lzma {
 public:
  // Held around every decode step, so that only one runs in the process.
  static std::mutex LockObj;

  // Copies inPath to outPath: 1, or -5 when anything fails. The copy goes to
  // a temporary file in outPath's folder, is flushed to disk and renamed
  // over outPath only when complete, so a failed copy leaves an existing
  // outPath as it was and never a torn file. `flag` has no effect.
  static int LzmaUtilDecode(const std::string& inPath, const std::string& outPath, bool flag);
  // The same copy; nothing in the system calls it.
  static int LzmaUtilEncode(const std::string& inPath, const std::string& outPath, bool flag);
};

}  // namespace SorvaHot
