// The legacy video receiver of a live pair of library handles (MPEG-4 from
// ffmpeg, the legacy XOR FEC, RS FEC and resend requests on, through the
// seeded lossy relay) against hostile datagrams: copies of the sender's own
// packets, relabelled or under other SSRCs, sent from the address the
// sender's datagrams come from, in the middle of the stream. Whatever they
// are, the stream goes on: every picture sent comes out, byte-equal.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_api.h"
#include "mnet_library_fixture.h"
#include "test/legacy_stream_util.h"
#include "testing/e2e_pair.h"
#include "testing/lossy_relay.h"

namespace legacy_zrt_pair_test {

using Bytes = std::vector<u8>;
namespace relay_ns = testing_lossy_relay;
using testing_e2e_pair::PairCore;
using testing_e2e_pair::video_frame;

bool IsRtp(const u8* d, size_t n) { return n >= 12 && (d[0] >> 6) == 2 && !(d[1] >= 192 && d[1] <= 207); }
u8 PtOf(const Bytes& b) { return b[1] & 0x7F; }
void SetPt(Bytes& b, u8 pt) { b[1] = static_cast<u8>((b[1] & 0x80) | pt); }
void SetSsrc(Bytes& b, u32 ssrc) {
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<u8>(ssrc >> (24 - 8 * i));
}
u32 SsrcOf(const Bytes& b) { return u32{b[8]} << 24 | u32{b[9]} << 16 | u32{b[10]} << 8 | b[11]; }

// The newest RTP datagrams from A to B, as the relay passed them on, by
// payload type.
struct Tap {
  std::mutex m;
  std::map<u8, std::deque<Bytes>> newest;
  void Keep(const u8* d, size_t n) {
    if (!IsRtp(d, n)) return;
    std::lock_guard<std::mutex> l(m);
    auto& q = newest[d[1] & 0x7F];
    q.emplace_back(d, d + n);
    if (q.size() > 8) q.pop_front();
  }
  std::deque<Bytes> Of(u8 pt) {
    std::lock_guard<std::mutex> l(m);
    return newest[pt];
  }
};

// One hostile case: the datagrams made from what the tap holds, and the
// first picture from which every picture must come out (0: all of them).
// A long enough run of forgeries is what a sender that changed its codec or
// its source sends, and moves the stream; the real stream then takes it
// back, and everything from its next key picture on comes out.
struct Row {
  const char* name;
  std::function<std::vector<Bytes>(Tap&)> forge;
  size_t whole_from = 0;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The latest packet of the stream (the legacy sender carries every packet
// of a frame in an XOR group of payload 107) under another payload type.
std::vector<Bytes> Relabelled(Tap& tap, u8 pt) {
  std::deque<Bytes> q = tap.Of(107);
  if (q.empty()) return {};
  Bytes b = q.back();
  SetPt(b, pt);
  return {b};
}

// Twenty copies of the latest packet with the sequence numbers after its
// own, each changed by `change`: what a sender that changed its codec or its
// source would send.
std::vector<Bytes> RunOfCopies(Tap& tap, void (*change)(Bytes&)) {
  std::vector<Bytes> out;
  std::deque<Bytes> q = tap.Of(107);
  if (q.empty()) return out;
  for (u16 i = 1; i <= 20; ++i) {
    Bytes b = q.back();
    const u16 seq = static_cast<u16>(((b[2] << 8) | b[3]) + i);
    b[2] = static_cast<u8>(seq >> 8);
    b[3] = static_cast<u8>(seq);
    change(b);
    out.push_back(b);
  }
  return out;
}

const Row kRows[] = {
    {"latest packet relabelled to 96 (legacy audio)", [](Tap& t) { return Relabelled(t, 96); }},
    {"latest packet relabelled to 34 (legacy video)", [](Tap& t) { return Relabelled(t, 34); }},
    {"latest packet relabelled to 106 (engine video)", [](Tap& t) { return Relabelled(t, 106); }},
    {"six real packets under other SSRCs, then the latest RS parity packet again",
     [](Tap& t) {
       std::vector<Bytes> out;
       u32 n = 1;
       for (Bytes b : t.Of(107)) {
         if (out.size() == 6) break;
         SetSsrc(b, SsrcOf(b) ^ (0x01010101u * n++));
         out.push_back(b);
       }
       std::deque<Bytes> parity = t.Of(127);
       if (!parity.empty()) out.push_back(parity.back());
       return out;
     }},
    {"a run of twenty under another SSRC",
     [](Tap& t) { return RunOfCopies(t, [](Bytes& b) { SetSsrc(b, SsrcOf(b) + 1); }); }, 90},
    {"a run of twenty relabelled to 96 (legacy audio)",
     [](Tap& t) { return RunOfCopies(t, [](Bytes& b) { SetPt(b, 96); }); }, 90},
    {"a run of twenty relabelled to 106 (engine video), then the stream's own packets",
     [](Tap& t) { return RunOfCopies(t, [](Bytes& b) { SetPt(b, 106); }); }, 90},
    {"RS parity under another SSRC",
     [](Tap& t) {
       std::deque<Bytes> q = t.Of(127);
       if (q.empty()) return std::vector<Bytes>{};
       Bytes b = q.back();
       SetSsrc(b, SsrcOf(b) + 1);
       return std::vector<Bytes>{b};
     }},
};

constexpr u32 kPt = 97;
constexpr size_t kPictures = 150;
constexpr size_t kTail = 30;       // sent after the compared ones, so that their groups go out
constexpr size_t kInjectAt = 60;   // pictures sent before the hostile datagrams
constexpr size_t kAhead = 24;      // how far B may be behind before A waits (the XOR groups lag)

class LegacyZrtPair : public ::testing::TestWithParam<Row> {
 protected:
  mnettest::LibraryRestore restore_;
};

TEST_P(LegacyZrtPair, HostileDatagramsFromThePeersAddressDoNotStopTheStream) {
  const Row& row = GetParam();
  static const std::vector<Bytes> pics = legacy_stream_util::Split(
      legacy_stream_util::Ffmpeg("mpeg4", "m4v", "352x288", kPictures + kTail, 30, 30), false);
  ASSERT_EQ(pics.size(), kPictures + kTail) << "ffmpeg is needed";

  Tap tap;  // outlives the pair: the relay's thread keeps datagrams in it until the pair stops
  PairCore p(20270321);
  std::string why;
  ASSERT_TRUE(p.Build(kPt, 128, &why)) << why;
  relay_ns::Impairment watch{};
  watch.select = [&tap](const uint8_t* d, size_t n) {
    tap.Keep(d, n);
    return true;
  };
  p.relay.Configure(relay_ns::kAtoB, watch);
  ASSERT_EQ(mnet_set_send_nack(p.tx, TRUE, 1), 0);
  ASSERT_EQ(mnet_set_recv_nack(p.rx, TRUE, 1), 0);
  ASSERT_EQ(mnet_enable_send_fec(p.tx, TRUE), 0);
  ASSERT_EQ(mnet_enable_recv_fec(p.rx, TRUE), 0);
  ASSERT_TRUE(p.Start(&why)) << why;

  std::map<Bytes, size_t> index;
  for (size_t i = 0; i < pics.size(); ++i) index.emplace(pics[i], i);
  // The newest picture B delivered (-1: none yet).
  auto newest = [&]() -> long {
    if (p.got.frames.empty()) return -1;
    auto it = index.find(p.got.frames.back());
    return it == index.end() ? -1 : static_cast<long>(it->second);
  };
  size_t injected = 0;
  int stalls = 0;
  const u64 start_ms = mnet_time_us() / 1000 + 1;
  for (size_t n = 0; n < pics.size() && stalls < 3; ++n) {
    if (n >= kAhead) {
      std::unique_lock<std::mutex> l(p.got.m);
      const long want = static_cast<long>(n - kAhead);
      stalls = p.got.cv.wait_for(l, std::chrono::seconds(1), [&] { return newest() >= want; }) ? 0 : stalls + 1;
    }
    if (n == kInjectAt) {
      for (const Bytes& b : row.forge(tap)) {
        p.relay.Inject(relay_ns::kAtoB, b);
        ++injected;
      }
    }
    const Bytes& pic = pics[n];
    mnet_frame_t* f = video_frame(pic, kPt, n, start_ms, n % 30 == 0, 352, 288);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mnet_send_frame(p.tx, f), 0) << n;
    mnet_put_frame(f);
  }
  ASSERT_GT(injected, 0u) << "nothing to forge from";
  {
    std::unique_lock<std::mutex> l(p.got.m);
    p.got.cv.wait_for(l, std::chrono::seconds(10), [&] { return newest() >= static_cast<long>(kPictures - 1); });
  }

  std::lock_guard<std::mutex> l(p.got.m);
  size_t corrupted = 0;
  std::vector<bool> seen(pics.size());
  for (const Bytes& f : p.got.frames) {
    auto it = index.find(f);
    if (it == index.end()) {
      ++corrupted;
      continue;
    }
    seen[it->second] = true;
  }
  size_t missing = 0;
  for (size_t i = row.whole_from; i < kPictures; ++i) missing += !seen[i];
  EXPECT_EQ(corrupted, 0u);
  EXPECT_EQ(missing, 0u) << "of pictures " << row.whole_from << " to " << kPictures - 1 << "; delivered "
                         << p.got.frames.size() << " frames, the newest picture " << newest();
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string s;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) s += *c;
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Hostile, LegacyZrtPair, ::testing::ValuesIn(kRows), RowName);

}  // namespace legacy_zrt_pair_test
