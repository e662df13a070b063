// Call capability lists: the per-call lists follow the user's preferences
// and the call's bitrates; the assistant capability change for H.323.

#include <google/protobuf/repeated_ptr_field.h>

#include <algorithm>
#include <vector>

#include "conf/mtcall.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace mtcallcaplist {

// Moves element `from` to place `to` (to <= from); the elements between
// shift back by one place, the order of all others is kept.
template <class T>
void MoveForward(google::protobuf::RepeatedPtrField<T>& field, int from, int to) {
  // Neighbours are swapped step by step: [A,B,C,D] with `from` 3 and `to` 1 becomes [A,D,B,C].
  // Equal positions change nothing.
  for (int j = from; j > to; --j) field.SwapElements(j, j - 1);
}

// Moves the elements at the given positions (ascending) to the front, in
// their order; the others keep theirs.
template <class T>
void MoveToFront(google::protobuf::RepeatedPtrField<T>& field, const std::vector<int>& positions) {
  int place = 0;
  // Ascending order matters: moving element p forward shifts only elements before p, so the
  // positions still to come stay valid. For [a,b,c,d] and positions 1 and 3, the first step gives
  // [b,a,c,d] and the second [b,d,a,c].
  for (int p : positions) MoveForward(field, p, place++);
}

bool ReadMainVidPrior(mt::TMTMainVideoPriorCfg& prior) {
  // An empty preference list counts as none, so callers may use entry 0 after a true result.
  return mtDscGetData("emMt_Cfg_PriVidPrior", &prior) == 0 && prior.video_prior_param_size() > 0;
}

// An audio-only call: no video capabilities either way.
void DropVideo(mt::TMtSendCap& send, mt::TMtRecvCap& recv) {
  send.clear_main_vid_send_cap();
  send.clear_ass_vid_send_cap();
  recv.clear_main_vid_recv_cap();
  recv.clear_ass_vid_recv_cap();
}

}  // namespace mtcallcaplist

// Works in two stages: entries of the preferred format go to the front, then the preferred
// resolution is moved up within them. After the first stage these entries occupy places 0 to n-1,
// which the second stage relies on. Nothing is removed, so a preference that is not supported
// leaves the list usable.
void CMtCall::AdjustVidCapPri(mt::TVidCapList& list, const mt::TVidPriorParam& prior) {
  using mtcallcaplist::MoveForward;
  using mtcallcaplist::MoveToFront;
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustVidCapPri] VidPri: vidformat=%s, emPriRes=%s",
              MtEnumName(mt::EmVidFormat_descriptor(), prior.video_format()),
              MtEnumName(mt::EmMtResolution_descriptor(), prior.video_res()));
  auto& formats = *list.mutable_vid_list();
  std::vector<int> preferred;
  for (int i = 0; i < formats.size(); ++i) {
    if (formats.Get(i).format() == prior.video_format()) preferred.push_back(i);
  }
  MoveToFront(formats, preferred);
  const int n = static_cast<int>(preferred.size());
  if (n == 0 || prior.video_res() == mt::emMtResAuto) return;

  const bool h26x = prior.video_format() == mt::emVH264 || prior.video_format() == mt::emVH265;
  // For formats other than H.264 and H.265 only the first entry is searched, and only the first
  // item with the resolution moves.
  if (!h26x) {
    auto& items = *formats.Mutable(0)->mutable_item();
    for (int r = 0; r < items.size(); ++r) {
      if (items.Get(r).res() == prior.video_res()) {
        MoveForward(items, r, 0);
        break;
      }
    }
    return;
  }
  // For H.264 and H.265 the resolution is reordered in H.323 calls only; in other calls the format
  // order from the first stage is the final result.
  if (m_emCallProtocol != mt::em323) return;
  std::vector<int> holding;
  for (int i = 0; i < n; ++i) {
    auto& items = *formats.Mutable(i)->mutable_item();
    bool found = false;
    // Moving item r to the front leaves the items after r in place, so the scan can go on. With
    // 4CIF/25, 4CIF/15, CIF/25, CIF/15 and CIF preferred, the result is CIF/15, CIF/25, 4CIF/25,
    // 4CIF/15.
    for (int r = 0; r < items.size(); ++r) {
      if (items.Get(r).res() == prior.video_res()) {
        MoveForward(items, r, 0);  // the one found last ends first
        found = true;
      }
    }
    if (found) holding.push_back(i);
  }
  if (holding.empty()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustVidCapPri] not find the pri res");
    return;
  }
  // Entries that offer the resolution now lead the others of the same format. If only the second
  // of two H.264 entries has it, that entry becomes the first.
  MoveToFront(formats, holding);
}

void CMtCall::AdjustAudCapPri(mt::TAudCapList& list, const mt::TMTAudioPriorCfg& prior) {
  auto& formats = *list.mutable_aud_list();
  // AAC entries can differ only in their channel number, so for AAC the channels must match as
  // well. A preference for two channels leaves the one-channel entry where it is.
  const bool aac = prior.audio_format() == mt::emAMpegAACLC || prior.audio_format() == mt::emAMpegAACLD;
  for (int i = 0; i < formats.size(); ++i) {
    const auto& des = formats.Get(i);
    if (des.format() != prior.audio_format()) continue;
    if (aac && des.chnl_num() != prior.aac_channel_num()) continue;
    mtcallcaplist::MoveForward(formats, i, 0);  // the one found last ends first
  }
}

void CMtCall::LimitVidCapBitrate(mt::TVidCapList& list, uint16_t limit) {
  // An older stack of the own make takes the call's rate as the ceiling.
  const bool forceLimit = m_dwPeerVendorId == kOwnVendorId && m_bPeerStackAfter5p0 == 0;
  for (auto& format : *list.mutable_vid_list()) {
    for (auto& des : *format.mutable_item()) {
      // With a limit of 768, a maximum of 2048 becomes 768 and one of 512 stays 512; under
      // forceLimit the 512 is raised to 768 too. Without forceLimit the value can only fall, so
      // calling again with a higher limit does not restore it.
      des.set_max_bitrate(forceLimit ? limit : std::min<uint32_t>(des.max_bitrate(), limit));
    }
  }
}

void CMtCall::AdjustAssVidCapPri(mt::TMtSendCap& sendCap) {
  for (auto& list : *sendCap.mutable_ass_vid_send_cap()) {
    // Each content source has its own preference, chosen by the list's label. Lists with another
    // label, or whose preference cannot be read, keep their order.
    const char* key = nullptr;
    if (list.vid_lab() == mt::emPcStreamVidLab) {
      key = "emMt_Cfg_PcAssVidPrior";
    } else if (list.vid_lab() == mt::emVideoStreamVidLab) {
      key = "emMt_Cfg_VidAssVidPrior";
    } else {
      continue;
    }
    mt::TVidPriorParam prior;
    if (mtDscGetData(key, &prior) == 0) AdjustVidCapPri(list, prior);
  }
}

void CMtCall::AdjustCapList() {
  if (m_emCallProtocol == mt::emsip) {
    AdjustSipCapList();
  } else if (m_emCallProtocol == mt::em323) {
    AdjustH323CapList();
  }
}

void CMtCall::AdjustH323CapList() {
  mt::TMTMainVideoPriorCfg prior;
  const bool havePrior = mtcallcaplist::ReadMainVidPrior(prior);
  mt::TMTAudioPriorCfg audPrior;
  const bool haveAudPrior = mtDscGetData("emMt_Cfg_AudioPrior", &audPrior) == 0;
  // Every capability set in the list is adjusted, not just the one for the current peer.
  // Preferences reorder only the first send list of each kind; the receive lists keep their order,
  // unlike in AdjustSipCapList.
  for (auto& cap : *m_tCurH323Cap.mutable_mt_cap()) {
    mt::TMtSendCap* send = cap.mutable_send_cap();
    mt::TMtRecvCap* recv = cap.mutable_recv_cap();
    if (send->main_vid_send_cap_size() == 0) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustH323CapList] send vid cap size is 0");
    } else if (havePrior) {
      AdjustVidCapPri(*send->mutable_main_vid_send_cap(0), prior.video_prior_param(0));
    }
    if (haveAudPrior && send->main_aud_send_cap_size() > 0) {
      MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustH323CapList] AudPri: audformate=%s, chnl_num=%s,freq=%s",
                  MtEnumName(mt::EmAudFormat_descriptor(), audPrior.audio_format()),
                  MtEnumName(mt::EmAacChnlNum_descriptor(), audPrior.aac_channel_num()),
                  MtEnumName(mt::EmAacSampFreq_descriptor(), audPrior.aac_samp_freq()));
      AdjustAudCapPri(*send->mutable_main_aud_send_cap(0), audPrior);
    }
    // Clearing the video lists brings their sizes to 0, so the size checks and the loop below skip
    // them. What is sent is limited by the up bitrate, what is received by the down bitrate.
    if (m_bAudioOnly != 0) mtcallcaplist::DropVideo(*send, *recv);
    if (send->main_vid_send_cap_size() > 0) LimitVidCapBitrate(*send->mutable_main_vid_send_cap(0), m_wUpBitrate);
    for (auto& list : *send->mutable_ass_vid_send_cap()) LimitVidCapBitrate(list, m_wUpBitrate);
    if (recv->main_vid_recv_cap_size() > 0) LimitVidCapBitrate(*recv->mutable_main_vid_recv_cap(0), m_wDownBitrate);
    if (recv->ass_vid_recv_cap_size() > 0) LimitVidCapBitrate(*recv->mutable_ass_vid_recv_cap(0), m_wDownBitrate);
    SetCapAppChan(cap);
  }
}

void CMtCall::AdjustSipCapList() {
  if (m_tCurSipCap.mt_cap_size() == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::AdjustSipCapList]sip cap size is 0, return");
    return;
  }
  // Only the first capability set is used for SIP, hence the size check before it.
  mt::TMtCap& cap = *m_tCurSipCap.mutable_mt_cap(0);
  mt::TMtSendCap* send = cap.mutable_send_cap();
  mt::TMtRecvCap* recv = cap.mutable_recv_cap();

  mt::TMTAudioPriorCfg audPrior;
  if (mtDscGetData("emMt_Cfg_AudioPrior", &audPrior) == 0) {
    if (send->main_aud_send_cap_size() > 0) AdjustAudCapPri(*send->mutable_main_aud_send_cap(0), audPrior);
    if (recv->main_aud_recv_cap_size() > 0) AdjustAudCapPri(*recv->mutable_main_aud_recv_cap(0), audPrior);
  }
  mt::TMTMainVideoPriorCfg prior;
  if (mtcallcaplist::ReadMainVidPrior(prior)) {
    // Stream i uses preference i, and streams beyond the configured ones fall back to the first.
    // With one preference and two streams, both use preference 0, which ReadMainVidPrior
    // guarantees to exist. The returned reference points into `prior`, which must outlive its use.
    const auto priorFor = [&prior](int i) -> const mt::TVidPriorParam& {
      return i < prior.video_prior_param_size() ? prior.video_prior_param(i) : prior.video_prior_param(0);
    };
    for (int i = 0; i < send->main_vid_send_cap_size(); ++i) {
      AdjustVidCapPri(*send->mutable_main_vid_send_cap(i), priorFor(i));
    }
    for (int i = 0; i < recv->main_vid_recv_cap_size(); ++i) {
      AdjustVidCapPri(*recv->mutable_main_vid_recv_cap(i), priorFor(i));
    }
    AdjustAssVidCapPri(*send);
  }
  if (m_bAudioOnly != 0) mtcallcaplist::DropVideo(*send, *recv);
  for (auto& list : *send->mutable_main_vid_send_cap()) LimitVidCapBitrate(list, m_wUpBitrate);
  for (auto& list : *send->mutable_ass_vid_send_cap()) LimitVidCapBitrate(list, m_wUpBitrate);
  for (auto& list : *recv->mutable_main_vid_recv_cap()) LimitVidCapBitrate(list, m_wDownBitrate);
  if (recv->ass_vid_recv_cap_size() > 0) LimitVidCapBitrate(*recv->mutable_ass_vid_recv_cap(0), m_wDownBitrate);
  SetCapAppChan(cap);

  // Bitrate shares of several main video streams.
  const auto share = [](google::protobuf::RepeatedPtrField<mt::TVidCapList>& lists) {
    // Two streams share the bitrate 30 to 70 and a single one gets 100. Other counts, including
    // the empty lists of an audio-only call, are left alone.
    if (lists.size() == 2) {
      lists.Mutable(0)->set_percent(30);
      lists.Mutable(1)->set_percent(70);
    } else if (lists.size() == 1) {
      lists.Mutable(0)->set_percent(100);
    }
  };
  share(*send->mutable_main_vid_send_cap());
  share(*recv->mutable_main_vid_recv_cap());
}

void CMtCall::ModifyAssCapAndSendTopa() {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::ModifyAssCapAndSendTopa] send changecap to mtpa");
  if (m_emCallProtocol != mt::em323) return;
  if (m_tCurH323Cap.mt_cap_size() == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::ModifyAssCapAndSendTopa]m_tCurH323Cap size is 0");
    return;
  }
  // The set for the peer's vendor is preferred; if none matches, the first set is used. The size
  // check above makes index 0 valid.
  int chosen = 0;
  for (int i = 0; i < m_tCurH323Cap.mt_cap_size(); ++i) {
    if (m_tCurH323Cap.mt_cap(i).vendor() == m_dwPeerVendorId) {
      chosen = i;
      break;
    }
  }
  mt::TMtCap& cap = *m_tCurH323Cap.mutable_mt_cap(chosen);
  (void)cap.mutable_recv_cap();
  // Only the content send lists of the chosen set are reordered, in place in m_tCurH323Cap.
  AdjustAssVidCapPri(*cap.mutable_send_cap());

  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_ChangeCap_Cmd);
  // The message carries the full list of sets, not just the chosen one, so it must be added after
  // the reordering.
  cmd.AddBody(m_tCurH323Cap);
  PostMsgToPa(cmd);
}
