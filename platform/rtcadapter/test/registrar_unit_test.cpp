// The adapter in registrar mode, in this process, against terminals made of
// the wrapper's CWSSClient: new registrations, the challenge and the check of
// its answer, re-registers on a new connection, who may set up a call, and
// where the registrar listens. Each test initialises the registrar and tears
// it down again (one adapter per process); its ports are picked by the
// system and read back.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "adapter_state.h"
#include "body_codec.h"
#include "codec_text.h"
#include "e2e_fixture.h"
#include "register.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadaptertest/registrar_bench.h"
#include "transport.h"
#include "transport_server.h"
#include "websocketwrapper/wsswrapper.h"
#include "zurtest/procfs.h"
#include "zurtest/test_ca.h"

namespace registrar_unit_test {

using namespace std::chrono_literals;
using adaptertest::SavedLog;

// The terminal side hashes these three into its HA1, and the tests hand the same three to Verify
// as what the application knows. SendRegRsp puts kRealm into the challenge, so both sides hash the
// same realm unless a test changes one on purpose.
constexpr const char* kRealm = "registrar.test";
constexpr const char* kUser = "1001";
constexpr const char* kPassword = "s3cret";

using e2e::SetText;
using e2e::UpCalls;
using Up = e2e::UpEvent;

// The record an up-call handed up, from its bytes (empty when the length is
// not the record's).
template <class T>
T RecordOf(const Up& up) {
  T rec{};
  // The size is compared before the copy, so a record of another type or length leaves rec zeroed.
  // The field checks after it then fail on empty values instead of reading bytes that belong to
  // something else.
  if (up.raw.size() == sizeof(T)) std::memcpy(static_cast<void*>(&rec), up.raw.data(), sizeof(T));
  return rec;
}

// ---------------------------------------------------------------- a terminal

// One terminal connection: a CWSSClient on the test's own client context.
class Term {
 public:
  // Connecting is asynchronous, but the constructor returns only when the outcome is known or ten
  // seconds have passed, so a test can send at once. The callbacks capture this, so a Term must
  // stay at its address; the mutex member already rules out copies and moves.
  Term(CWSSContext* ctx, const std::string& url) {
    client_ = std::make_unique<CWSSClient>(
        [this](const char* data, uint32_t len) {
          std::lock_guard lock(mu_);
          texts_.emplace_back(data, len);
          cv_.notify_all();
        },
        [this] {
          std::lock_guard lock(mu_);
          closed_ = true;
          cv_.notify_all();
        });
    // connect runs without mu_ held because its callback takes that mutex. result_ goes from -1
    // (pending) to 1 or 0, and a failed connect also sets closed_, so WaitClosed on such a
    // terminal returns at once instead of running into its timeout.
    const bool started = client_->connect(ctx, url, "", [this](bool ok) {
      std::lock_guard lock(mu_);
      result_ = ok ? 1 : 0;
      closed_ = closed_ || !ok;
      cv_.notify_all();
    });
    std::unique_lock lock(mu_);
    // When connect did not start, the condition stops at started and nothing is waited for. The
    // predicate asks only whether there is a result; whether it was a good one is the separate
    // comparison after it.
    connected_ = started && cv_.wait_for(lock, 10s, [this] { return result_ != -1; }) && result_ == 1;
  }
  // The client goes first, while the mutex, the condition variable and the queue that its
  // callbacks use still exist. The reverse member order would give the same result, as client_ is
  // declared last; a field that the callbacks use must not be moved below it.
  ~Term() { client_.reset(); }

  // Read without the lock, since connected_ is written only in the constructor.
  bool Connected() const { return connected_; }
  void Send(const std::string& text) { client_->writeData(text.data(), text.size(), WSS_MODE_TEXT); }

  // Waits for a received frame of this message name; takes it out.
  bool WaitMsg(const std::string& msgid, std::string* text = nullptr, std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mu_);
    auto it = texts_.end();
    const auto find = [&] {
      for (it = texts_.begin(); it != texts_.end(); ++it) {
        TMsgHeader header;
        RtcPeekHeader(it->data(), it->size(), header);
        if (header.m_strMsgId == msgid) return true;
      }
      return false;
    };
    // The search is the wait's predicate, so it runs under mu_ and first looks at frames that came
    // before the call. On success the iterator it left behind is still valid, because the lock is
    // held from there to the erase.
    if (!cv_.wait_for(lock, within, find)) return false;
    if (text != nullptr) *text = *it;
    texts_.erase(it);
    return true;
  }
  // True for a connection that the other end closed and for one that never came up, as both set
  // closed_. A wait of 0ms would only ask for the present state.
  bool WaitClosed(std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, within, [this] { return closed_; });
  }
  bool Closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }
  size_t Received() {
    std::lock_guard lock(mu_);
    return texts_.size();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> texts_;
  bool closed_ = false;
  int result_ = -1;
  bool connected_ = false;
  std::unique_ptr<CWSSClient> client_;
};

// ---------------------------------------------------------------- digest, independently

std::string HexOf(const EVP_MD* md, const std::string& in) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, md, nullptr);
  EVP_DigestUpdate(ctx, in.data(), in.size());
  EVP_DigestFinal_ex(ctx, value, &len);
  EVP_MD_CTX_free(ctx);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // The high half of the byte comes first: 0x4f gives index 4 and then 15, so "4f". The digits
    // are lower case, and the response is hashed over HA1 and HA2 in this text form, so a change
    // of case would change the result.
    out.push_back(kHex[value[i] >> 4]);
    out.push_back(kHex[value[i] & 15]);
  }
  return out;
}

const EVP_MD* MdOf(bool md5) { return md5 ? EVP_md5() : EVP_sm3(); }

// Hashes user:realm:password, for example "1001:registrar.test:s3cret". The check test also passes
// the outcome to Verify as a ready HA1 in place of the plain password.
std::string Ha1(bool md5, const std::string& password) {
  return HexOf(MdOf(md5), std::string(kUser) + ":" + kRealm + ":" + password);
}

// The answer of RFC 2617 with qop "auth" to the challenge, for the password.
TRtcDigestAuth Answer(const TRtcAuthChallenge& c, bool md5, const std::string& password, const std::string& nonce) {
  TRtcDigestAuth d;
  d.m_strUserName = kUser;
  d.m_strRealm = c.m_achRealm;
  d.m_strNonce = nonce;
  d.m_strUri = "127.0.0.1";
  d.m_strAlgorithm = md5 ? "md5" : "sm3";
  d.m_strCnonce = "0a4f113b0a4f113b0a4f113b0a4f113b";
  d.m_strOpaque = c.m_achOpaque;
  d.m_strQop = "auth";
  d.m_strNc = "00000001";
  const std::string ha2 = HexOf(MdOf(md5), "register_req:" + d.m_strUri);
  // The order is HA1, nonce, nc, cnonce, qop, HA2, joined by colons. Each of the middle values
  // also travels in the answer, so the checking side can rebuild the same string; changing one
  // here without the field that carries it breaks the match.
  d.m_strResponse = HexOf(MdOf(md5), Ha1(md5, password) + ":" + nonce + ":" + d.m_strNc + ":" + d.m_strCnonce + ":" +
                                         d.m_strQop + ":" + ha2);
  return d;
}

// ---------------------------------------------------------------- messages

TMsgHeader RegHeader(const std::string& msgid, const std::string& callid, int cseq, uint16_t server_port) {
  TMsgHeader header;
  header.m_strMsgId = msgid;
  header.m_strGuid = callid;
  header.m_strFrom = std::string(kUser) + "@127.0.0.1:5000";
  header.m_strTo = std::string(kUser) + "@127.0.0.1:" + std::to_string(server_port);
  header.m_nCseq = cseq;
  return header;
}

// The plain request without an answer: the auth flag and the digest keep their defaults.
// AnswerChallenge and the token tests start from this and add the credentials. The scheme already
// says digest, so a token test has to change it as well.
TRtcRegReqExt FirstRequest(const std::string& callid) {
  TRtcRegReqExt ext;
  TRtcRegReq& req = ext.m_tReq;
  SetText(req.m_achCallId, callid);
  req.m_wRegNameNum = 1;
  SetText(req.m_achRegName, kUser);
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr.abyAddr[0] = 127;
  req.m_tRegAddr.abyAddr[3] = 1;
  req.m_tRegAddr.wPort = 5000;
  req.m_nExpires = 3600;
  req.m_emScheme = emRtcAuthSchemeDigest;
  SetText(req.m_achUserId, kUser);
  return ext;
}

// The callid is read from the body and put into the header, so the two cannot differ in a request
// built here.
std::string RegisterReqText(const TRtcRegReqExt& ext, int cseq, uint16_t port) {
  std::string text;
  RtcBuildBody(ext, RegHeader("register_req", ext.m_tReq.m_achCallId, cseq, port), text);
  return text;
}

// The callid goes into the header alone, and param.m_achCallId stays empty. The setup test still
// expects it in the record handed up, so the adapter has to fill it in from the header.
std::string SetupText(const std::string& callid, uint16_t port) {
  TMsgHeader header;
  header.m_strMsgId = "setup";
  header.m_strGuid = callid;
  header.m_strFrom = "1001@127.0.0.1:5000";
  header.m_strTo = "2002@127.0.0.1:" + std::to_string(port);
  header.m_nTsxVer = 1;
  header.m_nCseq = 1;
  TRtcCallParam param{};
  SetText(param.m_achCaller, "caller-1001");
  std::string text;
  RtcBuildBody(param, header, text);
  return text;
}

// A register_req whose header reads but whose body does not: its data is
// not an object.
std::string MalformedRegisterReqText(const std::string& callid, uint16_t port) {
  return "{\"callid\":\"" + callid + "\",\"cseq\":1,\"data\":\"x\","
         "\"from\":\"1001@127.0.0.1:5000\",\"msgid\":\"register_req\",\"to\":\"1001@127.0.0.1:" +
         std::to_string(port) + "\"}";
}

// A plain EXPECT is used because the fatal ASSERT macros work only in functions that return void.
// On a parse failure the test goes on with what is in rsp, and the offending text is in the
// failure message.
TRtcRegRsp ParseRegRsp(const std::string& text) {
  TRtcRegRsp rsp{};
  EXPECT_TRUE(RtcParseBody(text, rsp)) << text;
  return rsp;
}

// An empty text passes too, so a caller must check the length as well, as the challenge test does.
bool IsLowerHex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

// ---------------------------------------------------------------- fixture

class RegistrarUnitTest : public adaptertest::AdapterFixture {
 protected:
  void SetUp() override {
    AdapterFixture::SetUp();
    // Drops up-calls an earlier test left behind, which would otherwise satisfy a WaitFor or spoil
    // a Count in this one.
    UpCalls::Get().Take();
    // Has to come before the registrar starts, since StartRegistrar reads back the port that was
    // picked while it was being initialised.
    RtcRegistrarLetSystemPickPort(true);
  }
  void TearDown() override {
    // The order matters: the terminals run on the context that owner_ holds, so they go before
    // destroyContext, and both are gone before the adapter is torn down in the base class.
    terms_.clear();
    if (owner_) owner_->destroyContext();
    owner_.reset();
    AdapterFixture::TearDown();
    RtcRegistrarLetSystemPickPort(false);
    // The listening test unsets this itself at the end of a round, but a failed ASSERT leaves that
    // test early. Without this line the variable would then reach the tests that follow in the
    // process.
    unsetenv(kRtcRegistrarListenAnyEnv);
    UpCalls::Get().Take();
  }

  // The registrar with small pools; cfg_ may be changed before.
  void StartRegistrar() {
    cfg_.IsListening = 1;
    cfg_.MaxCallNum = 8;
    // Registration handles therefore run from 0 to 31. Two tests depend on the number: one sends
    // 40 malformed requests to exceed the pool, and one uses 31 and 32 as the last handle inside
    // and the first outside.
    cfg_.MaxRegNum = 32;
    cfg_.LogCallBack = &SavedLog::Callback;
    if (cfg_.LocalAddrIpv6.nFamily == kRtcAddrFamilyV4) cfg_.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
    ASSERT_EQ(zrtInitRtcAdapter(&cfg_), 0);
    UpCalls::Install();
    // Known only after the initialisation, because the system picks it. Connect and the message
    // builders use port_, so neither may be called before this.
    port_ = static_cast<uint16_t>(RtcRegistrarListenPort(kRtcAddrFamilyV4));
    ASSERT_NE(port_, 0);
    EXPECT_EQ(g_tRtcAdapter.tCfg.LocalAddrIpv4.wPort, port_);
  }

  // The first call creates the client context that all later terminals share, so IsUseTls has to
  // be settled before it. The terminals are held by pointer, which keeps the returned reference
  // valid when terms_ grows, so a test can hold several of them until TearDown.
  Term& Connect(const std::string& url = "") {
    if (!owner_) {
      owner_ = std::make_unique<CWSSClient>();
      TWSSContextInfo info;  // both families
      if (cfg_.IsUseTls) {
        SetText(info.achCAPath, zurtest::TestCa::Get().ca_file());
        info.bUseTls = 1;
      }
      EXPECT_NE(owner_->createContext(&info, 4096, 4096), nullptr);
    }
    const std::string target =
        !url.empty() ? url : std::string(cfg_.IsUseTls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_);
    terms_.push_back(std::make_unique<Term>(owner_->getOwnedContext(), target));
    EXPECT_TRUE(terms_.back()->Connected()) << target;
    return *terms_.back();
  }

  // A first register_req from the terminal; the hReg the up-call names.
  int FirstRegister(Term& term, const std::string& callid, int cseq = 1) {
    term.Send(RegisterReqText(FirstRequest(callid), cseq, port_));
    Up up;
    EXPECT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq, &up));
    return up.handle;
  }

  int SendRegRsp(int hReg, const std::string& callid, int32_t result, int32_t algorithm = emRtcHashMd5) {
    TRtcRegRsp rsp{};
    SetText(rsp.m_achCallId, callid);
    rsp.m_wRegNameNum = 1;
    SetText(rsp.m_achRegName, kUser);
    rsp.m_emResult = result;
    rsp.m_nExpires = 3600;
    // The algorithm matters only for a challenge. Nonce and opaque are left empty here, and the
    // registrar is expected to generate them; a terminal must therefore take them from the message
    // it receives and not from this record.
    if (result == emRtcAuthNeedAuth) {
      SetText(rsp.m_tChallenge.m_achRealm, kRealm);
      rsp.m_tChallenge.m_emAlgorithm = algorithm;
      SetText(rsp.m_tChallenge.m_achQop, "auth");
      rsp.m_tChallenge.m_byScheme = emRtcAuthSchemeDigest;
    }
    return zrtSendRegCtrlMsg(hReg, emRtcRegisterRsp, reinterpret_cast<const uint8_t*>(&rsp), sizeof rsp);
  }

  // The application challenges; the terminal reads the challenge.
  TRtcAuthChallenge Challenge(Term& term, int hReg, const std::string& callid, int32_t algorithm = emRtcHashMd5) {
    EXPECT_EQ(SendRegRsp(hReg, callid, emRtcAuthNeedAuth, algorithm), 0);
    std::string text;
    EXPECT_TRUE(term.WaitMsg("register_rsp", &text));
    const TRtcRegRsp rsp = ParseRegRsp(text);
    EXPECT_EQ(rsp.m_emResult, emRtcAuthNeedAuth);
    return rsp.m_tChallenge;
  }

  // The terminal answers the challenge; waits for the up-call.
  void AnswerChallenge(Term& term, const std::string& callid, const TRtcDigestAuth& answer, int cseq = 2) {
    TRtcRegReqExt ext = FirstRequest(callid);
    ext.m_nAuthFlag = 1;
    ext.m_tDigest = answer;
    term.Send(RegisterReqText(ext, cseq, port_));
    EXPECT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
  }

  // With plain 1 the password text is passed, with 0 the HA1 in hex: 32 digits for MD5, 64 for
  // SM3. The result is 1 for a match and 0 otherwise, which includes a handle that has no record.
  int Verify(int hReg, const std::string& realm, const std::string& user, const std::string& password, int plain) {
    TRtcAuthVerifyParam param{};
    SetText(param.realm, realm);
    SetText(param.username, user);
    // An SM3 HA1 fills the whole field, without a terminating zero.
    std::memcpy(param.password, password.data(), std::min(password.size(), sizeof param.password));
    param.bPlainPasswd = plain;
    return zrtAuthServerVerify(hReg, &param);
  }

  // The whole registration of callid on term: challenge, answer, check, accept.
  int Register(Term& term, const std::string& callid) {
    const int hReg = FirstRegister(term, callid);
    const TRtcAuthChallenge c = Challenge(term, hReg, callid);
    AnswerChallenge(term, callid, Answer(c, true, kPassword, c.m_achNonce));
    EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 1);
    EXPECT_EQ(SendRegRsp(hReg, callid, emRtcAuthSuccess), 0);
    std::string text;
    EXPECT_TRUE(term.WaitMsg("register_rsp", &text));
    EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthSuccess);
    return hReg;
  }

  // Reads a registration record under the adapter lock.
  template <class F>
  auto WithReg(int hReg, F&& read) {
    CRtcLockGuard lock("registrar_unit_test");
    EXPECT_TRUE(lock.Locked());
    return read(*RtcRegAt(hReg));
  }

  TRtcAdapterCfg cfg_ = adaptertest::ClientCfg();
  uint16_t port_ = 0;
  std::unique_ptr<CWSSClient> owner_;  // the terminals' client context
  std::vector<std::unique_ptr<Term>> terms_;
};

// ---------------------------------------------------------------- tests

TEST_F(RegistrarUnitTest, GetRegAllocatesForANewRegisterReqOnly) {
  StartRegistrar();
  // GetReg is called directly here, not through a connection, so the test has to hold the adapter
  // lock itself. As a local it is released when the body ends, before TearDown takes the adapter
  // down.
  CRtcLockGuard lock("registrar_unit_test");
  ASSERT_TRUE(lock.Locked());
  TMsgHeader header = RegHeader("register_req", "reg-new", 1, port_);
  int hReg = -1;
  ASSERT_EQ(GetReg(header, &hReg), 0);
  ASSERT_GE(hReg, 0);
  EXPECT_TRUE(RtcRegAt(hReg)->IsUsed());
  // The record exists, but the application has not seen it yet and has given it no handle of its
  // own.
  EXPECT_EQ(RtcRegAt(hReg)->hAppReg, -1);
  EXPECT_EQ(g_tRtcAdapter.m_swUsedNum, 1);
  // These messages speak about a registration that must already exist. With an unknown callid each
  // is refused, the output handle keeps its -1, and the used count stays at the 1 from the first
  // call.
  for (const char* name : {"unregister_req", "register_rsp", "unregister_rsp"}) {
    header.m_strMsgId = name;
    header.m_strGuid = std::string("unknown-") + name;
    int other = -1;
    EXPECT_EQ(GetReg(header, &other), -1) << name;
    EXPECT_EQ(other, -1) << name;
    EXPECT_EQ(g_tRtcAdapter.m_swUsedNum, 1) << name;
  }
}

TEST_F(RegistrarUnitTest, AMalformedNewRegisterReqLeavesNoRecordInUse) {
  StartRegistrar();
  Term& term = Connect();
  // Many of them on one connection: none may keep a record.
  for (int i = 0; i < 40; ++i) term.Send(MalformedRegisterReqText("reg-bad-" + std::to_string(i), port_));
  // A good one after them on the same connection proves they were handled.
  term.Send(RegisterReqText(FirstRequest("reg-good"), 1, port_));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq, &up));
  WithReg(up.handle, [](CRtcRegister& reg) {
    EXPECT_STREQ(reg.RegGuid, "reg-good");
    EXPECT_EQ(g_tRtcAdapter.m_swUsedNum, 1);
    return 0;
  });
  SavedLog::Take();
  // The connection's end reports the registration it carried, nothing else.
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  EXPECT_TRUE(term.WaitClosed());
  Up lost;
  // The 0ms wait demands that the up-call is already there once the destroy has returned and the
  // terminal has seen the close. Taking it leaves a count of 0, which shows that the malformed
  // requests caused no reports of their own.
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, kRtcRegUpcallTransportLost, &lost, 0ms));
  EXPECT_EQ(lost.handle, up.handle);
  EXPECT_EQ(UpCalls::Get().Count(1), 0u);
}

TEST_F(RegistrarUnitTest, ANewRegisterReqWithoutATransportLeavesNoRecordInUse) {
  StartRegistrar();
  Term& term = Connect();
  {
    // The inner block frees the lock before the request is sent, since the adapter has to work on
    // that request while the test waits for the close.
    CRtcLockGuard lock("registrar_unit_test");
    ASSERT_TRUE(lock.Locked());
    // Every transport taken: the new connection can get none.
    for (int h = 0; h < g_tRtcAdapter.tCfg.MaxRegNum; ++h) {
      int hTransId = -1;
      // Stops at the first refusal, when the pool is exhausted. Nothing gives these transports
      // back during the test, so the request below meets an empty pool.
      if (AllocNewTransport(&hTransId) != 0) break;
    }
  }
  term.Send(RegisterReqText(FirstRequest("reg-no-tp"), 1, port_));
  EXPECT_TRUE(term.WaitClosed());
  EXPECT_EQ(UpCalls::Get().Count(1), 0u);
  CRtcLockGuard lock("registrar_unit_test");
  ASSERT_TRUE(lock.Locked());
  // The used count and the records are checked separately, because a rollback could correct the
  // one and forget the other.
  EXPECT_EQ(g_tRtcAdapter.m_swUsedNum, 0);
  for (int h = 0; h < g_tRtcAdapter.tCfg.MaxRegNum; ++h) EXPECT_FALSE(RtcRegAt(h)->IsUsed()) << h;
}

TEST_F(RegistrarUnitTest, ANewRegistrationGoesUpWithTheRequestOfTheWire) {
  StartRegistrar();
  Term& term = Connect();
  // The cseq 7 differs from the usual 1, so the record's value below can only have come from the
  // wire.
  term.Send(RegisterReqText(FirstRequest("reg-up"), 7, port_));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq, &up));
  // No application handle is attached yet, as this is the first the application hears of the
  // registration.
  EXPECT_EQ(up.hApp, -1);
  ASSERT_EQ(up.raw.size(), sizeof(TRtcRegReq));
  const auto req = RecordOf<TRtcRegReq>(up);
  EXPECT_STREQ(req.m_achCallId, "reg-up");
  EXPECT_STREQ(req.m_achRegName, kUser);
  EXPECT_STREQ(req.m_achUserId, kUser);
  EXPECT_EQ(req.m_tRegAddr.wPort, 5000);
  // FirstRequest sets neither the server address nor the receive addresses, so these values are
  // added on the registrar's side. The peer port is the connection's real one and can only be
  // checked for not being zero, unlike the 5000 that the terminal states itself.
  EXPECT_EQ(req.m_tServerAddr.wPort, port_);
  EXPECT_EQ(req.m_tRecvAddrs.tLocalAddr.wPort, port_);
  EXPECT_NE(req.m_tRecvAddrs.tPeerAddr.wPort, 0);
  WithReg(up.handle, [&](CRtcRegister& reg) {
    EXPECT_EQ(reg.emState, emRtcRegRegistering);
    EXPECT_EQ(reg.cseq, 7);
    EXPECT_STREQ(reg.RegGuid, "reg-up");
    EXPECT_NE(reg.hTransId, -1);
    return 0;
  });
}

TEST_F(RegistrarUnitTest, AChallengeWithoutNonceAndOpaqueGetsRandomOnesByAlgorithm) {
  const struct {
    int32_t algorithm;
    size_t digits;
  } kCases[] = {{emRtcHashMd5, 16}, {emRtcHashSm3, 32}, {emRtcHashSha256, 32}};
  StartRegistrar();
  for (const auto& c : kCases) {
    Term& term = Connect();
    const std::string callid = "reg-alg-" + std::to_string(c.algorithm);
    const int hReg = FirstRegister(term, callid);
    const TRtcAuthChallenge challenge = Challenge(term, hReg, callid, c.algorithm);
    const std::string nonce = challenge.m_achNonce;
    const std::string opaque = challenge.m_achOpaque;
    EXPECT_EQ(nonce.size(), c.digits) << c.algorithm;
    EXPECT_EQ(opaque.size(), c.digits) << c.algorithm;
    EXPECT_TRUE(IsLowerHex(nonce) && IsLowerHex(opaque)) << nonce << " " << opaque;
    EXPECT_NE(nonce, opaque);
    WithReg(hReg, [&](CRtcRegister& reg) {
      EXPECT_EQ(reg.m_strIssuedNonce, nonce);
      EXPECT_EQ(reg.emState, emRtcRegChallenged);
      return 0;
    });
    // Neither the nonce nor the opaque goes into the log.
    const auto lines = SavedLog::Take();
    // Shows first that the send was logged at all. Without this line the check after it would also
    // pass on an empty log.
    EXPECT_TRUE(SavedLog::Contains(lines, "[ServerSendTextData] hTransId = "));
    EXPECT_FALSE(SavedLog::Contains(lines, nonce));
  }
}

TEST_F(RegistrarUnitTest, TheCheckNeedsTheRightRealmUserNonceAndPassword) {
  const struct {
    const char* name;
    bool md5;
    bool right_nonce;
    std::string realm, user, password;
    int plain;
    int expected;
  } kCases[] = {
      {"md5 plain", true, true, kRealm, kUser, kPassword, 1, 1},
      {"md5 ha1", true, true, kRealm, kUser, Ha1(true, kPassword), 0, 1},
      {"sm3 plain", false, true, kRealm, kUser, kPassword, 1, 1},
      {"sm3 ha1", false, true, kRealm, kUser, Ha1(false, kPassword), 0, 1},
      {"wrong realm", true, true, "other.realm", kUser, kPassword, 1, 0},
      {"wrong username", true, true, kRealm, "1002", kPassword, 1, 0},
      {"wrong password", true, true, kRealm, kUser, "guess", 1, 0},
      {"wrong ha1", false, true, kRealm, kUser, Ha1(false, "guess"), 0, 0},
      {"ha1 of the wrong length", false, true, kRealm, kUser, Ha1(true, kPassword), 0, 0},
      {"a nonce not issued", true, false, kRealm, kUser, kPassword, 1, 0},
  };
  StartRegistrar();
  for (const auto& c : kCases) {
    Term& term = Connect();
    const std::string callid = std::string("reg-check-") + c.name;
    const int hReg = FirstRegister(term, callid);
    const TRtcAuthChallenge challenge = Challenge(term, hReg, callid, c.md5 ? emRtcHashMd5 : emRtcHashSm3);
    // An answer to another nonce is right in itself.
    const std::string nonce = c.right_nonce ? std::string(challenge.m_achNonce) : std::string(16, 'a');
    AnswerChallenge(term, callid, Answer(challenge, c.md5, kPassword, nonce));
    EXPECT_EQ(Verify(hReg, c.realm, c.user, c.password, c.plain), c.expected) << c.name;
    const auto lines = SavedLog::Take();
    EXPECT_EQ(SavedLog::Contains(lines, "Verify success!"), c.expected == 1) << c.name;
    // The password, HA1 and the responses stay out of the log.
    for (const std::string& line : lines) {
      // c.password is whatever was passed to Verify, so this covers the HA1 rows as well as the
      // plain ones. The response is calculated again in the next check, which works because Answer
      // gives the same result for the same input.
      EXPECT_EQ(line.find(c.password), std::string::npos) << line;
      EXPECT_EQ(line.find(Answer(challenge, c.md5, kPassword, nonce).m_strResponse), std::string::npos) << line;
    }
  }
  // The invalid handle is refused even though the parameter pointer is null.
  EXPECT_EQ(zrtAuthServerVerify(-1, nullptr), 0);
  EXPECT_EQ(Verify(31, kRealm, kUser, kPassword, 1), 0);  // a record not in use
  EXPECT_EQ(Verify(32, kRealm, kUser, kPassword, 1), 0);  // outside the pool
}

TEST_F(RegistrarUnitTest, AnAcceptedAnswerIsNotCheckedAgainstTheSpentNonce) {
  StartRegistrar();
  Term& term = Connect();
  const int hReg = Register(term, "reg-spent");
  // A refresh with the old answer: without a new challenge there is nothing to check.
  TRtcRegReqExt ext = FirstRequest("reg-spent");
  term.Send(RegisterReqText(ext, 3, port_));
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
  // The right password does not help: accepting the registration used up the issued nonce, and
  // this request carries no digest. The state stays registered all the same, so a refresh alone
  // does not put the terminal back to the start.
  EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 0);
  WithReg(hReg, [](CRtcRegister& reg) {
    EXPECT_TRUE(reg.m_strIssuedNonce.empty());
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    return 0;
  });
}

TEST_F(RegistrarUnitTest, ATokenAnswerGoesUpAsTheRequestsCredential) {
  StartRegistrar();
  Term& term = Connect();
  const int hReg = FirstRegister(term, "reg-token");
  Challenge(term, hReg, "reg-token");
  TRtcRegReqExt ext = FirstRequest("reg-token");
  ext.m_nAuthFlag = 1;
  ext.m_tReq.m_emScheme = emRtcAuthSchemeToken;
  ext.m_tToken.m_strUserId = "token-user";
  ext.m_tToken.m_strToken = "tok-123";
  term.Send(RegisterReqText(ext, 2, port_));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq, &up));
  const auto req = RecordOf<TRtcRegReq>(up);
  EXPECT_EQ(req.m_emScheme, emRtcAuthSchemeToken);
  // The user id comes from the token part and replaces the 1001 that FirstRequest wrote into the
  // request, and the token text arrives as the credential. The application thus reads one record
  // whatever the scheme is.
  EXPECT_STREQ(req.m_achUserId, "token-user");
  EXPECT_STREQ(req.m_achCredential, "tok-123");
  EXPECT_FALSE(SavedLog::Contains(SavedLog::Take(), "tok-123"));
}

TEST_F(RegistrarUnitTest, AReRegisterOnANewConnectionWaitsForTheCheckThenMoves) {
  StartRegistrar();
  Term& old_conn = Connect();
  const int hReg = Register(old_conn, "reg-move");
  const int old_tp = WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; });

  Term& new_conn = Connect();
  // The callid finds the existing record, so the handle is the same. The new connection is only
  // noted as pending, and the record goes on pointing at the old transport until the application
  // accepts a checked answer.
  EXPECT_EQ(FirstRegister(new_conn, "reg-move", 5), hReg);
  const TRtcAuthChallenge c = Challenge(new_conn, hReg, "reg-move");
  WithReg(hReg, [&](CRtcRegister& reg) {
    // Still on its connection, still registered, while the new one is checked.
    EXPECT_EQ(reg.hTransId, old_tp);
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    EXPECT_NE(reg.m_hPendingTransId, -1);
    return 0;
  });
  // Meanwhile the new connection may not set up a call (the answer after it
  // on the same connection proves it was handled).
  new_conn.Send(SetupText("call-early", port_));
  AnswerChallenge(new_conn, "reg-move", Answer(c, true, kPassword, c.m_achNonce), 6);
  // The count is meaningful because frames of one connection are handled in order: the up-call for
  // the answer has come, so the setup sent before it was already dealt with.
  EXPECT_EQ(UpCalls::Get().Count(2), 0u);
  EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 1);
  // Passing the check alone moves nothing. Only the success response below does, so the old
  // connection must still be open at this point.
  EXPECT_FALSE(old_conn.Closed());
  EXPECT_EQ(SendRegRsp(hReg, "reg-move", emRtcAuthSuccess), 0);

  std::string text;
  ASSERT_TRUE(new_conn.WaitMsg("register_rsp", &text));
  EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthSuccess);
  ASSERT_TRUE(old_conn.WaitMsg("register_rsp", &text));
  EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthDuplicated);
  TMsgHeader header;
  RtcPeekHeader(text.data(), text.size(), header);
  EXPECT_EQ(header.m_strGuid, "reg-move");
  // The notice on the old connection carries the cseq of the request that replaced it, 6, and not
  // the 2 that this connection itself used last.
  EXPECT_EQ(header.m_nCseq, 6);
  EXPECT_TRUE(old_conn.WaitClosed());
  WithReg(hReg, [&](CRtcRegister& reg) {
    EXPECT_NE(reg.hTransId, old_tp);
    EXPECT_NE(reg.hTransId, -1);
    EXPECT_EQ(reg.m_hPendingTransId, -1);
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    EXPECT_EQ(reg.cseq, 6);
    return 0;
  });
  // The registration moved: no transport-lost up-call came for it.
  EXPECT_FALSE(UpCalls::Get().WaitFor(1, kRtcRegUpcallTransportLost, nullptr, 0ms));
  // Now the new connection carries the registered terminal.
  new_conn.Send(SetupText("call-after", port_));
  EXPECT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallCallIncomming));
}

TEST_F(RegistrarUnitTest, ARefusedReRegisterLeavesTheRegistrationWhereItWas) {
  StartRegistrar();
  Term& old_conn = Connect();
  const int hReg = Register(old_conn, "reg-stay");
  const int old_tp = WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; });

  Term& intruder = Connect();
  // Cseq 9 and 10 are far from the registered terminal's own 1 and 2, so the checks below can tell
  // whose number ended up in the response and in the record.
  EXPECT_EQ(FirstRegister(intruder, "reg-stay", 9), hReg);
  const TRtcAuthChallenge c = Challenge(intruder, hReg, "reg-stay");
  AnswerChallenge(intruder, "reg-stay", Answer(c, true, "guess", c.m_achNonce), 10);
  EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 0);
  EXPECT_EQ(SendRegRsp(hReg, "reg-stay", emRtcAuthFailed), 0);
  std::string text;
  ASSERT_TRUE(intruder.WaitMsg("register_rsp", &text));
  EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthFailed);
  TMsgHeader answered;
  RtcPeekHeader(text.data(), text.size(), answered);
  EXPECT_EQ(answered.m_nCseq, 10);
  WithReg(hReg, [&](CRtcRegister& reg) {
    // A refusal drops a first registration but not this one: only the pending attempt is cleared.
    // Otherwise somebody who merely knows a callid could end another terminal's registration by
    // failing the check.
    EXPECT_TRUE(reg.IsUsed());
    EXPECT_EQ(reg.hTransId, old_tp);
    EXPECT_EQ(reg.m_hPendingTransId, -1);
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    EXPECT_EQ(reg.cseq, 2);  // the terminal's own, not the intruder's
    return 0;
  });
  // The registered terminal goes on as before.
  old_conn.Send(SetupText("call-stay", port_));
  EXPECT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallCallIncomming));
  EXPECT_FALSE(old_conn.Closed());
  EXPECT_EQ(old_conn.Received(), 0u);  // no Duplicated came
}

TEST_F(RegistrarUnitTest, AnAcceptedAnswerOnTheOwnConnectionDoesNotMoveToAReRegisterThatCameMeanwhile) {
  StartRegistrar();
  Term& own = Connect();
  const int hReg = Register(own, "reg-race");
  const int own_tp = WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; });
  // The terminal refreshes; its answer goes up and passes the check.
  own.Send(RegisterReqText(FirstRequest("reg-race"), 3, port_));
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
  const TRtcAuthChallenge c = Challenge(own, hReg, "reg-race");
  AnswerChallenge(own, "reg-race", Answer(c, true, kPassword, c.m_achNonce), 4);
  EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 1);
  // Meanwhile someone who knows the callid, without the password.
  Term& intruder = Connect();
  // The order is the point of this test: the check passes first, then the other request arrives,
  // then the application accepts. The success belongs to the connection whose answer was checked,
  // not to the one that wrote last.
  EXPECT_EQ(FirstRegister(intruder, "reg-race", 9), hReg);
  // The application accepts the answer it checked.
  EXPECT_EQ(SendRegRsp(hReg, "reg-race", emRtcAuthSuccess), 0);
  std::string text;
  ASSERT_TRUE(own.WaitMsg("register_rsp", &text));
  EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthSuccess);
  TMsgHeader header;
  RtcPeekHeader(text.data(), text.size(), header);
  EXPECT_EQ(header.m_nCseq, 4);
  WithReg(hReg, [&](CRtcRegister& reg) {
    EXPECT_EQ(reg.hTransId, own_tp);
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    EXPECT_EQ(reg.cseq, 4);
    EXPECT_NE(reg.m_hPendingTransId, -1);  // the attempt is left as it is
    // The pending attempt has its own state beside emState, so the record can be registered on one
    // connection and registering on another at the same time.
    EXPECT_EQ(reg.m_nPendingState, emRtcRegRegistering);
    return 0;
  });
  // The terminal goes on; the intruder got nothing of it.
  own.Send(SetupText("call-race", port_));
  EXPECT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallCallIncomming));
  EXPECT_FALSE(own.Closed());
  EXPECT_EQ(intruder.Received(), 0u);
  EXPECT_FALSE(intruder.Closed());
  // Nor does a later accept without a checked answer move it.
  EXPECT_EQ(SendRegRsp(hReg, "reg-race", emRtcAuthSuccess), 0);
  ASSERT_TRUE(own.WaitMsg("register_rsp", &text));
  EXPECT_EQ(WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; }), own_tp);
  EXPECT_EQ(own.Received(), 0u);
  EXPECT_EQ(intruder.Received(), 0u);
}

TEST_F(RegistrarUnitTest, AMalformedReRegisterOnAnotherConnectionLeavesTheAnswersOnTheOwnOne) {
  const struct {
    const char* name;
    int32_t result;
  } kCases[] = {{"challenge", emRtcAuthNeedAuth}, {"refusal", emRtcAuthFailed}};
  StartRegistrar();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string callid = std::string("reg-garbled-") + c.name;
    Term& own = Connect();
    const int hReg = Register(own, callid);
    // The terminal refreshes on its own connection.
    own.Send(RegisterReqText(FirstRequest(callid), 3, port_));
    ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
    // Someone who knows the callid sends a register_req that does not parse;
    // a good one after it on the same connection proves it was handled.
    Term& other = Connect();
    other.Send(MalformedRegisterReqText(callid, port_));
    // Uses a callid of its own, so it opens a separate record and does not become a pending
    // attempt on the one under test.
    other.Send(RegisterReqText(FirstRequest(callid + "-other"), 1, port_));
    ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
    // The header names a known callid, but the body is unreadable, so the connection must not be
    // noted as pending. If it were, the response sent next would go there and the terminal's
    // refresh would stay unanswered.
    EXPECT_EQ(WithReg(hReg, [](CRtcRegister& reg) { return reg.m_hPendingTransId; }), -1);
    // The application's answer to the refresh reaches the terminal.
    EXPECT_EQ(SendRegRsp(hReg, callid, c.result), 0);
    std::string text;
    ASSERT_TRUE(own.WaitMsg("register_rsp", &text));
    EXPECT_EQ(ParseRegRsp(text).m_emResult, c.result);
    TMsgHeader header;
    RtcPeekHeader(text.data(), text.size(), header);
    // Cseq 3 is that of the refresh, which shows which request was answered.
    EXPECT_EQ(header.m_nCseq, 3);
    EXPECT_EQ(other.Received(), 0u);
  }
}

TEST_F(RegistrarUnitTest, AReRegistersChallengeAnswerAndRefusalLeaveTheOwnChallengeAsItWas) {
  enum class Then { kChallengeOnly, kAnswer, kRefuse };
  const struct {
    const char* name;
    Then then;
  } kCases[] = {
      {"its challenge", Then::kChallengeOnly},
      {"its challenge and answer", Then::kAnswer},
      {"its refusal", Then::kRefuse},
  };
  StartRegistrar();
  for (const auto& k : kCases) {
    const std::string callid = std::string("reg-nonce-") + k.name;
    Term& own = Connect();
    const int hReg = Register(own, callid);
    own.Send(RegisterReqText(FirstRequest(callid), 3, port_));
    ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
    // This challenge is left open while the other connection goes through its own steps. The
    // record has to keep the two nonces apart, or the terminal's late answer to this one would no
    // longer match.
    const TRtcAuthChallenge mine = Challenge(own, hReg, callid);

    Term& other = Connect();
    EXPECT_EQ(FirstRegister(other, callid, 9), hReg);
    if (k.then == Then::kRefuse) {
      // With a re-register pending, the refusal goes to that connection and ends that attempt
      // only; the challenge of the registered connection stays open.
      EXPECT_EQ(SendRegRsp(hReg, callid, emRtcAuthFailed), 0);
      ASSERT_TRUE(other.WaitMsg("register_rsp"));
    } else {
      const TRtcAuthChallenge theirs = Challenge(other, hReg, callid);
      EXPECT_STRNE(theirs.m_achNonce, mine.m_achNonce);
      if (k.then == Then::kAnswer) {
        AnswerChallenge(other, callid, Answer(theirs, true, "guess", theirs.m_achNonce), 10);
        // The check is of the last answer: the other connection's, wrong.
        EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 0) << k.name;
      }
    }
    WithReg(hReg, [&](CRtcRegister& reg) {
      EXPECT_EQ(reg.m_strIssuedNonce, mine.m_achNonce) << k.name;
      return 0;
    });
    // The registered terminal's answer to its own challenge still passes.
    AnswerChallenge(own, callid, Answer(mine, true, kPassword, mine.m_achNonce), 4);
    EXPECT_EQ(Verify(hReg, kRealm, kUser, kPassword, 1), 1) << k.name;
    EXPECT_EQ(SendRegRsp(hReg, callid, emRtcAuthSuccess), 0);
    std::string text;
    ASSERT_TRUE(own.WaitMsg("register_rsp", &text)) << k.name;
    EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthSuccess) << k.name;
    EXPECT_FALSE(own.Closed()) << k.name;
    WithReg(hReg, [&](CRtcRegister& reg) {
      // The stored request must be the one from this connection as well; had the other
      // connection's answer stayed in the record, its nonce would show here.
      EXPECT_EQ(reg.m_tRegReq.m_tDigest.m_strNonce, mine.m_achNonce) << k.name;
      return 0;
    });
  }
}

TEST_F(RegistrarUnitTest, AnAcceptedTokenAnswerMovesOnlyWhenItCameLastOnTheNewConnection) {
  const struct {
    const char* name;
    bool token_answer;  // the new connection answers the challenge with a token
    bool moves;
  } kCases[] = {
      {"token answer last on the new connection", true, true},
      {"a plain request last on the new connection", false, false},
  };
  StartRegistrar();
  for (const auto& k : kCases) {
    const std::string callid = std::string("reg-tok-") + (k.token_answer ? "answer" : "plain");
    Term& own = Connect();
    const int hReg = Register(own, callid);
    const int own_tp = WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; });
    Term& other = Connect();
    EXPECT_EQ(FirstRegister(other, callid, 9), hReg);
    if (k.token_answer) {
      Challenge(other, hReg, callid);
      TRtcRegReqExt ext = FirstRequest(callid);
      ext.m_nAuthFlag = 1;
      ext.m_tReq.m_emScheme = emRtcAuthSchemeToken;
      ext.m_tToken.m_strUserId = kUser;
      ext.m_tToken.m_strToken = "tok-9";
      other.Send(RegisterReqText(ext, 10, port_));
      ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
    }
    // Verify is not called in either row, as the application judges a token itself. What decides
    // is therefore the kind of the last request on the new connection: a token answer lets the
    // success move the registration, a plain request does not, and the success goes to the
    // registered connection.
    EXPECT_EQ(SendRegRsp(hReg, callid, emRtcAuthSuccess), 0);
    std::string text;
    Term& answered = k.moves ? other : own;
    ASSERT_TRUE(answered.WaitMsg("register_rsp", &text)) << k.name;
    EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthSuccess) << k.name;
    if (k.moves) {
      ASSERT_TRUE(own.WaitMsg("register_rsp", &text)) << k.name;
      EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthDuplicated) << k.name;
      EXPECT_TRUE(own.WaitClosed()) << k.name;
      EXPECT_NE(WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; }), own_tp) << k.name;
    } else {
      EXPECT_EQ(WithReg(hReg, [](CRtcRegister& reg) { return reg.hTransId; }), own_tp) << k.name;
      EXPECT_FALSE(own.Closed()) << k.name;
      EXPECT_EQ(other.Received(), 0u) << k.name;
    }
  }
}

TEST_F(RegistrarUnitTest, AnUnregisterFromAnotherConnectionIsDropped) {
  StartRegistrar();
  Term& owner = Connect();
  const int hReg = Register(owner, "reg-own");
  Term& other = Connect();
  TRtcUnRegMsg msg{};
  SetText(msg.m_achCallId, "reg-own");
  TMsgHeader header = RegHeader("unregister_req", "reg-own", 4, port_);
  std::string text;
  RtcBuildBody(msg, header, text);
  other.Send(text);
  // A connection that carries nothing is closed after the drop.
  EXPECT_TRUE(other.WaitClosed());
  // The close comes after the drop, so by now an up-call would already be there and a wait of 0ms
  // is enough.
  EXPECT_FALSE(UpCalls::Get().WaitFor(1, emRtcUnRegisterReq, nullptr, 0ms));
  WithReg(hReg, [](CRtcRegister& reg) {
    EXPECT_EQ(reg.emState, emRtcRegRegistered);
    return 0;
  });
}

TEST_F(RegistrarUnitTest, ASetupGoesUpOnlyFromAConnectionWithARegisteredTerminal) {
  StartRegistrar();
  // No transport: dropped, and the connection closed.
  Term& stranger = Connect();
  stranger.Send(SetupText("call-stranger", port_));
  EXPECT_TRUE(stranger.WaitClosed());
  EXPECT_EQ(UpCalls::Get().Count(2), 0u);

  // A transport, but the terminal is only challenged: dropped, the connection stays.
  Term& challenged = Connect();
  const int hReg = FirstRegister(challenged, "reg-half");
  Challenge(challenged, hReg, "reg-half");
  SavedLog::Take();
  challenged.Send(SetupText("call-half", port_));
  // A frame after it on the same connection proves the setup was handled.
  TRtcRegReqExt probe = FirstRequest("reg-half");
  challenged.Send(RegisterReqText(probe, 3, port_));
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
  // Tells the reason for the missing up-call: the setup was read and refused for its connection,
  // and not lost or rejected for its form.
  EXPECT_TRUE(SavedLog::Contains(SavedLog::Take(), "from a connection without a registered terminal, dropped"));
  EXPECT_EQ(UpCalls::Get().Count(2), 0u);
  // Unlike the first case, this connection carries a registration in progress, so the drop must
  // leave it open; the terminal can still complete the challenge.
  EXPECT_FALSE(challenged.Closed());

  // A registered terminal: the setup goes up.
  Term& registered = Connect();
  Register(registered, "reg-full");
  registered.Send(SetupText("call-full", port_));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallCallIncomming, &up));
  EXPECT_STREQ(RecordOf<TRtcCallParam>(up).m_achCallId, "call-full");
}

// Same addresses as in SetupText and the next cseq, so together with the callid it reads as a
// later message of that call. It has no body, and the connection that it comes on is what matters
// to the test.
std::string KeepAliveText(const std::string& callid, uint16_t port) {
  TMsgHeader header;
  header.m_strMsgId = "keepalive";
  header.m_strGuid = callid;
  header.m_strFrom = "1001@127.0.0.1:5000";
  header.m_strTo = "2002@127.0.0.1:" + std::to_string(port);
  header.m_nCseq = 2;
  std::string text;
  RtcBuildEmptyBody(header, text);
  return text;
}

TEST_F(RegistrarUnitTest, ACallThatComesOnAnotherRegisteredConnectionMovesWithByeOnTheOldOne) {
  StartRegistrar();
  Term& first = Connect();
  Register(first, "reg-a");
  first.Send(SetupText("call-moves", port_));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallCallIncomming, &up));
  const int hCall = up.handle;
  Term& second = Connect();
  Register(second, "reg-b");

  // The registration is not touched by this; it is the call that changes its transport, since a
  // message for it arrived on another connection with a registered terminal.
  second.Send(KeepAliveText("call-moves", port_));
  ASSERT_TRUE(UpCalls::Get().WaitFor(2, emRtcCallKeepAlive));
  EXPECT_TRUE(second.WaitMsg("keepalive_rsp"));
  std::string text;
  ASSERT_TRUE(first.WaitMsg("bye", &text));
  TRtcDisconnect bye{};
  ASSERT_TRUE(RtcParseBody(text, bye));
  EXPECT_EQ(bye.m_emReason, emRtcReasonElseWhereConf);
  TMsgHeader header;
  RtcPeekHeader(text.data(), text.size(), header);
  EXPECT_EQ(header.m_strGuid, "call-moves");
  // From and to are the reverse of the setup's: the registrar speaks for the called side, 2002, to
  // the caller.
  EXPECT_EQ(header.m_strFrom, "2002@127.0.0.1:" + std::to_string(port_));
  EXPECT_EQ(header.m_strTo, "1001@127.0.0.1:5000");
  // The old connection still carries its own registration: it stays.
  EXPECT_FALSE(first.Closed());
  // Taken only after the last wait, so the adapter was free to handle the messages above. Now the
  // call must have the same transport as the registration reg-b.
  CRtcLockGuard lock("registrar_unit_test");
  ASSERT_TRUE(lock.Locked());
  const int hRegB = g_tRtcAdapter.g_mapReg.at("reg-b");
  EXPECT_EQ(RtcCallAt(hCall)->m_hTransId, RtcRegAt(hRegB)->hTransId);
}

TEST_F(RegistrarUnitTest, AnUnregisterGoesUpAndItsAnswerClearsTheRecord) {
  StartRegistrar();
  Term& term = Connect();
  const int hReg = Register(term, "reg-bye");
  TRtcUnRegMsg msg{};
  SetText(msg.m_achCallId, "reg-bye");
  std::string text;
  RtcBuildBody(msg, RegHeader("unregister_req", "reg-bye", 11, port_), text);
  term.Send(text);
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcUnRegisterReq, &up));
  EXPECT_EQ(up.handle, hReg);
  EXPECT_STREQ(RecordOf<TRtcUnRegMsg>(up).m_achCallId, "reg-bye");
  // The record stays in use until the application has answered, because the response still needs
  // its transport and the cseq 11 of the request.
  WithReg(hReg, [](CRtcRegister& reg) {
    EXPECT_EQ(reg.emState, emRtcRegUnregistering);
    return 0;
  });
  TRtcUnRegMsg answer{};
  SetText(answer.m_achCallId, "reg-bye");
  answer.m_emReason = emRtcAuthSuccess;
  ASSERT_EQ(zrtSendRegCtrlMsg(hReg, emRtcUnRegisterRsp, reinterpret_cast<const uint8_t*>(&answer), sizeof answer), 0);
  ASSERT_TRUE(term.WaitMsg("unregister_rsp", &text));
  TMsgHeader header;
  RtcPeekHeader(text.data(), text.size(), header);
  EXPECT_EQ(header.m_strGuid, "reg-bye");
  EXPECT_EQ(header.m_nCseq, 11);
  WithReg(hReg, [](CRtcRegister& reg) {
    EXPECT_FALSE(reg.IsUsed());
    // The callid has to leave the map together with the record; an entry left behind would lead a
    // later message to a record that is free or belongs to another terminal.
    EXPECT_EQ(g_tRtcAdapter.g_mapReg.count("reg-bye"), 0u);
    return 0;
  });
}

TEST_F(RegistrarUnitTest, ARefusedFirstRegistrationIsDroppedAndItsConnectionStays) {
  StartRegistrar();
  Term& term = Connect();
  const int hReg = FirstRegister(term, "reg-no");
  EXPECT_EQ(SendRegRsp(hReg, "reg-no", emRtcAuthNotAllowed), 0);
  std::string text;
  ASSERT_TRUE(term.WaitMsg("register_rsp", &text));
  EXPECT_EQ(ParseRegRsp(text).m_emResult, emRtcAuthNotAllowed);
  WithReg(hReg, [](CRtcRegister& reg) {
    // Nothing was registered before, so there is nothing to fall back to and the record is freed.
    // The connection stays, so the terminal can try again on it.
    EXPECT_FALSE(reg.IsUsed());
    return 0;
  });
  EXPECT_FALSE(term.Closed());
}

TEST_F(RegistrarUnitTest, ItListensOnLoopbackUnlessWidened) {
  const struct {
    const char* name;
    bool any;
    bool configured;  // LocalAddr 127.0.0.1 given
    const char* address;
  } kCases[] = {
      {"default", false, false, "0100007F"},
      {"widened", true, false, "00000000"},
      {"configured wins", true, true, "0100007F"},
  };
  for (const auto& c : kCases) {
    if (c.any) setenv(kRtcRegistrarListenAnyEnv, "1", 1);
    // StartRegistrar writes into cfg_, and a row may have set an address, so each round begins
    // with a fresh configuration.
    cfg_ = adaptertest::ClientCfg();
    if (c.configured) {
      cfg_.LocalAddrIpv4.abyAddr[0] = 127;
      cfg_.LocalAddrIpv4.abyAddr[3] = 1;
    }
    StartRegistrar();
    bool found = false;
    for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
      // The table lists all TCP listeners of the system, so the port read back from the registrar
      // picks out its own.
      if (l.v6 || l.port != port_) continue;
      found = true;
      EXPECT_EQ(l.address, c.address) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
    ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
    // The next row sets the variable only if it wants it, so it must not be left over from this
    // one.
    unsetenv(kRtcRegistrarListenAnyEnv);
  }
}

TEST_F(RegistrarUnitTest, TheIpv6ServerListensOnLoopbackOnItsOwn) {
  cfg_.IsUseIpv6 = 1;
  StartRegistrar();
  // The IPv6 server has a port of its own, so port_ does not reach it. The URL and the header of
  // the request below both use port6.
  const int port6 = RtcRegistrarListenPort(kRtcAddrFamilyV6);
  ASSERT_NE(port6, 0);
  bool found = false;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (!l.v6 || l.port != port6) continue;
    found = true;
    // The file prints the address as four 32-bit words, each with its bytes reversed on a
    // little-endian machine. Only the last word of ::1 is not zero, and its 00 00 00 01 becomes
    // 01000000.
    EXPECT_EQ(l.address, "00000000000000000000000001000000");  // ::1
  }
  EXPECT_TRUE(found);
  Term& term = Connect("ws://[::1]:" + std::to_string(port6));
  term.Send(RegisterReqText(FirstRequest("reg-v6"), 1, static_cast<uint16_t>(port6)));
  Up up;
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq, &up));
  EXPECT_EQ(RecordOf<TRtcRegReq>(up).m_tRecvAddrs.tPeerAddr.nFamily, kRtcAddrFamilyV6);
}

TEST_F(RegistrarUnitTest, OverTlsTheKeyPasswordNeverReachesALogOrTheConfigurationDump) {
  // Set before StartRegistrar because Connect also reads this flag: it then loads the test CA into
  // the client context and uses a wss address.
  cfg_.IsUseTls = 1;
  SetText(cfg_.CertPath, zurtest::TestCa::Get().cert_file());
  SetText(cfg_.KeyPath, zurtest::TestCa::Get().key_file());
  SetText(cfg_.KeyPassword, "key-pass-4711");
  StartRegistrar();
  Term& term = Connect();
  term.Send(RegisterReqText(FirstRequest("reg-tls"), 1, port_));
  ASSERT_TRUE(UpCalls::Get().WaitFor(1, emRtcRegisterReq));
  // Empties the output gathered so far, so dump below holds the text of the rtcaconfig command
  // alone. The search for IsListening then proves that the configuration was really printed.
  TakeTelnet();
  EXPECT_EQ(adaptertest::RunCommand("rtcaconfig"), 0);
  const std::string dump = TakeTelnet();
  EXPECT_NE(dump.find("IsListening"), std::string::npos);
  EXPECT_EQ(dump.find("key-pass-4711"), std::string::npos);
  for (const std::string& line : SavedLog::Take()) EXPECT_EQ(line.find("key-pass-4711"), std::string::npos) << line;
  // The adapter's own copy of the configuration no longer holds the password after the start, so a
  // dump has nothing to show.
  EXPECT_EQ(std::string(g_tRtcAdapter.tCfg.KeyPassword), "");
}

TEST_F(RegistrarUnitTest, TeardownWithTerminalsConnectedEndsTheirConnections) {
  StartRegistrar();
  Term& term = Connect();
  Register(term, "reg-down");
  // Sends nothing and so has no registration. Teardown must end such a connection too and not just
  // those that a record points to.
  Term& idle = Connect();
  ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
  EXPECT_TRUE(term.WaitClosed());
  EXPECT_TRUE(idle.WaitClosed());
  EXPECT_EQ(g_tRtcAdapter.g_ptWssServer_ipv4, nullptr);
  EXPECT_EQ(g_tRtcAdapter.m_bRegistrarMode, 0);
}

// The fuzz target's bench: what each connection may have handed up.
TEST_F(RegistrarUnitTest, TheBenchRoutesFramesByWhoSentThem) {
  // This test does not call StartRegistrar; the bench sets up what it needs, and
  // RegistrarBenchDown has to take it down again at the end.
  ASSERT_TRUE(rtcadaptertest::RegistrarBenchUp());
  const std::string setup = SetupText("call-9", 7961);
  TRtcRegReqExt first = FirstRequest("reg-9");
  const std::string reg_new = RegisterReqText(first, 1, 7961);
  TRtcUnRegMsg unreg{};
  std::string unreg_text;
  // The body's callid stays empty, and the header alone names the registration, here that of the
  // bench's registered terminal.
  RtcBuildBody(unreg, RegHeader("unregister_req", rtcadaptertest::kRegistrarBenchRegistered, 5, 7961), unreg_text);
  const std::string reg_malformed = MalformedRegisterReqText("reg-bad", 7961);
  const struct {
    const char* name;
    const std::string& text;
    bool registered;
    std::vector<std::string> ups;
    // Only the well-formed new registration raises the number from 2 to 3. The unregister on its
    // own connection leaves it at 2, because the record is freed when the application answers, and
    // nobody answers here.
    int regs_in_use;  // after the frame; the bench holds two
  } kCases[] = {
      {"setup from the registered terminal", setup, true, {"call:1"}, 2},
      {"setup from a stranger", setup, false, {}, 2},
      {"new registration from a stranger", reg_new, false, {"reg:0"}, 3},
      {"malformed new registration from a stranger", reg_malformed, false, {}, 2},
      {"malformed new registration on a registered connection", reg_malformed, true, {}, 2},
      {"unregister on its own connection", unreg_text, true, {"reg:2"}, 2},
      {"unregister from a stranger", unreg_text, false, {}, 2},
  };
  for (const auto& c : kCases) {
    // Without the reset, the third registration and the up-calls of one row would carry over and
    // spoil the numbers of the next.
    rtcadaptertest::RegistrarBenchReset();
    rtcadaptertest::RegistrarBenchText(c.text.data(), c.text.size(), c.registered);
    EXPECT_EQ(rtcadaptertest::RegistrarBenchUpCalls(), c.ups) << c.name;
    EXPECT_EQ(rtcadaptertest::RegistrarBenchRegsInUse(), c.regs_in_use) << c.name;
  }
  rtcadaptertest::RegistrarBenchDown();
}

}  // namespace registrar_unit_test
