// The members of the conference structs that follow no table rule.

#include "apiconv_custom.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "apiconv_util.h"
#include "mtapi/apiconv_cap.h"
#include "structconf.pb.h"

namespace apicustom {

namespace {

// The mode rule of a video mix: a controlled mix carries the struct's
// style, an automatic one the dynamic style, any other mode none.
int VmpStyleOut(int32_t mode, int32_t style, mt::TMtVmpParam* dst) {
  // The only refusal is a controlled mix whose style the enumeration lacks; the record's style is
  // then left alone. An automatic mix doesn't look at the struct's style, so an invalid one does
  // no harm there.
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
  // The mode is read from the struct, not from dst, so it doesn't matter whether the record's mode
  // has been written yet.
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
  // Unlike in VmpStyleOut, an invalid value doesn't lower the result: the message still counts as
  // converted.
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
  // Counts filled slots, not aliases read, so skipped types leave no gap: an E.164 number, an
  // alias of another type and a name fill slots 0 and 1 and give a count of 2. The list is
  // rewritten from slot 0, not appended to.
  uint32_t n = 0;
  for (const mt::TMtAlias& alias : src.calling_alias().alias()) {
    if (n == kCapacity) {
      break;
    }
    if (alias.type() == mt::emAlias) {
      list.atAlias[n].emType = mt::emAlias;
      // A name may hold multi-byte characters and must be cut between them; the E.164 branch can
      // use the plain copy, since digits take one byte each.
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
  // Every state but 0 becomes 1, so the record's finer states are not visible in the struct.
  dst.emChanState = src.chan_state() != 0 ? 1 : 0;
  return 1;
}

int In_TAssVidStatus_Api_tPcAssSrc(const mt::TAssVidStatus& src, TAssVidStatus_Api& dst) {
  // An absent source is no failure: the struct's member keeps its content. Without this test the
  // converter would be handed protobuf's default sub-record.
  if (src.has_pc_ass_src()) {
    return ::Pb2Api_TMtcBaseInfo(&src.pc_ass_src(), &dst.tPcAssSrc);
  }
  return 1;
}

// ---- conference detail: the meeting scale

int In_TMtConfDetailInfo_Api_dwMaxJoinedMt(const mt::TMtConfDetailInfo& src, TMtConfDetailInfo_Api& dst) {
  // 8 still gives 2, and 9 gives 3. This fits Api2Pb_TMtCreateConfParam, which sends 8 for a scale
  // of 2 and 192 for a scale of 3.
  dst.dwMaxJoinedMt = src.max_joined_mt() < 9 ? 2 : 3;
  return 1;
}

// ---- mix members: the terminal ids of the mix list, at most 192

int In_TMtMixParam_Api_atMixItem(const mt::TMtMixParam& src, TMtMixParam_Api& dst) {
  // 192 fits the byte that holds the count; a limit above 255 would make the cast below wrap.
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
  // Only the entries taken are counted: ten sources in the record fill 8 slots and set the count
  // to 8.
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
    // The entry is added before its conversion, so a refused address keeps its place in the list
    // and only lowers the result.
    if (::Api2Pb_TMtAddr(&src.atMtList[i], list->add_mt_addr()) == 0) ok = 0;
  }
  return ok;
}

int Out_TMtCallParam_Api_wCallRate(const TMtCallParam_Api& src, mt::TMtCallParam* dst) {
  // One struct member feeds four record fields here. Leaving this converter out would lose the
  // call type and the create flag along with both rates.
  dst->set_call_rate(src.wCallRate);
  dst->mutable_conf_base_info()->set_conf_bitrate(src.wCallRate);
  dst->set_call_type(mt::emCreate);
  dst->set_bcreate_conf(true);
  return 1;
}

// A certificate's fingerprint: its length in bytes and its first 20 bytes;
// a longer fingerprint is cut to 20 and its length says so (a reader of
// byLen bytes never runs past the array); the places behind a shorter one
// are zero, the 21st byte is never written.
int In_TMtSecCertInfo_Api_tFingerPrint(const mt::TMtSecCertInfo& src, TMtSecCertInfo_Api& dst) {
  const std::string& print = src.finger_print();
  constexpr size_t kCertInfoPrintBytes = 20;
  const size_t n = std::min(print.size(), kCertInfoPrintBytes);
  // The length is n, not print.size(): a 32-byte fingerprint is announced as 20, a 16-byte one as
  // 16 with four zero bytes behind it.
  dst.tFingerPrint.byLen = static_cast<uint8_t>(n);
  std::memcpy(dst.tFingerPrint.abyFingerPrint, print.data(), n);
  std::memset(dst.tFingerPrint.abyFingerPrint + n, 0, kCertInfoPrintBytes - n);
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
  // Runs on across the groups. With channel states 0, 2, 0 in the first group and 1 in the second,
  // slot 0 gets channel 1 of the first group and slot 1 gets channel 0 of the second.
  int s = 0;
  // Both loops test s: the inner one stops in the middle of a group when slot 20 is reached, the
  // outer one then skips the remaining groups.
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
      // The position within the group, idle channels included, so it can differ from the slot
      // number.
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

// ---- the create-conference request

namespace {

std::string ConvText(const char* text, size_t width) {
  std::string out;
  apiconv::AssignText(&out, text, width);
  return out;
}

// Two members are the same when an account or name of one is the account or
// name of the other (tested in this order: accounts, account and name, name
// and account, names).
bool SameMember(const TMTCreateConfMember_Api& a, const TMTCreateConfMember_Api& b) {
  // Compared as strings, so leftover bytes behind a terminator don't make equal texts differ, as
  // comparing the whole arrays would.
  const std::string aAccount = ConvText(a.achAccount, sizeof(a.achAccount));
  const std::string bAccount = ConvText(b.achAccount, sizeof(b.achAccount));
  const std::string aName = ConvText(a.achName, sizeof(a.achName));
  const std::string bName = ConvText(b.achName, sizeof(b.achName));
  return aAccount == bAccount || aAccount == bName || aName == bAccount || aName == bName;
}

// The position of the first invited member that is the same as the entry, or -1.
int InvitedIndex(const TMtCreateConfParam_Api& p, uint32_t invited, const TMTCreateConfMember_Api& entry) {
  // The first hit wins, so with duplicates among the invited the earlier position is used. The
  // caller must have clamped invited to the array, as nothing here checks it.
  for (uint32_t i = 0; i < invited; ++i) {
    if (SameMember(p.atMtList[i], entry)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Turns a member list into positions in the invited list and hands them to add in the list's
// order. With A, B, C invited, a list of C, X, A gives 2 and 0: an entry that isn't invited is
// dropped without lowering the caller's result. An entry listed twice is passed on twice.
template <typename Add>
void IndexList(const TMtCreateConfParam_Api& p, uint32_t invited, const TMTCreateConfMember_Api* list, uint32_t count,
               Add add) {
  const uint32_t n = std::min<uint32_t>(count, 192);
  for (uint32_t k = 0; k < n; ++k) {
    const int index = InvitedIndex(p, invited, list[k]);
    if (index >= 0) {
      add(static_cast<uint32_t>(index));
    }
  }
}

// Takes the enumeration's validity function as an argument, so one template serves them all. On
// false, out is not written, so a caller must use its variable only after true.
template <typename E>
bool SetEnum(int32_t value, bool (*valid)(int), E* out) {
  if (!valid(value)) return false;
  *out = static_cast<E>(value);
  return true;
}

}  // namespace

// Fills the record step by step and doesn't stop at a refused enumeration value: that field is
// left alone, ok becomes 0 and the remaining steps still run, so a result of 0 can come with a
// largely filled record. Only a null argument ends the call early. Lists are appended to, not
// cleared, and positions count from 0, so dst must not already hold members.
int Api2Pb_TMtCreateConfParam(const TMtCreateConfParam_Api* src, mt::TMtCreateConfParam* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  const TMtCreateConfParam_Api& p = *src;
  int ok = 1;
  // 1-3: the conference's own settings
  apiconv::AssignText(dst->mutable_conf_pwd(), p.achConfPwd, sizeof(p.achConfPwd));
  apiconv::AssignText(dst->mutable_conf_name(), p.achConfName, sizeof(p.achConfName));
  dst->set_conf_duration(p.dwConfDuration);
  dst->set_conf_bitrate(p.dwConfBitrate);
  // An invalid open mode is replaced, not refused, so unlike the encryption, quality and dual mode
  // below it can't lower the result.
  dst->set_open_mode(apiconv::OpenModeOrOpen(p.emOpenMode));
  dst->set_release_mode(mt::emCONF_RELEASEMODE_NOMT);
  dst->set_is_all_init_dumb(p.bIsAllInitDumb != 0);
  mt::EmEncryptArithmetic encrypt;
  if (SetEnum(p.emConfEncrypt, mt::EmEncryptArithmetic_IsValid, &encrypt)) {
    dst->set_conf_encrypt(encrypt);
  } else {
    ok = 0;
  }
  apiconv::AssignText(dst->mutable_enckey(), p.achEnckey, sizeof(p.achEnckey));
  dst->set_is_satdcast_mode(p.tIsSatdcastMode.bEnable != 0);
  dst->set_min_bitrate_for_opus(8);
  dst->set_max_bitrate_for_opus(16);
  dst->set_is_public_conf(p.bIsPublicConf != 0);
  // This member and the next count as set only at exactly 1, so 2 gives false; the flags tested
  // against 0 accept any other value.
  dst->set_is_port_mode(p.dwIsPortMode == 1);
  dst->set_is_conf_nodisturb(p.dwIsConfNodisturb == 1);
  dst->set_calltimes(p.dwCalltimes);
  dst->set_callinterval(p.dwCallinterval);
  dst->set_is_callchase(p.bIsCallChase != 0);
  mt::EmRestVideoQuality quality;
  if (SetEnum(p.emVideoQuality, mt::EmRestVideoQuality_IsValid, &quality)) {
    dst->set_video_quality(quality);
  } else {
    ok = 0;
  }
  mt::EmMtDualMode dual;
  if (SetEnum(p.emDualMode, mt::EmMtDualMode_IsValid, &dual)) {
    dst->set_dual_mode(dual);
  } else {
    ok = 0;
  }
  dst->set_cascademode(p.dwCascademode);
  dst->set_is_cascadeupload(p.bIsCascadeupload != 0);
  dst->set_is_cascadereturn(p.bIsCascadereturn != 0);
  dst->set_cascadereturnpara(p.dwCascadereturnpara);
  {
    const std::string addr = ConvText(p.tMulticastaddr.achMulticastAddr, sizeof(p.tMulticastaddr.achMulticastAddr));
    in_addr parsed{};
    // inet_aton returns 0 for a text it can't read; the address then becomes INADDR_NONE, all bits
    // set, and the result isn't lowered. s_addr is in network byte order and goes into the record
    // as it is.
    const uint32_t ip = inet_aton(addr.c_str(), &parsed) != 0 ? parsed.s_addr : INADDR_NONE;
    dst->mutable_multicastaddr()->set_ip(ip);
    dst->mutable_multicastaddr()->set_port(p.tMulticastaddr.dwPort);
    dst->set_is_multicastenable(p.tMulticastaddr.bEnable != 0);
  }
  // 4: the invited members, in order
  const uint32_t invited = std::min<uint32_t>(p.dwMtListNum, 192);
  // Entry i must come from atMtList[i], because the lists filled below refer to members by that
  // number. Leaving an entry out here would shift all those behind it.
  mt::TRpMtAddr* list = dst->mutable_mt_list();
  for (uint32_t i = 0; i < invited; ++i) {
    Api2Pb_TMtAddr_2(&p.atMtList[i], list->add_mt_addr());
  }
  // 5-6: lists of invited members by their position
  IndexList(p, invited, p.atVipList, p.dwVipListNum, [dst](uint32_t i) { dst->add_vip_list(i); });
  IndexList(p, invited, p.atCallChaselist, p.dwCallChaselistNum, [dst](uint32_t i) { dst->add_call_chaselist(i); });
  // 7: the mix
  if (p.bVoiceActivation != 0) {
    dst->set_mix_vacinterval(p.dwMixVacinterval);
    // With voice activation only 0 and 1 are mapped; any other number leaves the mode unset
    // without lowering the result.
    if (p.emMixMode == 0) {
      dst->set_mix_mode(mt::emMcuVacMix);
    } else if (p.emMixMode == 1) {
      dst->set_mix_mode(mt::emMcuVacWholeMix);
    }
  } else {
    mt::EmMtMixType mix;
    // Without voice activation the number is taken as the enumeration's own value, not through the
    // mapping above, and an invalid one does lower the result.
    if (SetEnum(p.emMixMode, mt::EmMtMixType_IsValid, &mix)) {
      dst->set_mix_mode(mix);
    } else {
      ok = 0;
    }
  }
  IndexList(p, invited, p.atMixList, p.dwMixListNum, [dst](uint32_t i) { dst->add_mix_list(i); });
  // 8: polling
  {
    mt::TMtMiniPollInfo* poll = dst->mutable_poll_info();
    const TMTCreateConfPoll_Api& in = p.tPollInfo;
    if (in.bEnable != 0) {
      poll->set_media_mode(in.bSpeaker != 0 ? mt::emPOLL_MODE_SPEAKER : mt::emOLL_MODE_VIDEO);
      // Number and keep time are set only while polling is on; otherwise this step writes the mode
      // alone.
      poll->set_poll_num(in.dwNum);
      poll->set_keep_time(in.dwInterval);
      IndexList(p, invited, in.atMemberList, in.dwMemberCount, [poll](uint32_t i) { poll->add_poll_mt(i); });
    } else {
      poll->set_media_mode(mt::emPOLL_MODE_NONE);
    }
  }
  // 9: the video mix
  {
    mt::TMtMiniVmpParam* vmp = dst->mutable_vmp_param();
    const TMTCreateConfVmp_Api& in = p.tVmpParam;
    if (in.bEnable != 0) {
      mt::EmMtVmpStyle style;
      // Styles 0 and 1 both give the automatic mix with the dynamic style; from 2 on, the number
      // is a fixed style. If the enumeration lacks it, the controlled mode is still set, but the
      // style is not and the result is 0.
      if (in.emStyle > 1) {
        if (SetEnum(in.emStyle, mt::EmMtVmpStyle_IsValid, &style)) {
          vmp->set_vmp_style(style);
        } else {
          ok = 0;
        }
        vmp->set_vmp_mode(mt::emMt_VMP_MODE_CTRL);
      } else {
        vmp->set_vmp_style(mt::emMt_VMP_STYLE_DYNAMIC);
        vmp->set_vmp_mode(mt::emMt_VMP_MODE_AUTO);
      }
    } else {
      vmp->set_vmp_mode(mt::emMt_VMP_MODE_NONE);
    }
    // From here on the fields are written in all three modes, also when the mix is off. The poll
    // time and number come from the poll settings even if polling is disabled and the poll step
    // above left them out.
    vmp->set_is_add_mmbalias(in.bShowMTName != 0);
    vmp->set_is_vmp_brdst(in.bIsBroadcast != 0);
    vmp->set_keep_poll_time(p.tPollInfo.dwInterval);
    vmp->set_poll_num(p.tPollInfo.dwNum);
    vmp->set_is_voice_hint(in.bVoiceHint != 0);
    const uint32_t n = std::min<uint32_t>(in.dwMemberCount, 192);
    for (uint32_t k = 0; k < n; ++k) {
      // InvitedIndex compares invited-member structs, so the entry's two texts are put into a
      // zeroed one. The copies use the target's widths, so the source arrays must be at least as
      // wide.
      TMTCreateConfMember_Api probe{};
      std::memcpy(probe.achName, in.atMemberList[k].achName, sizeof(probe.achName));
      std::memcpy(probe.achAccount, in.atMemberList[k].achAccount, sizeof(probe.achAccount));
      const int index = InvitedIndex(p, invited, probe);
      // Skipped before add_vmp_member, so an entry that isn't invited leaves no empty member
      // behind.
      if (index < 0) continue;
      mt::TMtMiniVMPMember* member = vmp->add_vmp_member();
      member->set_member(static_cast<uint32_t>(index));
      mt::EmMtVMPMmbType type;
      if (SetEnum(in.atMemberList[k].emFollowType, mt::EmMtVMPMmbType_IsValid, &type)) {
        member->set_member_type(type);
      } else {
        ok = 0;
      }
      // Taken from the struct's own index, not from k, so a dropped entry doesn't renumber the
      // others.
      member->set_mem_index(in.atMemberList[k].dwIndex);
    }
  }
  // 10: formats (entry 0 of each list), speaker and chairman
  {
    const TMTVideoFormatList_Api& v = p.atVidFormat[0];
    mt::EmVidFormat format;
    if (SetEnum(v.emVideoFormat, mt::EmVidFormat_IsValid, &format)) dst->set_vid_format(format); else ok = 0;
    // A profile the enumeration lacks falls back to 1 without lowering the result, unlike the
    // format and resolution beside it.
    dst->set_h264_profile(mt::EmH264Profile_IsValid(v.emVideoProfile) ? static_cast<mt::EmH264Profile>(v.emVideoProfile)
                                                                      : static_cast<mt::EmH264Profile>(1));
    mt::EmMtResolution res;
    if (SetEnum(v.emResolution, mt::EmMtResolution_IsValid, &res)) dst->set_vid_res(res); else ok = 0;
    dst->set_vid_fps(v.dwFrame);
    const TMTDualFormatList_Api& d = p.atAssvidFormat[0];
    // format and res still hold the main video's values, but the setters run only after a
    // successful SetEnum, so a refused value here can't send the main one in its place.
    if (SetEnum(d.emVideoFormat, mt::EmVidFormat_IsValid, &format)) dst->set_assvid_format(format); else ok = 0;
    if (SetEnum(d.emResolution, mt::EmMtResolution_IsValid, &res)) dst->set_assvid_res(res); else ok = 0;
    dst->set_assvid_fps(d.dwFrame);
    const TMTAudioFormatList_Api& a = p.atAudFormat[0];
    mt::EmAudFormat aud;
    if (SetEnum(a.emAudioFormat, mt::EmAudFormat_IsValid, &aud)) dst->set_aud_format(aud); else ok = 0;
    mt::EmAacChnlNum chnl;
    if (SetEnum(a.emAaccnnlNum, mt::EmAacChnlNum_IsValid, &chnl)) dst->set_chnl_num(chnl); else ok = 0;
  }
  Api2Pb_TMtAddr_2(&p.tSpeaker, dst->mutable_speaker());
  Api2Pb_TMtAddr_2(&p.tChairman, dst->mutable_chairman());
  // 11: recording
  {
    mt::TMtAutorecattrb rec;
    rec.set_autorec(p.tAutorecord.bEnable != 0);
    rec.set_isrecmainvideo(p.tAutorecord.bMain != 0);
    rec.set_isrecdstream(p.tAutorecord.bDoubleFlow != 0);
    rec.set_publishmode(p.tAutorecord.bPublish != 0 ? 1 : 0);
    dst->mutable_autorecord()->MergeFrom(rec);
  }
  // 12
  dst->set_is_onereforming(p.bIsOnereforming != 0);
  apiconv::AssignText(dst->mutable_conf_e164(), p.achConfE164, sizeof(p.achConfE164));
  // 1 becomes 4, 2 becomes 8, and everything else, 0 included, becomes 192.
  dst->set_max_joined_mt(p.dwMaxJoinedMt == 1 ? 4 : p.dwMaxJoinedMt == 2 ? 8 : 192);
  return ok;
}

// One audio format of a capability: the format and channels from the
// struct, the packet time, sample rate and codec rates fixed.
int Api2Pb_TAudDes(const TAudDes_Api* src, mt::TAudDes* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  // A refused format or channel number leaves its field alone and makes the result 0, but the
  // fixed values below are still written.
  int ok = 1;
  if (mt::EmAudFormat_IsValid(src->emFormat)) {
    dst->set_format(static_cast<mt::EmAudFormat>(src->emFormat));
  } else {
    ok = 0;
  }
  dst->set_pack_time(30);
  if (mt::EmAacChnlNum_IsValid(src->emChnlNum)) {
    dst->set_chnl_num(static_cast<mt::EmAacChnlNum>(src->emChnlNum));
  } else {
    ok = 0;
  }
  dst->set_samp_freq(mt::emASF32000);
  dst->set_opus_min_rate(8);
  dst->set_opus_max_rate(16);
  dst->set_g7221_rate(7);
  return ok;
}

// ---- the call capability ----------------------------------------------------

namespace {

// The four lists of one capability struct into the four repeated fields of
// its record (send or receive), in member order.
template <class Record, class AudAdd, class VidAdd, class AssAudAdd, class AssVidAdd>
int ApiCapListsToPb(const TMtSendCap_Api& cap, Record* rec, AudAdd aud, VidAdd vid, AssAudAdd assAud,
                    AssVidAdd assVid) {
  // Each count has the limit of its own list, 4 for the main video and 3 for the others: a struct
  // announcing 9 main video entries has 4 converted.
  const uint32_t nAud = std::min<uint32_t>(cap.dwMainAudSendCapNum, 3);
  const uint32_t nVid = std::min<uint32_t>(cap.dwMainVidSendCapNum, 4);
  const uint32_t nAssAud = std::min<uint32_t>(cap.dwAssAudSendCapNum, 3);
  const uint32_t nAssVid = std::min<uint32_t>(cap.dwAssVidSendCapNum, 3);
  // The member pointer calls the record's add method, so the element exists before its conversion
  // can fail. The first refusal ends the function and leaves a partly filled record, so the caller
  // must pass one it can throw away.
  for (uint32_t i = 0; i < nAud; ++i)
    if (Api2Pb_TAudCapList(&cap.atMainAudSendCap[i], (rec->*aud)()) != 1) return 0;
  for (uint32_t i = 0; i < nVid; ++i)
    if (Api2Pb_TVidCapList(&cap.atMainVidSendCap[i], (rec->*vid)()) != 1) return 0;
  for (uint32_t i = 0; i < nAssAud; ++i)
    if (Api2Pb_TAudCapList(&cap.atAssAudSendCap[i], (rec->*assAud)()) != 1) return 0;
  for (uint32_t i = 0; i < nAssVid; ++i)
    if (Api2Pb_TVidCapList(&cap.atAssVidSendCap[i], (rec->*assVid)()) != 1) return 0;
  return 1;
}

}  // namespace

int Api2Pb_TMtCap(const TMtSendCap_Api* send, const TMtRecvCap_Api* recv, mt::TMtCap* dst) {
  if (send == nullptr || recv == nullptr || dst == nullptr) return 0;
  // Built apart and merged only when whole: a refused element leaves the
  // caller's record as it was.
  mt::TMtCap out;
  out.set_vendor(2);
  mt::TMtSendCap* s = out.mutable_send_cap();
  mt::TMtRecvCap* r = out.mutable_recv_cap();
  // The member pointers decide whether the send or the receive lists are filled; the template
  // itself reads the same member names from both structs. The receive half runs only if the send
  // half succeeded.
  if (ApiCapListsToPb(*send, s, &mt::TMtSendCap::add_main_aud_send_cap, &mt::TMtSendCap::add_main_vid_send_cap,
                      &mt::TMtSendCap::add_ass_aud_send_cap, &mt::TMtSendCap::add_ass_vid_send_cap) != 1 ||
      ApiCapListsToPb(*recv, r, &mt::TMtRecvCap::add_main_aud_recv_cap, &mt::TMtRecvCap::add_main_vid_recv_cap,
                      &mt::TMtRecvCap::add_ass_aud_recv_cap, &mt::TMtRecvCap::add_ass_vid_recv_cap) != 1) {
    return 0;
  }
  // The three lists hold positions, not formats: a first main audio entry with 3 formats gives 0,
  // 1, 2. Each stops after 16 positions, and a count of 0 adds none.
  mt::TDecSimuCap* simu = r->mutable_h323_dec_cap()->add_dec_simu_cap();
  const uint32_t a = std::min<uint32_t>(recv->atMainAudSendCap[0].dwAudListCount, 16);
  const uint32_t v = std::min<uint32_t>(recv->atMainVidSendCap[0].dwVidListCount, 16);
  const uint32_t sv = std::min<uint32_t>(recv->atAssVidSendCap[0].dwVidListCount, 16);
  for (uint32_t i = 0; i < a; ++i) simu->add_aud_list(i);
  for (uint32_t i = 0; i < v; ++i) simu->add_main_vid_list(i);
  for (uint32_t i = 0; i < sv; ++i) simu->add_ass_vid_list(i);
  // MergeFrom appends repeated fields to those dst already has, so converting into the same record
  // twice doubles its lists.
  dst->MergeFrom(out);
  return 1;
}
