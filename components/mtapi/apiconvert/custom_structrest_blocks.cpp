// The video mix of a template, full and brief: a mix that is off carries
// nothing but its switch.

#include <algorithm>

#include "apiconv_custom.h"
#include "apiconv_util.h"
#include "structrest.pb.h"

// An off mix writes only bEnable; the rest of the struct keeps its content.
// The member count is the list clipped to the 25 places (clipped before it
// is narrowed, so a list of 256 is 25 members and never 0).
int Pb2Api_TMTConfVMPInfo(const mt::TMTConfVMPInfo* src, TMTConfVMPInfo_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  if (!src->enable()) {
    dst->bEnable = 0;
    return 1;
  }
  int ok = 1;
  dst->emMode = static_cast<int32_t>(src->mode());
  dst->emStyle = static_cast<int32_t>(src->style());
  dst->bVoiceHint = src->voicehint() ? 1 : 0;
  dst->bShowMTName = src->showmtname() ? 1 : 0;
  dst->bIsBroadcast = src->broadcast() ? 1 : 0;
  const int n = std::min(src->memberlist_size(), 25);
  dst->dwMemberCount = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    if (Pb2Api_TMTTemplateVmpMember(&src->memberlist(i), &dst->atMemberList[i]) == 0) ok = 0;
  }
  if (Pb2Api_TMTVMtNameStyle(&src->mtnamestyle(), &dst->atNameStyle) == 0) ok = 0;
  if (Pb2Api_TMTConfPollInfo(&src->poll(), &dst->tPoll) == 0) ok = 0;
  dst->bEnable = 1;
  return ok;
}

// An off mix sets only enable = false; an on mix sets enable last. The
// polling stays out of the record.
int Api2Pb_TMTConfVMPInfo(const TMTConfVMPInfo_Api* src, mt::TMTConfVMPInfo* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  if (src->bEnable == 0) {
    dst->set_enable(false);
    return 1;
  }
  int ok = 1;
  if (mt::EmVmpMode_IsValid(src->emMode)) {
    dst->set_mode(static_cast<mt::EmVmpMode>(src->emMode));
  } else {
    ok = 0;
  }
  if (mt::EmMtVmpStyle_IsValid(src->emStyle)) {
    dst->set_style(static_cast<mt::EmMtVmpStyle>(src->emStyle));
  } else {
    ok = 0;
  }
  dst->set_voicehint(src->bVoiceHint != 0);
  dst->set_showmtname(src->bShowMTName != 0);
  dst->set_broadcast(src->bIsBroadcast != 0);
  const uint32_t n = std::min<uint32_t>(src->dwMemberCount, 25);
  for (uint32_t i = 0; i < n; ++i) {
    if (Api2Pb_TMTTemplateVmpMember(&src->atMemberList[i], dst->add_memberlist()) == 0) ok = 0;
  }
  if (Api2Pb_TMTVMtNameStyle(&src->atNameStyle, dst->mutable_mtnamestyle()) == 0) ok = 0;
  dst->set_enable(true);
  return ok;
}

int Api2Pb_TMTConfVMPBrief(const TMTConfVMPBrief_Api* src, mt::TMTConfVMPBrief* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  if (src->bEnable == 0) {
    dst->set_enable(false);
    return 1;
  }
  int ok = 1;
  if (mt::EmVmpMode_IsValid(src->emMode)) {
    dst->set_mode(static_cast<mt::EmVmpMode>(src->emMode));
  } else {
    ok = 0;
  }
  dst->set_enable(true);
  return ok;
}
