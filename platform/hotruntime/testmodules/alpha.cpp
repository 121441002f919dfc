// Test module "Hot.Alpha": a component that runs in the host's engine, static
// methods (with an overload, a callback and a throwing one) and a property.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Console.h"
#include "platform/hotruntime/HotRegistrar.h"

namespace {

// Renames its object after each frame, so the host sees it run.
class Counter : public Platform::MonoBehaviour {
 public:
  SORVA_COMPONENT(Counter)
  int step = 1;
  void Deserialize(const nlohmann::json& fields, Platform::TemplateContext&) override {
    step = fields.value("step", 1);
  }

 protected:
  void Update() override {
    count_ += step;
    gameObject()->SetName("counted:" + std::to_string(count_));
  }

 private:
  int count_ = 0;
};

int Add(int a, int b) { return a + b; }
double AddReal(double a, double b) { return a + b; }

}  // namespace

SORVA_HOT_MODULE("Hot.Alpha", reg) {
  reg.Component<Counter>("Alpha.Counter");
  reg.Method("Alpha.Math.Add", &Add);
  reg.Method("Alpha.Math.Add", &AddReal);
  reg.Method("Alpha.Math.Fail", []() -> int { throw std::runtime_error("alpha failed on purpose"); });
  // Engine state is the host's: the folder the host set, a line on its console.
  reg.Method("Alpha.Engine.PersistentPath", [] { return Platform::Application::persistentDataPath(); });
  reg.Method("Alpha.Engine.Say", [](std::string text) { Platform::Console::Log("alpha: " + text); });
  reg.Method("Alpha.Net.Start", [](std::vector<std::string> urls, std::function<void(int, bool)> report) {
    for (size_t i = 0; i < urls.size(); ++i) report(static_cast<int>(i), urls[i].find("ok") != std::string::npos);
  });
  reg.Property("Alpha.Config.URL_LIST", [] { return std::vector<std::string>{"http://a/", "http://b/"}; });
  return true;
}
