/*
 * Stores index lists by sub-mesh and keeps upload and readability as two flags.
 */
#include "platform/render/Mesh.h"

namespace Platform {

void Mesh::SetTriangles(std::vector<std::uint32_t> indices, int submesh) {
  if (submesh < 0) return;
  // Setting sub-mesh 2 on an empty mesh makes three lists, with 0 and 1 left empty.
  if (static_cast<std::size_t>(submesh) >= submeshes_.size()) submeshes_.resize(static_cast<std::size_t>(submesh) + 1);
  submeshes_[static_cast<std::size_t>(submesh)] = std::move(indices);
}

const std::vector<std::uint32_t>& Mesh::triangles(int submesh) const {
  // Static, so the reference returned for a bad index stays valid.
  static const std::vector<std::uint32_t> none;
  if (submesh < 0 || static_cast<std::size_t>(submesh) >= submeshes_.size()) return none;
  return submeshes_[static_cast<std::size_t>(submesh)];
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  uploaded_ = true;
  readable_ = !markNoLongerReadable;
}

}  // namespace Platform
