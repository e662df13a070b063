// The IM service's test fixture.

#include "im_env.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <filesystem>

#include "mtbustest/body_values.h"
#include "mtim/start.h"
#include "mtservicetest/service_fixture.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"

namespace imtest {

namespace {

}  // namespace

ImServiceTest::ImServiceTest(ImServiceOptions options) : options_(options) {}
ImServiceTest::~ImServiceTest() = default;

void ImServiceTest::SetUp() {
  plainText_.emplace(std::initializer_list<std::pair<std::string, std::string>>{{"MTSTACK_IM_ALLOW_PLAINTEXT", "1"}});
  (void)Server();  // the program's prosody, before the platform's tasks
  mtservicetest::ServiceOptions fxOptions;
  fxOptions.manualClock = options_.manualClock;
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(fxOptions);
  bus_ = &fx_->Bus();
  errors_ = std::make_unique<mtlogtest::ErrorLogCapture>(fx_->Base() + "/mtim.log");
  svc_ = bus_->Fake("mtservice");
  Run();
  if (options_.startIm) StartIm();
}

void ImServiceTest::TearDown() {
  StopIm();
  if (errors_ != nullptr) {
    const std::string rest = TakeErrors();
    takenErrors_.clear();
    EXPECT_EQ(rest, "") << "ERROR lines the test did not expect";
    errors_->Stop();
    errors_.reset();
  }
  bus_ = nullptr;
  fx_.reset();
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  plainText_.reset();
}

xmpptest::Prosody& ImServiceTest::Server() { return xmpptest::SharedProsody(); }

uint16_t ImServiceTest::ServerPort() { return Server().Port(); }

void ImServiceTest::AddUser(const std::string& user, const std::string& password) {
  ASSERT_TRUE(Server().AddUser(user, password)) << user;
}

std::string ImServiceTest::Jid(const std::string& user) { return user + "@localhost"; }

void ImServiceTest::StartIm() {
  if (imStarted_) return;
  bus_->Start("im", &ImStart, &ImStop);
  imStarted_ = true;
}

void ImServiceTest::StopIm() {
  if (!imStarted_) return;
  imStarted_ = false;
  EXPECT_EQ(bus_->Stop("im"), 1);
}

CMtMsg ImServiceTest::Request(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) {
    if (body != nullptr) msg.AddBody(*body);
  }
  msg.SetReqPath(RequestPath());
  return msg;
}

mt::TImUserLogin ImServiceTest::LoginRecord(const std::string& user, const std::string& password,
                                            const std::string& resource) {
  mt::TImUserLogin login;
  login.set_ip(inet_addr("127.0.0.1"));
  login.set_port(ServerPort());
  login.set_no(Jid(user));
  login.set_userpwd(password);
  login.set_pwdlen(static_cast<uint32_t>(password.size()));
  login.set_resource(resource);
  return login;
}

uint32_t ImServiceTest::Login(const std::string& user, const std::string& password, const std::string& resource) {
  return Login(LoginRecord(user, password, resource));
}

uint32_t ImServiceTest::Login(const mt::TImUserLogin& login) {
  lastLogin_.reset();
  if (!loginRspSubscribed_) {
    svc_.Subscribe({ev::Ev_MT_ImLogin_Rsp});
    Run();
    loginRspSubscribed_ = true;
  }
  svc_.Send(Request(ev::Ev_MT_ImLogin_Req, {&login}));
  // The answer comes from the XMPP client's thread (the relay).
  auto rsp = svc_.Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  if (!rsp.Found()) return 0;
  const uint32_t result = mtbustest::BodyU32(rsp.Msg(), 0);
  const uint32_t handle = mtbustest::BodyU32(rsp.Msg(), 1);
  lastLogin_ = std::make_pair(result, handle);
  EXPECT_EQ(result, 0u) << "login of " << login.no();
  if (result != 0) return 0;
  // The login-done notice follows the answer: im puts the client in service.
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }))
      << "the client did not reach the service state";
  Run();
  return handle;
}

uint32_t ImServiceTest::LoginReady(const std::string& user, const std::string& password, const std::string& resource) {
  svc_.Subscribe({ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf});  // (the answer comes unasked)
  Run();
  const uint32_t handle = Login(user, password, resource);
  if (handle == 0) return 0;
  mt::TU32 h;
  h.set_value(handle);
  svc_.Send(Request(ev::Ev_MT_ImSetReady_Req, {&h}));
  auto ready = svc_.Await(ev::Ev_MT_ImSetReady_Rsp, 20s);
  if (!ready.Found()) {
    ADD_FAILURE() << "no answer to the ready request";
    return 0;
  }
  EXPECT_EQ(mtbustest::BodyU32(ready.Msg(), 0), 0u) << "ready of " << user;
  // The saved rooms' check ends after the login on its own (it may have
  // ended before the ready request): its end is reported once.
  auto loaded = svc_.Await(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf, 20s);
  if (!loaded.Found()) {
    ADD_FAILURE() << "the saved rooms of " << user << " were not loaded";
    return 0;
  }
  EXPECT_EQ(mtbustest::BodyU32(loaded.Msg(), 0), handle);
  svc_.Unsubscribe({ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf});
  Run();
  return handle;
}

bool ImServiceTest::Logout(uint32_t handle) {
  svc_.Subscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  mt::TU32 h;
  h.set_value(handle);
  svc_.Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&h}));
  const bool told = svc_.Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).Found();
  const bool idle = RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; });
  Run();
  svc_.Unsubscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  return told && idle;
}

std::string ImServiceTest::XmppPeerBin() { return XMPP_PEER_BIN; }

bool ImServiceTest::StartXmppPeer(xmpptest::JsonPeer& peer) {
  const std::string bin = XmppPeerBin();
  if (access(bin.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "no xmpp_peer at " << bin << " (build the xmpp_peer target)";
    return false;
  }
  peer.process().set_stdin_pipe(true);
  return peer.process().Start({bin});
}

bool ImServiceTest::XmppPeerSignIn(xmpptest::JsonPeer& peer, const std::string& user, const std::string& password,
                                   const std::string& resource) {
  if (peer.Call(xmpptest::Cmd("init"))["result"].asUInt() != 0) return false;
  Json::Value login = xmpptest::Cmd("login");
  login["user"] = user;
  login["password"] = password;
  login["port"] = ServerPort();
  login["resource"] = resource;
  if (peer.Call(login)["result"].asUInt() != 0) return false;
  auto open = peer.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
  });
  if (!open) return false;
  Json::Value state = xmpptest::Cmd("set_state");
  state["state"] = STATE_SERVICE;
  peer.Call(state);
  if (peer.Call(xmpptest::Cmd("ready"))["result"].asUInt() != 0) return false;
  // Ready, and its saved rooms checked: it takes invitations and departures.
  if (!peer.WaitEvent("ON_CHATROOM_SERVICE_AVAILABLE").has_value()) return false;
  return peer.WaitEvent("ON_PERSISTENT_CHATROOMS_FIN").has_value();
}

std::string ImServiceTest::TakeErrors() {
  if (errors_ == nullptr) return {};
  const std::string all = errors_->Text();
  std::string fresh = all.size() > takenErrors_.size() ? all.substr(takenErrors_.size()) : std::string();
  takenErrors_ = all;
  return fresh;
}

}  // namespace imtest
