// Recording requests and the virtual meeting rooms: the members that follow
// no table rule.

#include <algorithm>
#include <cstdint>

#include "apiconv_custom.h"
#include "apiconv_util.h"
#include "structrest.pb.h"

namespace {

// A value of the enumeration within [lo, hi] as it is, any other 0.
int32_t WithinOrZero(int value, int lo, int hi) { return value >= lo && value <= hi ? value : 0; }

}  // namespace

namespace apicustom {

// A room member's account type: an E.164 number up to a user without a
// system mailbox; anything else (the IP address included) reads as 0.
int In_TMTVConfMember_Api_emAccounttype(const mt::TMTVConfMember& src, TMTVConfMember_Api& dst) {
  dst.emAccounttype = WithinOrZero(src.accounttype(), mt::emAddrE164, mt::emNoSysMailbox);
  return 1;
}

// A room member's protocol: H.323, SIP, satellite or TIP; the later ones
// (RTC and beyond) are unknown to the desktop side and read as 0.
int In_TMTVConfMember_Api_emProtocol(const mt::TMTVConfMember& src, TMTVConfMember_Api& dst) {
  dst.emProtocol = WithinOrZero(src.protocol(), mt::em323, mt::emtip);
  return 1;
}

// A room's status as a flag: 1 while it is busy.
int In_TMTVConfInfo_Api_emConfstatus(const mt::TMTVConfInfo& src, TMTVConfInfo_Api& dst) {
  dst.emConfstatus = src.confstatus() == mt::emVConf_Busy ? 1 : 0;
  return 1;
}

// The joining limit: 32, 64 or 192 terminals as they are, any other the
// smallest (0).
int In_TMTVConfInfo_Api_emMaxjoinmt(const mt::TMTVConfInfo& src, TMTVConfInfo_Api& dst) {
  dst.emMaxjoinmt = WithinOrZero(src.maxjoinmt(), mt::emMaxJoinMt_32, mt::emMaxJoinMt_192);
  return 1;
}

int In_TMTVConfDetailInfo_Api_emConfstatus(const mt::TMTVConfDetailInfo& src, TMTVConfDetailInfo_Api& dst) {
  dst.emConfstatus = src.confstatus() == mt::emVConf_Busy ? 1 : 0;
  return 1;
}

int In_TMTVConfDetailInfo_Api_emMaxjoinmt(const mt::TMTVConfDetailInfo& src, TMTVConfDetailInfo_Api& dst) {
  dst.emMaxjoinmt = WithinOrZero(src.maxjoinmt(), mt::emMaxJoinMt_32, mt::emMaxJoinMt_192);
  return 1;
}

int In_TMTVConfResource_Api_emMaxjoinmt(const mt::TMTVConfResource& src, TMTVConfResource_Api& dst) {
  dst.emMaxjoinmt = WithinOrZero(src.maxjoinmt(), mt::emMaxJoinMt_32, mt::emMaxJoinMt_192);
  return 1;
}

// The resource type: the two limits as they are, every other value "none".
// A sender's value beyond the schema's enumeration does not reach the field
// (it would read as the first limit); it stays in the record as an unknown
// varint of the field's number and reads as "none" too.
int In_TMTVConfResources_Api_emResourcetype(const mt::TMTVConfResources& src, TMTVConfResources_Api& dst) {
  const int type = src.resourcetype();
  uint64_t sent = 0;
  const bool limit = (type == mt::emResourceType_LimitP || type == mt::emResourceType_LimitPR) &&
                     (src.has_resourcetype() ||
                      !apiconv::LastUnknownVarint(src, mt::TMTVConfResources::kResourcetypeFieldNumber, &sent));
  dst.emResourcetype = limit ? type : static_cast<int32_t>(mt::emResourceType_None);
  return 1;
}

}  // namespace apicustom

// The start of a recording: the conference, the name, the type and the
// publishing first; the flags, the recording server and the members only
// under a valid record mode (without one the request carries none of them
// and the conversion fails). At most the array's members are sent, whatever
// the count says.
int Api2Pb_TMTStartRecord(const TMTStartRecord_Api* src, mt::TMTStartRecord* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  apiconv::AssignText(dst->mutable_confid(), src->achConfID, sizeof(src->achConfID));
  apiconv::AssignText(dst->mutable_videoname(), src->achVideoName, sizeof(src->achVideoName));
  if (mt::EmRecordType_IsValid(src->emRecordType)) {
    dst->set_emrecordtype(static_cast<mt::EmRecordType>(src->emRecordType));
  } else {
    ok = 0;
  }
  if (mt::EmPublishMode_IsValid(src->emPublishMode)) {
    dst->set_empublishmode(static_cast<mt::EmPublishMode>(src->emPublishMode));
  } else {
    ok = 0;
  }
  if (!mt::EmRecordMode_IsValid(src->emRecordMode)) return 0;
  dst->set_emrecordmode(static_cast<mt::EmRecordMode>(src->emRecordMode));
  dst->set_banonymous(src->bAnonymous != 0);
  dst->set_bmainstream(src->bMainStream != 0);
  dst->set_bdualstream(src->bDualStream != 0);
  apiconv::AssignText(dst->mutable_vrsid(), src->achVrsId, sizeof(src->achVrsId));
  constexpr uint32_t kMembersCapacity =
      static_cast<uint32_t>(sizeof(src->atRecordMembers) / sizeof(src->atRecordMembers[0]));
  const uint32_t n = std::min<uint32_t>(src->wRecordMembersNum, kMembersCapacity);
  for (uint32_t i = 0; i < n; ++i) {
    mt::TMTRecordMembers member;
    if (Api2Pb_TMTRecordMembers(&src->atRecordMembers[i], &member) == 0) ok = 0;
    dst->add_recordmembers()->MergeFrom(member);
  }
  return ok;
}
