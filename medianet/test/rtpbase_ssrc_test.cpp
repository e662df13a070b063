// The process-wide SSRC database.

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "modules/rtp_rtcp/source/ssrc_database.h"
#include "rtpbase_trace_capture.h"

namespace rtpbase_ssrc_test {

using namespace webrtc;

TEST(RtpBaseSsrcTest, ReferenceCountedInstance) {
  rtpbase_trace::TraceCapture trace;
  SSRCDatabase* first = SSRCDatabase::Acquire();
  SSRCDatabase* second = SSRCDatabase::Acquire();
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, trace.Count("SSRCDatabase created", kTraceMemory));
  first->ReserveSsrc(42);
  SSRCDatabase::Release();
  EXPECT_EQ(0, trace.Count("~SSRCDatabase deleted"));
  SSRCDatabase::Release();
  EXPECT_EQ(1, trace.Count("~SSRCDatabase deleted", kTraceMemory));
  SSRCDatabase* third = SSRCDatabase::Acquire();
  EXPECT_EQ(0u, third->Size());
  EXPECT_EQ(2, trace.Count("SSRCDatabase created"));
  SSRCDatabase::Release();
}

TEST(RtpBaseSsrcTest, DrawsReservesAndFrees) {
  SSRCDatabase* db = SSRCDatabase::Acquire();
  std::set<uint32_t> drawn;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t ssrc = db->NewSsrc();
    EXPECT_NE(0u, ssrc);
    EXPECT_NE(0xFFFFFFFFu, ssrc);
    EXPECT_TRUE(drawn.insert(ssrc).second);
  }
  EXPECT_EQ(2000u, db->Size());
  const uint32_t some = *drawn.begin();
  EXPECT_EQ(0, db->ReserveSsrc(some));
  EXPECT_EQ(2000u, db->Size());
  EXPECT_EQ(0, db->FreeSsrc(some));
  EXPECT_EQ(1999u, db->Size());
  EXPECT_EQ(0, db->FreeSsrc(0x12345));  // never handed out
  EXPECT_EQ(1999u, db->Size());
  for (uint32_t ssrc : drawn) db->FreeSsrc(ssrc);
  EXPECT_EQ(0u, db->Size());
  SSRCDatabase::Release();
}

// Senders on several threads share the database and never draw the same
// SSRC; references come and go meanwhile.
TEST(RtpBaseSsrcTest, ThreadsDrawUniqueSsrcs) {
  SSRCDatabase* db = SSRCDatabase::Acquire();
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        SSRCDatabase* mine = SSRCDatabase::Acquire();
        got[t].push_back(mine->NewSsrc());
        SSRCDatabase::Release();
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (const auto& list : got) all.insert(list.begin(), list.end());
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach), all.size());
  EXPECT_EQ(all.size(), db->Size());
  SSRCDatabase::Release();
}

}  // namespace rtpbase_ssrc_test
