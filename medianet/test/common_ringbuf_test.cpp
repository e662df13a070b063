// The ring buffer: plain first-in-first-out use, full and empty, the
// interleaved read order, wrap-around, and a reader slower than its writer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/mnet_ringbuf.h"

namespace common_ringbuf_test {

// Elements are the numbers 1.. as pointers (the ring refuses null).
void* E(uintptr_t n) { return reinterpret_cast<void*>(n + 1); }
uintptr_t N(void* e) { return reinterpret_cast<uintptr_t>(e) - 1; }

class Ring : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(mnet_destroy_ringbuffer(&ring_), MNET_OK); }
  void Make(u32 size) { ASSERT_EQ(mnet_create_ringbuffer(&ring_, size), MNET_OK); }
  void Fill(uintptr_t from, uintptr_t to) {
    for (uintptr_t i = from; i < to; i++) ASSERT_EQ(mnet_ringbuffer_enqueue(&ring_, E(i)), MNET_OK) << i;
  }
  // Dequeues until the ring answers -10.
  std::vector<uintptr_t> Drain() {
    std::vector<uintptr_t> out;
    void* e = nullptr;
    while (mnet_ringbuffer_dequeue(&ring_, &e) == MNET_OK) out.push_back(N(e));
    return out;
  }
  mnet_ringbuffer_t ring_{};
};

TEST_F(Ring, SizeZeroGivesTenTwentyFourPlacesHoldingOneLess) {
  Make(0);
  EXPECT_EQ(ring_.size, 1024u);
  Fill(0, 1023);
  EXPECT_EQ(mnet_ringbuffer_enqueue(&ring_, E(1023)), MNET_EFULL);
  EXPECT_EQ(mnet_ringbuffer_count(&ring_), 1023u);
  void* e = nullptr;
  EXPECT_EQ(mnet_ringbuffer_dequeue_peek(&ring_, &e), MNET_OK);
  EXPECT_EQ(N(e), 0u);
  std::vector<uintptr_t> out = Drain();
  ASSERT_EQ(out.size(), 1023u);
  for (uintptr_t i = 0; i < out.size(); i++) EXPECT_EQ(out[i], i);
  EXPECT_EQ(mnet_ringbuffer_dequeue(&ring_, &e), MNET_EFULL);
  EXPECT_EQ(mnet_ringbuffer_dequeue_peek(&ring_, &e), MNET_EFULL);
}

TEST_F(Ring, BadArguments) {
  Make(8);
  void* e = nullptr;
  EXPECT_EQ(mnet_create_ringbuffer(nullptr, 8), MNET_EINVAL);
  EXPECT_EQ(mnet_ringbuffer_enqueue(nullptr, E(0)), MNET_EINVAL);
  EXPECT_EQ(mnet_ringbuffer_enqueue(&ring_, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_ringbuffer_dequeue(nullptr, &e), MNET_EINVAL);
  EXPECT_EQ(mnet_ringbuffer_dequeue_peek(nullptr, &e), MNET_EINVAL);
  EXPECT_EQ(mnet_set_ringbuffer_interleave(nullptr, 2, 3), MNET_EINVAL);
  // A block larger than the ring can hold could never be read whole.
  EXPECT_EQ(mnet_set_ringbuffer_interleave(&ring_, 2, 4), MNET_EINVAL);
  EXPECT_EQ(mnet_set_ringbuffer_interleave(&ring_, 0x10000, 0x10000), MNET_EINVAL);
  EXPECT_EQ(mnet_set_ringbuffer_interleave(&ring_, 7, 1), MNET_OK);
}

TEST_F(Ring, InterleavedReadOrders) {
  struct Row {
    u32 a, b;
    uintptr_t queued;
    std::vector<uintptr_t> order;  // what the dequeues give until -10
  };
  const std::vector<Row> rows = {
      {2, 3, 12, {0, 2, 4, 1, 3, 5, 6, 8, 10, 7, 9, 11}},
      {2, 3, 2, {0}},  // element 2 is due next and has not arrived
      {2, 3, 5, {0, 2, 4, 1, 3}},
      {3, 2, 6, {0, 3, 1, 4, 2, 5}},
      {1, 4, 8, {0, 1, 2, 3, 4, 5, 6, 7}},  // a step of 1 is plain order
      {4, 2, 8, {0, 4, 1, 5, 2, 6, 3, 7}},
      {3, 1, 6, {0, 1, 2, 3, 4, 5}},  // a single row: plain order, each once
      {1, 1, 3, {0, 1, 2}},
      {0, 5, 4, {0, 1, 2, 3}},  // off again: plain FIFO
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + "x" + std::to_string(row.b));
    mnet_ringbuffer_t ring{};
    ASSERT_EQ(mnet_create_ringbuffer(&ring, 64), MNET_OK);
    ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring, row.a, row.b), MNET_OK);
    for (uintptr_t i = 0; i < row.queued; i++) ASSERT_EQ(mnet_ringbuffer_enqueue(&ring, E(i)), MNET_OK);
    std::vector<uintptr_t> out;
    void* e = nullptr;
    for (;;) {
      void* peeked = nullptr;
      s32 prc = mnet_ringbuffer_dequeue_peek(&ring, &peeked);
      s32 rc = mnet_ringbuffer_dequeue(&ring, &e);
      ASSERT_EQ(prc, rc);
      if (rc != MNET_OK) break;
      EXPECT_EQ(peeked, e);
      out.push_back(N(e));
    }
    EXPECT_EQ(out, row.order);
    EXPECT_EQ(mnet_destroy_ringbuffer(&ring), MNET_OK);
  }
}

TEST_F(Ring, InterleavedBlocksWrapAroundTheEndOfTheRing) {
  Make(8);  // 7 places
  ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring_, 2, 3), MNET_OK);
  std::vector<uintptr_t> out;
  uintptr_t next = 0;
  // Keep the ring topped up; blocks of 6 cross the end of the 8 places.
  for (int round = 0; round < 10; round++) {
    while (mnet_ringbuffer_enqueue(&ring_, E(next)) == MNET_OK) next++;
    void* e = nullptr;
    while (mnet_ringbuffer_dequeue(&ring_, &e) == MNET_OK) out.push_back(N(e));
  }
  ASSERT_GE(out.size(), 36u);
  const uintptr_t pattern[6] = {0, 2, 4, 1, 3, 5};
  for (size_t i = 0; i + 6 <= out.size(); i += 6)
    for (size_t k = 0; k < 6; k++) EXPECT_EQ(out[i + k], i + pattern[k]) << i + k;
}

TEST_F(Ring, PlainOrderAcrossTheEndOfTheRing) {
  Make(5);
  uintptr_t next = 0, expect = 0;
  for (int round = 0; round < 7; round++) {
    for (int i = 0; i < 3; i++) ASSERT_EQ(mnet_ringbuffer_enqueue(&ring_, E(next++)), MNET_OK);
    for (uintptr_t v : Drain()) EXPECT_EQ(v, expect++);
  }
  EXPECT_EQ(expect, next);
}

TEST_F(Ring, ChangingTheInterleaveInsideABlockGivesNoElementTwice) {
  Make(32);
  ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring_, 2, 3), MNET_OK);
  Fill(0, 12);
  std::vector<uintptr_t> out;
  void* e = nullptr;
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(mnet_ringbuffer_dequeue(&ring_, &e), MNET_OK);
    out.push_back(N(e));
  }
  EXPECT_EQ(out, (std::vector<uintptr_t>{0, 2, 4}));
  ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring_, 0, 0), MNET_OK);  // restarts at start
  std::vector<uintptr_t> rest = Drain();
  EXPECT_EQ(rest, (std::vector<uintptr_t>{1, 3, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(Ring, PlacesHandedOutBeforeInterleavingWentOffAreSkippedAcrossTheEndOfTheRing) {
  Make(8);  // 7 places
  // The read index at place 5, so that the next block of 6 runs over the end.
  Fill(100, 105);
  EXPECT_EQ(Drain(), (std::vector<uintptr_t>{100, 101, 102, 103, 104}));
  ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring_, 2, 3), MNET_OK);
  Fill(0, 6);  // places 5, 6, 7, 0, 1, 2
  std::vector<uintptr_t> out;
  void* e = nullptr;
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(mnet_ringbuffer_dequeue(&ring_, &e), MNET_OK);
    out.push_back(N(e));
  }
  EXPECT_EQ(out, (std::vector<uintptr_t>{0, 2, 4}));  // places 5, 7 and 1 handed out
  ASSERT_EQ(mnet_set_ringbuffer_interleave(&ring_, 0, 0), MNET_OK);
  // The plain read skips the handed-out places on both sides of the end,
  // peek and dequeue alike, and the ring goes on in order after them.
  ASSERT_EQ(mnet_ringbuffer_dequeue_peek(&ring_, &e), MNET_OK);
  EXPECT_EQ(N(e), 1u);
  ASSERT_EQ(mnet_ringbuffer_dequeue(&ring_, &e), MNET_OK);
  EXPECT_EQ(N(e), 1u);
  Fill(6, 8);  // places 3 and 4
  EXPECT_EQ(Drain(), (std::vector<uintptr_t>{3, 5, 6, 7}));
  EXPECT_EQ(mnet_ringbuffer_count(&ring_), 0u);
  Fill(8, 15);
  EXPECT_EQ(mnet_ringbuffer_enqueue(&ring_, E(15)), MNET_EFULL);
  EXPECT_EQ(Drain(), (std::vector<uintptr_t>{8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(Ring, AReaderSlowerThanItsWriterGetsEveryElementInOrder) {
  Make(16);
  constexpr uintptr_t kCount = 20000;
  std::mutex owner;  // the owner serialises enqueue and dequeue
  std::atomic<bool> failed{false};
  std::thread writer([&] {
    for (uintptr_t i = 0; i < kCount;) {
      s32 rc;
      {
        std::lock_guard<std::mutex> lock(owner);
        rc = mnet_ringbuffer_enqueue(&ring_, E(i));
      }
      if (rc == MNET_OK) {
        i++;
      } else if (rc == MNET_EFULL) {
        std::this_thread::yield();  // the reader is behind: wait for room
      } else {
        failed = true;
        return;
      }
    }
  });
  uintptr_t expect = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (expect < kCount && std::chrono::steady_clock::now() < deadline) {
    void* e = nullptr;
    s32 rc;
    {
      std::lock_guard<std::mutex> lock(owner);
      rc = mnet_ringbuffer_dequeue(&ring_, &e);
    }
    if (rc != MNET_OK) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(N(e), expect);
    expect++;
    // The reader does more per element than the writer.
    volatile u32 work = 0;
    for (int k = 0; k < 200; k++) work = work + static_cast<u32>(k);
  }
  writer.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(expect, kCount);
}

}  // namespace common_ringbuf_test
