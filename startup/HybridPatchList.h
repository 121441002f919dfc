#pragma once
// The content-delivery patch list ("patch/__list"): one line per patch,
// "<old hashOut>@-@<old lengthOut>@-@<patch md5>@-@<patch length>".
#include <cstdint>
#include <string>
#include <string_view>

namespace SorvaHybrid {

struct PatchLine {
  std::string md5;
  int32_t length = -1;
};

// The first list line for the version (hashOut, lengthOut); lines end at
// "\n" or "\r", empty ones are skipped. No usable line: md5 none, length -1.
PatchLine FindPatch(std::string_view list, const std::string& hashOut, int32_t lengthOut);

}  // namespace SorvaHybrid
