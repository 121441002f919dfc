/*
 * Checks the walk and invoke helpers by logging each visit into a list and comparing the whole
 * log, which tests order, count and index at once. The lambdas capture that log and, where growth
 * or erasure matters, the walked container itself. Empty callbacks are passed as well, to show
 * that they are skipped and not called.
 */
#include "base/Traversals.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>

#include "base/Callbacks.h"

namespace {

using V = std::vector<std::string>;

TEST(Traversals, ListsForwardReverseAndWithIndex) {
  std::vector<std::string> list = {"a", "b", "c"};
  V seen;
  Traversals::Traversal(list, [&](const std::string& s) { seen.push_back(s); }, true);
  EXPECT_EQ(seen, (V{"c", "b", "a"}));
  seen.clear();
  Traversals::Traversal(list, [&](int i, const std::string& s) { seen.push_back(std::to_string(i) + s); }, true);
  EXPECT_EQ(seen, (V{"2c", "1b", "0a"}));
  seen.clear();
  Traversals::Traversal(list, [&](int i, const std::string& s) { seen.push_back(std::to_string(i) + s); });
  EXPECT_EQ(seen, (V{"0a", "1b", "2c"}));
}

TEST(Traversals, AForwardWalkVisitsItemsAppendedOnTheWayAReverseWalkDoesNot) {
  std::vector<int> list = {1, 2};
  std::vector<int> seen;
  Traversals::Traversal(list, [&](int v) {
    seen.push_back(v);
    // The bound ends the walk: 1 adds 3, 2 adds 4 and 3 adds 5, while 4 and 5 add nothing.
    if (v < 4) list.push_back(v + 2);  // reallocates while the walk goes on
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  std::vector<int> rev = {1, 2};
  seen.clear();
  Traversals::Traversal(rev, [&](int v) {
    seen.push_back(v);
    // This grows without a bound, yet the walk ends: it started from index 1, and the two 9s land
    // at indexes 2 and 3.
    rev.push_back(9);
  }, true);
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

TEST(Traversals, DictionariesInKeyOrder) {
  std::map<int, std::string> dict = {{2, "b"}, {1, "a"}, {3, "c"}};
  V seen;
  auto act = [&](int k, const std::string& v) { seen.push_back(std::to_string(k) + v); };
  // The two reversals cancel out: the comparer sorts the keys to 3, 2, 1 and the walk reads them
  // from the back.
  Traversals::Traversal(dict, act, [](int a, int b) { return a > b; }, true);  // descending, reversed
  EXPECT_EQ(seen, (V{"1a", "2b", "3c"}));
  seen.clear();
  Traversals::Traversal(dict, act, [](int a, int b) { return a > b; });
  EXPECT_EQ(seen, (V{"3c", "2b", "1a"}));

  std::unordered_map<std::string, int> counts = {{"x", 1}, {"y", 2}, {"z", 3}};
  seen.clear();
  // An unordered_map has no fixed order, so the comparer is needed to make x run before z.
  Traversals::Traversal(counts, [&](const std::string& k, int& v) {
    seen.push_back(k);
    counts.erase("z");  // erased before its turn: skipped
    ++v;
  }, [](const std::string& a, const std::string& b) { return a < b; });
  EXPECT_EQ(seen, (V{"x", "y"}));
  // The value arrives by reference, so ++v changed the map's own entry from 1 to 2.
  EXPECT_EQ(counts["x"], 2);
}

TEST(Traversals, MissingActionsDoNothingAndInvokeRunsInOrder) {
  // With one entry in each container, a walk that did not test for the empty action would really
  // call it.
  std::vector<int> list = {1};
  SorvaHot::Callback<int> none;
  Traversals::Traversal(list, none);
  std::map<int, int> dict = {{1, 1}};
  SorvaHot::Callback2<int, int> none2;
  Traversals::Traversal(dict, none2);

  V seen;
  std::vector<SorvaHot::Callback<>> actions = {[&] { seen.push_back("1"); }, nullptr, [&] { seen.push_back("2"); }};
  Traversals::Invoke(actions);
  EXPECT_EQ(seen, (V{"1", "2"}));
  seen.clear();
  std::vector<SorvaHot::Callback<std::string>> withData = {[&](std::string s) { seen.push_back("a" + s); },
                                                           [&](std::string s) { seen.push_back("b" + s); }};
  Traversals::Invoke(withData, std::string("!"));
  EXPECT_EQ(seen, (V{"a!", "b!"}));
  seen.clear();
  Traversals::Invoke(SorvaHot::Callback<std::string>([&](std::string s) { seen.push_back(s); }), V{"p", "q"});
  EXPECT_EQ(seen, (V{"p", "q"}));
  Traversals::Invoke(SorvaHot::Callback<std::string>(), V{"p"});
}

}  // namespace
