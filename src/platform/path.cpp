/*
 * Turns UTF-16 into UTF-8 by joining surrogate pairs into one code point and encoding each code
 * point in one to four bytes.
 */
#include "platform/path.h"

namespace mivu {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return (unit & 0xFC00) == 0xD800; }
bool is_low_surrogate(char32_t unit) { return (unit & 0xFC00) == 0xDC00; }

void append_utf8(std::string& text, char32_t code) {
  // Indexed by the number of trailing bytes: 0x20AC has two, so it becomes E2 82 AC.
  constexpr unsigned kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  int trailing = (code >= 0x80) + (code >= 0x800) + (code >= 0x10000);
  text += static_cast<char>(kLeadBits[trailing] | code >> 6 * trailing);
  while (trailing-- > 0) text += static_cast<char>(0x80 | (code >> 6 * trailing & 0x3F));
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (is_high_surrogate(code) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      // Consumes the low half too: D83D DE00 gives 0x1F600.
      code = 0x10000 + ((code & 0x3FF) << 10 | (text[++i] & 0x3FF));
    } else if (is_high_surrogate(code) || is_low_surrogate(code)) {
      code = kReplacementCharacter;
    }
    append_utf8(result, code);
  }
  return result;
}

}  // namespace mivu
