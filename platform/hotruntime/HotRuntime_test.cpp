#include "platform/hotruntime/HotRuntime.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/engine/Player.h"
#include "platform/engine/Template.h"

using namespace Platform;

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Alpha() { return ReadFile(SORVA_TESTMODULE_ALPHA); }
std::string Beta() { return ReadFile(SORVA_TESTMODULE_BETA); }

// The module must really have been mapped from a memory file, not a path.
bool MappedFromMemoryFile() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("memfd:sorva-hot-module") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(HotRuntime, LoadsModuleFromBytesAndLooksUpItsMembers) {
  auto r = HotRuntime::LoadModule(Alpha());
  ASSERT_TRUE(r) << r.error;
  EXPECT_TRUE(MappedFromMemoryFile());
  EXPECT_EQ(r.module->Name(), "Hot.Alpha");
  EXPECT_TRUE(r.module->FromBytes());
  EXPECT_EQ(HotRuntime::FindModule("Hot.Alpha"), r.module);

  // Overloads are told apart by their parameter types.
  const HotMethod* addInt = HotRuntime::FindMethod<int, int>("Hot.Alpha", "Alpha.Math", "Add");
  const HotMethod* addReal = HotRuntime::FindMethod<double, double>("Hot.Alpha", "Alpha.Math", "Add");
  ASSERT_TRUE(addInt && addReal);
  EXPECT_EQ(std::any_cast<int>(addInt->Call<int, int>(2, 3)), 5);
  EXPECT_EQ(std::any_cast<double>(addReal->Invoke({1.5, 2.0})), 3.5);
  EXPECT_THROW(addInt->Invoke({1.5, 2.0}), std::bad_any_cast);
  EXPECT_THROW(addInt->Invoke({1}), std::invalid_argument);
  // An exception of the module's own code reaches the caller.
  EXPECT_THROW(HotRuntime::FindMethod<>("Hot.Alpha", "Alpha.Math", "Fail")->Invoke({}), std::runtime_error);

  // Properties give their value; asking for another type gives none.
  const HotProperty* urls = HotRuntime::FindProperty("Hot.Alpha", "Alpha.Config", "URL_LIST");
  ASSERT_TRUE(urls);
  EXPECT_EQ(urls->GetAs<std::vector<std::string>>(), (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_FALSE(urls->GetAs<std::string>());

  // A callback parameter, called back by the module once per address.
  std::vector<std::pair<int, bool>> reports;
  const HotMethod* start =
      HotRuntime::FindMethod<std::vector<std::string>, std::function<void(int, bool)>>("Hot.Alpha", "Alpha.Net", "Start");
  ASSERT_TRUE(start);
  start->Call<std::vector<std::string>, std::function<void(int, bool)>>(
      {"ok.example", "down.example"}, [&](int i, bool reached) { reports.emplace_back(i, reached); });
  EXPECT_EQ(reports, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));

  // Misses at every level of the lookup.
  EXPECT_FALSE(HotRuntime::FindModule(""));
  EXPECT_FALSE(HotRuntime::FindModule("Hot.Missing"));
  EXPECT_FALSE(HotRuntime::FindType("Hot.Alpha", ""));
  EXPECT_FALSE(HotRuntime::FindType("Hot.Alpha", "Alpha.Nothing"));
  EXPECT_FALSE(HotRuntime::FindMethod<>("Hot.Alpha", "Alpha.Math", "Add"));  // wrong parameter list
  EXPECT_FALSE((HotRuntime::FindMethod<int, int>("Hot.Alpha", "Alpha.Math", "Sub")));
  EXPECT_FALSE(HotRuntime::FindProperty("Hot.Alpha", "Alpha.Config", "Other"));
}

TEST(HotRuntime, ModuleCodeUsesTheHostsEngine) {
  Player player;
  Application::SetPersistentDataPath("/tmp/hot-host-folder");
  ASSERT_TRUE(HotRuntime::LoadModule(Alpha()));
  auto path = HotRuntime::FindMethod<>("Hot.Alpha", "Alpha.Engine", "PersistentPath")->Invoke({});
  EXPECT_EQ(std::any_cast<std::string>(path), "/tmp/hot-host-folder");
  Console::StartCapture();
  HotRuntime::FindMethod<std::string>("Hot.Alpha", "Alpha.Engine", "Say")->Call<std::string>("hello");
  EXPECT_TRUE(Console::Contains("alpha: hello"));

  // The component type is built by its full name from a template and runs
  // the engine's lifecycle.
  const HotType* counter = HotRuntime::FindType("Hot.Alpha", "Alpha.Counter");
  ASSERT_TRUE(counter && counter->IsComponent());
  EXPECT_TRUE(ComponentRegistry::Has("Alpha.Counter"));
  std::string error;
  auto go = TemplateLoader::Instantiate(
      std::string(R"({"name":"c","components":[{"type":"Alpha.Counter","fields":{"step":5}}]})"), nullptr, &error);
  ASSERT_TRUE(go) << error;
  player.Step();
  player.Step();
  EXPECT_EQ(go->name(), "counted:10");
  // A copy made by the engine is the module's type too, count and all.
  GameObject* copy = GameObject::Instantiate(go.Get());
  EXPECT_TRUE(player.StepUntil([&] { return copy->name() == "counted:15"; }, 3)) << copy->name();
}

TEST(HotRuntime, RepeatAndSecondModule) {
  Player player;
  auto first = HotRuntime::LoadModule(Alpha());
  ASSERT_TRUE(first) << first.error;
  // The very same bytes again: the module already loaded, nothing twice.
  auto again = HotRuntime::LoadModule(Alpha());
  ASSERT_TRUE(again) << again.error;
  EXPECT_EQ(again.module, first.module);
  // A second module beside it, each found under its own name.
  auto beta = HotRuntime::LoadModule(Beta());
  ASSERT_TRUE(beta) << beta.error;
  EXPECT_EQ(HotRuntime::ModuleNames(), (std::vector<std::string>{"Hot.Alpha", "Hot.Beta"}));
  EXPECT_FALSE(HotRuntime::FindType("Hot.Alpha", "Beta.Marker"));
  EXPECT_EQ(std::any_cast<std::string>(HotRuntime::FindMethod<>("Hot.Beta", "Beta.Info", "Version")->Invoke({})), "2.0");
  auto go = TemplateLoader::Instantiate(
      std::string(R"({"name":"b","components":[{"type":"Beta.Marker"}, {"type":"Alpha.Counter"}]})"));
  ASSERT_TRUE(go);
  player.Step();
  EXPECT_EQ(go->name(), "counted:1");  // Marker's Start ran first, then Counter's Update
}

TEST(HotRuntime, BadModulesFailClearly) {
  std::string alpha = Alpha();
  std::string truncated = alpha.substr(0, alpha.size() / 3);
  std::string otherMachine = alpha;
  otherMachine[offsetof(Elf64_Ehdr, e_machine)] ^= 0xFF;
  // `inspected`: what InspectModule says without loading; nullptr where only
  // running the module's registration can tell.
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
    const char* inspected;
  } cases[] = {
      {"empty", "", "not a shared object", "not a shared object"},
      {"text", std::string(200, 'x'), "not a shared object", "not a shared object"},
      {"truncated object", truncated, "truncated", "truncated"},
      {"executable, not a shared object", ReadFile("/proc/self/exe"), "the loader refused the module",
       "no registration function"},
      {"another machine", otherMachine, "the loader refused the module", "for another machine"},
      {"no registration function", ReadFile(SORVA_TESTMODULE_NOREGISTER), "no registration function",
       "no registration function"},
      {"registration returns false", ReadFile(SORVA_TESTMODULE_FAILING), "registration failed", nullptr},
  };
  for (auto& c : cases) {
    const std::string inspected = HotRuntime::InspectModule(c.bytes);
    if (c.inspected)
      EXPECT_NE(inspected.find(c.inspected), std::string::npos) << c.name << ": " << inspected;
    else
      EXPECT_EQ(inspected, "") << c.name;
    auto r = HotRuntime::LoadModule(c.bytes);
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
  EXPECT_EQ(HotRuntime::InspectModule(Alpha()), "");
  EXPECT_EQ(HotRuntime::InspectModule(Beta()), "");
  // Nothing of a failed registration is visible.
  EXPECT_FALSE(ComponentRegistry::Has("Failing.Doomed"));
  EXPECT_FALSE(HotRuntime::FindModule("Hot.Failing"));
  EXPECT_TRUE(HotRuntime::ModuleNames().empty());
  // A good module still loads after all that.
  EXPECT_TRUE(HotRuntime::LoadModule(Alpha()));
}

namespace {
int Seven() { return 7; }
}  // namespace

TEST(HotRuntime, InProcessRegistrationRules) {
  struct Case {
    const char* name;
    HotRegisterFunction fn;
    const char* error;  // nullptr: succeeds
  } cases[] = {
      {"ok",
       [](HotRegistrar& r) {
         r.SetModuleName("InProc.Ok");
         return r.Type("Ok.Static") && r.Method("Ok.Static.Seven", &Seven) && r.Method("A.B.C.Deep", &Seven);
       },
       nullptr},
      {"no name", [](HotRegistrar& r) { return r.Method("X.Y", &Seven); }, "no name"},
      {"member without type",
       [](HotRegistrar& r) {
         r.SetModuleName("InProc.Bad1");
         return r.Method("Seven", &Seven);
       },
       "is not Type.Member"},
      {"same method twice",
       [](HotRegistrar& r) {
         r.SetModuleName("InProc.Bad2");
         r.Method("X.Seven", &Seven);
         r.Method("X.Seven", &Seven);
         return true;  // the rejected repeat fails the load all the same
       },
       "registered twice"},
      {"throws",
       [](HotRegistrar& r) -> bool {
         r.SetModuleName("InProc.Bad3");
         throw std::runtime_error("boom");
       },
       "boom"},
      {"name taken",
       [](HotRegistrar& r) {
         r.SetModuleName("InProc.Ok");
         return true;
       },
       "already loaded"},
  };
  for (auto& c : cases) {
    auto r = HotRuntime::RegisterInProcess(c.fn);
    if (!c.error) {
      ASSERT_TRUE(r) << c.name << ": " << r.error;
      EXPECT_FALSE(r.module->FromBytes());
      continue;
    }
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
  }
  EXPECT_EQ(std::any_cast<int>(HotRuntime::FindMethod<>("InProc.Ok", "A.B.C", "Deep")->Invoke({})), 7);
  EXPECT_EQ(HotRuntime::FindType("InProc.Ok", "Ok.Static")->ModuleName(), "InProc.Ok");
}

TEST(HotRuntime, MetadataImagesInSuperSetMode) {
  const std::string image = HotRuntime::MakeMetadataImage("mscorlib", "payload bytes");
  EXPECT_EQ(HotRuntime::RegisterSuperSetMetadata(image), MetadataResult::Ok);
  EXPECT_TRUE(HotRuntime::HasMetadata("mscorlib"));
  EXPECT_EQ(HotRuntime::RegisterSuperSetMetadata(image), MetadataResult::AlreadyRegistered);
  EXPECT_EQ(HotRuntime::RegisterSuperSetMetadata(HotRuntime::MakeMetadataImage("System.Core", "")), MetadataResult::Ok);

  std::string longer = image + "x";
  const std::string notImages[] = {
      "", "SVXMETA1", image.substr(0, image.size() - 1), longer, Alpha(), HotRuntime::MakeMetadataImage("", "p"),
      "svxmeta1" + image.substr(8),
  };
  for (const std::string& b : notImages) {
    EXPECT_FALSE(HotRuntime::IsMetadataImage(b)) << b.size();
    EXPECT_EQ(HotRuntime::RegisterSuperSetMetadata(b), MetadataResult::NotAnImage) << b.size();
  }
  EXPECT_TRUE(HotRuntime::IsMetadataImage(image));
  EXPECT_FALSE(HotRuntime::HasMetadata(""));
}
