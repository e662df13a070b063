// The transform text of a peer's struct (the ten 33-byte slots of the
// whole-board, picture-transform and insertion records) as the model reads
// it, and the text it writes.
//
// Input: bytes 0-329 the ten slots (any bytes, terminated or not; the rest
// zero), byte 330 picks the screen scale.
//
// Checked: nothing is read past a slot (the sanitizers see it); a transform
// read is finite with |det| >= 1e-9, else none; a finite transform written
// is six texts of at most 32 characters of [0-9.-] with six decimals and
// "0", "0", "1", and reads back within single precision.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datameeting_matrixtext.h"
#include "zurtest/task_stack.h"

// Read on the whiteboard adapter's queues (dispatch pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace matrixtextfuzz {

namespace mt = orb::matrixtext;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Near(double want, double got) {
  const double tolerance = 1e-6 * std::fmax(1.0, std::fabs(want)) + 1e-6;
  return std::fabs(want - got) <= tolerance;
}

void CheckWritten(const mt::Slots& slots) {
  for (size_t i = 0; i < 6; ++i) {
    const size_t n = strnlen(slots[i], mt::kSlotWidth);
    Check(n > 0 && n < mt::kSlotWidth);
    const char* dot = std::strchr(slots[i], '.');
    Check(dot != nullptr && static_cast<size_t>(slots[i] + n - dot) == 7);
    for (size_t k = 0; k < n; ++k) {
      const char c = slots[i][k];
      Check((c >= '0' && c <= '9') || c == '.' || (c == '-' && k == 0));
    }
  }
  Check(std::strcmp(slots[6], "0") == 0 && std::strcmp(slots[7], "0") == 0 && std::strcmp(slots[8], "1") == 0);
  Check(slots[9][0] == '\0');
}

}  // namespace matrixtextfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace matrixtextfuzz;  // NOLINT
  mt::Slots slots;
  std::memset(slots, 0, sizeof slots);
  std::memcpy(slots, data, size < sizeof slots ? size : sizeof slots);
  const double scales[4] = {1.0, 2.0, 0.5, 1.5};
  const double scale = size > sizeof slots ? scales[data[sizeof slots] & 3] : 1.0;

  for (size_t i = 0; i < mt::kSlotCount; ++i) (void)mt::readMatrixNumber(slots[i]);
  const auto read = mt::readMatrixText(slots, scale);
  if (read) {
    Check(read->isFinite());
    Check(std::fabs(read->determinant()) >= 1e-9);
    mt::Slots written;
    if (mt::writeMatrixText(*read, scale, written)) {
      CheckWritten(written);
      const auto again = mt::readMatrixText(written, scale);
      // Six decimals may round a tiny determinant away; what is read back is close.
      if (again) {
        Check(Near(read->a, again->a) && Near(read->b, again->b) && Near(read->c, again->c) &&
              Near(read->d, again->d) && Near(read->tx * scale, again->tx * scale) &&
              Near(read->ty * scale, again->ty * scale));
      }
    } else {
      for (size_t i = 0; i < mt::kSlotCount; ++i) Check(written[i][0] == '\0');
    }
  }
  return 0;
}
