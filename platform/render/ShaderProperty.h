#pragma once
// Shader property names as small integer ids, the currency of command
// buffers, materials and temporaries. An id is fixed for the process: the
// same name always gives the same id, and the id gives the name back.
#include <string>
#include <string_view>

namespace Platform {

class ShaderProperty {
 public:
  static int ToID(std::string_view name);
  // The name of an id that ToID handed out; "" for any other number.
  static const std::string& Name(int id);
};

}  // namespace Platform
