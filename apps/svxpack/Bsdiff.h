#pragma once
// Runs Debian's bsdiff to make a BSDIFF40 patch that turns one file into
// another. The tool is started from PATH with an argument vector (never
// through a shell), so no file name is ever read as a command.
#include <string>

namespace SorvaBuild {

// True when bsdiff exited 0 and wrote `patchFile`; otherwise *error says why
// (not found, killed, exit status).
bool RunBsdiff(const std::string& oldFile, const std::string& newFile, const std::string& patchFile,
               std::string* error);

}  // namespace SorvaBuild
