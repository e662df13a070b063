#pragma once
// IMtLocalContact: the local address book of the record component, one
// object per API session (a member of the session's contact-manager function
// set). No entry function reaches it: a client asks the session's set for it,
//
//   IMtLocalContact* book = nullptr;
//   if (CmQuerySessionIF(sessionId, kIID_IMtLocalContact, (void**)&book) == 0) {
//     book->AddrBookAddGroupReq(&group);   // events 6038 (answer), 6039 (notification)
//     book->Release();
//   }
//
// Every operation posts one request or command on the session and answers
// the post's result: 0 posted; 1 a null argument or a session not bound yet;
// 10700010 the platform refused the post. The answers come back as events
// 6038-6063 (payload layouts beside each operation); a page of a list holds
// at most 32 entries, every text is cut to its array less one byte.

#include <cstdint>

#include "mtapi/apistruct_structcontacts.h"  // TMtAddrBookGroup_Api, TMtAddrBookRoster_Api and their lists
#include "mtapi/mtapi_imtobject.h"           // IMtApiIF, TMtApiGuid

// 13caab30-b600-44d9-91c4-b4719ca253ea (in memory 30 ab ca 13 00 b6 d9 44 ...).
inline constexpr TMtApiGuid kIID_IMtLocalContact = MtGuid(0x13CAAB30, 0xB600, 0x44D9, 0x91C4, 0xB4719CA253EA);

// The address-book events (first payload | second payload; err: the u32
// error code of the record component, 0 success).
enum : uint32_t {
  kCmEvAddrBookAddGroupRsp = 6038,           // err | TMtAddrBookGroup_Api
  kCmEvAddrBookAddGroupNtf = 6039,           // TMtAddrBookGroup_Api
  kCmEvAddrBookDelGroupRsp = 6040,           // err | u32 groupsn
  kCmEvAddrBookDelGroupNtf = 6041,           // u32 groupsn | u32 keep-members flag (0 or 1)
  kCmEvAddrBookModifyGroupRsp = 6042,        // err | TMtAddrBookGroup_Api
  kCmEvAddrBookModifyGroupNtf = 6043,        // TMtAddrBookGroup_Api
  kCmEvAddrBookAddRosterRsp = 6044,          // err | TMtAddrBookRoster_Api
  kCmEvAddrBookAddRosterNtf = 6045,          // TMtAddrBookRoster_Api
  kCmEvAddrBookDelRosterRsp = 6046,          // err | u32 sn
  kCmEvAddrBookDelRosterNtf = 6047,          // u32 sn
  kCmEvAddrBookModifyRosterRsp = 6048,       // err | TMtAddrBookRoster_Api
  kCmEvAddrBookModifyRosterNtf = 6049,       // TMtAddrBookRoster_Api
  kCmEvAddrBookRosterByIndexRsp = 6050,      // err | TMtAddrBookRosterList_Api (a page)
  kCmEvAddrBookRosterByIndexFin = 6051,      // none
  kCmEvAddrBookGroupByIndexRsp = 6052,       // err | TMtAddrBookGroupList_Api
  kCmEvAddrBookRosterByGroupSnRsp = 6053,    // err | TMtAddrBookRosterList_Api (a page)
  kCmEvAddrBookRosterByGroupSnFin = 6054,    // u32 groupsn
  kCmEvAddrBookGroupByGroupSnRsp = 6055,     // err | TMtAddrBookGroupList_Api (a page)
  kCmEvAddrBookGroupByGroupSnFin = 6056,     // u32 groupsn
  kCmEvAddrBookLoadRosterInfoRsp = 6057,     // err
  kCmEvAddrBookLoadRosterInfoNtf = 6058,     // err
  kCmEvAddrBookSearchRsp = 6059,             // keyword (at most 64 bytes and its 0) | TMtAddrBookGroupAndRosterList_Api
  kCmEvAddrBookSearchFin = 6060,             // keyword (as 6059)
  kCmEvAddrBookTotalNumRsp = 6061,           // u32 groups | u32 contacts
  kCmEvAddrBookNumByGroupSnRsp = 6062,       // u32 child groups | u32 contacts
  kCmEvAddrBookInitFin = 6063,               // none: the address book's init has ended
};

class IMtLocalContact : public IMtApiIF {
 public:
  // The new group's name and parent (its serial number and level are the
  // record component's).
  virtual uint32_t AddrBookAddGroupReq(const TMtAddrBookGroup_Api* group) = 0;
  // Removes the group and every group below it; their contacts go to the
  // root group when keepMembers is non-zero, else they are removed too.
  virtual uint32_t AddrBookDelGroupReq(uint32_t groupSn, BOOL32 keepMembers) = 0;
  virtual uint32_t AddrBookModifyGroupReq(const TMtAddrBookGroup_Api* group) = 0;
  virtual uint32_t AddrBookAddRosterReq(const TMtAddrBookRoster_Api* roster) = 0;
  virtual uint32_t AddrBookDelRosterReq(uint32_t sn) = 0;
  virtual uint32_t AddrBookModifyRosterReq(const TMtAddrBookRoster_Api* roster) = 0;
  virtual uint32_t AddrBookGetRosterInfoByIndexReq(uint32_t begin, uint32_t count) = 0;
  virtual uint32_t AddrBookGetGroupInfoByIndexReq(uint32_t begin, uint32_t count) = 0;
  virtual uint32_t AddrBookGetRosterInfoByGroupSnReq(uint32_t groupSn, uint32_t pageSize) = 0;
  virtual uint32_t AddrBookGetGroupInfoByGroupSnReq(uint32_t groupSn, uint32_t pageSize) = 0;
  virtual uint32_t AddrBookSetLocalRosterPathCmd(const char* path) = 0;
  // Imports the file at path into the address book's own file.
  virtual uint32_t AddrBookLoadLocalRosterInfoReq(const char* path) = 0;
  virtual uint32_t AddrBookSearchReq(const char* keyword, uint32_t pageSize) = 0;
  virtual uint32_t AddrBookGetTotalNumReq() = 0;
  virtual uint32_t AddrBookGetNumByGroupSnReq(uint32_t groupSn) = 0;
  // Loads the address book of path; the call records move beside it.
  virtual uint32_t AddrBookInitCmd(const char* path) = 0;
  virtual uint32_t AddrBookClearCmd() = 0;
};
