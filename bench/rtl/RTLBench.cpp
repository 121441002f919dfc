// Races RTL::Convert against ICU on the generated sentence kinds that the
// shaper is compared with ICU on, on pure Arabic lines and on 4 KiB texts.
// Both sides take UTF-8 and give UTF-8, line by line, as a label needs it:
// ICU converts to UTF-16 (u_strFromUTF8), shapes letters with Lam-Alef resize
// (u_shapeArabic), reorders with mirroring (ubidi) and converts back
// (u_strToUTF8). Prints ns per UTF-16 unit and, per alternating round, the
// ratio of our time to ICU's (min/median/max), held to the goal of 0.6.
// Also checks that adversarial inputs cost time in proportion to their size.
#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchOptions.h"
#include "rtl/RTL.h"
#include "rtl/RTLSentenceMaker_test.h"

namespace {

using RTLService::RTL;
using RTLService::testing::sentences::SentenceKinds;
using RTLService::testing::sentences::SentenceMaker;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 0.6;

struct Text {
  std::string utf8;
  bool rtl;
};

struct Corpus {
  std::string name;
  std::vector<Text> texts;
  size_t units = 0;  // UTF-16 units

  explicit Corpus(std::string n) : name(std::move(n)) {}

  void Add(std::string t, bool rtl) {
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, t.data(), static_cast<int32_t>(t.size()), &e);
    units += static_cast<size_t>(n);
    texts.push_back({std::move(t), rtl});
  }
};

// ICU from UTF-8 to UTF-8, one line at a time (a paragraph of ICU would
// reorder the lines among each other), with buffers kept between calls.
class IcuShaper {
 public:
  IcuShaper() : _bidi(ubidi_open()) {}
  ~IcuShaper() { ubidi_close(_bidi); }
  IcuShaper(const IcuShaper&) = delete;
  IcuShaper& operator=(const IcuShaper&) = delete;

  std::string Convert(const std::string& in, bool rtl) {
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = 0;
    Fit(_in, in.size() + 1);
    u_strFromUTF8(_in.data(), static_cast<int32_t>(_in.size()), &n, in.data(), static_cast<int32_t>(in.size()), &e);
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (int32_t start = 0;;) {
      int32_t end = start;
      while (end < n && _in[static_cast<size_t>(end)] != u'\n') ++end;
      int32_t len = end - start;
      if (end < n && len > 0 && _in[static_cast<size_t>(end - 1)] == u'\r') --len;
      Line(_in.data() + start, len, rtl, out, e);
      if (end >= n) break;
      out += '\n';
      start = end + 1;
    }
    if (U_FAILURE(e)) std::fprintf(stderr, "ICU failed: %s\n", u_errorName(e));
    return out;
  }

 private:
  static void Fit(std::vector<UChar>& v, size_t n) {
    if (v.size() < n) v.resize(n);
  }

  void Line(const UChar* s, int32_t len, bool rtl, std::string& out, UErrorCode& e) {
    if (len == 0) return;
    Fit(_shaped, static_cast<size_t>(len));
    Fit(_visual, static_cast<size_t>(len));
    const int32_t n = u_shapeArabic(s, len, _shaped.data(), static_cast<int32_t>(_shaped.size()),
                                    U_SHAPE_LETTERS_SHAPE | U_SHAPE_LAMALEF_RESIZE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &e);
    ubidi_setPara(_bidi, _shaped.data(), n, rtl ? UBIDI_RTL : UBIDI_LTR, nullptr, &e);
    const int32_t m = ubidi_writeReordered(_bidi, _visual.data(), static_cast<int32_t>(_visual.size()),
                                           UBIDI_DO_MIRRORING, &e);
    const size_t at = out.size();
    out.resize(at + 3 * static_cast<size_t>(m));
    int32_t bytes = 0;
    u_strToUTF8(out.data() + at, static_cast<int32_t>(out.size() - at), &bytes, _visual.data(), m, &e);
    out.resize(at + static_cast<size_t>(bytes));
  }

  UBiDi* _bidi;
  std::vector<UChar> _in, _shaped, _visual;
};

// One trial of at least 50 ms: ns per pass.
double Trial(const std::function<void()>& pass) {
  size_t passes = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    pass();
    ++passes;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(50));
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(passes);
}

// Alternating rounds of two passes (the order flips every round): per
// round, the second's time over the first's, and the best time of each.
struct RaceResult {
  std::vector<double> ratios;
  double best[2] = {1e300, 1e300};
};

RaceResult Race(int rounds, const std::function<void()>& first, const std::function<void()>& second) {
  RaceResult r;
  for (int t = 0; t < rounds; ++t) {
    double times[2];
    if (t % 2) {
      times[1] = Trial(second);
      times[0] = Trial(first);
    } else {
      times[0] = Trial(first);
      times[1] = Trial(second);
    }
    for (int k = 0; k < 2; ++k) r.best[k] = std::min(r.best[k], times[k]);
    r.ratios.push_back(times[1] / times[0]);
  }
  return r;
}

size_t g_sink = 0;

// Our time over ICU's per round, and the best ns per UTF-16 unit of each.
RaceResult RaceIcu(int rounds, const Corpus& c) {
  IcuShaper icu;
  return Race(
      rounds,
      [&] {
        for (const auto& t : c.texts) g_sink += icu.Convert(t.utf8, t.rtl).size();
      },
      [&] {
        for (const auto& t : c.texts) g_sink += RTL::Convert(t.utf8, RTL::NumberFormat::Context, !t.rtl).size();
      });
}

std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  SorvaBench::BenchOptions options(
      "RTL::Convert against ICU (UTF-8 to UTF-8: shape + bidi reorder), and growth on adversarial inputs", 9);
  int perKind = 400;
  options.App().add_option("--texts", perKind, "texts per sentence kind")->check(CLI::Range(10, 100000))
      ->capture_default_str();
  if (auto exit = options.Parse(argc, argv)) return *exit;

  SentenceMaker maker(2024);
  if (!maker.Ready()) {
    std::fprintf(stderr, "word lists missing (packages hunspell-ar, myspell-fa)\n");
    return 2;
  }
  std::vector<Corpus> kinds;
  Corpus all{"all ten sentence kinds"}, pure{"pure Arabic lines"}, longs{"4 KiB texts of all kinds"};
  const auto sentenceKinds = SentenceKinds(maker);
  for (const auto& k : sentenceKinds) {
    Corpus c{k.name};
    for (int i = 0; i < perKind; ++i) {
      std::string t = k.make();
      all.Add(t, k.rtl);
      c.Add(std::move(t), k.rtl);
    }
    kinds.push_back(std::move(c));
  }
  for (int i = 0; i < perKind * 2; ++i) pure.Add(maker.PureArabic(), true);
  for (int i = 0; i < 20; ++i) {
    std::string text;
    while (text.size() < 4096 * 3 / 2) text += (text.empty() ? "" : "\n") + sentenceKinds[0].make();
    longs.Add(text, true);
  }

  std::printf("%-72s %8s %8s   ours/ICU per round\n", "corpus (ns per UTF-16 unit)", "ours", "ICU");
  auto row = [&](const Corpus& c, const char* goal) {
    const RaceResult r = RaceIcu(options.rounds, c);
    const auto units = static_cast<double>(c.units);
    const SorvaBench::Spread s = SorvaBench::SpreadOf(r.ratios);
    std::printf("%-72s %8.2f %8.2f   min %.3f, median %.3f, max %.3f%s%s\n", c.name.c_str(), r.best[1] / units,
                r.best[0] / units, s.min, s.median, s.max, goal ? "  " : "", goal ? goal : "");
    return s;
  };
  for (const Corpus& c : kinds) row(c, nullptr);
  row(longs, nullptr);
  char goal[64];
  std::snprintf(goal, sizeof goal, "(goal <= %.2f)", kGoal);
  std::printf("\n");
  const auto sAll = row(all, goal);
  const auto sPure = row(pure, goal);
  std::printf("goal met (median): all kinds %s, pure Arabic %s\n", sAll.median <= kGoal ? "yes" : "NO",
              sPure.median <= kGoal ? "yes" : "NO");

  // Growth: the same shape at 1x and 10x; 10x the input must cost at most
  // 12x the time.
  const std::string beh = "\xD8\xA8";
  const std::string kalima = "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9";
  struct Adversary {
    const char* name;
    std::function<std::string(size_t)> make;
    size_t big;
  };
  const Adversary adversaries[] = {
      {"punctuation words", [&](size_t n) { return kalima + " " + Repeat("! ", n) + kalima; }, 5000},
      {"English words in a RTL line", [&](size_t n) { return kalima + " " + Repeat("hello ", n) + kalima; }, 10000},
      {"Latin run glued to one letter", [&](size_t n) { return beh + std::string(n, 'a'); }, 20480},
  };
  std::printf("\n%-32s %10s %14s %14s %8s\n", "adversarial input", "size", "ns (1/10 size)", "ns (full size)",
              "ratio");
  bool linear = true;
  for (const Adversary& a : adversaries) {
    const std::string smallText = a.make(a.big / 10), bigText = a.make(a.big);
    const RaceResult r = Race(options.rounds, [&] { g_sink += RTL::Convert(smallText).size(); },
                              [&] { g_sink += RTL::Convert(bigText).size(); });
    const double ratio = r.best[1] / r.best[0];
    linear &= ratio <= 12.0;
    std::printf("%-32s %10zu %14.0f %14.0f %8.2f\n", a.name, a.big, r.best[0], r.best[1], ratio);
  }
  std::printf("\nlinear growth (10x input <= 12x time): %s\n", linear ? "yes" : "NO");
  return g_sink == 42 ? 1 : 0;
}
