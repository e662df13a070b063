// The transaction state machine, run as exchanges: each row creates a
// transaction in a role and feeds it events, checking after each event the
// action bits, the state and the text kept for resending.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "transaction.h"

namespace {

constexpr uint16_t kTransportReq = 0;
constexpr uint16_t kTransportRsp = 1;
constexpr uint16_t kSubscribe = 12;
constexpr uint16_t kSdpPubOffer = 17;
constexpr uint16_t kSdpPubAnswer = 18;
constexpr uint16_t kSdpSubOffer = 19;
constexpr uint16_t kSdpSubAnswer = 20;
constexpr uint16_t kAutoAck = 83;

constexpr int32_t kNull = RTC_TSX_STATE_NULL;
constexpr int32_t kTrying = RTC_TSX_STATE_TRYING;
constexpr int32_t kProceeding = RTC_TSX_STATE_PROCEEDING;
constexpr int32_t kCompleted = RTC_TSX_STATE_COMPLETED;
constexpr int32_t kTerminated = RTC_TSX_STATE_TERMINATED;

struct Step {
  int32_t event;
  uint16_t msg;
  const char* text;  // TX_MSG: the text sent
  uint32_t bits;
  int32_t state;
  const char* last;  // the last sent text after the step
  int32_t forced = -1;  // state set by the owner before the event, as the time-out does
};

struct Exchange {
  const char* name;
  int bSend;
  std::vector<Step> steps;
};

const std::vector<Exchange>& Exchanges() {
  static const std::vector<Exchange> rows = {
      {"request_answered_by_peer",
       1,
       {{TX_MSG, kTransportReq, "req", 0x010, kTrying, "req"},
        {RX_MSG, kTransportRsp, nullptr, 0x026, kTerminated, ""}}},
      {"subscribe_sent",
       1,
       {{TX_MSG, kSubscribe, "sub", 0x010, kTrying, "sub"},
        {RX_MSG, kSdpSubOffer, nullptr, 0x022, kProceeding, ""},
        {RX_MSG, kSdpSubOffer, nullptr, 0x040, kProceeding, ""},
        {TX_MSG, kSdpSubAnswer, "ans", 0x008, kCompleted, "ans"},
        {RX_MSG, kSdpSubOffer, nullptr, 0x041, kCompleted, "ans"},
        {TIMER, 0, nullptr, 0x004, kTerminated, "ans", kTerminated}}},
      {"request_received",
       0,
       {{RX_MSG, kSdpPubOffer, nullptr, 0x002, kTrying, ""},
        {RX_MSG, kSdpPubOffer, nullptr, 0x040, kTrying, ""},
        {TX_MSG, kSdpPubAnswer, "ans", 0x008, kCompleted, "ans"},
        {RX_MSG, kSdpPubOffer, nullptr, 0x041, kCompleted, "ans"},
        {TIMER, 0, nullptr, 0x004, kTerminated, "ans", kTerminated}}},
      {"subscribe_received",
       0,
       {{RX_MSG, kSubscribe, nullptr, 0x002, kTrying, ""},
        {TX_MSG, kSdpSubOffer, "offer", 0x010, kProceeding, "offer"},
        {RX_MSG, kSubscribe, nullptr, 0x040, kProceeding, "offer"},
        {TRANSPORT_CHANGED, 0, nullptr, 0x001, kProceeding, "offer"},
        {RX_MSG, kSdpSubAnswer, nullptr, 0x026, kTerminated, ""}}},
      {"notification_sent_acked",
       1,
       {{TX_MSG, 6, "notify", 0x010, kTrying, "notify"},
        {TRANSPORT_CHANGED, 0, nullptr, 0x001, kTrying, "notify"},
        {RX_MSG, kAutoAck, nullptr, 0x026, kTerminated, ""}}},
      {"trying_uac_ignores_tx_and_timer",
       1,
       {{TX_MSG, kTransportReq, "first", 0x010, kTrying, "first"},
        {TX_MSG, kTransportReq, "second", 0, kTrying, "first"},
        {TIMER, 0, nullptr, 0, kTrying, "first"},
        {USER, 0, nullptr, 0, kTrying, "first"},
        {UNIDENTIFIED, 0, nullptr, 0, kTrying, "first"}}},
      {"null_other_event_moves_to_trying",
       1,
       {{USER, 0, nullptr, 0, kTrying, ""},
        {TRANSPORT_CHANGED, 0, nullptr, 0x400, kTrying, ""}}},
      {"proceeding_uac_no_resend_on_tp_change",
       1,
       {{TX_MSG, kSubscribe, "sub", 0x010, kTrying, "sub"},
        {RX_MSG, kSdpSubOffer, nullptr, 0x022, kProceeding, ""},
        {TRANSPORT_CHANGED, 0, nullptr, 0, kProceeding, ""},
        {TIMER, 0, nullptr, 0, kProceeding, ""}}},
      {"trying_uas_other_events",
       0,
       {{RX_MSG, kTransportReq, nullptr, 0x002, kTrying, ""},
        {TRANSPORT_CHANGED, 0, nullptr, 0, kTrying, ""},
        {TIMER, 0, nullptr, 0, kTrying, ""}}},
      {"proceeding_uas_tp_change_without_text",
       0,
       {{RX_MSG, kSubscribe, nullptr, 0x002, kTrying, ""},
        {TX_MSG, kSdpSubOffer, nullptr, 0x010, kProceeding, ""},
        {TRANSPORT_CHANGED, 0, nullptr, 0x400, kProceeding, ""},
        {TIMER, 0, nullptr, 0, kProceeding, ""}}},
      {"completed_other_events_do_nothing",
       0,
       {{RX_MSG, kTransportReq, nullptr, 0x002, kTrying, ""},
        {TX_MSG, kTransportRsp, "rsp", 0x008, kCompleted, "rsp"},
        {TX_MSG, kTransportRsp, "rsp2", 0x008, kCompleted, "rsp"},
        {TRANSPORT_CHANGED, 0, nullptr, 0, kCompleted, "rsp"},
        {TIMER, 0, nullptr, 0, kCompleted, "rsp"}}},
      {"terminated_by_user",
       0,
       {{RX_MSG, kTransportReq, nullptr, 0x002, kTrying, ""},
        {USER, 0, nullptr, 0x024, kTerminated, "", kTerminated}}},
      {"terminated_refuses_other_events",
       1,
       {{TX_MSG, kTransportReq, "req", 0x010, kTrying, "req"},
        {RX_MSG, kTransportRsp, nullptr, 0x026, kTerminated, ""},
        {TX_MSG, kTransportReq, "again", 0x400, kTerminated, ""},
        {TRANSPORT_CHANGED, 0, nullptr, 0x400, kTerminated, ""},
        {UNIDENTIFIED, 0, nullptr, 0x400, kTerminated, ""},
        {RX_MSG, kTransportRsp, nullptr, 0x004, kTerminated, ""},
        {TIMER, 0, nullptr, 0x004, kTerminated, ""}}},
  };
  return rows;
}

class TransactionExchangeTest : public ::testing::TestWithParam<Exchange> {};

TEST_P(TransactionExchangeTest, StepsGiveBitsStateAndKeptText) {
  const Exchange& exchange = GetParam();
  std::unique_ptr<rtc_transaction> tsx;
  ASSERT_EQ(rtc_tsx_create(&tsx, exchange.bSend, "branch"), 0);
  ASSERT_NE(tsx, nullptr);
  EXPECT_EQ(tsx->role, exchange.bSend ? UAC : UAS);
  EXPECT_EQ(tsx->state, kNull);
  EXPECT_EQ(tsx->key, "branch");
  for (size_t i = 0; i < exchange.steps.size(); ++i) {
    const Step& step = exchange.steps[i];
    SCOPED_TRACE(testing::Message() << exchange.name << " step " << i << " event "
                                    << RtcTsxEventName(step.event));
    if (step.forced >= 0) rtc_tsx_set_state(tsx.get(), step.forced);
    rtc_event event;
    event.emEventId = step.event;
    event.wMsgType = step.msg;
    event.pchMsg = step.text;
    EXPECT_EQ(rtc_tsx_run(tsx.get(), &event), step.bits);
    EXPECT_STREQ(RtcTsxStateName(tsx->state), RtcTsxStateName(step.state));
    EXPECT_EQ(tsx->lastTx, step.last);
  }
}

INSTANTIATE_TEST_SUITE_P(Exchanges, TransactionExchangeTest, ::testing::ValuesIn(Exchanges()),
                         [](const ::testing::TestParamInfo<Exchange>& info) { return std::string(info.param.name); });

TEST(TransactionStateTest, StatesNeverGoBack) {
  std::unique_ptr<rtc_transaction> tsx;
  ASSERT_EQ(rtc_tsx_create(&tsx, 1, "k"), 0);
  rtc_tsx_set_state(tsx.get(), kCompleted);
  const rtc_tsx_handler completed = tsx->handler;
  rtc_tsx_set_state(tsx.get(), kTrying);
  EXPECT_EQ(tsx->state, kCompleted);
  EXPECT_EQ(tsx->handler, completed);
  rtc_tsx_set_state(tsx.get(), kCompleted);  // the same state again is allowed
  EXPECT_EQ(tsx->state, kCompleted);
}

TEST(TransactionStateTest, HandlersFollowRoleAndState) {
  std::unique_ptr<rtc_transaction> uac, uas;
  rtc_tsx_create(&uac, 1, "a");
  rtc_tsx_create(&uas, 0, "b");
  EXPECT_EQ(uac->handler, &rtc_tsx_on_state_null);
  EXPECT_EQ(uas->handler, &rtc_tsx_on_state_null);
  rtc_tsx_set_state(uac.get(), kTrying);
  rtc_tsx_set_state(uas.get(), kTrying);
  EXPECT_EQ(uac->handler, &rtc_tsx_on_state_trying_uac);
  EXPECT_EQ(uas->handler, &rtc_tsx_on_state_trying_uas);
  rtc_tsx_set_state(uac.get(), kProceeding);
  rtc_tsx_set_state(uas.get(), kProceeding);
  EXPECT_EQ(uac->handler, &rtc_tsx_on_state_proceeding_uac);
  EXPECT_EQ(uas->handler, &rtc_tsx_on_state_proceeding_uas);
  rtc_tsx_set_state(uas.get(), kTerminated);
  EXPECT_EQ(uas->handler, &rtc_tsx_on_state_terminated);
}

TEST(TransactionStateTest, EveryTransactionHasItsOwnSerial) {
  std::unique_ptr<rtc_transaction> a, b;
  rtc_tsx_create(&a, 1, "same");
  rtc_tsx_create(&b, 1, "same");
  EXPECT_NE(a->serial, 0u);
  EXPECT_NE(a->serial, b->serial);
}

TEST(TransactionStateTest, ClearLeavesNothingBehind) {
  std::unique_ptr<rtc_transaction> tsx;
  rtc_tsx_create(&tsx, 0, "key");
  tsx->checkId = "stream";
  rtc_event event;
  event.emEventId = RX_MSG;
  rtc_tsx_run(tsx.get(), &event);
  event.emEventId = TX_MSG;
  event.pchMsg = "answer";
  rtc_tsx_run(tsx.get(), &event);
  rtc_tsx_clear(tsx.get());
  EXPECT_EQ(tsx->state, kNull);
  EXPECT_EQ(tsx->handler, nullptr);
  EXPECT_TRUE(tsx->key.empty());
  EXPECT_TRUE(tsx->checkId.empty());
  EXPECT_TRUE(tsx->lastTx.empty());
  EXPECT_EQ(rtc_tsx_run(tsx.get(), &event), static_cast<uint32_t>(emError));
}

}  // namespace
