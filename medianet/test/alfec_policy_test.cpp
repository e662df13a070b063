// The FEC send policy: per-receiver loss states and the start policy, on a
// driven clock (the send timer's policy step that feeds them is the
// webrtc_rtp packetizer's, tested with it).

#include <gtest/gtest.h>

#include <vector>

#include "source/adapter/mnet_nadp.h"
#include "source/packetizer/rtp_alfec.h"
#include "test/alfec_enc_kit.h"

namespace alfec_policy_test {

// Reports receivers' loss and round-trip times to an encoder and checks the loss state it keeps
// for each, then whether it starts. Time is an argument in milliseconds, so 90-second waits cost
// nothing. update_send_remote has to come before update_send_policy, because it refreshes the
// states and the candidate and decodable counts that the start decision uses. The force-start and
// multi-point switches are shared by the whole process, so the fixture restores them after each
// test.
constexpr u64 kDecodable = 0x20000000ull << 32;  // capability class 1
constexpr u64 kAudioSender = 0x80000000ull << 32;

// The defaults describe a decodable receiver whose round trip of 150 lies above the limit of 120,
// so with some loss it is a candidate for FEC. Pass a shorter rtt to rule it out.
mnet_send_receiver_t Rx(u32 ssrc, u8 loss, u16 rtt = 150, u64 cap = kDecodable) {
  return mnet_send_receiver_t{ssrc, cap, loss, 1, rtt};
}

// The process-wide switches, put back to their start values afterwards.
class AlfecPolicy : public alfec_enc_kit::AlfecTest {
 protected:
  // gtest runs this after a failed assertion too, so a broken case cannot leave its switches to
  // the next test.
  void TearDown() override {
    mnaf_fs(1);
    mnaf_mp(1, 1);
    alfec_enc_kit::AlfecTest::TearDown();
  }
};

// Loss in percent as a receiver report's fraction (rounded up so that
// fraction * 100 / 255 gives the percent back).
u8 Frac(u32 pct) { return static_cast<u8>((pct * 255 + 99) / 100); }

// States are 0 quiet, 1 light, 2 heavy. A rise shows at once, a fall needs more than 90 s since
// the last report that backed the state. Light loss at 50000 still holds at 140000 and ends at
// 140001. After heavy loss with no light report since, the state falls straight to 0. A fraction
// of 1 is 0 percent in whole numbers, yet counts as light.
TEST_F(AlfecPolicy, LossStatesFollowTheTransitionTable) {
  struct Round {
    u64 at_ms;
    u8 loss;
    s32 state;
  };
  struct Case {
    const char* name;
    std::vector<Round> rounds;
  };
  // drop_rate 5: light up to 7 %, heavy above.
  const std::vector<Case> cases = {
      {"5 % is light, 8 % heavy", {{1000, Frac(5), 1}, {2000, Frac(8), 2}}},
      {"light back to quiet after 90 s",
       {{1000, Frac(3), 1}, {50000, Frac(2), 1}, {140000, 0, 1}, {140001, 0, 0}}},
      {"heavy falls to light 90 s after the last heavy report",
       {{1000, Frac(20), 2}, {60000, Frac(20), 2}, {100000, Frac(3), 2}, {150001, Frac(3), 1}}},
      {"heavy and quiet with no loss goes to 0", {{1000, Frac(20), 2}, {91000, 0, 2}, {91001, 0, 0}}},
      {"one lost packet in 255 still counts", {{1000, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new encoder per case keeps histories apart; the rounds within a case share it, since a
    // state depends on earlier reports.
    rtp_alfec_encoder enc(1, false, &pool_);
    for (const Round& r : c.rounds) {
      mnet_send_receiver_t rx = Rx(77, r.loss);
      ASSERT_EQ(enc.update_send_remote(r.at_ms, 1, &rx), 0);
      ASSERT_EQ(enc.remotes().count(77), 1u);
      EXPECT_EQ(enc.remotes().at(77).fec_state, r.state) << "at " << r.at_ms;
    }
  }
}

TEST_F(AlfecPolicy, StartPolicyTable) {
  // fs, mp and decodable_only set the process-wide switches; audio and force_start shape the
  // encoder and its parameters.
  struct Case {
    const char* name;
    s32 fs, mp, decodable_only;
    bool audio;
    u32 force_start;
    std::vector<mnet_send_receiver_t> rx;
    bool started;
  };
  // (5 * 255 + 99) / 100 = 13, and 13 * 100 / 255 gives 5 again, which is light at a drop_rate of
  // 5.
  const u8 light = Frac(5);
  // Without a forced start, the share of candidates decides. Among decodable receivers 1 of 2 is
  // enough; counted over all four, 1 is too few and 2 are enough. The force-start switch does not
  // carry audio: that still needs its candidate.
  const std::vector<Case> cases = {
      {"one candidate (rtt 150 > 120)", 0, 1, 1, false, 0, {Rx(1, light, 150)}, true},
      {"rtt 120 is no candidate", 0, 1, 1, false, 0, {Rx(1, light, 120)}, false},
      {"force start switch, one decodable, no loss", 1, 1, 1, false, 0, {Rx(1, 0, 10)}, true},
      {"force start switch, one receiver of another class", 1, 1, 1, false, 0, {Rx(1, 0, 10, kAudioSender)}, false},
      {"force start switch, two receivers", 1, 1, 1, false, 0, {Rx(1, 0, 10, 0), Rx(2, 0, 10, 0)}, true},
      {"audio with a non-candidate stays stopped", 1, 1, 1, true, 0, {Rx(1, 0, 10)}, false},
      {"audio with its one candidate", 1, 1, 1, true, 0, {Rx(1, light, 200)}, true},
      {"force_start parameter", 0, 1, 1, false, 1, {Rx(1, 0, 10)}, true},
      {"decodable only: 1 of 2 decodable candidates", 0, 1, 1, false, 0,
       {Rx(1, light, 200), Rx(2, 0, 10), Rx(3, 0, 10, 0), Rx(4, 0, 10, 0)}, true},
      {"all receivers: 1 of 4 is too few", 0, 1, 0, false, 0,
       {Rx(1, light, 200), Rx(2, 0, 10), Rx(3, 0, 10, 0), Rx(4, 0, 10, 0)}, false},
      {"all receivers: 2 of 4", 0, 1, 0, false, 0,
       {Rx(1, light, 200), Rx(2, light, 200), Rx(3, 0, 10, 0), Rx(4, 0, 10, 0)}, true},
      {"multi-point off, two receivers", 1, 0, 1, false, 0, {Rx(1, light, 200), Rx(2, light, 200)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mnaf_fs(c.fs);
    mnaf_mp(c.mp, c.decodable_only);
    rtp_alfec_encoder enc(1, c.audio, &pool_);
    mnet_alfec_param_t p = c.audio ? kAlfecAudioDefaults : kAlfecVideoDefaults;
    p.force_start = c.force_start;
    // Set for both kinds, so that the same loss fraction means light in audio and video cases.
    p.drop_rate = 5;
    ASSERT_EQ(enc.set_param(&p), 0);
    const u32 n = static_cast<u32>(c.rx.size());
    enc.update_send_remote(1000, n, c.rx.data());
    enc.update_send_policy(n, c.rx.data());
    EXPECT_EQ(enc.started(), c.started);
  }
}

// With multi-point off, having seen two receivers blocks the start even after one leaves, and
// reset lifts that.
TEST_F(AlfecPolicy, MultiPointOffHoldsUntilResetAndAnEmptyRoundKeepsTheCounts) {
  mnaf_fs(1);
  mnaf_mp(0, 1);
  rtp_alfec_encoder enc(1, false, &pool_);
  std::vector<mnet_send_receiver_t> two = {Rx(1, Frac(5)), Rx(2, Frac(5))};
  enc.update_send_remote(1000, 2, two.data());
  enc.update_send_policy(2, two.data());
  EXPECT_FALSE(enc.started());
  // The map follows the latest report: receiver 2 is missing from it and is removed.
  enc.update_send_remote(6000, 1, two.data());  // one left
  EXPECT_EQ(enc.remotes().size(), 1u);
  enc.update_send_policy(1, two.data());
  EXPECT_FALSE(enc.started()) << "two receivers were once reported";
  enc.reset();
  enc.update_send_remote(11000, 1, two.data());
  enc.update_send_policy(1, two.data());
  EXPECT_TRUE(enc.started());
  // An empty round empties the map, the counts stay as they were.
  mnaf_fs(0);
  enc.update_send_remote(16000, 1, two.data());
  EXPECT_EQ(enc.candidate(), 1u);
  // A null list is accepted with a count of 0.
  enc.update_send_remote(21000, 0, nullptr);
  EXPECT_TRUE(enc.remotes().empty());
  EXPECT_EQ(enc.candidate(), 1u);
  EXPECT_EQ(enc.decodable(), 1u);
  // The decision rests on the kept counts, not on the empty list, so a round without reports does
  // not stop FEC.
  enc.update_send_policy(0, nullptr);
  EXPECT_TRUE(enc.started()) << "one candidate of n = decodable = 1";
}

TEST_F(AlfecPolicy, SendStatusReportsTheStatesOfKnownReceivers) {
  rtp_alfec_encoder enc(1, false, &pool_);
  std::vector<mnet_send_receiver_t> rx = {Rx(10, Frac(5)), Rx(20, Frac(30))};
  enc.update_send_remote(1000, 2, rx.data());
  // Asked in another order than reported, so answers must be matched by ssrc. The -1 is no real
  // state and shows which entries were written.
  mnet_send_fec_remote_state_t states[3] = {{20, -1}, {10, -1}, {99, -1}};
  // The 9s are filler; started has to be overwritten with 0.
  mnet_send_fec_status_t st{3, states, 9, 9};
  EXPECT_EQ(enc.get_send_status(&st), 0);
  EXPECT_EQ(states[0].state, 2);
  EXPECT_EQ(states[1].state, 1);
  EXPECT_EQ(states[2].state, -1) << "unknown receivers are left alone";
  EXPECT_EQ(st.started, 0u);
  st.remotes = nullptr;
  // A missing list is an error while num is 3, but not once num is 0.
  EXPECT_EQ(enc.get_send_status(&st), -3);
  st.num = 0;
  EXPECT_EQ(enc.get_send_status(&st), 0);
  EXPECT_EQ(enc.get_send_status(nullptr), -3);
}

}  // namespace alfec_policy_test
