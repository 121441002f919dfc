/*
 * Interns names in one table shared by the process: a map leads from name to id and a deque back
 * from id to name, both guarded by one mutex.
 */
#include "platform/render/ShaderProperty.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace Platform {

namespace {
struct Table {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::deque<std::string> names;  // stable addresses for Name()
};
Table& T() {
  static Table t;
  return t;
}
}  // namespace

int ShaderProperty::ToID(std::string_view name) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.ids.find(std::string(name));
  if (it != t.ids.end()) return it->second;
  // Ids start at 1: with two names stored, the next gets 3 and sits at index 2.
  int id = static_cast<int>(t.names.size()) + 1;
  t.names.emplace_back(name);
  t.ids.emplace(t.names.back(), id);
  return id;
}

const std::string& ShaderProperty::Name(int id) {
  static const std::string none;
  auto& t = T();
  std::lock_guard lock(t.mutex);
  if (id < 1 || id > static_cast<int>(t.names.size())) return none;
  return t.names[static_cast<std::size_t>(id - 1)];
}

}  // namespace Platform
