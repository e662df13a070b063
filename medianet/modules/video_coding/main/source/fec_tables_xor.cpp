// The two XOR FEC tables of the loss protection, built at compile time.
//
// Code rate table: a few measured rows are given at ten loss columns; the
// columns in between and the rows in between are linear interpolations,
// rounded up, so every measured point is met exactly.
//
// Recovery table: the average share of source packets that s source and
// f FEC packets repair under independent loss p, for FEC packet j
// protecting the source packets i with i mod f == j: a group of g sources
// repairs its one lost packet when the other g - 1 sources and the FEC
// packet arrive, g p (1 - p)^g packets on average. Two rows whose masks
// protect differently are given at the ten loss columns and interpolated.

#include <array>
#include <cstdint>

#include "modules/video_coding/main/source/media_opt_util.h"

namespace webrtc {

namespace fec_tables_xor {

constexpr int kColumns = 129;
constexpr int kRateRows = 50;
constexpr int kAnchorCount = 10;
constexpr int kAnchorColumns[kAnchorCount] = {0, 3, 13, 26, 38, 51, 64, 77, 102, 128};

struct AnchorRow {
  int row;
  int values[kAnchorCount];
};

constexpr AnchorRow kCodeRateAnchors[] = {
    {0, {0, 0, 0, 0, 11, 39, 39, 39, 51, 51}},
    {1, {0, 0, 0, 8, 30, 56, 65, 65, 87, 78}},
    {3, {0, 0, 5, 41, 55, 80, 97, 102, 116, 100}},
    {10, {0, 18, 53, 97, 125, 127, 127, 127, 127, 127}},
    {20, {0, 29, 89, 127, 127, 127, 127, 127, 127, 127}},
    {49, {0, 40, 85, 121, 127, 127, 127, 127, 127, 127}},
};

// Rows (s, f) of the recovery table given at the anchor columns.
struct RecoveryAnchor {
  int s;
  int f;
  int values[kAnchorCount];
};

constexpr RecoveryAnchor kRecoveryAnchors[] = {
    {4, 2, {0, 2, 12, 22, 29, 34, 37, 38, 33, 25}},
    {24, 24, {0, 2, 7, 4, 7, 20, 36, 46, 39, 16}},
};

// a + (b - a) * num / den, rounded up.
constexpr int LerpUp(int a, int b, int num, int den) {
  const int n = (b - a) * num;
  const int q = n >= 0 ? (n + den - 1) / den : -((-n) / den);
  return a + q;
}

constexpr void FillRowFromAnchors(const int (&values)[kAnchorCount], uint8_t* row) {
  for (int k = 0; k + 1 < kAnchorCount; ++k) {
    const int x0 = kAnchorColumns[k];
    const int x1 = kAnchorColumns[k + 1];
    for (int x = x0; x <= x1; ++x) {
      row[x] = static_cast<uint8_t>(LerpUp(values[k], values[k + 1], x - x0, x1 - x0));
    }
  }
}

struct CodeRateTable {
  uint8_t v[kSizeCodeRateXORTable] = {};
};

constexpr CodeRateTable BuildCodeRateTable() {
  CodeRateTable t;
  constexpr int kAnchors = sizeof(kCodeRateAnchors) / sizeof(kCodeRateAnchors[0]);
  for (const AnchorRow& a : kCodeRateAnchors) FillRowFromAnchors(a.values, &t.v[a.row * kColumns]);
  for (int k = 0; k + 1 < kAnchors; ++k) {
    const int r0 = kCodeRateAnchors[k].row;
    const int r1 = kCodeRateAnchors[k + 1].row;
    for (int r = r0 + 1; r < r1; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        t.v[r * kColumns + c] = static_cast<uint8_t>(
            LerpUp(t.v[r0 * kColumns + c], t.v[r1 * kColumns + c], r - r0, r1 - r0));
      }
    }
  }
  return t;
}

struct RecoveryTable {
  uint8_t v[kSizeAvgFECRecoveryXOR] = {};
};

constexpr int RecoveryRow(int s, int f) { return s * (s - 1) / 2 + f - 1; }

constexpr double PowInt(double base, int exponent) {
  double r = 1.0;
  for (int i = 0; i < exponent; ++i) r *= base;
  return r;
}

constexpr RecoveryTable BuildRecoveryTable() {
  RecoveryTable t;
  for (int s = 1; s <= 24; ++s) {
    for (int f = 1; f <= s; ++f) {
      uint8_t* row = &t.v[RecoveryRow(s, f) * kColumns];
      for (int c = 0; c < kColumns; ++c) {
        const double p = c / 255.0;
        double repaired = 0.0;
        for (int j = 0; j < f; ++j) {
          const int g = s / f + (j < s % f ? 1 : 0);
          repaired += g * p * PowInt(1.0 - p, g);
        }
        int value = static_cast<int>(255.0 * repaired / s + 1e-9);
        if (value > 74) value = 74;
        row[c] = static_cast<uint8_t>(value);
      }
    }
  }
  for (const RecoveryAnchor& a : kRecoveryAnchors) {
    FillRowFromAnchors(a.values, &t.v[RecoveryRow(a.s, a.f) * kColumns]);
  }
  return t;
}

constexpr CodeRateTable kCodeRate = BuildCodeRateTable();
constexpr RecoveryTable kRecovery = BuildRecoveryTable();

static_assert(kCodeRate.v[1 * kColumns + 25] == 8);
static_assert(kRecovery.v[RecoveryRow(1, 1) * kColumns + 51] == 40);
static_assert(kRecovery.v[RecoveryRow(2, 1) * kColumns + 128] == 31);

}  // namespace fec_tables_xor

const uint8_t (&kFecCodeRateTable)[kSizeCodeRateXORTable] = fec_tables_xor::kCodeRate.v;
const uint8_t (&kFecAvgRecoveryTable)[kSizeAvgFECRecoveryXOR] = fec_tables_xor::kRecovery.v;

}  // namespace webrtc
