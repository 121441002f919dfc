#pragma once
// A byte array of the base utilities.
#include <cstdint>
#include <vector>

namespace SorvaHot {
using Bytes = std::vector<std::uint8_t>;
}
