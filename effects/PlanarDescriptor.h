#pragma once
// A plane by a point and a unit normal, with a tolerant equality: normals
// within about 0.045 radians and a point on or behind the other plane (a
// signed test, so the equality is not symmetric). The hash uses the exact
// components, so equal descriptors may hash differently.
#include <any>
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

struct PlanarDescriptor {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f};

  friend bool operator==(const PlanarDescriptor& p1, const PlanarDescriptor& p2);
  friend bool operator!=(const PlanarDescriptor& p1, const PlanarDescriptor& p2) { return !(p1 == p2); }
  // False for anything that is not a PlanarDescriptor.
  bool Equals(const std::any& obj) const;
  std::int32_t GetHashCode() const;
  std::string ToString() const { return "PlanarDescriptor"; }

 private:
  static bool IsNormalEqual(const glm::vec3& a, const glm::vec3& b);
  static bool IsPositionInPlanar(const glm::vec3& point, const PlanarDescriptor& plane);
};
