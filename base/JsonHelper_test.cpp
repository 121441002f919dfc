#include "base/JsonHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using SorvaHot::JsonHelper;

namespace {

struct Item {
  std::string name;
  int count = 0;
};
// Mapped onto both JSON forms, fields in declaration order.
template <class Json>
void to_json(Json& j, const Item& i) {
  j = Json{{"name", i.name}, {"count", i.count}};
}
template <class Json>
void from_json(const Json& j, Item& i) {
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

// The text is one JSON array, not a fragment spliced into an object.
TEST(JsonHelper, GetJsonArrayReadsOnlyAWholeArray) {
  for (const char* text : {R"([], "array": ["x"])", R"(["a"], "b": 1)", R"("x")", "null", R"({"array":["x"]})", ""})
    EXPECT_FALSE(JsonHelper::GetJsonArray<std::string>(text)) << text;
  EXPECT_EQ(JsonHelper::GetJsonArray<int>(" [ 4 ] \n"), std::vector<int>{4});
}

// Numbers map onto a numeric element type only when it holds them exactly.
TEST(JsonHelper, NumbersMapOnlyWhenTheElementTypeHoldsThem) {
  struct Case {
    const char* json;
    std::optional<std::vector<int>> want;
  } cases[] = {
      {"[1e10]", std::nullopt},
      {"[1.5]", std::nullopt},
      {"[-0.5]", std::nullopt},
      {"[2147483648]", std::nullopt},
      {"[-2147483649]", std::nullopt},
      {"[18446744073709551615]", std::nullopt},
      {"[true]", std::nullopt},
      {"[null]", std::nullopt},
      {"[2147483647,-2147483648,0]", std::vector<int>{2147483647, -2147483648, 0}},
      {"[1.0,-2e3,2147483647.0]", std::vector<int>{1, -2000, 2147483647}},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonHelper::GetJsonArray<int>(c.json), c.want) << c.json;
  EXPECT_EQ(JsonHelper::GetJsonArray<std::uint8_t>("[255]"), std::vector<std::uint8_t>{255});
  EXPECT_FALSE(JsonHelper::GetJsonArray<std::uint8_t>("[256]"));
  EXPECT_FALSE(JsonHelper::GetJsonArray<std::uint32_t>("[-1]"));
  EXPECT_EQ(JsonHelper::GetJsonArray<std::int64_t>("[-9223372036854775808]"),
            std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min()});
  EXPECT_FALSE(JsonHelper::GetJsonArray<std::int64_t>("[9223372036854775808]"));
  EXPECT_FALSE(JsonHelper::GetJsonArray<std::int64_t>("[9.3e18]"));
  EXPECT_EQ(JsonHelper::GetJsonArray<double>("[1.5,2]"), (std::vector<double>{1.5, 2}));
  EXPECT_FALSE(JsonHelper::GetJsonArray<float>("[1e300]"));
  EXPECT_FALSE(JsonHelper::GetJsonArray<double>(R"(["1"])"));
  EXPECT_EQ(JsonHelper::GetJsonArray<bool>("[true,false]"), (std::vector<bool>{true, false}));
  EXPECT_FALSE(JsonHelper::GetJsonArray<bool>("[1]"));
  EXPECT_EQ(JsonHelper::GetJsonArrays<int>("[[1],[1.5]]"), Ints{});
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
  // Declaration order by default, as the record mapping writes the fields.
  EXPECT_EQ(JsonHelper::ToJsonArray(std::vector<Item>{{"a", 1}, {"b\"", 2}}),
            R"([{"name":"a","count":1},{"name":"b\"","count":2}])");
  EXPECT_EQ((JsonHelper::ToJsonArray<Item, nlohmann::json>({{"a", 1}})), R"([{"count":1,"name":"a"}])");
  std::string error;
  EXPECT_FALSE(JsonHelper::ToJsonArray(std::vector<std::string>{"\xFF"}, &error));  // not UTF-8
  EXPECT_FALSE(error.empty());
}

}  // namespace
