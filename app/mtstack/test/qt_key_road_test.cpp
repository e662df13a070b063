// Quantum keys in a running call over the whole stack: the desktop's call to
// a meeting connects; keys that the key component (a stand-in: the system
// has none) delivers re-key the call through the protocol side, the peer's
// re-keying goes to the key component and its confirmation lets the
// protocol side answer. No key or key id reaches the components' log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structconf.pb.h"

namespace qtkeyroad {
namespace {

using mtbustest::FakePeer;
using mtpbtest::U32;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// Key material no log line may carry.
constexpr char kQtRoadLocalKey[] = "qk-road-local-8d2f61";
constexpr char kQtRoadLocalKeyId[] = "qkid-road-local-03";
constexpr char kQtRoadPeerKey[] = "qk-road-peer-4be907";
constexpr char kQtRoadPeerKeyId[] = "qkid-road-peer-11";

// One key per media channel: audio and video, each with its key id.
mt::TMtKeyIdAndKey QtRoadKeys(const std::string& key, const std::string& keyId) {
  mt::TMtKeyIdAndKey keys;
  for (int chan : {0, 1}) {
    mt::TMtOneChanKey* one = keys.add_chankey();
    one->set_chantype(chan);
    one->set_chanidx(0);
    one->set_keyid(keyId + "-" + std::to_string(chan));
    one->set_key(key + "-" + std::to_string(chan));
    one->set_keyid_len(int32_t(one->keyid().size()));
  }
  return keys;
}

bool QtRoadInCall(uint32_t state) {
  return state == mt::emCallConnected || state == mt::emCallP2P || state == mt::emCallMCC;
}

TEST(QtKeyRoad, KeysReKeyTheRunningCallAndThePeersKeysAreConfirmedThroughTheKeyComponent) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  FakePeer& keyComponent = stack.StandIn("qt-keys", {ev::Ev_MT_GetLocalKey_Cmd, ev::Ev_MT_ReSetPeerKey_Cmd});
  FakePeer& pa = stack.StandIn("qt-mtpa", {ev::Ev_Mtpa_Reinvite_Cmd, ev::Ev_Mtpa_Re200ok_Cmd});

  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam(mtstacktest::kMeetingE164));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  // Call control has taken the connection once the desktop hears of it.
  mt::TMtCallLinkSate last;
  ASSERT_FALSE(stack.LinkStatesUntil(mt::emCallConnected, &last).empty());
  ASSERT_TRUE(QtRoadInCall(last.call_state())) << "state " << last.call_state();

  // 1. New local keys re-invite the call with exactly those keys; nothing
  // asks for keys or places a call.
  const mt::TMtKeyIdAndKey local = QtRoadKeys(kQtRoadLocalKey, kQtRoadLocalKeyId);
  watch.Clear();
  keyComponent.Send(ev::Ev_MT_GetQtKey_Ntf, local);
  pa.Await(ev::Ev_Mtpa_Reinvite_Cmd, kWait).WithBodyCount(1).With(local);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  keyComponent.ExpectNone(ev::Ev_MT_GetLocalKey_Cmd);

  // 2. The peer re-keys: its keys go to the key component unchanged; the
  // component's confirmation becomes the protocol side's answer.
  const mt::TMtKeyIdAndKey peer = QtRoadKeys(kQtRoadPeerKey, kQtRoadPeerKeyId);
  pa.Send(ev::Ev_Mtpa_Reinvite_Ntf, peer);
  keyComponent.Await(ev::Ev_MT_ReSetPeerKey_Cmd, kWait).WithBodyCount(1).With(peer);
  keyComponent.Send(ev::Ev_MT_Re200ok_Cmd);
  pa.Await(ev::Ev_Mtpa_Re200ok_Cmd, kWait).WithBodyCount(0);

  // The call is still up: no link state but a running one came meanwhile.
  for (const std::string& name : session.PendingNames()) {
    if (name != ev::Ev_MT_BLL_Conf_CallLinkState_Ntf) continue;
    mtbustest::Expectation link = session.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    const auto* state = mtstacktest::Body<mt::TMtCallLinkSate>(link, 0);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(QtRoadInCall(state->call_state())) << "state " << state->call_state();
  }

  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  stack.ExpectNoErrorLines();
  const std::string log = stack.ComponentLog();
  // The log that is searched is the one call control wrote the keys' way into.
  ASSERT_NE(log.find("[CMtCall::OnGetQtKey_Ntf]"), std::string::npos);
  for (const char* secret : {kQtRoadLocalKey, kQtRoadLocalKeyId, kQtRoadPeerKey, kQtRoadPeerKeyId}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace qtkeyroad
