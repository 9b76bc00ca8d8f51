/*
 * Checks the decompressor both in one call, through inflateAll, and piece by piece, through an
 * inflater that appends to the caller's string. Inputs are made by compressing known text with a
 * chosen wrapper, then cut, damaged or extended. The tests pin down which wrappers each form
 * accepts, that a size limit stops decoding before the end of the stream is judged, and that an
 * inflater's final state stays once reached.
 */
#include "inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "update_packages.hpp"

namespace kestro {
namespace {

using testing::deflated;

// Text that compresses well but is not one byte repeated, long enough to
// take several rounds of the decoder's buffer.
std::string sample() {
  std::string text;
  // Makes 208890 bytes in all, far more than the limits of 100 and 1000 bytes used below.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

enum class wrapper { gzip, zlib, raw };

// zlib selects the wrapper through the window bits: 16 added asks for gzip, the plain value for
// zlib's own header, and a negative value for bare deflate data.
std::string wrapped(std::string_view bytes, wrapper w) {
  return deflated(bytes, w == wrapper::gzip   ? 16 + MAX_WBITS
                         : w == wrapper::zlib ? MAX_WBITS
                                              : -MAX_WBITS);
}

TEST(Inflate, EachFormReadsItsWrappersWholeOrInPieces) {
  const std::string original = sample();
  struct {
    compressedForm form;
    wrapper w;
    bool reads;
  } cases[] = {
      {compressedForm::gzip, wrapper::gzip, true},
      {compressedForm::gzip, wrapper::zlib, false},
      {compressedForm::gzip, wrapper::raw, false},
      {compressedForm::gzipOrZlib, wrapper::gzip, true},
      {compressedForm::gzipOrZlib, wrapper::zlib, true},
      {compressedForm::gzipOrZlib, wrapper::raw, false},
      {compressedForm::zlibOrRaw, wrapper::gzip, false},
      {compressedForm::zlibOrRaw, wrapper::zlib, true},
      {compressedForm::zlibOrRaw, wrapper::raw, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "form " << static_cast<int>(c.form) << ", wrapper " << static_cast<int>(c.w));
    const std::string input = wrapped(original, c.w);
    // One byte of room beyond the text keeps the limit from being reached, so the decoder has to
    // go on to the end of the stream and check it.
    const auto whole = inflateAll(c.form, input, original.size() + 1);
    EXPECT_EQ(whole.has_value(), c.reads);
    if (c.reads && whole) {
      EXPECT_EQ(*whole, original);
    }

    // As a body arrives: a byte at a time first, so that deflate's form is
    // told from two bytes that come apart, then larger pieces.
    inflater reader(c.form);
    std::string out;
    inflateState state = inflateState::more;
    // The position moves by the old piece before the piece doubles, so the pieces start at 0, 1, 3
    // and 7 with 1, 2, 4 and 8 bytes, up to 4096. No byte is skipped or fed twice, and substr
    // shortens the last piece.
    for (std::size_t at = 0, piece = 1; at < input.size() && state == inflateState::more;
         at += piece, piece = std::min<std::size_t>(piece * 2, 4096)) {
      state = reader.feed(std::string_view(input).substr(at, piece), out, original.size() + 1);
    }
    EXPECT_EQ(state, c.reads ? inflateState::ended : inflateState::corrupt);
    if (c.reads) {
      EXPECT_EQ(out, original);
    }
    EXPECT_EQ(reader.trailing(), 0u);
  }
}

TEST(Inflate, KeepsNoMoreThanAsked) {
  const std::string original = sample();
  const std::string input = wrapped(original, wrapper::gzip);
  const auto cut = inflateAll(compressedForm::gzip, input, 1000);
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_EQ(*cut, original.substr(0, 1000));

  // Output up to the limit is all there is: the stream after it is not
  // judged, damaged or not.
  EXPECT_EQ(inflateAll(compressedForm::gzip, input, original.size()), original);
  std::string badSum = input;
  // A gzip stream ends with a four-byte checksum and a four-byte length, so the fifth byte from
  // the end belongs to the checksum. Flipping one bit leaves the data itself decodable.
  badSum[badSum.size() - 5] = static_cast<char>(badSum[badSum.size() - 5] ^ 1);
  EXPECT_EQ(inflateAll(compressedForm::gzip, badSum, original.size()), original);
  // One more byte of room makes the decoder read on to the checksum, and the damage is found.
  EXPECT_FALSE(inflateAll(compressedForm::gzip, badSum, original.size() + 1));

  inflater reader(compressedForm::zlibOrRaw);
  std::string out = "head:";
  // The limit counts what the string already holds: 5 bytes of "head:" and 100 decoded ones give
  // 105.
  EXPECT_EQ(reader.feed(wrapped(original, wrapper::raw), out, 5 + 100), inflateState::full);
  EXPECT_EQ(out, "head:" + original.substr(0, 100));
  EXPECT_EQ(reader.feed("more", out, 1000), inflateState::full) << "the state stays";
  EXPECT_EQ(out.size(), 105u);
}

TEST(Inflate, BrokenStreamsSayWhat) {
  const std::string good = wrapped("some text, some text, some text", wrapper::gzip);
  std::string badSum = good;
  badSum[badSum.size() - 5] = static_cast<char>(badSum[badSum.size() - 5] ^ 1);
  // "cut short" loses three of the eight closing bytes, so the text is complete but the stream is
  // not. A second gzip member counts as trailing data and is not decoded.
  struct {
    const char* name;
    std::string input;
    std::string error;  // empty: zlib's own words
  } cases[] = {
      {"empty", "", "unexpected end of stream"},
      {"cut short", good.substr(0, good.size() - 3), "unexpected end of stream"},
      {"trailing bytes", good + "x", "data after the end of the stream"},
      {"two members", good + good, "data after the end of the stream"},
      {"not gzip", "plain text", ""},
      {"bad checksum", badSum, ""},
  };
  for (const auto& c : cases) {
    const auto read = inflateAll(compressedForm::gzip, c.input, 1000);
    ASSERT_FALSE(read) << c.name;
    if (c.error.empty()) {
      EXPECT_FALSE(read.error().text.empty()) << c.name;
      // Damage must not be reported as a stream that merely stopped too soon.
      EXPECT_NE(read.error().text, "unexpected end of stream") << c.name;
    } else {
      EXPECT_EQ(read.error().text, c.error) << c.name;
    }
  }

  // A stream that has ended counts what follows, piece after piece.
  inflater reader(compressedForm::gzip);
  std::string out;
  EXPECT_EQ(reader.feed(good + "ab", out, 1000), inflateState::ended);
  EXPECT_EQ(reader.feed("cde", out, 1000), inflateState::ended);
  // Two bytes came with the end of the stream and three in a later piece; none of them reaches the
  // output.
  EXPECT_EQ(reader.trailing(), 5u);
  EXPECT_EQ(out, "some text, some text, some text");
}

}  // namespace
}  // namespace kestro
