/*
 * Exercises the bookkeeping for lost packets: NackList records the sequence numbers missing
 * between arrivals and builds retransmission requests from them, RtxWait keeps the requests that
 * were answered, and NackCongestion decides from the list whether to hold requests back. Packets
 * enter through the Receiver helper, which owns the newest sequence number and passes it to the
 * list. The congestion tests fill the list directly and poll a state machine of Off, Probe and On
 * whose timers advance once per poll, so the number and order of polls matter. Sequence numbers
 * are 16 bits wide and wrap, which the list's ordering takes into account.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/trace_event.h"
#include "modules/video_coding/main/source/nack_congestion.h"
#include "modules/video_coding/main/source/nack_list.h"
#include "modules/video_coding/main/source/rtx_wait.h"
#include "test/rtpbase_trace_capture.h"

namespace vcmnack_list_test {

using webrtc::NackCongestion;
using webrtc::NackCongestionActions;
using webrtc::NackEntry;
using webrtc::NackList;
using webrtc::RtxWait;
using Numbers = std::vector<uint16_t>;

constexpr int32_t kTraceId = (9 << 16) + 1;

// Keeps the list's own iteration order, so comparing the result checks the order across the wrap
// as well as the contents.
Numbers Listed(const NackList& list) {
  Numbers out;
  for (const auto& [seq_num, entry] : list.entries()) out.push_back(seq_num);
  return out;
}

// The cast lets a range run past 65535 and continue at 0.
Numbers Range(uint16_t first, int count) {
  Numbers out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(first + i));
  return out;
}

// Inserts packets as the jitter buffer does: the first only sets the newest
// number, every later one goes through the list and raises it.
class Receiver {
 public:
  // Neither pointer is owned, so both objects must outlive the receiver. Without an rtx the list
  // gets a null pointer and answered requests are not recorded.
  explicit Receiver(NackList* list, RtxWait* rtx = nullptr) : list_(list), rtx_(rtx) {}
  bool Packet(uint16_t seq_num, int64_t now_ms, int32_t fec = 0) {
    // The very first packet has no predecessor to measure a gap from, so it does not reach the
    // list.
    if (!primed_) {
      primed_ = true;
      newest_ = seq_num;
      return true;
    }
    // newest_ goes in by pointer because the list may raise it to the last decoded number; false
    // and 0 say that nothing has been decoded yet.
    const bool ok = list_->UpdateMissingSequenceNumbers(seq_num, now_ms, fec, &newest_, false, 0, rtx_, recycle);
    // Late arrivals must not pull the newest number back, and the list does not store seq_num
    // there itself. The update runs after the list call, which needs the old value to see the gap.
    if (webrtc::IsNewerSequenceNumber(seq_num, newest_)) newest_ = seq_num;
    return ok;
  }
  uint16_t newest() const { return newest_; }
  // Public so that a test can install its own callback; it is empty by default. The list calls it
  // when it has grown too long or holds entries that are too old.
  NackList::RecycleUntilKeyFrame recycle;

 private:
  NackList* list_;
  RtxWait* rtx_;
  bool primed_ = false;
  uint16_t newest_ = 0;
};

class EventLog : public webrtc::TraceEventSink {
 public:
  // Registers itself as the trace event sink and unregisters in the destructor, so no event can
  // reach a destroyed log. Two logs alive at once would replace each other.
  EventLog() { webrtc::SetTraceEventSink(this); }
  ~EventLog() override { webrtc::SetTraceEventSink(nullptr); }
  bool CategoryEnabled(const char* category) override { return std::string(category) == "webrtc"; }
  void OnTraceEvent(webrtc::TraceEventPhase, const char*, const char* name, uint64_t, const webrtc::TraceEventArg* args,
                    int num_args) override {
    // Stores the event name together with its first argument, for example "RemoveNack=8", or the
    // bare name if there are no arguments.
    names.push_back(std::string(name) + (num_args > 0 ? "=" + std::to_string(args[0].value) : ""));
  }
  std::vector<std::string> names;
};

class VcmNackList : public ::testing::Test {
 protected:
  // Up to 1000 entries and an age of 10000 sequence numbers, high enough that recycling stays out
  // of the tests that do not lower them.
  VcmNackList() { list_.SetNackSettings(1000, 10000, 0); }
  NackList list_{kTraceId};
};

TEST_F(VcmNackList, GapEntersAndLateArrivalLeaves) {
  Receiver rx(&list_);
  rx.Packet(10, 1000);
  rx.Packet(11, 1010);
  ASSERT_TRUE(rx.Packet(14, 1040));
  EXPECT_EQ((Numbers{12, 13}), Listed(list_));
  EXPECT_EQ(1040, list_.entries().at(12).created_ms);
  EXPECT_EQ(1040, list_.entries().at(13).created_ms);
  ASSERT_TRUE(rx.Packet(12, 1100));
  EXPECT_EQ((Numbers{13}), Listed(list_));
  // Packet 12 came at 1100 and its gap was seen at 1040, so its delay is 60 ms.
  EXPECT_FLOAT_EQ(60.0f, list_.out_of_order_jitter_delay_ms());
  EXPECT_EQ(1100, list_.out_of_order_jitter_update_ms());
  // A later arrival with a smaller delay keeps the decayed larger one.
  rx.Packet(20, 1200);
  rx.Packet(15, 1210);
  // Packet 15 came 10 ms after its gap, which is less than 60 * 0.9999 = 59.994, so the decayed
  // value stays.
  EXPECT_FLOAT_EQ(static_cast<float>(60.0 * 0.9999), list_.out_of_order_jitter_delay_ms());
  // Beyond 300 ms an arrival leaves the delay alone.
  rx.Packet(13, 1400);
  EXPECT_FLOAT_EQ(static_cast<float>(60.0 * 0.9999), list_.out_of_order_jitter_delay_ms());
  // The time is still that of packet 15: that arrival moved it although its own delay was not
  // taken, while packet 13, 360 ms late, did not.
  EXPECT_EQ(1210, list_.out_of_order_jitter_update_ms());
}

TEST_F(VcmNackList, PacketRebuiltByFecLeavesTheOutOfOrderDelay) {
  Receiver rx(&list_);
  rx.Packet(10, 1000);
  ASSERT_TRUE(rx.Packet(13, 1010));
  ASSERT_EQ((Numbers{11, 12}), Listed(list_));
  ASSERT_TRUE(rx.Packet(12, 1040));  // delivered 30 ms after the gap
  ASSERT_FLOAT_EQ(30.0f, list_.out_of_order_jitter_delay_ms());
  ASSERT_TRUE(rx.Packet(11, 1090, 1));  // rebuilt 80 ms after the gap
  EXPECT_TRUE(Listed(list_).empty()) << "the number is filled all the same";
  // Counting the rebuilt packet would have raised the delay to 80, because 1090 - 1010 exceeds the
  // 30 already held.
  EXPECT_FLOAT_EQ(30.0f, list_.out_of_order_jitter_delay_ms());
  EXPECT_EQ(1040, list_.out_of_order_jitter_update_ms());
}

TEST_F(VcmNackList, OutOfOrderDelayDecaysWithoutArrivals) {
  Receiver rx(&list_);
  rx.Packet(1, 0);
  rx.Packet(3, 1000);
  rx.Packet(2, 1200);
  ASSERT_FLOAT_EQ(200.0f, list_.out_of_order_jitter_delay_ms());
  // The 60000 ms run from 1200, when packet 2 set the delay.
  rx.Packet(4, 61200);  // exactly 60000 ms: no decay
  EXPECT_FLOAT_EQ(200.0f, list_.out_of_order_jitter_delay_ms());
  rx.Packet(5, 61201);
  rx.Packet(6, 61202);  // decays on every newer packet
  // Packets 5 and 6 each decay the value once, so a decay does not restart the 60000 ms. The
  // nested casts repeat the rounding to float after each step.
  EXPECT_FLOAT_EQ(static_cast<float>(static_cast<float>(200.0 * 0.9999) * 0.9999),
                  list_.out_of_order_jitter_delay_ms());
  list_.ResetOutOfOrderJitter();
  EXPECT_EQ(0.0f, list_.out_of_order_jitter_delay_ms());
  EXPECT_EQ(0, list_.out_of_order_jitter_update_ms());
}

TEST_F(VcmNackList, GapAcrossTheWrap) {
  Receiver rx(&list_);
  rx.Packet(65534, 0);
  rx.Packet(2, 10);
  EXPECT_EQ((Numbers{65535, 0, 1}), Listed(list_));
  // Dropping up to 65535 must leave 0 and 1, which are numerically smaller but come later in
  // sequence order.
  list_.DropPacketsFromNackList(65535);
  EXPECT_EQ((Numbers{0, 1}), Listed(list_));
}

TEST_F(VcmNackList, DuplicateOfNewestTakesTheRemovalBranch) {
  EventLog events;
  Receiver rx(&list_);
  rx.Packet(5, 0);
  rx.Packet(8, 10);
  // Forgets the events of the gap, so that what remains comes from the duplicate alone.
  events.names.clear();
  EXPECT_TRUE(rx.Packet(8, 20));
  EXPECT_EQ((Numbers{6, 7}), Listed(list_));
  // A number equal to the newest is not newer, so it takes the path of a late arrival; 8 was never
  // listed and 6 and 7 stay.
  EXPECT_EQ((std::vector<std::string>{"RemoveNack=8"}), events.names);
}

TEST_F(VcmNackList, AnsweredRequestsAreRecorded) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  list_.SetNackMode(0, -1, -1);
  Receiver rx(&list_, &rtx);
  rx.Packet(100, 0);
  rx.Packet(104, 10);  // 101, 102, 103 missing
  // The output pointer may be null; the request counts still go up.
  list_.BuildNackList(nullptr, 2, false, 0, 0, 20);  // one request each
  list_.entries().at(103).nack_count = 0;            // 103 was never requested
  rx.Packet(101, 50);
  rx.Packet(102, 60, 1);  // repaired by FEC
  rx.Packet(103, 70);
  EXPECT_TRUE(list_.empty());
  // Of the three arrivals only 101 counts as an answer: 102 had been requested but was repaired by
  // FEC, and 103 has a request count of 0.
  ASSERT_EQ(1u, rtx.answered_nacks().size());
  EXPECT_EQ(1u, rtx.answered_nacks().count(101));
  EXPECT_EQ(1, rtx.answered_nacks().at(101).nack_count);
  EXPECT_EQ(1, rtx.answered_nacks().at(101).receive_count);
  EXPECT_EQ(1, trace.Count("JB RTX: Complete (Ignore. sn=102 retry=1 fec recovered)"));
  EXPECT_EQ(1, trace.Count("JB RTX: Complete (Add. sn=101 retry=1 receive=1)"));
}

TEST_F(VcmNackList, TooOldAtOneBeyondTheAge) {
  list_.SetNackSettings(100000, 9000, 0);
  list_.entries().emplace(1000, NackEntry(0));
  // Age is a distance in sequence numbers: 10000 - 1000 equals the limit of 9000 and still passes,
  // 10001 is one beyond it.
  EXPECT_FALSE(list_.NackListTooOld(10000));
  EXPECT_TRUE(list_.NackListTooOld(10001));
  EXPECT_FALSE(NackList(kTraceId).NackListTooOld(10001));  // empty list
}

TEST_F(VcmNackList, DropUpToAndIncluding) {
  for (uint16_t n : {98, 99, 100, 101}) list_.entries().emplace(n, NackEntry(0));
  list_.DropPacketsFromNackList(100);
  EXPECT_EQ((Numbers{101}), Listed(list_));
}

TEST_F(VcmNackList, BurstOfThirtyLost) {
  rtpbase_trace::TraceCapture trace;
  RtxWait rtx(kTraceId, 0);
  NackCongestion congestion(kTraceId);
  list_.SetNackMode(0, -1, -1);
  Receiver rx(&list_, &rtx);
  rx.Packet(500, 0);
  ASSERT_TRUE(rx.Packet(531, 40));
  ASSERT_EQ(Range(501, 30), Listed(list_));

  // Thirty in a row are neither a congested list nor a long run: every poll
  // requests them, up to the retry limit of 2.
  struct Poll {
    int64_t now_ms;
    Numbers requested;
  };
  // The third poll is empty because both earlier ones raised the count of all thirty entries. The
  // congestion check goes first, as it decides whether requests may be built.
  for (const Poll& poll : {Poll{100, Range(501, 30)}, Poll{200, Range(501, 30)}, Poll{300, {}}}) {
    SCOPED_TRACE(poll.now_ms);
    EXPECT_FALSE(congestion.NackCongestionControl(&list_, rtx.RtxRetryCount(true), rtx.RttWaitNackCount(true), {}));
    EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());
    Numbers requested;
    EXPECT_EQ(poll.requested.size(),
              list_.BuildNackList(&requested, rtx.RtxRetryCount(true), rtx.RtxWaitRtt(true),
                                  rtx.RttWaitNackCount(true), 0, poll.now_ms));
    EXPECT_EQ(poll.requested, requested);
  }
  EXPECT_EQ(3, trace.Count("ConsecutiveNackList: count=30"));  // once per poll

  // Half of them come back; the list keeps the rest in order.
  for (uint16_t n = 501; n <= 530; n += 2) rx.Packet(n, 400);
  EXPECT_EQ(15u, list_.size());
  EXPECT_EQ(15u, rtx.answered_nacks().size());
  EXPECT_EQ(502, list_.entries().begin()->first);
}

TEST_F(VcmNackList, BurstBeyondTheListSizeRecycles) {
  list_.SetNackSettings(20, 10000, 0);
  Receiver rx(&list_);
  int recycles = 0;
  rx.recycle = [&] {
    ++recycles;
    // Removes ten entries, 501 to 510. It drops relative to the current first entry, so it would
    // keep making progress if it were called again.
    list_.DropPacketsFromNackList(static_cast<uint16_t>(list_.entries().begin()->first + 9));
    return true;
  };
  rx.Packet(500, 0);
  EXPECT_TRUE(rx.Packet(531, 40));
  EXPECT_EQ(1, recycles);  // 30 -> 20, which is not above the size
  EXPECT_EQ(Range(511, 20), Listed(list_));

  // Without a key frame found the insert reports the flush indication.
  rx.recycle = [&] {
    list_.Clear();
    return false;
  };
  // 532 to 599 join the list and exceed the limit of 20 again. The callback's false becomes the
  // result of the insert, even though the list is short afterwards.
  EXPECT_FALSE(rx.Packet(600, 50));
  EXPECT_TRUE(list_.empty());
}

TEST_F(VcmNackList, RecyclingThatCannotShortenDoesNotSpin) {
  list_.SetNackSettings(5, 10000, 0);
  Receiver rx(&list_);
  int recycles = 0;
  rx.recycle = [&] {
    ++recycles;
    return false;
  };
  // Packets 2 to 19 are missing, 18 entries against a limit of 5, and the callback removes none of
  // them. A loop that looked at the size alone would not end; the callback's false stops it after
  // one call.
  rx.Packet(1, 0);
  EXPECT_FALSE(rx.Packet(20, 10));
  EXPECT_EQ(1, recycles);
  EXPECT_EQ(18u, list_.size());
}

TEST_F(VcmNackList, TooOldRecycles) {
  list_.SetNackSettings(1000, 50, 0);
  Receiver rx(&list_);
  // Drops a single entry per call, so the list has to call it twice to get rid of both old
  // numbers.
  rx.recycle = [&] {
    list_.DropPacketsFromNackList(list_.entries().begin()->first);
    return true;
  };
  rx.Packet(100, 0);
  rx.Packet(103, 10);  // 101, 102
  EXPECT_TRUE(rx.Packet(153, 20));
  // 101 is 52 behind 153 and 102 is 51 behind: both go; 104..152 stay.
  EXPECT_EQ(Range(104, 49), Listed(list_));
}

TEST_F(VcmNackList, RetryLimitAndRoundTripWait) {
  for (uint16_t n : {7, 8}) list_.entries().emplace(n, NackEntry(0));
  struct Poll {
    int64_t now_ms;
    Numbers requested;
  };
  struct Case {
    const char* name;
    bool wait_rtt;
    uint8_t wait_count;
    std::vector<Poll> polls;
  };
  // In the second case the first request at 0 starts a wait of one round trip, 100 ms: 99 is too
  // early and 100 is allowed. At 500 the retry limit of 2 stops further requests, not the wait.
  const std::vector<Case> cases = {
      {"no wait: two polls then none", false, 0, {{0, {7, 8}}, {10, {7, 8}}, {20, {}}}},
      {"one round trip between the first and second request",
       true,
       1,
       {{0, {7, 8}}, {50, {}}, {99, {}}, {100, {7, 8}}, {500, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the two entries, so request counts and wait times of the previous case must
    // be wiped.
    for (auto& [seq_num, entry] : list_.entries()) entry = NackEntry(0);
    for (const Poll& poll : c.polls) {
      SCOPED_TRACE(poll.now_ms);
      Numbers requested;
      list_.BuildNackList(&requested, 2, c.wait_rtt, c.wait_count, 100, poll.now_ms);
      EXPECT_EQ(poll.requested, requested);
    }
  }
  EXPECT_EQ(0, list_.entries().at(7).rtt_wait_start_ms);
  EXPECT_EQ(2, list_.entries().at(7).nack_count);
}

TEST_F(VcmNackList, EarlierPacketBeforeFirstDecode) {
  list_.set_first_seq_num(200);
  list_.UpdateFirstSequenceNumber(201, 5);  // newer: nothing
  EXPECT_TRUE(list_.empty());
  list_.UpdateFirstSequenceNumber(196, 5);
  // The earlier packet lists itself too, along with the gap up to the old first number; the update
  // call below then takes it out like any late arrival.
  EXPECT_EQ((Numbers{196, 197, 198, 199}), Listed(list_));
  EXPECT_EQ(196, list_.first_seq_num());
  EXPECT_EQ(5, list_.entries().at(196).created_ms);
  // The packet itself then arrives through the list update.
  uint16_t newest = 200;
  EXPECT_TRUE(list_.UpdateMissingSequenceNumbers(196, 6, 0, &newest, false, 0, nullptr, {}));
  EXPECT_EQ((Numbers{197, 198, 199}), Listed(list_));
}

TEST_F(VcmNackList, OrderAcrossTheWrapAndHalfRange) {
  for (uint16_t n : {2, 65535, 0, 65534}) list_.entries().emplace(n, NackEntry(n));
  // The entries went in unsorted; a plain numeric order would put 0 and 2 in front of 65534.
  EXPECT_EQ((Numbers{65534, 65535, 0, 2}), Listed(list_));
  // Exactly half the range apart compare equal: the second is not taken.
  NackList half(kTraceId);
  half.entries().emplace(100, NackEntry(1));
  EXPECT_FALSE(half.entries().emplace(static_cast<uint16_t>(100 + 32768), NackEntry(2)).second);
  EXPECT_EQ((Numbers{100}), Listed(half));
  // A number already listed keeps its entry.
  half.set_first_seq_num(101);
  // The new range is 99 and 100, and 100 is already there with creation time 1. Overwriting it
  // would lose its age and request count.
  half.UpdateFirstSequenceNumber(99, 50);
  EXPECT_EQ((Numbers{99, 100}), Listed(half));
  EXPECT_EQ(1, half.entries().at(100).created_ms);
  EXPECT_EQ(50, half.entries().at(99).created_ms);
}

TEST_F(VcmNackList, LastDecodedRaisesTheNewest) {
  uint16_t newest = 10;
  // The decoder is already at 20, so 11 to 19 are no longer wanted and the gap starts at 21.
  // newest ends at 20, not 25: raising it to the arrived packet is left to the caller.
  EXPECT_TRUE(list_.UpdateMissingSequenceNumbers(25, 0, 0, &newest, true, 20, nullptr, {}));
  EXPECT_EQ(20, newest);
  EXPECT_EQ(Range(21, 4), Listed(list_));
}

TEST_F(VcmNackList, Settings) {
  rtpbase_trace::TraceCapture trace;
  struct Row {
    int32_t mode, low, high;
    int32_t result;
  };
  // The result is 1 when the call switches NACK on, 0 for other accepted calls and -1 for refused
  // ones. The rows build on each other, since the mode left by one decides whether the next one is
  // a switch.
  const std::vector<Row> rows = {
      {0, -1, -1, 1},   // NACK turned on
      {0, 10, 50, 0},   // same mode
      {0, 50, 50, 0},   // high may equal low
      {0, 50, 10, -1},  // high below low
      {0, -1, 50, -1},  // a high threshold needs a low one
      {0, -2, -1, -1},  // below -1
      {1, 20, -1, 0},   // NACK off
      {2, 0, -1, 1},    // any mode but 1 is on
  };
  NackList list(kTraceId);
  EXPECT_EQ(NackList::kNackModeOff, list.nack_mode());
  EXPECT_FALSE(list.nack_on());
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.mode << " " << row.low << " " << row.high);
    const int32_t low_before = list.low_rtt_nack_threshold_ms();
    EXPECT_EQ(row.result, list.SetNackMode(row.mode, row.low, row.high));
    if (row.result >= 0) {
      EXPECT_EQ(row.mode, list.nack_mode());
      EXPECT_EQ(row.low, list.low_rtt_nack_threshold_ms());
      EXPECT_EQ(row.high, list.high_rtt_nack_threshold_ms());
    } else {
      // A refused call must leave the stored thresholds as they were.
      EXPECT_EQ(low_before, list.low_rtt_nack_threshold_ms());
    }
  }
  EXPECT_EQ(0, list.SetNackSettings(250, 450, 1000));
  EXPECT_EQ(250u, list.max_nack_list_size());
  EXPECT_EQ(-1, list.SetNackSettings(10, -1, 0));
  EXPECT_EQ(-1, list.SetNackSettings(10, 0, -5));
  // Both refused calls left the age at 450, including the second one, whose age of 0 came with a
  // negative incomplete time.
  EXPECT_EQ(450, list.max_packet_age_to_nack());
  EXPECT_EQ(1000, list.max_incomplete_time_ms());
}

TEST_F(VcmNackList, ListTraceInLinesOfTwenty) {
  for (uint16_t n = 1; n <= 45; ++n) list_.entries().emplace(n, NackEntry(0));
  {
    rtpbase_trace::TraceCapture trace;
    list_.TraceNackList();
    // The empty text matches any line, so this counts all debug lines: 20, 20 and 5 numbers.
    EXPECT_EQ(3, trace.Count("", webrtc::kTraceDebug));
    EXPECT_EQ(1, trace.Count("GetNackList: count 45, list 1 2 3 "));
    EXPECT_EQ(1, trace.Count(" 21 22 23 "));
    EXPECT_EQ(1, trace.Count(" 41 42 43 44 45 "));
  }
  // The first capture ends with its block, before this one starts, so its three lines cannot be
  // counted here.
  rtpbase_trace::TraceCapture quiet;
  webrtc::Trace::SetLevelFilter(webrtc::kTraceWarning);
  list_.TraceNackList();
  EXPECT_EQ(0u, quiet.Size());
}

TEST_F(VcmNackList, CopyTakesTheListOnly) {
  NackList other(kTraceId);
  other.SetNackMode(0, 5, 10);
  other.set_first_seq_num(77);
  other.entries().emplace(80, NackEntry(3));
  list_.CopyListFrom(other);
  EXPECT_EQ((Numbers{80}), Listed(list_));
  EXPECT_EQ(77, list_.first_seq_num());
  // Mode and thresholds stay those of the target, although other had NACK on with thresholds 5 and
  // 10.
  EXPECT_EQ(NackList::kNackModeOff, list_.nack_mode());
  EXPECT_EQ(-1, list_.low_rtt_nack_threshold_ms());
}

// Congestion control.

struct Counters {
  int suppressed = 0;
  int dropped_to_key = 0;
};

// Builds the two callbacks of the state machine. The first one empties the list besides counting,
// so after a suppressed poll a test must fill the list again to get a run; the second one just
// counts. Both hold raw pointers, so list and counters must outlive the actions.
NackCongestionActions ActionsFor(NackList* list, Counters* counters) {
  return {[list, counters] {
            ++counters->suppressed;
            list->Clear();
          },
          [counters] { ++counters->dropped_to_key; }};
}

// Clearing first keeps old entries from extending the new run and gives each number an entry
// without earlier requests.
void Fill(NackList* list, uint16_t first, int count) {
  list->Clear();
  for (int i = 0; i < count; ++i) list->entries().emplace(static_cast<uint16_t>(first + i), NackEntry(0));
}

TEST(VcmNackCongestion, VeryLargeFrom301) {
  rtpbase_trace::TraceCapture trace;
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  // Even numbers alone give 300 entries with no two in a row, so the size is tested without a run.
  // 1001 is the 301st.
  for (uint16_t n = 0; n < 600; n += 2) list.entries().emplace(n, NackEntry(0));
  EXPECT_FALSE(congestion.VeryLargeNackList(list));
  list.entries().emplace(1001, NackEntry(0));
  EXPECT_TRUE(congestion.VeryLargeNackList(list));
  EXPECT_EQ(1, trace.Count("JB Congest: Found very large NACK list", webrtc::kTraceDebug));
  EXPECT_EQ(1, trace.Count("JB Congest: Found very large NACK list", webrtc::kTraceWarning));
}

TEST(VcmNackCongestion, ConsecutiveRuns) {
  struct Row {
    const char* name;
    std::vector<std::pair<uint16_t, int>> ranges;
    bool found;
    uint16_t candidate;
    const char* count_trace;
  };
  // The candidate is the 100th number of the first long enough run: 1000 + 99 = 1099, even if the
  // run goes on. Across the wrap 36 and 71 numbers would make 107, but counting restarts at 0 and
  // ends at 71. The list of 10 is not scanned at all, so it leaves no count trace.
  const std::vector<Row> rows = {
      {"99 in a row", {{1000, 99}}, false, 0, "ConsecutiveNackList: count=99"},
      {"100 in a row", {{1000, 100}}, true, 1099, "ConsecutiveNackList: count=100"},
      {"the first run of 100 wins", {{1000, 150}}, true, 1099, "ConsecutiveNackList: count=100"},
      {"a gap restarts", {{1000, 60}, {1061, 60}}, false, 0, "ConsecutiveNackList: count=60"},
      {"no run across the wrap", {{65500, 36}, {0, 71}}, false, 0, "ConsecutiveNackList: count=71"},
      {"short", {{10, 10}}, false, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtpbase_trace::TraceCapture trace;
    NackCongestion congestion(kTraceId);
    NackList list(kTraceId);
    for (const auto& [first, count] : row.ranges) {
      for (int i = 0; i < count; ++i) list.entries().emplace(static_cast<uint16_t>(first + i), NackEntry(0));
    }
    // Starts away from 0 to show that a search without a result overwrites the candidate with 0.
    uint16_t candidate = 7;
    EXPECT_EQ(row.found, congestion.ConsecutiveNackList(list, &candidate));
    EXPECT_EQ(row.candidate, candidate);
    EXPECT_EQ(row.count_trace != nullptr ? 1 : 0, trace.Count("ConsecutiveNackList: count="));
    if (row.count_trace != nullptr) {
      EXPECT_EQ(1, trace.Count(row.count_trace));
    }
  }
}

TEST(VcmNackCongestion, OffToOnWhenVeryLarge) {
  rtpbase_trace::TraceCapture trace;
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  Counters counters;
  for (uint16_t n = 0; n < 700; n += 2) list.entries().emplace(n, NackEntry(0));
  // 350 entries without a run lead directly to On, and that same poll already suppresses. In these
  // tests the call returns true whenever the state afterwards is not Off.
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 2, 0, ActionsFor(&list, &counters)));
  EXPECT_EQ(webrtc::kNackCongestOn, congestion.state());
  EXPECT_EQ(1, counters.suppressed);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(1, trace.Count("JB Congest: kNackCongestOff -> kNackCongestOn"));
}

TEST(VcmNackCongestion, ProbeThatFails) {
  rtpbase_trace::TraceCapture trace;
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  Counters counters;
  const NackCongestionActions actions = ActionsFor(&list, &counters);
  // 1000 to 1119 is a run but far from 301 entries, so the machine probes: it watches whether the
  // 100th number, 1099, arrives.
  Fill(&list, 1000, 120);

  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
  EXPECT_EQ(webrtc::kNackCongestProbe, congestion.state());
  EXPECT_EQ(1099, congestion.probe_seq_num());
  EXPECT_EQ(0, congestion.probe_timer());
  EXPECT_EQ(1, trace.Count("JB Congest: kNackCongestOff -> kNackCongestProbe. Probe SN 1099"));

  // Requested at most once (the wait count): the timer holds at 1.
  list.entries().at(1099).nack_count = 1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
    EXPECT_EQ(1, congestion.probe_timer());
  }
  EXPECT_EQ(3, trace.Count("JB Congest: kNackCongestProbe. Wait for one Jitter+RTT"));

  // Requested again and still missing: the timer counts to 5, then gives up.
  list.entries().at(1099).nack_count = 2;
  for (uint16_t expected = 2; expected <= 5; ++expected) {
    EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
    EXPECT_EQ(expected, congestion.probe_timer());
  }
  EXPECT_EQ(0, counters.dropped_to_key);
  // The timer already stands at 5, so this poll drops to the next key frame, enters On and clears
  // the probe.
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
  EXPECT_EQ(webrtc::kNackCongestOn, congestion.state());
  EXPECT_EQ(1, counters.dropped_to_key);
  EXPECT_EQ(0, congestion.probe_seq_num());
  EXPECT_EQ(0, congestion.probe_timer());
  EXPECT_EQ(1, trace.Count("JB Congest: Consecutive NACK list retransmit fail", webrtc::kTraceWarning));
}

TEST(VcmNackCongestion, ProbeEndsWithLowRetryCountOrNoRun) {
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  Counters counters;
  const NackCongestionActions actions = ActionsFor(&list, &counters);
  Fill(&list, 1000, 100);
  ASSERT_TRUE(congestion.NackCongestionControl(&list, 4, 1, actions));
  ASSERT_EQ(webrtc::kNackCongestProbe, congestion.state());
  // A run may start a probe with limit 4, but the next poll with the same candidate ends it; with
  // limit 6 the probe goes on, as in ProbeThatFails.
  EXPECT_FALSE(congestion.NackCongestionControl(&list, 4, 1, actions));  // same candidate, limit 4
  EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());

  ASSERT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
  Fill(&list, 2000, 100);  // a new candidate restarts the probe
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 1, actions));
  EXPECT_EQ(2099, congestion.probe_seq_num());
  // Without 2050 the runs are 50 and 49 long, so there is no candidate any more and the probe ends
  // without suppressing anything.
  list.entries().erase(2050);  // the run is broken
  EXPECT_FALSE(congestion.NackCongestionControl(&list, 6, 1, actions));
  EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());
  EXPECT_EQ(0, congestion.probe_seq_num());
  EXPECT_EQ(0, counters.suppressed);
}

TEST(VcmNackCongestion, OnSuppressesFor149Polls) {
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  Counters counters;
  const NackCongestionActions actions = ActionsFor(&list, &counters);
  // These 301 numbers are also one long run, yet the state becomes On and not Probe: the size is
  // checked first.
  Fill(&list, 0, 301);
  ASSERT_TRUE(congestion.NackCongestionControl(&list, 2, 0, actions));  // Off -> On
  // Entering On suppressed once already, which would disturb the count below.
  counters.suppressed = 0;
  for (int step = 1; step <= 149; ++step) {
    if (step == 60) Fill(&list, 0, 400);  // a very large list restarts the count
    ASSERT_TRUE(congestion.NackCongestionControl(&list, 2, 0, actions));
  }
  EXPECT_EQ(webrtc::kNackCongestOn, congestion.state());
  // Step 60 set the timer back to 0, and steps 61 to 149 raised it to 89.
  EXPECT_EQ(89, congestion.suppress_timer());
  // Sixty more polls bring the timer to 149, one short of leaving On.
  for (int step = 90; step < 150; ++step) ASSERT_TRUE(congestion.NackCongestionControl(&list, 2, 0, actions));
  EXPECT_EQ(149 + 60, counters.suppressed);  // every step suppresses, the restart gave 60 more
  // The 150th step leaves On without dropping anything.
  Fill(&list, 10, 5);
  // Five entries are neither a very large list nor a run, so the machine goes to Off, and the list
  // is kept for the caller to request.
  EXPECT_FALSE(congestion.NackCongestionControl(&list, 2, 0, actions));
  EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());
  EXPECT_EQ(149 + 60, counters.suppressed);
  EXPECT_EQ(5u, list.size());
  EXPECT_EQ(0, congestion.suppress_timer());
}

TEST(VcmNackCongestion, OnToProbeWithTimerThree) {
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  Counters counters;
  const NackCongestionActions actions = ActionsFor(&list, &counters);
  Fill(&list, 0, 301);
  ASSERT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  // The list was emptied on entering On, so these 149 polls see no very large list that would
  // restart the timer.
  for (int step = 1; step < 150; ++step) ASSERT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  Fill(&list, 5000, 100);
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  EXPECT_EQ(webrtc::kNackCongestProbe, congestion.state());
  EXPECT_EQ(5099, congestion.probe_seq_num());
  // Coming from On the probe starts at 3 instead of 0, so a list that is still congested is given
  // up after fewer polls.
  EXPECT_EQ(3, congestion.probe_timer());
  EXPECT_EQ(0, congestion.suppress_timer());
  // Requested more often than the wait count: two more polls reach 5, the
  // third gives up.
  list.entries().at(5099).nack_count = 1;
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  EXPECT_EQ(5, congestion.probe_timer());
  EXPECT_TRUE(congestion.NackCongestionControl(&list, 6, 0, actions));
  EXPECT_EQ(webrtc::kNackCongestOn, congestion.state());
  EXPECT_EQ(1, counters.dropped_to_key);
  congestion.Reset();
  EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());
}

TEST(VcmNackCongestion, BrokenStateStartsOver) {
  rtpbase_trace::TraceCapture trace;
  NackCongestion congestion(kTraceId);
  NackList list(kTraceId);
  // 7 is no state of the machine; the poll traces an error, returns false and goes back to Off
  // instead of staying stuck.
  congestion.set_state_for_test(static_cast<webrtc::NackCongestionState>(7));
  EXPECT_FALSE(congestion.NackCongestionControl(&list, 2, 0, {}));
  EXPECT_EQ(webrtc::kNackCongestOff, congestion.state());
  EXPECT_EQ(1, trace.Count("JB Congest: invalid state 7", webrtc::kTraceError));
}

}  // namespace vcmnack_list_test
