/*
 * Runs two text helpers over tables of inputs and exact results: readDecimal, which gives a number
 * or nothing, and hostWithoutPort, which cuts a numeric port off a host.
 */
#include "text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace kestro {
namespace {

// One stray character refuses the whole text, be it a space, a dot or a digit outside ASCII. A
// sign needs sign::allowed, may occur once and must be followed by digits.
TEST(ReadDecimal, WholeTextOrNothing) {
  const struct {
    std::string_view text;
    sign signs;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"45", sign::none, 45},
      {"00000000045", sign::none, 45},
      {"9223372036854775807", sign::none, INT64_MAX},
      {"9223372036854775808", sign::none, std::nullopt},
      // Wraps to 1 when the limit is checked after multiplying.
      {"18446744073709551617", sign::none, std::nullopt},
      {"", sign::none, std::nullopt},
      {"+5", sign::none, std::nullopt},
      {"-5", sign::none, std::nullopt},
      {" 5", sign::none, std::nullopt},
      {"5 ", sign::none, std::nullopt},
      {"4.5", sign::none, std::nullopt},
      {"٣", sign::none, std::nullopt},
      {"+5", sign::allowed, 5},
      {"-5", sign::allowed, -5},
      {"-9223372036854775808", sign::allowed, INT64_MIN},
      {"-9223372036854775809", sign::allowed, std::nullopt},
      {"+-5", sign::allowed, std::nullopt},
      {"--5", sign::allowed, std::nullopt},
      {"-", sign::allowed, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readDecimal<std::int64_t>(c.text, c.signs), c.want) << '"' << c.text << '"';
  }
  EXPECT_EQ(readDecimal<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(readDecimal<std::uint32_t>("4294967296"), std::nullopt);
  // For an unsigned type the value decides, not the minus sign: -0 is 0, while -1 is below the
  // range.
  EXPECT_EQ(readDecimal<std::uint32_t>("-0", sign::allowed), 0u);
  EXPECT_EQ(readDecimal<std::uint32_t>("-1", sign::allowed), std::nullopt);
}

// Colons inside an address are not taken for a port: "::1" stays whole, and with brackets the part
// after "]" is cut.
TEST(HostWithoutPort, Forms) {
  const struct {
    std::string_view host, want;
  } cases[] = {
      {"localhost:47443", "localhost"},
      {"schedule.example", "schedule.example"},
      {"[::1]:8443", "[::1]"},
      {"::1", "::1"},
      {"host:", "host:"},
      {"host:port", "host:port"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostWithoutPort(c.host), c.want) << c.host;
}

}  // namespace
}  // namespace kestro
