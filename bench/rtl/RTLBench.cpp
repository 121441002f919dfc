// Times RTL::Convert against ICU (u_shapeArabic with letter shaping and
// Lam-Alef resize, then ubidi right to left with mirroring) on label-sized
// sentences and 4 KiB texts, and checks that adversarial inputs cost time in
// proportion to their size. Prints ns per UTF-16 unit and the ratios.
#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchOptions.h"
#include "rtl/RTL.h"

namespace {

using RTLService::RTL;
using Clock = std::chrono::steady_clock;

std::u16string ToU16(const std::string& s) {
  std::u16string o;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (c >= 0x10000) {
      o += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      o += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      o += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(n);
  }
  return o;
}

std::vector<std::string> ArabicWords() {
  std::vector<std::string> words;
  for (const char* path : {"/usr/share/hunspell/ar.dic", "/usr/share/hunspell/fa_IR.dic"}) {
    std::ifstream f(path);
    std::mt19937 rng(7);
    for (std::string line; std::getline(f, line);) {
      if (auto slash = line.find('/'); slash != std::string::npos) line.resize(slash);
      if (line.size() >= 4 && static_cast<unsigned char>(line[0]) >= 0xD8 && rng() % 50 == 0) words.push_back(line);
    }
  }
  if (words.empty())  // word lists missing: a few words of our own
    words = {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD9\x83\xD9\x84\xD9\x85\xD8\xA9", "\xD8\xA8\xD9\x84\xD8\xA7",
             "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"};
  return words;
}

// Label-sized sentences: 3 to 10 words, mostly Arabic, some English words,
// numbers and punctuation.
std::vector<std::string> Sentences(const std::vector<std::string>& words, size_t count, std::mt19937& rng) {
  static const char* kEnglish[] = {"VIP", "hello", "Level", "OK", "Sorva"};
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string s;
    const size_t n = 3 + rng() % 8;
    for (size_t k = 0; k < n; ++k) {
      if (!s.empty()) s += ' ';
      const unsigned r = rng() % 10;
      if (r == 0) s += kEnglish[rng() % 5];
      else if (r == 1) s += std::to_string(rng() % 10000);
      else s += words[rng() % words.size()] + (r == 2 ? "." : r == 3 ? "\xD8\x8C" : "");
    }
    out.push_back(s);
  }
  return out;
}

// 4 KiB texts (counted in UTF-16 units) as label lines of about 60 units.
std::vector<std::string> LongTexts(const std::vector<std::string>& words, size_t count, std::mt19937& rng) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string text;
    while (ToU16(text).size() < 4096 - 80) {
      const auto line = Sentences(words, 1, rng)[0];
      text += (text.empty() ? "" : "\n") + line;
    }
    out.push_back(text);
  }
  return out;
}

struct Corpus {
  std::vector<std::string> utf8;
  std::vector<std::u16string> utf16;
  size_t units = 0;

  explicit Corpus(std::vector<std::string> texts) : utf8(std::move(texts)) {
    for (const auto& t : utf8) {
      utf16.push_back(ToU16(t));
      units += utf16.back().size();
    }
  }
};

// One trial of at least 0.1 s: ns per pass.
double Trial(const std::function<void()>& pass) {
  size_t passes = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    pass();
    ++passes;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(100));
  return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(passes);
}

// Best of several trials, the contenders taking turns so that a busy
// machine slows each of them alike: ns per pass for each.
int g_trials = 9;
// Per trial, the second pass's time over the first's (for two passes).
std::vector<double> g_lastRatios;

// Best time of each pass over g_trials alternating trials; the order of the
// passes flips every trial.
std::vector<double> Race(const std::vector<std::function<void()>>& passes) {
  std::vector<double> best(passes.size(), 1e300), times(passes.size());
  g_lastRatios.clear();
  for (int t = 0; t < g_trials; ++t) {
    for (size_t j = 0; j < passes.size(); ++j) {
      const size_t k = t % 2 ? passes.size() - 1 - j : j;
      times[k] = Trial(passes[k]);
      best[k] = std::min(best[k], times[k]);
    }
    if (passes.size() == 2) g_lastRatios.push_back(times[1] / times[0]);
  }
  return best;
}

size_t g_sink = 0;

// ns per UTF-16 unit for our Convert and for ICU on the same corpus.
std::pair<double, double> OursAndIcuNsPerUnit(const Corpus& c) {
  UErrorCode e = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(8192, 0, &e);
  std::vector<UChar> shaped(16384), out(16384);
  auto ours = [&] {
    for (const auto& t : c.utf8) g_sink += RTL::Convert(t).size();
  };
  auto icu = [&] {
    for (const auto& t : c.utf16) {
      UErrorCode err = U_ZERO_ERROR;
      const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(t.data()), static_cast<int32_t>(t.size()),
                                      shaped.data(), static_cast<int32_t>(shaped.size()),
                                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_LAMALEF_RESIZE | U_SHAPE_TEXT_DIRECTION_LOGICAL,
                                      &err);
      ubidi_setPara(bidi, shaped.data(), n, UBIDI_RTL, nullptr, &err);
      g_sink += static_cast<size_t>(
          ubidi_writeReordered(bidi, out.data(), static_cast<int32_t>(out.size()), UBIDI_DO_MIRRORING, &err));
      if (U_FAILURE(err)) std::fprintf(stderr, "ICU failed: %s\n", u_errorName(err));
    }
  };
  const auto best = Race({ours, icu});
  ubidi_close(bidi);
  const auto units = static_cast<double>(c.units);
  return {best[0] / units, best[1] / units};
}

std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  SorvaBench::BenchOptions options("RTL::Convert against ICU (shape + bidi reorder), and growth on adversarial inputs", 9);
  if (auto exit = options.Parse(argc, argv)) return *exit;
  g_trials = options.rounds;
  const auto words = ArabicWords();
  std::mt19937 rng(2024);
  const Corpus labels(Sentences(words, 2000, rng));
  const Corpus longs(LongTexts(words, 40, rng));

  std::printf("%-32s %12s %12s %10s\n", "corpus", "ours ns/unit", "ICU ns/unit", "ICU/ours");
  for (const auto& [name, corpus] : {std::pair<const char*, const Corpus*>{"label-sized sentences", &labels},
                                     {"4 KiB texts", &longs}}) {
    const auto [ours, icu] = OursAndIcuNsPerUnit(*corpus);
    std::printf("%-32s %12.2f %12.2f %10.2f   (%zu texts, %zu UTF-16 units)\n", name, ours, icu, icu / ours,
                corpus->utf8.size(), corpus->units);
    SorvaBench::PrintSpread("  ICU time / ours per trial", g_lastRatios, "");
  }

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
    const auto best = Race({[&] { g_sink += RTL::Convert(smallText).size(); },
                            [&] { g_sink += RTL::Convert(bigText).size(); }});
    const double small = best[0], big = best[1];
    const double ratio = big / small;
    linear &= ratio <= 12.0;
    std::printf("%-32s %10zu %14.0f %14.0f %8.2f\n", a.name, a.big, small, big, ratio);
  }
  std::printf("\nlinear growth (10x input <= 12x time): %s\n", linear ? "yes" : "NO");
  return g_sink == 42 ? 1 : 0;
}
