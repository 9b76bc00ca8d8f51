/*
 * Tests the conversions between raw bytes and text: UTF-8 sequences to and from code points, and
 * bytes to and from hex digits. Decoding is checked on chosen limits and malformed input, then
 * encoding is checked by decoding its output again, so the second UTF-8 test depends on the first
 * holding.
 */
#include "bytes.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kestro {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(Utf8, DecodesWellFormedSequencesOnly) {
  struct {
    // Rows with a zero byte need the sv suffix to keep their full length. Some literals are split
    // in two because a hex escape would otherwise take the following A as another digit.
    std::string_view bytes;
    std::optional<char32_t> value;  // none: not well-formed
    std::size_t length = 0;
  } cases[] = {
      {"A", U'A', 1},
      {"\0x"sv, U'\0', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},      // smallest of two bytes
      {"\xD0\x96rest", U'Ж', 2},  // only the first character
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},   // smallest of three bytes
      {"\xED\x9F\xBF", 0xD7FF, 3},  // just below the surrogates
      {"\xEE\x80\x80", 0xE000, 3},  // just above them
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"", std::nullopt},
      {"\x80", std::nullopt},  // a continuation byte alone
      {"\xBF\x80", std::nullopt},
      {"\xC0\x80", std::nullopt},          // overlong NUL
      {"\xC1\xBF", std::nullopt},          // overlong 0x7F
      {"\xE0\x9F\xBF", std::nullopt},      // overlong 0x7FF
      {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong 0xFFFF
      {"\xED\xA0\x80", std::nullopt},      // U+D800, a high surrogate
      {"\xED\xBF\xBF", std::nullopt},      // U+DFFF, a low surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // U+110000
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xF8\x88\x80\x80\x80", std::nullopt},
      {"\xFF", std::nullopt},
      {"\xD0", std::nullopt},  // cut short
      {"\xE2\x82", std::nullopt},
      {"\xF0\x9F\x98", std::nullopt},
      {"\xD0"
       "A",
       std::nullopt},  // a continuation missing
      {"\xE2\x82"
       "A",
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeUtf8(c.bytes);
    // Many rows are not valid UTF-8, so the failure text prints them in escaped form.
    ASSERT_EQ(decoded.has_value(), c.value.has_value()) << ::testing::PrintToString(c.bytes);
    if (!decoded) continue;
    EXPECT_EQ(decoded->value, *c.value) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded->length, c.length) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodesEveryScalarValueSoThatItDecodesBack) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values and have no well-formed UTF-8 encoding, so they are left
    // out.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Begins with a character already in place, to show that the encoder appends and does not
    // overwrite. Decoding then skips it, and the expected length is one less than the size.
    std::string out = "x";
    appendUtf8(out, c);
    const auto decoded = decodeUtf8(std::string_view(out).substr(1));
    ASSERT_TRUE(decoded) << std::hex << static_cast<unsigned long>(c);
    EXPECT_EQ(decoded->value, c);
    EXPECT_EQ(decoded->length, out.size() - 1) << std::hex << static_cast<unsigned long>(c);
  }
}

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  const std::array<unsigned char, 5> bytes{0x00, 0x0f, 0xa5, 0x5a, 0xff};
  EXPECT_EQ(hexText(bytes), "000fa55aff");
  // Where char is signed, FE is a negative value; it must still come out as two digits.
  EXPECT_EQ(hexText("\x01\xFE"sv), "01fe");
  EXPECT_EQ(hexText(""sv), "");

  struct {
    std::string_view hex;
    // Separates an empty result from a refusal: empty input decodes to no bytes, while an odd
    // length or a non-digit gives no value.
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"000fa55aff", "\x00\x0f\xa5\x5a\xff"s},
      {"A55Af0", "\xa5\x5a\xf0"},
      {"abc", std::nullopt},  // odd length
      {"0g", std::nullopt},   // not a digit
      {"+1", std::nullopt},   // no signs
      {"-1", std::nullopt},
      {"0x", std::nullopt},
      {" 01", std::nullopt},
      {"0\0"sv, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexBytes(c.hex), c.bytes) << ::testing::PrintToString(c.hex);
  }
  // Counts in an int, since a char could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<char>(c);
    const bool digit =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    EXPECT_EQ(isHexDigit(ch), digit) << c;
  }
}

}  // namespace
}  // namespace kestro
