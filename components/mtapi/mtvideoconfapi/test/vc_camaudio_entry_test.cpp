// The entry functions of the camera and audio objects as a table: every
// one is linked and listed in the package's entry table; for a session
// without a set (2) and before the package's start every one answers 1,
// posts nothing and leaves the caller's out memory alone.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_events.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "obj_fixture.h"
#include "vc_entry_table.h"
#include "vc_fixture.h"

namespace vc_camaudio_entry_test {

// Out memory of the getters, filled with 0xAB by the tests.
struct Outs {
  uint32_t site;
  BOOL32 mute;
  BOOL32 quiet;
  TMTCameraTypeList_Api types;
  TDevInfoList_Api in;
  TDevInfoList_Api out;
};
// Null until a test hands it to an OutsHolder. The getter rows and the getters' test form member
// addresses through it, so the holder has to be constructed before an entry function is called
// with them.
Outs* g_outs = nullptr;

// These constants have static storage, so the addresses placed in the table stay valid after the
// function that builds it has returned.
const TMtId_Api kPeer{1, 2};
// The zeroed records hold nothing meaningful, but they are not null. On a live session a null
// record has an answer of its own (10200012 from the upgrade and set-parameter commands), so
// passing real records keeps that case out of the refusal checks.
const TMTCameraUpgrade_Api kUpgrade{};
const TImageParam_Api kParam{};
const TDevInfo_Api kDev{};

// Builds the shared table that the linkage, missing-set and before-start tests walk, so a new row
// is covered by the three of them at once. The camera rows come first and the audio rows start at
// ZrtMt_QuiteLocalSpeakerCmd.
std::vector<vctest::EntryRow> CameraAndAudioEntries() {
  // The name s is declared nowhere in this function: MT_ENTRY supplies it as the session id, the
  // last argument of each entry function. That lets the same row run for session 2 in one test and
  // session 1 in another.
  return {
      MT_ENTRY(ZrtMt_CameraPresetReq, 1, 1, 2, s),
      MT_ENTRY(ZrtMt_GetCurCodecPresetIndex_Req, 1, s),
      MT_ENTRY(ZrtMt_CameraPantiltCmd, 1, 2, 3, s),
      MT_ENTRY(ZrtMt_CameraFocusCmd, 1, 1, 2, s),
      MT_ENTRY(ZrtMt_CameraAutoFocusCmd, 1, s),
      MT_ENTRY(ZrtMt_CameraZoomCmd, 1, 0, 2, s),
      MT_ENTRY(ZrtMt_CameraBrightCmd, 1, 1, 2, s),
      MT_ENTRY(ZrtMt_CameraBackLightCmd, 1, 1, s),
      MT_ENTRY(ZrtMt_CameraUpgradeCmd, 1, &kUpgrade, s),
      MT_ENTRY(ZrtMt_GetIsCameraUpgradingReq, s),
      MT_ENTRY(ZrtMt_CameraVersionReq, 1, s),
      MT_ENTRY(ZrtMt_FeccCameraFocusCmd, 1, &kPeer, 1, 2, s),
      MT_ENTRY(ZrtMt_FeccCameraAutoFocusCmd, 1, &kPeer, s),
      MT_ENTRY(ZrtMt_FeccCameraZoomCmd, 1, &kPeer, 1, 2, s),
      MT_ENTRY(ZrtMt_FeccCameraBrightCmd, 1, &kPeer, 1, 2, s),
      MT_ENTRY(ZrtMt_FeccCameraPresetByIdxCmd, 3, &kPeer, 1, 0, s),
      MT_ENTRY(ZrtMt_FeccCameraPresetCmd, &kPeer, 1, 3, s),
      MT_ENTRY(ZrtMt_FeccCameraPantiltCmd, 1, &kPeer, 4, 1, s),
      MT_ENTRY(ZrtMt_FeccVideoSourceSelCmd, 1, &kPeer, 2, s),
      MT_ENTRY(ZrtMt_GetCameraTypeCapsetReq, s),
      MT_ENTRY(ZrtMt_GetCameraTypeCapset, &g_outs->types, s),
      MT_ENTRY(ZrtMt_CameraSetParamCmd, &kParam, s),
      MT_ENTRY(ZrtMt_CameraGetParamReq, 1, s),
      MT_ENTRY(ZrtMt_CameraGetDefaultParamReq, 1, s),
      MT_ENTRY(ZrtMt_QueryCameraPresetPicReq, 1, s),
      MT_ENTRY(ZrtMt_SetCameraSite, 2, s),
      MT_ENTRY(ZrtMt_GetCameraSite, &g_outs->site, s),
      MT_ENTRY(ZrtMt_CameraGetCtrlSiteReq, s),
      MT_ENTRY(ZrtMt_ControlCameraOsdCmd, 1, 2, s),
      MT_ENTRY(ZrtMt_QuiteLocalSpeakerCmd, 1, s),
      MT_ENTRY(ZrtMt_AudioEnc_Cmd, 1, s),
      MT_ENTRY(ZrtMt_AudioSetSoftVolCmd, -3, 2, s),
      MT_ENTRY(ZrtMt_ResetAudioRecordCmd, s),
      MT_ENTRY(ZrtMt_ResetAudioPlayCmd, s),
      MT_ENTRY(ZrtMt_AgentReportAudQuitestatusCmd, 1, s),
      MT_ENTRY(ZrtMt_MuteLocalMicCmd, 1, s),
      MT_ENTRY(ZrtMt_GetWaveInDevListCmd, s),
      MT_ENTRY(ZrtMt_GetCurWaveInDevCmd, s),
      MT_ENTRY(ZrtMt_GetWaveOutDevListCmd, s),
      MT_ENTRY(ZrtMt_GetCurWaveOutDevCmd, s),
      MT_ENTRY(ZrtMt_SetWaveInDevCmd, &kDev, s),
      MT_ENTRY(ZrtMt_SetWaveOutDevCmd, &kDev, s),
      MT_ENTRY(ZrtMt_GetAudOutVolReq, 1, 2, s),
      MT_ENTRY(ZrtMt_LocalSoundPlayCmd, 1, 2, 1, s),
      MT_ENTRY(ZrtMt_LocalSoundPlayOnceCmd, 1, 2, 1, s),
      MT_ENTRY(ZrtMt_GetLocalSoundPlayStateReq, 1, 2, s),
      MT_ENTRY(ZrtMt_DeviceDMicUpgradeCmd, 0, "/fw/d", s),
      MT_ENTRY(ZrtMt_DeviceDMicVersionReq, 0, s),
      MT_ENTRY(ZrtMt_DeviceWMicUpgradeCmd, 1, "/fw/w", s),
      MT_ENTRY(ZrtMt_DeviceWMicVersionReq, 1, s),
      MT_ENTRY(ZrtMt_GetLocalSpkQuite, s),
      MT_ENTRY(ZrtMt_GetLocalMicMute, s),
      MT_ENTRY(ZrtMt_IsLocalMicMute, &g_outs->mute, s),
      MT_ENTRY(ZrtMt_IsLocalSpkQuite, &g_outs->quiet, s),
      MT_ENTRY(ZrtMt_GetWaveInDevList, &g_outs->in, s),
      MT_ENTRY(ZrtMt_GetWaveOutDevList, &g_outs->out, s),
  };
}

using OutsHolder = vctest::HeldMemory<Outs>;

TEST(VcCamAudioEntryTable, EveryEntryIsLinkedOnceAndListedInThePackagesTable) {
  // 29 camera rows plus 27 audio rows make 56. Adding or removing a row means changing the
  // matching term here too.
  vctest::ExpectLinkedOnceAndListed(CameraAndAudioEntries(), 29u + 27u);
}

class VcCamAudioEntryTest : public vctest::VcEntryTableTest {};

TEST_F(VcCamAudioEntryTest, ASessionWithoutASetAnswersOnePostsNothingAndLeavesOutMemoryAlone) {
  OutsHolder holder(g_outs);
  // Session 1 has a set in this fixture, as the zero answers in the next test show, so 2 is the id
  // that isolates the missing set. The holder goes along so that the out memory can be checked as
  // well.
  ExpectEveryEntryRefused(CameraAndAudioEntries(), 2, holder);
}

TEST_F(VcCamAudioEntryTest, TheGettersOfSessionOneAnswerZeroAndFillTheOutMemory) {
  // The holder must come before the first use of g_outs: with the pointer still null, the getters
  // would be given null-based addresses.
  OutsHolder holder(g_outs);
  EXPECT_EQ(ZrtMt_GetCameraSite(&g_outs->site, 1), 0u);
  EXPECT_EQ(ZrtMt_GetCameraTypeCapset(&g_outs->types, 1), 0u);
  EXPECT_EQ(ZrtMt_IsLocalMicMute(&g_outs->mute, 1), 0u);
  EXPECT_EQ(ZrtMt_IsLocalSpkQuite(&g_outs->quiet, 1), 0u);
  EXPECT_EQ(ZrtMt_GetWaveInDevList(&g_outs->in, 1), 0u);
  EXPECT_EQ(ZrtMt_GetWaveOutDevList(&g_outs->out, 1), 0u);
  const Outs& o = holder.get();
  // The memory starts as 0xAB bytes, so an untouched site would read 0xABABABAB. Reading 0
  // therefore proves that the getter wrote the value and did not merely answer 0.
  EXPECT_EQ(o.site, 0u);
  EXPECT_EQ(o.mute, 0);
  EXPECT_EQ(o.quiet, 0);
  EXPECT_TRUE(objtest::AllZero(o.types));
  EXPECT_TRUE(objtest::AllZero(o.in));
  EXPECT_TRUE(objtest::AllZero(o.out));
  // No out memory: 1, nothing read.
  EXPECT_EQ(ZrtMt_GetCameraSite(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_GetCameraTypeCapset(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_IsLocalMicMute(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_IsLocalSpkQuite(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_GetWaveInDevList(nullptr, 1), 1u);
  EXPECT_EQ(ZrtMt_GetWaveOutDevList(nullptr, 1), 1u);
  // Covers the successful reads as well as the null ones: a getter answers from the value kept in
  // the object and sends no request over the bus.
  ExpectNothingPosted();
}

// An observer that reads the kept value through the getter's entry
// function while the handler's event is being posted: the handler gave the
// object's lock back before posting, and the getter already answers the
// new value.
struct ObserverRead {
  // 99 differs from the values the test expects (3, 2, 1 and 1), so a read that did not happen or
  // was refused shows up as a mismatch.
  uint32_t site = 99;
  uint8_t types = 99;
  BOOL32 mute = 99;
  uint8_t devices = 99;
};
// The notify callback is a plain function without a context argument, so its results have to go
// through a global. The test resets it before use.
ObserverRead g_read;

// Stands in for the recording callback during one test. It picks the getter that matches the event
// id, stores what it reads in g_read and then passes the event on.
uint32_t ReadingObserver(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                         uint16_t sessionId) {
  if (eventId == 2212) (void)ZrtMt_GetCameraSite(&g_read.site, sessionId);
  if (eventId == 2198) {
    // The record has room for 64 camera types, so it is put on the heap and not on the stack of
    // the posting thread. The count is copied just when the getter answers 0; otherwise 99 stays.
    auto list = std::make_unique<TMTCameraTypeList_Api>();
    if (ZrtMt_GetCameraTypeCapset(list.get(), sessionId) == 0) g_read.types = list->byCameraTypeListCount;
  }
  if (eventId == 2160) (void)ZrtMt_IsLocalMicMute(&g_read.mute, sessionId);
  if (eventId == 2162) {
    auto list = std::make_unique<TDevInfoList_Api>();
    if (ZrtMt_GetWaveInDevList(list.get(), sessionId) == 0) g_read.devices = list->byDevListCount;
  }
  // Forwarding keeps the normal record of events intact; without it the EventsOf counts at the end
  // of the test would be 0.
  return mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, sessionId);
}

TEST_F(VcCamAudioEntryTest, AnObserverReadsTheNewValueThroughTheGettersWhileTheEventIsPosted) {
  g_read = {};
  // Replaces the recording callback before the first delivery, since an event raised earlier would
  // not reach the observer.
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&ReadingObserver), 0u);
  Deliver(ev::Ev_MT_BLL_DeviceCameraCtrlSite_Ntf, {{"mt.TU32", "value: 3"}});
  Deliver(ev::Ev_MT_BLL_DeviceCameraTypeCapset_Ntf,
          {{"mt.TMTCameraTypeList", R"(camera_type_list { name: "a" } camera_type_list { name: "b" })"}});
  Deliver(ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, {{"mt.TDevInfoList", R"(dev_list { dev_name: "m" })"}});
  // Puts the recording callback back before the checks, so that a failed expectation cannot leave
  // the reading observer installed.
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
  // The deliveries carried site 3, two camera types (a and b), mute true and one device, which
  // gives 3, 2, 1 and 1.
  EXPECT_EQ(g_read.site, 3u);
  EXPECT_EQ(g_read.types, 2);
  EXPECT_EQ(g_read.mute, 1);
  EXPECT_EQ(g_read.devices, 1);
  for (uint32_t id : {2212u, 2198u, 2160u, 2162u}) EXPECT_EQ(EventsOf(id).size(), 1u) << id;
}

class VcCamAudioBeforeStartTest : public vctest::VcBeforeStartEntryTableTest {};

TEST_F(VcCamAudioBeforeStartTest, BeforeThePackagesStartEveryEntryAnswersOneAndPostsNothing) {
  // A precondition: if the package were already started, session 1 could have a set and the
  // refusals below would mean nothing.
  ASSERT_EQ(ZrtMt_VCIsInited(), 0u);
  OutsHolder holder(g_outs);
  // Uses session 1, which does have a set once the package runs, so the refusal comes from the
  // missing start and not from the id.
  ExpectEveryEntryRefused(CameraAndAudioEntries(), 1, holder);
}

}  // namespace vc_camaudio_entry_test
