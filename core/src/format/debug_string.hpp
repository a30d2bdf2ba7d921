// Debug rendering of a text, for error messages that quote a name the caller
// supplied (a parameter name that a model does not know, for example).
//
// The text is enclosed in double quotes. Inside, a double quote and a
// backslash are preceded by a backslash; tab, carriage return and line feed
// are written \t, \r and \n; every other non-printable character is written
// \u{hex} with its code point in lower-case hexadecimal without leading zeros
// (NUL is \u{0}). Printable characters, ASCII or not, are copied unchanged.
//
// The input is UTF-8. Non-printable are the control characters (C0, DEL, C1),
// the separators other than the plain space (no-break and other spaces, line
// and paragraph separators), the invisible format characters (soft hyphen,
// zero-width and bidirectional controls, byte-order mark...), private-use code
// points and the non-characters. A byte that does not start a valid UTF-8
// sequence is written as \x{hex} of that byte.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

std::string debug_quoted(std::string_view text);

}  // namespace quorvel
