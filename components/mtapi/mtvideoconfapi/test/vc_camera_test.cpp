// The camera object of a session's video-conference function set, through
// its entry functions and the session's bus messages: what each command
// posts, what each answer and notification raises, the two kept values
// (capability set and control site) and the clipped counts and texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtcamera.h"
#include "mtvc_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdevice.pb.h"
#include "vc_fixture.h"

namespace vc_camera_test {

using mtbustest::Body;
using objtest::ObjEvent;

class VcCameraTest : public vctest::VcApiTest {};

// The two numbers differ, so a swap of the mcu and terminal ids would be noticed. kPeerText is the
// same id in the message's text form and must be changed together with it.
const TMtId_Api kPeer{3, 7};
constexpr const char* kPeerText = "mcu_id: 3 ter_id: 7";

// ---- commands -------------------------------------------------------------------

TEST_F(VcCameraTest, EachCommandPostsItsMessageWithItsBodies) {
  // Both records are captured by reference in the rows below, so they have to live until
  // RunCmdRows has finished.
  TMTCameraUpgrade_Api upgrade{};
  upgrade.emCameraType = 1;
  // Deliberately neither 0 nor 1: the row expects action: true, so a nonzero flag of the C
  // interface has to become a proper boolean. The preset row does the same with 9 and the zoom row
  // with 7.
  upgrade.bAction = 5;
  std::strcpy(upgrade.achFileName, "/fw/cam.bin");
  TImageParam_Api param{};
  param.emImgParamType = 2;
  param.dwVal = 40;
  param.bIsAuto = 1;
  // A row gives a label, the call, the expected answer, the message name, the expected bodies in
  // order, the body count and, where needed, a further check. The body texts cover just the fields
  // they name, so the count guards against extra bodies and the further check covers a field left
  // out. The near camera commands carry the video index as TU32, the far ones as TS32; the
  // receiver depends on those types and their order.
  const objtest::CmdRow rows[] = {
      {"preset", [] { return ZrtMt_CameraPresetReq(1, 9, 4, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraPreset_Req,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 4"}}, 3},
      {"preset index", [] { return ZrtMt_GetCurCodecPresetIndex_Req(2, 1); }, 0,
       ev::Ev_MT_BLL_GetCurCodecPresetIndex_Req, {{"mt.TU32", "value: 2"}}, 1},
      {"pan and tilt", [] { return ZrtMt_CameraPantiltCmd(1, -2, 3, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraPantilt_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TS32", "value: -2"}, {"mt.TS32", "value: 3"}}, 3},
      {"focus", [] { return ZrtMt_CameraFocusCmd(1, 0, 2, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraFocus_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}, {"mt.TS32", "value: 2"}}, 3},
      {"auto focus", [] { return ZrtMt_CameraAutoFocusCmd(3, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraAutoFocus_Cmd,
       {{"mt.TU32", "value: 3"}}, 1},
      {"zoom", [] { return ZrtMt_CameraZoomCmd(1, 7, 1, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraZoom_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 1"}}, 3},
      {"bright", [] { return ZrtMt_CameraBrightCmd(2, 1, 0, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraBright_Cmd,
       {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 0"}}, 3},
      {"back light", [] { return ZrtMt_CameraBackLightCmd(1, 1, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraBackLight_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"upgrade", [&] { return ZrtMt_CameraUpgradeCmd(1, &upgrade, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraUpgrade_Cmd,
       {{"mt.TU32", "value: 1"}, {"mt.TMTCameraUpgrade", R"(action: true file_name: "/fw/cam.bin")"}}, 2,
       [](const CMtMsg& m) {
         // Body 0 is the video index, so the upgrade record is body 1. Its camera type is not in
         // the row's text and is compared here as a number, which needs no enumerator name.
         const auto* u = m.GetBody<mt::TMTCameraUpgrade>(1);
         ASSERT_NE(u, nullptr);
         // The 1 set in emCameraType must arrive unchanged as the enumeration's number.
         EXPECT_EQ(int(u->camera_type()), 1);
       }},
      {"upgrading?", [] { return ZrtMt_GetIsCameraUpgradingReq(1); }, 0, ev::Ev_MT_BLL_GetIsCameraUpgrading_Req, {}, 0},
      {"version", [] { return ZrtMt_CameraVersionReq(1, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraVersion_Req,
       {{"mt.TU32", "value: 1"}}, 1},
      {"far focus", [] { return ZrtMt_FeccCameraFocusCmd(1, &kPeer, 1, 2, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd,
       {{"mt.TS32", "value: 1"}, {"mt.TMtId", kPeerText}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 2"}}, 4},
      {"far auto focus", [] { return ZrtMt_FeccCameraAutoFocusCmd(2, &kPeer, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, {{"mt.TS32", "value: 2"}, {"mt.TMtId", kPeerText}}, 2},
      {"far zoom", [] { return ZrtMt_FeccCameraZoomCmd(1, &kPeer, 0, 3, 1); }, 0, ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd,
       {{"mt.TS32", "value: 1"}, {"mt.TMtId", kPeerText}, {"mt.TBOOL32", "value: false"}, {"mt.TU32", "value: 3"}}, 4},
      {"far bright", [] { return ZrtMt_FeccCameraBrightCmd(1, &kPeer, 1, 1, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd,
       {{"mt.TS32", "value: 1"}, {"mt.TMtId", kPeerText}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 1"}}, 4},
      // The entry takes the preset index first and the video index last.
      {"far preset by index", [] { return ZrtMt_FeccCameraPresetByIdxCmd(5, &kPeer, 1, 2, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd,
       {{"mt.TS32", "value: 2"}, {"mt.TMtId", kPeerText}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 5"}}, 4},
      {"far preset", [] { return ZrtMt_FeccCameraPresetCmd(&kPeer, 0, 6, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd,
       {{"mt.TS32", "value: 0"}, {"mt.TMtId", kPeerText}, {"mt.TBOOL32", "value: false"}, {"mt.TU8", "value: 6"}}, 4},
      {"far pan and tilt", [] { return ZrtMt_FeccCameraPantiltCmd(1, &kPeer, 4, 1, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd,
       {{"mt.TS32", "value: 1"}, {"mt.TMtId", kPeerText}, {"mt.TU32", "value: 4"}, {"mt.TU32", "value: 1"}}, 4},
      {"far video source", [] { return ZrtMt_FeccVideoSourceSelCmd(1, &kPeer, 3, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, {{"mt.TS32", "value: 1"}, {"mt.TMtId", kPeerText}, {"mt.TU8", "value: 3"}},
       3},
      {"capability set", [] { return ZrtMt_GetCameraTypeCapsetReq(1); }, 0, ev::Ev_MT_BLL_DeviceGetCameraTypeCapset_Req,
       {}, 0},
      {"set parameter", [&] { return ZrtMt_CameraSetParamCmd(&param, 1); }, 0, ev::Ev_MT_BLL_CodecSetCameraParam_Cmd,
       {{"mt.TImageParam", "val: 40 is_auto: true"}}, 1,
       [](const CMtMsg& m) {
         // This command has no video index in front, so the parameter record is body 0.
         const auto* p = m.GetBody<mt::TImageParam>(0);
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(int(p->img_param_type()), 2);
       }},
      {"get parameter", [] { return ZrtMt_CameraGetParamReq(3, 1); }, 0, ev::Ev_MT_BLL_CodecGetCameraParam_Req,
       {{"mt.TS32", "value: 3"}}, 1},
      {"get default parameter", [] { return ZrtMt_CameraGetDefaultParamReq(4, 1); }, 0,
       ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Req, {{"mt.TS32", "value: 4"}}, 1},
      {"preset pictures", [] { return ZrtMt_QueryCameraPresetPicReq(1, 1); }, 0,
       ev::Ev_MT_BLL_DeviceQueryCameraPresetPic_Req, {{"mt.TU32", "value: 1"}}, 1},
      {"set site", [] { return ZrtMt_SetCameraSite(1, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraCtrlSite_Cmd,
       {{"mt.TU32", "value: 1"}}, 1},
      {"get site", [] { return ZrtMt_CameraGetCtrlSiteReq(1); }, 0, ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Req, {}, 0},
      {"on-screen display", [] { return ZrtMt_ControlCameraOsdCmd(1, 2, 1); }, 0,
       ev::Ev_MT_BLL_TerminalControlCameraOsd_Cmd, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}}, 2},
  };
  // The rows share one session, so a command that disturbed the next one would show here as well.
  RunCmdRows(rows);
}

TEST_F(VcCameraTest, TheTwoCameraSelectCommandsPostAsTheTerminalServiceReadsThem) {
  // These two commands are called on the camera object through its interface and not through an
  // entry function. The reference must outlive the raw pointer that the rows capture.
  MtVcObjRef<IMtCamera> ref(1, IID_IMtCamera);
  // Stops here when session 1 yields no camera object; the rows would otherwise call through a
  // null pointer.
  ASSERT_TRUE(ref);
  IMtCamera* cam = ref.get();
  // In the first row the camera is the TU32 and the second argument the TU8. In the far form the
  // caller's 2 ends up in the last body, while the leading 0 is added by the command itself and
  // cannot be chosen by the caller.
  const objtest::CmdRow rows[] = {
      {"select", [cam] { return cam->CameraSelectCmd(2, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraSelect_Cmd,
       {{"mt.TU32", "value: 2"}, {"mt.TU8", "value: 1"}}, 2},
      // The terminal service reads the com index first: 0.
      {"far select", [cam] { return cam->FeccCameraSelectCmd(&kPeer, 2); }, 0, ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd,
       {{"mt.TS32", "value: 0"}, {"mt.TMtId", kPeerText}, {"mt.TU8", "value: 2"}}, 3},
  };
  RunCmdRows(rows);
}

TEST_F(VcCameraTest, ANullParticipantTravelsAsTheZeroId) {
  // The null participant has to keep its place as body 1: leaving it out would shift the later
  // bodies and change the counts of 4 and 3.
  const objtest::CmdRow rows[] = {
      {"far focus", [] { return ZrtMt_FeccCameraFocusCmd(1, nullptr, 1, 2, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, {{"mt.TS32", "value: 1"}, {"mt.TMtId", "mcu_id: 0 ter_id: 0"}}, 4},
      {"far video source", [] { return ZrtMt_FeccVideoSourceSelCmd(1, nullptr, 3, 1); }, 0,
       ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, {{"mt.TS32", "value: 1"}, {"mt.TMtId", "mcu_id: 0 ter_id: 0"}}, 3},
  };
  RunCmdRows(rows);
  MtVcObjRef<IMtCamera> cam(1, IID_IMtCamera);
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->FeccCameraSelectCmd(nullptr, 1), 0u);
  // Holds one message although two commands ran in the rows before, so RunCmdRows leaves no posted
  // messages behind for this check to trip over.
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  // Body 0 is the com index that the command puts in front, so the participant is body 1.
  const auto* id = posted[0]->msg.GetBody<mt::TMtId>(1);
  ASSERT_NE(id, nullptr);
  // An unset protobuf number also reads as 0, so comparing the values alone would not tell an id
  // written as zero from one that was left out. The has_ checks require both fields to be present.
  EXPECT_TRUE(id->has_mcu_id() && id->has_ter_id());
  EXPECT_EQ(id->mcu_id(), 0u);
  EXPECT_EQ(id->ter_id(), 0u);
}

TEST_F(VcCameraTest, FarPresetSendsThePresetByIndexOfVideoZeroAndWritesBothLines) {
  // The capture gets a way to run the fixture's bus until it is idle, and has to exist before the
  // commands so that their lines are caught.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_camera_preset_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  // Both calls describe the same action with the arguments in a different order: save flag 1 and
  // preset 3 here, then preset 3 first, flag 1 and video index 0 last. The short form has no video
  // index and stands for video 0.
  EXPECT_EQ(ZrtMt_FeccCameraPresetCmd(&kPeer, 1, 3, 1), 0u);
  EXPECT_EQ(ZrtMt_FeccCameraPresetByIdxCmd(3, &kPeer, 1, 0, 1), 0u);
  // The capture is stopped before its text is read, so the checks work on a finished log.
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0]->msg.GetMsgId(), ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd);
  ASSERT_EQ(posted[0]->msg.GetBodyCount(), 4u);
  ASSERT_EQ(posted[1]->msg.GetBodyCount(), 4u);
  // Comparing the two messages body by body, and not with fixed texts, ties the short form to the
  // by-index form: a change to one that the other does not follow fails here.
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(mtbustest::DescribeWhole(*posted[0]->msg.GetBody(i)), mtbustest::DescribeWhole(*posted[1]->msg.GetBody(i)));
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtCamera::FeccCameraPresetCmd]...")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtCamera::FeccCameraPresetByIdxCmd] byIndex=3, bSave=1,emVideoIndex=0"))
      << text;
  // Neither command may write an error line on the way.
  EXPECT_EQ(log.Errors(), "");
}

// A camera type or an image parameter type outside its enumeration: 1,
// nothing sent; a missing record: the package's "no parameter" code.
TEST_F(VcCameraTest, AValueOutsideItsEnumerationOrAMissingRecordPostsNothing) {
  // The rest of the record stays zero, so the bad type is the one reason for the refusal.
  TMTCameraUpgrade_Api upgrade{};
  upgrade.emCameraType = 9999;
  TImageParam_Api param{};
  param.emImgParamType = 9999;
  // The two kinds of refusal have different codes, and callers can tell them apart: 1 for a type
  // outside its enumeration, 10200012 for a null record. These rows give no bodies or count, as
  // there is no message to look at.
  const objtest::CmdRow rows[] = {
      {"upgrade of no camera type", [&] { return ZrtMt_CameraUpgradeCmd(1, &upgrade, 1); }, 1, ""},
      {"parameter of no type", [&] { return ZrtMt_CameraSetParamCmd(&param, 1); }, 1, ""},
      {"no upgrade", [] { return ZrtMt_CameraUpgradeCmd(1, nullptr, 1); }, 10200012, ""},
      {"no parameter", [] { return ZrtMt_CameraSetParamCmd(nullptr, 1); }, 10200012, ""},
  };
  RunCmdRows(rows);
}

// ---- the control site --------------------------------------------------------------

TEST_F(VcCameraTest, TheSiteFollowsTheLastSetNotificationOrAnswer) {
  // Starts at 77 so that the 0 read next must have been written by the getter.
  uint32_t site = 77;
  EXPECT_EQ(ZrtMt_GetCameraSite(&site, 1), 0u);
  EXPECT_EQ(site, 0u);
  EXPECT_EQ(ZrtMt_SetCameraSite(2, 1), 0u);
  EXPECT_EQ(ZrtMt_GetCameraSite(&site, 1), 0u);
  // SetCameraSite updates the kept value itself. If it waited for the notification, this read
  // would still give 0.
  EXPECT_EQ(site, 2u);  // at once, before the terminal confirms
  // Keeping the value locally does not replace the command: the terminal must still be sent the
  // new site.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DeviceCameraCtrlSite_Cmd, {{"mt.TU32", "value: 2"}}, 1));

  // The rows depend on their order. The kept site goes from 2 to 1 with the notification and to 3
  // with the answer, and the last three rows, whose expected event id 0 stands for no event, must
  // leave it at 3.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf, {{"mt.TU32", "value: 1"}}, 2212,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         // The site is the event's single value; there is no second one.
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Rsp, {{"mt.TU32", "value: 3"}}, 2254,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 3u); }},
      // no body, another record: nothing, the site stays 3
      {ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf, {}, 0},
      {ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf, {{"mt.TS32", "value: 5"}}, 0},
      {ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Rsp, {{"mt.TBOOL32", "value: true"}}, 0},
  };
  RunNtfRows(rows);
  EXPECT_EQ(ZrtMt_GetCameraSite(&site, 1), 0u);
  // Had the refused TS32 body been taken for a site, this would read 5; had the TBOOL32 been
  // taken, it would read 1.
  EXPECT_EQ(site, 3u);
}

// ---- the capability set --------------------------------------------------------------

CMtMsg CameraTypes(const char* name, int n, size_t nameLen) {
  // Builds a list message whose entries can be told apart: entry i has a name of one repeated
  // letter, address i and speed level 100 + i. Entry 63, for example, has address 63, level 163
  // and the letter l (63 % 26 = 11). The message name is a parameter because the answer and the
  // notification carry the same body.
  mt::TMTCameraTypeList list;
  for (int i = 0; i < n; ++i) {
    auto* t = list.add_camera_type_list();
    t->set_name(std::string(nameLen, char('a' + i % 26)));
    t->set_max_addr(uint32_t(i));
    t->set_max_speed_level(uint32_t(100 + i));
  }
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(list);
  return msg;
}

TEST_F(VcCameraTest, TheCapabilitySetIsZeroBeforeTheFirstAndHoldsAtMost64Types) {
  auto got = std::make_unique<TMTCameraTypeList_Api>();
  // Filled with a pattern so that the zero record read next cannot be left over from the
  // allocation.
  std::memset(got.get(), 0xAB, sizeof *got);
  ASSERT_EQ(ZrtMt_GetCameraTypeCapset(got.get(), 1), 0u);
  EXPECT_TRUE(objtest::AllZero(*got));

  // 70 types with names of 70 characters exceed both limits at once: the list's 64 entries and the
  // 64 characters of a name.
  DeliverMsg(CameraTypes(ev::Ev_MT_BLL_DeviceGetCameraTypeCapset_Rsp, 70, 70));
  const auto events = EventsOf(2197);
  ASSERT_EQ(events.size(), 1u);
  // The event carries the full fixed-size record, however many entries are in use.
  EXPECT_EQ(events[0].len1, sizeof(TMTCameraTypeList_Api));
  EXPECT_FALSE(events[0].has2);
  const auto posted = objtest::As<TMTCameraTypeList_Api>(events[0].data1);
  EXPECT_EQ(posted->byCameraTypeListCount, 64);
  // 64 characters remain of the 70, and building a string from the array relies on the terminator
  // behind them.
  EXPECT_EQ(std::string(posted->atCameraTypeList[0].achName), std::string(64, 'a'));
  // Entry 63 still holds its own values, so the list was cut at the end: entries 64 to 69 were
  // dropped and nothing was shifted.
  EXPECT_EQ(posted->atCameraTypeList[63].dwMaxAddr, 63u);
  EXPECT_EQ(posted->atCameraTypeList[63].dwMaxSpeedLevel, 163u);
  ASSERT_EQ(ZrtMt_GetCameraTypeCapset(got.get(), 1), 0u);
  // Compares every byte, including the unused part, so the kept record and the one given to the
  // callback have to be the same record.
  EXPECT_EQ(std::memcmp(got.get(), posted.get(), sizeof *got), 0);

  // A notification of two replaces the count and the first two entries; the
  // others keep what they held.
  ClearEvents();
  DeliverMsg(CameraTypes(ev::Ev_MT_BLL_DeviceCameraTypeCapset_Ntf, 2, 3));
  // The answer and the notification both update the kept set but raise different events, 2197 and
  // 2198, so a caller can tell a reply to its request from a change.
  ASSERT_EQ(EventsOf(2198).size(), 1u);
  EXPECT_TRUE(EventsOf(2197).empty());
  ASSERT_EQ(ZrtMt_GetCameraTypeCapset(got.get(), 1), 0u);
  EXPECT_EQ(got->byCameraTypeListCount, 2);
  EXPECT_EQ(std::string(got->atCameraTypeList[1].achName), "bbb");
  // Address 2 still comes from the first list. Entries beyond the count are stale, so a reader
  // must stop at byCameraTypeListCount.
  EXPECT_EQ(got->atCameraTypeList[2].dwMaxAddr, 2u);
}

// ---- the other answers and notifications -------------------------------------------

std::string LongText(size_t n) {
  // Digits run from 0 to 9 over and over, so the character at position i is i % 10 and a cut at
  // the wrong length or offset would be visible. In a text cut to 256 characters the last one, at
  // position 255, is 5.
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('0' + i % 10);
  return s;
}

TEST_F(VcCameraTest, EachAnswerRaisesItsEventAndAMissingOrOtherBodyNone) {
  const std::string v300 = LongText(300);
  // A row gives the message, its bodies, the expected event id and a check of the event's data; id
  // 0 means that no event may follow. Most answers are tested once with complete bodies and then
  // with one missing or of another type. The type has to match even where the number would fit: a
  // preset given as TU32 5 in place of TU8 is refused.
  const objtest::NtfRow rows[] = {
      // upgrade state: three values in the buffer form
      {ev::Ev_MT_BLL_DeviceCameraUpgrade_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}, {"mt.TU32", "value: 3"}},
       2179,
       [](const ObjEvent& e) {
         // Three 32-bit values lie one after another in a single buffer, hence 12 bytes and the
         // offsets 0, 4 and 8, with no second value.
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(objtest::U32At(e.data1, 0), 1u);
         EXPECT_EQ(objtest::U32At(e.data1, 4), 2u);
         EXPECT_EQ(objtest::U32At(e.data1, 8), 3u);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_DeviceCameraUpgrade_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}}, 0},
      {ev::Ev_MT_BLL_DeviceCameraUpgrade_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"}, {"mt.TS32", "value: 3"}},
       0},
      // version: the text in a char[257], the video index second
      {ev::Ev_MT_BLL_DeviceCameraVersion_Rsp, {{"mt.TU32", "value: 2"}, {"mt.TString", R"(value: "v1.2")"}}, 2180,
       [](const ObjEvent& e) {
         // 257 bytes are 256 characters and the terminator, and the whole buffer is passed even
         // for a short text such as v1.2. The message has the video index first, while the event
         // has the text first and the index second.
         ASSERT_EQ(e.len1, 257u);
         EXPECT_EQ(objtest::TextAt(e.data1, 0, 257), "v1.2");
         EXPECT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 2u);
       }},
      {ev::Ev_MT_BLL_DeviceCameraVersion_Rsp, {{"mt.TU32", "value: 2"}, {"mt.TString", "value: \"" + v300 + "\""}}, 2180,
       [v300](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data1, 0, 257), v300.substr(0, 256)); }},
      {ev::Ev_MT_BLL_DeviceCameraVersion_Rsp, {{"mt.TU32", "value: 2"}}, 0},
      {ev::Ev_MT_BLL_DeviceCameraVersion_Rsp, {{"mt.TS32", "value: 2"}, {"mt.TString", R"(value: "v")"}}, 0},
      // image parameters
      {ev::Ev_MT_BLL_CodecGetCameraParam_Rsp, {{"mt.TImageParam", "img_param_type: 2 val: 30 is_auto: true"}}, 2202,
       [](const ObjEvent& e) {
         // The bool of the message becomes the integer 1 in the C record, and the type is kept as
         // its number.
         const auto p = objtest::As<TImageParam_Api>(e.data1);
         EXPECT_EQ(p->emImgParamType, 2);
         EXPECT_EQ(p->dwVal, 30u);
         EXPECT_EQ(p->bIsAuto, 1);
       }},
      {ev::Ev_MT_BLL_CodecGetCameraParam_Rsp, {}, 0},
      {ev::Ev_MT_BLL_CodecGetCameraParam_Rsp, {{"mt.TDefaultImageParam", "min_val: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp,
       {{"mt.TDefaultImageParam", "img_param_type: 1 min_val: 1 max_val: 9 def_val: 5 step: 2"}}, 2203,
       [](const ObjEvent& e) {
         // The default parameters are a different record from the current ones, and a message
         // carrying the other of the two is refused in both directions.
         const auto p = objtest::As<TDefaultImageParam_Api>(e.data1);
         EXPECT_EQ(p->dwMaxVal, 9u);
         EXPECT_EQ(p->dwStep, 2u);
       }},
      {ev::Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp, {{"mt.TImageParam", "val: 1"}}, 0},
      // preset result: 13 packed bytes in the buffer form
      {ev::Ev_MT_BLL_DeviceCameraPreset_Rsp,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 5"}, {"mt.TBOOL32", "value: true"}},
       2204,
       [](const ObjEvent& e) {
         // The buffer has no padding: 4 bytes of video index, 4 of the save flag, 1 of the preset
         // and 4 of the result make 13. An ordinary struct with these members would usually be 16
         // bytes.
         ASSERT_EQ(e.len1, 13u);
         ASSERT_EQ(e.data1.size(), 13u);
         EXPECT_EQ(objtest::U32At(e.data1, 0), 1u);
         EXPECT_EQ(objtest::U32At(e.data1, 4), 1u);
         EXPECT_EQ(e.data1[8], 5);
         uint32_t ok = 0;
         // The result starts at offset 9, right after the single preset byte, which is not aligned
         // for a uint32_t; copying the bytes avoids a misaligned read.
         std::memcpy(&ok, e.data1.data() + 9, 4);
         EXPECT_EQ(ok, 1u);
       }},
      {ev::Ev_MT_BLL_DeviceCameraPreset_Rsp, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 5"}},
       0},
      {ev::Ev_MT_BLL_DeviceCameraPreset_Rsp,
       {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 5"}, {"mt.TBOOL32", "value: true"}}, 0},
      // current preset index: 4 bytes and 1 byte
      {ev::Ev_MT_BLL_CurCodecPresetIndex_Rsp, {{"mt.TU32", "value: 1"}, {"mt.TU8", "value: 300"}}, 2213,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         ASSERT_EQ(e.len2, 1u);
         ASSERT_EQ(e.data2.size(), 1u);
         // The message field is wider than a byte and is cut to its low 8 bits: 300 - 256 = 44.
         // The value is not limited to 255 and the message is not refused.
         EXPECT_EQ(e.data2[0], uint8_t(300));
       }},
      {ev::Ev_MT_BLL_CurCodecPresetIndex_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      // operation error: the video index as one byte, the error type
      {ev::Ev_MT_BLL_DeviceCameraOptError_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TU32", "value: 4"}}, 2268,
       [](const ObjEvent& e) {
         // The video index arrives as a 32-bit value but leaves as one byte, unlike the error
         // type, which keeps its 4 bytes.
         ASSERT_EQ(e.len1, 1u);
         ASSERT_EQ(e.data1.size(), 1u);
         EXPECT_EQ(e.data1[0], 2);
         EXPECT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 4u);
       }},
      {ev::Ev_MT_BLL_DeviceCameraOptError_Ntf, {{"mt.TU32", "value: 2"}}, 0},
      {ev::Ev_MT_BLL_DeviceCameraOptError_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}}, 0},
      // upgrading: a TBOOL32 only
      {ev::Ev_MT_BLL_GetIsCameraUpgrading_Rsp, {{"mt.TBOOL32", "value: true"}}, 2271,
       [](const ObjEvent& e) {
         // A boolean goes out as a 4-byte integer and not as one byte, so a callback has to read
         // the full width.
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
       }},
      {ev::Ev_MT_BLL_GetIsCameraUpgrading_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_GetIsCameraUpgrading_Rsp, {}, 0},
      // the capability set: a list only
      {ev::Ev_MT_BLL_DeviceGetCameraTypeCapset_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DeviceCameraTypeCapset_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TMTCameraPresetPicList", ""}}, 0},
  };
  RunNtfRows(rows);
  // None of the refused ones changed the capability set.
  TMTCameraTypeList_Api got;
  // The record is uninitialised, so its content may be looked at just after the getter has
  // answered 0; the ASSERT stops the test otherwise.
  ASSERT_EQ(ZrtMt_GetCameraTypeCapset(&got, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(got));
}

TEST_F(VcCameraTest, APresetPictureListOf130NamesArrivesAs128AndTheVideoIndexSecond) {
  mt::TMTCameraPresetPicList list;
  // Name 0 is 70 characters long to reach the name limit; the others are pic1 to pic129, so each
  // shows its own position.
  for (int i = 0; i < 130; ++i) list.add_pic_name(i == 0 ? std::string(70, 'p') : "pic" + std::to_string(i));
  mt::TU32 video;
  video.set_value(2);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp);
  // The handler expects the video index as body 0 and the list as body 1, so the order of these
  // two calls matters.
  msg.AddBody(video);
  msg.AddBody(list);
  DeliverMsg(msg);
  const auto events = EventsOf(2205);
  ASSERT_EQ(events.size(), 1u);
  const auto pics = objtest::As<TMTCameraPresetPicList_Api>(events[0].data1);
  // Of 130 names 128 are kept, and the count is the number of names stored, not the number
  // received.
  EXPECT_EQ(pics->dwPicNameNum, 128u);
  EXPECT_EQ(std::string(pics->achPicName[0]), std::string(64, 'p'));
  // The last slot holds name 127, so pic128 and pic129 are the ones dropped.
  EXPECT_EQ(std::string(pics->achPicName[127]), "pic127");
  EXPECT_EQ(events[0].len2, 4u);
  // The order is turned round between message and event: the index came first on the bus and is
  // the second value here.
  EXPECT_EQ(objtest::U32Of(events[0].data2), 2u);
}

TEST_F(VcCameraTest, CommandsAndHandlersWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_camera_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  // ASSERT is used for the commands because a refused one would not give the line looked for below
  // and would make the log hard to interpret.
  ASSERT_EQ(ZrtMt_CameraPantiltCmd(1, 2, 3, 1), 0u);
  ASSERT_EQ(ZrtMt_SetCameraSite(2, 1), 0u);
  ASSERT_EQ(ZrtMt_FeccCameraZoomCmd(1, &kPeer, 1, 2, 1), 0u);
  ASSERT_EQ(ZrtMt_GetIsCameraUpgradingReq(1), 0u);
  // The three deliveries produce the handlers' lines: a preset result, an operation error and an
  // upgrading answer.
  Deliver(ev::Ev_MT_BLL_DeviceCameraPreset_Rsp,
          {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: true"}, {"mt.TU8", "value: 5"}, {"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_DeviceCameraOptError_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TU32", "value: 4"}});
  Deliver(ev::Ev_MT_BLL_GetIsCameraUpgrading_Rsp, {{"mt.TBOOL32", "value: true"}});
  log.Stop();
  const std::string text = log.Text();
  // The lines are compared literally, with their spelling, dots and trailing blanks, so tidying a
  // log text in the camera object means changing it here too.
  for (const char* line : {"[CMtCamera::CameraPantiltCmd]emVideoIndex =1, emDir =2,emAction =3",
                           "[CMtCamera::SetCameraSite] emSite=2",
                           "[CMtCamera::FeccCameraBrightCmd] emComIndex=1, bZoonmIn=1, emAction=2",
                           "[CMtCamera::GetIsCameraUpgradingReq] ", "[CMtCamera::OnCameraPresetRsp] ............",
                           "[CMtCamera::OnCameraPantiltErr_Ntf] byVidIdx = 2, emErrType = 4 ",
                           "[CMtCamera::OnGetIsCameraUpgradingRsp] bIsUpgraging = 1 "})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  // Looks for a part of the text and not for a whole record, so what follows the success value on
  // that line is left open.
  EXPECT_NE(text.find("[CMtCamera::OnCameraPresetRsp] success = 1"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// An unknown name reaches the camera and changes nothing.
TEST_F(VcCameraTest, AnUnknownNameRaisesNothing) {
  // Gives the kept site a value other than its initial 0, so that a reset as well as an overwrite
  // would be noticed.
  ASSERT_EQ(ZrtMt_SetCameraSite(4, 1), 0u);
  // Setting the site has itself posted a command; clearing it lets the last check speak of the
  // unknown message alone.
  ClearPosted();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImQuantum_Ntf);  // the IM package's name
  mt::TU32 v;
  // The body has the type and form of a site notification. A handler that went by the body and not
  // by the message name would set the site to 1, and the read below would no longer give 4.
  v.set_value(1);
  msg.AddBody(v);
  DeliverMsg(msg);
  EXPECT_TRUE(Events().empty());
  uint32_t site = 0;
  EXPECT_EQ(ZrtMt_GetCameraSite(&site, 1), 0u);
  EXPECT_EQ(site, 4u);
  ExpectNothingPosted();
}

}  // namespace vc_camera_test
