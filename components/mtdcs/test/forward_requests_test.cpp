// The bridge's requests that the service passes on to the adapter: MtDcs on
// the real bus, logged in to the fake data-conference server over wss and
// joined to a conference there, the bridge (a fake "mtservice") sending each
// request, and the fake's received frames showing the exact text the adapter
// wrote. The drawing operations go on to the fake and come back as the
// server's answer on the bus.

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dcs_env.h"
#include "dcsadp.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "mtdcs_handler.h"
#include "mtdcstest/fake_dcs.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace forward_requests_test {

using namespace std::chrono_literals;
using mtbustest::Body;

// A record of the schema from its protobuf text form; null (with a test
// failure) when the type is unknown or the text does not parse.
std::unique_ptr<google::protobuf::Message> MakeRecord(const Body& body) {
  std::string error;
  std::unique_ptr<google::protobuf::Message> record = mtbustest::ParseBody(body, &error);
  if (record == nullptr) ADD_FAILURE() << error;
  return record;
}

CMtMsg MakeMsg(std::string_view name, const std::vector<Body>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const Body& body : bodies) {
    if (auto record = MakeRecord(body)) msg.AddBody(*record);
  }
  return msg;
}

// "msgtype" of a received text ("" when it is not a JSON object).
std::string MsgTypeOf(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) return {};
  const Json::Value& type = root["msgtype"];
  return type.isString() ? type.asString() : std::string();
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

const std::string kE164 = "1234567";
const std::string kE164_70 = Repeat('7', 70);
const std::string kE164_64 = Repeat('7', 64);

// MtDcs on the bus, logged in to the fake over wss and joined to conference
// 1234567 (the fake serves a conference's requests only on a connection that
// joined it); the bridge is the environment's fake "mtservice".
class ForwardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dcstest::DcsEnvOptions options;
    options.captureLog = true;
    env_ = std::make_unique<dcstest::DcsEnv>(options);
    ASSERT_TRUE(env_->LoginToFake());
    ASSERT_NO_FATAL_FAILURE(Join());
  }

  // Both sessions closed while the service runs, so their close notices
  // reach a live handler; then the environment stops the service.
  void TearDown() override {
    if (env_ != nullptr && env_->DcsRunning()) {
      const bool conf = DcsAdp::GetConfSSID() != 0;
      const bool login = DcsAdp::GetLoginSSID() != 0;
      env_->Run();
      env_->Svc().Clear();
      (void)env_->Bus().Call([] {
        (void)DcsAdp::DcsAdpCloseConfWebSocket();
        return DcsAdp::DcsAdpCloseLoginWebSocket();
      });
      // The closes' results are posted from the socket thread: the service
      // takes them before it stops (a result still on its way to a stopped
      // service would be an error of the bus).
      if (conf) env_->Svc().Await(ev::Ev_MT_DCS_ConfResult_Ntf);
      if (login) env_->Svc().Await(ev::Ev_MT_DCS_LoginResult_Ntf);
      EXPECT_TRUE(env_->RunUntil([] { return DcsAdp::GetConfSSID() == 0 && DcsAdp::GetLoginSSID() == 0; }));
      env_->Run();
    }
    env_.reset();
  }

  void Join() {
    const auto joined = env_->JoinConfOnFake(kE164);
    ASSERT_TRUE(joined.has_value() && joined->success()) << env_->Fake().Log();
    ASSERT_NE(DcsAdp::GetConfSSID(), 0u);
  }

  // After a request that ends the conference (its answer closes the
  // conference session): joins again once the session is down.
  void Rejoin() {
    ASSERT_TRUE(env_->RunUntil([] { return DcsAdp::GetConfSSID() == 0; })) << "the conference session stayed";
    ASSERT_TRUE(env_->WaitConfState(emDcsConfIdle));
    ASSERT_NO_FATAL_FAILURE(Join());
  }

  // Posts the message as the bridge, then waits (bounded) for the first
  // frame after the ones received so far whose "msgtype" is `msgtype`.
  std::optional<std::string> SendAndCatch(const CMtMsg& msg, const std::string& msgtype) {
    const size_t baseline = env_->Fake().Frames().size();
    env_->Svc().Send(msg);
    return CatchAfter(baseline, msgtype, nullptr);
  }

  // Posts the message, then a get-user-list request with a marker E.164;
  // once the marker arrived, true when no frame of `msgtype` came before it.
  bool SendsNothing(const CMtMsg& msg, const std::string& msgtype) {
    const size_t baseline = env_->Fake().Frames().size();
    env_->Svc().Send(msg);
    const std::string marker = "marker-" + std::to_string(++markers_);
    mt::TString e164;
    e164.set_value(marker);
    env_->Svc().Send(ev::Ev_MT_DCS_GetUserList_Req, e164);
    std::vector<std::string> before;
    const auto got = CatchAfter(baseline, "MT_DCS_GET_USERLIST_REQ", &before, marker);
    if (!got) {
      ADD_FAILURE() << "the marker request did not arrive; fake log:\n" << env_->Fake().Log();
      return false;
    }
    for (const std::string& text : before) {
      if (MsgTypeOf(text) == msgtype) {
        ADD_FAILURE() << "sent: " << text;
        return false;
      }
    }
    return true;
  }

  // The first frame after `baseline` of that type (and holding `part`);
  // the frames before it go to `before`.
  std::optional<std::string> CatchAfter(size_t baseline, const std::string& msgtype,
                                        std::vector<std::string>* before, const std::string& part = {}) {
    std::optional<std::string> found;
    env_->Bus().RunUntilEvery(
        [&] {
          const std::vector<mtdcstest::DcsFrame> frames = env_->Fake().Frames();
          if (before != nullptr) before->clear();
          for (size_t i = baseline; i < frames.size(); ++i) {
            if (MsgTypeOf(frames[i].text) == msgtype && frames[i].text.find(part) != std::string::npos) {
              found = frames[i].text;
              return true;
            }
            if (before != nullptr) before->push_back(frames[i].text);
          }
          return false;
        },
        10s, 20ms);
    return found;
  }

  std::unique_ptr<dcstest::DcsEnv> env_;
  int markers_ = 0;
};

// ---------------------------------------------------------------- one row per request

struct FwdCase {
  const char* title;
  const char* name;
  std::vector<Body> bodies;
  std::string text;       // the exact frame the server receives
  bool endsConf = false;  // its answer ends the conference: join again after it
};


std::vector<FwdCase> ForwardCases() {
  const std::string members =
      R"(userlist { e164: "1000001" name: "Ann" mttype: emTypeLumalink online: true isoper: true isconfadmin: true })"
      R"( userlist { e164: "1000002" name: "Bob" mttype: emTypeVORN })";
  const std::string opers =
      R"(operlist { e164: "1000001" name: "Ann" mttype: emTypeThirdPartyTer online: true isoper: true })"
      R"( operlist { e164: "1000002" mttype: emTypeUnknown })";
  const std::string board =
      R"(boardinfo { wbname: "Board 1" wbmode: emWBModeDOC wbpagenum: 3 wbcreatetime: 99 tabid: "tab-1")"
      R"( wbcreator: "1000001" wbwidth: 1920 wbheight: 1080 wbanonyid: 5 uploadurl: "https://u/1")"
      R"( downloadurl: "https://d/1" elementurl: "https://e/1" pageid: 2 wbserialnumber: 4 })";
  const std::string image =
      R"(tabid: "tab-1" pageid: 2 picurl: "https://x/p.png" wbpicentityid: "pic-1")";
  const std::string e164 = "value: \"" + kE164 + "\"";
  const std::string conf = "confe164: \"" + kE164 + "\" ";
  return {
      {"reject join, busy", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_busy"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":1})"},
      {"reject join, start", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_start"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":0})"},
      {"reject join, normal", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_normal"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":2})"},
      {"reject join, rejected", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_rejected"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":3})"},
      {"reject join, unreachable", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_unreachable"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":4})"},
      {"reject join, no reason gives 255", ev::Ev_MT_DCS_RejectJoinConf_Cmd, {{"mt.TDCSRejectJoinConf", conf}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":255})"},
      {"reject join, unknown", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_unknown"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":5})"},
      {"reject join, end gives 255", ev::Ev_MT_DCS_RejectJoinConf_Cmd,
       {{"mt.TDCSRejectJoinConf", conf + "reason: emRejectJoinConf_end"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":255})"},
      {"add members", ev::Ev_MT_DCS_AddMember_Req, {{"mt.TDCSMemberInfo", conf + members}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[{"mttype":1,"userE164":"1000001"},)"
       R"({"mttype":7,"userE164":"1000002"}]})"},
      {"delete members", ev::Ev_MT_DCS_DelMember_Req, {{"mt.TDCSMemberInfo", conf + members}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_USER_REQ","userlist":[{"mttype":1,"userE164":"1000001"},)"
       R"({"mttype":7,"userE164":"1000002"}]})"},
      {"add operators", ev::Ev_MT_DCS_Add_Operator_Req, {{"mt.TDCSOperator", conf + opers}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_OPERATOR_REQ","operlist":[{"mttype":8,"userE164":"1000001"},)"
       R"({"mttype":0,"userE164":"1000002"}]})"},
      {"delete operators", ev::Ev_MT_DCS_Del_Operator_Req, {{"mt.TDCSOperator", conf + opers}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_OPERATOR_REQ","operlist":[{"mttype":8,"userE164":"1000001"},)"
       R"({"mttype":0,"userE164":"1000002"}]})"},
      {"reject operators", ev::Ev_MT_DCS_RejectOperator_Cmd, {{"mt.TDCSOperator", conf + opers}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_OPERATOR_CMD","operlist":[{"mttype":8,"userE164":"1000001"},)"
       R"({"mttype":0,"userE164":"1000002"}]})"},
      {"set conference info, managed", ev::Ev_MT_DCS_SetConfInfo_Req,
       {{"mt.TDCSConfInfo", conf + R"(confname: "Weekly" confmode: emConfModeManage conftype: emConfTypeMCC)"}},
       R"({"confE164":"1234567","confmode":1,"confname":"Weekly","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      {"set conference info, auto", ev::Ev_MT_DCS_SetConfInfo_Req,
       {{"mt.TDCSConfInfo", conf + R"(confname: "Weekly" confmode: emConfModeAuto conftype: emConfTypeP2P)"}},
       R"({"confE164":"1234567","confmode":2,"confname":"Weekly","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      {"apply for operator", ev::Ev_MT_DCS_ApplyOper_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_APPLY_OPER_REQ"})"},
      {"cancel operator", ev::Ev_MT_DCS_CancelOper_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_CANCEL_OPER_REQ"})"},
      {"user list", ev::Ev_MT_DCS_GetUserList_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_GET_USERLIST_REQ"})"},
      {"new document board", ev::Ev_MT_DCS_NewWhiteBoard_Req, {{"mt.TDCSNewWhiteBoard", conf + board}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":"1000001",)"
       R"("wbheight":1080,"wbindex":"tab-1","wbmode":2,"wbname":"Board 1","wbpagenum":3,"wbserialnumber":4,)"
       R"("wbwidth":1920}})"},
      {"new plain board", ev::Ev_MT_DCS_NewWhiteBoard_Req,
       {{"mt.TDCSNewWhiteBoard", conf + R"(boardinfo { wbname: "B" wbmode: emWbModeWB tabid: "tab-2" })"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":"",)"
       R"("wbheight":0,"wbindex":"tab-2","wbmode":1,"wbname":"B","wbpagenum":0,"wbserialnumber":0,"wbwidth":0}})"},
      {"delete board", ev::Ev_MT_DCS_DelWhiteBoard_Req, {{"mt.TString", e164}, {"mt.TString", R"(value: "tab-1")"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-1"}})"},
      {"delete all boards", ev::Ev_MT_DCS_DelAllWhiteBoard_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_ALLWHITEBOARD_REQ"})"},
      {"get all boards", ev::Ev_MT_DCS_GetAllWhiteBoard_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_GET_ALLWHITEBOARD_REQ"})"},
      {"get board", ev::Ev_MT_DCS_GetWhiteBoard_Req, {{"mt.TString", e164}, {"mt.TString", R"(value: "tab-1")"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_GET_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-1"}})"},
      {"current board", ev::Ev_MT_DCS_GetCurWhiteBoard_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_GET_CURWHITEBOARD_REQ"})"},
      {"switch", ev::Ev_MT_DCS_Switch_Req, {{"mt.TDCSSwitchReq", conf + R"(tabid: "tab-1" wbpageid: 2)"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_SWITCH_REQ","whiteboard":{"wbindex":"tab-1","wbpageid":2}})"},
      {"download image", ev::Ev_MT_DCS_DownloadImage_Req, {{"mt.TDCSImageUrl", conf + image}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DOWNLOAD_IMAGE_REQ","whiteboard":{"wbindex":"tab-1",)"
       R"("wbpageid":2,"wbpicentityid":"pic-1"}})"},
      {"upload image", ev::Ev_MT_DCS_UploadImage_Req, {{"mt.TDCSImageUrl", conf + image}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_UPLOAD_IMAGE_REQ","whiteboard":{"wbindex":"tab-1",)"
       R"("wbpageid":2,"wbpicentityid":"pic-1"}})"},
      // Clearing the screen needs no record: the entity is {"oper":13} and a
      // line feed, compressed and in Base64.
      {"clear screen without a record", ev::Ev_MT_DCS_Oper_Cmd,
       {{"mt.TDCSOperReq", R"(oper: emWbClearScreen confe164: "1234567" tabid: "tab-1" wbpageid: 2)"}},
       R"({"confE164":"1234567","entity":{"data":"eJyrVsovSC1SsjI0ruUCABohA5s="},"msgtype":"MT_DCS_DRAWENTITY_REQ",)"
       R"("whiteboard":{"wbindex":"tab-1","wbpageid":2}})"},
      // Edge cases of the texts and codes.
      {"empty member list", ev::Ev_MT_DCS_AddMember_Req, {{"mt.TDCSMemberInfo", conf}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[]})"},
      {"empty delete list", ev::Ev_MT_DCS_DelMember_Req, {{"mt.TDCSMemberInfo", conf}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_USER_REQ","userlist":[]})"},
      {"empty operator list", ev::Ev_MT_DCS_Add_Operator_Req, {{"mt.TDCSOperator", conf}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_OPERATOR_REQ","operlist":null})"},
      {"70-character conference, 20-character member", ev::Ev_MT_DCS_AddMember_Req,
       {{"mt.TDCSMemberInfo",
         "confe164: \"" + kE164_70 + R"(" userlist { e164: "12345678901234567890" mttype: emTypeLumasens })"}},
       R"({"confE164":")" + kE164_64 + R"(","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[{"mttype":6,)"
       R"("userE164":"1234567890123"}]})"},
      {"70-character conference in a plain text", ev::Ev_MT_DCS_GetUserList_Req,
       {{"mt.TString", "value: \"" + kE164_70 + "\""}},
       R"({"confE164":")" + kE164_64 + R"(","msgtype":"MT_DCS_GET_USERLIST_REQ"})"},
      {"terminal type emTypeButt as a member", ev::Ev_MT_DCS_AddMember_Req,
       {{"mt.TDCSMemberInfo", conf + R"(userlist { e164: "1000009" mttype: emTypeButt })"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[{"mttype":255,"userE164":"1000009"}]})"},
      {"terminal type emTypeButt as a deleted member", ev::Ev_MT_DCS_DelMember_Req,
       {{"mt.TDCSMemberInfo", conf + R"(userlist { e164: "1000009" mttype: emTypeButt })"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_USER_REQ","userlist":[{"mttype":255,"userE164":"1000009"}]})"},
      {"terminal type emTypeButt as an operator", ev::Ev_MT_DCS_RejectOperator_Cmd,
       {{"mt.TDCSOperator", conf + R"(operlist { e164: "1000009" mttype: emTypeButt })"}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_OPERATOR_CMD","operlist":[{"mttype":255,)"
       R"("userE164":"1000009"}]})"},
      {"long board texts", ev::Ev_MT_DCS_NewWhiteBoard_Req,
       {{"mt.TDCSNewWhiteBoard", "confe164: \"" + kE164_70 + "\" boardinfo { wbname: \"" + Repeat('n', 300) +
                                     "\" tabid: \"" + Repeat('t', 70) + "\" wbcreator: \"" + Repeat('c', 20) +
                                     "\" }"}},
       R"({"confE164":")" + kE164_64 + R"(","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":")" +
           Repeat('c', 13) + R"(","wbheight":0,"wbindex":")" + Repeat('t', 64) + R"(","wbmode":1,"wbname":")" +
           Repeat('n', 256) + R"(","wbpagenum":0,"wbserialnumber":0,"wbwidth":0}})"},
      {"long conference name", ev::Ev_MT_DCS_SetConfInfo_Req,
       {{"mt.TDCSConfInfo", conf + "confname: \"" + Repeat('w', 140) + "\" confmode: emConfModeManage"}},
       R"({"confE164":"1234567","confmode":1,"confname":")" + Repeat('w', 128) +
           R"(","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      // Last: their answers end the conference.
      {"quit, forced", ev::Ev_MT_DCS_QuitConf_Req, {{"mt.TString", e164}, {"mt.TU32", "value: 1"}},
       R"({"confE164":"1234567","forceflag":1,"msgtype":"MT_DCS_QUIT_CONF_REQ"})", true},
      {"quit, not forced", ev::Ev_MT_DCS_QuitConf_Req, {{"mt.TString", e164}, {"mt.TU32", "value: 0"}},
       R"({"confE164":"1234567","forceflag":0,"msgtype":"MT_DCS_QUIT_CONF_REQ"})", true},
      {"quit, flag 2 goes as 2", ev::Ev_MT_DCS_QuitConf_Req, {{"mt.TString", e164}, {"mt.TU32", "value: 2"}},
       R"({"confE164":"1234567","forceflag":2,"msgtype":"MT_DCS_QUIT_CONF_REQ"})", true},
      {"quit, flag 4294967295 goes as it is", ev::Ev_MT_DCS_QuitConf_Req,
       {{"mt.TString", e164}, {"mt.TU32", "value: 4294967295"}},
       R"({"confE164":"1234567","forceflag":4294967295,"msgtype":"MT_DCS_QUIT_CONF_REQ"})", true},
      {"release", ev::Ev_MT_DCS_ReleaseConf_Req, {{"mt.TString", e164}},
       R"({"confE164":"1234567","msgtype":"MT_DCS_RELEASE_CONF_REQ"})", true},
      {"release, 70-character conference", ev::Ev_MT_DCS_ReleaseConf_Req,
       {{"mt.TString", "value: \"" + kE164_70 + "\""}},
       R"({"confE164":")" + kE164_64 + R"(","msgtype":"MT_DCS_RELEASE_CONF_REQ"})", true},
  };
}

TEST_F(ForwardFixture, EachRequestReachesTheServerAsTheAdapterWritesIt) {
  for (const FwdCase& c : ForwardCases()) {
    SCOPED_TRACE(c.title);
    const auto got = SendAndCatch(MakeMsg(c.name, c.bodies), MsgTypeOf(c.text));
    ASSERT_TRUE(got.has_value()) << "nothing arrived; fake log:\n" << env_->Fake().Log();
    EXPECT_EQ(*got, c.text + "\n");
    if (c.endsConf) {
      ASSERT_NO_FATAL_FAILURE(Rejoin());
    }
  }
}

// ---------------------------------------------------------------- numbers the schema does not list

// A bridge may send a reason or a terminal type of a newer schema: the
// decode keeps it as an unknown field of the record (a closed enum), and
// the number still decides.
struct FwdRawCase {
  const char* title;
  const char* name;
  Body body;
  int field;       // the field number written as an unknown varint
  uint64_t value;  // its value
  bool inList;     // on the first list entry instead of the record
  std::string text;
};

std::vector<FwdRawCase> RawCases() {
  const std::string conf = "confe164: \"" + kE164 + "\" ";
  const std::string member = conf + R"(userlist { e164: "1000009" })";
  const std::string oper = conf + R"(operlist { e164: "1000009" })";
  const std::string rejected = R"({"confE164":"1234567","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":255})";
  return {
      {"reject reason 0", ev::Ev_MT_DCS_RejectJoinConf_Cmd, {"mt.TDCSRejectJoinConf", conf}, 2, 0, false, rejected},
      {"reject reason 8", ev::Ev_MT_DCS_RejectJoinConf_Cmd, {"mt.TDCSRejectJoinConf", conf}, 2, 8, false, rejected},
      {"reject reason -1", ev::Ev_MT_DCS_RejectJoinConf_Cmd, {"mt.TDCSRejectJoinConf", conf}, 2,
       0xFFFFFFFFFFFFFFFFull, false, rejected},
      {"terminal type 10 as a member", ev::Ev_MT_DCS_AddMember_Req, {"mt.TDCSMemberInfo", member}, 3, 10, true,
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[{"mttype":255,"userE164":"1000009"}]})"},
      {"terminal type 12 as an operator", ev::Ev_MT_DCS_Add_Operator_Req, {"mt.TDCSOperator", oper}, 3, 12, true,
       R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_OPERATOR_REQ","operlist":[{"mttype":255,"userE164":"1000009"}]})"},
      {"terminal type 300 as a deleted member", ev::Ev_MT_DCS_DelMember_Req, {"mt.TDCSMemberInfo", member}, 3, 300,
       true,
       R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_USER_REQ","userlist":[{"mttype":255,"userE164":"1000009"}]})"},
  };
}

TEST_F(ForwardFixture, NumbersTheSchemaDoesNotListAreSentAs255) {
  for (const FwdRawCase& c : RawCases()) {
    SCOPED_TRACE(c.title);
    std::unique_ptr<google::protobuf::Message> record = MakeRecord(c.body);
    ASSERT_NE(record, nullptr);
    google::protobuf::Message* target = record.get();
    if (c.inList) {
      const google::protobuf::FieldDescriptor* list = record->GetDescriptor()->FindFieldByNumber(2);
      ASSERT_NE(list, nullptr);
      target = record->GetReflection()->MutableRepeatedMessage(record.get(), list, 0);
    }
    target->GetReflection()->MutableUnknownFields(target)->AddVarint(c.field, c.value);
    CMtMsg msg;
    msg.SetMsgId(c.name);
    msg.AddBody(*record);
    const auto got = SendAndCatch(msg, MsgTypeOf(c.text));
    ASSERT_TRUE(got.has_value()) << "nothing arrived; fake log:\n" << env_->Fake().Log();
    EXPECT_EQ(*got, c.text + "\n");
  }
}

// ---------------------------------------------------------------- requests that send nothing

struct FwdDropCase {
  const char* title;
  const char* name;
  std::vector<Body> bodies;
  const char* msgtype;  // what must not be sent
};

std::vector<FwdDropCase> DropCases() {
  const Body e164{"mt.TString", R"(value: "1234567")"};
  const Body head{"mt.TDCSOperReq", R"(oper: emWbLineOperInfo confe164: "1234567" tabid: "tab-1" wbpageid: 2)"};
  return {
      {"delete board with one text", ev::Ev_MT_DCS_DelWhiteBoard_Req, {e164}, "MT_DCS_DEL_WHITEBOARD_REQ"},
      {"get board with one text", ev::Ev_MT_DCS_GetWhiteBoard_Req, {e164}, "MT_DCS_GET_WHITEBOARD_REQ"},
      {"get board, tab id of another type", ev::Ev_MT_DCS_GetWhiteBoard_Req, {e164, {"mt.TU32", "value: 1"}},
       "MT_DCS_GET_WHITEBOARD_REQ"},
      {"quit without the force flag", ev::Ev_MT_DCS_QuitConf_Req, {e164}, "MT_DCS_QUIT_CONF_REQ"},
      {"quit, flag of another type", ev::Ev_MT_DCS_QuitConf_Req, {e164, e164}, "MT_DCS_QUIT_CONF_REQ"},
      {"release without a body", ev::Ev_MT_DCS_ReleaseConf_Req, {}, "MT_DCS_RELEASE_CONF_REQ"},
      {"release with another record", ev::Ev_MT_DCS_ReleaseConf_Req, {{"mt.TU32", "value: 7"}},
       "MT_DCS_RELEASE_CONF_REQ"},
      {"add members with an operator record", ev::Ev_MT_DCS_AddMember_Req,
       {{"mt.TDCSOperator", R"(confe164: "1234567")"}}, "MT_DCS_ADD_USER_REQ"},
      {"add operators with a member record", ev::Ev_MT_DCS_Add_Operator_Req,
       {{"mt.TDCSMemberInfo", R"(confe164: "1234567")"}}, "MT_DCS_ADD_OPERATOR_REQ"},
      {"reject join without a body", ev::Ev_MT_DCS_RejectJoinConf_Cmd, {}, "MT_DCS_REJECT_JOINCONF_NTF"},
      {"set info with a text", ev::Ev_MT_DCS_SetConfInfo_Req, {e164}, "MT_DCS_SET_CONFINFO_REQ"},
      {"new board with a text", ev::Ev_MT_DCS_NewWhiteBoard_Req, {e164}, "MT_DCS_NEW_WHITEBOARD_REQ"},
      {"switch with a text", ev::Ev_MT_DCS_Switch_Req, {e164}, "MT_DCS_SWITCH_REQ"},
      {"download image with a text", ev::Ev_MT_DCS_DownloadImage_Req, {e164}, "MT_DCS_DOWNLOAD_IMAGE_REQ"},
      {"upload image without a body", ev::Ev_MT_DCS_UploadImage_Req, {}, "MT_DCS_UPLOAD_IMAGE_REQ"},
      {"line without its record", ev::Ev_MT_DCS_Oper_Cmd, {head}, "MT_DCS_DRAWENTITY_REQ"},
      {"line with a circle record", ev::Ev_MT_DCS_Oper_Cmd,
       {head, {"mt.TDCSWbCircleOperInfo", R"(tabid: "tab-1")"}}, "MT_DCS_DRAWENTITY_REQ"},
      {"operation without its head", ev::Ev_MT_DCS_Oper_Cmd, {{"mt.TDCSWbLineOperInfo", R"(tabid: "tab-1")"}},
       "MT_DCS_DRAWENTITY_REQ"},
  };
}

TEST_F(ForwardFixture, MissingOrMistypedBodiesSendNothing) {
  for (const FwdDropCase& c : DropCases()) {
    SCOPED_TRACE(c.title);
    EXPECT_TRUE(SendsNothing(MakeMsg(c.name, c.bodies), c.msgtype));
  }
}

// ---------------------------------------------------------------- lists over the record's 33 entries

// A list of `n` entries "u01", "u02", ... of type emTypeLumalink.
std::string ListOf(const char* field, int n) {
  std::string text = R"(confe164: "1234567")";
  for (int i = 1; i <= n; ++i) {
    char e164[16];
    std::snprintf(e164, sizeof(e164), "u%02d", i);
    text += std::string(" ") + field + " { e164: \"" + e164 + "\" mttype: emTypeLumalink }";
  }
  return text;
}

std::string WireListOf(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    char e164[16];
    std::snprintf(e164, sizeof(e164), "u%02d", i);
    text += std::string(i > 1 ? "," : "") + R"({"mttype":1,"userE164":")" + e164 + "\"}";
  }
  return "[" + text + "]";
}

TEST_F(ForwardFixture, ListsOfFortyAreCutToThirtyThreeAndLogged) {

  auto members = SendAndCatch(MakeMsg(ev::Ev_MT_DCS_AddMember_Req, {{"mt.TDCSMemberInfo", ListOf("userlist", 40)}}),
                              "MT_DCS_ADD_USER_REQ");
  ASSERT_TRUE(members.has_value());
  EXPECT_EQ(*members, R"({"confE164":"1234567","msgtype":"MT_DCS_ADD_USER_REQ","userlist":)" + WireListOf(33) + "}\n");

  auto opers = SendAndCatch(MakeMsg(ev::Ev_MT_DCS_Del_Operator_Req, {{"mt.TDCSOperator", ListOf("operlist", 40)}}),
                            "MT_DCS_DEL_OPERATOR_REQ");
  ASSERT_TRUE(opers.has_value());
  EXPECT_EQ(*opers, R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_OPERATOR_REQ","operlist":)" + WireListOf(33) + "}\n");

  // Exactly 33 entries pass unchanged and are not logged.
  auto full = SendAndCatch(MakeMsg(ev::Ev_MT_DCS_DelMember_Req, {{"mt.TDCSMemberInfo", ListOf("userlist", 33)}}),
                           "MT_DCS_DEL_USER_REQ");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(*full, R"({"confE164":"1234567","msgtype":"MT_DCS_DEL_USER_REQ","userlist":)" + WireListOf(33) + "}\n");

  env_->Run();
  const std::string text = env_->Log();
  EXPECT_NE(text.find("[CMtDcsMsgHandler::OnDCSAddMemberReq] 40 list entries, only the first 33 are sent"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtDcsMsgHandler::OnDCSDelOperatorReq] 40 list entries, only the first 33 are sent"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("[CMtDcsMsgHandler::OnDCSDelMemberReq]"), std::string::npos) << text;
}

TEST_F(ForwardFixture, SetConfInfoLogsTheModeAndItsFlag) {
  ASSERT_TRUE(SendAndCatch(MakeMsg(ev::Ev_MT_DCS_SetConfInfo_Req,
                                   {{"mt.TDCSConfInfo", R"(confe164: "1234567" confmode: emConfModeManage)"}}),
                           "MT_DCS_SET_CONFINFO_REQ")
                  .has_value());
  ASSERT_TRUE(SendAndCatch(MakeMsg(ev::Ev_MT_DCS_SetConfInfo_Req,
                                   {{"mt.TDCSConfInfo", R"(confe164: "1234567" confmode: emConfModeAuto)"}}),
                           "MT_DCS_SET_CONFINFO_REQ")
                  .has_value());
  env_->Run();
  const std::string text = env_->Log();
  EXPECT_NE(text.find("[OnDCSSetConfInfoReq] [1][0]"), std::string::npos) << text;
  EXPECT_NE(text.find("[OnDCSSetConfInfoReq] [2][1]"), std::string::npos) << text;
}

// ---------------------------------------------------------------- the 23 drawing operations

struct FwdOperCase {
  int oper;
  Body record;  // type empty: none (clearing the screen)
  // The record the answer carries when it differs from what was sent (the
  // rotations' tab id is not part of the entity).
  std::optional<Body> answer;
};

std::vector<FwdOperCase> OperCases() {
  const std::string shape =
      R"({ entity { entityid: "e-1" lock: true } beginpt { posx: -5 posy: 7 } endpt { posx: 100 posy: 200 })"
      R"( linewidth: 4 rgb: 4278255360 })";
  const std::string stroke =
      R"({ entity { entityid: "e-2" lock: true } list { posx: 1 posy: 2 } list { posx: -3 posy: 4 })"
      R"( list { posx: 5 posy: 6 } linewidth: 2 rgb: 4294901760 })";
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += " matrixvalue: \"" + std::to_string(i) + ".5\"";
  const std::string page = R"(tabid: "tab-1" subpageid: 3 )";
  const std::string graphs = "graphsinfo { graphsid: \"g-1\"" + nine + " } graphsinfo { graphsid: \"g-2\"" + nine + " }";
  return {
      {0, {"mt.TDCSWbLineOperInfo", page + "line " + shape}, {}},
      {1, {"mt.TDCSWbCircleOperInfo", page + "circle " + shape}, {}},
      {2, {"mt.TDCSWbRectangleOperInfo", page + "rectangle " + shape}, {}},
      {3, {"mt.TDCSWbPencilOperInfo", page + "pencil " + stroke + " finished: true"}, {}},
      {4, {"mt.TDCSWbColorPenOperInfo", page + "coloepen " + stroke}, {}},
      {5,
       {"mt.TDCSWbImageOperInfo",
        page + R"(image { entity { entityid: "e-3" lock: true } boardpt { posx: 10 posy: -20 } width: 640)"
               R"( height: 480 networkstate: emImageStateDownLoadOk filename: "pic.png" bkimg: true })"},
       {}},
      {6, {"mt.TDCSWbAddSubPageInfo", R"(tabid: "tab-1" subpagecount: 4)"}, {}},
      {7,
       {"mt.TDCSWbEraseOperInfo",
        page + R"(beginpt { posx: 1 posy: 2 } endpt { posx: 30 posy: 40 } pexdora: true)"},
       {}},
      {8, {"mt.TDCSWbZoomInfo", R"(tabid: "tab-1" zoom: 150)"}, {}},
      {9, {"mt.TDCSWbTabPageIdInfo", page}, {}},
      {10, {"mt.TDCSWbTabPageIdInfo", page}, {}},
      {11, {"mt.TString", R"(value: "tab-1")"}, Body{"mt.TString", ""}},
      {12, {"mt.TString", R"(value: "tab-1")"}, Body{"mt.TString", ""}},
      {13, {"", ""}, {}},
      {14, {"mt.TDCSScrollScreenInfo", page + "point { posx: -8 posy: 9 }"}, {}},
      {15, {"mt.TDCSWbDisPlayInfo", page + nine}, {}},
      {16, {"mt.TDCSWbDisPlayInfo", page + nine}, {}},
      {17,
       {"mt.TDCSWbReginEraseOperInfo",
        page + R"(graphsid: "g-9" erasewidth: 20 eraseheight: 30 point { posx: 1 posy: 1 } point { posx: 2 posy: -2 })"
               R"( erase_graphs_id: "g-1" erase_graphs_id: "g-2")"
               R"( create_graph_list { is_finished: true is_ostrel: true graph_type: "pencil" entity_id: "g-3")"
               R"( point { posx: 3 posy: 3 } point { posx: 4 posy: 4 } line_width: 2 line_rgb: 4294901760)"
               R"( canvas_width: 1920 canvas_height: 1080 })"},
       {}},
      {18,
       {"mt.TDCSWbInsertPicOperInfo",
        page + R"(imgid: "img-1" imgwidth: 800 imgheight: 600 point { posx: 15 posy: 25 } picname: "p.png")" + nine},
       {}},
      {19, {"mt.TDCSWbPitchPicOperInfo", page + graphs}, {}},
      {20, {"mt.TDCSWbPitchPicOperInfo", page + graphs}, {}},
      {21, {"mt.TDCSWbPitchPicOperInfo", page + graphs}, {}},
      {22, {"mt.TDCSWbDelPicOperInfo", page + R"(graphsid: "g-1" graphsid: "g-2")"}, {}},
  };
}

TEST_F(ForwardFixture, EachDrawingOperationComesBackWithEqualBodies) {
  for (const FwdOperCase& c : OperCases()) {
    SCOPED_TRACE("oper " + std::to_string(c.oper));
    mt::TDCSOperReq head;
    head.set_oper(static_cast<mt::EmDcsOper>(c.oper));
    head.set_confe164("1234567");
    head.set_tabid("tab-1");
    head.set_wbpageid(2);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_DCS_Oper_Cmd);
    msg.AddBody(head);
    std::unique_ptr<google::protobuf::Message> record;
    if (!c.record.type.empty()) {
      record = MakeRecord(c.record);
      ASSERT_NE(record, nullptr);
      msg.AddBody(*record);
    }
    env_->Svc().Send(msg);

    auto rsp = env_->Svc().Await(ev::Ev_MT_DCS_Oper_Rsp, 10s);
    ASSERT_TRUE(rsp.Found()) << "fake log:\n" << env_->Fake().Log();
    const auto* content = rsp.Msg().GetBody<mt::TDCSOperContent>(0);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->oper(), c.oper);
    EXPECT_EQ(content->confe164(), "1234567");
    EXPECT_EQ(content->tabid(), "tab-1");
    EXPECT_EQ(content->wbpageid(), 2u);
    if (record == nullptr) {
      rsp.WithBodyCount(1);
      continue;
    }
    rsp.WithBodyCount(2);
    if (c.answer) {
      const auto* tab = rsp.Msg().GetBody<mt::TString>(1);
      ASSERT_NE(tab, nullptr);
      EXPECT_EQ(tab->value(), "");
    } else {
      rsp.WithBody(1, *record);
    }
  }
  env_->Svc().ExpectNothingElse();
}

}  // namespace forward_requests_test
