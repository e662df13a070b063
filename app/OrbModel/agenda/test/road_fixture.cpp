/*
 * Brings up a whole stack of fake servers and real adapters for a test, wires the meeting models
 * to it and takes it down again. SetUp starts the stack, binds the media bridge and configures the
 * platform; a test then calls SignIn, MakeMeetingModels and JoinMeeting in that order, and
 * LeaveMeeting before it ends. The models' blocks append to recorders in the fixture, which tests
 * poll through Until, while AwaitNote waits for adapter notifications by number. The models'
 * process-wide state outlives a fixture, so it is reset at both ends. The other helpers read back
 * what the fake servers received.
 */
#include "road_fixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "apstest/fake_aps.h"
#include "enum.pb.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_dcs.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtstacktest/api_road.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbagendaroad {

namespace road_fixture_local {

// The form field the REST service sends a record in.
constexpr char kParamsField[] = "params";

// The value of one field of a form or query text ("" when absent).
std::string FormField(const std::string& text, const std::string& name) {
  size_t at = 0;
  // The last pair sets end to the text's size, so at becomes size + 1 and the loop stops; an empty
  // text makes one pass and yields "".
  while (at <= text.size()) {
    size_t end = text.find('&', at);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(at, end - at);
    const size_t eq = pair.find('=');
    // Comparing the full eq characters makes the key match whole: "param=1" is no hit for
    // "params". Pieces without '=' are skipped and the first match wins.
    if (eq != std::string::npos && pair.compare(0, eq, name) == 0) {
      std::string value;
      // Decoding comes after the split at '&', so an escaped "%26" inside a value does not cut it
      // short.
      const std::string raw = pair.substr(eq + 1);
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
          value += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size()) {
          // Two characters must follow the '%': "%7B" becomes "{", while a cut-off "%7" at the end
          // is copied as it stands.
          value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          value += raw[i];
        }
      }
      return value;
    }
    at = end + 1;
  }
  return "";
}

}  // namespace road_fixture_local

mtstacktest::WholeStackOptions AgendaRoad::RoadOptions() {
  mtstacktest::WholeStackOptions options = mtstacktest::WholeStackOptions::RoomRoad(kRoadMediaTerminal);
  // The flag and its value are two separate arguments, so they must stay next to each other in
  // this order.
  options.rtcArgs.emplace_back("--room-peer");
  options.rtcArgs.emplace_back(kRoadListedTerminal);
  // The meeting hears its new chair, as a real server tells it.
  options.rtcArgs.emplace_back("--chair-info");
  options.dcs = true;
  return options;
}

void AgendaRoad::SetUp() {
  orb::OrbModel::resetProcessStateForTest();
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  stack_ = std::make_unique<WholeStack>(RoadOptions());
  ASSERT_TRUE(stack_->Up());
  ASSERT_TRUE(stack_->SetRoomPeerPattern(kRoadMediaTerminal, "quadrants"));
  ASSERT_NE(stack_->BridgeProc(), nullptr);
  // The helper is a process-wide instance: it can be bound only once the stack has its bridge
  // process, and TearDown unbinds it before the stack stops.
  mtrtcmphost::RtcHelper::sharedInstance().bind(*stack_->BridgeProc());
  // The meeting platform answers its paths and drives the room.
  Json::Value config;
  config["on"] = true;
  config["rtc_control"] = stack_->Rtc().controlPort();
  // The same user that SignIn logs in with and records as the login user.
  config["user"]["name"] = apstest::kFakeUser;
  config["user"]["account"] = apstest::kFakeUser;
  ASSERT_TRUE(Platform("config", config)["ok"].asBool());
}

void AgendaRoad::TearDown() {
  // The blocks capture this fixture, so the models go first and the main queue is drained while
  // the recorders still exist.
  list_.reset();
  meeting_.reset();
  (void)mtc::platform::MainQueue::drain();
  mtrtcmphost::RtcHelper::sharedInstance().unbind();
  // gtest runs TearDown even after a fatal failure in SetUp, so the stack may not have been made.
  if (stack_) {
    EXPECT_EQ(stack_->StopAll(), 0);
  }
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  orb::OrbModel::resetProcessStateForTest();
}

void AgendaRoad::SignIn() {
  ASSERT_NO_FATAL_FAILURE(stack_->LogInThroughOwner());
  orb::OrbModel::setRegisterProtocol(2);  // what the login model records for an RTC registration
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  CMeetingCtrl* mg = MtEntityPtr()->GetMeetingCtrl();
  ASSERT_NE(mg, nullptr);
  ASSERT_EQ(mg->RestGetPlatformAccountTokenReq(stack_->Web().Host().c_str()), 0u);
  const std::optional<ApiNote> token = stack_->AwaitNote("4072");
  ASSERT_TRUE(token.has_value()) << "no account token";
  ASSERT_EQ(RestErrorOf(*token), kRoadRestOk);
  TMTWeiboLogin_Api web{};
  mtstacktest::SetText(web.achUsername, apstest::kFakeUser);
  mtstacktest::SetText(web.achPassword, apstest::kFakePassword);
  // The result is kept rather than asserted at once: a failing ASSERT returns from the method,
  // which would skip wiping the password below.
  const uint32_t posted = MtEntityPtr()->GetLoginCtrl()->LoginPlatformAPIReq(&web);
  std::memset(&web, 0, sizeof web);
  ASSERT_EQ(posted, 0u);
  const std::optional<ApiNote> login = stack_->AwaitNote("1406");
  ASSERT_TRUE(login.has_value()) << "no platform login result";
  ASSERT_EQ(RestErrorOf(*login), kRoadRestOk);
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  // The login user as the login model records it: the account's number and
  // name, with the video right the platform grants it.
  auto me = std::make_shared<orb::ContactData>();
  me->e164 = apstest::kFakeE164;
  me->name = apstest::kFakeUser;
  me->account = apstest::kFakeUser;
  me->isEnableVideo = true;
  orb::OrbModel::setLoginUserContactData(me);
}

void AgendaRoad::SignInToDataConference() {
  // The service reports no start result: its start line tells it is up.
  ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd("dcs", 1), 0u);
  // Logging in has to wait for this line, since the accepted start command alone does not show
  // that the service is up.
  ASSERT_TRUE(Until([&] { return stack_->ComponentLog().find("[StartMtDcs]...") != std::string::npos; }))
      << "the data-conference service did not start";
  TDCSRegInfo_Api reg{};
  mtstacktest::SetText(reg.achIp, "127.0.0.1");
  reg.dwPort = stack_->Dcs().TlsPort();
  reg.emMttype = mt::emTypeLumalink;
  ASSERT_EQ(MtEntityPtr()->GetDcsCtrl()->DCSLoginSrvReq(&reg), 0u);
  const std::optional<ApiNote> login = stack_->AwaitNote("8032");
  ASSERT_TRUE(login.has_value()) << stack_->Dcs().Log();
  TDCSResult_Api result{};
  ASSERT_TRUE(login->Get("TDCSResult_Api", &result));
  // The notification's arrival is not enough, as it carries the outcome in bSuccess.
  ASSERT_EQ(result.bSuccess, 1);
}

void AgendaRoad::MakeMeetingModels() {
  orb::MeetingModel::Deps deps;
  deps.rtcHelper = &mtrtcmphost::RtcHelper::sharedInstance();
  meeting_ = std::make_shared<orb::MeetingModel>(deps);
  list_ = orb::MeetingListModel::create();
  list_->initMeetingModel(meeting_, {});
  // Only the state is recorded; JoinMeeting waits for kStateStarted among these values, so this
  // block must be set before joining.
  list_->setMeetingStateChangeBlock(
      [this](int32_t state, int32_t, int32_t, std::optional<std::string>, std::shared_ptr<const orb::Bytes>) {
        states_.Add(state);
      });
  meeting_->setMeetingDetailDataChangeBlock(
      [this](int32_t type, int32_t kind, bool flag) { detailChanges_.Add({type, kind, flag}); });
  meeting_->setReceiveApplyBlock(
      [this](int32_t kind, std::optional<std::string> name, bool added) { applies_.Add({kind, std::move(name), added}); });
  meeting_->setMeetingMessageBlock(
      [this](int32_t kind, std::optional<std::string> text) { messages_.Add({kind, std::move(text)}); });
  meeting_->setRecordStateChangeBlock([this](int32_t action, bool ok) { recordStates_.Add({action, ok}); });
  meeting_->setRecordInfomationChangeBlock([this](bool present) { recordInfos_.Add(present); });
  meeting_->setStartRecordErrorBlock([this](int64_t error) { recordErrors_.Add(error); });
  meeting_->setDataMeetingStateBlock(
      [this](int32_t step, bool ok, int64_t error) { dataMeeting_.Add({step, ok, error}); });
  meeting_->setMicrophoneStateChangeBlock([this](bool mute) { microphone_.Add(mute); });
  meeting_->setVmpMemberUpdateBlock([this](bool v) { vmpMembers_.Add(v); });
  meeting_->setForceBroadcastBlock([this](bool v) { forceBroadcasts_.Add(v); });
}

void AgendaRoad::JoinMeeting(const std::string& e164) {
  list_->joinMeetingByE164(e164, 0, 0, false);
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([&] { return states_.Has([](int32_t s) { return s == orb::MeetingListModel::kStateStarted; }); }))
      << "the meeting did not start";
  // Waiting for both terminals lets a test use Member(3) or Member(4) right after joining without
  // polling.
  ASSERT_TRUE(Until([&] { return Member(kRoadMediaTer) != nullptr && Member(kRoadListedTer) != nullptr; }))
      << "the room's terminals are not members; members " << meeting_->meetingMemberArray().size();
}

void AgendaRoad::LeaveMeeting() {
  list_->quitMeeting();
  ASSERT_TRUE(stack_->AwaitNote("2028").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([] { return !orb::OrbModel::getIsInMeeting(); }));
  // The model is cleared only after the in-meeting flag has dropped; the played streams may empty
  // later, hence the second wait.
  meeting_->clearMeetingModel();
  ASSERT_TRUE(Until([&] { return meeting_->playedRtcStreamsArray().empty(); }));
}

// The main queue is drained before each check so that work the models queued there can show in
// done(). The condition may run many times, so it must bear repetition; false means the limit
// passed first.
bool AgendaRoad::Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return stack_->PumpUntil(
      [&] {
        (void)mtc::platform::MainQueue::drain();
        return done();
      },
      limit, std::chrono::milliseconds(5));
}

orb::MeetingMemberDataPtr AgendaRoad::Member(uint32_t ter) const {
  for (const orb::MeetingMemberDataPtr& m : meeting_->meetingMemberArray()) {
    if (m && m->mcuId() == kRoadMcu && m->terminalId() == ter) return m;
  }
  return nullptr;
}

Json::Value AgendaRoad::Platform(const std::string& what, const Json::Value& body) {
  std::string answer;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  // Only a null body means GET: Platform("state") reads, while even an empty JSON object is posted
  // as "{}".
  const bool post = !body.isNull();
  if (!webapitest::FakeControlCall("meeting platform", stack_->Web().BaseUrl(), stack_->Web().CaFile(),
                                   post ? "POST" : "GET", "/__fake/platform/" + what,
                                   post ? Json::writeString(writer, body) : "", &answer)) {
    return Json::Value();
  }
  Json::Value out;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(answer);
  if (!Json::parseFromStream(reader, in, &out, &errors)) ADD_FAILURE() << "platform answer: " << errors;
  return out;
}

std::vector<webapitest::FakeRequest> AgendaRoad::PlatformRequests(const std::string& method, const std::string& path) {
  std::vector<webapitest::FakeRequest> out;
  for (const webapitest::FakeRequest& r : stack_->Web().Requests()) {
    // The path must be equal, not just a prefix: requests to "/api/v1/vc/recorders/<id>" are not
    // counted under "/api/v1/vc/recorders".
    if (r.method == method && r.path == path) out.push_back(r);
  }
  return out;
}

Json::Value AgendaRoad::ParamsOf(const webapitest::FakeRequest& request) {
  std::string text = road_fixture_local::FormField(request.body, road_fixture_local::kParamsField);
  // The body is tried first, then the query, for requests that carry the record in their address.
  // A missing field and unparsable text both give null.
  if (text.empty()) text = road_fixture_local::FormField(request.query, road_fixture_local::kParamsField);
  if (text.empty()) return Json::Value();
  Json::Value out;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(reader, in, &out, &errors)) return Json::Value();
  return out;
}

bool AgendaRoad::FrameLabelIs(const Json::Value& frame, uint32_t mcu, uint32_t ter, const char* key) {
  const Json::Value& data = frame["data"];
  // Some frames are the label themselves, {"data":{"mcu":192,"mt":4}}, and others nest it,
  // {"data":{"label":{"mcu":192,"mt":3}}}, which needs key "label". A missing label is null, so
  // isObject gives false before the numbers are read.
  const Json::Value& label = key != nullptr ? data[key] : data;
  return label.isObject() && label["mcu"].asUInt() == mcu && label["mt"].asUInt() == ter;
}

uint32_t AgendaRoad::RestErrorOf(const ApiNote& note) {
  TRestErrorInfo_Api error{};
  // The fallback differs from kRoadRestOk (1000), so a notification without this record fails a
  // success check instead of passing with a zeroed error.
  return note.Get("TRestErrorInfo_Api", &error) ? error.dwErrorid : 0xFFFFFFFFu;
}

}  // namespace orbagendaroad
