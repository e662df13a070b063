#pragma once
// The terminal service on the service fixture for the call tests: the real
// "mtservice" with fake peers for the desktop side ("ui"), the protocol side
// ("mtpa"), the call-record service ("record") and the neighbours that get
// call-control notices ("media").
//
//   CallOutFixture f;                                  // service up, peers subscribed
//   WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
//   mtbustest::Scenario s(f.Bus());
//   f.AddTo(s);
//   s.Run(table);

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mtbustest/bus_harness.h"
#include "conf/mtcall.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace callouttest {

using mtpbtest::Bool;
using svctest::FromText;
using svctest::WriteKey;

// The protocol side's address in the user data of commands for it.
inline constexpr char kPaUserData[] = "mtpa*0*0";

// A platform timer fires in the first clock step after its time.
inline constexpr std::chrono::milliseconds kTimerSlack{200};

// Moves the clock in the platform's 100 ms steps until `name` has reached
// `peer`, at most `limit`; false when it did not come. A timer re-armed by
// the handler that sent it is then due within 100 ms of the clock's time.
inline bool AdvanceUntilArrived(mtbustest::BusHarness& bus, const mtbustest::FakePeer& peer, std::string_view name,
                                std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  for (auto waited = 0ms; waited < limit; waited += 100ms) {
    const auto pending = peer.PendingNames();
    if (std::find(pending.begin(), pending.end(), name) != pending.end()) return true;
    bus.AdvanceBy(100ms);
  }
  const auto pending = peer.PendingNames();
  return std::find(pending.begin(), pending.end(), name) != pending.end();
}

class CallOutFixture {
 public:
  // Keys the service reads while it starts (the automatic call) are set by
  // `beforeStart`, after the data store is up and before the service starts.
  template <class F>
  explicit CallOutFixture(F beforeStart) {
    ui_ = fx_.Bus().Fake("ui");
    // Answers to requests reach the requester by its session: none subscribed.
    ui_.Subscribe({ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, ev::Ev_MT_BLL_SysHint_Ntf,
                   ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf,
                   ev::Ev_MT_BLL_StartChangeMeeting_Ntf, ev::Ev_MT_BLL_ChangeMeetingComplete_Ntf,
                   ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf, ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf,
                   ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf, ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf,
                   ev::Ev_MT_BLL_Conf_CallMissed_Ntf, ev::Ev_MT_QtClientCreatSession_Start_Ntf,
                   ev::Ev_MT_BLL_CancelStrongAut_Cmd});
    pa_ = fx_.Bus().Fake("mtpa");
    pa_.Subscribe({ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_AcceptCall_Cmd,
                   ev::Ev_Mtpa_ChairInviteTer_Req, ev::Ev_Mtpa_CodeStreamStatus_Ntf});
    record_ = fx_.Bus().Fake("record");
    record_.Subscribe({ev::Ev_MT_RecordInsert_Req, ev::Ev_MT_RecordModify_Req});
    media_ = fx_.Bus().Fake("media");
    // Plain calls: strong authentication (on when unset) is switched off.
    WriteKey("emMt_Cfg_TEnableStrongAut", Bool(false));
    beforeStart();
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  }
  CallOutFixture() : CallOutFixture([] {}) {}

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  mtbustest::FakePeer& Ui() { return ui_; }
  mtbustest::FakePeer& Pa() { return pa_; }
  mtbustest::FakePeer& Record() { return record_; }
  mtbustest::FakePeer& Media() { return media_; }

  // The peers by their names, and the data store as "ds".
  void AddTo(mtbustest::Scenario& scenario) const {
    scenario.Add(ui_);
    scenario.Add(pa_);
    scenario.Add(record_);
    scenario.Add(media_);
    fx_.AddStores(scenario);
  }

 private:
  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer pa_;
  mtbustest::FakePeer record_;
  mtbustest::FakePeer media_;
};

// An IPv4 address in network byte order, as TNetAddr carries it.
inline uint32_t PeerIp(const char* text) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
  return a.s_addr;
}

// A call by address (TMtCallParam text) over `protocol` ("emsip", ...) to
// `ip`, at `rate` when given.
inline std::string ByAddress(const char* protocol, const char* ip = "10.0.0.9",
                             std::optional<uint32_t> rate = std::nullopt) {
  std::string text = std::string("conf_protocol: ") + protocol + " call_addr_type: emAddrIP ";
  if (rate) text += "call_rate: " + std::to_string(*rate) + " ";
  return text + "called_addr { ip: " + std::to_string(PeerIp(ip)) + " }";
}

// The idle link state after a call ended or was refused with `reason`.
inline mt::TMtCallLinkSate Idle(uint32_t reason) {
  mt::TMtCallLinkSate idle;
  idle.set_call_state(mt::emCallIdle);
  idle.set_call_dis_reason(static_cast<mt::EmMtCallDisReason>(reason));
  return idle;
}

// A SIP call to 10.0.0.9 by address (no registration needed), placed and
// taken off the peers: the protocol side's make-call, the outing link state,
// the call record.
inline void PlaceSipCall(CallOutFixture& f) {
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(ByAddress("emsip", "10.0.0.9", 1024)));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);  // after a rate hint, if any
  f.Record().Expect(ev::Ev_MT_RecordInsert_Req);
}

// The same for an RTC call to number 5678 (RTC registered first).
inline void PlaceRtcCall(CallOutFixture& f, uint32_t rate = 2048) {
  WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
              FromText<mt::TMtCallParam>("conf_protocol: emrtc call_addr_type: emAddrE164 call_rate: " +
                                         std::to_string(rate) +
                                         " called_alias { alias { type: emE164 alias: \"5678\" } }"));
  f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  f.Ui().Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);  // after a rate hint, if any
  f.Record().Expect(ev::Ev_MT_RecordInsert_Req);
}

// The protocol side reports the placed call connected (TMtCallParam text).
inline void Connect(CallOutFixture& f, const std::string& param) {
  f.Pa().Send(ev::Ev_Mtpa_CallConnected_Ntf, FromText<mt::TMtCallParam>(param));
}

// The service's call control. Tests look at it or change a field only while
// the service's task is idle (between the bus runs of the harness).
inline CMtCall& CallControl() { return *CMtCall::GetInstance(nullptr); }

// The call state of a link-state notification that must be next at the
// desktop side (-1 when none came).
inline int NextLinkState(CallOutFixture& f) {
  auto got = f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  if (!got.Found()) return -1;
  const auto* state = got.Msg().GetBody<mt::TMtCallLinkSate>(0);
  return state != nullptr ? static_cast<int>(state->call_state()) : -1;
}

}  // namespace callouttest
