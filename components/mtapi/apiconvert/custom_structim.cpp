// The members of the instant-messaging structs that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>
#include <cstring>

#include "apiconv_util.h"
#include "structim.pb.h"

namespace apicustom {

// ---- chat room ids: the one string of the room-id sub-record (its default
// instance while absent; created when absent)

int In_TImChatRoomInfo_Api_tRoomid(const mt::TImChatRoomInfo& src, TImChatRoomInfo_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TImGroupChatFileShareReq_Api_tRoomid(const mt::TImGroupChatFileShareReq& src, TImGroupChatFileShareReq_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TImMultiChatMemberInfoEx_Api_tRoomid(const mt::TImMultiChatMemberInfoEx& src, TImMultiChatMemberInfoEx_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TImMultiChatMemberInfo_Api_tRoomid(const mt::TImMultiChatMemberInfo& src, TImMultiChatMemberInfo_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TImMultiChatMessage_Api_tRoomid(const mt::TImMultiChatMessage& src, TImMultiChatMessage_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TImMultiChatRosterItemList_Api_tRoomid(const mt::TImMultiChatRosterItemList& src, TImMultiChatRosterItemList_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int In_TMultiChatPicId_Api_tRoomid(const mt::TMultiChatPicId& src, TMultiChatPicId_Api& dst) {
  apiconv::CopyText(dst.tRoomid, sizeof(dst.tRoomid), src.roomid().roomid());
  return 1;
}

int Out_TImChatRoomInfo_Api_tRoomid(const TImChatRoomInfo_Api& src, mt::TImChatRoomInfo* dst) {
  apiconv::AssignText(dst->mutable_roomid()->mutable_roomid(), src.tRoomid, sizeof(src.tRoomid));
  return 1;
}

int Out_TImGroupChatFileShareReq_Api_tRoomid(const TImGroupChatFileShareReq_Api& src, mt::TImGroupChatFileShareReq* dst) {
  apiconv::AssignText(dst->mutable_roomid()->mutable_roomid(), src.tRoomid, sizeof(src.tRoomid));
  return 1;
}

int Out_TImMultiChatMemberInfo_Api_tRoomid(const TImMultiChatMemberInfo_Api& src, mt::TImMultiChatMemberInfo* dst) {
  apiconv::AssignText(dst->mutable_roomid()->mutable_roomid(), src.tRoomid, sizeof(src.tRoomid));
  return 1;
}

int Out_TImMultiChatMessage_Api_tRoomid(const TImMultiChatMessage_Api& src, mt::TImMultiChatMessage* dst) {
  apiconv::AssignText(dst->mutable_roomid()->mutable_roomid(), src.tRoomid, sizeof(src.tRoomid));
  return 1;
}

// ---- a list of numbers: each a sub-record of one string; the record's own
// count travels behind the elements

int In_TImNOList_Api_dwArrayCount(const mt::TImNOList& src, TImNOList_Api& dst) {
  dst.dwArrayCount = static_cast<uint32_t>(std::min(src.array_size(), 20));
  return 1;
}

int In_TImNOList_Api_atArray(const mt::TImNOList& src, TImNOList_Api& dst) {
  const int n = std::min(src.array_size(), 20);
  for (int i = 0; i < n; ++i) {
    apiconv::CopyText(dst.atArray[i], sizeof(dst.atArray[i]), src.array(i).no());
  }
  return 1;
}

int Out_TImNOList_Api_atArray(const TImNOList_Api& src, mt::TImNOList* dst) {
  const uint32_t n = std::min<uint32_t>(src.dwArrayCount, 20);
  for (uint32_t i = 0; i < n; ++i) {
    apiconv::AssignText(dst->add_array()->mutable_no(), src.atArray[i], sizeof(src.atArray[i]));
  }
  return 1;
}

int Out_TImNOList_Api_dwArrayCount(const TImNOList_Api& src, mt::TImNOList* dst) {
  dst->set_array_count(src.dwArrayCount);
  return 1;
}

// ---- the picture text of a self-defined picture: up to its first zero

int In_TImSelfDefPic_Api_achCustompicdata(const mt::TImSelfDefPic& src, TImSelfDefPic_Api& dst) {
  apiconv::CopyText(dst.achCustompicdata, sizeof(dst.achCustompicdata), src.custompicdata());
  return 1;
}

int Out_TImSelfDefPic_Api_achCustompicdata(const TImSelfDefPic_Api& src, mt::TImSelfDefPic* dst) {
  apiconv::AssignText(dst->mutable_custompicdata(), src.achCustompicdata, sizeof(src.achCustompicdata));
  return 1;
}

// ---- a chat buffer: exactly its length in bytes, zero bytes included

int In_TImChatBuf_Api_wMsglen(const mt::TImChatBuf& src, TImChatBuf_Api& dst) {
  dst.wMsglen = static_cast<uint16_t>(std::min<uint32_t>(src.msglen(), sizeof(dst.achMgsbody)));
  return 1;
}

int In_TImChatBuf_Api_achMgsbody(const mt::TImChatBuf& src, TImChatBuf_Api& dst) {
  const size_t n = std::min<size_t>({src.msglen(), sizeof(dst.achMgsbody), src.mgsbody().size()});
  std::memcpy(dst.achMgsbody, src.mgsbody().data(), n);
  return 1;
}

int Out_TImChatBuf_Api_wMsglen(const TImChatBuf_Api& src, mt::TImChatBuf* dst) {
  dst->set_msglen(src.wMsglen);
  return 1;
}

int Out_TImChatBuf_Api_achMgsbody(const TImChatBuf_Api& src, mt::TImChatBuf* dst) {
  dst->set_mgsbody(src.achMgsbody, std::min<size_t>(src.wMsglen, sizeof(src.achMgsbody)));
  return 1;
}

// ---- chat rooms to screen: at most 16 ids

int Out_TImScreenChatroomR_Api_achRoomids(const TImScreenChatroomR_Api& src, mt::TImScreenChatroomR* dst) {
  const uint32_t n = std::min<uint32_t>(src.dwCount, 16);
  for (uint32_t i = 0; i < n; ++i) {
    apiconv::AssignText(dst->add_roomids(), src.achRoomids[i], sizeof(src.achRoomids[i]));
  }
  return 1;
}

int Out_TImScreenChatroomR_Api_dwCount(const TImScreenChatroomR_Api& src, mt::TImScreenChatroomR* dst) {
  dst->set_count(std::min<uint32_t>(src.dwCount, 16));
  return 1;
}

// ---- departments of a parsed user: the list's size in, the struct's count
// out (carried in deptnum too)

int In_TMTWbParseQuorDepts_Api_dwDeptnum(const mt::TMTWbParseQuorDepts& src, TMTWbParseQuorDepts_Api& dst) {
  dst.dwDeptnum = static_cast<uint32_t>(std::min(src.quordept_size(), 5));
  return 1;
}

int In_TMTWbParseQuorDepts_Api_atQuordept(const mt::TMTWbParseQuorDepts& src, TMTWbParseQuorDepts_Api& dst) {
  int ok = 1;
  const int n = std::min(src.quordept_size(), 5);
  for (int i = 0; i < n; ++i) {
    if (::Pb2Api_TMTWbParseQuorDept(&src.quordept(i), &dst.atQuordept[i]) == 0) {
      ok = 0;
    }
  }
  return ok;
}

int Out_TMTWbParseQuorDepts_Api_dwDeptnum(const TMTWbParseQuorDepts_Api& src, mt::TMTWbParseQuorDepts* dst) {
  dst->set_deptnum(src.dwDeptnum);
  return 1;
}

int Out_TMTWbParseQuorDepts_Api_atQuordept(const TMTWbParseQuorDepts_Api& src, mt::TMTWbParseQuorDepts* dst) {
  int ok = 1;
  const uint32_t n = std::min<uint32_t>(src.dwDeptnum, 5);
  for (uint32_t i = 0; i < n; ++i) {
    if (::Api2Pb_TMTWbParseQuorDept(&src.atQuordept[i], dst->add_quordept()) == 0) {
      ok = 0;
    }
  }
  return ok;
}

// A member joining a chat room: the room's id text from the room-id
// sub-record (its default instance, an empty text, while absent).
int In_TImMultiChatAddMembernotify_Api_achRoomid(const mt::TImMultiChatAddMembernotify& src,
                                                  TImMultiChatAddMembernotify_Api& dst) {
  apiconv::CopyText(dst.achRoomid, sizeof(dst.achRoomid), src.roomid().roomid());
  return 1;
}

}  // namespace apicustom
