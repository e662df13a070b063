// The members of the conference structs that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>

#include "apiconv_util.h"
#include "structconf.pb.h"

namespace apicustom {

namespace {

// The mode rule of a video mix: a controlled mix carries the struct's
// style, an automatic one the dynamic style, any other mode none.
int VmpStyleOut(int32_t mode, int32_t style, mt::TMtVmpParam* dst) {
  if (mode == mt::emMt_VMP_MODE_CTRL) {
    if (!mt::EmMtVmpStyle_IsValid(style)) {
      return 0;
    }
    dst->set_vmp_style(static_cast<mt::EmMtVmpStyle>(style));
  } else if (mode == mt::emMt_VMP_MODE_AUTO) {
    dst->set_vmp_style(mt::emMt_VMP_STYLE_DYNAMIC);
  }
  return 1;
}

}  // namespace

int In_TMtVmpParam_Api_emVmpStyle(const mt::TMtVmpParam& src, TMtVmpParam_Api& dst) {
  dst.emVmpStyle = static_cast<int32_t>(src.vmp_style());
  return 1;
}

int Out_TMtVmpParam_Api_emVmpStyle(const TMtVmpParam_Api& src, mt::TMtVmpParam* dst) {
  return VmpStyleOut(src.emVmpMode, src.emVmpStyle, dst);
}

int In_TMtCustomVmpParam_Api_emVmpStyle(const mt::TMtVmpParam& src, TMtCustomVmpParam_Api& dst) {
  dst.emVmpStyle = static_cast<int32_t>(src.vmp_style());
  return 1;
}

int Out_TMtCustomVmpParam_Api_emVmpStyle(const TMtCustomVmpParam_Api& src, mt::TMtVmpParam* dst) {
  return VmpStyleOut(src.emVmpMode, src.emVmpStyle, dst);
}

// ---- short message: a roll speed outside the enumeration stays absent

int In_TShortMsg_Api_emRollSpeed(const mt::TShortMsg& src, TShortMsg_Api& dst) {
  dst.emRollSpeed = static_cast<int32_t>(src.roll_speed());
  return 1;
}

int Out_TShortMsg_Api_emRollSpeed(const TShortMsg_Api& src, mt::TShortMsg* dst) {
  if (mt::EmRollMsgSpeed_IsValid(src.emRollSpeed)) {
    dst->set_roll_speed(static_cast<mt::EmRollMsgSpeed>(src.emRollSpeed));
  }
  return 1;
}

// ---- missed call: the caller's IPv4 address and port, and its E.164 and
// name aliases in order

int In_TMtMissCallParam_Api_tCallingAddr(const mt::TMtCallParam& src, TMtMissCallParam_Api& dst) {
  dst.tCallingAddr.dwIp = src.calling_addr().ip();
  dst.tCallingAddr.dwPort = src.calling_addr().port();
  return 1;
}

int In_TMtMissCallParam_Api_tCallingAlias(const mt::TMtCallParam& src, TMtMissCallParam_Api& dst) {
  TMultMtAlias_Api& list = dst.tCallingAlias;
  constexpr uint32_t kCapacity = sizeof(list.atAlias) / sizeof(list.atAlias[0]);
  uint32_t n = 0;
  for (const mt::TMtAlias& alias : src.calling_alias().alias()) {
    if (n == kCapacity) {
      break;
    }
    if (alias.type() == mt::emAlias) {
      list.atAlias[n].emType = mt::emAlias;
      apiconv::CopyUtf8(list.atAlias[n].achAlias, sizeof(list.atAlias[n].achAlias), alias.alias());
      ++n;
    } else if (alias.type() == mt::emE164) {
      list.atAlias[n].emType = mt::emE164;
      apiconv::CopyText(list.atAlias[n].achAlias, sizeof(list.atAlias[n].achAlias), alias.alias());
      ++n;
    }
  }
  list.byAliasNum = static_cast<uint8_t>(n);
  return 1;
}

// ---- second-video streams

int In_TAssVidStatus_Api_emChanState(const mt::TAssVidStatus& src, TAssVidStatus_Api& dst) {
  dst.emChanState = src.chan_state() != 0 ? 1 : 0;
  return 1;
}

int In_TAssVidStatus_Api_tPcAssSrc(const mt::TAssVidStatus& src, TAssVidStatus_Api& dst) {
  if (src.has_pc_ass_src()) {
    return ::Pb2Api_TMtcBaseInfo(&src.pc_ass_src(), &dst.tPcAssSrc);
  }
  return 1;
}

// ---- conference detail: the meeting scale

int In_TMtConfDetailInfo_Api_dwMaxJoinedMt(const mt::TMtConfDetailInfo& src, TMtConfDetailInfo_Api& dst) {
  dst.dwMaxJoinedMt = src.max_joined_mt() < 9 ? 2 : 3;
  return 1;
}

// ---- mix members: the terminal ids of the mix list, at most 192

int In_TMtMixParam_Api_atMixItem(const mt::TMtMixParam& src, TMtMixParam_Api& dst) {
  const int n = std::min(src.mix_item().mt_id_size(), 192);
  for (int i = 0; i < n; ++i) {
    dst.atMixItem[i].dwMcuId = src.mix_item().mt_id(i).mcu_id();
    dst.atMixItem[i].dwTerId = src.mix_item().mt_id(i).ter_id();
  }
  dst.byMixItemNum = static_cast<uint8_t>(n);
  return 1;
}

// ---- terminal status: the video sources, at most 8

int In_TTerStatus_Api_tVideoinfo(const mt::TTerStatus& src, TTerStatus_Api& dst) {
  const int n = std::min(src.videoinfo_size(), 8);
  for (int i = 0; i < n; ++i) {
    const mt::TVideoInfo& v = src.videoinfo(i);
    TVideoInfo_Api& slot = dst.tVideoinfo.atVideoInfo[i];
    slot.dwId = static_cast<int32_t>(v.id());
    slot.dwVideoSrc = v.video_src();
    slot.bBfeccEnable = v.bfecc_enable() ? 1 : 0;
    slot.bHasVideo = v.has_video() ? 1 : 0;
  }
  dst.tVideoinfo.dwVideoInfoNum = static_cast<uint32_t>(n);
  return 1;
}

// ---- make-call: the members to call (at most 256 addresses), and the rate,
// which is the conference's bit rate too. A make-call always asks to create
// a call.

int Out_TMtCallParam_Api_atMtList(const TMtCallParam_Api& src, mt::TMtCallParam* dst) {
  int ok = 1;
  const uint32_t n = std::min<uint32_t>(src.wMtListNum, 256);
  mt::TRpMtAddr* list = dst->mutable_mt_list();
  for (uint32_t i = 0; i < n; ++i) {
    if (::Api2Pb_TMtAddr(&src.atMtList[i], list->add_mt_addr()) == 0) ok = 0;
  }
  return ok;
}

int Out_TMtCallParam_Api_wCallRate(const TMtCallParam_Api& src, mt::TMtCallParam* dst) {
  dst->set_call_rate(src.wCallRate);
  dst->mutable_conf_base_info()->set_conf_bitrate(src.wCallRate);
  dst->set_call_type(mt::emCreate);
  dst->set_bcreate_conf(true);
  return 1;
}

}  // namespace apicustom

// The receive streams: members 0 to 2 of each entry, at most 3 entries.
int Pb2Api_AssRcvSream_Status(const mt::TMtAssRcvVidStatus* src, TMtAssVidStatusList_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  const int n = std::min(src->ass_vid_rcv_size(), 3);
  for (int i = 0; i < n; ++i) {
    const mt::TAssVidStatus& e = src->ass_vid_rcv(i);
    TAssVidStatus_Api& slot = dst->atAssVidStatus[i];
    slot.emChanState = e.chan_state() != 0 ? 1 : 0;
    slot.emVidLab = static_cast<int32_t>(e.vid_lab());
    slot.bBactive = e.bactive() ? 1 : 0;
  }
  dst->byAssVidStatusNum = static_cast<uint8_t>(n);
  return 1;
}

// The media channels: the groups' channels that are not idle, flattened into
// at most 20 slots; the count is the number of groups read.
int Pb2Api_TMutiChanDsInfo(const mt::TMutiChanDsInfo* src, TMutiChanDsInfo_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  const int n = std::min(src->chan_info_size(), 20);
  dst->byChanInfoNum = static_cast<uint8_t>(n);
  int s = 0;
  for (int i = 0; i < n && s < 20; ++i) {
    const mt::TChanDsInfo group = src->chan_info(i);
    for (int k = 0; k < group.one_chan_info_size() && s < 20; ++k) {
      const mt::TOneChanDSInfo chan = group.one_chan_info(k);
      if (chan.chan_state() == 0) {
        continue;
      }
      TMTOneChanDSInfo_Api& slot = dst->atChanInfo[s++];
      slot.emChanState = static_cast<int32_t>(chan.chan_state());
      slot.emChanType = static_cast<int32_t>(group.chan_type());
      slot.dwChanIdx = k;
      slot.bBactive = chan.bactive() ? 1 : 0;
      apiconv::CopyText(slot.achKey, sizeof(slot.achKey), chan.encry_key().key());
      slot.emAudFormat = static_cast<int32_t>(chan.aud_format());
      slot.emAacChnlNum = static_cast<int32_t>(chan.aac_chnl_num());
      slot.emVidLabel = static_cast<int32_t>(chan.vid_label());
      slot.emVidFormat = static_cast<int32_t>(chan.vid_format());
      slot.emVidResolution = static_cast<int32_t>(chan.vid_resolution());
      slot.dwFrameRate = chan.frame_rate();
      slot.emH264Profile = static_cast<uint32_t>(chan.h264_profile());
      slot.emEncrypt = static_cast<int32_t>(chan.emencrypt());
      slot.wChanbitrate = static_cast<uint16_t>(chan.chanbitrate());
    }
  }
  return 1;
}

// The create-conference request belongs to the conference object, which is
// not built yet: its request is refused, never sent half converted.
int Api2Pb_TMtCreateConfParam(const TMtCreateConfParam_Api* src, mt::TMtCreateConfParam* dst) {
  (void)src;
  (void)dst;
  return 0;
}
