#include "base/JsonHelper.h"

#include <gtest/gtest.h>

using SorvaHot::JsonHelper;

namespace {

struct Item {
  std::string name;
  int count = 0;
};
void to_json(nlohmann::ordered_json& j, const Item& i) { j = nlohmann::ordered_json{{"name", i.name}, {"count", i.count}}; }
void from_json(const nlohmann::json& j, Item& i) {
  i.name = j.value("name", "");
  i.count = j.value("count", 0);
}

using Ints = std::vector<std::vector<int>>;
using Texts = std::vector<std::vector<std::string>>;

TEST(JsonHelper, GetJsonArrayReadsABareArray) {
  EXPECT_EQ(JsonHelper::GetJsonArray<int>("[1,2,3]"), (std::vector<int>{1, 2, 3}));
  auto items = JsonHelper::GetJsonArray<Item>(R"([{"name":"a","count":2},{"name":"b"}])");
  ASSERT_TRUE(items);
  EXPECT_EQ((*items)[1].name, "b");
  EXPECT_EQ((*items)[1].count, 0);
  std::string error;
  EXPECT_FALSE(JsonHelper::GetJsonArray<int>("[1,", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(JsonHelper::GetJsonArray<int>(R"(["x"])", &error));
}

TEST(JsonHelper, GetJsonArraysSplitsSideBySideArrays) {
  struct Case {
    const char* json;
    Ints want;
  } cases[] = {
      {"[[1,2],[3]]", {{1, 2}, {3}}},
      {"[ [1, 2] , [] , [3] ]", {{1, 2}, {}, {3}}},
      {"[]", {}},
      {"[1,2]", {}},
      {"[[1,2],[3", {}},
      {"[[1,2],[\"x\"]]", {}},  // an element that is not an int fails the whole text
      {"[[1,[2]],[3]]", {}},    // inner arrays are flat
      {"", {}},
      {"{\"a\":[1]}", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonHelper::GetJsonArrays<int>(c.json), c.want) << c.json;
}

TEST(JsonHelper, GetJsonArraysKeepsBracketsInsideStrings) {
  EXPECT_EQ(JsonHelper::GetJsonArrays<std::string>(R"([["ok","[Retry]"],["a]b","c[d"]])"),
            (Texts{{"ok", "[Retry]"}, {"a]b", "c[d"}}));
  EXPECT_EQ(JsonHelper::GetJsonArrays<std::string>("[[\"yes\",\"Yes\"],[\"no\",\"No\",\"extra\"]]"),
            (Texts{{"yes", "Yes"}, {"no", "No", "extra"}}));
}

TEST(JsonHelper, ToJsonArrayJoinsItemsWithoutSpaces) {
  EXPECT_EQ(JsonHelper::ToJsonArray(std::vector<int>{1, 2}), "[1,2]");
  EXPECT_EQ(JsonHelper::ToJsonArray(std::vector<int>{}), "[]");
  EXPECT_EQ((JsonHelper::ToJsonArray<Item, nlohmann::ordered_json>({{"a", 1}, {"b\"", 2}})),
            R"([{"name":"a","count":1},{"name":"b\"","count":2}])");
  std::string error;
  EXPECT_FALSE(JsonHelper::ToJsonArray(std::vector<std::string>{"\xFF"}, &error));  // not UTF-8
  EXPECT_FALSE(error.empty());
}

}  // namespace
