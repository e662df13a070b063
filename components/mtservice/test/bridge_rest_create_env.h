#pragma once
// Conference creation through the REST bridge on the real bus: the bridge
// environment (the service, the gateway, desktop sessions A and B, a fake
// REST service) with the creation names subscribed where they go, a fake
// record service that sees call control's call records, and direct access
// to the REST module and call control.
//
//   restcreatetest::RestCreateEnv f;
//   f.env.A().Send(ev::Ev_MT_BLL_RestCreateConference_Req, restcreatetest::Conf("weekly", {}));
//   auto req = f.env.rest.Expect(ev::Ev_MT_RestCreateConference_Req);
//   f.env.rest.Reply(req, ev::Ev_MT_RestCreateConference_Rsp, {restcreatetest::Result(1000), id, meeting});

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge_env.h"
#include "conf/mtcall.h"
#include "modules/mtserviceresthandler.h"
#include "mtmsg/msgnames.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace restcreatetest {

// A result of the REST service.
inline mt::TRestErrorInfo Result(uint32_t errorid) {
  mt::TRestErrorInfo info;
  info.set_errorid(errorid);
  return info;
}

// An instant conference with its members (name, account).
inline mt::TMTInstantConference Conf(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& members,
                                     uint32_t bitrate = 2048) {
  mt::TMTInstantConference conf;
  conf.set_name(name);
  conf.set_bitrate(bitrate);
  for (const auto& [memberName, account] : members) {
    mt::TMTInviteMember* m = conf.add_invitemembers();
    m->set_name(memberName);
    m->set_account(account);
  }
  return conf;
}

// The own terminal's number and the account's niid in the data store.
inline void SetSelf(const std::string& e164, const std::string& niid) {
  mt::TMtTerminalName terminal;
  terminal.set_e164(e164);
  svctest::WriteKey("emMt_Cfg_TerminalName", terminal);
  mt::TMTUserInfoFromAps account;
  account.set_niid(niid);
  svctest::WriteKey("emMt_Rt_UserInfoFromAps", account);
}

class RestCreateEnv {
 public:
  RestCreateEnv() {
    records = env.Bus().Fake("records");
    records.Subscribe({ev::Ev_MT_RecordInsert_Req, ev::Ev_MT_RecordModify_Req});
    env.rest.Subscribe({ev::Ev_MT_RestCreateConference_Req, ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req});
    // B listens to both answers: an answer meant for A must not reach it.
    env.B().Subscribe({ev::Ev_MT_BLL_RestCreateConference_Rsp, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Rsp});
    env.Bus().RunUntilIdle();
    rest = dynamic_cast<CMtServiceRestHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRest));
    call = CMtCall::PeekInstance();
    EXPECT_NE(rest, nullptr);
    EXPECT_NE(call, nullptr);
  }
  ~RestCreateEnv() {
    // Call control leaves idle, as it started.
    if (call != nullptr) call->EnterCallState(mt::emCallIdle);
    env.Bus().RunUntilIdle();
  }
  RestCreateEnv(const RestCreateEnv&) = delete;
  RestCreateEnv& operator=(const RestCreateEnv&) = delete;

  mt::EmMtCallState State() const { return call->GetCallState(); }

  // The route a session's request carries when it reaches the REST service:
  // the session, then the gateway that posted it (request mode's last hop).
  static std::vector<std::string> RouteOf(const mtapitest::ApiSession& session) {
    return {std::to_string(session.InsId()) + "*0", std::to_string(mtapitest::kGatewayIid) + "*0"};
  }

  // The answer `name` reached `session` once (the bus also hands the
  // gateway a subscriber's copy, which it routes by path to the same
  // session: that copy is let through) with the bodies given.
  static void ExpectAnswer(mtapitest::ApiSession& session, std::string_view name,
                           std::initializer_list<std::reference_wrapper<const google::protobuf::Message>> bodies) {
    auto got = session.Expect(name);
    got.From(bridgetest::kServiceIid).WithBodyCount(static_cast<uint32_t>(bodies.size())).WithPath({});
    for (const google::protobuf::Message& body : bodies) got.With(body);
    (void)session.Allow(name);
  }

  bridgetest::BridgeEnv env;
  mtbustest::FakePeer records;
  CMtServiceRestHandler* rest = nullptr;
  CMtCall* call = nullptr;
};

}  // namespace restcreatetest
