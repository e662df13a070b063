// The media, transport and device setting changes that do nothing: missing
// and mistyped bodies, the empty encoder list, a common function beyond the
// list, and a data store that takes no write. Each answers as the change
// says, writes and posts nothing, and logs an ERROR line only where it
// refuses a record.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "cfg_media_fixture.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using cfgmediatest::BoolBody;
using cfgmediatest::CfgMediaFixture;
using cfgmediatest::CfgMediaLog;
using cfgmediatest::Ds;
using cfgmediatest::ListBody;
using cfgmediatest::MsgOf;
using cfgmediatest::Rec;
using cfgmediatest::StrBody;
using cfgmediatest::U32Body;
using mtbustest::Body;

struct CfgMediaRefusal {
  const char* what;
  const char* cmd;
  std::vector<Body> bodies;
  const char* key;    // stays as it was
  bool taken;         // answered 1
  std::string error;  // the ERROR line's text ("" for none)
};

// The commands with one body, their handler and key.
struct CfgMediaOneBody {
  const char* cmd;
  const char* handler;
  const char* key;
};
const CfgMediaOneBody kCfgMediaOneBody[] = {
    {ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, "OnSetAudVolInCfgCmd", "emMt_Cfg_AudVolIn"},
    {ev::Ev_MT_BLL_SetAgcCfg_Cmd, "OnSetAgcCfgCmd", "emMt_Cfg_Agc"},
    {ev::Ev_MT_BLL_SetAnsCfg_Cmd, "OnSetAnsCfgCmd", "emMt_Cfg_Ans"},
    {ev::Ev_MT_BLL_SetAecCfg_Cmd, "OnSetAecCfgCmd", "emMt_Cfg_Aec"},
    {ev::Ev_MT_BLL_SetStaticPicCfg_Cmd, "OnSetStaticPicCfgCmd", "emMt_Cfg_StaticPic"},
    {ev::Ev_MT_BLL_SetIPQoSCfg_Cmd, "OnSetIPQoSCfgCmd", "emMt_Cfg_IPQoS"},
    {ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd, "OnSetPriVidEncParamCfgCmd", "emMt_Cfg_PriVidEncParam"},
    {ev::Ev_MT_BLL_SetAudioPriorCfg_Cmd, "OnSetAudioPriorCfgCmd", "emMt_Cfg_AudioPrior"},
    {ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Cmd, "OnSetAutoPIPCfgCmd", "emHD_Cfg_AutoPIP"},
    {ev::Ev_MT_BLL_HD_SetSysTimeCfg_Cmd, "OnSetSysTimeCfgCmd", "emHD_Cfg_SysTime"},
    {ev::Ev_MT_BLL_HD_SetMicGainCfg_Cmd, "OnSetMicGainCfgCmd", "emHD_Cfg_MicGain"},
    {ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, "OnSetSDIOneInOneOutOrTwoInCfgCmd",
     "emHD_Cfg_SDIOneInOneOutOrTwoIn"},
    {ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Cmd, "OnSetCameraEnableDigZoomCfgCmd",
     "emHD_Cfg_CameraEnableDigZoom"},
};

std::vector<CfgMediaRefusal> CfgMediaRefusals() {
  std::vector<CfgMediaRefusal> cases;
  // Every one-body change: without a body consumed silently; with a text
  // (a record of no key here) refused with its ERROR line.
  for (const CfgMediaOneBody& c : kCfgMediaOneBody) {
    cases.push_back({"no body", c.cmd, {}, c.key, true, ""});
    cases.push_back({"a text", c.cmd, {StrBody("40")}, c.key, true,
                     std::string("[CMtServiceCfgHandler::") + c.handler + "] " + c.cmd + " carries mt.TString, " +
                         c.key + " takes "});
  }
  const char* volOut = ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd;
  const char* comm = ev::Ev_MT_BLL_SetCommEnableCfg_Cmd;
  const std::vector<CfgMediaRefusal> more = {
      {"output volume without bodies", volOut, {}, "emMt_Cfg_AudVolOut", true, ""},
      {"output volume without the soft flag", volOut, {U32Body(80)}, "emMt_Cfg_AudVolOut", true, ""},
      {"output volume without the soft flag (soft key)", volOut, {U32Body(80)}, "emMt_Cfg_AudVolOutSoft", true, ""},
      {"output volume as a flag", volOut, {BoolBody(true), BoolBody(true)}, "emMt_Cfg_AudVolOutSoft", true,
       "[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd] Ev_MT_BLL_SetAudVolOutCfg_Cmd carries mt.TBOOL32 and mt.TBOOL32, "
       "takes mt.TU32 and mt.TBOOL32: nothing written"},
      {"soft flag as a number", volOut, {U32Body(80), U32Body(1)}, "emMt_Cfg_AudVolOut", true,
       "[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd] Ev_MT_BLL_SetAudVolOutCfg_Cmd carries mt.TU32 and mt.TU32, "
       "takes mt.TU32 and mt.TBOOL32: nothing written"},
      {"empty encoder list", ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd, {{"mt.TMTAllVideoEncoderParamCfg", ""}},
       "emMt_Cfg_PriVidEncParam", true, "[CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd]...size is 0\n"},
      {"common enable without bodies", comm, {}, "emMt_Cfg_CommEnableList", false, ""},
      {"common enable without the switch", comm, {U32Body(1)}, "emMt_Cfg_CommEnableList", false, ""},
      {"common enable with a flag for the number", comm, {BoolBody(true), BoolBody(true)}, "emMt_Cfg_CommEnableList",
       false, ""},
      {"common enable with a number for the switch", comm, {U32Body(1), U32Body(1)}, "emMt_Cfg_CommEnableList", false,
       ""},
      {"common function 5 (the list's end)", comm, {U32Body(5), BoolBody(true)}, "emMt_Cfg_CommEnableList", true,
       "[CMtServiceCfgHandler::OnSetCommEnableCmd] evt=5 is no common function (below 5): refused\n"},
      {"common function 4294967295", comm, {U32Body(0xFFFFFFFFu), BoolBody(true)}, "emMt_Cfg_CommEnableList", true,
       "[CMtServiceCfgHandler::OnSetCommEnableCmd] evt=4294967295 is no common function (below 5): refused\n"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

TEST(CfgMediaRefusals, NothingIsWrittenOrPostedAndOnlyARefusedRecordIsAnError) {
  CfgMediaFixture f;
  f.SubscribePosts();
  // A stored list that a refused common-enable change must leave alone.
  auto list = Rec(ListBody("values: true values: false"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_CommEnableList", list.get()), 0);
  for (const CfgMediaRefusal& c : CfgMediaRefusals()) {
    SCOPED_TRACE(std::string(c.cmd) + ": " + c.what);
    const std::string before = Ds(c.key);
    const size_t taken = CfgMediaFixture::Taken();
    CfgMediaLog log(f.Base() + "/cfg_media_refusals.log");
    f.Ui().Send(MsgOf(c.cmd, c.bodies));
    f.Bus().RunUntilIdle();
    log.Stop();
    EXPECT_EQ(CfgMediaFixture::Taken(), c.taken ? taken + 1 : taken);
    EXPECT_EQ(Ds(c.key), before);
    f.ExpectNothingElse();
    const std::string errors = log.Errors();
    if (c.error.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
      EXPECT_EQ(log.ErrorCount(), 1u) << errors;
    }
  }
}

// While the data store takes no write, a change is neither announced nor
// applied: the media side, the protocol side and the desktop hear nothing.
TEST(CfgMediaRefusals, AFailedWriteIsNeitherAnnouncedNorApplied) {
  CfgMediaFixture f;
  f.SubscribePosts();
  struct Write {
    const char* cmd;
    std::vector<Body> bodies;
    const char* error;
  };
  const Write writes[] = {
      {ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, {U32Body(40)},
       "[CMtServiceCfgHandler::OnSetAudVolInCfgCmd] mtDscSetData emMt_Cfg_AudVolIn error\n"},
      {ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(80), BoolBody(true)},
       "[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd] mtDscSetData emMt_Cfg_AudVolOutSoft error\n"},
      {ev::Ev_MT_BLL_SetAecCfg_Cmd, {{"mt.TAdjustAecParamCfg", "bEnable: true"}},
       "[CMtServiceCfgHandler::OnSetAecCfgCmd] mtDscSetData emMt_Cfg_Aec error\n"},
      {ev::Ev_MT_BLL_SetIPQoSCfg_Cmd, {{"mt.TMTIPQoS", "qos_type: emDiffServ"}},
       "[CMtServiceCfgHandler::OnSetIPQoSCfgCmd] mtDscSetData emMt_Cfg_IPQoS error\n"},
      {ev::Ev_MT_BLL_HD_SetSysTimeCfg_Cmd, {{"mt.TMTCfgSystemTime", "bSyncServer: true"}},
       "[CMtServiceCfgHandler::OnSetSysTimeCfgCmd] mtDscSetData emHD_Cfg_SysTime error\n"},
      {ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(2)},
       "[CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd] mtDscSetData emHD_Cfg_SDIOneInOneOutOrTwoIn error\n"},
      {ev::Ev_MT_BLL_SetCommEnableCfg_Cmd, {U32Body(1), BoolBody(true)},
       "[CMtServiceCfgHandler::OnSetCommEnableCmd] mtDscSetData emMt_Cfg_CommEnableList error\n"},
  };
  CfgMediaLog log(f.Base() + "/cfg_media_write.log");
  mtDscSetReInit(1);  // every write fails meanwhile
  for (const Write& w : writes) f.Ui().Send(MsgOf(w.cmd, w.bodies));
  f.Bus().RunUntilIdle();
  mtDscSetReInit(0);
  log.Stop();
  f.ExpectNothingElse();
  const std::string errors = log.Errors();
  for (const Write& w : writes) EXPECT_NE(errors.find(w.error), std::string::npos) << w.error << "\nin:\n" << errors;
  EXPECT_EQ(log.ErrorCount(), std::size(writes)) << errors;

  // Once the store takes writes again the same change goes through.
  f.Ui().Send(MsgOf(ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, {U32Body(40)}));
  f.Peer("cfgsrv").Expect(ev::Ev_MT_SetAudVolInCfg_Cmd).WithBodyCount(1);
  f.Peer("media").Expect(ev::Ev_MT_CodecSetAudInVol_Cmd).WithBodyCount(1);
  f.ExpectNothingElse();
}

}  // namespace
