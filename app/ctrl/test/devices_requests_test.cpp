// The device adapters' requests on the real client API, started by the
// owner as the desktop starts it (session 1 logged in at the fake gateway):
// a row per request with the message it posts and the entry's result it
// answers (0 when posted, 1 for a session without the package: no request
// hides a failure); the kept values the getters read after the gateway's
// notifications; the call capabilities SetCallCapPlusCmd builds and prints;
// the call information's answers through the API into notifications 7033
// and 7034, their lists clipped at capacity.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/audioctrl.h"
#include "mtc/ctrl/callinfoctrl.h"
#include "mtc/ctrl/cameractrl.h"
#include "mtc/ctrl/monitorctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "zurtest/temp_dir.h"

namespace devices_requests_test {

using ctrltest::BytesOf;
using mtapitesting::Zeroed;
using mtbustest::Body;

// A session the client API does not know.
constexpr uint32_t kNoSession = 7;

// One request as a model makes it, on a session: the message it posts (with
// bodies as a subset and their number).
template <class Ctrl>
struct Req {
  const char* what;
  std::function<uint32_t(Ctrl&, uint32_t session)> call;
  const char* posts;
  std::vector<Body> bodies;
  int bodyCount;
};

const TMtId_Api kFarEnd{3, 17};
const char kFarEndText[] = "mcu_id: 3 ter_id: 17";

std::vector<Req<CCameraCtrl>> CameraRequests() {
  static TMTCameraUpgrade_Api upgrade = [] {
    TMTCameraUpgrade_Api u{};
    u.emCameraType = 2;
    u.bAction = 1;
    std::strcpy(u.achFileName, "/opt/cam/fw.bin");
    return u;
  }();
  return {
      {"preset", [](CCameraCtrl& c, uint32_t s) { return c.CameraPresetReq(1, 1, 4, s); },
       ev::Ev_MT_BLL_DeviceCameraPreset_Req,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 4"}}, 3},
      {"pan and tilt", [](CCameraCtrl& c, uint32_t s) { return c.CameraPantiltCmd(1, 2, 1, s); },
       ev::Ev_MT_BLL_DeviceCameraPantilt_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TS32", "value: 1"}},
       3},
      {"focus", [](CCameraCtrl& c, uint32_t s) { return c.CameraFocusCmd(1, 1, 2, s); },
       ev::Ev_MT_BLL_DeviceCameraFocus_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 2"}}, 3},
      {"auto focus", [](CCameraCtrl& c, uint32_t s) { return c.CameraAutoFocusCmd(1, s); },
       ev::Ev_MT_BLL_DeviceCameraAutoFocus_Cmd, {{"mt.TU32", "value: 1"}}, 1},
      {"zoom", [](CCameraCtrl& c, uint32_t s) { return c.CameraZoomCmd(1, 1, 3, s); },
       ev::Ev_MT_BLL_DeviceCameraZoom_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 3"}}, 3},
      {"brightness", [](CCameraCtrl& c, uint32_t s) { return c.CameraBrightCmd(1, 1, 1, s); },
       ev::Ev_MT_BLL_DeviceCameraBright_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 1"}}, 3},
      {"back light", [](CCameraCtrl& c, uint32_t s) { return c.CameraBackLightCmd(1, 1, s); },
       ev::Ev_MT_BLL_DeviceCameraBackLight_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"upgrade", [](CCameraCtrl& c, uint32_t s) { return c.CameraUpgradeCmd(1, &upgrade, s); },
       ev::Ev_MT_BLL_DeviceCameraUpgrade_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TMTCameraUpgrade", R"(action: true file_name: "/opt/cam/fw.bin")"}},
       2},
      {"version", [](CCameraCtrl& c, uint32_t s) { return c.CameraVersionReq(1, s); },
       ev::Ev_MT_BLL_DeviceCameraVersion_Req, {{"mt.TU32", "value: 1"}}, 1},
      {"preset pictures", [](CCameraCtrl& c, uint32_t s) { return c.QueryCameraPresetPicReq(1, s); },
       ev::Ev_MT_BLL_DeviceQueryCameraPresetPic_Req, {{"mt.TU32", "value: 1"}}, 1},
      {"type capabilities", [](CCameraCtrl& c, uint32_t s) { return c.GetCameraTypeCapsetReq(s); },
       ev::Ev_MT_BLL_DeviceGetCameraTypeCapset_Req, {}, 0},
      {"far-end focus", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraFocusCmd(2, 1, 3, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 3"}},
       4},
      {"far-end auto focus", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraAutoFocusCmd(2, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}}, 2},
      {"far-end zoom", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraZoomCmd(2, 1, 4, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 4"}},
       4},
      {"far-end brightness", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraBrightCmd(2, 1, 2, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 2"}},
       4},
      {"far-end preset: video index 0", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraPresetCmd(1, 6, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd,
       {{"mt.TS32", "value: 0"}, {"mt.TMtId", kFarEndText}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 6"}}, 4},
      {"far-end pan and tilt", [](CCameraCtrl& c, uint32_t s) { return c.FeccCameraPantiltCmd(2, 3, 1, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}, {"mt.TU32", "value: 3"}, {"mt.TU32", "value: 1"}}, 4},
      {"far-end video source", [](CCameraCtrl& c, uint32_t s) { return c.FeccVideoSourceSelCmd(2, 1, &kFarEnd, s); },
       ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kFarEndText}, {"mt.TU8", "value: 1"}}, 3},
      {"control site", [](CCameraCtrl& c, uint32_t s) { return c.SetCameraSite(2, s); },
       ev::Ev_MT_BLL_DeviceCameraCtrlSite_Cmd, {{"mt.TU32", "value: 2"}}, 1},
  };
}

// A small valid capability: one audio format, one video item.
std::unique_ptr<TMtSendCap_Api> SmallCap(int32_t res) {
  auto cap = Zeroed<TMtSendCap_Api>();
  cap->dwMainAudSendCapNum = 1;
  cap->atMainAudSendCap[0].dwAudListCount = 1;
  cap->atMainAudSendCap[0].atAudList[0].emFormat = 12;  // emAOpus
  cap->dwMainVidSendCapNum = 1;
  TVidCapList_Api& vid = cap->atMainVidSendCap[0];
  vid.dwVidListCount = 1;
  vid.atVidList[0].emFormat = 4;  // emVH264
  vid.atVidList[0].dwItemNum = 1;
  vid.atVidList[0].atItem[0] = {res, 25, 1024, 0};
  return cap;
}

std::vector<Req<CMonitorCtrl>> MonitorRequests() {
  const std::vector<Body> codec = {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}};
  const std::vector<Body> withPair = {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TRtpRtcpPair", ""}};
  return {
      {"shared video stream", [](CMonitorCtrl& c, uint32_t s) { return c.VideoAssStreamCmd(1, s); },
       ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"broadcast start: zero addresses", [](CMonitorCtrl& c, uint32_t s) { return c.StartStreamBroadcastCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecStreamMediaStart_Cmd, withPair, 3},
      {"broadcast stop", [](CMonitorCtrl& c, uint32_t s) { return c.StopStreamBroadcastCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecStreamMediaStop_Cmd, codec, 2},
      {"monitor start", [](CMonitorCtrl& c, uint32_t s) { return c.StartStreamTransCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecMonitorStart_Cmd, withPair, 3},
      {"monitor stop", [](CMonitorCtrl& c, uint32_t s) { return c.StopStreamTransCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecMonitorStop_Cmd, withPair, 3},
      {"recording start", [](CMonitorCtrl& c, uint32_t s) { return c.StartRecoderCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecRecordStart_Cmd, withPair, 3},
      {"recording stop", [](CMonitorCtrl& c, uint32_t s) { return c.StopRecoderCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecRecordStop_Cmd, withPair, 3},
      {"monitor parameters", [](CMonitorCtrl& c, uint32_t s) { return c.GetMonitorParamCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecGetMonitorParam_Cmd, codec, 2},
      {"fast update", [](CMonitorCtrl& c, uint32_t s) { return c.SendFastUpdateCmd(1, 2, s); },
       ev::Ev_MT_BLL_CodecMonitorFastUpdate_Cmd, codec, 2},
      {"call capabilities as given",
       [](CMonitorCtrl& c, uint32_t s) { return c.SetCallCapCmd(*SmallCap(17), *SmallCap(3), 2, s); },
       ev::Ev_MT_BLL_Conf_SetCallCap_Cmd,
       {{"mt.TMtCap",
         "send_cap { main_vid_send_cap { vid_list { format: emVH264 item { res: emMtHD720p1280x720 mpi: 25 "
         "max_bitrate: 1024 } } } } recv_cap { main_vid_recv_cap { vid_list { item { res: emMtCIF } } } }"},
        {"mt.TU32", "value: 2"}},
       2},
      {"call capabilities built", [](CMonitorCtrl& c, uint32_t s) { return c.SetCallCapPlusCmd(5, 5, 1, s); },
       ev::Ev_MT_BLL_Conf_SetCallCap_Cmd, {{"mt.TMtCap", ""}, {"mt.TU32", "value: 1"}}, 2},
  };
}

// The video items of a capability's first main video list's formats.
struct Item {
  mt::EmMtResolution res;
  uint32_t fps;
  uint32_t kbps;
  bool operator==(const Item& o) const { return res == o.res && fps == o.fps && kbps == o.kbps; }
};
std::vector<Item> Items(const mt::TVidFormatCap& f) {
  std::vector<Item> out;
  for (const mt::TVidDes& d : f.item()) out.push_back({d.res(), d.mpi(), d.max_bitrate()});
  return out;
}
void PrintTo(const Item& i, std::ostream* os) { *os << mt::EmMtResolution_Name(i.res) << "/" << i.fps << "/" << i.kbps; }

// The real data store (a server on a loopback port in a temporary
// directory), as the terminal's services keep the run-time values in it.
class DataStore {
 public:
  void Start() {
    dir_ = zurtest::MakeTempDir("devices_store");
    ASSERT_FALSE(dir_.empty());
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.c_str()), 1);
    InitMtDsc(port);
    started_ = true;
  }
  ~DataStore() {
    if (!started_) return;
    mtDscSetReInit(0);
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
  bool started_ = false;
};

std::string PortAnswerText(int lists, int ports) {
  std::string text;
  for (int l = 0; l < lists; ++l) {
    text += "list { type: " + std::string(l % 2 ? "emImPort" : "emConfChanPort") + " ";
    for (int n = 0; n < ports; ++n) {
      text += "list { port: " + std::to_string(l * 100 + n) + " name: \"" + std::string(70, char('a' + l)) + "\" } ";
    }
    text += "} ";
  }
  return text;
}

class DevicesRequestsTest : public ctrltest::CtrlApiTest {
 protected:
  CCameraCtrl& Camera() { return *MtEntityPtr()->GetCameraCtrl(); }
  CAudioCtrl& Audio() { return *MtEntityPtr()->GetAudioCtrl(); }
  CMonitorCtrl& Monitor() { return *MtEntityPtr()->GetMonitorCtrl(); }
  CCallInfoCtrl& CallInfo() { return *MtEntityPtr()->GetCallInfoCtrl(); }

  template <class Ctrl>
  void ExpectEveryRequestPosts(Ctrl& ctrl, const std::vector<Req<Ctrl>>& reqs) {
    for (const Req<Ctrl>& q : reqs) {
      SCOPED_TRACE(q.what);
      EXPECT_EQ(q.call(ctrl, 1), 0u) << "posted";
      EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
      ExpectNothingPosted();
    }
  }
  template <class Ctrl>
  void ExpectEveryRequestRefused(Ctrl& ctrl, const std::vector<Req<Ctrl>>& reqs, uint32_t session) {
    for (const Req<Ctrl>& q : reqs) {
      SCOPED_TRACE(q.what);
      EXPECT_EQ(q.call(ctrl, session), 1u) << "the entry's refusal, not hidden";
      ExpectNothingPosted();
    }
  }
  // The SetCallCapPlusCmd lines printed since the last Clear.
  std::vector<std::string> CapLines() {
    std::vector<std::string> out;
    for (const std::string& l : print_.Lines()) {
      if (l.rfind("SetCallCapPlusCmd:", 0) == 0) out.push_back(l);
    }
    return out;
  }
  // The capability record of the SetCallCap message posted last.
  mt::TMtCap PostedCap(uint32_t* value) {
    mtbustest::Expectation got = access_.Expect(ev::Ev_MT_BLL_Conf_SetCallCap_Cmd);
    mt::TMtCap cap;
    if (!got.Found()) return cap;
    const auto* c = got.Msg().GetBody<mt::TMtCap>(0);
    const auto* v = got.Msg().GetBody<mt::TU32>(1);
    EXPECT_NE(c, nullptr);
    EXPECT_NE(v, nullptr);
    if (c != nullptr) cap = *c;
    if (v != nullptr) *value = v->value();
    return cap;
  }
};

// ---- camera -------------------------------------------------------------------------

TEST_F(DevicesRequestsTest, EveryCameraRequestPostsAndAnswersTheEntrysResult) {
  ExpectEveryRequestPosts(Camera(), CameraRequests());
}

// The local camera's requests answered 0 whatever happened; now a session
// the API does not know comes back as the entry's 1, the far-end ones too.
TEST_F(DevicesRequestsTest, CameraRequestsOfAnUnknownSessionAnswerOneAndPostNothing) {
  ExpectEveryRequestRefused(Camera(), CameraRequests(), kNoSession);
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRequestRefused(Camera(), CameraRequests(), 1);
}

// The kept control site: set at once by SetCameraSite, replaced by the
// terminal's notification (event 2212, which nobody is told of); the output
// cleared first, left 0 for an unknown session.
TEST_F(DevicesRequestsTest, TheControlSiteIsReadFromTheCameraObject) {
  Observe({2212});
  uint32_t site = 99;
  EXPECT_EQ(Camera().GetCameraCtrlSite(&site, 1), 0u);
  EXPECT_EQ(site, 0u);
  EXPECT_EQ(Camera().SetCameraSite(1, 1), 0u);
  EXPECT_EQ(Camera().GetCameraCtrlSite(&site, 1), 0u);
  EXPECT_EQ(site, 1u);
  Deliver(ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf, {{"mt.TU32", "value: 2"}});
  EXPECT_EQ(Camera().GetCameraCtrlSite(&site, 1), 0u);
  EXPECT_EQ(site, 2u);
  (void)Drain();
  EXPECT_TRUE(NotesOf(2212).empty()) << "taken and dropped";
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);

  site = 99;
  EXPECT_EQ(Camera().GetCameraCtrlSite(&site, kNoSession), 1u);
  EXPECT_EQ(site, 0u) << "cleared before the entry refused";
  EXPECT_EQ(Camera().GetCameraCtrlSite(nullptr, 1), 1u);
  ClearPosted();
}

TEST_F(DevicesRequestsTest, TheTypeCapabilitiesAreCopiedFromTheCameraObject) {
  Observe({2198});
  Deliver(ev::Ev_MT_BLL_DeviceCameraTypeCapset_Ntf,
          {{"mt.TMTCameraTypeList",
            R"(camera_type_list { name: "ptz-a" max_addr: 7 } camera_type_list { name: "ptz-b" max_speed_level: 9 })"}});
  auto list = Zeroed<TMTCameraTypeList_Api>();
  EXPECT_EQ(Camera().GetCameraTypeCapset(list.get(), 1), 0u);
  EXPECT_EQ(list->byCameraTypeListCount, 2);
  EXPECT_STREQ(list->atCameraTypeList[1].achName, "ptz-b");
  EXPECT_EQ(Camera().GetCameraTypeCapset(list.get(), kNoSession), 1u);
  (void)Drain();
  EXPECT_TRUE(NotesOf(2198).empty()) << "taken and dropped";
  ExpectNothingPosted();
}

// ---- audio --------------------------------------------------------------------------

TEST_F(DevicesRequestsTest, TheAudioRequestsPostFromSessionOne) {
  EXPECT_EQ(Audio().QuiteLocalSpeakerCmd(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}, 1));
  EXPECT_EQ(Audio().MuteLocalMicCmd(0), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}, 1));
  ExpectNothingPosted();
}

// The kept flags follow the terminal's notifications; 2160 and 2161 reach
// the desktop once each, from the conference adapter.
TEST_F(DevicesRequestsTest, TheKeptFlagsFollowTheNotificationsWhichArePostedOnce) {
  Observe({2160, 2161});
  EXPECT_EQ(Audio().GetMicMuteState(), 0u);
  EXPECT_EQ(Audio().GetSpeakerQuietState(), 0u);
  Deliver(ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TBOOL32", "value: true"}});
  EXPECT_EQ(Audio().GetMicMuteState(), 1u);
  EXPECT_EQ(Audio().GetSpeakerQuietState(), 1u);
  (void)Drain();
  for (uint32_t event : {2160u, 2161u}) {
    SCOPED_TRACE(event);
    const std::vector<ctrltest::Note> notes = NotesOf(event);
    ASSERT_EQ(notes.size(), 1u) << "the conference adapter's only";
    EXPECT_EQ(ctrltest::CtrlTest::ValueOf<int32_t>(notes[0], "int"), 1);
  }
  Deliver(ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: false"}});
  EXPECT_EQ(Audio().GetMicMuteState(), 0u);
  ExpectNothingPosted();
}

TEST_F(DevicesRequestsTest, WithoutSessionOneTheAudioRequestsAnswerOneAndTheFlagsZero) {
  Deliver(ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}});
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  EXPECT_EQ(Audio().QuiteLocalSpeakerCmd(1), 1u);
  EXPECT_EQ(Audio().MuteLocalMicCmd(1), 1u);
  EXPECT_EQ(Audio().GetMicMuteState(), 0u) << "a failed read answers 0";
  EXPECT_EQ(Audio().GetSpeakerQuietState(), 0u);
  ExpectNothingPosted();
}

// ---- monitor ------------------------------------------------------------------------

TEST_F(DevicesRequestsTest, EveryMonitorRequestPostsAndAnswersTheEntrysResult) {
  ExpectEveryRequestPosts(Monitor(), MonitorRequests());
}

// The monitor requests answered 0 whatever happened: now the entry's 1.
TEST_F(DevicesRequestsTest, MonitorRequestsOfAnUnknownSessionAnswerOneAndPostNothing) {
  ExpectEveryRequestRefused(Monitor(), MonitorRequests(), kNoSession);
}

TEST_F(DevicesRequestsTest, TheLostPacketValueIsReadFromTheMonitorObject) {
  EXPECT_EQ(Monitor().GetStreamLostPack(1), 0u);
  Deliver(ev::Ev_MT_BLL_CodecLostPack_Ntf, {{"mt.TBOOL32", "value: true"}});
  EXPECT_EQ(Monitor().GetStreamLostPack(1), 1u);
  EXPECT_EQ(Monitor().GetStreamLostPack(kNoSession), 0u) << "a failed read answers 0";
  ExpectNothingPosted();
}

// Send code 17, receive code 3: three main video items from 720p at 15
// frames/s out, one CIF item in; the fixed formats and shared video.
TEST_F(DevicesRequestsTest, SetCallCapPlusWith720pOutAndCifInSendsTheBuiltCapabilities) {
  print_.Clear();
  EXPECT_EQ(Monitor().SetCallCapPlusCmd(17, 3, 1, 1), 0u);
  EXPECT_EQ(CapLines(), (std::vector<std::string>{"SetCallCapPlusCmd: (17:3:1)\n",
                                                  "SetCallCapPlusCmd: send emMtHD720p1280x720_Api \n",
                                                  "SetCallCapPlusCmd: Recv emMtCIF_Api \n",
                                                  "SetCallCapPlusCmd: ZrtMt_SetCallCap(17) \n"}));
  uint32_t value = 0;
  const mt::TMtCap cap = PostedCap(&value);
  EXPECT_EQ(value, 1u);
  const mt::TMtSendCap& send = cap.send_cap();
  const mt::TMtRecvCap& recv = cap.recv_cap();

  // Audio: one list, four formats in order, on both sides; no shared audio.
  for (const auto* lists : {&send.main_aud_send_cap(), &recv.main_aud_recv_cap()}) {
    ASSERT_EQ(lists->size(), 1);
    std::vector<mt::EmAudFormat> formats;
    for (const mt::TAudDes& d : lists->Get(0).aud_list()) formats.push_back(d.format());
    EXPECT_EQ(formats, (std::vector<mt::EmAudFormat>{mt::emAOpus, mt::emAG7221, mt::emAG711a, mt::emAG711u}));
  }
  EXPECT_EQ(send.ass_aud_send_cap_size(), 0);
  EXPECT_EQ(recv.ass_aud_recv_cap_size(), 0);

  // Main video: High first, Baseline second, each with the code's items.
  const std::vector<Item> out = {{mt::emMtHD720p1280x720, 15, 2048}, {mt::emMt4CIF, 30, 2048}, {mt::emMtCIF, 30, 2048}};
  const std::vector<Item> in = {{mt::emMtCIF, 30, 768}};
  ASSERT_EQ(send.main_vid_send_cap_size(), 1);
  ASSERT_EQ(recv.main_vid_recv_cap_size(), 1);
  const struct {
    const mt::TVidCapList& list;
    const std::vector<Item>& items;
  } mains[] = {{send.main_vid_send_cap(0), out}, {recv.main_vid_recv_cap(0), in}};
  for (const auto& m : mains) {
    ASSERT_EQ(m.list.vid_list_size(), 2);
    EXPECT_EQ(m.list.vid_list(0).format(), mt::emVH264);
    EXPECT_EQ(m.list.vid_list(0).profile(), mt::emHigh);
    EXPECT_EQ(m.list.vid_list(1).format(), mt::emVH264);
    EXPECT_EQ(m.list.vid_list(1).profile(), mt::emBaseline);
    EXPECT_EQ(Items(m.list.vid_list(0)), m.items);
    EXPECT_EQ(Items(m.list.vid_list(1)), m.items);
  }

  // Shared video: Baseline first, High second, one item; labelled on the
  // sending side only.
  ASSERT_EQ(send.ass_vid_send_cap_size(), 1);
  ASSERT_EQ(recv.ass_vid_recv_cap_size(), 1);
  EXPECT_EQ(send.ass_vid_send_cap(0).vid_lab(), mt::emVideoStreamVidLab);
  EXPECT_EQ(recv.ass_vid_recv_cap(0).vid_lab(), mt::emVidLabBegin);
  const struct {
    const mt::TVidCapList& list;
    Item item;
  } shared[] = {{send.ass_vid_send_cap(0), {mt::emMtVGA1024x768, 5, 768}},
                {recv.ass_vid_recv_cap(0), {mt::emMtHD1080p1920x1080, 5, 2048}}};
  for (const auto& s : shared) {
    ASSERT_EQ(s.list.vid_list_size(), 2);
    EXPECT_EQ(s.list.vid_list(0).profile(), mt::emBaseline);
    EXPECT_EQ(s.list.vid_list(1).profile(), mt::emHigh);
    EXPECT_EQ(Items(s.list.vid_list(0)), std::vector<Item>{s.item});
    EXPECT_EQ(Items(s.list.vid_list(1)), std::vector<Item>{s.item});
  }
  ExpectNothingPosted();
}

// Codes the adapter does not know (0 here) take the 4CIF preset on both
// sides; 5 takes 4CIF then CIF.
TEST_F(DevicesRequestsTest, SetCallCapPlusWithOtherCodesUsesTheDefaultPreset) {
  const struct {
    uint32_t send, recv;
    std::vector<Item> out, in;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {{mt::emMt4CIF, 30, 768}}, {{mt::emMt4CIF, 30, 768}},
       {"SetCallCapPlusCmd: (0:0:0)\n", "SetCallCapPlusCmd: send default \n", "SetCallCapPlusCmd: Recv default \n",
        "SetCallCapPlusCmd: ZrtMt_SetCallCap(5) \n"}},
      {5, 99, {{mt::emMt4CIF, 30, 768}, {mt::emMtCIF, 30, 768}}, {{mt::emMt4CIF, 30, 768}},
       {"SetCallCapPlusCmd: (5:99:0)\n", "SetCallCapPlusCmd: send emMt4CIF_Api \n",
        "SetCallCapPlusCmd: Recv default \n", "SetCallCapPlusCmd: ZrtMt_SetCallCap(5) \n"}},
      {3, 17, {{mt::emMtCIF, 30, 768}},
       {{mt::emMtHD720p1280x720, 30, 2048}, {mt::emMt4CIF, 30, 2048}, {mt::emMtCIF, 30, 2048}},
       {"SetCallCapPlusCmd: (3:17:0)\n", "SetCallCapPlusCmd: send emMtCIF_Api \n",
        "SetCallCapPlusCmd: Recv emMtHD720p1280x720_Api \n", "SetCallCapPlusCmd: ZrtMt_SetCallCap(3) \n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.send) + "/" + std::to_string(c.recv));
    print_.Clear();
    EXPECT_EQ(Monitor().SetCallCapPlusCmd(c.send, c.recv, 0, 1), 0u);
    EXPECT_EQ(CapLines(), c.lines);
    uint32_t value = 9;
    const mt::TMtCap cap = PostedCap(&value);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(cap.send_cap().main_vid_send_cap_size(), 1);
    ASSERT_EQ(cap.recv_cap().main_vid_recv_cap_size(), 1);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(Items(cap.send_cap().main_vid_send_cap(0).vid_list(f)), c.out);
      EXPECT_EQ(Items(cap.recv_cap().main_vid_recv_cap(0).vid_list(f)), c.in);
    }
  }
  ExpectNothingPosted();
}

TEST_F(DevicesRequestsTest, SetCallCapPlusOfAnUnknownSessionAnswersOne) {
  print_.Clear();
  EXPECT_EQ(Monitor().SetCallCapPlusCmd(17, 3, 1, kNoSession), 1u);
  EXPECT_EQ(CapLines().size(), 4u) << "the lines come before the call";
  ExpectNothingPosted();
}

// The video-conference package stopped: every camera, audio and monitor
// request passes its refusal on, nothing goes out, the getters answer 0.
TEST_F(DevicesRequestsTest, WithTheVideoPackageStoppedTheDeviceRequestsAnswerItsRefusal) {
  bus_.Call([] { return ZrtMt_VCUninit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  ExpectEveryRequestRefused(Camera(), CameraRequests(), 1);
  ExpectEveryRequestRefused(Monitor(), MonitorRequests(), 1);
  EXPECT_EQ(Audio().QuiteLocalSpeakerCmd(1), 1u);
  EXPECT_EQ(Audio().MuteLocalMicCmd(1), 1u);
  EXPECT_EQ(Audio().GetMicMuteState(), 0u);
  EXPECT_EQ(Monitor().GetStreamLostPack(1), 0u);
  uint32_t site = 5;
  EXPECT_EQ(Camera().GetCameraCtrlSite(&site, 1), 1u);
  EXPECT_EQ(site, 0u);
  ExpectNothingPosted();
}

// ---- call information ---------------------------------------------------------------

// The port request answered 0 whatever happened: now the entry's result.
TEST_F(DevicesRequestsTest, ThePortRequestAnswersTheEntrysResult) {
  EXPECT_EQ(CallInfo().GetPortInfoReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req, {}, 0));
  EXPECT_EQ(CallInfo().GetPortInfoReq(kNoSession), 1u);
  ExpectNothingPosted();
}

// The terminal's answer with more than the record holds: 7033 carries 13
// lists of 30 ports, names cut to 64 characters; GetPortInfo copies the
// same record out.
TEST_F(DevicesRequestsTest, ThePortAnswerBecomesNotification7033ClippedAtCapacity) {
  Observe({7033});
  Deliver(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, {{"mt.TMTTotalUsedPort", PortAnswerText(14, 31)}});
  (void)Drain();
  const std::vector<ctrltest::Note> notes = NotesOf(7033);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(ctrltest::CtrlTest::Keys(notes[0]), std::vector<std::string>{"TMTTotalUsedPort_Api"});
  const auto posted = std::make_unique<TMTTotalUsedPort_Api>(
      ctrltest::CtrlTest::ValueOf<TMTTotalUsedPort_Api>(notes[0], "TMTTotalUsedPort_Api"));
  EXPECT_EQ(posted->byListCount, 13);
  EXPECT_EQ(posted->atList[12].byListCount, 30);
  EXPECT_EQ(posted->atList[12].atList[29].dwPort, 1229u);
  EXPECT_EQ(posted->atList[1].emType, 1);
  EXPECT_EQ(std::string(posted->atList[0].atList[0].achName), std::string(64, 'a'));

  auto copy = Zeroed<TMTTotalUsedPort_Api>();
  EXPECT_EQ(CallInfo().GetPortInfo(copy.get(), 1), 0u);
  EXPECT_EQ(BytesOf(*copy), BytesOf(*posted));
  EXPECT_EQ(CallInfo().GetPortInfo(copy.get(), kNoSession), 1u);
  ExpectNothingPosted();
}

// The statistics' answer becomes 7034 (at most 3 main audio encoders);
// PostCallStatistics raises the kept statistics again and answers the
// entry's result (the call-information object answers 1 once it raised
// them).
TEST_F(DevicesRequestsTest, StatisticsArriveAsNotification7034AndCanBeRaisedAgain) {
  Observe({7034});
  Deliver(ev::Ev_MT_BLL_CodecGetStatistic_Rsp,
          {{"mt.TCodecStatistic",
            "main_aud_enc_static { enc_bitrate: 11 } main_aud_enc_static { enc_bitrate: 12 } "
            "main_aud_enc_static { enc_bitrate: 13 } main_aud_enc_static { enc_bitrate: 14 }"}});
  (void)Drain();
  ASSERT_EQ(NotesOf(7034).size(), 1u);
  const auto first = std::make_unique<TMtCodecStatistic_Api>(
      ctrltest::CtrlTest::ValueOf<TMtCodecStatistic_Api>(NotesOf(7034)[0], "TMtCodecStatistic_Api"));
  EXPECT_EQ(first->byMainAudEncStaticNum, 3);
  EXPECT_EQ(first->atMainAudEncStatic[2].dwEncBitrate, 13u);

  ClearNotes();
  EXPECT_EQ(CallInfo().PostCallStatistics(), 1u) << "the object's answer once it raised them";
  (void)Drain();
  ASSERT_EQ(NotesOf(7034).size(), 1u) << "raised once by PostCallStatistics";
  EXPECT_EQ(BytesOf(ctrltest::CtrlTest::BoxOf(NotesOf(7034)[0], "TMtCodecStatistic_Api")), BytesOf(*first));
  ExpectNothingPosted();
}

// A stopped diagnose package: PostCallStatistics passes the package's
// refusal on (it answered 1 whatever happened) and nothing is raised.
TEST_F(DevicesRequestsTest, PostCallStatisticsPassesThePackagesRefusalOn) {
  Observe({7034});
  bus_.Call([] { return ZrtMt_DiagnoseUninit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  const uint32_t refused = CallInfo().PostCallStatistics();
  EXPECT_EQ(refused, ZrtMt_PostCallStatistics(1));
  EXPECT_NE(refused, 0u);
  EXPECT_EQ(CallInfo().GetPortInfoReq(1), refused);
  (void)Drain();
  EXPECT_TRUE(NotesOf(7034).empty());
  ExpectNothingPosted();
}

TEST_F(DevicesRequestsTest, WithoutSessionOneNoStatisticsAreRaised) {
  Observe({7034});
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ClearPosted();
  EXPECT_EQ(CallInfo().PostCallStatistics(), 1u);
  (void)Drain();
  EXPECT_TRUE(NotesOf(7034).empty());
  ExpectNothingPosted();
}

// The statistics the media side keeps in the data store (run-time value
// emMt_Rt_CodecStatistic); without a value the API logs its failed read and
// the copy stays as it was.
TEST_F(DevicesRequestsTest, TheStatisticsAreReadFromTheDataStore) {
  DataStore store;
  ASSERT_NO_FATAL_FAILURE(store.Start());
  auto got = Zeroed<TMtCodecStatistic_Api>();
  {
    mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/devices_statistic_empty.log");
    ASSERT_TRUE(errors.started());
    EXPECT_EQ(CallInfo().GetCallStatisticsInfo(got.get(), 1), 0u);
    EXPECT_NE(errors.Text().find("GetData failed"), std::string::npos) << errors.Text();
  }
  mt::TCodecStatistic rec;
  rec.add_main_vid_dec_static()->set_vid_width(1280);
  rec.add_main_vid_dec_static()->set_vid_height(720);
  ASSERT_EQ(mtDscSetData("emMt_Rt_CodecStatistic", &rec), 0);
  EXPECT_EQ(CallInfo().GetCallStatisticsInfo(got.get(), 1), 0u);
  EXPECT_EQ(got->byMainVidDecStaticNum, 2);
  EXPECT_EQ(got->atMainVidDecStatic[0].dwVidWidth, 1280u);
  EXPECT_EQ(got->atMainVidDecStatic[1].dwVidHeight, 720u);
  EXPECT_EQ(CallInfo().GetCallStatisticsInfo(got.get(), kNoSession), 1u);
  ExpectNothingPosted();
}

}  // namespace devices_requests_test
