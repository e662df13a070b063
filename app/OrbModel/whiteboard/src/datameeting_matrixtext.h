#pragma once
// The transform text of the data conference's structs: nine numbers as text
// in the 33-character slots of a ten-slot array,
//   a, b, tx (pixels), c, d, ty (pixels), "0", "0", "1"
// (the tenth slot empty). Numbers are written as "%f" writes them (six
// decimals) and read as single-precision decimals, both in the C locale
// whatever the process's locale is (std::to_chars / std::from_chars).

#include <cstddef>
#include <optional>

#include "orb/whiteboard/boardgeometry.h"

namespace orb::matrixtext {

inline constexpr size_t kSlotCount = 10;
inline constexpr size_t kSlotWidth = 33;  // 32 characters and the terminating zero
using Slots = char[kSlotCount][kSlotWidth];

// Writes the transform's text; tx and ty are points, written as pixels
// (× screenScale). Every slot is rewritten (the unused ones zero-filled).
// False, with every slot zero-filled, when the transform is not finite or a
// number's text would not fit its slot.
bool writeMatrixText(const Affine& transform, double screenScale, Slots& slots);

// The identity as a picture insertion writes it: "1", "0", "0", "0", "1",
// "0", "0", "0", "1".
void writeIdentityMatrixText(Slots& slots);

// One slot's number: the text up to its first zero (at most width bytes),
// after leading blanks, read as a single-precision decimal; 0 when it does
// not start with a number. A value beyond the float range reads as an
// infinity; one below it as 0.
[[nodiscard]] float readMatrixNumber(const char* slot, size_t width = kSlotWidth);

// The transform of a text: a, b, tx, c, d, ty from slots 1-6, tx and ty
// converted from pixels (÷ screenScale); slots 7-10 are ignored. nullopt
// when the result is not finite or singular (|det| < 1e-9): the record that
// carries it is dropped.
[[nodiscard]] std::optional<Affine> readMatrixText(const Slots& slots, double screenScale);

}  // namespace orb::matrixtext
