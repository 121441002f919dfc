/*
 * Equality joins a normal test and a position test, each with its own tolerance, while the hash
 * mixes the exact float bits of both vectors.
 */
#include "effects/PlanarDescriptor.h"

#include <bit>
#include <cmath>

#include <glm/geometric.hpp>

// For unit normals the dot product is the cosine of the angle, so it must exceed 0.999.
bool PlanarDescriptor::IsNormalEqual(const glm::vec3& a, const glm::vec3& b) { return 1.0f - glm::dot(a, b) < 0.001f; }

// Passes at any distance on the side the normal points to, but less than 0.01 behind the plane.
bool PlanarDescriptor::IsPositionInPlanar(const glm::vec3& point, const PlanarDescriptor& plane) {
  return glm::dot(plane.position - point, plane.normal) < 0.01f;
}

bool operator==(const PlanarDescriptor& p1, const PlanarDescriptor& p2) {
  return PlanarDescriptor::IsNormalEqual(p1.normal, p2.normal) && PlanarDescriptor::IsPositionInPlanar(p1.position, p2);
}

bool PlanarDescriptor::Equals(const std::any& obj) const {
  // The pointer form yields null for an empty or differently typed any instead of throwing.
  auto* other = std::any_cast<PlanarDescriptor>(&obj);
  return other && *this == *other;
}

namespace {
std::uint32_t FloatHash(float f) {
  if (f == 0.0f) return 0;                  // both zeros
  if (std::isnan(f)) return 0x7F800000u;    // every NaN alike
  return std::bit_cast<std::uint32_t>(f);
}
std::uint32_t VectorHash(const glm::vec3& v) {
  // The sign bit is copied down: 0xBF800000 (-1.0f) becomes 0xEFE00000.
  auto z = static_cast<std::int32_t>(FloatHash(v.z)) >> 2;  // arithmetic shift
  return FloatHash(v.x) ^ (FloatHash(v.y) << 2) ^ static_cast<std::uint32_t>(z);
}
}  // namespace

std::int32_t PlanarDescriptor::GetHashCode() const {
  // Unsigned arithmetic wraps as the 32-bit hash does.
  std::uint32_t h = (17u * 23u + VectorHash(position)) * 23u + VectorHash(normal);
  return static_cast<std::int32_t>(h);
}
