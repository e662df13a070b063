// Call transactions: keys, pairing of answers with requests (per stream for
// subscriptions), repeated requests, subscribe_stop, resending after a
// transport change, and the 32 s time-out on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_fixture.h"

namespace calltest {
namespace {

constexpr uint16_t kTransportReq = 0;
constexpr uint16_t kTransportRsp = 1;
constexpr uint16_t kStreamListNotify = 9;
constexpr uint16_t kSubscribe = 12;
constexpr uint16_t kSubscribeStop = 15;
constexpr uint16_t kSdpPubOffer = 17;
constexpr uint16_t kSdpPubAnswer = 18;
constexpr uint16_t kSdpSubOffer = 19;
constexpr uint16_t kSdpSubAnswer = 20;
constexpr uint16_t kCustomMsg = 82;
constexpr uint16_t kAutoAck = 83;

using Ids = std::vector<std::string>;

class CallTsxTest : public CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    tp_ = Transport(kServer);
    hCall_ = ConnectedCall(tp_);
    call_ = RtcCallAt(hCall_);
  }

  // Sends a request as the conference send entry does; returns its key.
  std::string SendRequest(uint16_t type, const std::string& text, const Ids& ids = {}) {
    std::string key;
    EXPECT_EQ(CreateOrFindTsx(call_, type, key, ids), 1);
    EXPECT_EQ(HandleSendTsx(call_, type, key, text.c_str()), 1);
    EXPECT_EQ(TpSend(call_->m_hTransId, text), 0);
    return key;
  }

  bool ReceiveTsx(uint16_t type, const std::string& key, const Ids& ids = {}) {
    return HandleTsx(hCall_, type, 0, key, "received", ids);
  }

  // Answers a received request; returns the key it was sent with ("" for none).
  std::string SendAnswer(uint16_t type, const std::string& text, const Ids& ids = {}) {
    std::string key;
    CreateOrFindTsx(call_, type, key, ids);
    HandleSendTsx(call_, type, key, text.c_str());
    return key;
  }

  rtc_transaction* Tsx(const std::string& key) {
    auto it = call_->m_mapTsx.find(key);
    return it == call_->m_mapTsx.end() ? nullptr : it->second.get();
  }

  int tp_ = -1;
  int hCall_ = -1;
  CRtcCall* call_ = nullptr;
};

TEST_F(CallTsxTest, PeerWithoutTransactionsGetsNone) {
  call_->m_nPeerTsxVer = 0;
  std::string key;
  EXPECT_EQ(CreateOrFindTsx(call_, kTransportReq, key, {}), 0);
  EXPECT_TRUE(key.empty());
  EXPECT_EQ(HandleSendTsx(call_, kTransportReq, key, "req"), 0);
  EXPECT_TRUE(HandleTsx(hCall_, kSdpPubOffer, 0, "k1", "offer"));
  EXPECT_TRUE(HandleTsx(hCall_, kSdpPubOffer, 0, "k1", "offer"));  // a repeat goes up as well
  EXPECT_TRUE(HandleTsx(hCall_, kSdpPubAnswer, 0, "unknown", "answer"));
  EXPECT_TRUE(call_->m_mapTsx.empty());
}

TEST_F(CallTsxTest, MessagesOutsideTransactionsAndEmptyReceivedKeysPass) {
  EXPECT_TRUE(HandleTsx(hCall_, kCustomMsg, 0, "k", "custom"));
  EXPECT_TRUE(HandleTsx(hCall_, kSdpPubOffer, 0, "", "offer"));
  EXPECT_TRUE(call_->m_mapTsx.empty());
  EXPECT_FALSE(HandleTsx(-1, kSdpPubOffer, 0, "k", "offer"));
}

TEST_F(CallTsxTest, KeysAre32CharactersOfTheAlphabetAndDiffer) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string first = RtcNewTsxKey();
  std::string second = RtcNewTsxKey();
  ASSERT_EQ(first.size(), 32u);
  ASSERT_EQ(second.size(), 32u);
  EXPECT_EQ(first.find_first_not_of(alphabet), std::string::npos);
  EXPECT_EQ(second.find_first_not_of(alphabet), std::string::npos);
  EXPECT_NE(first, second);
}

TEST_F(CallTsxTest, RequestIsQueuedUntilItsAnswerComes) {
  const std::string key = SendRequest(kTransportReq, "req");
  ASSERT_EQ(key.size(), 32u);
  rtc_transaction* tsx = Tsx(key);
  ASSERT_NE(tsx, nullptr);
  EXPECT_EQ(tsx->role, UAC);
  EXPECT_EQ(tsx->state, RTC_TSX_STATE_TRYING);
  ASSERT_EQ(call_->m_listSendTsx.size(), 1u);
  EXPECT_EQ(call_->m_listSendTsx.front().tsx, tsx);
  EXPECT_EQ(call_->m_listSendTsx.front().hTransId, tp_);

  EXPECT_TRUE(ReceiveTsx(kTransportRsp, key));
  EXPECT_TRUE(call_->m_mapTsx.empty());
  EXPECT_TRUE(call_->m_listSendTsx.empty());
  // The answer repeated after the transaction ended is not handed up.
  EXPECT_FALSE(ReceiveTsx(kTransportRsp, key));
}

TEST_F(CallTsxTest, RepeatedRequestGoesUpOnceAndGetsTheAnswerAgain) {
  Sent(tp_);
  EXPECT_TRUE(ReceiveTsx(kSdpPubOffer, "offer-key"));
  EXPECT_FALSE(ReceiveTsx(kSdpPubOffer, "offer-key"));
  ASSERT_EQ(call_->m_listFindTsx.size(), 1u);
  EXPECT_EQ(call_->m_listFindTsx.front().wMsgType, kSdpPubOffer);

  EXPECT_EQ(SendAnswer(kSdpPubAnswer, "the answer"), "offer-key");
  EXPECT_TRUE(call_->m_listFindTsx.empty());
  rtc_transaction* tsx = Tsx("offer-key");
  ASSERT_NE(tsx, nullptr);
  EXPECT_EQ(tsx->state, RTC_TSX_STATE_COMPLETED);

  EXPECT_FALSE(ReceiveTsx(kSdpPubOffer, "offer-key"));
  EXPECT_EQ(Sent(tp_), std::vector<std::string>{"the answer"});
  EXPECT_TRUE(call_->m_listFindTsx.empty());  // a repeat waits for no second answer
}

TEST_F(CallTsxTest, AnswerWithUnknownKeyIsDropped) {
  EXPECT_FALSE(ReceiveTsx(kSdpPubAnswer, "never-sent"));
  EXPECT_FALSE(ReceiveTsx(kAutoAck, "never-sent"));
  EXPECT_TRUE(call_->m_mapTsx.empty());
}

TEST_F(CallTsxTest, AnswerWithoutWaitingRequestGoesWithoutKey) {
  EXPECT_EQ(SendAnswer(kSdpPubAnswer, "orphan"), "");
  EXPECT_EQ(SendAnswer(kAutoAck, "ack"), "");
  EXPECT_TRUE(call_->m_mapTsx.empty());
}

TEST_F(CallTsxTest, SubscribeAnswerTakesTheKeyOfItsStream) {
  EXPECT_TRUE(ReceiveTsx(kSubscribe, "key-a", {"A"}));
  EXPECT_TRUE(ReceiveTsx(kSubscribe, "key-b", {"B"}));
  EXPECT_EQ(call_->m_mapSubTsx.size(), 2u);
  EXPECT_EQ(SendAnswer(kSdpSubOffer, "offer-b", {"B"}), "key-b");
  EXPECT_EQ(SendAnswer(kSdpSubOffer, "offer-a", {"A"}), "key-a");

  // Our offers wait for the peer's answers and go out again on a new transport.
  EXPECT_EQ(Tsx("key-b")->state, RTC_TSX_STATE_PROCEEDING);
  EXPECT_EQ(call_->m_listSendTsx.size(), 2u);
  EXPECT_FALSE(ReceiveTsx(kSubscribe, "key-b", {"B"}));  // repeated subscribe: ignored
  EXPECT_TRUE(ReceiveTsx(kSdpSubAnswer, "key-b"));
  EXPECT_EQ(Tsx("key-b"), nullptr);
  EXPECT_EQ(call_->m_mapSubTsx.count("B"), 0u);
  EXPECT_EQ(call_->m_mapSubTsx.count("A"), 1u);
  EXPECT_EQ(call_->m_listSendTsx.size(), 1u);
}

TEST_F(CallTsxTest, SentSubscribeCompletesWithOurAnswerToTheOffer) {
  // The conference send entry keys each stream's transaction itself.
  HandleTsx(hCall_, kSubscribe, 1, "sub+1", "subscribe", Ids{"S1"});
  HandleTsx(hCall_, kSubscribe, 1, "sub+2", "subscribe", Ids{"S2"});
  EXPECT_EQ(call_->m_mapSubTsx.size(), 2u);
  EXPECT_EQ(HandleSendTsx(call_, kSubscribe, "sub+1", "subscribe"), 0);  // not run twice
  EXPECT_EQ(call_->m_listSendTsx.size(), 2u);

  EXPECT_TRUE(ReceiveTsx(kSdpSubOffer, "sub+2"));
  EXPECT_EQ(Tsx("sub+2")->state, RTC_TSX_STATE_PROCEEDING);
  EXPECT_FALSE(ReceiveTsx(kSdpSubOffer, "sub+2"));  // repeated offer
  EXPECT_EQ(SendAnswer(kSdpSubAnswer, "answer-2"), "sub+2");
  EXPECT_EQ(Tsx("sub+2")->state, RTC_TSX_STATE_COMPLETED);
  Sent(tp_);
  EXPECT_FALSE(ReceiveTsx(kSdpSubOffer, "sub+2"));
  EXPECT_EQ(Sent(tp_), std::vector<std::string>{"answer-2"});
  EXPECT_EQ(call_->m_listSendTsx.size(), 1u);  // sub+1 still waits
}

TEST_F(CallTsxTest, SubscribeStopEndsTheListedSubscriptionsOnly) {
  ASSERT_TRUE(ReceiveTsx(kSubscribe, "key-a", {"A"}));
  ASSERT_TRUE(ReceiveTsx(kSubscribe, "key-b", {"B"}));
  ASSERT_TRUE(ReceiveTsx(kSubscribe, "key-c", {"C"}));
  const std::string stop = SendRequest(kSubscribeStop, "stop", {"A", "B", "unknown"});
  EXPECT_EQ(Tsx("key-a"), nullptr);
  EXPECT_EQ(Tsx("key-b"), nullptr);
  ASSERT_NE(Tsx("key-c"), nullptr);
  EXPECT_EQ(call_->m_mapSubTsx.size(), 1u);
  EXPECT_EQ(call_->m_listFindTsx.size(), 1u);  // only C's subscribe still waits for an answer
  EXPECT_NE(Tsx(stop), nullptr);

  // The peer's subscribe_stop ends C the same way.
  EXPECT_TRUE(HandleTsx(hCall_, kSubscribeStop, 0, "peer-stop", "stop", Ids{"C"}));
  EXPECT_EQ(Tsx("key-c"), nullptr);
  EXPECT_TRUE(call_->m_mapSubTsx.empty());
  EXPECT_TRUE(call_->m_listFindTsx.empty());
}

TEST_F(CallTsxTest, NotificationIsAckedAndTheAckCompletesIt) {
  EXPECT_TRUE(ReceiveTsx(kStreamListNotify, "notify-key"));
  EXPECT_TRUE(call_->m_listFindTsx.empty());  // answered by an auto_ack, not looked up
  HandleTsx(hCall_, kAutoAck, 1, "notify-key", "ack");
  EXPECT_EQ(Tsx("notify-key")->state, RTC_TSX_STATE_COMPLETED);

  const std::string key = SendRequest(kStreamListNotify, "our notify");
  EXPECT_TRUE(ReceiveTsx(kAutoAck, key));
  EXPECT_EQ(Tsx(key), nullptr);
}

TEST_F(CallTsxTest, TransportChangeResendsWaitingMessagesInQueueOrder) {
  const int tp5 = Transport(RtcTpAddrFromConn("127.0.0.5", 7961));
  const std::string r1 = SendRequest(kTransportReq, "R1");
  const std::string r2 = SendRequest(kSdpPubOffer, "R2");
  ASSERT_TRUE(ReceiveTsx(kSubscribe, "sub", {"S"}));
  SendAnswer(kSdpSubOffer, "O3", {"S"});  // our offer waits too (Proceeding, UAS)
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "peer-offer"));
  SendAnswer(kSdpPubAnswer, "A4");  // completed: never resent on a transport change
  Sent(tp_);

  call_->SetTransport(tp5);
  EXPECT_EQ(Sent(tp5), (std::vector<std::string>{"R1", "R2", "O3"}));
  for (const TRtcSendTsx& entry : call_->m_listSendTsx) EXPECT_EQ(entry.hTransId, tp5);
  call_->SetTransport(tp5);
  EXPECT_TRUE(Sent(tp5).empty());

  // Lost transport (-1, nothing resent), then the same one again: the
  // entries already name it, so nothing goes twice.
  call_->SetTransport(-1);
  EXPECT_EQ(call_->m_hTransId, -1);
  call_->SetTransport(tp5);
  EXPECT_TRUE(Sent(tp5).empty());

  // An answer ends a request: it is no longer resent.
  EXPECT_TRUE(ReceiveTsx(kTransportRsp, r1));
  call_->SetTransport(tp_);
  EXPECT_EQ(Sent(tp_), (std::vector<std::string>{"R2", "O3"}));
}

TEST_F(CallTsxTest, CompletedTransactionTimesOutAfter32Seconds) {
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "offer-key"));
  SendAnswer(kSdpPubAnswer, "answer");
  rtc_transaction* tsx = Tsx("offer-key");
  ASSERT_NE(tsx, nullptr);
  const WssTimerHandle timer = tsx->timer;
  EXPECT_NE(timer, 0u);

  AdvanceAndSettle(kRtcTsxTimeoutMs - 1);
  ASSERT_NE(Tsx("offer-key"), nullptr);
  AdvanceAndSettle(1);
  EXPECT_EQ(Tsx("offer-key"), nullptr);
  EXPECT_TRUE(call_->m_listSendTsx.empty());
  EXPECT_FALSE(Context()->DelTimer(timer));  // fired once and gone
}

TEST_F(CallTsxTest, TimeOutLeavesTransactionsOfACallNotConnected) {
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "offer-key"));
  SendAnswer(kSdpPubAnswer, "answer");
  call_->m_emCallState = emRtcCallDropping;
  AdvanceAndSettle(kRtcTsxTimeoutMs);
  ASSERT_NE(Tsx("offer-key"), nullptr);
  EXPECT_EQ(Tsx("offer-key")->state, RTC_TSX_STATE_COMPLETED);
  // Clearing the call frees it (and forgets its spent timer) all the same.
  call_->Clear();
  EXPECT_TRUE(call_->m_mapTsx.empty());
}

TEST_F(CallTsxTest, ClearEndsTransactionsAndDeletesTheirTimers) {
  const size_t timers = Context()->TimerCount();
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "k1"));
  SendAnswer(kSdpPubAnswer, "a1");
  ASSERT_TRUE(ReceiveTsx(kTransportReq, "k2"));
  SendAnswer(kTransportRsp, "a2");
  SendRequest(kSdpPubOffer, "pending");
  EXPECT_EQ(Context()->TimerCount(), timers + 2);
  call_->Clear();
  EXPECT_EQ(Context()->TimerCount(), timers);
  EXPECT_TRUE(call_->m_mapTsx.empty());
  EXPECT_TRUE(call_->m_listSendTsx.empty());
  EXPECT_TRUE(call_->m_listFindTsx.empty());
  EXPECT_EQ(call_->m_bUsed, 0);
}

TEST_F(CallTsxTest, TimeOutOfAFreedTransactionDoesNothing) {
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "old"));
  SendAnswer(kSdpPubAnswer, "a-old");
  const uint64_t old_serial = Tsx("old")->serial;
  // The call ends and, once the allocation cursor comes round, its record is
  // taken again by a new call.
  call_->Clear();
  for (int i = 1; i < RtcCallMaxNum(); ++i) ASSERT_EQ(AllocNewCall(20 + i), i);
  ASSERT_EQ(ConnectedCall(tp_, "call-2"), hCall_);
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "old"));
  SendAnswer(kSdpPubAnswer, "a-new");
  rtc_transaction* fresh = Tsx("old");
  ASSERT_NE(fresh, nullptr);

  // A late expiry naming the old transaction finds nothing.
  Unlock();
  OnTsxTimeout(hCall_, old_serial);
  OnTsxTimeout(hCall_ + 1, fresh->serial);  // wrong call: nothing either
  Lock();
  ASSERT_EQ(Tsx("old"), fresh);
  EXPECT_EQ(fresh->state, RTC_TSX_STATE_COMPLETED);

  // Its own expiry still ends it.
  Unlock();
  OnTsxTimeout(hCall_, fresh->serial);
  Lock();
  EXPECT_EQ(Tsx("old"), nullptr);
}

TEST_F(CallTsxTest, TimeOutAfterTeardownFindsNoPool) {
  ASSERT_TRUE(ReceiveTsx(kSdpPubOffer, "k"));
  SendAnswer(kSdpPubAnswer, "a");
  const uint64_t serial = Tsx("k")->serial;
  Unlock();
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  OnTsxTimeout(hCall_, serial);  // no lock, no pool: nothing happens
  EXPECT_EQ(RtcCallAt(hCall_), nullptr);
  TRtcAdapterCfg cfg{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.MaxCallNum = 2;
  cfg.MaxRegNum = 2;
  cfg.LogCallBack = [](const char*, uint32_t) {};
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  Lock();
}

}  // namespace
}  // namespace calltest
