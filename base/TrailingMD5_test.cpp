#include "base/TrailingMD5.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using SorvaHot::MD5Helper;
using SorvaHot::TrailingMD5;

namespace {

std::vector<std::uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// A maker that fills its buffer piece by piece while the hash trails it gets
// the hash of the whole, whatever the pieces, also with nothing published
// (all hashed at the collection) and with bytes added after the collection.
TEST(TrailingMD5, HashesWhatTheMakerFilled) {
  const auto source = Noise((5u << 20) + 3, 1);
  for (size_t piece : {size_t{1} << 10, size_t{(1u << 20) + 7}, source.size()}) {
    std::vector<std::uint8_t> made;
    made.reserve(source.size());
    TrailingMD5 trailing(made.data());
    for (size_t at = 0; at < source.size(); at += piece) {
      made.insert(made.end(), source.begin() + at, source.begin() + std::min(source.size(), at + piece));
      trailing.Publish(made.size());
    }
    EXPECT_EQ(trailing.Collect(made.size()).Finish(), MD5Helper::Bytes2MD5(source)) << piece;
  }
  TrailingMD5 silent(source.data());
  EXPECT_EQ(silent.Collect(source.size()).Finish(), MD5Helper::Bytes2MD5(source));
  TrailingMD5 open(source.data());
  open.Publish(1000);
  auto stream = open.Collect(source.size() - 16);
  stream.Update(std::span(source).subspan(source.size() - 16));
  EXPECT_EQ(stream.Finish(), MD5Helper::Bytes2MD5(source));
}

// A maker that gives up drops the hash: the thread ends and is joined before
// the buffer can go.
TEST(TrailingMD5, DroppedWithoutCollecting) {
  auto buffer = std::make_unique<std::vector<std::uint8_t>>(Noise(8u << 20, 2));
  {
    TrailingMD5 trailing(buffer->data());
    trailing.Publish(buffer->size());
  }
  buffer.reset();
  SUCCEED();
}

}  // namespace
