#pragma once
// A triangle mesh: positions, and index lists per sub-mesh. Meshes are
// assets, shared by whoever holds them.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/Object.h"

namespace Platform {

class Mesh : public Object {
 public:
  Mesh() = default;
  void SetVertices(std::vector<glm::vec3> v) { vertices_ = std::move(v); }
  // Triangle-list indices of one sub-mesh (sub-meshes are added as needed).
  void SetTriangles(std::vector<std::uint32_t> indices, int submesh);
  // Hands the data to the device; readable keeps the vertex data on the CPU.
  void UploadMeshData(bool markNoLongerReadable);

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& triangles(int submesh) const;
  int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
  bool isReadable() const { return readable_; }
  bool uploaded() const { return uploaded_; }

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<std::vector<std::uint32_t>> submeshes_;
  bool readable_ = true;
  bool uploaded_ = false;
};

}  // namespace Platform
