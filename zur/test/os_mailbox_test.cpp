#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "zur/os.h"

namespace {

using namespace std::chrono_literals;

// One mailbox of 8-byte entries, closed at the end of the test.
struct Mailbox {
  int rid = -1;
  int wid = -1;
  uint32_t size = 0;
  explicit Mailbox(uint32_t capacity = 64) {
    EXPECT_EQ(ZurCreateMailboxEx("test", capacity, 8, &rid, &wid, &size), 1);
  }
  ~Mailbox() { ZurCloseMailbox(rid, wid); }
};

TEST(OsMailbox, CarriesEightByteEntriesInOrder) {
  Mailbox mb;
  for (uint64_t v = 1; v <= 10; ++v) ASSERT_EQ(ZurMailboxWrite(mb.wid, &v, 8, ZUR_WAIT_FOREVER), 1);
  for (uint64_t v = 1; v <= 10; ++v) {
    uint64_t got = 0;
    uint32_t len = 0;
    ASSERT_EQ(ZurMailboxRead(mb.rid, ZUR_WAIT_FOREVER, &got, 8, &len), 1);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(got, v);
  }
}

TEST(OsMailbox, ReadBlocksUntilAWriterComes) {
  Mailbox mb;
  std::thread writer([&] {
    std::this_thread::sleep_for(30ms);
    const uint64_t v = 42;
    ZurMailboxWrite(mb.wid, &v, 8, 0);
  });
  uint64_t got = 0;
  ASSERT_EQ(ZurMailboxRead(mb.rid, ZUR_WAIT_FOREVER, &got, 8, nullptr), 1);
  EXPECT_EQ(got, 42u);
  writer.join();
}

TEST(OsMailbox, ReadWithTimeoutGivesUpOnAnEmptyMailbox) {
  Mailbox mb;
  uint64_t got = 0;
  uint32_t len = 99;
  EXPECT_EQ(ZurMailboxRead(mb.rid, 20, &got, 8, &len), 0);
  EXPECT_EQ(len, 0u);
}

TEST(OsMailbox, ManyWritersNeverInterleaveEntries) {
  Mailbox mb(60000);
  constexpr int kWriters = 4;
  constexpr int kEach = 5000;
  std::thread writers[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    writers[w] = std::thread([&, w] {
      for (uint64_t i = 0; i < kEach; ++i) {
        const uint64_t v = (static_cast<uint64_t>(w) << 32) | i;
        ASSERT_EQ(ZurMailboxWrite(mb.wid, &v, 8, ZUR_WAIT_FOREVER), 1);
      }
    });
  }
  uint64_t next[kWriters] = {};
  for (int n = 0; n < kWriters * kEach; ++n) {
    uint64_t v = 0;
    uint32_t len = 0;
    ASSERT_EQ(ZurMailboxRead(mb.rid, ZUR_WAIT_FOREVER, &v, 8, &len), 1);
    ASSERT_EQ(len, 8u);
    const auto w = static_cast<int>(v >> 32);
    ASSERT_LT(w, kWriters);
    EXPECT_EQ(v & 0xFFFFFFFF, next[w]++);
  }
  for (auto& t : writers) t.join();
}

TEST(OsMailbox, HoldsItsCapacityBeyondTheDefaultPipeSize) {
  // 20000 entries of 8 bytes = 160000 bytes, above the 64 KB default pipe.
  Mailbox mb(20000);
  EXPECT_GE(mb.size, 160000u);
  for (uint64_t v = 0; v < 20000; ++v) ASSERT_EQ(ZurMailboxWrite(mb.wid, &v, 8, 0), 1) << v;
}

TEST(OsMailbox, FullMailboxRefusesAfterItsTimeoutWithoutBlocking) {
  Mailbox mb(8);
  const uint64_t v = 7;
  uint32_t written = 0;
  while (ZurMailboxWrite(mb.wid, &v, 8, 0) == 1) ++written;  // fill it
  EXPECT_GE(written, 8u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurMailboxWrite(mb.wid, &v, 8, 50), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 45ms);
  EXPECT_LT(took, 1000ms);
}

TEST(OsMailbox, FullMailboxWaitForeverIsCapped) {
  Mailbox mb(8);
  const uint64_t v = 7;
  while (ZurMailboxWrite(mb.wid, &v, 8, 0) == 1) {
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurMailboxWrite(mb.wid, &v, 8, ZUR_WAIT_FOREVER), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(kZurMailboxMaxWriteWaitMs - 50));
  EXPECT_LT(took, std::chrono::milliseconds(kZurMailboxMaxWriteWaitMs + 1000));
}

TEST(OsMailbox, FullMailboxTakesAnEntryOnceTheReaderMakesRoom) {
  Mailbox mb(8);
  uint64_t v = 1;
  uint64_t written = 0;
  while (ZurMailboxWrite(mb.wid, &v, 8, 0) == 1) ++written;
  std::thread reader([&] {
    std::this_thread::sleep_for(30ms);
    // A pipe frees room a page at a time: take one page of entries.
    for (int i = 0; i < 4096 / 8; ++i) {
      uint64_t got;
      ZurMailboxRead(mb.rid, ZUR_WAIT_FOREVER, &got, 8, nullptr);
    }
  });
  v = 2;
  EXPECT_EQ(ZurMailboxWrite(mb.wid, &v, 8, 1500), 1);
  reader.join();
}

TEST(OsMailbox, WorksOnDescriptorsAboveSelectsLimit) {
  Mailbox mb;
  const int high_r = fcntl(mb.rid, F_DUPFD_CLOEXEC, 2000);
  const int high_w = fcntl(mb.wid, F_DUPFD_CLOEXEC, 2001);
  ASSERT_GE(high_r, 1024);
  ASSERT_GE(high_w, 1024);
  const uint64_t v = 0xDEADBEEF;
  ASSERT_EQ(ZurMailboxWrite(high_w, &v, 8, 100), 1);
  uint64_t got = 0;
  ASSERT_EQ(ZurMailboxRead(high_r, 100, &got, 8, nullptr), 1);
  EXPECT_EQ(got, v);
  close(high_r);
  close(high_w);
}

TEST(OsMailbox, BadArgumentsFail) {
  int r = 0, w = 0;
  EXPECT_EQ(ZurCreateMailboxEx("x", 1, 8, nullptr, &w, nullptr), 0);
  EXPECT_EQ(ZurCreateMailboxEx("x", 1, 8, &r, nullptr, nullptr), 0);
  const uint64_t v = 1;
  EXPECT_EQ(ZurMailboxWrite(0, &v, 8, 0), 0);
  Mailbox mb;
  EXPECT_EQ(ZurMailboxWrite(mb.wid, nullptr, 8, 0), 0);
  uint64_t got;
  EXPECT_EQ(ZurMailboxRead(mb.rid, 0, nullptr, 8, nullptr), 0);
  EXPECT_EQ(ZurMailboxRead(-1, 0, &got, 8, nullptr), 0);
}

TEST(OsMailbox, CreatesEvenWhenTheSizeWarningApplies) {
  // 8000 * 8 * 1.1 = 70400: warned, created all the same; 7447 * 8 * 1.1 = 65533: no warning.
  for (uint32_t capacity : {8000u, 7447u}) {
    int r = -1, w = -1;
    ASSERT_EQ(ZurCreateMailbox("warn", capacity, 8, &r, &w), 1);
    EXPECT_GT(r, 2);
    EXPECT_GT(w, 2);
    ZurCloseMailbox(r, w);
  }
}

TEST(OsMailbox, SizeTableFeedsTheDump) {
  EXPECT_EQ(ZurMailboxSizeSlot(0), nullptr);
  EXPECT_EQ(ZurMailboxSizeSlot(4097), nullptr);
  uint32_t* slot = ZurMailboxSizeSlot(4096);
  ASSERT_NE(slot, nullptr);
  int r = -1, w = -1;
  ASSERT_EQ(ZurCreateMailboxEx("app", 16, 8, &r, &w, slot), 1);
  EXPECT_GT(*slot, 0u);
  testing::internal::CaptureStdout();
  ZurMailBoxShow();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Zur:appid:4096, size:" + std::to_string(*slot) + "\n"), std::string::npos) << out;
  *slot = 0;
  ZurCloseMailbox(r, w);
}

}  // namespace
