// Opening a CBC record takes the same time whatever its padding says and
// wherever its MAC is wrong: for each shape of record, forged records of one
// length (valid paddings of several lengths, invalid paddings, MACs wrong at
// their first and their last byte) are opened in rounds, every round all of
// them in a shuffled order, and the distributions of their times are
// compared at their quartiles. The yardstick is one SM3 compression, timed in
// the same rounds (the SM3 of 119 bytes less that of 55): a check whose work
// follows the padding by one compression moves a quartile by about one
// yardstick; the bound is half of it. Quartiles of interleaved rounds are
// what a busy machine moves alike for every record.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gmtls/record.h"
#include "gmtls/suites.h"
#include "prf_test_util.h"
#include "rec_test_util.h"

// The thread sanitizer instruments every byte the check touches (an opening
// takes a thousand times longer) and not the yardstick in libcrypto: times
// taken under it say nothing of the check.
#if !defined(__SANITIZE_THREAD__)

namespace gmtls_rec_ct_timing_test {

using gmtls_prf_test_util::Filled;
using gmtls_rec_test_util::Forged;
using gmtls_rec_test_util::ForgedRecords;
using gmtls_rec_test_util::HandRecord;

const std::vector<uint8_t> kMacKey = Filled(32, 0x77);
const std::vector<uint8_t> kKey = Filled(16, 0x88);
constexpr size_t kMac = 32;

HandRecord Base() {
  HandRecord r;
  r.mac_key = kMacKey;
  r.key = kKey;
  return r;
}

double Quantile(std::vector<double> v, double q) {
  const size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

struct Shape {
  const char* name;
  size_t inner;
  int rounds;
};

class RecordCtTimingTest : public testing::TestWithParam<Shape> {};

TEST_P(RecordCtTimingTest, PaddingAndMacFaultsTakeTheSameTime) {
  const Shape& shape = GetParam();
  const std::vector<Forged> forged = ForgedRecords(Base(), kMac, shape.inner);
  for (const Forged& f : forged) ASSERT_EQ(f.fragment.size(), 16 + shape.inner) << f.what;
  auto cipher = gmtls::RecordCipher::Create(*gmtls::FindSuite(gmtls::GMSSL_CK_ECC_SM4_SM3), kMacKey.data(), kMac,
                                            kKey.data(), kKey.size());
  ASSERT_NE(cipher, nullptr);
  EVP_MD* sm3 = EVP_MD_fetch(nullptr, "SM3", nullptr);
  ASSERT_NE(sm3, nullptr);
  const std::vector<uint8_t> one_block = Filled(55, 1);    // 55 + 9 bytes: one compression
  const std::vector<uint8_t> two_blocks = Filled(119, 1);  // two

  using Clock = std::chrono::steady_clock;
  const size_t kinds = forged.size() + 2;  // the records, then the two digests
  std::vector<std::vector<double>> times(kinds);
  std::vector<size_t> order(kinds);
  for (size_t i = 0; i < kinds; ++i) order[i] = i;
  std::mt19937 shuffle(12345);
  std::vector<uint8_t> buf(forged[0].fragment.size());
  unsigned char digest[EVP_MAX_MD_SIZE];
  const int warmup = shape.rounds / 10;
  bool opened = false;
  for (int round = 0; round < warmup + shape.rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t k : order) {
      double ns = 0;
      if (k < forged.size()) {
        std::memcpy(buf.data(), forged[k].fragment.data(), buf.size());
        size_t plain = 0;
        const auto t0 = Clock::now();
        opened |= cipher->Open(0, gmtls::kContentApplicationData, 0x0101, buf.data(), buf.size(), &plain);
        const auto t1 = Clock::now();
        ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
      } else {
        const std::vector<uint8_t>& in = k == forged.size() ? one_block : two_blocks;
        const auto t0 = Clock::now();
        EVP_Digest(in.data(), in.size(), digest, nullptr, sm3, nullptr);
        const auto t1 = Clock::now();
        ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
      }
      if (round >= warmup) times[k].push_back(ns);
    }
  }
  EVP_MD_free(sm3);
  EXPECT_FALSE(opened) << "a forged record opened";

  const double compression = Quantile(times[forged.size() + 1], 0.5) - Quantile(times[forged.size()], 0.5);
  ASSERT_GT(compression, 0) << "the yardstick did not show";
  std::string figures = "one SM3 compression " + std::to_string(compression) + " ns";
  for (double q : {0.25, 0.5, 0.75}) {
    double low = 1e300, high = 0;
    size_t fast = 0, slow = 0;
    for (size_t k = 0; k < forged.size(); ++k) {
      const double v = Quantile(times[k], q);
      if (v < low) low = v, fast = k;
      if (v > high) high = v, slow = k;
    }
    figures += "; quantile " + std::to_string(q) + ": spread " + std::to_string(high - low) + " ns";
    EXPECT_LT(high - low, 0.5 * compression)
        << "quantile " << q << ": \"" << forged[slow].what << "\" " << high << " ns against \"" << forged[fast].what
        << "\" " << low << " ns (one compression " << compression << " ns)";
  }
  RecordProperty("figures", figures);
  std::printf("%s: %s\n", shape.name, figures.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecordCtTimingTest,
                         testing::Values(Shape{"Inner80", 80, 20000},    // padding bounded by the record
                                         Shape{"Inner320", 320, 20000},  // every padding length fits
                                         Shape{"Inner1024", 1024, 10000}),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace gmtls_rec_ct_timing_test

#endif  // !defined(__SANITIZE_THREAD__)
