// The members of the meeting and template structs that follow no table rule.

#include "apiconv_custom.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "apiconv_util.h"
#include "mtutils/mtutils.h"
#include "structrest.pb.h"

namespace apicustom {

int In_TMTPerson_Api_dwIsparticipant(const mt::TMTPerson& src, TMTPerson_Api& dst) {
  dst.dwIsparticipant = src.isparticipant() != 0 ? 1 : 0;
  return 1;
}

// A mix member's polling: read only when the record holds it.
int In_TMTTemplateVmpMember_Api_tPoll(const mt::TMTTemplateVmpMember& src, TMTTemplateVmpMember_Api& dst) {
  return src.has_poll() ? ::Pb2Api_TMTConfPollInfo(&src.poll(), &dst.tPoll) : 1;
}

int Out_TMTTemplateVmpMember_Api_tPoll(const TMTTemplateVmpMember_Api& src, mt::TMTTemplateVmpMember* dst) {
  mt::TMTConfPollInfo poll;
  const int ok = ::Api2Pb_TMTConfPollInfo(&src.tPoll, &poll);
  dst->mutable_poll()->MergeFrom(poll);
  return ok;
}

// A public template's openness: a value of the enumeration as it is, any
// other the open meeting.
int Out_TMTPubTemplate_Api_emMeetingsafe(const TMTPubTemplate_Api& src, mt::TMTPubTemplate* dst) {
  dst->set_meetingsafe(apiconv::OpenModeOrOpen(src.emMeetingsafe));
  return 1;
}

}  // namespace apicustom

namespace {

uint32_t DottedIpv4(const char* text) { return inet_addr(text); }

}  // namespace

// A member of a conference to create as a terminal address, by its account
// type: an IPv4 account, a number or alias, or a name recognised as one of
// them; other types set nothing.
int Api2Pb_TMtAddr_2(const TMTCreateConfMember_Api* src, mt::TMtAddr* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  char account[sizeof(src->achAccount)];
  char name[sizeof(src->achName)];
  std::string text;
  apiconv::AssignText(&text, src->achAccount, sizeof(src->achAccount));
  std::snprintf(account, sizeof(account), "%s", text.c_str());
  apiconv::AssignText(&text, src->achName, sizeof(src->achName));
  std::snprintf(name, sizeof(name), "%s", text.c_str());
  switch (src->emAccountType) {
    case mt::emAddrIP:
      dst->set_type(mt::emAddrIP);
      dst->mutable_ip_addr()->set_ip(DottedIpv4(account));
      break;
    case mt::emAddrE164:
    case mt::emAddrAlias:
    case mt::emDialNum:
      dst->set_type(static_cast<mt::EmMtAddrType>(src->emAccountType));
      dst->set_alias(account);
      break;
    case mt::emAddrNiid:
      if (mtIsValidIpStr(name) != 0) {
        dst->set_type(mt::emAddrIP);
        dst->mutable_ip_addr()->set_ip(DottedIpv4(name));
      } else if (mtIsE164Str(name) != 0) {
        dst->set_type(mt::emAddrE164);
        dst->set_alias(name);
      } else {
        dst->set_type(mt::emAddrAlias);
        dst->set_alias(name);
      }
      break;
    default:
      break;
  }
  return 1;
}

// Polling, mix and poll templates: nothing but the switch while it is off.
int Pb2Api_TMTConfPollInfo(const mt::TMTConfPollInfo* src, TMTConfPollInfo_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  if (!src->enable()) {
    dst->bEnable = 0;
    return 1;
  }
  int ok = 1;
  dst->emMode = static_cast<int32_t>(src->mode());
  dst->dwNum = src->num();
  dst->dwInterval = src->interval();
  const int n = std::min(src->memberlist_size(), 128);
  dst->dwMemberCount = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    if (Pb2Api_TMTTemplateMember(&src->memberlist(i), &dst->atMemberList[i]) == 0) ok = 0;
  }
  dst->bEnable = 1;
  return ok;
}

int Api2Pb_TMTConfPollInfo(const TMTConfPollInfo_Api* src, mt::TMTConfPollInfo* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  if (src->bEnable != 0) {
    if (mt::EmPollMode_IsValid(src->emMode)) {
      dst->set_mode(static_cast<mt::EmPollMode>(src->emMode));
    } else {
      ok = 0;
    }
    dst->set_num(src->dwNum);
    dst->set_interval(src->dwInterval);
    // The count goes over unchanged; only the array's own 192 entries bound it.
    const uint32_t n = std::min<uint32_t>(src->dwMemberCount, std::size(src->atMemberList));
    for (uint32_t i = 0; i < n; ++i) {
      if (Api2Pb_TMTTemplateMember(&src->atMemberList[i], dst->add_memberlist()) == 0) ok = 0;
    }
  }
  dst->set_enable(src->bEnable != 0);
  return ok;
}

int Pb2Api_TMTTemplateVmp(const mt::TMTTemplateVmp* src, TMTCreateConfVmp_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  dst->bEnable = src->enable() ? 1 : 0;
  if (!src->enable()) return 1;
  int ok = 1;
  dst->emStyle = static_cast<int32_t>(src->style());
  dst->bVoiceHint = src->voicehint() ? 1 : 0;
  dst->bShowMTName = src->showmtname() ? 1 : 0;
  dst->bIsBroadcast = src->broadcast() ? 1 : 0;
  const int n = std::min(src->memberlist_size(), 128);
  dst->dwMemberCount = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    if (Pb2Api_TMTTemplateVmpMember(&src->memberlist(i), &dst->atMemberList[i]) == 0) ok = 0;
  }
  return ok;
}

int Pb2Api_TMTTemplatePoll(const mt::TMTTemplatePoll* src, TMTCreateConfPoll_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  dst->bEnable = src->enable() ? 1 : 0;
  if (!src->enable()) return 1;
  int ok = 1;
  dst->dwNum = src->num();
  dst->dwInterval = src->interval();
  dst->bSpeaker = src->speaker() ? 1 : 0;
  const int n = std::min(src->memberlist_size(), 128);
  dst->dwMemberCount = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    if (Pb2Api_TMTTemplateMember(&src->memberlist(i), &dst->atMemberList[i]) == 0) ok = 0;
  }
  return ok;
}

// The room ids of a meeting's notification: as many as the list holds (the
// record's count is not read), at most 1000.
int Pb2Api_TMTRoomIDs(const mt::TMTRoomIDs* src, TMTRoomIDs_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  constexpr int kRoomIdsCapacity = static_cast<int>(sizeof(dst->aiItems) / sizeof(dst->aiItems[0]));
  const int n = std::min(src->items_size(), kRoomIdsCapacity);
  dst->iCount = n;
  for (int i = 0; i < n; ++i) {
    dst->aiItems[i] = static_cast<int32_t>(src->items(i));
  }
  return 1;
}
