#include "platform/hotruntime/HotRuntime.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <set>

#include "platform/engine/Template.h"

namespace Platform {

// Collects one registration; nothing of it is visible until Commit.
class HotStaging final : public HotRegistrar {
 public:
  void SetModuleName(std::string name) override { name_ = std::move(name); }

  bool AddType(std::string fullName, Factory factory) override {
    if (fullName.empty()) return Fail("a type without a name");
    HotType* t = Get(fullName);
    if (t->factory_ || !t->methods_.empty() || !t->properties_.empty() || declared_.count(fullName))
      return Fail("type " + fullName + " registered twice");
    declared_.insert(fullName);
    t->factory_ = std::move(factory);
    return true;
  }

  bool AddMethod(std::string_view typeDotMember, HotMethod method) override {
    HotType* t = TypeOf(typeDotMember);
    if (!t) return false;
    if (t->FindMethod(method.Name(), method.Parameters()))
      return Fail("method " + std::string(typeDotMember) + " registered twice with the same parameters");
    t->methods_.push_back(std::move(method));
    return true;
  }

  bool AddProperty(std::string_view typeDotMember, HotProperty property) override {
    HotType* t = TypeOf(typeDotMember);
    if (!t) return false;
    if (t->FindProperty(property.Name())) return Fail("property " + std::string(typeDotMember) + " registered twice");
    t->properties_.push_back(std::move(property));
    return true;
  }

  // Runs the module's registration function; the error, or empty.
  std::string Run(HotRegisterFunction fn) {
    bool ok = false;
    try {
      ok = fn(*this);
    } catch (const std::exception& e) {
      return std::string("registration threw: ") + e.what();
    } catch (...) {
      return "registration threw";
    }
    if (!error_.empty()) return error_;
    if (!ok) return "registration failed";
    if (name_.empty()) return "the module has no name";
    return {};
  }

  // The staged module; what it holds may point into the module's code.
  std::unique_ptr<HotModule> Take() {
    module_->name_ = name_;
    for (auto& [n, type] : module_->types_) type->module_ = name_;
    return std::move(module_);
  }

  // Moves a staged module into the registry; the error, or empty.
  static std::string Commit(std::unique_ptr<HotModule> module, size_t size, size_t hash, int fd,
                            const HotModule** out);

 private:
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  HotType* Get(const std::string& fullName) {
    auto& slot = module_->types_[fullName];
    if (!slot) slot = std::make_unique<HotType>(fullName, "");
    return slot.get();
  }
  HotType* TypeOf(std::string_view typeDotMember) {
    const size_t dot = typeDotMember.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == typeDotMember.size()) {
      Fail("member name \"" + std::string(typeDotMember) + "\" is not Type.Member");
      return nullptr;
    }
    return Get(std::string(typeDotMember.substr(0, dot)));
  }

  std::string name_;
  std::unique_ptr<HotModule> module_ = std::make_unique<HotModule>("");
  std::set<std::string> declared_;
  std::string error_;
};

namespace {

struct Loaded {
  std::unique_ptr<HotModule> module;
  size_t size = 0;
  size_t hash = 0;
  int fd = -1;  // the sealed memory file, kept to recognise a repeat load
};

struct State {
  std::mutex mutex;
  std::vector<Loaded> modules;
  std::set<std::string, std::less<>> metadata;
};

State& S() {
  static State* s = new State;  // outlives every static destructor that might look up
  return *s;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool SameBytes(int fd, std::string_view bytes) {
  std::string buf(64 * 1024, '\0');
  for (size_t off = 0; off < bytes.size();) {
    const size_t want = std::min(buf.size(), bytes.size() - off);
    const ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(off));
    if (n <= 0) return false;
    if (std::memcmp(buf.data(), bytes.data() + off, static_cast<size_t>(n)) != 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// The loader maps a module's segments straight from the file: a segment past
// the end of the bytes would only fault when first touched, so the image has
// to be whole before it goes near the loader.
std::string CheckSharedObject(std::string_view b) {
  if (b.size() < sizeof(Elf64_Ehdr) || std::memcmp(b.data(), ELFMAG, SELFMAG) != 0) return "not a shared object";
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_type != ET_DYN) return "not a shared object";
  auto inside = [&](uint64_t off, uint64_t len) { return off <= b.size() && len <= b.size() - off; };
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || !inside(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr)))
    return "the shared object is truncated";
  if (eh.e_shnum && !inside(eh.e_shoff, uint64_t{eh.e_shnum} * eh.e_shentsize)) return "the shared object is truncated";
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, b.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && !inside(ph.p_offset, ph.p_filesz)) return "the shared object is truncated";
  }
  return {};
}

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
constexpr uint16_t kHostMachine = EM_NONE;  // not checked
#endif

// Whether the dynamic symbol table defines and exports `name` as a function.
// The loader resolves dlsym through the same table, so a module passing here
// has a registration function dlsym can find.
bool ExportsFunction(std::string_view b, std::string_view name) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr)) return false;
  auto inside = [&](uint64_t off, uint64_t len) { return off <= b.size() && len <= b.size() - off; };
  auto section = [&](uint64_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, b.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM || sym.sh_link >= eh.e_shnum || !inside(sym.sh_offset, sym.sh_size)) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    if (!inside(str.sh_offset, str.sh_size)) continue;
    const std::string_view strings = b.substr(str.sh_offset, str.sh_size);
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, b.data() + sym.sh_offset + off, sizeof s);
      const int bind = ELF64_ST_BIND(s.st_info);
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC || (bind != STB_GLOBAL && bind != STB_WEAK) ||
          ELF64_ST_VISIBILITY(s.st_other) != STV_DEFAULT || s.st_name >= strings.size())
        continue;
      const std::string_view rest = strings.substr(s.st_name);
      if (rest.substr(0, rest.find('\0')) == name) return true;
    }
  }
  return false;
}

// A sealed memory file holding the bytes; -1 with *error on failure.
int WriteMemoryFile(std::string_view bytes, std::string* error) {
  const int fd = ::memfd_create("sorva-hot-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    *error = Errno("memfd_create");
    return -1;
  }
  for (size_t off = 0; off < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = Errno("writing the module");
      ::close(fd);
      return -1;
    }
    off += static_cast<size_t>(n);
  }
  // What the loader maps can no longer change under it.
  ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

}  // namespace

std::string HotStaging::Commit(std::unique_ptr<HotModule> module, size_t size, size_t hash, int fd,
                               const HotModule** out) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (const Loaded& l : s.modules)
    if (l.module->Name() == module->Name()) return "a different module named " + module->Name() + " is already loaded";
  for (auto& [name, type] : module->types_)
    if (type->IsComponent() && ComponentRegistry::Has(name)) return "component type " + name + " is already registered";
  for (auto& [name, type] : module->types_) {
    if (type->IsComponent()) {
      const HotType* t = type.get();
      ComponentRegistry::Register(name, [t] { return t->CreateComponent(); });
    }
  }
  *out = module.get();
  s.modules.push_back(Loaded{std::move(module), size, hash, fd});
  return {};
}

HotLoadResult HotRuntime::LoadModule(std::span<const uint8_t> bytes) {
  return LoadModule(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

HotLoadResult HotRuntime::LoadModule(std::string_view bytes) {
  HotLoadResult r;
  r.error = CheckSharedObject(bytes);
  if (!r.error.empty()) return r;
  const size_t hash = std::hash<std::string_view>{}(bytes);
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    for (const Loaded& l : s.modules)
      if (l.fd >= 0 && l.size == bytes.size() && l.hash == hash && SameBytes(l.fd, bytes)) {
        r.module = l.module.get();
        return r;
      }
  }
  const int fd = WriteMemoryFile(bytes, &r.error);
  if (fd < 0) return r;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = ::dlerror();
    r.error = std::string("the loader refused the module: ") + (e ? e : "unknown error");
    ::close(fd);
    return r;
  }
  auto fn = reinterpret_cast<HotRegisterFunction>(::dlsym(handle, kHotRegisterSymbol));
  std::string error;
  std::unique_ptr<HotModule> module;
  if (!fn) {
    error = std::string("the module has no registration function ") + kHotRegisterSymbol;
  } else {
    HotStaging staging;
    error = staging.Run(fn);
    module = staging.Take();
    if (error.empty()) {
      module->fromBytes_ = true;
      error = HotStaging::Commit(std::move(module), bytes.size(), hash, fd, &r.module);
    }
  }
  if (!error.empty()) {
    module.reset();  // its functions live in the module's code: gone before the code is
    ::dlclose(handle);
    ::close(fd);
    r.error = std::move(error);
  }
  return r;
}

std::string HotRuntime::InspectModule(std::string_view bytes) {
  std::string error = CheckSharedObject(bytes);
  if (!error.empty()) return error;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (kHostMachine != EM_NONE && eh.e_machine != kHostMachine)
    return "the shared object is for another machine (ELF machine " + std::to_string(eh.e_machine) + ")";
  if (!ExportsFunction(bytes, kHotRegisterSymbol))
    return std::string("the module has no registration function ") + kHotRegisterSymbol;
  return {};
}

HotLoadResult HotRuntime::RegisterInProcess(HotRegisterFunction registerFunction) {
  HotLoadResult r;
  if (!registerFunction) {
    r.error = "no registration function";
    return r;
  }
  HotStaging staging;
  r.error = staging.Run(registerFunction);
  if (r.error.empty()) r.error = HotStaging::Commit(staging.Take(), 0, 0, -1, &r.module);
  return r;
}

namespace {
constexpr std::string_view kMetaMagic = "SVXMETA1";

uint32_t ReadU32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
}  // namespace

std::string HotRuntime::MakeMetadataImage(std::string_view name, std::string_view payload) {
  std::string out(kMetaMagic);
  PutU32(out, static_cast<uint32_t>(name.size()));
  out += name;
  PutU32(out, static_cast<uint32_t>(payload.size()));
  out += payload;
  return out;
}

MetadataResult HotRuntime::RegisterSuperSetMetadata(std::span<const uint8_t> bytes) {
  return RegisterSuperSetMetadata(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {
// The image's name, or nothing when the bytes are not an image.
std::optional<std::string_view> MetadataName(std::string_view b) {
  const size_t head = kMetaMagic.size();
  if (b.size() < head + 8 || b.substr(0, head) != kMetaMagic) return std::nullopt;
  const uint64_t nameLen = ReadU32(b, head);
  if (nameLen == 0 || b.size() < head + 8 + nameLen) return std::nullopt;
  const uint64_t payloadLen = ReadU32(b, head + 4 + nameLen);
  if (b.size() != head + 8 + nameLen + payloadLen) return std::nullopt;
  return b.substr(head + 4, nameLen);
}
}  // namespace

bool HotRuntime::IsMetadataImage(std::string_view bytes) { return MetadataName(bytes).has_value(); }

MetadataResult HotRuntime::RegisterSuperSetMetadata(std::string_view b) {
  const auto name = MetadataName(b);
  if (!name) return MetadataResult::NotAnImage;
  State& s = S();
  std::lock_guard lock(s.mutex);
  const bool fresh = s.metadata.emplace(*name).second;
  return fresh ? MetadataResult::Ok : MetadataResult::AlreadyRegistered;
}

bool HotRuntime::HasMetadata(std::string_view name) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.metadata.find(name) != s.metadata.end();
}

const HotModule* HotRuntime::FindModule(std::string_view name) {
  if (name.empty()) return nullptr;
  State& s = S();
  std::lock_guard lock(s.mutex);
  for (const Loaded& l : s.modules)
    if (l.module->Name() == name) return l.module.get();
  return nullptr;
}

const HotType* HotRuntime::FindType(std::string_view moduleName, std::string_view fullName) {
  const HotModule* m = FindModule(moduleName);
  return m && !fullName.empty() ? m->FindType(fullName) : nullptr;
}

const HotProperty* HotRuntime::FindProperty(std::string_view moduleName, std::string_view typeName,
                                            std::string_view member) {
  const HotType* t = FindType(moduleName, typeName);
  return t ? t->FindProperty(member) : nullptr;
}

std::vector<std::string> HotRuntime::ModuleNames() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  for (const Loaded& l : s.modules) out.push_back(l.module->Name());
  return out;
}

}  // namespace Platform
