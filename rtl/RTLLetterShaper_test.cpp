#include "rtl/RTLLetterShaper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace RTLService {
namespace {

constexpr const char* kUnicodeData = "/usr/share/unicode/UnicodeData.txt";
constexpr const char* kArabicShaping = "/usr/share/unicode/ArabicShaping.txt";

std::string Hex(char32_t c) {
  char b[12];
  std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
  return b;
}

// Presentation forms as UnicodeData.txt decomposes them: (base, "<initial>")
// -> form, where base is the decomposed letter sequence ("0626 06D0").
struct UnicodeForms {
  std::map<std::pair<std::string, std::string>, char32_t> form;
  std::map<char32_t, std::string> baseOf;  // presentation form -> the letters it shows
  std::map<char32_t, char> joining;        // ArabicShaping.txt joining type

  bool Load() {
    std::ifstream data(kUnicodeData), shaping(kArabicShaping);
    if (!data || !shaping) return false;
    std::string line;
    while (std::getline(data, line)) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string x; std::getline(ss, x, ';');) f.push_back(x);
      if (f.size() < 6 || f[5].empty() || f[5][0] != '<') continue;
      const size_t sp = f[5].find(' ');
      if (sp == std::string::npos) continue;
      const std::string tag = f[5].substr(0, sp), base = f[5].substr(sp + 1);
      const auto code = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
      form.emplace(std::make_pair(base, tag), code);  // the first of equal decompositions is the letter form
      baseOf[code] = base;
    }
    while (std::getline(shaping, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string x; std::getline(ss, x, ';');) f.push_back(x);
      if (f.size() < 3) continue;
      const auto code = static_cast<char32_t>(std::stoul(f[0], nullptr, 16));
      joining[code] = f[2].find_first_not_of(' ') == std::string::npos ? 'U' : f[2][f[2].find_first_not_of(' ')];
    }
    return true;
  }
};

// Each table row checked against Unicode's own forms of the letter it
// shapes. What remains is the table's deliberate choice for rows where
// Unicode has a different form or a letter has no forms of its own.
TEST(RTLLetterFormTable, EveryRowMatchesUnicodeOrIsAListedChoice) {
  UnicodeForms uni;
  if (!uni.Load()) GTEST_SKIP() << "unicode-data is not installed (" << kUnicodeData << ")";

  const std::set<std::string> choices = {
      // Teh marbuta, a right-joining letter, is given the heh initial and
      // medial forms.
      "U+0629 initial U+FEEB unicode U+FE93",
      "U+0629 medial U+FEEC unicode U+FE94",
      // The Uighur initial alef maksura is shaped as a letter of its own.
      "U+FBE8 isolated U+FBE8 unicode U+FEEF",
      "U+FBE8 final U+FBE9 unicode U+FEF0",
      // Yeh with hamza and alef maksura borrows the yeh-hamza-e medial form.
      "U+FBF9 medial U+FBF8 unicode none",
      // Alef maksura and Farsi yeh join with the dotted yeh forms.
      "U+0649 initial U+FEF3 unicode U+FBE8",
      "U+0649 medial U+FEF4 unicode U+FBE9",
      "U+06CC isolated U+FEEF unicode U+FBFC",
      "U+06CC initial U+FEF3 unicode U+FBFE",
      "U+06CC medial U+FEF4 unicode U+FBFF",
      "U+06CC final U+FEF0 unicode U+FBFD",
      // Keheh and gaf-like letters take the Arabic kaf forms.
      "U+06A9 isolated U+FED9 unicode U+FB8E",
      "U+06A9 initial U+FEDB unicode U+FB90",
      "U+06A9 medial U+FEDC unicode U+FB91",
      "U+06A9 final U+FEDA unicode U+FB8F",
      // Ae borrows heh goal and heh doachashmee forms.
      "U+06D5 isolated U+FBA6 unicode none",
      "U+06D5 initial U+FBA6 unicode none",
      "U+06D5 medial U+FBAB unicode none",
      "U+06D5 final U+FBAB unicode none",
      // Yeh with small v (no forms of its own) joins with the Farsi yeh forms.
      "U+06CE initial U+FBFE unicode none",
      "U+06CE medial U+FBFF unicode none",
      "U+06CE final U+FBFD unicode none",
      // Letters without forms of their own shown with their base letter's.
      "U+0672 isolated U+FE83 unicode none", "U+0672 initial U+FE83 unicode none",
      "U+0672 medial U+FE84 unicode none", "U+0672 final U+FE84 unicode none",
      "U+0673 isolated U+FE87 unicode none", "U+0673 initial U+FE87 unicode none",
      "U+0673 medial U+FE88 unicode none", "U+0673 final U+FE88 unicode none",
      "U+067C isolated U+FE95 unicode none", "U+067C initial U+FE97 unicode none",
      "U+067C medial U+FE98 unicode none", "U+067C final U+FE96 unicode none",
      "U+0689 isolated U+FEA9 unicode none", "U+0689 initial U+FEA9 unicode none",
      "U+0689 medial U+FEAA unicode none", "U+0689 final U+FEAA unicode none",
      "U+0693 isolated U+FEAD unicode none", "U+0693 initial U+FEAD unicode none",
      "U+0693 medial U+FEAE unicode none", "U+0693 final U+FEAE unicode none",
      "U+06AB isolated U+FED9 unicode none", "U+06AB initial U+FEDB unicode none",
      "U+06AB medial U+FEDC unicode none", "U+06AB final U+FEDA unicode none",
      "U+06BC isolated U+FEE5 unicode none", "U+06BC initial U+FEE7 unicode none",
      "U+06BC medial U+FEE8 unicode none", "U+06BC final U+FEE6 unicode none",
  };

  std::set<std::string> found;
  int checked = 0;
  for (const LetterForms& row : LetterFormTable()) {
    std::string base = Hex(row.key).substr(2);
    if (auto it = uni.baseOf.find(row.key); it != uni.baseOf.end()) base = it->second;
    if (row.key == 0xE6BE) base = "06BE";  // private-use heh doachashmee of the game's fonts
    if (row.key == 0xEBA4) continue;      // private-use letter: nothing in Unicode to compare with
    const auto first = static_cast<char32_t>(std::stoul(base.substr(0, 4), nullptr, 16));
    const char j = uni.joining.count(first) ? uni.joining[first] : 'U';
    const bool rightJoining = j == 'R';
    const std::pair<const char*, char32_t> columns[] = {
        {"isolated", row.isolated}, {"initial", row.initial}, {"medial", row.medial}, {"final", row.final}};
    for (auto [name, value] : columns) {
      std::string want = std::string("<") + name + ">";
      if (rightJoining && want == "<initial>") want = "<isolated>";
      if (rightJoining && want == "<medial>") want = "<final>";
      auto it = uni.form.find({base, want});
      if (it == uni.form.end()) {
        // Unicode has no such form: fine when the table shows a form of the
        // same base letter, listed otherwise.
        auto b = uni.baseOf.find(value);
        if ((b != uni.baseOf.end() && b->second == base) || Hex(value).substr(2) == base) {
          ++checked;
          continue;
        }
        found.insert(Hex(row.key) + " " + name + " " + Hex(value) + " unicode none");
        continue;
      }
      ++checked;
      if (it->second != value) found.insert(Hex(row.key) + " " + name + " " + Hex(value) + " unicode " + Hex(it->second));
    }
  }
  EXPECT_EQ(LetterFormTable().size(), 110u);
  for (const auto& f : found) EXPECT_TRUE(choices.count(f)) << "unlisted difference: " << f;
  for (const auto& c : choices) EXPECT_TRUE(found.count(c)) << "listed difference not seen: " << c;
  std::printf("letter-form table: %d forms match Unicode, %zu listed choices\n", checked, found.size());
}

}  // namespace
}  // namespace RTLService
