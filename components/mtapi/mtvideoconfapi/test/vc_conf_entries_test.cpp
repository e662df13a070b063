// Every entry function of the conference object as one table: each is
// linked and listed in the package's entry table; for a session without a
// set (2) and after the package's stop each answers 1, posts nothing and
// leaves the caller's out memory alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "obj_fixture.h"
#include "vc_entry_table.h"
#include "vc_fixture.h"

namespace vc_conf_entries_test {

// The records the entries read (all zero) and the memory the getters would
// write (0xAB), on the heap: the largest record (a created conference) is
// megabytes long.
constexpr size_t kInBytes = size_t(1) << 24;
constexpr size_t kOutBytes = size_t(1) << 21;
uint64_t* g_in = nullptr;
uint64_t* g_out = nullptr;

template <class T>
const T* In() {
  static_assert(sizeof(T) <= kInBytes, "the input buffer holds the record");
  return reinterpret_cast<const T*>(g_in);
}
template <class T>
T* Out() {
  static_assert(sizeof(T) <= kOutBytes, "the output buffer holds the record");
  return reinterpret_cast<T*>(g_out);
}

const uint32_t kU32s[3] = {1, 0, 2};
const char* const kTexts[2] = {"a", "b"};

std::vector<vctest::EntryRow> ConfEntries() {
  return {
      MT_ENTRY(ZrtMt_MakeCallCmd, "x", 1, 1, s),
      MT_ENTRY(ZrtMt_MakeCallByAddrCmd, *In<TMtAddr_Api>(), 1, 1, s),
      MT_ENTRY(ZrtMt_SetupCreateConf, In<TMtCallParam_Api>(), s),
      MT_ENTRY(ZrtMt_AcceptCmd, s),
      MT_ENTRY(ZrtMt_RejectConfCmd, s),
      MT_ENTRY(ZrtMt_HangupConfCmd, 1, s),
      MT_ENTRY(ZrtMt_GetConfLinkStateReq, s),
      MT_ENTRY(ZrtMt_GetConfListReq, 1, s),
      MT_ENTRY(ZrtMt_JoinConfCmd, In<TMtJoinConfParam_Api>(), s),
      MT_ENTRY(ZrtMt_CreateConfCmd, In<TMtCreateConfParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfDetailCmd, "x", s),
      MT_ENTRY(ZrtMt_GetConfListNumCmd, s),
      MT_ENTRY(ZrtMt_GetOnLineTerListReq, s),
      MT_ENTRY(ZrtMt_GetOffLineTerListReq, s),
      MT_ENTRY(ZrtMt_GetConfInfoCmd, s),
      MT_ENTRY(ZrtMt_GetConfInfoReq, s),
      MT_ENTRY(ZrtMt_GetSelfLabelReq, s),
      MT_ENTRY(ZrtMt_GetAssSndVidStatusReq, s),
      MT_ENTRY(ZrtMt_GetAssRcvVidStatusReq, s),
      MT_ENTRY(ZrtMt_SetConfPwdCmd, "x", s),
      MT_ENTRY(ZrtMt_DropConfTerCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_EndConfCmd, s),
      MT_ENTRY(ZrtMt_ProlongConfTimeCmd, 1, s),
      MT_ENTRY(ZrtMt_InviteTerCmd, In<TMtAddr_Api>(), 1, s),
      MT_ENTRY(ZrtMt_CallOffLineTerCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_AdjustH264Res, kU32s, 1, s),
      MT_ENTRY(ZrtMt_MainVideoOff, s),
      MT_ENTRY(ZrtMt_ModifyConfNameCmd, "x", s),
      MT_ENTRY(ZrtMt_ModifyConfOpenModeCmd, 1, s),
      MT_ENTRY(ZrtMt_ModifyVmpShowAliasCmd, 1, s),
      MT_ENTRY(ZrtMt_SetStack, 1, 1, s),
      MT_ENTRY(ZrtMt_StackOnOff, 1, 1, s),
      MT_ENTRY(ZrtMt_ModifyConfTimeCmd, 1, s),
      MT_ENTRY(ZrtMt_SetConfDumb, 1, 1, s),
      MT_ENTRY(ZrtMt_SetWaterMark, 1, s),
      MT_ENTRY(ZrtMt_SetConfNoDisturb, 1, s),
      MT_ENTRY(ZrtMt_ModifyConfPwdCmd, 1, "x", s),
      MT_ENTRY(ZrtMt_SetAssStreamSendModCmd, 1, s),
      MT_ENTRY(ZrtMt_ApplySpeakerCmd, s),
      MT_ENTRY(ZrtMt_AccpetSpeakerCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_RejectApplySpeakerCmd, s),
      MT_ENTRY(ZrtMt_ChairSpecSpeakerCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_ChairWithDrawSpeakerCmd, s),
      MT_ENTRY(ZrtMt_GetVideoSeeingReq, s),
      MT_ENTRY(ZrtMt_ApplyChairmanCmd, s),
      MT_ENTRY(ZrtMt_RejectApplyChairmanCmd, s),
      MT_ENTRY(ZrtMt_RejectApplyCancelMuteCmd, s),
      MT_ENTRY(ZrtMt_WithDrawChairmanCmd, s),
      MT_ENTRY(ZrtMt_WhoIsChairCmd, s),
      MT_ENTRY(ZrtMt_ChairSpecNewChairCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_ChairSpecVipCmd, In<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_ChairSpecTerSendAssCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_ChairSpecTerSendAssParamReq, s),
      MT_ENTRY(ZrtMt_GetVipListReq, s),
      MT_ENTRY(ZrtMt_SeeSpecTerCmd, In<TViewTerParam_Api>(), s),
      MT_ENTRY(ZrtMt_SeeSpecTerAss, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_CancelSeeTerCmd, s),
      MT_ENTRY(ZrtMt_ApplyChimeCmd, s),
      MT_ENTRY(ZrtMt_RejectApplyChimeCmd, s),
      MT_ENTRY(ZrtMt_AcceptChimeCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_ChairSpecChimeCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_MtChairPollCmd, In<TMtPollInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetSpecTerStatusCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetTerListStatusReq, s),
      MT_ENTRY(ZrtMt_StartForceBroadcastCmd, s),
      MT_ENTRY(ZrtMt_StopForceBroadcastCmd, s),
      MT_ENTRY(ZrtMt_StartVacCmd, s),
      MT_ENTRY(ZrtMt_StopVacCmd, s),
      MT_ENTRY(ZrtMt_StartDiscussCmd, s),
      MT_ENTRY(ZrtMt_StopDiscussCmd, s),
      MT_ENTRY(ZrtMt_StartCustomVMPCmd, In<TMtCustomVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_StopCustomVMPCmd, s),
      MT_ENTRY(ZrtMt_SetCustomVMPParamCmd, In<TMtCustomVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_StartConfVMPCmd, In<TMtVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_StopConfVMPCmd, s),
      MT_ENTRY(ZrtMt_SetConfVMPParamCmd, In<TMtVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfVMPParamCmd, s),
      MT_ENTRY(ZrtMt_SetTerMuteCmd, In<TMtId_Api>(), 1, 1, s),
      MT_ENTRY(ZrtMt_SetTerQuiteCmd, In<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_CancelTerMuteCmd, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_SwitchBroadCastStyleCmd, 1, s),
      MT_ENTRY(ZrtMt_SelectVmpCmd, 1, s),
      MT_ENTRY(ZrtMt_StartCustomMixCmd, In<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_StopCustomMixCmd, s),
      MT_ENTRY(ZrtMt_AddMixMemberCmd, In<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_RemoveMixMemberCmd, In<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_GetMixMemberListReq, s),
      MT_ENTRY(ZrtMt_SendConfSmsCmd, In<TShortMsg_Api>(), s),
      MT_ENTRY(ZrtMt_FxoMakeCallCmd, "x", s),
      MT_ENTRY(ZrtMt_FxoAcceptCmd, s),
      MT_ENTRY(ZrtMt_FxoRejectCmd, s),
      MT_ENTRY(ZrtMt_FxoHangupCmd, s),
      MT_ENTRY(ZrtMt_ReservedCmd, 1, s),
      MT_ENTRY(ZrtMt_GetGkMtlist, s),
      MT_ENTRY(ZrtMt_GetCloseMainVidReq, s),
      MT_ENTRY(ZrtMt_IsEncryptConfReq, s),
      MT_ENTRY(ZrtMt_GetEncryptTypeReq, s),
      MT_ENTRY(ZrtMt_SetRecallDial, 1, s),
      MT_ENTRY(ZrtMt_DetermineRecallDial, 1, "x", s),
      MT_ENTRY(ZrtMt_SetCallCap, In<TMtSendCap_Api>(), In<TMtSendCap_Api>(), 1, s),
      MT_ENTRY(ZrtMt_GetCurPollMtReq, s),
      MT_ENTRY(ZrtMt_GetDualStreamSenderReq, s),
      MT_ENTRY(ZrtMt_SetPasswordDtmf, "x", s),
      MT_ENTRY(ZrtMt_GetTerCameroPos, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetCallIdReq, s),
      MT_ENTRY(ZrtMt_ConfUseGKUSBCmd, 1, s),
      MT_ENTRY(ZrtMt_DataConfCreatedNtf, "x", "x", s),
      MT_ENTRY(ZrtMt_P2PJoinDataConfCmd, "x", "x", s),
      MT_ENTRY(ZrtMt_RtcPlayCmd, In<TRtcPlayParam_Api>(), s),
      MT_ENTRY(ZrtMt_LoginCsvCmd, In<TNetAddr_Api>(), s),
      MT_ENTRY(ZrtMt_LogoutCsvCmd, In<TNetAddr_Api>(), s),
      MT_ENTRY(ZrtMt_JoinAliConfCmd, "x", s),
      MT_ENTRY(ZrtMt_GetAliTerDetailCmd, kTexts, 1, s),
      MT_ENTRY(ZrtMt_NotifyCsvConfState, "x", 1, s),
      MT_ENTRY(ZrtMt_NotifyCsvVoiceState, "x", 1, 1, s),
      MT_ENTRY(ZrtMt_NotifyCsvShareState, "x", 1, s),
      MT_ENTRY(ZrtMt_NotifyCsvAddUsers, "x", kTexts, 1, s),
      MT_ENTRY(ZrtMt_SetExcludedWindowCmd, *In<TExcludedWindowList_Api>(), s),
      MT_ENTRY(ZrtMt_ApplyChangeMeetingReq, 1, s),
      MT_ENTRY(ZrtMt_EnableRecordCmd, In<TRecordFileParam_Api>(), s),
      MT_ENTRY(ZrtMt_EnableTransferCmd, In<TTransferParam_Api>(), s),
      MT_ENTRY(ZrtMt_SetRtcPublishConfig, In<TRtcPublishConfig_Api>(), s),
      MT_ENTRY(ZrtMt_SetRecAndTransDiskAlarmLevelCmd, In<TRecordAndTransDiskAlarmLevel_Api>(), s),
      MT_ENTRY(ZrtMt_SetFontFilePathCmd, "x", s),
      MT_ENTRY(ZrtMt_SetStatusImageCmd, In<TUserImageParam_Api>(), s),
      MT_ENTRY(ZrtMt_StartSpareCloudRecordCmd, "x", 1, 1, s),
      MT_ENTRY(ZrtMt_StopSpareCloudRecordCmd, s),
      MT_ENTRY(ZrtMt_GetSpareCloudRecordStateReq, s),
      MT_ENTRY(ZrtMt_SetSubMtList, 1, s),
      MT_ENTRY(ZrtMt_GetMtListStatusReq, In<TRtcGetMtStatusParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetMtRangeTerReq, kU32s, s),
      MT_ENTRY(ZrtMt_SetParticipantsCountSubModeCmd, kU32s, s),
      MT_ENTRY(ZrtMt_GetVipList, Out<TMtId_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetMtStatusByMtID, Out<TMtEntityStatus_Api>(), In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetRtcStreamList, Out<TRtcStreamInfo_Api>(), Out<uint16_t>(), s),
      MT_ENTRY(ZrtMt_GetRtcStreamInfo, Out<TRtcStreamInfo_Api>(), "x", s),
      MT_ENTRY(ZrtMt_IsP2PCall, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsMccConf, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsInConf, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsCalling, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_GetAssSndVidStatus, Out<TMtAssVidStatusList_Api>(), s),
      MT_ENTRY(ZrtMt_GetAssRcvVidStatus, Out<TMtAssVidStatusList_Api>(), s),
      MT_ENTRY(ZrtMt_IsEncryptConf, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsChimeIn, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsCustomMix, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsConfVmp, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsCustomVmp, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsInVac, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsPolling, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_GetCurPollMt, Out<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_IsView, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_GetViewMtParam, Out<TViewTerParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetViewMtParamReq, s),
      MT_ENTRY(ZrtMt_IsDiscussMode, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsSelVmp, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_IsSeeSpecTerAss, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_GetTotalRoomNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetUsedRoomNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetConfRemainTime, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetMissCallParam, Out<TMtMissCallParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetSelfLabel, Out<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetParticipantsCount, Out<TConfParticipantsCount_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfInfo, Out<TMtConfInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetPeerVidAlias, Out<TRpMtVideoAlias_Api>(), s),
      MT_ENTRY(ZrtMt_GetPeerVidAliasReq, s),
      MT_ENTRY(ZrtMt_GetPeerVidSrc, Out<TMultiVideoInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetPeerVidSrcReq, s),
      MT_ENTRY(ZrtMt_GetTerVidAlias, In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfLinkState, Out<TMtCallLinkSate_Api>(), s),
      MT_ENTRY(ZrtMt_GetSimpConfInfo, Out<TMtSimpConfInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfDetailInfo, Out<TMtConfDetailInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetSpeaker, Out<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetChairman, Out<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetViewMtId, Out<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetVideoSeeing, Out<TMtId_Api>(), 1, s),
      MT_ENTRY(ZrtMt_GetMixParam, Out<TMtMixParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfVMPParam, Out<TMtVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetCustomVmpParam, Out<TMtCustomVmpParam_Api>(), s),
      MT_ENTRY(ZrtMt_GetPollParam, Out<TMtPollInfo_Api>(), s),
      MT_ENTRY(ZrtMt_GetPollParamReq, s),
      MT_ENTRY(ZrtMt_GetCustomVmpParamReq, s),
      MT_ENTRY(ZrtMt_GetConfListCount, Out<uint32_t>(), 1, s),
      MT_ENTRY(ZrtMt_GetConfList, 1, Out<TMtConfNameInfo_Api>(), Out<uint32_t>(), 1, s),
      MT_ENTRY(ZrtMt_GetConfMtMemberNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetConfMtMember, 1, Out<TMTEntityInfo_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetEntityInfo, Out<TMTEntityInfo_Api>(), In<TMtId_Api>(), s),
      MT_ENTRY(ZrtMt_GetConfMtMemberStatusNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetConfMtMemberStatus, 1, Out<TMtEntityStatus_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplySpeakerNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyChairNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyChimeNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyCancelMuteNum, Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplySpeakerList, 1, Out<TMtId_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyChairList, 1, Out<TMtId_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyChimeList, 1, Out<TMtId_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetApplyCancelMuteList, 1, Out<TMtId_Api>(), Out<uint32_t>(), s),
      MT_ENTRY(ZrtMt_GetRtcStreamNum, Out<uint16_t>(), s),
      MT_ENTRY(ZrtMt_GetRecallDial, Out<BOOL32>(), s),
      MT_ENTRY(ZrtMt_GetSpareCloudRecordState, Out<TMtCloudRecordState_Api>(), s),
      MT_ENTRY(ZrtMt_GetDualStreamSender, Out<TMtId_Api>(), s),
  };
}

struct Buffers {
  vctest::HeldMemory<uint64_t> in{g_in, kInBytes, 0};
  vctest::HeldMemory<uint64_t> out{g_out, kOutBytes, 0xAB};
};

TEST(VcConfEntryTable, EveryEntryIsLinkedOnceAndListedInThePackagesTable) {
  Buffers buffers;
  vctest::ExpectLinkedOnceAndListed(ConfEntries(), 200u);
}

class VcConfEntryTest : public vctest::VcEntryTableTest {};

TEST_F(VcConfEntryTest, ASessionWithoutASetAnswersOnePostsNothingAndLeavesOutMemoryAlone) {
  Buffers buffers;
  ExpectEveryEntryRefused(ConfEntries(), 2, buffers.out);
}

TEST_F(VcConfEntryTest, AfterThePackagesStopEveryEntryAnswersOneAndPostsNothing) {
  Buffers buffers;
  ASSERT_EQ(ZrtMt_VCUninit(), 0u);
  ClearPosted();
  ExpectEveryEntryRefused(ConfEntries(), 1, buffers.out);
}

TEST_F(VcConfEntryTest, TheSpareRecordingsStopSendsReasonOne) {
  const objtest::CmdRow rows[] = {
      {"stop", [] { return ZrtMt_StopSpareCloudRecordCmd(1); }, 0, ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd,
       {{"mt.TU32", "value: 1"}}, 1},
  };
  RunCmdRows(rows);
}

}  // namespace vc_conf_entries_test
