/*
 * Runs readJson over tables of short JSON texts and checks either the whole filled struct or the
 * exact error text. Two key tables tie JSON names to the members of item and record, and read()
 * applies them to a fresh record, so no case sees what another left. The first test covers
 * accepted input, where repeated keys and nulls act in document order, the second the wording of
 * errors, the third rules passed in by the caller.
 */
#include "json.hpp"

#include <gtest/gtest.h>

namespace kestro {
namespace {

using namespace std::chrono_literals;

struct item {
  std::string Name;
  std::int64_t Count = 0;
  friend bool operator==(const item&, const item&) = default;
};

// Initialised members can be left out of the designated initialisers below.
struct record {
  std::string Text{};
  // Eight bits wide, so the range check is reached with small numbers: 255 fits, while 256 and -1
  // are out of range.
  std::uint8_t Small = 0;
  bool Flag = false;
  instant At = kNoTime;
  std::optional<item> One{};
  std::vector<item> Items{};
  // The optional keeps an empty array apart from an absent one: [] gives an engaged empty vector,
  // null gives nullopt, and the two compare unequal.
  std::optional<std::vector<std::int64_t>> Numbers{};
  std::map<std::string, std::string> Names{};
  friend bool operator==(const record&, const record&) = default;
};

// Handed to jsonTimeField as its converter. It keeps the moment and drops the offset and the Z
// flag, so 10:00+02:00 is stored as 08:00 UTC. An empty result turns into the "not an RFC 3339
// date-time" error.
std::optional<instant> readAt(std::string_view text) {
  const auto parsed = parseRfc3339(text);
  if (!parsed) return std::nullopt;
  return parsed->at;
}

// Stands before kRecordKeys, which takes this table as a template argument for both One and Items.
constexpr jsonKey kItemKeys[] = {jsonField<&item::Name>("Name"), jsonField<&item::Count>("Count")};
// The 2 given for Items is its element limit: of four elements the first two are kept.
constexpr jsonKey kRecordKeys[] = {
    jsonField<&record::Text>("Text"),          jsonField<&record::Small>("Small"),
    jsonField<&record::Flag>("Flag"),          jsonTimeField<&record::At, readAt>("At"),
    jsonField<&record::One, kItemKeys>("One"), jsonField<&record::Items, kItemKeys, 2>("Items"),
    jsonField<&record::Numbers>("Numbers"),    jsonField<&record::Names>("Names"),
};

// On failure the partly filled record is dropped and the error alone is returned.
std::expected<record, error> read(std::string_view text, const jsonRules& rules = {}) {
  record out;
  if (auto read = readJson<kRecordKeys>(text, out, rules); !read) {
    return std::unexpected(read.error());
  }
  return out;
}

// Under the default rules a field's key matches in any letter case, so "TEXT" overwrites what
// "Text" set. Null leaves a string or flag as it was but empties One, Names and Numbers.
// Dictionary keys are data and keep their case: "A" is stored beside "a", and a null there sets
// "b" to an empty string.
TEST(ReadJson, KeysApplyInDocumentOrder) {
  struct {
    std::string_view text;
    record expected;
  } const cases[] = {
      {R"({"Text":"a","TEXT":"b"})", {.Text = "b"}},
      {R"({"Text":"a","text":null,"Flag":true,"flag":null})", {.Text = "a", .Flag = true}},
      {R"({"Small":255,"At":"2025-03-01T10:00:00+02:00"})",
       {.Small = 255, .At = instant{std::chrono::sys_days{std::chrono::March / 1 / 2025} + 8h}}},
      // Objects and dictionaries read again gain members; null makes them absent.
      {R"({"One":{"Name":"a"},"one":{"Count":2}})", {.One = item{"a", 2}}},
      {R"({"One":{"Name":"a"},"One":null})", {}},
      {R"({"One":{}})", {.One = item{}}},
      {R"({"Names":{"a":"x","b":"y"},"names":{"b":null,"A":"z"}})",
       {.Names = {{"A", "z"}, {"a", "x"}, {"b", ""}}}},
      {R"({"Names":{"a":"x"},"Names":null})", {}},
      // Lists read again replace the earlier one; a null element is an empty
      // one; past the limit elements are read and dropped.
      {R"({"Items":[{"Name":"a"}],"Items":[null,{"Name":"b"},{"Name":"c"},{"Count":1}]})",
       {.Items = {item{}, item{"b", 0}}}},
      {R"({"Numbers":[]})", {.Numbers = std::vector<std::int64_t>{}}},
      {R"({"Numbers":[1,null,-3]})", {.Numbers = std::vector<std::int64_t>{1, 0, -3}}},
      {R"({"Numbers":[1],"Numbers":null})", {}},
      // Unknown keys are skipped whatever they hold.
      {R"({"Other":[1,{"Text":5,"Items":"x"}],"x":null,"Text2":7})", {}},
      {"null", {}},
      {" \r\n{}\t", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = read(c.text);
    ASSERT_TRUE(got) << got.error().text;
    // Compares the whole record, so a member written by mistake fails the case too.
    EXPECT_TRUE(*got == c.expected);
  }
}

// The path in a message shows a list element as [] without its index and a dictionary entry by its
// key. Elements past the limit of Items are still checked: the fourth one, with a string for
// count, fails the read.
TEST(ReadJson, TheFirstWrongValueStopsTheReadAndIsNamed) {
  struct {
    // The cases with a NUL give the length themselves, because a view made from a bare literal
    // ends at the first NUL.
    std::string_view text;
    std::string_view error;
  } const cases[] = {
      {"[]", "JSON value at the top level is an array, not an object"},
      {R"("x")", "JSON value at the top level is a string, not an object"},
      {R"({"Text":1})", "JSON value at Text is a number, not a string"},
      {R"({"Text":{}})", "JSON value at Text is an object, not a string"},
      // Containers by the table's names, the last key as written.
      {R"({"one":{"name":true}})", "JSON value at One.name is true or false, not a string"},
      {R"({"Items":[{},5]})", "JSON value at Items[] is a number, not an object"},
      {R"({"Items":[{},{},{},{"count":"3"}]})",
       "JSON value at Items[].count is a string, not a whole number"},
      {R"({"Items":{}})", "JSON value at Items is an object, not an array"},
      {R"({"Numbers":[1.0]})", "JSON value at Numbers[] is a number, not a whole number"},
      {R"({"Names":{"a":[]}})", "JSON value at Names.a is an array, not a string"},
      {R"({"Flag":"true"})", "JSON value at Flag is a string, not true or false"},
      {R"({"At":5})", "JSON value at At is a number, not an RFC 3339 string"},
      {R"({"At":"2025-03-01 10:00"})", "JSON time at At is not an RFC 3339 date-time"},
      {R"({"Small":256})", "JSON number at Small is out of range"},
      {R"({"Small":-1})", "JSON number at Small is out of range"},
      {R"({"Numbers":[18446744073709551615]})", "JSON number at Numbers[] is out of range"},
      // A wrong type wins over a syntax error further on.
      {R"({"Text":1,)", "JSON value at Text is a number, not a string"},
      {R"({"Text":)",
       "parse error at line 1, column 9: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      // The parser takes a NUL for the end of the text.
      {std::string_view("{}\0", 3), "JSON value is followed by a NUL byte"},
      {std::string_view("{} \0{", 5), "JSON value is followed by a NUL byte"},
      {std::string_view("{\0}", 3),
       "parse error at line 1, column 2: syntax error while parsing object key - unexpected end "
       "of input; expected string literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = read(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, c.error);
  }
}

TEST(ReadJson, StricterRules) {
  // Compares byte for byte, so "text" no longer finds Text and, with unknown keys refused, becomes
  // an error. Members of One follow the same rules, and Extra is refused even though it holds
  // null.
  const auto exactCase = [](std::string_view a, std::string_view b) { return a == b; };
  const jsonRules strict{.skipUnknownKeys = false, .nullDocument = false, .sameKey = exactCase};
  EXPECT_TRUE(read(R"({"Text":"a","One":{"Name":"b"}})", strict));
  struct {
    std::string_view text;
    std::string_view error;
  } const cases[] = {
      {R"({"Text":"a","text":"b"})", "JSON key at text names no field"},
      {R"({"One":{"Name":"b","Extra":null}})", "JSON key at One.Extra names no field"},
      {"null", "JSON value at the top level is null, not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = read(c.text, strict);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, c.error);
  }
}

}  // namespace
}  // namespace kestro
