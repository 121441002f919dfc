#pragma once
// Holds one byte array.
#include <utility>

#include "base/Bytes.h"

namespace SorvaHot {

class StringBytes {
 public:
  explicit StringBytes(Bytes b) : bytes(std::move(b)) {}
  Bytes bytes;
};

}  // namespace SorvaHot
