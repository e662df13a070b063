// The whole stack with faked remote peers (see whole_stack.h).

#include "mtstacktest/whole_stack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_mg.h"
#include "mtapi/mtapi_vc.h"
#include "mtapi/mtapi_im.h"
#include "mtaps/start.h"
#include "mtbustest/scenario.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtc/platform/notification.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "rtcframework/rtcframework.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "zurtest/procfs.h"
#include "zurtest/temp_dir.h"
#include "zurtest/threads.h"

#ifndef MTRTCMP_PEER_BIN
#error "MTRTCMP_PEER_BIN (the second media peer program) is defined by the build"
#endif

namespace mtstacktest {

namespace {

// The bridge's receive connection (its connection type 1).
constexpr uint32_t kBridgeSubscribe = 1;

// Events of the client API the stack's set-up waits for: the session's
// login (kMtApiEvLoginResult), and the notices of the address-server list
// and its login ports.
constexpr uint32_t kWholeStackEvApsList = 1065;
constexpr uint32_t kWholeStackEvLoginPort = 1469;

TTerminalInfo_Api DesktopRecord() {
  TTerminalInfo_Api record{};
  record.emModel = 1;  // emOrbWindows: the desktop client
  std::snprintf(record.achModelName, sizeof record.achModelName, "%s", "OrbDesk");
  std::snprintf(record.achSoftwareVer, sizeof record.achSoftwareVer, "%s", "V7.0.0.1.20261218");
  return record;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// The platform the fakes play, shared with the demo (tools/demo/orb_demo.py):
// the JSON files of MTSTACK_PLATFORM_DIR. Their texts name the account's
// values as "{{key}}" (a key of account.json, or "login": the platform
// login's user).
Json::Value PlatformFile(const std::string& name) {
  const std::string path = std::string(MTSTACK_PLATFORM_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  if (!in || !Json::parseFromStream(builder, in, &root, &errors)) {
    ADD_FAILURE() << "the platform file " << path << " cannot be read: " << errors;
    return Json::Value();
  }
  return root;
}

// The account's values by key (account.json), with "login".
std::map<std::string, std::string> PlatformValues(const std::string& login) {
  std::map<std::string, std::string> values;
  const Json::Value account = PlatformFile("account.json");
  for (const std::string& key : account.getMemberNames()) values[key] = account[key].asString();
  values["login"] = login.empty() ? values["user"] : login;
  return values;
}

// Every "{{key}}" in the texts of `value` replaced by its value.
Json::Value Filled(const Json::Value& value, const std::map<std::string, std::string>& values) {
  if (value.isString()) {
    std::string text = value.asString();
    for (size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at)) {
      const size_t close = text.find("}}", at);
      if (close == std::string::npos) break;
      const auto it = values.find(text.substr(at + 2, close - at - 2));
      if (it == values.end()) {
        ADD_FAILURE() << "the platform files name no value " << text.substr(at, close + 2 - at);
        at = close + 2;
        continue;
      }
      text.replace(at, close + 2 - at, it->second);
      at += it->second.size();
    }
    return Json::Value(text);
  }
  Json::Value out = value;
  if (value.isArray()) {
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) out[i] = Filled(value[i], values);
  } else if (value.isObject()) {
    for (const std::string& key : value.getMemberNames()) out[key] = Filled(value[key], values);
  }
  return out;
}

// The account file names the account of the header's constants (the tests
// check against those).
void ExpectPlatformAccount() {
  const std::map<std::string, std::string> values = PlatformValues("");
  const std::pair<const char*, const char*> expected[] = {
      {"user", apstest::kFakeUser},          {"password", apstest::kFakePassword},
      {"e164", apstest::kFakeE164},          {"client_name", kClientName},
      {"client_secret", kClientSecret},      {"platform_token", kPlatformToken},
      {"platform_cookie", kPlatformCookie},  {"refused_e164", kRefusedE164},
      {"created_conf_id", kCreatedConfId},   {"created_meeting_id", kCreatedMeetingId},
  };
  for (const auto& [key, want] : expected) {
    const auto it = values.find(key);
    EXPECT_TRUE(it != values.end() && it->second == want) << "account.json: \"" << key << "\" is not " << want;
  }
}

// The address server's reply: the web API and the RTC server at the fakes,
// the XMPP server at the test's prosody when it runs one, the old-form list
// of candidates when there are any; with `pushOnWeb` the push server at the
// web API too.
std::string ApsScenario(uint16_t webPort, uint16_t rtcPort, uint16_t xmppPort, const std::string& mtInfo,
                        const std::string& platformAttr, const std::vector<std::string>& candidates,
                        bool pushOnWeb) {
  Json::Value scenario;
  scenario["reply"] = PlatformFile("aps_reply.json");
  Json::Value& servers = scenario["reply"]["servers"];
  servers["m_tPlatApiAddrInfo"]["port"] = webPort;
  servers["m_tPlatApiAddrInfo"]["tls_port"] = webPort;
  servers["m_tMeetingAddrInfo"]["port"] = webPort;
  servers["m_tMeetingAddrInfo"]["tls_port"] = webPort;
  if (pushOnWeb) {
    servers["m_tNsAddrInfo"]["port"] = webPort;
    servers["m_tNsAddrInfo"]["tls_port"] = webPort;
  }
  servers["m_tWebrtcAddrInfo"]["port"] = rtcPort;
  servers["m_tWebrtcAddrInfo"]["tls_port"] = rtcPort;
  if (xmppPort != 0) servers["m_tXmppAddrInfo"]["port"] = xmppPort;
  // The account record's rights come from the platform file: a desktop
  // account (calls and meetings), not a satellite terminal (which may not
  // call without its point-to-point right).
  if (!candidates.empty()) {
    Json::Value& old = scenario["reply"]["old_list"];
    old = Json::Value(Json::arrayValue);
    for (const std::string& ip : candidates) {
      Json::Value item;
      item["ip"] = ip;
      old.append(item);
    }
  }
  // Members of an option's JSON object put over a part of the reply.
  auto overlay = [&scenario](const char* option, const std::string& text, const char* part) {
    if (text.empty()) return true;
    const Json::Value extra = rtcadaptertest::ParseJson(text);
    if (!extra.isObject()) {
      ADD_FAILURE() << option << " is no JSON object: " << text;
      return false;
    }
    for (const std::string& name : extra.getMemberNames()) scenario["reply"][part][name] = extra[name];
    return true;
  };
  if (!overlay("apsMtInfo", mtInfo, "mt_info") || !overlay("apsPlatformAttr", platformAttr, "platform_attr")) return "";
  return Compact(scenario);
}

// The address-server list as the desktop's settings give it through the
// API: one default entry on loopback, an IP server unless candidates are
// given.
TMtXAPSvrList_Api ApiApsList(bool ipServer) {
  TMtXAPSvrList_Api list{};
  list.bIsAutoSelect = 1;
  list.bySrvAddrListCount = 1;
  list.atSrvAddrList[0].emAddrType = mt::emSrvAddrTypeDefault;
  list.atSrvAddrList[0].dwIp = apstest::Ipv4("127.0.0.1");
  list.atSrvAddrList[0].bIsIpSvr = ipServer ? 1 : 0;
  return list;
}

// The fake address server's login ports, as the API sets them.
TServerLoginPort_Api ApiLoginPorts(const apstest::FakeAps& aps) {
  TServerLoginPort_Api ports{};
  ports.dwHttpPort = aps.HttpPort();
  ports.dwHttpsPort = aps.HttpsPort();
  return ports;
}

// Saved settings of the desktop (no session command sets them): the
// terminal logs in through the platform, so it registers with the account
// the address server accepted; the RTC server speaks plain ws.
void SaveDesktopSettings() {
  mt::TBOOL32 on;
  on.set_value(true);
  EXPECT_EQ(mtDscSetData("emMt_Cfg_LoginPlatformSrv", &on), 0);
  mt::TBOOL32 tls;
  tls.set_value(false);
  EXPECT_EQ(mtDscSetData("emMt_Cfg_RtcEnableTls", &tls), 0);
}

// startByModel: the saved settings go into the data store just before the
// RTC service starts (it reads its transport at its start, and the model's
// start asks for it at once).
void ModelStartStep(const char* step) {
  if (step != nullptr && std::strcmp(step, "MtRtcServiceStart") == 0) SaveDesktopSettings();
}

}  // namespace

std::string WholeStack::WebRoutes(const std::string& before, const std::string& user) {
  // The platform login, the account, and the meeting API (an instant
  // conference created, the ongoing conferences listed: more than a page of
  // the REST service's), from the platform file.
  const Json::Value routes = Filled(PlatformFile("web_routes.json"), PlatformValues(user));
  if (!before.empty()) {
    const Json::Value first = rtcadaptertest::ParseJson(before);
    Json::Value all(Json::arrayValue);
    if (first.isArray()) {
      for (const Json::Value& r : first) all.append(r);
    } else {
      all.append(first);
    }
    for (const Json::Value& r : routes) all.append(r);
    return Compact(all);
  }
  return Compact(routes);
}

WholeStack::WholeStack(const WholeStackOptions& options) : options_(options) {
  if (!StartFakes()) return;

  env_.emplace();
  env_->Set("MTSTACK_APS_CA_FILE", aps_.CaFile());
  env_->Set("MTSTACK_REST_CA_FILE", web_.CaFile());
  env_->Set("MTSTACK_REST_CLIENT_NAME", kClientName);
  env_->Set("MTSTACK_REST_CLIENT_SECRET", kClientSecret);
  for (const char* name : {"MTSTACK_APS_ALLOW_HTTP", "MTSTACK_APS_SECRETS_IN_URL", "MTSTACK_REST_ALLOW_HTTP",
                           "MTSTACK_REST_SECRETS_IN_URL", "MTSTACK_DCS_ALLOW_WS", "MTSTACK_DCS_CA_FILE",
                           "MTSTACK_IM_ALLOW_PLAINTEXT", "MTSTACK_IM_CA_FILE"}) {
    env_->Unset(name);
  }
  if (options_.dcs) env_->Set("MTSTACK_DCS_CA_FILE", dcs_.CaFile());
  if (!options_.xmppCaFile.empty()) env_->Set("MTSTACK_IM_CA_FILE", options_.xmppCaFile);

  const bool byModel = options_.adapterOwner && options_.startByModel;
  if (!byModel && !options_.base.empty()) {
    base_ = options_.base;
    ownsBase_ = false;
  } else if (!byModel) {
    base_ = zurtest::MakeTempDir("mtstackjoin");
    if (base_.empty()) {
      ADD_FAILURE() << "no temporary base";
      return;
    }
  } else {
    ownsBase_ = false;
  }
  if (byModel) {
    // The owner (the model's start finds it made) and the recording
    // observer, so that every notification of the model's start is
    // recorded; the rest of the start is the model's.
    CMtEntityCtrl::CreateInstance();
    ownerUp_ = true;
    RecordNotes();
    MtStackSetStepObserver(&ModelStartStep);
  } else if (options_.adapterOwner) {
    // The desktop's start: the owner, then the bases through its
    // configuration adapter (with the "/", as mtstack gives them), the
    // run's inner password for the gateway and the owner.
    CMtEntityCtrl::CreateInstance();
    ownerUp_ = true;
    RecordNotes();
    CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
    EXPECT_EQ(config->SetMtBasePath((base_ + "/").c_str(), 0), 0u);
    EXPECT_EQ(config->SetMtBasePath((base_ + "/").c_str(), 1), 0u);
    char pwd[mtc::ctrl::kInnerPwdLen + 1] = {};
    if (!mtc::ctrl::MakeInnerPwd(pwd)) {
      ADD_FAILURE() << "no inner password for the run";
      return;
    }
    innerPwd_ = pwd;
    const bool taken = MtAccessSetInnerPwd(pwd) && MtEntityPtr()->SetInnerPwd(pwd);
    std::memset(pwd, 0, sizeof pwd);
    if (!taken) {
      ADD_FAILURE() << "inner password refused";
      return;
    }
  } else {
    // With its "/", as mtstack gives it.
    MtStackSetBaseDir((base_ + "/").c_str(), 0);
    MtStackSetBaseDir((base_ + "/").c_str(), 1);
    if (!MtAccessSetInnerPwd(kInnerPwd)) {
      ADD_FAILURE() << "inner password refused";
      return;
    }
  }
  if (options_.bridge && !byModel) {
    // Before the engine exists: the library's test audio device and host
    // candidates on loopback (every peer here lives on 127.0.0.1).
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    rtcf::SetLoopbackCandidatesAllowed(true);
  }

  bus_ = std::make_unique<mtbustest::BusHarness>(mtbustest::BusHarnessOptions{.manualClock = false,
                                                                              .startDispatch = false});
  // The stack starts the bus itself, whose tables outlive a stop: a fresh bus
  // for this stack, without the sessions and subscriptions of one before it
  // in this process.
  mtbustest::BusHarness::ResetBusTables();
  watch_ = bus_->Fake("joinwatch");
  // The platform's and the test's own threads run from here on.
  threadsBefore_ = zurtest::ThreadNames();
  if (byModel) {
    up_ = !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure();
    return;
  }
  int started = 0;
  if (options_.adapterOwner) {
    started = bus_->Call([] {
      const TTerminalInfo_Api record = DesktopRecord();
      MtEntityPtr()->MtStart(&record);
      return MtEntityPtr()->FailedStep() != nullptr ? 1 : 0;
    });
  } else {
    started = bus_->Call([] { return MtStackStart(DesktopRecord()); });
  }
  if (started != 0) {
    ADD_FAILURE() << "the stack did not start: " << (MtStackFailedStep() ? MtStackFailedStep() : "?");
    return;
  }
  stackUp_ = true;
  if (options_.bridge) {
    rtcf::SetCameraModule(rtcf::SyntheticCameraModule());  // the bridge's camera
    (void)MtRtcMpConfig(0, 0, 0);
    if (bus_->Call([] { return MtRtcMpStart(); }) != 1) {
      ADD_FAILURE() << "the media bridge did not start";
      return;
    }
    bridgeUp_ = true;
  } else if (options_.bridgeProcess) {
    mtrtcmphost::BridgeProcessOptions bridge;
    bridge.program = MTRTCMP_BIN;
    bridge.args = {"--test-audio", "--test-camera", "--loopback-candidates"};
    bridgeProc_ = std::make_unique<mtrtcmphost::BridgeProcess>(bridge);
    if (!bridgeProc_->Start()) {
      ADD_FAILURE() << "the media bridge process did not start";
      return;
    }
  }

  watch_.Subscribe({ev::Ev_MT_LoginApsSvr_Cmd, ev::Ev_MT_Svr_State_Ntf, ev::Ev_MT_ApsLoginResult_Ntf,
                    ev::Ev_MT_ChangeGk_Ntf, ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_RegResult_Ntf,
                    ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf, ev::Ev_Mtpa_Hangup_Cmd,
                    ev::Ev_Mtpa_CallDisconnected_Ntf, ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetOffer_Ntf,
                    ev::Ev_MT_SetAnswer_Cmd, ev::Ev_MT_SetOffer_Cmd, ev::Ev_MT_GetAnswer_Ntf});

  if (options_.adapterOwner) {
    if (!StartThroughOwner()) return;
    ConfigureByOwner();
    up_ = !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure();
    return;
  }
  if (options_.clientApi) {
    if (!StartClientApi()) return;
    ConfigureByApi();
    up_ = !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure();
    return;
  }
  for (auto* slot : {&session_, &other_}) {
    mtapitest::ApiSessionOptions opt;
    opt.sessionNo = slot == &session_ ? 1 : 2;
    opt.appType = 9;   // a client in this process that logs in for real
    opt.authType = 1;  // inner password
    opt.password = kInnerPwd;
    *slot = std::make_unique<mtapitest::ApiSession>(opt);
    if (!(*slot)->HandShake() || !(*slot)->Login()) {
      ADD_FAILURE() << "session " << opt.sessionNo << " did not log in at the gateway";
      return;
    }
  }
  session_->Subscribe({ev::Ev_MT_BLL_ApsLoginResult_Ntf, ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf,
                       ev::Ev_MT_BLL_Conf_RegResult_Ntf, ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
                       ev::Ev_MT_BLL_SetAPSListCfg_Ntf, ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf});
  Configure();
  StartServices();
  up_ = !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure();
}

// The desktop's start of its client API: the API in this process (type 0),
// the observer, session 1 with the inner password; its login result 1025.
bool WholeStack::StartClientApi() {
  mtapitesting::ClearApiEvents();
  const uint32_t inited = bus_->Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); });
  if (inited != 0) {
    ADD_FAILURE() << "the client API did not start: " << inited;
    return false;
  }
  apiUp_ = true;
  if (ZrtMt_SetNotifyCallback(&mtapitesting::RecordApiEvent) != 0) {
    ADD_FAILURE() << "the observer was refused";
    return false;
  }
  // The video-conference package, then the IM package, after the observer and
  // before the session.
  if (ZrtMt_VCIsInited() == 0) {
    const uint32_t vc = bus_->Call([] { return ZrtMt_VCInit(); });
    if (vc != 0) {
      ADD_FAILURE() << "the video-conference package did not start: " << vc;
      return false;
    }
  }
  // Then the diagnose package.
  if (ZrtMt_DiagnoseIsInited() == 0) {
    const uint32_t dg = bus_->Call([] { return ZrtMt_DiagnoseInit(); });
    if (dg != 0) {
      ADD_FAILURE() << "the diagnose package did not start: " << dg;
      return false;
    }
  }
  // The meeting-manager package after it (the desktop's start order).
  if (ZrtMt_MGIsInited() == 0) {
    const uint32_t mg = bus_->Call([] { return ZrtMt_MGInit(); });
    if (mg != 0) {
      ADD_FAILURE() << "the meeting-manager package did not start: " << mg;
      return false;
    }
  }
  // Then the IM package.
  if (ZrtMt_IMIsInited() == 0) {
    const uint32_t im = bus_->Call([] { return ZrtMt_IMInit(); });
    if (im != 0) {
      ADD_FAILURE() << "the IM package did not start: " << im;
      return false;
    }
  }
  // The data-conference package last.
  if (ZrtMt_DCSIsInited() == 0) {
    const uint32_t dcs = bus_->Call([] { return ZrtMt_DCSInit(); });
    if (dcs != 0) {
      ADD_FAILURE() << "the data-conference package did not start: " << dcs;
      return false;
    }
  }
  TMtCreateSessionParam_Api param{};
  param.emAppType = 7;  // the desktop's client type
  param.emMode = 1;     // inner password
  param.wPort = 60001;
  std::snprintf(param.achPassword, sizeof param.achPassword, "%s", kInnerPwd);
  uint32_t sessionId = 0;
  const uint32_t created = bus_->Call([&] { return ZrtMt_CreateSession(&sessionId, &param); });
  std::memset(&param, 0, sizeof param);
  if (created != 0 || sessionId != kApiSession) {
    ADD_FAILURE() << "session 1 was not created: " << created << ", id " << sessionId;
    return false;
  }
  const std::optional<ApiEvent> login = AwaitEvent(kMtApiEvLoginResult);
  TMtcLoginRet_Api ret{};
  if (!login || !login->First(&ret) || ret.dwResult != 1) {
    ADD_FAILURE() << "session 1 did not log in at the gateway";
    return false;
  }
  return true;
}

// The desktop's start of its API through the owner: the API in this process
// (type 0), the owner's callback, the packages, session 1 with the run's
// inner password; its login comes as notification "1025".
bool WholeStack::StartThroughOwner() {
  bus_->Call([] { MtEntityPtr()->CreateApiInstances(0); });
  apiUp_ = true;
  if (const std::unique_ptr<mtc::ctrl::StartStep> failed = MtEntityPtr()->FailedStep()) {
    ADD_FAILURE() << "the API start failed at " << failed->name << " (code " << failed->code << ")";
    return false;
  }
  const std::optional<ApiNote> login = AwaitNote("1025");
  TMtcLoginRet_Api ret{};
  if (!login || !login->Get("TMtcLoginRet_Api", &ret) || ret.dwResult != 1) {
    ADD_FAILURE() << "session 1 did not log in at the gateway";
    return false;
  }
  return true;
}

// The address server and its ports through the owner's configuration
// adapter, as the desktop's login model sets them; done once the data store
// holds them. The saved settings as Configure.
void WholeStack::ConfigureByOwner() {
  CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
  TMtXAPSvrList_Api list = ApiApsList(options_.apsCandidates.empty());
  EXPECT_EQ(config->SetAPSListCfgCmd(&list, kApiSession), 0u);
  EXPECT_TRUE(PumpUntil([&] {
    const auto stored = Stored<mt::TMtAPSSvrList>("emMt_Cfg_APSList");
    return stored.srv_addr_list_size() == 1 && stored.srv_addr_list(0).aps_login_ip() == list.atSrvAddrList[0].dwIp;
  })) << "the address-server list in the data store";
  TServerLoginPort_Api ports = ApiLoginPorts(aps_);
  EXPECT_EQ(config->SetServerLoginPortCfgCmd(&ports, kApiSession), 0u);
  EXPECT_TRUE(PumpUntil([&] {
    const auto stored = Stored<mt::TServerLoginPort>("emMt_Cfg_ServerLoginPort");
    return stored.http_port() == ports.dwHttpPort && stored.https_port() == ports.dwHttpsPort;
  })) << "the login ports in the data store";
  SaveDesktopSettings();
}

bool WholeStack::ModelStarted(const std::string& base) {
  if (!options_.startByModel || !options_.adapterOwner || bus_ == nullptr || !ownerUp_) {
    ADD_FAILURE() << "ModelStarted is for a stack made with adapterOwner and startByModel";
    return false;
  }
  base_ = base;
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  NoteModelStart();
  if (const std::unique_ptr<mtc::ctrl::StartStep> failed = MtEntityPtr()->FailedStep()) {
    ADD_FAILURE() << "the model's start failed at " << failed->name << " (code " << failed->code << ")";
    return false;
  }
  if (!OwnerStackRuns() || !apiUp_) {
    ADD_FAILURE() << "the model's start left " << (OwnerStackRuns() ? "the client API" : "the stack") << " down";
    return false;
  }
  const std::optional<ApiNote> login = AwaitNote("1025");
  TMtcLoginRet_Api ret{};
  if (!login || !login->Get("TMtcLoginRet_Api", &ret) || ret.dwResult != 1) {
    ADD_FAILURE() << "session 1 did not log in at the gateway";
    return false;
  }
  watch_.Subscribe({ev::Ev_MT_LoginApsSvr_Cmd, ev::Ev_MT_Svr_State_Ntf, ev::Ev_MT_ApsLoginResult_Ntf,
                    ev::Ev_MT_ChangeGk_Ntf, ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_RegResult_Ntf,
                    ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf, ev::Ev_Mtpa_Hangup_Cmd,
                    ev::Ev_Mtpa_CallDisconnected_Ntf, ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetOffer_Ntf,
                    ev::Ev_MT_SetAnswer_Cmd, ev::Ev_MT_SetOffer_Cmd, ev::Ev_MT_GetAnswer_Ntf});
  ConfigureByOwner();
  up_ = !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure();
  return up_;
}

// startByModel: what the model's start brought up, from the owner's start
// report and the API's state (the end stops the address-server client, the
// gateway and the data store once the stack has run).
void WholeStack::NoteModelStart() {
  if (!options_.startByModel || !ownerUp_ || MtEntityPtr() == nullptr) return;
  for (const mtc::ctrl::StartStep& step : MtEntityPtr()->StartReport()) {
    if (step.name == "MtStackStart" && step.ok) stackUp_ = true;
  }
  apiUp_ = ZrtMt_IsBSInited() != 0;
}

// The owner's last start or stop of the stack was a successful start.
bool WholeStack::OwnerStackRuns() const {
  if (!ownerUp_ || MtEntityPtr() == nullptr) return false;
  const std::vector<mtc::ctrl::StartStep> report = MtEntityPtr()->StartReport();
  for (auto step = report.rbegin(); step != report.rend(); ++step) {
    if (step->name == "MtStackStart") return step->ok;
    if (step->name == "MtStackStop") return false;
  }
  return false;
}

// The result of the owner's last stop of the stack: 0 when everything
// ended (or the stack never ran), 1 when something did not.
int WholeStack::LastStackStop() const {
  if (!ownerUp_ || MtEntityPtr() == nullptr) return 0;
  const std::vector<mtc::ctrl::StartStep> report = MtEntityPtr()->StartReport();
  for (auto step = report.rbegin(); step != report.rend(); ++step) {
    if (step->name == "MtStackStop") return step->ok ? 0 : 1;
  }
  return 0;
}

std::string WholeStack::BridgeProgram() { return MTRTCMP_BIN; }

std::vector<std::string> WholeStack::BridgeTestArgs() {
  return {"--test-audio", "--test-camera", "--loopback-candidates"};
}

std::vector<int> WholeStack::BridgeChildren() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::weakly_canonical(MTRTCMP_BIN, ec);
  std::vector<int> out;
  const pid_t self = ::getpid();
  for (const zurtest::ProcEntry& p : zurtest::Processes()) {
    if (p.ppid != self) continue;
    std::error_code linkEc;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(p.pid) + "/exe", linkEc);
    // A child that has ended (not yet reaped) has no program any more.
    if (!linkEc && exe == program) out.push_back(p.pid);
  }
  return out;
}

// The recording observer: every number an adapter maps, and the owner's
// own 1025 and 1026, observed as the desktop's models observe them.
void WholeStack::RecordNotes() {
  std::set<uint32_t> numbers{1025, 1026};
  for (const CMtApiMsgHandler* handler : MtEntityPtr()->Handlers()) {
    for (const uint32_t n : handler->MsgHandlerNumbers()) numbers.insert(n);
  }
  for (const uint32_t n : numbers) {
    RegisterEventObserver(n, this, [this](const mtc::platform::Notification& note) {
      std::lock_guard<std::mutex> g(notesLock_);
      notes_.push_back(ApiNote{note.name, note.userInfo});
      noteTaken_.push_back(false);
    });
  }
}

std::vector<std::string> ApiNote::Keys() const {
  std::vector<std::string> keys;
  if (info) {
    for (const auto& [key, box] : *info) keys.push_back(key);
  }
  return keys;
}

std::vector<ApiNote> WholeStack::Notes() const {
  std::lock_guard<std::mutex> g(notesLock_);
  return notes_;
}

std::optional<ApiNote> WholeStack::AwaitNote(const std::string& name, std::chrono::milliseconds limit) {
  return AwaitNote(name, nullptr, limit);
}

std::optional<ApiNote> WholeStack::AwaitNote(const std::string& name, const std::function<bool(const ApiNote&)>& match,
                                             std::chrono::milliseconds limit) {
  std::optional<ApiNote> found;
  auto take = [&] {
    std::lock_guard<std::mutex> g(notesLock_);
    for (size_t i = 0; i < notes_.size(); ++i) {
      if (noteTaken_[i] || notes_[i].name != name || (match && !match(notes_[i]))) continue;
      noteTaken_[i] = true;
      found = notes_[i];
      return true;
    }
    return false;
  };
  (void)PumpUntil(take, limit, std::chrono::milliseconds(10));
  return found;
}

std::vector<ApiNote> WholeStack::PendingNotes(const std::string& name) {
  bus_->RunUntilIdle();
  std::vector<ApiNote> out;
  std::lock_guard<std::mutex> g(notesLock_);
  for (size_t i = 0; i < notes_.size(); ++i) {
    if (!noteTaken_[i] && notes_[i].name == name) out.push_back(notes_[i]);
  }
  return out;
}

// The address server and its ports through the session's data share, as
// the desktop's settings give them; the saved settings as Configure.
void WholeStack::ConfigureByApi() {
  TMtXAPSvrList_Api list = ApiApsList(options_.apsCandidates.empty());
  EXPECT_EQ(ZrtMt_CFGSetAPSListCfg(&list, kApiSession), 0u);
  EXPECT_TRUE(AwaitEvent(kWholeStackEvApsList).has_value()) << "the address-server list's notice";
  TServerLoginPort_Api ports = ApiLoginPorts(aps_);
  EXPECT_EQ(ZrtMt_CFGSetServerLoginPortCfg(&ports, kApiSession), 0u);
  EXPECT_TRUE(AwaitEvent(kWholeStackEvLoginPort).has_value()) << "the login ports' notice";
  SaveDesktopSettings();
}

// The session ends (its event 1026), then the API, then the video-conference,
// diagnose, meeting-manager, IM and data-conference packages; each on a
// platform call, as they started.
void WholeStack::StopClientApi() {
  if (!apiUp_ || bus_ == nullptr) return;
  apiUp_ = false;
  if (options_.adapterOwner) {
    bus_->Call([] { MtEntityPtr()->DestroyApiInstances(); });
    return;
  }
  if (ZrtMt_GetSessionNum() != 0) (void)bus_->Call([] { return ZrtMt_DestroySession(kApiSession); });
  (void)bus_->Call([] { return ZrtMt_BSUninit(); });
  (void)bus_->Call([] { return ZrtMt_VCUninit(); });
  (void)bus_->Call([] { return ZrtMt_DiagnoseUninit(); });
  (void)bus_->Call([] { return ZrtMt_MGUninit(); });
  (void)bus_->Call([] { return ZrtMt_IMUninit(); });
  (void)bus_->Call([] { return ZrtMt_DCSUninit(); });
}

std::vector<ApiEvent> WholeStack::ApiEvents() const { return mtapitesting::ApiEvents(); }

std::optional<ApiEvent> WholeStack::AwaitEvent(uint32_t id, std::chrono::milliseconds limit) {
  return AwaitEvent(id, nullptr, limit);
}

std::optional<ApiEvent> WholeStack::AwaitEvent(uint32_t id, const std::function<bool(const ApiEvent&)>& match,
                                               std::chrono::milliseconds limit) {
  std::optional<ApiEvent> found;
  (void)PumpUntil(
      [&] {
        found = mtapitesting::TakeApiEvent(id, match);
        return found.has_value();
      },
      limit, std::chrono::milliseconds(10));
  return found;
}

std::vector<ApiEvent> WholeStack::PendingEvents(uint32_t id) {
  bus_->RunUntilIdle();
  return mtapitesting::UntakenApiEvents(id);
}

mtbustest::FakePeer& WholeStack::StandIn(const std::string& name, std::initializer_list<std::string_view> names) {
  auto it = standIns_.find(name);
  if (it == standIns_.end()) it = standIns_.emplace(name, bus_->Fake(name)).first;
  it->second.Subscribe(names);
  return it->second;
}

bool WholeStack::RunStandIns(std::span<const mtbustest::Row> table) {
  mtbustest::Scenario scenario(*bus_);
  scenario.Add(watch_);
  for (const auto& [name, peer] : standIns_) scenario.Add(peer);
  return scenario.Run(table);
}

bool WholeStack::StartFakes() {
  if (!aps_.Start()) return false;
  if (!web_.Start(/*https=*/true)) return false;
  if (!web_.SetRoutes(WebRoutes())) return false;
  // The account's number and password are the registration's digest.
  ExpectPlatformAccount();
  std::vector<std::string> args;
  for (const Json::Value& arg : Filled(PlatformFile("rtc_args.json"), PlatformValues(""))) {
    args.push_back(arg.asString());
  }
  if (options_.mediaPeer) {
    args.emplace_back("--media-peer");
    args.emplace_back(MTRTCMP_PEER_BIN);
  }
  args.insert(args.end(), options_.rtcArgs.begin(), options_.rtcArgs.end());
  if (!rtc_.Start(args, rtcadaptertest::Plain())) return false;
  // The data-conference service logs in with the platform login's account.
  if (options_.dcs && !dcs_.Start(mtdcstest::FakeDcsOptions{apstest::kFakeUser, apstest::kFakePassword})) return false;
  const std::string scenario = ApsScenario(web_.Port(), rtc_.port(), options_.xmppPort, options_.apsMtInfo,
                                           options_.apsPlatformAttr, options_.apsCandidates, options_.pushOnWeb);
  return !scenario.empty() && aps_.SetScenario(scenario);
}

std::vector<std::string> WholeStack::NewThreads() const {
  std::multiset<std::string> now = zurtest::ThreadNames();
  for (const std::string& name : threadsBefore_) {
    auto it = now.find(name);
    if (it != now.end()) now.erase(it);
  }
  return {now.begin(), now.end()};
}

// The components the desktop asks for once its session is up, as its
// adapter owner does (vod has no registered entry).
void WholeStack::StartServices() {
  session_->Subscribe({ev::Ev_MT_BLL_SrvStartResult_Ntf});
  const char* const services[] = {"agent", "misc", "rest", "im", "mtrtcservice", "vod", "dcs", "upgrade"};
  for (const char* alias : services) {
    mt::TString name;
    name.set_value(alias);
    session_->Send(ev::Ev_MT_BLL_SrvStart_Cmd, name);
  }
  // The road needs the REST service and the RTC service.
  std::set<std::string> started;
  while (started.count("rest") == 0 || started.count("mtrtcservice") == 0) {
    mtbustest::Expectation result = session_->Await(ev::Ev_MT_BLL_SrvStartResult_Ntf, kWait);
    const auto* ok = result.Found() ? result.Msg().GetBody<mt::TBOOL32>(0) : nullptr;
    const auto* info = result.Found() ? result.Msg().GetBody<mt::TSrvKeepLiveInfo>(1) : nullptr;
    if (ok == nullptr || info == nullptr) {
      ADD_FAILURE() << "the REST or the RTC service did not report its start";
      return;
    }
    EXPECT_TRUE(ok->value()) << info->sysalias();
    started.insert(info->sysalias());
  }
}

// The address server and its ports, as the desktop's settings give them
// (an IP server unless candidates are given); the RTC server is reached over
// plain ws.
void WholeStack::Configure() {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* entry = list.add_srv_addr_list();
  entry->set_addr_type(mt::emSrvAddrTypeDefault);
  entry->set_aps_login_ip(apstest::Ipv4("127.0.0.1"));
  entry->set_is_ip_svr(options_.apsCandidates.empty());
  session_->Send(ev::Ev_MT_BLL_SetAPSListCfg_Cmd, list);
  EXPECT_TRUE(session_->Await(ev::Ev_MT_BLL_SetAPSListCfg_Ntf, kWait).Found());
  mt::TServerLoginPort ports;
  ports.set_http_port(aps_.HttpPort());
  ports.set_https_port(aps_.HttpsPort());
  session_->Send(ev::Ev_MT_BLL_SetServerLoginPortCfg_Cmd, ports);
  EXPECT_TRUE(session_->Await(ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf, kWait).Found());
  SaveDesktopSettings();
}

WholeStack::~WholeStack() {
  session_.reset();
  other_.reset();
  NoteModelStart();
  StopClientApi();
  if (!stopped_ && bus_ != nullptr) {
    if (bridgeUp_) (void)bus_->Call([] { return MtRtcMpStop(); });
    if (bridgeProc_) (void)bridgeProc_->Stop();
    if (options_.startByModel ? OwnerStackRuns() : stackUp_) (void)StopStack();
  }
  // The owner last: no event reaches it after the API's end, and the
  // recording observer (made with the owner) leaves before its notes do:
  // after the removal no call of it runs.
  if (ownerUp_) {
    if (options_.startByModel) MtStackSetStepObserver(nullptr);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    CMtEntityCtrl::DestroyInstance();
  }
  std::fill(innerPwd_.begin(), innerPwd_.end(), '\0');
  // The stack's stop leaves the address-server client and the access gateway
  // to the end of the process, as the desktop's does; the harness ends the
  // platform under them here, so they are stopped first: a later stack in
  // this process starts its own instead of finding these marked as running
  // (or bound to the tasks of this platform).
  if (stackUp_ && bus_ != nullptr) {
    (void)bus_->Call([] { return MtApsStop(); });
    (void)bus_->Call([] { return MtAccessStop(); });
  }
  bus_.reset();
  if (stackUp_) {
    mtDscQuit();
    QuitDSS();
  }
  (void)StopFakes();
  env_.reset();
  if (!base_.empty()) {
    // A failed run shows the end of the component log.
    if (::testing::Test::HasFailure()) {
      const std::string text = ComponentLog();
      std::cerr << "---- end of the component log ----\n"
                << (text.size() > 30000 ? text.substr(text.size() - 30000) : text) << "---- end ----\n";
    }
    std::error_code ec;
    if (ownsBase_) std::filesystem::remove_all(base_, ec);
  }
}

mt::TMtApsLoginParam WholeStack::LoginParam(const std::string& password) {
  mt::TMtApsLoginParam p;
  p.set_username(apstest::kFakeUser);
  p.set_password(password.empty() ? apstest::kFakePassword : password);
  p.set_software_ver("7.0.0.1");
  p.set_model_name("OrbDesk");
  return p;
}

std::vector<WholeStack::PlatformStep> WholeStack::PlatformLoginSteps() const {
  auto platformAddr = std::make_shared<mt::TString>();
  platformAddr->set_value(web_.Host());
  auto login = std::make_shared<mt::TMTWeiboLogin>();
  login->set_username(apstest::kFakeUser);
  login->set_password(apstest::kFakePassword);
  auto account = std::make_shared<mt::TMTAccountManagerSystem>();
  account->set_username(apstest::kFakeUser);
  return {
      {ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, ev::Ev_MT_BLL_RestGetPlatformAccountToken_Rsp, platformAddr},
      {ev::Ev_MT_BLL_RestPlatformAPILogin_Req, ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp, login},
      {ev::Ev_MT_BLL_RestGetAccountInfo_Req, ev::Ev_MT_BLL_RestGetAccountInfo_Rsp, account},
  };
}

void WholeStack::LogInToPlatform() {
  ASSERT_NE(session_, nullptr) << "the platform login through the test session (not with clientApi)";
  for (const PlatformStep& step : PlatformLoginSteps()) {
    SCOPED_TRACE(step.request);
    session_->Send(step.request, *step.body);
    mtbustest::Expectation answer = session_->Await(step.answer, kWait);
    ASSERT_TRUE(answer.Found());
    ASSERT_EQ(RestErrorId(answer), 1000u);
  }
}

void WholeStack::SignedIn() {
  LogInAndRegister();
  if (::testing::Test::HasFatalFailure()) return;
  LogInToPlatform();
}

void WholeStack::LogInAndRegister() {
  ASSERT_NE(session_, nullptr) << "the login through the test session (not with clientApi)";
  session_->Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, LoginParam());
  mtbustest::Expectation ui = session_->Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = Body<mt::TMtApsLoginErrcode>(ui, 0);
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->is_sucess()) << OneLine(*code);
  ASSERT_TRUE(session_->Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait).Found()) << rtc_.Log();
  ASSERT_TRUE(PumpUntil(RtcRegistered)) << "the RTC registration";
}

void WholeStack::LogInThroughOwner() {
  ASSERT_TRUE(options_.adapterOwner) << "the login through the adapter owner (adapterOwner)";
  for (const char* alias : {"rest", "mtrtcservice"}) {
    ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd(alias, kApiSession), 0u) << alias;
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(AwaitNote("1175").has_value()) << "module start " << i;
  TMtApsLoginParam_Api login = FakeApsLogin();
  const uint32_t posted = MtEntityPtr()->GetLoginCtrl()->LoginApsSvrCmd(login);
  std::memset(&login, 0, sizeof login);
  ASSERT_EQ(posted, 0u);
  ASSERT_TRUE(AwaitNote("1379").has_value()) << "no address-server result";
  ASSERT_TRUE(AwaitNote("2115").has_value()) << "no registration result\n" << rtc_.Log();
  ASSERT_TRUE(PumpUntil(RtcRegistered)) << "the RTC registration in the data store";
}

WholeStackOptions WholeStackOptions::Owner(bool media) {
  WholeStackOptions options;
  options.adapterOwner = true;
  options.mediaPeer = media;
  options.bridge = media;
  return options;
}

WholeStackOptions WholeStackOptions::RoomRoad(const std::string& terminal) {
  WholeStackOptions options;
  options.adapterOwner = true;
  options.mediaPeer = false;
  options.bridge = false;
  options.bridgeProcess = true;
  options.rtcArgs = {"--room-peer", terminal + "=" + MTRTCMP_PEER_BIN};
  return options;
}

::testing::AssertionResult WholeStack::SetRoomPeerPattern(const std::string& terminal, const std::string& pattern) {
  Json::Value request;
  request["cmd"] = "pattern";
  request["pattern"] = pattern;
  const Json::Value reply = rtc_.RoomPeer(terminal, request);
  if (reply.get("ok", false).asBool()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the room peer " << terminal << " refused the pattern " << pattern << ": "
                                       << reply;
}

mt::TMtCallParam WholeStack::CallParam(const std::string& e164) {
  mt::TMtCallParam p;
  p.set_conf_protocol(mt::emrtc);
  p.set_call_addr_type(mt::emAddrE164);
  p.set_call_rate(1024);
  mt::TMtAlias* called = p.mutable_called_alias()->add_alias();
  called->set_type(mt::emE164);
  called->set_alias(e164);
  return p;
}

bool WholeStack::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                           std::chrono::milliseconds every) {
  return bus_->RunUntilEvery(done, limit, every);
}

::testing::AssertionResult WholeStack::ArrivedInOrder(mtbustest::FakePeer& peer, const std::vector<std::string>& names) {
  auto inOrder = [&] {
    const std::vector<std::string> pending = peer.PendingNames();
    auto at = pending.begin();
    for (const std::string& name : names) {
      at = std::find(at, pending.end(), name);
      if (at == pending.end()) return false;
      ++at;
    }
    return true;
  };
  if (PumpUntil(inOrder, kWait, std::chrono::milliseconds(10))) return ::testing::AssertionSuccess();
  std::ostringstream seen;
  for (const std::string& name : peer.PendingNames()) seen << " " << name;
  return ::testing::AssertionFailure() << "not in order on the bus; arrived:" << seen.str();
}

bool WholeStack::PeerDecodesAndHears(Json::Value* peer) {
  return PumpUntil(
      [&] {
        Json::Value request;
        request["cmd"] = "stats";
        request["pc"] = "publish";
        *peer = rtc_.Peer(request);
        size_t decodedLayers = 0;
        uint64_t audio = 0;
        for (const Json::Value& stream : (*peer)["streams"]) {
          if (!stream.get("inbound", false).asBool()) continue;
          const uint64_t packets = stream.get("packets", 0).asUInt64();
          if (stream.get("kind", "").asString() == "audio") {
            audio += packets;
          } else if (packets > 0) {
            if (stream.get("frames", 0).asUInt64() == 0) return false;
            ++decodedLayers;
          }
        }
        return decodedLayers > 0 && audio > 0;
      },
      // The peer's connection (ICE, DTLS) and its first frames: on a busy
      // machine, beside a bridge just started, that takes its time.
      kWait, std::chrono::milliseconds(200));
}

uint32_t WholeStack::RestErrorId(const mtbustest::Expectation& answer) {
  const auto* error = answer.Found() ? answer.Msg().GetBody<mt::TRestErrorInfo>(0) : nullptr;
  return error != nullptr ? error->errorid() : 0xFFFFFFFFu;
}

bool WholeStack::WaitFrames(const std::string& msgid, size_t count, std::chrono::milliseconds limit) {
  return PumpUntil([&] { return rtc_.Count(msgid) >= count; }, limit);
}

uint64_t WholeStack::BridgeAudioPackets() {
  TMtRtcMpRecvTotals totals;
  return MtRtcMpRecvTotals(kBridgeSubscribe, &totals, 2000) ? totals.audioPacketsReceived : 0;
}

std::vector<uint32_t> WholeStack::LinkStatesUntil(uint32_t state, mt::TMtCallLinkSate* last) {
  std::vector<uint32_t> states;
  if (session_ == nullptr) {
    ADD_FAILURE() << "the link states come to the test session (not with clientApi)";
    return states;
  }
  while (true) {
    mtbustest::Expectation got = session_->Await(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, kWait);
    const auto* ls = got.Found() ? got.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
    if (ls == nullptr) {
      ADD_FAILURE() << "no link state " << state << " after " << states.size() << " others";
      return states;
    }
    states.push_back(static_cast<uint32_t>(ls->call_state()));
    if (states.back() == state) {
      if (last != nullptr) *last = *ls;
      return states;
    }
  }
}

Json::Value WholeStack::PeerFrames() {
  Json::Value request;
  request["cmd"] = "frames";
  return rtc_.Peer(request);
}

int WholeStack::StopAll(int64_t* stackMs) {
  if (options_.startByModel) {
    // What the model's stop left: the API, then the stack.
    NoteModelStart();
    StopClientApi();
    const auto begin = std::chrono::steady_clock::now();
    if (OwnerStackRuns()) (void)StopStack();
    if (stackMs != nullptr) {
      *stackMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                     .count();
    }
    stopped_ = true;
    const std::vector<int> left = BridgeChildren();
    if (!left.empty()) ADD_FAILURE() << "a bridge child is left: " << left.front();
    return left.empty() ? LastStackStop() : -1;
  }
  // The sessions leave first, as the desktop's do (the last one ends the
  // API application).
  session_.reset();
  other_.reset();
  StopClientApi();
  bool bridgeStopped = true;
  if (bridgeUp_) {
    bridgeStopped = bus_->Call([] { return MtRtcMpStop(); }) == 1;
    bridgeUp_ = false;
  }
  if (bridgeProc_) bridgeStopped = bridgeProc_->Stop() && bridgeStopped;
  const auto begin = std::chrono::steady_clock::now();
  const int stopped = stackUp_ ? StopStack() : 0;
  if (stackMs != nullptr) {
    *stackMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                   .count();
  }
  stopped_ = true;
  return bridgeStopped ? stopped : -1;
}

// MtStackStop, or the owner's MtStop (whose result is the report's last
// stop step): 0 when everything ended.
int WholeStack::StopStack() {
  if (!options_.adapterOwner) return bus_->Call([] { return MtStackStop(); });
  bus_->Call([] { MtEntityPtr()->MtStop(); });
  const std::vector<mtc::ctrl::StartStep> report = MtEntityPtr()->StartReport();
  for (auto step = report.rbegin(); step != report.rend(); ++step) {
    if (step->name == "MtStackStop") return step->ok ? 0 : 1;
  }
  ADD_FAILURE() << "the stop is not in the start report";
  return 1;
}

bool WholeStack::StopFakes() {
  std::set<int> groups;
  for (const int pid : {aps_.Pid(), web_.Pid(), rtc_.pid(), dcs_.Pid()}) {
    if (pid > 0) groups.insert(pid);
  }
  dcs_.Stop();
  rtc_.Stop();
  web_.Stop();
  aps_.Stop();
  bool none = true;
  for (const zurtest::ProcEntry& p : zurtest::Processes()) {
    if (groups.count(p.pgrp) != 0) {
      ADD_FAILURE() << "a fake's process is left: " << p.stat;
      none = false;
    }
  }
  return none;
}

std::vector<std::string> WholeStack::ListenersBeyondLoopback() {
  const std::set<std::string> ours = zurtest::SocketInodes();
  std::vector<std::string> out;
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    const bool loopback = l.address == "0100007F" || l.address == "0000000000000000FFFF00000100007F";
    if (ours.count(l.inode) != 0 && !loopback) out.push_back(l.address + ":" + std::to_string(l.port));
  }
  return out;
}

std::string WholeStack::ComponentLog() const {
  std::ifstream in(base_ + "/log/mtlog.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WholeStack::ExpectNoErrorLines() const {
  for (const std::string& line : ErrorLines()) ADD_FAILURE() << line;
}

std::vector<std::string> WholeStack::ErrorLines() const {
  std::vector<std::string> found;
  std::istringstream lines(ComponentLog());
  for (std::string line; std::getline(lines, line);) {
    if (line.find("] ERROR - ") != std::string::npos || line.find("] FATAL - ") != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

std::map<std::string, std::string> WholeStack::BaseFiles() const {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace mtstacktest
