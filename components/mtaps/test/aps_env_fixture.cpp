// The APS client's test environment.

#include "aps_env.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <json/json.h>

#include <cstring>

#include "apstest/fake_aps.h"
#include "mtaps/start.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsloginbase.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtutils/mtcrypto.h"
#include "structcfg.pb.h"

namespace apstest {

ApsEnv::ApsEnv(const ApsEnvOptions& options) {
  mtservicetest::ServiceOptions fxOptions;
  fxOptions.manualClock = options.manualClock;
  fxOptions.cfgsrv = options.cfgsrv;
  fxOptions.model = options.model;
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(fxOptions);
  svc_ = fx_->Bus().Fake("mtservice");
  for (const std::string& name : OutNames()) svc_.Subscribe({name});
  fx_->Bus().RunUntilIdle();
  if (options.startAps) StartAps();
}

ApsEnv::~ApsEnv() {
  StopAps();
  fx_.reset();
}

void ApsEnv::StartAps() {
  if (apsStarted_) return;
  fx_->Bus().Start("mtaps", &MtApsStart);
  apsStarted_ = true;
}

void ApsEnv::StopAps() {
  if (!apsStarted_) return;
  apsStarted_ = false;
  (void)fx_->Bus().Call([] { return MtApsStop(); });
}

void ApsEnv::PostToAps(const CMtMsg& msg) {
  std::string bytes;
  ASSERT_TRUE(msg.Encode(bytes)) << msg.GetMsgId();
  ASSERT_LE(bytes.size(), 65535u);
  ASSERT_EQ(svc_.PostRaw(kMtApsInsId, EV_MTMSG, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
  fx_->Bus().RunUntilIdle();
}

const std::vector<std::string>& ApsEnv::OutNames() {
  static const std::vector<std::string> names = {
      ev::Ev_MT_ApsLoginResult_Ntf,         ev::Ev_MT_Svr_State_Ntf,
      ev::Ev_MT_ChangeGk_Ntf,               ev::Ev_MT_BLL_Conf_SetStack_Cmd,
      ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf, ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf,
      ev::Ev_MT_SetSUSCfg_Cmd,              ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd,
      ev::Ev_MT_BLL_SrvAddrsChanged_Ntf,    ev::Ev_MT_CheckPing_Req,
      ev::Ev_MT_GetNextFastIp_Req,          ev::Ev_MT_ExitAllThread_Req,
      ev::Ev_MT_ImLogOut_Cmd,               ev::Ev_MT_AgentLogOut_Cmd,
      ev::Ev_MT_RestPlatformAPILogOut_Cmd,  ev::Ev_MT_VrsLogout_Cmd,
      ev::Ev_MT_DCS_Logout_Req,
  };
  return names;
}

void Write(const std::string& key, const google::protobuf::Message& record) {
  // The store keeps no node for an empty new value, so an empty record goes
  // through a read-modify-write, which takes it.
  EXPECT_EQ(ApsDscStore(key, record), 0) << key;
}

void WriteApsConfig(const std::vector<std::string>& hosts, uint16_t httpPort, uint16_t httpsPort) {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  for (const std::string& host : hosts) {
    mt::TMtAPSSvr* entry = list.add_srv_addr_list();
    entry->set_addr_type(mt::emSrvAddrTypeDefault);
    entry->set_aps_login_ip(Ipv4(host.c_str()));
    entry->set_is_ip_svr(true);
  }
  Write("emMt_Cfg_APSList", list);
  if (httpPort == 0 && httpsPort == 0) return;
  mt::TServerLoginPort ports;
  ports.set_http_port(httpPort);
  ports.set_https_port(httpsPort);
  Write("emMt_Cfg_ServerLoginPort", ports);
}

std::string Md5Hex(const std::string& text) {
  char hex[33] = {};
  mtMd5HexStr(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), hex);
  return hex;
}

bool ParseText(const std::string& text, google::protobuf::Message* record) {
  const bool ok = google::protobuf::TextFormat::ParseFromString(text, record);
  EXPECT_TRUE(ok) << record->GetTypeName() << ": " << text;
  return ok;
}

Json::Value JsonOf(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text << ": " << errors;
  return root;
}

void ExpectSame(const google::protobuf::Message& want, const google::protobuf::Message& got, const std::string& what) {
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(want, got))
      << what << "\n want: " << mtbustest::DescribeWhole(want) << "\n  got: " << mtbustest::DescribeWhole(got);
}

CMtMsg Notify(std::string_view name, const google::protobuf::Message* body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (body != nullptr) msg.AddBody(*body);
  return msg;
}

CMtMsg Notify(std::string_view name, const google::protobuf::Message& body) { return Notify(name, &body); }

mt::THttpCBParam HttpParam(uint32_t code, const std::string& body, const std::string& header,
                           const TApsReqContext* context, int error) {
  mt::THttpCBParam param;
  param.set_error(error);
  param.set_code(code);
  if (!body.empty()) param.set_body_data(body);
  param.set_body_len(static_cast<uint32_t>(body.size()));
  if (!header.empty()) param.set_head_data(header);
  param.set_head_len(static_cast<uint32_t>(header.size()));
  if (context != nullptr) param.set_context(std::string(reinterpret_cast<const char*>(context), sizeof(*context)));
  return param;
}

ApsLogCapture::ApsLogCapture(const std::string& logFile)
    : mtlogtest::DebugLogCapture(logFile, {{kMdlMtAps, "mtaps"}, {kMdlMicroblog, "mtaps"}}, [] {
        // The log client drains through the bus: let it run first.
        if (mtbustest::BusHarness* bus = mtbustest::BusHarness::Current()) (void)bus->RunUntilIdle();
      }) {}

}  // namespace apstest
