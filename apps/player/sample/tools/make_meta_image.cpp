// Writes an ahead-of-time metadata image for the sample build: the runtime's
// image format around a payload file. Usage: make_meta_image NAME PAYLOAD OUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/engine/FileUtil.h"
#include "platform/hotruntime/HotRuntime.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s NAME PAYLOAD-FILE OUT-FILE\n", argv[0]);
    return 2;
  }
  auto payload = Platform::FileUtil::ReadAll(argv[2]);
  if (!payload) {
    std::fprintf(stderr, "make_meta_image: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  if (!Platform::FileUtil::WriteAtomic(argv[3], Platform::HotRuntime::MakeMetadataImage(argv[1], *payload), 0644,
                                       &error)) {
    std::fprintf(stderr, "make_meta_image: cannot write %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  return 0;
}
