#include "format/debug_string.hpp"

#include <cstdint>

namespace quorvel {

namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0: invalid sequence
};

// One UTF-8 sequence at the start of `text` (non-empty): overlong forms,
// surrogates and code points above U+10FFFF are invalid.
Decoded decode(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

bool in(char32_t cp, char32_t first, char32_t last) noexcept { return cp >= first && cp <= last; }

bool is_printable(char32_t cp) noexcept {
  if (cp < 0x20 || in(cp, 0x7F, 0x9F)) return false;  // control characters
  if (cp == 0xA0 || cp == 0xAD || cp == 0x034F || cp == 0x061C || cp == 0x1680 || cp == 0x180E) return false;
  if (in(cp, 0x2000, 0x200F) || in(cp, 0x2028, 0x202F) || in(cp, 0x205F, 0x206F)) return false;
  if (cp == 0x3000 || cp == 0xFEFF || in(cp, 0xFFF9, 0xFFFB)) return false;
  if (in(cp, 0xE000, 0xF8FF) || cp >= 0xF0000) return false;  // private use
  if (in(cp, 0xFDD0, 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;  // non-characters
  if (in(cp, 0xE0000, 0xE007F)) return false;  // tag characters
  return true;
}

void append_hex(std::string& out, std::uint32_t value) {
  constexpr char digits[] = "0123456789abcdef";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out.push_back(buffer[--n]);
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    const Decoded d = decode(text);
    if (d.length == 0) {
      out += "\\x{";
      append_hex(out, static_cast<std::uint8_t>(text[0]));
      out.push_back('}');
      text.remove_prefix(1);
      continue;
    }
    const char32_t cp = d.code_point;
    if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (!is_printable(cp)) {
      out += "\\u{";
      append_hex(out, static_cast<std::uint32_t>(cp));
      out.push_back('}');
    } else {
      out.append(text.substr(0, d.length));
    }
    text.remove_prefix(d.length);
  }
  out.push_back('"');
  return out;
}

}  // namespace quorvel
