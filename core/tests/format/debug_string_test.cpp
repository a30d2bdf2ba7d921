#include "format/debug_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvel {
namespace {

using namespace std::string_view_literals;

TEST(DebugQuoted, EscapesAsDocumented) {
  struct Case {
    std::string_view input, expected;
  };
  const Case cases[] = {
      {"K0", R"("K0")"},
      {"", R"("")"},
      {"rt_eos.K0_prime", R"("rt_eos.K0_prime")"},
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"a\0b"sv, R"("a\u{0}b")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x7f", R"("\u{7f}")"},
      {"it's", R"("it's")"},                   // single quote kept
      {"V0 K0", R"("V0 K0")"},                 // plain space kept
      {"\u03b1\u2080", "\"\u03b1\u2080\""},    // printable non-ASCII kept
      {"\u00a0", R"("\u{a0}")"},               // no-break space
      {"\u0085", R"("\u{85}")"},               // C1 control
      {"\u200b", R"("\u{200b}")"},             // zero-width space
      {"\u2028", R"("\u{2028}")"},             // line separator
      {"\ufeffV0", R"("\u{feff}V0")"},         // byte-order mark
      {"\U0010ffff", R"("\u{10ffff}")"},       // non-character
      {"\xff", R"("\x{ff}")"},                 // not UTF-8
      {"\xc3", R"("\x{c3}")"},                 // truncated sequence
      {"\xc0\x80", R"("\x{c0}\x{80}")"},       // overlong NUL
      {"\xed\xa0\x80", R"("\x{ed}\x{a0}\x{80}")"},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.input), c.expected) << c.expected;
}

}  // namespace
}  // namespace quorvel
