// The nine-string transform text: written as "%f" writes it and read as
// single-precision decimals, in the C locale whatever the process's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../src/datameeting_matrixtext.h"

namespace dmrequests_matrixtext_test {

using orb::Affine;
namespace mt = orb::matrixtext;

// Bounded by the slot's width, so a slot with no terminating zero is read within its own bytes.
std::string Slot(const mt::Slots& slots, size_t i) { return std::string(slots[i], strnlen(slots[i], mt::kSlotWidth)); }

TEST(DmRequestsMatrixText, IdentityIsSixDecimalsThenZeroZeroOne) {
  mt::Slots slots;
  // The filler shows up any byte the writer leaves alone: the second loop wants zeros from the end
  // of each text to the end of its slot.
  std::memset(slots, 'x', sizeof slots);
  ASSERT_TRUE(mt::writeMatrixText(Affine::Identity(), 1.0, slots));
  const char* want[10] = {"1.000000", "0.000000", "0.000000", "0.000000", "1.000000", "0.000000", "0", "0", "1", ""};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Slot(slots, i), want[i]) << i;
  for (size_t i = 0; i < 10; ++i) {
    for (size_t j = strnlen(slots[i], mt::kSlotWidth); j < mt::kSlotWidth; ++j) EXPECT_EQ(slots[i][j], '\0');
  }
}

// The fields go in as a, b, c, d, tx, ty but come out as a, b, tx, c, d, ty, with the offsets
// times the scale: 10.5 × 2 is written third as 21.000000 and -7.75 × 2 sixth as -15.500000.
TEST(DmRequestsMatrixText, OrderIsABTxCDTyWithOffsetsInPixels) {
  mt::Slots slots;
  ASSERT_TRUE(mt::writeMatrixText(Affine{0.5, -0.25, 2, 3.125, 10.5, -7.75}, 2.0, slots));
  const char* want[9] = {"0.500000", "-0.250000", "21.000000", "2.000000", "3.125000", "-15.500000", "0", "0", "1"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(Slot(slots, i), want[i]) << i;
}

TEST(DmRequestsMatrixText, WritesAPointInAnyLocale) {
  // A locale whose decimal separator is a comma, when the machine has one.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  // The first locale the machine has is used; with none of them, comma stays null and the same
  // texts are expected.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      comma = name;
      break;
    }
  }
  mt::Slots slots;
  ASSERT_TRUE(mt::writeMatrixText(Affine{1.5, 0, 0, 1.5, 0, 0}, 1.0, slots));
  EXPECT_EQ(Slot(slots, 0), "1.500000") << (comma ? comma : "C");
  EXPECT_FLOAT_EQ(mt::readMatrixNumber("2.250000"), 2.25f);
  // The locale belongs to the whole process, so later tests would inherit it if it were not put
  // back.
  std::setlocale(LC_ALL, before.c_str());
}

TEST(DmRequestsMatrixText, RefusesWhatCannotBeWritten) {
  mt::Slots slots;
  const double inf = std::numeric_limits<double>::infinity();
  // A NaN, an infinity, and two offsets too long for a slot: 1e30 needs 31 digits plus seven
  // characters, and -1e26 needs 35 characters with its sign.
  const Affine bad[] = {
      {std::nan(""), 0, 0, 1, 0, 0},
      {1, inf, 0, 1, 0, 0},
      {1, 0, 0, 1, 1e30, 0},
      {1, 0, 0, 1, 0, -1e26},
  };
  for (const Affine& t : bad) {
    std::memset(slots, 'x', sizeof slots);
    EXPECT_FALSE(mt::writeMatrixText(t, 1.0, slots));
    // A refusal empties all ten slots, even where an earlier number could have been written, so no
    // half-written matrix remains.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Slot(slots, i), "");
  }
  // 24 digits, a point and six decimals: 32 characters fit.
  EXPECT_TRUE(mt::writeMatrixText(Affine{1, 0, 0, 1, 1e23, 0}, 1.0, slots));
}

TEST(DmRequestsMatrixText, InsertionIdentityIsNineShortTexts) {
  mt::Slots slots;
  std::memset(slots, 'x', sizeof slots);
  mt::writeIdentityMatrixText(slots);
  const char* want[10] = {"1", "0", "0", "0", "1", "0", "0", "0", "1", ""};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Slot(slots, i), want[i]) << i;
}

TEST(DmRequestsMatrixText, ReadsNumbersAsSinglePrecision) {
  struct Case {
    const char* text;
    float want;
  };
  // The leading number counts and reading stops at the first character that cannot belong to it,
  // so 7abc gives 7 and 1,5 gives 1. Text without a number gives 0, as does a value too small for
  // single precision.
  const Case cases[] = {
      {"1.000000", 1.0f}, {"-0.250000", -0.25f}, {"0.1", 0.1f},   {"  3.5", 3.5f},  {"+2", 2.0f},
      {"7abc", 7.0f},     {"abc", 0.0f},         {"", 0.0f},      {"-", 0.0f},      {"+-1", 0.0f},
      {"1,5", 1.0f},      {"1e3", 1000.0f},      {"1e-60", 0.0f}, {"1e-400", 0.0f}, {".5", 0.5f},
  };
  for (const Case& c : cases) EXPECT_EQ(mt::readMatrixNumber(c.text), c.want) << c.text;
  // Single precision ends near 3.4e38, so larger values read as infinity with their sign kept.
  EXPECT_TRUE(std::isinf(mt::readMatrixNumber("1e39")));
  EXPECT_TRUE(std::isinf(mt::readMatrixNumber("-1e400")));
  EXPECT_LT(mt::readMatrixNumber("-1e400"), 0);
  EXPECT_TRUE(std::isnan(mt::readMatrixNumber("nan")));
}

TEST(DmRequestsMatrixText, ReadsNoFurtherThanTheSlot) {
  // A slot filled to its last byte with no terminating zero.
  char slot[mt::kSlotWidth + 4];
  std::memset(slot, '1', sizeof slot);
  // The buffer holds four more digits than the slot. Stopping at the width reads 33 ones, about
  // 1.11e32; running on would give about 1.11e36.
  const float value = mt::readMatrixNumber(slot, mt::kSlotWidth);
  EXPECT_FLOAT_EQ(value, 1.1111111e32f);
}

TEST(DmRequestsMatrixText, RoundTripWithOffsetsBackInPoints) {
  mt::Slots slots;
  // These values are exact both in binary and in six decimals, so exact equality can be asked for.
  // The offset 0.5 is written as 1.000000 and halved again on reading.
  const Affine t{0.5, 0.25, 40, -0.25, 0.5, -12};
  ASSERT_TRUE(mt::writeMatrixText(t, 2.0, slots));
  const auto back = mt::readMatrixText(slots, 2.0);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);
}

TEST(DmRequestsMatrixText, DropsNonFiniteAndSingularTexts) {
  struct Case {
    const char* texts[6];
    bool kept;
  };
  // Texts are in slot order a, b, tx, c, d, ty. The determinant is a × d - b × c, so 1, 2, 2, 4
  // gives 0, and a tiny but nonzero one is dropped too.
  const Case cases[] = {
      {{"1", "0", "0", "0", "1", "0"}, true},     {{"2", "0", "5", "0", "0.5", "5"}, true},
      {{"0", "0", "0", "0", "0", "0"}, false},  // all zero, as an empty text reads
      {{"1", "2", "0", "2", "4", "0"}, false},  // rows in proportion
      {{"nan", "0", "0", "0", "1", "0"}, false},  {{"1", "0", "inf", "0", "1", "0"}, false},
      {{"1", "0", "0", "0", "1", "1e39"}, false}, {{"0.00001", "0", "0", "0", "0.00001", "0"}, false},  // |det| 1e-10
  };
  for (const Case& c : cases) {
    mt::Slots slots;
    // The last three slots stay empty in every case, so the kept ones show that the result rests
    // on the first six texts.
    std::memset(slots, 0, sizeof slots);
    for (size_t i = 0; i < 6; ++i) std::strcpy(slots[i], c.texts[i]);
    EXPECT_EQ(mt::readMatrixText(slots, 1.0).has_value(), c.kept) << c.texts[0] << " " << c.texts[5];
  }
  mt::Slots identity;
  mt::writeIdentityMatrixText(identity);
  EXPECT_FALSE(mt::readMatrixText(identity, 0.0).has_value());  // offsets of 0 ÷ 0
}

}  // namespace dmrequests_matrixtext_test
