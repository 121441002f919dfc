#pragma once
// The command line every timed driver shares: --help, --rounds N (checked,
// at least 1) and, for drivers that keep inputs on disk, --data DIR. A driver
// adds its own options to App() before Parse. Also the per-round ratio
// figures the drivers print: min, median and max.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SorvaBench {

class BenchOptions {
 public:
  int rounds;
  std::string data;

  // defaultData empty: the driver keeps no data on disk and has no --data.
  BenchOptions(std::string about, int defaultRounds, std::string defaultData = {})
      : rounds(defaultRounds), data(std::move(defaultData)), _app(std::move(about)) {
    _app.add_option("--rounds", rounds, "rounds of the race")->check(CLI::Range(1, 100000))->capture_default_str();
    if (!data.empty())
      _app.add_option("--data", data, "folder for the generated inputs (made when missing)")->capture_default_str();
  }

  CLI::App& App() { return _app; }

  // Parses the command line. Returns an exit code when the driver must stop
  // now (0 after --help, non-zero for a bad option), nothing to go on.
  std::optional<int> Parse(int argc, char** argv) {
    try {
      _app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      return _app.exit(e);
    }
    if (!data.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(data, ec);
      if (ec) {
        std::fprintf(stderr, "cannot make the data folder %s: %s\n", data.c_str(), ec.message().c_str());
        return 2;
      }
    }
    return std::nullopt;
  }

 private:
  CLI::App _app;
};

// Min, median and max of per-round figures (all rounds must have run).
struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

inline void PrintSpread(const char* what, const std::vector<double>& v, const char* goal) {
  const Spread s = SpreadOf(v);
  std::printf("%s: min %.3f, median %.3f, max %.3f over %zu rounds%s%s\n", what, s.min, s.median, s.max, v.size(),
              goal && *goal ? " " : "", goal ? goal : "");
}

}  // namespace SorvaBench
