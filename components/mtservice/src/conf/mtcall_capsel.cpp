// Call capability selection: the list a call offers, the numbering of the
// channel handles, and the desktop side's two capability commands.

#include "conf/mtcall.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"

namespace mtcallcapsel {

// Writes each list's handle in place, index in the upper 16 bits and channel type in the lower 16.
// The third list has i = 2, so its handle is 131072 | chanType. The type must stay below 65536 or
// it would run into the index. Running it again gives the same handles.
template <class List>
void NumberLists(List& lists, uint32_t chanType) {
  for (int i = 0; i < lists.size(); ++i) lists.Mutable(i)->set_app_chan(static_cast<uint32_t>(i) << 16 | chanType);
}

void LogVidList(const char* side, const mt::TVidCapList& list) {
  MT_LOG_INFO(kMdlMtConf, "vid_lab=%d, app_chan=%d ", list.vid_lab(), list.app_chan());
  for (int f = 0; f < list.vid_list_size(); ++f) {
    const auto& fmt = list.vid_list(f);
    MT_LOG_INFO(kMdlMtConf, "  TVidFormatCap Item=%d, format=%s, profile=%d, 264modes=%d", f,
                MtEnumName(mt::EmVidFormat_descriptor(), fmt.format()), fmt.profile(), fmt.h264_modes());
    for (int r = 0; r < fmt.item_size(); ++r) {
      const auto& des = fmt.item(r);
      MT_LOG_INFO(kMdlMtConf, " TVid %s Item=%d,res=%s, mpi=%d, max_bitrate=%d ", side, r,
                  MtEnumName(mt::EmMtResolution_descriptor(), des.res()), des.mpi(), des.max_bitrate());
    }
  }
}

}  // namespace mtcallcapsel

// The H.323 set is replaced, but the SIP entry is appended. The caller therefore has to clear
// m_tCurSipCap first, as GetCallCap does, or each further call would leave one more entry behind
// the old one.
void CMtCall::BuildCurCallCap() {
  m_tCurH323Cap = m_tH323CapList;
  *m_tCurSipCap.add_mt_cap() = CurSipCap();
}

void CMtCall::GetCallCap(mt::TRpMtCap& caps) {
  m_tCurSipCap.Clear();
  BuildCurCallCap();
  // The adjustment stands between the build and the copy: earlier, the build would overwrite what
  // it changes in the H.323 set, and later, the caller would not receive it.
  AdjustCapList();
  switch (m_emCallProtocol) {
    case mt::em323:
    case mt::emsat:
      caps = m_tCurH323Cap;
      break;
    case mt::emsip:
      caps = m_tCurSipCap;
      break;
    default:
      break;  // RTC and the others go out without capabilities
  }
}

// Unlike GetCallCap, this builds from the stored capabilities without AdjustCapList and leaves the
// current sets alone. For a protocol without a case, caps stays as the caller passed it.
void CMtCall::GetIncomingCallCap(mt::TRpMtCap& caps) {
  switch (m_emCallProtocol) {
    case mt::emsip: {
      mt::TRpMtCap list;
      *list.add_mt_cap() = CurSipCap();
      caps = list;
      break;
    }
    case mt::em323:
      caps = m_tH323CapList;
      break;
    default:
      break;
  }
}

// The mutable accessors create the send and receive parts when they are absent, so cap holds both
// afterwards, even if they are empty.
void CMtCall::SetCapAppChan(mt::TMtCap& cap) {
  using mtcallcapsel::NumberLists;
  mt::TMtSendCap* send = cap.mutable_send_cap();
  mt::TMtRecvCap* recv = cap.mutable_recv_cap();
  NumberLists(*send->mutable_main_aud_send_cap(), mt::emChanSendAudio);
  NumberLists(*recv->mutable_main_aud_recv_cap(), mt::emChanRecvAudio);
  NumberLists(*send->mutable_main_vid_send_cap(), mt::emChanSendVideo);
  NumberLists(*recv->mutable_main_vid_recv_cap(), mt::emChanRecvVideo);
  NumberLists(*send->mutable_ass_aud_send_cap(), mt::emChanSendAssAudio);
  NumberLists(*recv->mutable_ass_aud_recv_cap(), mt::emChanRecvAssAudio);
  for (int i = 0; i < send->ass_vid_send_cap_size(); ++i) {
    auto* list = send->mutable_ass_vid_send_cap(i);
    // The PC and video content streams share the one assistant send channel.
    const bool content = list->vid_lab() == mt::emPcStreamVidLab || list->vid_lab() == mt::emVideoStreamVidLab;
    // With the lists PC, video and one of another label, the indexes are 0, 0 and 2: the last
    // keeps its position in the field and is not renumbered to 1.
    const uint32_t index = content ? 0 : static_cast<uint32_t>(i);
    list->set_app_chan(index << 16 | mt::emChanSendAssVideo);
  }
  NumberLists(*recv->mutable_ass_vid_recv_cap(), mt::emChanRecvAssVideo);
}

// The handles go into the stored sets, so the copy that BuildCurCallCap takes of the H.323 list
// already carries them.
void CMtCall::SetAllCapAppChan() {
  for (auto& cap : *m_tH323CapList.mutable_mt_cap()) SetCapAppChan(cap);
  SetCapAppChan(m_tMainCap);
  SetCapAppChan(m_tSubCap);
}

// Stores the desktop side's capabilities for later calls. The result is 1 on every path, also for
// a dropped message, so the message counts as handled here.
uint32_t CMtCall::SetCallCap_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::SetCallCap_Cmd] ....");
  const auto* cap = msg->GetBody<mt::TMtCap>(0);
  const auto* type = msg->GetBody<mt::TU32>(1);
  if (cap == nullptr || type == nullptr) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtCall::SetCallCap_Cmd] bodies missing or of another type (%u bodies)\n",
                 msg->GetBodyCount());
    return 1;
  }
  if (m_bUsedTmpMtCapxml != 0) return 1;  // a capability file overrides the desktop side
  // One SIP capability fills both the main and the sub set. A type other than SIP or H.323 changes
  // nothing.
  if (type->value() == mt::emsip) {
    m_tMainCap = *cap;
    m_tSubCap = *cap;
  } else if (type->value() == mt::em323) {
    // The whole H.323 set gives way to this one entry, so entries for other vendors are gone
    // afterwards.
    m_tH323CapList.Clear();
    *m_tH323CapList.add_mt_cap() = *cap;
    const auto& send = cap->send_cap();
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::SetCallCap_Cmd] pth323cap->send_cap().main_vid_send_cap_size() = %d, ",
                send.main_vid_send_cap_size());
    if (send.main_vid_send_cap_size() > 0) mtcallcapsel::LogVidList("Send", send.main_vid_send_cap(0));
    if (cap->recv_cap().main_vid_recv_cap_size() > 0) {
      mtcallcapsel::LogVidList("Recv", cap->recv_cap().main_vid_recv_cap(0));
    }
  }
  return 1;
}

// Applies a list of resolutions to the stored H.323 set through SetH264CapRes. The SIP
// capabilities and the current sets are not touched; GetCallCap brings the change into the current
// H.323 set at its next run.
uint32_t CMtCall::OnAdjustH264CapRes_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  const auto* res = msg->GetBody<mt::TMtRpRes>(0);
  if (res == nullptr) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtCall::OnAdjustH264CapRes_Cmd] body missing or of another type\n");
    return 1;
  }
  for (int i = 0; i < res->res_size(); ++i) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnAdjustH264CapRes_Cmd] res %d: %s", i,
                MtEnumName(mt::EmMtResolution_descriptor(), res->res(i)));
  }
  for (auto& cap : *m_tH323CapList.mutable_mt_cap()) {
    mt::TMtSendCap* send = cap.mutable_send_cap();
    mt::TMtRecvCap* recv = cap.mutable_recv_cap();
    if (send->main_vid_send_cap_size() > 0) {
      for (auto& fmt : *send->mutable_main_vid_send_cap(0)->mutable_vid_list()) SetH264CapRes(*res, fmt);
    }
    // The decoder groups index into the first receive list, so without that list there is nothing
    // to adjust for this entry.
    if (recv->main_vid_recv_cap_size() == 0) continue;
    auto* formats = recv->mutable_main_vid_recv_cap(0)->mutable_vid_list();
    // On the receive side just the formats named by a decoder group are adjusted, while the send
    // side above takes every format. A format named by two groups passes through SetH264CapRes
    // twice.
    for (const auto& simu : recv->mutable_h323_dec_cap()->dec_simu_cap()) {
      for (uint32_t index : simu.main_vid_list()) {
        // The index comes from the capability data, and Mutable needs one inside the list: with
        // three formats, 0 to 2 are used and 3 is skipped.
        if (index < static_cast<uint32_t>(formats->size())) SetH264CapRes(*res, *formats->Mutable(index));
      }
    }
  }
  return 1;
}
