// Registrations, client role, without a network: the registration's
// transport is a record in the connecting state, so everything the
// registration sends waits in its queue, where the test reads it; the
// server's answers go straight into ProcessingRegMsg.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "adapter_state.h"
#include "call.h"
#include "register.h"
#include "rtc_digest.h"
#include "rtc_log.h"
#include "transport.h"
#include "transport_client.h"

namespace {

// One registration up-call, kept for checks after the call has returned. The callback receives
// only a pointer and a length, so the bytes are copied into record.
struct UpCall {
  int hAppReg;
  int hReg;
  uint16_t wMsgType;
  std::vector<uint8_t> record;
  // Reads the bytes back as the record type the test expects. A size mismatch fails the test, and
  // the copy is limited to the smaller of the two sizes, so neither buffer is overrun. T has to be
  // a plain struct, since it is filled by memcpy.
  template <class T>
  T As() const {
    T value{};
    EXPECT_EQ(record.size(), sizeof(T));
    std::memcpy(&value, record.data(), std::min(record.size(), sizeof(T)));
    return value;
  }
};

// Fixture with small pools, a recorded up-call list and one transport to the server. A test
// usually calls Register, reads the queued request through Sent, hands in an answer with Feed, and
// then checks the queue, upcalls_ and the registration record.
class RegisterFlowTest : public ::testing::Test {
 protected:
  // The configuration is global, so it is saved before being changed and put back in TearDown. The
  // pools and the callback must be in place before OpenServerTransport, which takes a record from
  // the transport pool.
  void SetUp() override {
    saved_cfg_ = g_tRtcAdapter.tCfg;
    g_tRtcAdapter.tCfg.MaxRegNum = 8;
    g_tRtcAdapter.tCfg.MaxCallNum = 4;
    RtcRegPoolInit(8);
    RtcCallPoolInit(4);
    RtcTransportPoolInit(8);
    // The callback captures this fixture, so TearDown has to remove it before the fixture is gone.
    // The pools are destroyed first, while the callback and upcalls_ still exist.
    g_tRtcAdapter.m_fnRegCallBack = [this](int hAppReg, int hReg, uint16_t type, const uint8_t* buf, uint16_t len) {
      upcalls_.push_back({hAppReg, hReg, type, std::vector<uint8_t>(buf, buf + len)});
      // Stands for the network: the next send finds a (connecting) transport.
      if (type == emRtcRegTransportLost && reopen_on_loss_) OpenServerTransport();
      return 0;
    };
    OpenServerTransport();
  }

  void TearDown() override {
    RtcTransportPoolDestroy();
    RtcCallPoolDestroy();
    RtcRegPoolDestroy();
    g_tRtcAdapter.m_fnRegCallBack = nullptr;
    g_tRtcAdapter.tCfg = saved_cfg_;
  }

  // A transport to the server that is still connecting (its client has no
  // context, so nothing is ever connected).
  void OpenServerTransport() {
    ASSERT_EQ(AllocNewTransport(&tp_), 0);
    CRtcTransport* tp = RtcTransportAt(tp_);
    tp->m_pcClient = RtcTpNewClient();
    tp->m_pcClient->m_hTransId = tp_;
    tp->m_emTransState = emConnecting;
    tp->m_tDstAddr = server_;
    ASSERT_EQ(AddTransportHash(server_, tp_), 0);
  }

  // Despite its name, the argument only sets the registered name; the user id and credential used
  // for the digest stay the same. The server address equals the key of the transport opened by the
  // fixture.
  TRtcRegReq Request(const char* algorithm_user = "alice") const {
    TRtcRegReq req{};
    std::snprintf(req.m_achCallId, sizeof(req.m_achCallId), "%s", "reg-callid-1");
    req.m_wRegNameNum = 1;
    std::snprintf(req.m_achRegName, sizeof(req.m_achRegName), "%s", algorithm_user);
    req.m_wRegAddrNum = 1;
    req.m_tRegAddr = local_;
    req.m_tServerAddr = server_;
    req.m_nExpires = 3600;
    req.m_emScheme = emRtcAuthSchemeDigest;
    std::snprintf(req.m_achUserId, sizeof(req.m_achUserId), "%s", "alice");
    std::snprintf(req.m_achCredential, sizeof(req.m_achCredential), "%s", "s3cret");
    return req;
  }

  // Handle 77 stands for the application's own handle, which must come back as hAppReg in the
  // up-calls. On return one register_req is waiting in the queue.
  int Register() {
    const int hReg = AllocNewRegister(77);
    EXPECT_GE(hReg, 0);
    EXPECT_EQ(OnRegisterReqMsg(hReg, Request()), 0);
    return hReg;
  }

  // Gives the live queue of the current transport, not a copy, so clear() really empties it. Call
  // it again after tp_ changes instead of keeping the reference.
  std::deque<std::string>& Sent() { return RtcTransportAt(tp_)->m_queSend; }

  static Json::Value Parse(const std::string& text) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
    return root;
  }

  // A register_rsp as the server writes it.
  static std::string RegisterRsp(const char* reason, const std::string& auth = "") {
    std::string text = R"({"callid":"reg-callid-1","data":{)";
    if (!auth.empty()) text += R"("auth":)" + auth + ",";
    text += R"("expires":3600,"reason":")" + std::string(reason) +
            R"(","regaddr":[{"ip":"192.168.1.20","port":5060}],"regname":[{"name":"alice"}]},)"
            R"("from":"alice@192.168.1.20:5060","msgid":"register_rsp","to":""})" "\n";
    return text;
  }

  // The stale flag is written as a JSON boolean, not as text. The nonce and algorithm are inserted
  // unescaped, so they must not contain quotes or backslashes.
  static std::string Challenge(const char* nonce, const char* algorithm = "md5", bool stale = false) {
    return std::string(R"({"algorithm":")") + algorithm + R"(","nonce":")" + nonce +
           R"(","opaque":"op4que","qop":"auth","realm":"rtc.example","scheme":1,"stale":)" +
           (stale ? "true" : "false") + "}";
  }

  // The header is filled in here and not parsed from the text, so even a broken body reaches
  // ProcessingRegMsg. The result is 0 for a handled answer and also for one ignored as too late;
  // malformed text gives -1.
  int Feed(int hReg, const std::string& text, uint16_t type = emRtcRegisterRsp) {
    TMsgHeader header;
    header.m_strGuid = "reg-callid-1";
    header.m_strMsgId = type == emRtcRegisterRsp ? "register_rsp" : "unregister_rsp";
    header.m_strFrom = "alice@192.168.1.20:5060";
    return ProcessingRegMsg(text.data(), static_cast<uint32_t>(text.size()), header, hReg, type, tagReceivedAddrs{});
  }

  // The digest the server expects for a challenge answer.
  static std::string Expected(const Json::Value& auth, bool md5) {
    auto h = [md5](const std::string& s) { return md5 ? RtcMd5Hex(s) : RtcSm3Hex(s); };
    const std::string ha1 = h("alice:" + auth["realm"].asString() + ":s3cret");
    const std::string ha2 = h("register_req:" + auth["uri"].asString());
    return h(ha1 + ":" + auth["nonce"].asString() + ":" + auth["nc"].asString() + ":" + auth["cnonce"].asString() +
             ":" + auth["qop"].asString() + ":" + ha2);
  }

  TRtcAdapterCfg saved_cfg_{};
  int tp_ = -1;
  tagPFC_IPADDR server_ = RtcTpAddrFromConn("127.0.0.1", 7961);
  tagPFC_IPADDR local_ = RtcTpAddrFromConn("192.168.1.20", 5060);
  std::vector<UpCall> upcalls_;
  // Off by default, so that a lost transport leaves the registration without a connection; a test
  // turns it on when a send has to succeed right after the loss.
  bool reopen_on_loss_ = false;
};

// Marks the server transport as used by something else, so that it stays
// (with its queue) when a registration ends.
void KeepTransport(int hTransId) { RtcTransportAt(hTransId)->m_setReg.insert(7); }

TEST_F(RegisterFlowTest, ChallengeAnsweredOnceThenRegistered) {
  struct Case {
    const char* algorithm;
    bool md5;
  };
  // The whole exchange runs once for each hash, and c.md5 tells Expected which one to compute.
  for (const Case c : {Case{"md5", true}, Case{"sm3", false}}) {
    SCOPED_TRACE(c.algorithm);
    Sent().clear();
    upcalls_.clear();
    const int hReg = Register();
    // Fatal, since the next line reads the first element. The first request only names the digest
    // scheme; it carries no auth object, because no nonce has been received yet.
    ASSERT_EQ(Sent().size(), 1u);
    const Json::Value first = Parse(Sent()[0]);
    EXPECT_EQ(first["msgid"].asString(), "register_req");
    EXPECT_EQ(first["callid"].asString(), "reg-callid-1");
    EXPECT_EQ(first["cseq"].asInt(), 1);
    EXPECT_EQ(first["from"].asString(), "alice@192.168.1.20:5060");
    EXPECT_EQ(first["to"].asString(), "alice@127.0.0.1:7961");
    EXPECT_EQ(first["data"]["regscheme"].asString(), "digest");
    EXPECT_FALSE(first["data"].isMember("auth"));
    // Searches the raw text and not one field, so the credential is caught wherever it might
    // appear.
    EXPECT_EQ(Sent()[0].find("s3cret"), std::string::npos);

    ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n0nce-1", c.algorithm))), 0);
    EXPECT_TRUE(upcalls_.empty()) << "a challenge is not handed up";
    ASSERT_EQ(Sent().size(), 2u);
    const Json::Value answer = Parse(Sent()[1]);
    EXPECT_EQ(answer["msgid"].asString(), "register_req");
    // The answer to a challenge has neither cseq nor regscheme, which sets it apart from a new
    // request. It uses up no number either: in RefreshIsChallengedAgain the request is 1, its
    // challenge answer has none, and the refresh is 2.
    EXPECT_FALSE(answer.isMember("cseq"));
    EXPECT_FALSE(answer["data"].isMember("regscheme"));
    const Json::Value& auth = answer["data"]["auth"];
    EXPECT_EQ(auth["scheme"].asString(), "digest");
    EXPECT_EQ(auth["username"].asString(), "alice");
    EXPECT_EQ(auth["realm"].asString(), "rtc.example");
    EXPECT_EQ(auth["nonce"].asString(), "n0nce-1");
    EXPECT_EQ(auth["opaque"].asString(), "op4que");
    // The digest uri is the server's address without the port, unlike the to field of the first
    // request, which ends in :7961.
    EXPECT_EQ(auth["uri"].asString(), "127.0.0.1");
    EXPECT_EQ(auth["algorithm"].asString(), c.algorithm);
    EXPECT_EQ(auth["nc"].asString(), "00000001");
    // Only the length can be checked directly, as the value is the client's choice; its content is
    // covered by the response check below.
    EXPECT_EQ(auth["cnonce"].asString().size(), 32u);
    EXPECT_EQ(auth["response"].asString(), Expected(auth, c.md5));
    EXPECT_EQ(RtcRegAt(hReg)->emState, emRtcRegChallenged);

    ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
    ASSERT_EQ(upcalls_.size(), 1u);
    EXPECT_EQ(upcalls_[0].hAppReg, 77);
    EXPECT_EQ(upcalls_[0].wMsgType, emRtcRegisterRsp);
    EXPECT_EQ(upcalls_[0].As<TRtcRegRsp>().m_emResult, emRtcAuthSuccess);
    EXPECT_EQ(RtcRegAt(hReg)->emState, emRtcRegRegistered);
    // The next pass registers under the same call id, so the record of this one is dropped first.
    RtcRegDrop(hReg);
  }
}

// A second challenge is answered only if it is marked stale and also brings a new nonce. The three
// cases each miss at least one of these conditions, so each must end the registration.
TEST_F(RegisterFlowTest, RepeatedChallengeEndsAsAuthFailed) {
  struct Case {
    const char* name;
    const char* nonce;
    bool stale;
  };
  const Case cases[] = {
      {"same nonce", "n0nce-1", false},
      {"new nonce, not stale", "n0nce-2", false},
      {"same nonce, stale", "n0nce-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sent().clear();
    upcalls_.clear();
    // The queue is checked after the registration has ended, so the transport has to outlive it in
    // each pass.
    KeepTransport(tp_);
    const int hReg = Register();
    ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n0nce-1"))), 0);
    ASSERT_EQ(Sent().size(), 2u);
    ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge(c.nonce, "md5", c.stale))), 0);
    EXPECT_EQ(Sent().size(), 2u) << "the second challenge is not answered";
    ASSERT_EQ(upcalls_.size(), 1u);
    EXPECT_EQ(upcalls_[0].wMsgType, emRtcRegisterRsp);
    // The server's text still says Need Auth, but the application is told that authentication
    // failed, since no further answer will be tried.
    EXPECT_EQ(upcalls_[0].As<TRtcRegRsp>().m_emResult, emRtcAuthFailed);
    EXPECT_FALSE(RtcRegAt(hReg)->IsUsed());
    // Besides the record being free, the call id must no longer lead to it, or a late answer could
    // be matched to a finished registration.
    int found = -1;
    EXPECT_FALSE(FindRegister("reg-callid-1", &found));
  }
}

// The queue holds two messages after the first challenge: the request and its answer. Nonces n-1
// to n-3 each add one, giving 3, 4 and 5; n-4 adds none and ends in emRtcAuthFailed, so three
// stale challenges in a row are the limit.
TEST_F(RegisterFlowTest, StaleChallengeWithNewNonceIsAnsweredAFewTimes) {
  // The last size check reads the queue after the refusal has ended the registration.
  KeepTransport(tp_);
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n-0"))), 0);
  for (int i = 1; i <= 3; ++i) {
    const std::string nonce = "n-" + std::to_string(i);
    ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge(nonce.c_str(), "md5", true))), 0);
    ASSERT_EQ(Sent().size(), 2u + static_cast<size_t>(i));
    EXPECT_EQ(Parse(Sent().back())["data"]["auth"]["nonce"].asString(), nonce);
  }
  EXPECT_TRUE(upcalls_.empty());
  // A server that keeps calling every answer stale is looping: refused.
  ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n-4", "md5", true))), 0);
  EXPECT_EQ(Sent().size(), 5u);
  ASSERT_EQ(upcalls_.size(), 1u);
  EXPECT_EQ(upcalls_[0].As<TRtcRegRsp>().m_emResult, emRtcAuthFailed);
}

// The nonce n-b is new but not stale, which would be refused within one exchange. It is answered
// here because the Success before it closed the first exchange and the refresh opened another.
TEST_F(RegisterFlowTest, RefreshIsChallengedAgain) {
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n-a"))), 0);
  ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  // A refresh of the registered record: a new challenge is a new exchange.
  ASSERT_EQ(OnRegisterReqMsg(hReg, Request()), 0);
  EXPECT_EQ(Parse(Sent().back())["cseq"].asInt(), 2);
  ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n-b"))), 0);
  EXPECT_EQ(Parse(Sent().back())["data"]["auth"]["nonce"].asString(), "n-b");
  ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  EXPECT_EQ(RtcRegAt(hReg)->emState, emRtcRegRegistered);
}

// Here the transport is not kept by anything else, so the end of the registration must clean up
// everything: the record, the count of used records, the transport and its entry under the server
// address.
TEST_F(RegisterFlowTest, FailureResultIsHandedUpAndEndsTheRegistration) {
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Need Auth", Challenge("n0nce-1"))), 0);
  ASSERT_EQ(Feed(hReg, RegisterRsp("Auth Failed")), 0);
  ASSERT_EQ(upcalls_.size(), 1u);
  EXPECT_EQ(upcalls_[0].wMsgType, emRtcRegisterRsp);
  EXPECT_EQ(upcalls_[0].As<TRtcRegRsp>().m_emResult, emRtcAuthFailed);
  EXPECT_FALSE(RtcRegAt(hReg)->IsUsed());
  EXPECT_EQ(g_tRtcAdapter.m_swUsedNum, 0);
  EXPECT_FALSE(RtcTransportAt(tp_)->m_bUsed);
  int found = -1;
  EXPECT_FALSE(FindTransport(server_, &found));
}

// The bodies are, in order: data as an array, data as a string, text cut off in the middle, and an
// array at the top. Two of them contain the word Success, which must not be enough to register.
TEST_F(RegisterFlowTest, MalformedAnswersAreDropped) {
  const int hReg = Register();
  const std::string bad[] = {
      R"({"callid":"reg-callid-1","data":[1,2],"msgid":"register_rsp"})",
      R"({"callid":"reg-callid-1","data":"Success","msgid":"register_rsp"})",
      R"({"callid":"reg-callid-1","data":{"reason":"Success",)",
      R"([{"callid":"reg-callid-1"}])",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Feed(hReg, text), -1);
  }
  EXPECT_TRUE(upcalls_.empty());
  // A bad answer changes nothing: the registration still waits for a proper one, and nothing was
  // sent beyond the first request.
  EXPECT_EQ(RtcRegAt(hReg)->emState, emRtcRegRegistering);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(RegisterFlowTest, Unregister) {
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  // Removes the up-call of the successful registration, so that later checks see only what
  // unregistering causes.
  upcalls_.clear();
  TRtcUnRegMsg unreg{};
  std::snprintf(unreg.m_achCallId, sizeof(unreg.m_achCallId), "%s", "reg-callid-1");
  unreg.m_emReason = emRtcAuthSuccess;
  ASSERT_EQ(OnUnRegisterReqMsg(hReg, unreg), 0);
  const Json::Value req = Parse(Sent().back());
  EXPECT_EQ(req["msgid"].asString(), "unregister_req");
  EXPECT_EQ(req["cseq"].asInt(), 2);
  // The reason set as an enum value above is sent as its text.
  EXPECT_EQ(req["data"]["reason"].asString(), "Success");
  EXPECT_EQ(RtcRegAt(hReg)->emState, emRtcRegUnregistering);

  // An answer to the registration that arrives now is dropped.
  EXPECT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  EXPECT_TRUE(upcalls_.empty());

  const std::string rsp = R"({"callid":"reg-callid-1","data":{"reason":"Success"},"msgid":"unregister_rsp"})";
  ASSERT_EQ(Feed(hReg, rsp, emRtcUnRegisterRsp), 0);
  ASSERT_EQ(upcalls_.size(), 1u);
  EXPECT_EQ(upcalls_[0].wMsgType, emRtcUnRegisterRsp);
  const auto msg = upcalls_[0].As<TRtcUnRegMsg>();
  EXPECT_STREQ(msg.m_achCallId, "reg-callid-1");
  EXPECT_EQ(msg.m_emReason, emRtcAuthSuccess);
  // Record and transport are released only by the server's answer; until then the state was
  // emRtcRegUnregistering.
  EXPECT_FALSE(RtcRegAt(hReg)->IsUsed());
  EXPECT_FALSE(RtcTransportAt(tp_)->m_bUsed);
}

TEST_F(RegisterFlowTest, LostTransportIsReportedAsTypeFour) {
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  upcalls_.clear();
  // The up-call is made before DeleteTransport returns, so it can be checked at once.
  DeleteTransport(tp_);
  ASSERT_EQ(upcalls_.size(), 1u);
  EXPECT_EQ(upcalls_[0].hAppReg, 77);
  EXPECT_EQ(upcalls_[0].wMsgType, emRtcRegTransportLost);
  const auto lost = upcalls_[0].As<TRtcUnRegMsg>();
  EXPECT_STREQ(lost.m_achCallId, "reg-callid-1");
  EXPECT_EQ(lost.m_emReason, 3);
  // Losing the connection does not end the registration. The record stays in use without a
  // transport, so the application can still refresh it or unregister.
  EXPECT_EQ(RtcRegAt(hReg)->hTransId, -1);
  EXPECT_TRUE(RtcRegAt(hReg)->IsUsed());
  int found = -1;
  EXPECT_FALSE(FindTransport(server_, &found));
  EXPECT_EQ(RtcTransportUsedNum(), 0);

  // Unregistering without a connection: reason 3, the address bytes cleared
  // (family and port kept), and the message goes out on a new connection.
  OpenServerTransport();
  TRtcUnRegMsg unreg{};
  std::snprintf(unreg.m_achCallId, sizeof(unreg.m_achCallId), "%s", "reg-callid-1");
  ASSERT_EQ(OnUnRegisterReqMsg(hReg, unreg), 0);
  // The reason was zero before the call, so this shows that OnUnRegisterReqMsg writes it into the
  // caller's message. The address checked next is the copy kept in the registration record.
  EXPECT_EQ(unreg.m_emReason, 3);
  const tagPFC_IPADDR& regaddr = RtcRegAt(hReg)->m_tRegReq.m_tReq.m_tRegAddr;
  EXPECT_EQ(regaddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(regaddr.wPort, 5060);
  EXPECT_EQ(regaddr.abyAddr[0], 0);
  EXPECT_EQ(Parse(Sent().back())["msgid"].asString(), "unregister_req");
}

TEST_F(RegisterFlowTest, RegAddrComparedByFamilyAddressAndPort) {
  const int hReg = Register();
  ASSERT_EQ(Feed(hReg, RegisterRsp("Success")), 0);
  upcalls_.clear();

  // The same address with different bytes past the IPv4 address and another
  // scope id: not a change, the connection stays.
  TRtcRegReq same = Request();
  // An IPv4 address uses only the first 4 bytes of abyAddr; bytes 4 to 15 and the scope id must
  // not count, or leftover bytes would close a good connection.
  std::memset(same.m_tRegAddr.abyAddr + 4, 0xab, 12);
  same.m_tRegAddr.dwScopeId = 9;
  ASSERT_EQ(OnRegisterReqMsg(hReg, same), 0);
  EXPECT_TRUE(upcalls_.empty());
  EXPECT_EQ(RtcRegAt(hReg)->hTransId, tp_);

  // Another port is a change: the old connection is closed (the type-4
  // up-call says so) and the new address is kept.
  reopen_on_loss_ = true;
  // The handler overwrites tp_ during the call, so the old index is remembered here.
  const int old_tp = tp_;
  TRtcRegReq moved = Request();
  moved.m_tRegAddr.wPort = 5070;
  ASSERT_EQ(OnRegisterReqMsg(hReg, moved), 0);
  ASSERT_EQ(upcalls_.size(), 1u);
  EXPECT_EQ(upcalls_[0].wMsgType, emRtcRegTransportLost);
  EXPECT_EQ(RtcRegAt(hReg)->m_tRegReq.m_tReq.m_tRegAddr.wPort, 5070);
  EXPECT_NE(RtcRegAt(hReg)->hTransId, -1);
  EXPECT_EQ(RtcRegAt(hReg)->hTransId, tp_);
  // The pool may hand out the same index again, and then that record is rightly in use. Only if
  // the new transport has another index must the old one be free.
  EXPECT_FALSE(RtcTransportAt(old_tp)->m_bUsed && old_tp != tp_);
  EXPECT_EQ(Parse(Sent().back())["from"].asString(), "alice@192.168.1.20:5070");
}

TEST_F(RegisterFlowTest, AllocationCursorMovesOneStep) {
  // Records 2, 3 and 4 in use and the cursor at 2: the record taken is 5,
  // and the cursor moves one past its old value, to 3.
  for (int i : {2, 3, 4}) g_tRtcAdapter.g_ptRtcRegInfo[i].bUsed = 1;
  g_tRtcAdapter.m_nRegIndexId = 2;
  EXPECT_EQ(AllocNewRegister(9), 5);
  EXPECT_EQ(g_tRtcAdapter.m_nRegIndexId, 3);
  EXPECT_EQ(RtcRegAt(5)->hAppReg, 9);
  EXPECT_EQ(RtcRegAt(5)->hReg, 5);
  // Full pool: -1, nothing changes.
  for (int i = 0; i < 8; ++i) g_tRtcAdapter.g_ptRtcRegInfo[i].bUsed = 1;
  EXPECT_EQ(AllocNewRegister(9), -1);
  EXPECT_EQ(g_tRtcAdapter.m_nRegIndexId, 3);
  // Marked by hand and not by real registrations, the records are also released by hand before the
  // pool is destroyed.
  for (int i = 0; i < 8; ++i) g_tRtcAdapter.g_ptRtcRegInfo[i].bUsed = 0;
}

TEST_F(RegisterFlowTest, SecretsNeverReachTheLog) {
  // The log settings lie outside tCfg, so the fixture's saved copy does not cover them and they
  // are restored here.
  const int32_t saved_level = g_tRtcAdapter.LogLevel;
  const int32_t saved_filter = g_tRtcAdapter.LogFilter;
  g_tRtcAdapter.LogLevel = LOG_DETAIL;
  g_tRtcAdapter.LogFilter = 2;  // stdout
  // Capturing starts before Register, so the output covers the first request as well as the
  // challenge and its answer. It ends before the checks, after which the log settings are put
  // back.
  testing::internal::CaptureStdout();
  const int hReg = Register();
  Feed(hReg, RegisterRsp("Need Auth", Challenge("n0nce-secret")));
  const std::string answer = Sent().back();
  std::string masked = RtcTpMaskedText(answer.data(), answer.size());
  const std::string out = testing::internal::GetCapturedStdout();
  g_tRtcAdapter.LogLevel = saved_level;
  g_tRtcAdapter.LogFilter = saved_filter;

  // Taken by value, because the parsed document is a temporary and a reference into it would
  // dangle after this line.
  const Json::Value auth = Parse(answer)["data"]["auth"];
  // Empty output would make the searches below pass without proving anything.
  EXPECT_FALSE(out.empty());
  for (const std::string& secret :
       {std::string("s3cret"), auth["response"].asString(), auth["cnonce"].asString()}) {
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(masked.find(secret), std::string::npos) << secret;
  }
  // Masking hides the nonce too, while the realm stays readable, so a masked message is still of
  // use in a log.
  EXPECT_EQ(masked.find("n0nce-secret"), std::string::npos);
  EXPECT_NE(masked.find("\"realm\":\"rtc.example\""), std::string::npos);
}

TEST(TransportAddr, ValidityAndComparison) {
  tagPFC_IPADDR a = RtcTpAddrFromConn("10.0.0.1", 7961);
  tagPFC_IPADDR b = a;
  // Filling the bytes past the IPv4 address and changing the scope id must leave the two addresses
  // equal; the port changed below must not.
  std::memset(b.abyAddr + 4, 0x5a, 12);
  b.dwScopeId = 3;
  EXPECT_TRUE(RtcAddrEqual(a, b));
  b.wPort = 7962;
  EXPECT_FALSE(RtcAddrEqual(a, b));
  tagPFC_IPADDR v6{};
  v6.nFamily = kRtcAddrFamilyV6;
  v6.abyAddr[15] = 1;
  v6.wPort = 1;
  EXPECT_TRUE(RtcAddrIsValid(v6));
  EXPECT_FALSE(RtcAddrEqual(a, v6));
  // An address of all zeros and a port of zero are each enough to make an address invalid.
  EXPECT_FALSE(RtcAddrIsValid(RtcTpAddrFromConn("0.0.0.0", 7961)));
  EXPECT_FALSE(RtcAddrIsValid(RtcTpAddrFromConn("10.0.0.1", 0)));
  tagPFC_IPADDR odd = a;
  // The address and port are those of a valid address, so the family alone causes the refusal.
  odd.nFamily = 2;
  EXPECT_FALSE(RtcAddrIsValid(odd));

  // Connection address texts: a scope suffix is cut, IPv4 before IPv6.
  const tagPFC_IPADDR scoped = RtcTpAddrFromConn("fe80::1%eth0", 443);
  EXPECT_EQ(scoped.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(scoped.abyAddr[0], 0xfe);
  EXPECT_EQ(scoped.wPort, 443);
  const tagPFC_IPADDR v4 = RtcTpAddrFromConn("127.0.0.1", 80);
  EXPECT_EQ(v4.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(v4.abyAddr[0], 127);
}

TEST(TransportAddr, MaskedText) {
  const std::string text =
      R"({"data":{"auth":{"cnonce":"c1","nonce":"n\"1","response":"r1","token":"t1"},"nonce" : "n2"},"x":"nonce"})";
  const std::string masked = RtcTpMaskedText(text.data(), text.size());
  for (const char* secret : {"c1", "n\\\"1", "r1", "t1", "n2"}) EXPECT_EQ(masked.find(secret), std::string::npos);
  EXPECT_NE(masked.find(R"("x":"nonce")"), std::string::npos);
}

}  // namespace
