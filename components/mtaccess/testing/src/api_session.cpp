// The API session: the application `mtapi5.0` whose instances hand their
// messages to the ApiSession objects of this process.

#include "mtapitest/api_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtutils/login_digest.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace mtapitest {

namespace {

constexpr uint16_t kEvSecure = 29305;
constexpr uint32_t kMaxSessions = 30;
constexpr uint32_t kSessionKeyLen = 32;
constexpr uint32_t kCnonceLen = 16;

}  // namespace

struct ApiSession::State {
  ApiSessionOptions opt;
  uint32_t iid = 0;

  explicit State(const ApiSessionOptions& o)
      : opt(o), inbox("api session " + std::to_string(o.sessionNo)) {}

  mutable std::mutex lock;  // everything but the inbox
  mtbustest::Inbox inbox;
  std::vector<Frame> received;
  std::vector<Frame> sent;
  size_t undecodable = 0;
  std::unique_ptr<mt::THandShakeParam> handshake;
  std::vector<uint8_t> key;  // session key once it was sent
  uint32_t encType = 0;

  void Deliver(const uint8_t* content, uint16_t len, uint16_t event, uint32_t srcId, uint32_t srcNode) {
    std::lock_guard<std::mutex> g(lock);
    received.push_back(Frame{event, std::vector<uint8_t>(content, content + len)});
    auto got = std::make_shared<mtbustest::Received>();
    got->srcId = srcId;
    got->srcNode = srcNode;
    CMtMsg& msg = got->msg;
    bool ok = false;
    if (event == kEvSecure && !key.empty()) {
      const std::vector<uint8_t> plain = SessionCipher(encType, key, content, len, false);
      ok = !plain.empty() && msg.Decode(plain.data(), static_cast<uint16_t>(plain.size()));
    } else {
      ok = msg.Decode(content, len);
    }
    if (!ok || msg.GetMsgId().empty()) {
      ++undecodable;
      return;
    }
    inbox.Push(std::move(got));
  }

  int Post(uint16_t event, const void* content, uint16_t len) {
    {
      std::lock_guard<std::mutex> g(lock);
      const auto* p = static_cast<const uint8_t*>(content);
      sent.push_back(Frame{event, std::vector<uint8_t>(p, p + len)});
    }
    return ZurPost(kGatewayIid, event, content, len, opt.gatewayNode, iid, 0, 2000);
  }

  void SendMsg(const CMtMsg& msg) {
    std::string plain;
    msg.Encode(plain);
    std::vector<uint8_t> k;
    uint32_t enc = 0;
    {
      std::lock_guard<std::mutex> g(lock);
      k = key;
      enc = encType;
    }
    if (k.empty()) {
      if (plain.size() <= kMtMsgMaxLen) Post(EV_MTMSG, plain.data(), static_cast<uint16_t>(plain.size()));
      return;
    }
    const std::vector<uint8_t> cipher =
        SessionCipher(enc, k, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), true);
    if (!cipher.empty() && cipher.size() <= kMtMsgMaxLen) {
      Post(kEvSecure, cipher.data(), static_cast<uint16_t>(cipher.size()));
    }
  }
};

namespace {

// ---- the application and the sessions of this process

std::mutex g_tableLock;
std::map<uint16_t, std::weak_ptr<ApiSession::State>> g_sessions;
// The application's start and quit. Apart from the sessions' table: the
// application's task looks sessions up while it is being quit.
std::mutex g_appLock;

std::shared_ptr<ApiSession::State> FindSession(uint16_t insNo) {
  std::lock_guard<std::mutex> g(g_tableLock);
  const auto it = g_sessions.find(insNo);
  return it == g_sessions.end() ? nullptr : it->second.lock();
}

class CApiIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMtMsg*, uint32_t, uint32_t) override { return 1; }
  uint32_t MessageProc(CMessage* msg) override { return 1; }
  void InstanceEntry(CMessage* msg) override {
    // The raw frame is what the session keeps; it decodes by itself.
    if (msg && (msg->event == EV_MTMSG || msg->event == kEvSecure)) {
      if (auto s = FindSession(GetInsID())) s->Deliver(msg->content, msg->length, msg->event, msg->srcid, msg->srcnode);
      return;
    }
    CAbstractIns::InstanceEntry(msg);
  }
};

using CApiApp = zTemplate<CApiIns, kMaxSessions, CAppNoData, (unsigned char)0>;
CApiApp* g_app = nullptr;
uint32_t g_liveSessions = 0;

void AppJoin() {
  std::lock_guard<std::mutex> g(g_appLock);
  if (g_liveSessions++ == 0) {
    if (!ZurIsInitialized()) ZurInit(0, 0, nullptr, 512, 1024);
    if (!g_app) g_app = new CApiApp();
    constexpr const TMtAppRow& kApp = MtAppRow(kMtApiApp);
    // The sessions then see no answer; say why.
    if (MtStartApp(g_app, kApp.name, kApp.appId, kApp.priority, kApp.queueSize, kApp.stackSize, 0) != 1) {
      std::fprintf(stderr, "[ApiSession] the application %s did not start\n", kApp.name);
    }
  }
}

void AppLeave() {
  std::lock_guard<std::mutex> g(g_appLock);
  if (--g_liveSessions != 0 || !g_app) return;
  // A fresh application object for the next session; one that did not end
  // in time is left to its task.
  if (QuitApp(g_app) == 1) delete g_app;
  g_app = nullptr;
}

}  // namespace

std::vector<uint8_t> SessionCipher(uint32_t encType, const std::vector<uint8_t>& key, const uint8_t* in,
                                   size_t len, bool encipher) {
  if (!in || len == 0 || len > kMtMsgMaxLen) return {};
  std::vector<uint8_t> out(len + 32);
  uint32_t outLen = static_cast<uint32_t>(out.size());
  int ok = 0;
  if (encType == 2 && key.size() >= 32) {
    ok = mtAesCbcCode(key.data(), in, static_cast<uint32_t>(len), out.data(), &outLen, encipher ? 1 : 0);
  } else if (encType == 4 && key.size() >= 16) {
    ok = encrypt::mtGenSM4Code(key.data(), in, static_cast<uint32_t>(len), out.data(), &outLen, encipher ? 1 : 0);
  }
  if (ok != 1 || outLen == 0) return {};
  out.resize(outLen);
  return out;
}

ApiSession::ApiSession(const ApiSessionOptions& options) : state_(std::make_shared<State>(options)) {
  state_->iid = ZurMakeIID(kApiAppId, options.sessionNo);
  {
    std::lock_guard<std::mutex> g(g_tableLock);
    g_sessions[options.sessionNo] = state_;
  }
  AppJoin();
}

ApiSession::~ApiSession() {
  {
    std::lock_guard<std::mutex> g(g_tableLock);
    g_sessions.erase(state_->opt.sessionNo);
  }
  AppLeave();
}

uint32_t ApiSession::ConnectGateway(uint16_t port) {
  if (!ZurIsInitialized()) ZurInit(0, 0, nullptr, 512, 1024);
  return ZurConnectTcpNode(htonl(INADDR_LOOPBACK), port, 10, 3, 3000, nullptr, 0);
}

uint32_t ApiSession::InsId() const { return state_->iid; }

bool ApiSession::HandShake(std::chrono::milliseconds limit) {
  Send(ev::Ev_MT_BLL_HandShake_Req);
  auto rsp = WaitFor(ev::Ev_MT_BLL_HandShake_Rsp, limit);
  if (!rsp) return false;
  const auto* p = rsp->GetBody<mt::THandShakeParam>(0);
  if (!p) return false;
  std::lock_guard<std::mutex> g(state_->lock);
  state_->handshake = std::make_unique<mt::THandShakeParam>(*p);
  return true;
}

const mt::THandShakeParam* ApiSession::HandShakeParam() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return state_->handshake.get();
}

bool ApiSession::Login(mt::TMtcLoginRet* ret, std::chrono::milliseconds limit) {
  mt::THandShakeParam hs;
  {
    std::lock_guard<std::mutex> g(state_->lock);
    if (!state_->handshake) return false;
    hs = *state_->handshake;
  }
  const ApiSessionOptions& o = state_->opt;
  mt::TMtcLoginParam param;
  param.set_app_type(static_cast<mt::EmClientAppType>(o.appType));
  param.set_auth_type(static_cast<mt::EmAuthType>(o.authType));
  param.set_user_name(o.userName);
  param.set_nonce(hs.nonce());
  uint8_t cnonce[kCnonceLen];
  mtGenRandBytes(cnonce, sizeof(cnonce));
  param.set_cnonce(cnonce, sizeof(cnonce));
  if (!o.password.empty()) {
    // The gateway's own digest rules (H1 of the password, then
    // H1:nonce:cnonce); a digest type other than SM3 counts as MD5.
    const uint32_t digestType = static_cast<uint32_t>(hs.digest_type()) == kDigestSm3 ? kDigestSm3 : kDigestMd5;
    const std::string cnonceText(reinterpret_cast<const char*>(cnonce), kCnonceLen);
    std::string digest;
    if (LoginClientDigest(digestType, o.password, hs.nonce(), cnonceText, digest)) {
      param.set_digest_pwd(digest);
    }
  }
  std::vector<uint8_t> key;
  if (o.wrapSessionKey) {
    key.resize(kSessionKeyLen);
    mtGenRandBytes(key.data(), kSessionKeyLen);
    uint8_t wrapped[1024];
    uint32_t wrappedLen = sizeof(wrapped);
    const auto* pk = reinterpret_cast<const uint8_t*>(hs.pk().data());
    const auto pkLen = static_cast<uint32_t>(hs.pk().size());
    if (hs.pubpri_type() == 1) {
      EncRsaCode(pk, pkLen, key.data(), kSessionKeyLen, wrapped, &wrappedLen);
    } else {
      EncSm2Code(pk, pkLen, key.data(), kSessionKeyLen, wrapped, &wrappedLen);
    }
    if (wrappedLen == 0) return false;
    param.set_enc_key(wrapped, wrappedLen);
  }
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Req);
  req.AddBody(param);
  std::string plain;
  req.Encode(plain);
  if (plain.size() > kMtMsgMaxLen) return false;
  if (!key.empty()) {
    // From now on both directions use the key: the reply may come back
    // enciphered before this thread returns from the post.
    std::lock_guard<std::mutex> g(state_->lock);
    state_->key = key;
    state_->encType = hs.enc_type();
  }
  state_->Post(EV_MTMSG, plain.data(), static_cast<uint16_t>(plain.size()));  // the login itself is plain
  auto rsp = WaitFor(ev::Ev_MT_BLL_NewMtcLogin_Rsp, limit);
  if (!rsp) return false;
  const auto* r = rsp->GetBody<mt::TMtcLoginRet>(0);
  if (!r) return false;
  if (ret) *ret = *r;
  return r->result();
}

void ApiSession::Subscribe(std::initializer_list<std::string_view> names) {
  mt::TSubsMsgID ids;
  for (auto n : names) ids.add_msgid(std::string(n));
  Send(ev::Ev_MT_Subscribe_Cmd, ids);
}

void ApiSession::Unsubscribe(std::initializer_list<std::string_view> names) {
  mt::TSubsMsgID ids;
  for (auto n : names) ids.add_msgid(std::string(n));
  Send(ev::Ev_MT_UnSubscribe_Cmd, ids);
}

void ApiSession::Send(std::string_view name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  Send(msg);
}

void ApiSession::Send(std::string_view name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  Send(msg);
}

void ApiSession::Send(const CMtMsg& msg) { state_->SendMsg(msg); }

int ApiSession::PostRaw(uint16_t event, const void* content, uint16_t len) {
  return state_->Post(event, content, len);
}

std::optional<CMtMsg> ApiSession::WaitFor(std::string_view name, std::chrono::milliseconds limit) {
  (void)state_->inbox.WaitFor(name, limit);
  std::shared_ptr<mtbustest::Received> got = state_->inbox.TakeNamed(name);
  if (!got) return std::nullopt;
  return std::move(got->msg);
}

mtbustest::Expectation ApiSession::Expect(std::string_view name) { return state_->inbox.Expect(name); }
bool ApiSession::Allow(std::string_view name) { return state_->inbox.Allow(name); }
mtbustest::Expectation ApiSession::Prepone(std::string_view name) { return state_->inbox.Prepone(name); }
mtbustest::Expectation ApiSession::Await(std::string_view name, std::chrono::milliseconds limit) {
  return state_->inbox.Await(name, limit);
}
void ApiSession::ExpectNone(std::string_view name) { state_->inbox.ExpectNone(name); }
void ApiSession::ExpectNothingElse() { state_->inbox.ExpectNothingElse(); }

std::vector<std::string> ApiSession::PendingNames() {
  if (mtbustest::BusHarness* bus = mtbustest::BusHarness::Current()) (void)bus->RunUntilIdle();
  return state_->inbox.PendingNames();
}

void ApiSession::Clear() { state_->inbox.Clear(); }

bool ApiSession::HasSessionKey() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return !state_->key.empty();
}

std::vector<Frame> ApiSession::Received() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return state_->received;
}

std::vector<Frame> ApiSession::Sent() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return state_->sent;
}

size_t ApiSession::Undecodable() const {
  std::lock_guard<std::mutex> g(state_->lock);
  return state_->undecodable;
}

}  // namespace mtapitest
