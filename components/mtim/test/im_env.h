#pragma once
// The IM service's test fixture: the real "im" (ImStart/ImStop) on the bus
// harness with the platform's virtual clock, the real XMPP client inside it
// against the test program's prosody on loopback, and a fake terminal
// service ("mtservice", application 131) standing for its IM bridge.
//
//   class ChatTest : public imtest::ImServiceTest {};
//   TEST_F(ChatTest, Something) {
//     AddUser("alice", "secret");
//     const uint32_t handle = Login("alice", "secret");     // Ev_MT_ImLogin_Req → _Rsp 0
//     ASSERT_NE(handle, 0u);
//     Svc().Subscribe({ev::Ev_MT_ImSendP2PMessage_Rsp});
//     Svc().Send(Request(ev::Ev_MT_ImSendP2PMessage_Req, {&hApp, &chat}));
//     Svc().Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).From(kImInsId).WithPath(RequestPath());
//     Advance(2000);                                          // the platform clock
//     Logout(handle);
//   }
//
// Requests go out as the bridge forwards them (its session id pushed onto
// the request path, the session id emptied): im receives them with the
// bridge's key as session id, and its answers come back to the bridge
// first, with the path intact. As every routed message, an answer arrives
// with its sender's key as session id (im's, "8060929*0": From(kImInsId)),
// and it reaches the bridge without a subscription.
//
// No ERROR line may be logged by a test unless it takes it with
// TakeErrors(); the rest fails the test at its end.
//
// The program's prosody runs without TLS: the fixture sets
// MTSTACK_IM_ALLOW_PLAINTEXT=1 for the test (restored at its end), so that
// the IM login takes a plain-text session; a test of the default unsets it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "zurtest/scoped_env.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class TImUserLogin;
}
namespace xmpptest {
class Prosody;
class JsonPeer;
}
namespace mtservicetest {
class ServiceFixture;
}

namespace imtest {

using namespace std::chrono_literals;

// The API session the bridge forwards for: the hop on the request path.
inline constexpr char kImEnvApiHop[] = "7602177*0";

struct ImServiceOptions {
  bool manualClock = true;
  bool startIm = true;  // start "im" in SetUp (stopped at TearDown)
};

class ImServiceTest : public ::testing::Test {
 protected:
  explicit ImServiceTest(ImServiceOptions options = {});
  ~ImServiceTest() override;
  void SetUp() override;
  void TearDown() override;

  mtbustest::BusHarness& Bus() { return *bus_; }
  mtservicetest::ServiceFixture& Fx() { return *fx_; }
  // The fake terminal service (the IM bridge).
  mtbustest::FakePeer& Svc() { return svc_; }
  xmpptest::Prosody& Server();
  uint16_t ServerPort();
  // A prosody account ("user" → JID "user@localhost").
  void AddUser(const std::string& user, const std::string& password);
  static std::string Jid(const std::string& user);

  void StartIm();
  void StopIm();  // ImStop through the harness (the client torn down); its result
  bool ImRunning() const { return imStarted_; }

  // A request as the bridge forwards it: the bodies in order, session id
  // empty, the request path {kImEnvApiHop}.
  static CMtMsg Request(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
  static std::vector<std::string> RequestPath() { return {kImEnvApiHop}; }
  void Send(const CMtMsg& msg) { svc_.Send(msg); }

  // The login record of an account of the test's prosody: ip 127.0.0.1
  // (network order), prosody's port, no "user@localhost", the password, the
  // resource.
  mt::TImUserLogin LoginRecord(const std::string& user, const std::string& password,
                               const std::string& resource = "lk");
  // Ev_MT_ImLogin_Req for the account; waits (real time, bounded) for
  // Ev_MT_ImLogin_Rsp and returns its handle when its result is 0 (0 with a
  // test failure otherwise), then lets im take the client's login-done
  // notice until the client is in service.
  uint32_t Login(const std::string& user, const std::string& password, const std::string& resource = "lk");
  uint32_t Login(const mt::TImUserLogin& login);
  // Login, then the desktop side ready as its login handler has it:
  // Ev_MT_ImSetReady_Req with the handle, its answer 0, and the end of the
  // check of the saved rooms (Ev_MT_ImPersistentChatrooms_Fin_Ntf). Only
  // then does the client take room departures, destructions and held
  // invitations. The handle (0 with a test failure otherwise).
  uint32_t LoginReady(const std::string& user, const std::string& password, const std::string& resource = "lk");
  // The answer of the last Login (result, handle), when there was one.
  std::optional<std::pair<uint32_t, uint32_t>> LastLoginAnswer() const { return lastLogin_; }
  // Ev_MT_ImLogOut_Cmd with the handle; waits (bounded) for
  // Ev_MT_ImDisconnected_Ntf and the client back in idle. True when both came.
  bool Logout(uint32_t handle);

  // The platform clock forward (due timers fire in order, the bus runs
  // until idle after each 100 ms step).
  void Advance(std::chrono::milliseconds d) { bus_->AdvanceBy(d); }
  void Advance(uint32_t ms) { bus_->AdvanceBy(std::chrono::milliseconds(ms)); }
  uint64_t NowMs() const { return bus_->NowMs(); }
  void Run() { (void)bus_->RunUntilIdle(); }
  // Runs the bus until done() holds (real time, bounded).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return bus_->RunUntil(done, limit);
  }

  // The ERROR lines since the last call (they no longer fail the test).
  std::string TakeErrors();

  // xmpp_peer (our XMPP client in a second process, next to this test
  // program) started under `peer`, with the platform clock of its own.
  static std::string XmppPeerBin();
  static bool StartXmppPeer(xmpptest::JsonPeer& peer);
  // Signs xmpp_peer in as `user` at the test's prosody and puts it in
  // service, ready; true once it is (its conference service known and its
  // saved rooms checked).
  bool XmppPeerSignIn(xmpptest::JsonPeer& peer, const std::string& user, const std::string& password,
                      const std::string& resource = "peer");

  ImServiceOptions options_;

 private:
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;  // data store and bus
  mtbustest::BusHarness* bus_ = nullptr;
  mtbustest::FakePeer svc_;
  std::unique_ptr<mtlogtest::ErrorLogCapture> errors_;
  std::optional<zurtest::ScopedEnv> plainText_;  // MTSTACK_IM_ALLOW_PLAINTEXT=1 while the test runs
  std::string takenErrors_;
  bool imStarted_ = false;
  bool loginRspSubscribed_ = false;
  std::optional<std::pair<uint32_t, uint32_t>> lastLogin_;
};

}  // namespace imtest
