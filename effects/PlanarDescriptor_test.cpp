/*
 * Pins the hash to fixed numbers, then checks where the tolerant equality begins and ends,
 * including its dependence on operand order.
 */
#include "effects/PlanarDescriptor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(PlanarDescriptor, HashVectors) {
  // Expected values from an independent reading of the hash (Python's struct
  // module for the IEEE-754 bit patterns).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec3 p, n;
    std::int32_t hash;
  };
  // First row by hand: 17 * 23 * 23 = 8993, and y = 1 adds 0x3F800000 << 2 = 0xFE000000, which is
  // -33554432 as a signed number, giving -33545439.
  for (auto& c : std::vector<Case>{{{0, 0, 0}, {0, 1, 0}, -33545439},
                                   {{1.5f, -2.25f, 3}, {0, 0, 1}, 1439703841},
                                   {{-0.0f, 0.0f, -0.0f}, {nan, 1, -1}, 1851794209},
                                   {{1e30f, -1e-30f, 7}, {0.6f, 0.8f, 0}, -1450614411},
                                   {{-5, -6, -7}, {-1, 0, 0}, 1646797601}}) {
    PlanarDescriptor d{c.p, c.n};
    EXPECT_EQ(d.GetHashCode(), c.hash) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
  // Every NaN hashes alike.
  PlanarDescriptor a{{0, 0, 0}, {nan, 1, -1}}, b{{0, 0, 0}, {-nan, 1, -1}};
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
}

TEST(PlanarDescriptor, TolerantAsymmetricEquality) {
  glm::vec3 up{0, 1, 0};
  PlanarDescriptor p1{{0, 0, 0}, up}, p2{{0, -5, 0}, up};
  EXPECT_TRUE(p1 == p2);  // (p2.pos - p1.pos) . n = -5
  // Swapped, the same product is +5, far above the 0.01 limit.
  EXPECT_FALSE(p2 == p1);
  EXPECT_TRUE(p2 != p1);
  struct Angle {
    float radians;
    bool equal;
  };
  // 1 - cos(0.04) is about 0.0008, under the limit of 0.001; 1 - cos(0.05) is about 0.00125, over
  // it.
  for (auto a : {Angle{0.0f, true}, Angle{0.04f, true}, Angle{0.05f, false}}) {
    // Both planes share the origin, so only the normals decide the result.
    PlanarDescriptor r{{0, 0, 0}, {std::sin(a.radians), std::cos(a.radians), 0}};
    EXPECT_EQ(p1 == r, a.equal) << a.radians;
  }
  PlanarDescriptor near{{0, 0.001f, 0}, up};
  EXPECT_TRUE(p1 == near);
  EXPECT_NE(p1.GetHashCode(), near.GetHashCode());  // equal, yet hashed apart
  EXPECT_TRUE(p1.Equals(std::any(p2)));
  EXPECT_FALSE(p1.Equals(std::any(42)));
  EXPECT_FALSE(p1.Equals(std::any()));
  EXPECT_EQ(p1.ToString(), "PlanarDescriptor");
}
