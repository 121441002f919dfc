// Logger::Log cost: with DEBUG off (nanoseconds per call; the message is
// never made into text) and with DEBUG on (lines per second into the file
// log, from 1 and 8 threads). The console echo is off so that the terminal
// does not dominate; the console lock is still taken.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/Format.h"
#include "base/Logger.h"
#include "platform/engine/Application.h"
#include "platform/engine/Console.h"

namespace {

struct Setup {
  Setup() {
    const std::string dir = std::filesystem::temp_directory_path() / "sorva-logger-bench";
    std::filesystem::create_directories(dir);
    Platform::Application::SetPersistentDataPath(dir);
    Platform::Console::SetEcho(false);
  }
};
const Setup setup;

void BM_LogDebugOff(benchmark::State& state) {
  SorvaHot::Logger::SetDebug(false);
  int i = 0;
  for (auto _ : state) {
    SorvaHot::Logger::Log([&] { return SorvaHot::Format("value {0} of {1}", i, 99); });
    benchmark::DoNotOptimize(++i);
  }
}
BENCHMARK(BM_LogDebugOff);

void BM_LogDebugOffPlainText(benchmark::State& state) {
  SorvaHot::Logger::SetDebug(false);
  const std::string message = "a prepared message text";
  for (auto _ : state) SorvaHot::Logger::Log(message);
}
BENCHMARK(BM_LogDebugOffPlainText);

void BM_LogDebugOn(benchmark::State& state) {
  if (state.thread_index() == 0) SorvaHot::Logger::SetDebug(true);
  const std::string message = "thread " + std::to_string(state.thread_index()) + ": a typical log line of some length";
  for (auto _ : state) SorvaHot::Logger::Log(message);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogDebugOn)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
