#pragma once
// The conference for the chair and floor tests: a conference call over RTC
// with the local label 192/2, the peers subscribed to what the chair, floor,
// chime-in and status handlers send, and the conference information as the
// data store holds it.

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "structconf.pb.h"

namespace confchairtest {

using confctrltest::ConfCtrlFixture;

inline constexpr uint32_t kLocalMcu = 192;
inline constexpr uint32_t kLocalTer = 2;

// What the handlers send, as the peers subscribe it.
inline void SubscribeChairPeers(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf,
                    ev::Ev_MT_BLL_Conf_SeenByAll_Ntf, ev::Ev_MT_BLL_Conf_CancelSeenByAll_Ntf,
                    ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf, ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf,
                    ev::Ev_MT_BLL_Conf_Chair_Ntf, ev::Ev_MT_BLL_Conf_GetChairToken_Ntf,
                    ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf,
                    ev::Ev_MT_BLL_Conf_ApplyChimeIn_Ntf, ev::Ev_MT_BLL_Conf_ChimeInState_Ntf,
                    ev::Ev_MT_BLL_Conf_ChimeInFailed_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
                    ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf, ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf,
                    ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_ApplyMcSpeak_Req, ev::Ev_Mtpa_Broadcast_Cmd, ev::Ev_Mtpa_Broadcast_Req,
                    ev::Ev_Mtpa_CancelBroadcast_Cmd, ev::Ev_Mtpa_MakeMeChair_Req, ev::Ev_Mtpa_WithdrawChair_Cmd,
                    ev::Ev_Mtpa_WhoIsChair_Req, ev::Ev_Mtpa_ChairTransfer_Req, ev::Ev_Mtpa_ApplyChiemeIn_Cmd,
                    ev::Ev_Mtpa_ChiemeIn_Cmd, ev::Ev_Mtpa_TerGetOhterTerName_Req, ev::Ev_Mtpa_TerGetTerStatus_Req});
  f.Media().Subscribe({ev::Ev_MT_CodecViewLocal_Cmd, ev::Ev_MT_CodecViewOther_Cmd});
}

// In a conference as 192/2, every inbox emptied. `peerAfter5p0`: the peer
// stack's version flag.
inline void JoinAsLocal(ConfCtrlFixture& f, bool peerAfter5p0 = true) {
  SubscribeChairPeers(f);
  f.InConference(mt::emrtc, peerAfter5p0);
  f.Label(kLocalMcu, kLocalTer);
}

// emMt_Rt_TConfinfo as stored.
inline mt::TMtConfInfo StoredConfInfo() { return svctest::ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo"); }

}  // namespace confchairtest
