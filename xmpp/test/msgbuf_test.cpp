// The client message buffer: body limits, header byte order, the sequence
// counter and construction from received bytes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "talk/libjingle/jingleMsgBuf.h"

namespace {

// Exercises CJingleMsgBuf as one flat image, a 20-byte header followed by up to 32748 body bytes.
// The tests fill a buffer through its setters or from received bytes, then read it back through
// the accessors and through the raw image at MsgStart. Default-constructed buffers draw their
// serial from one process-wide counter, so a test that needs exact serials sets that counter
// first, while the others compare neighbouring buffers or overwrite the serial.
TEST(JingleMsgBuf, NewBufferIsEmptyAndTakesTheNextSerial) {
  CJingleMsgBuf first;
  CJingleMsgBuf second;
  EXPECT_EQ(second.BodyLen(), 0);
  EXPECT_EQ(second.TotalLen(), 20u);
  // The modulus keeps this true at the wrap as well: after 268435454 comes (268435454 + 1) %
  // 268435455 = 0.
  EXPECT_EQ(second.SerialNo(), (first.SerialNo() + 1) % 0x0FFFFFFF);
  EXPECT_EQ(second.BodyAt(0), nullptr);
  EXPECT_EQ(second.HeadA(), 0);
  EXPECT_EQ(second.HeadB(), 0u);
  EXPECT_EQ(second.HeadC(), 0u);
  EXPECT_EQ(second.HeadD(), 0u);
}

TEST(JingleMsgBuf, BodyLimits) {
  std::vector<uint8_t> big(40000, 0x5A);
  struct Case {
    size_t first;   // SetBody length (0: none)
    size_t append;  // then Append length
    int set_result;
    int append_result;
    uint16_t body_len;
  };
  // The limit makes header and body fit 32768 bytes, 20 + 32748. Both ways of filling a body share
  // it: 32700 + 48 just fits, 32700 + 49 is refused as a whole and the 32700 bytes stay.
  const Case cases[] = {
      {32748, 0, 1, 0, 32748},  // the largest body
      {32749, 0, 0, 0, 0},      // one more: refused, unchanged
      {32700, 48, 1, 1, 32748},
      {32700, 49, 1, 0, 32700},
      {0, 12, 0, 1, 12},  // append to an empty body
  };
  for (const Case& c : cases) {
    CJingleMsgBuf buf;
    // The last row passes length 0, which SetBody answers with 0 although the pointer is valid.
    EXPECT_EQ(buf.SetBody(big.data(), c.first), c.set_result) << c.first;
    if (c.append != 0) EXPECT_EQ(buf.Append(big.data(), c.append), c.append_result) << c.first << "+" << c.append;
    EXPECT_EQ(buf.BodyLen(), c.body_len) << c.first << "+" << c.append;
    EXPECT_EQ(buf.TotalLen(), c.body_len + 20u);
  }
  CJingleMsgBuf buf;
  EXPECT_EQ(buf.SetBody(nullptr, 4), 0);
  EXPECT_EQ(buf.Append(nullptr, 4), 0);
  EXPECT_EQ(buf.Append(big.data(), 0), 0);
  EXPECT_EQ(buf.BodyLen(), 0);
}

TEST(JingleMsgBuf, AppendToEmptyEqualsSetBody) {
  const uint8_t fields[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CJingleMsgBuf set, appended;
  set.SetBody(fields, sizeof(fields));
  appended.Append(fields, 4);
  appended.Append(fields + 4, 6);
  ASSERT_EQ(set.BodyLen(), appended.BodyLen());
  EXPECT_EQ(std::memcmp(set.BodyAt(0), appended.BodyAt(0), sizeof(fields)), 0);
  uint8_t out[4] = {};
  // Four bytes are asked for from offset 8 of a ten-byte body, so only the two that remain are
  // copied. An offset equal to the length gives 0.
  EXPECT_EQ(appended.CopyBody(out, sizeof(out), 8), 2u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(appended.CopyBody(out, sizeof(out), 10), 0u);
  EXPECT_EQ(appended.CopyBody(nullptr, sizeof(out), 0), 0u);
  appended.ClearBody();
  EXPECT_EQ(appended.BodyLen(), 0);
}

TEST(JingleMsgBuf, HeaderFieldsAreBigEndian) {
  // 3504 is 0x0DB0, two different bytes, so a swapped length field would show at offsets 10 and
  // 11.
  std::vector<uint8_t> body(3504, 1);
  CJingleMsgBuf buf;
  buf.SetBody(body.data(), body.size());
  buf.SetSerialNo(0x01020304);
  buf.SetHeadA(0x0506);
  buf.SetHeadB(0x0708090A);
  buf.SetHeadC(0x0B0C0D0E);
  buf.SetHeadD(0x0F101112);
  const uint8_t* m = buf.MsgStart();
  EXPECT_EQ(m[10], 0x0D);
  EXPECT_EQ(m[11], 0xB0);
  const uint8_t expect[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x0D, 0xB0, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(std::memcmp(m, expect, sizeof(expect)), 0);
  EXPECT_EQ(CJingleMsgBuf::BodyLenOf(m, buf.TotalLen()), 3504);
  EXPECT_EQ(CJingleMsgBuf::BodyLenOf(m, 19), 0);
  EXPECT_EQ(CJingleMsgBuf::BodyOf(m), m + 20);
  buf.SetTrailer(0xBEEF);
  EXPECT_EQ(buf.Trailer(), 0xBEEF);
  std::vector<uint8_t> copy(buf.TotalLen());
  buf.CopyOut(copy.data());
  EXPECT_EQ(std::memcmp(copy.data(), m, copy.size()), 0);
}

TEST(JingleMsgBuf, CounterWrapsBeforeItsModulus) {
  // One below the modulus 0x0FFFFFFF, so this is the last serial handed out before 0.
  jingle_msg_buf::SetNextSerialForTest(268435454);
  CJingleMsgBuf last;
  CJingleMsgBuf wrapped;
  EXPECT_EQ(last.SerialNo(), 268435454u);
  EXPECT_EQ(wrapped.SerialNo(), 0u);
  CJingleMsgBuf next;
  EXPECT_EQ(next.SerialNo(), 1u);
}

TEST(JingleMsgBuf, CounterIsSharedByThreads) {
  jingle_msg_buf::SetNextSerialForTest(1000);
  constexpr int kThreads = 4, kEach = 500;
  // Sized before the threads start: each thread appends only to its own inner vector, so no lock
  // is needed and the outer one does not move.
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kEach; ++i) {
        CJingleMsgBuf buf;
        seen[t].push_back(buf.SerialNo());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (const auto& list : seen) all.insert(list.begin(), list.end());
  // 2000 distinct serials between 1000 and 2999 leave no room for a gap or a duplicate.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 1000u);
  EXPECT_EQ(*all.rbegin(), 1000u + kThreads * kEach - 1);
}

TEST(JingleMsgBuf, ConstructFromReceivedBytes) {
  std::vector<uint8_t> bytes(40000, 0x11);
  // One byte short of a header: nothing is taken over, and the serial is 0 too.
  CJingleMsgBuf short_one(bytes.data(), 19);
  const uint8_t* m = short_one.MsgStart();
  bool all_zero = true;
  for (size_t i = 0; i < JINGLE_MSG_BUF_SIZE; ++i) all_zero = all_zero && m[i] == 0;
  EXPECT_TRUE(all_zero);

  // The input is cut to 32768 bytes. The body length follows from the received size, since the
  // header's own length field holds 0x1111, which is 4369.
  CJingleMsgBuf long_one(bytes.data(), bytes.size());
  EXPECT_EQ(long_one.BodyLen(), 32748);
  EXPECT_EQ(long_one.SerialNo(), 0x11111111u);
  EXPECT_EQ(long_one.BodyAt(32747)[0], 0x11);

  CJingleMsgBuf exact(bytes.data(), 30);
  EXPECT_EQ(exact.BodyLen(), 10);
  CJingleMsgBuf none(nullptr, 100);
  EXPECT_EQ(none.BodyLen(), 0);
  none.ClearAll();
  EXPECT_EQ(none.SerialNo(), 0u);
}

TEST(JingleMsgBuf, WipeZeroesHeaderAndBody) {
  CJingleMsgBuf buf;
  const char secret[] = "s3cret-password";
  ASSERT_EQ(buf.SetBody(secret, sizeof(secret)), 1);
  buf.Wipe();
  EXPECT_EQ(buf.BodyLen(), 0u);
  // Read through the raw image, because with a body length of 0 the body accessors would not show
  // leftover bytes. The range is 20 + 16 bytes, the terminator included.
  const uint8_t* image = buf.MsgStart();
  for (size_t i = 0; i < JINGLE_MSG_HEAD_SIZE + sizeof(secret); ++i) EXPECT_EQ(image[i], 0u) << i;
}

}  // namespace
