/*
 * Turns a 2D affine transform into nine text slots and back, as the rows a b tx, c d ty and 0 0 1.
 * The translation is multiplied by screenScale on writing and divided by it on reading; the other
 * four numbers are not scaled. std::to_chars and std::from_chars ignore the locale, so the decimal
 * sign is a dot everywhere. A failed write leaves all slots zeroed.
 */
#include "datameeting_matrixtext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace orb::matrixtext {

namespace matrixtext_local {

// "%f" of the value into the slot; false when it does not fit in 32 characters.
bool writeFixed(double value, char* slot) {
  // One byte less than the slot, for the NUL that to_chars does not write. 1.5 becomes "1.500000".
  char buffer[kSlotWidth - 1];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return false;
  const size_t length = static_cast<size_t>(result.ptr - buffer);
  std::memcpy(slot, buffer, length);
  slot[length] = '\0';
  return true;
}

void writeText(const char* text, char* slot) {
  const size_t length = std::strlen(text);
  std::memcpy(slot, text, length);
  slot[length] = '\0';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace matrixtext_local

bool writeMatrixText(const Affine& transform, double screenScale, Slots& slots) {
  std::memset(slots, 0, sizeof(Slots));
  const double values[6] = {transform.a, transform.b, transform.tx * screenScale,
                            transform.c, transform.d, transform.ty * screenScale};
  for (size_t i = 0; i < 6; ++i) {
    if (!std::isfinite(values[i]) || !matrixtext_local::writeFixed(values[i], slots[i])) {
      std::memset(slots, 0, sizeof(Slots));
      return false;
    }
  }
  matrixtext_local::writeText("0", slots[6]);
  matrixtext_local::writeText("0", slots[7]);
  matrixtext_local::writeText("1", slots[8]);
  return true;
}

void writeIdentityMatrixText(Slots& slots) {
  std::memset(slots, 0, sizeof(Slots));
  static constexpr const char* kIdentity[9] = {"1", "0", "0", "0", "1", "0", "0", "0", "1"};
  for (size_t i = 0; i < 9; ++i) matrixtext_local::writeText(kIdentity[i], slots[i]);
}

float readMatrixNumber(const char* slot, size_t width) {
  if (slot == nullptr) return 0;
  // A slot filled to its width has no NUL, so the search stops there.
  const char* end = slot + strnlen(slot, width);
  const char* p = slot;
  while (p < end && matrixtext_local::isBlank(*p)) ++p;
  // from_chars accepts no leading plus: "+1.5" is read from the 1, while "+-1" keeps its plus and
  // gives 0.
  if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-') ++p;
  float value = 0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc()) return value;
  if (result.ec != std::errc::result_out_of_range) return 0;
  // Out of the float range: an overflow is an infinity, an underflow 0.
  double wide = 0;
  const auto again = std::from_chars(p, end, wide, std::chars_format::general);
  const bool negative = *p == '-';
  if (again.ec == std::errc()) {
    if (std::fabs(wide) <= std::numeric_limits<float>::max()) return static_cast<float>(wide);
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  // Out of the double range too: tell the two apart by the exponent's sign.
  const char* exponent = p;
  while (exponent < end && *exponent != 'e' && *exponent != 'E') ++exponent;
  // "1e-400" ends here as 0, "1e400" below as infinity.
  if (exponent + 1 < end && exponent[1] == '-') return negative ? -0.0f : 0.0f;
  return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

std::optional<Affine> readMatrixText(const Slots& slots, double screenScale) {
  Affine t;
  t.a = readMatrixNumber(slots[0]);
  t.b = readMatrixNumber(slots[1]);
  t.tx = static_cast<double>(readMatrixNumber(slots[2])) / screenScale;
  t.c = readMatrixNumber(slots[3]);
  t.d = readMatrixNumber(slots[4]);
  t.ty = static_cast<double>(readMatrixNumber(slots[5])) / screenScale;
  // The negated comparison also refuses a NaN determinant. With a = d = 0.00001 and b = c = 0 it
  // is 1e-10, too small to invert.
  if (!t.isFinite() || !(std::fabs(t.determinant()) >= 1e-9)) return std::nullopt;
  return t;
}

}  // namespace orb::matrixtext
