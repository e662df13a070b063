#pragma once
// IMtCallRecord: the call records of the record component, one object per
// API session (a member of the session's contact-manager function set),
// reached through the set (CmQuerySessionIF with kIID_IMtCallRecord) or by
// the flat ZrtMt_Record... functions below (arguments, then the session id).
//
//   ZrtMt_RecordGetInfoByIndexReq(0, 30, sessionId);   // 6034 pages, then 6035
//
// Results: 1 when the package is not up, the session has no set or an
// argument is refused (a null pointer, a search type outside 0-2, an
// enumerated field outside its enumeration: nothing is posted), else the
// post's result (0 posted; 10700010 the platform refused it). The answers
// come back as events 6030-6037 and 6064-6069 (payloads beside each below).

#include <cstdint>

#include "mtapi/apistruct_structcontacts.h"  // TMTCallRecord_Api, TMTCallRecordList_Api, TMTRecordSearch_Api
#include "mtapi/mtapi_imtobject.h"           // IMtApiIF, TMtApiGuid

// 0e1afb34-c172-4ec3-96e9-e49f4a222500.
inline constexpr TMtApiGuid kIID_IMtCallRecord = MtGuid(0x0E1AFB34, 0xC172, 0x4EC3, 0x96E9, 0xE49F4A222500);

// The call-record events (first payload | second payload; err: the u32
// error code of the record component, 0 success).
enum : uint32_t {
  kCmEvRecordInsertRsp = 6030,          // err | TMTCallRecord_Api
  kCmEvRecordInsertNtf = 6031,          // TMTCallRecord_Api (with its new serial number)
  kCmEvRecordModifyRsp = 6032,          // err | TMTCallRecord_Api
  kCmEvRecordModifyNtf = 6033,          // TMTCallRecord_Api
  kCmEvRecordByIndexRsp = 6034,         // err | TMTCallRecordList_Api (a page)
  kCmEvRecordByIndexFin = 6035,         // none
  kCmEvRecordByKeyWordRsp = 6036,       // err | TMTRecordSearch_Api followed by TMTCallRecordList_Api
  kCmEvRecordByKeyWordFin = 6037,       // none
  kCmEvRecordSearchRsp = 6064,          // key (at most 128 characters and its 0) | TMTCallRecordList_Api
  kCmEvRecordSearchFin = 6065,          // key (as 6064)
  kCmEvRecordDelBySnRsp = 6066,         // err | u32 serial number
  kCmEvRecordDelBySnNtf = 6067,         // u32 serial number
  kCmEvRecordNumByTypeRsp = 6068,       // u32 count
  kCmEvRecordClearAllNtf = 6069,        // none
};

class IMtCallRecord : public IMtApiIF {
 public:
  virtual uint32_t RecordInsertReq(const TMTCallRecord_Api* record) = 0;
  virtual uint32_t RecordModifyReq(const TMTCallRecord_Api* record) = 0;
  virtual uint32_t RecordDelBySnReq(uint32_t sn) = 0;
  virtual uint32_t RecordGetInfoByIndexReq(uint32_t begin, uint32_t num) = 0;
  virtual uint32_t RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* search, uint32_t pageSize) = 0;
  virtual uint32_t RecordSearchReq(const char* key, uint32_t pageSize) = 0;
  virtual uint32_t RecordSetMaxOneCallNumCmd(uint32_t limit) = 0;
  virtual uint32_t RecordSetCallRecordPathCmd(const char* path) = 0;
  virtual uint32_t RecordNumByTypeReq(uint32_t type) = 0;
  virtual uint32_t RecordClearAllCmd() = 0;
};

extern "C" {

// The session's IMtCallRecord operation of the same name.
uint32_t ZrtMt_RecordInsertReq(const TMTCallRecord_Api* a0, uint32_t dwSessionId);
uint32_t ZrtMt_RecordModifyReq(const TMTCallRecord_Api* a0, uint32_t dwSessionId);
uint32_t ZrtMt_RecordDelBySnReq(uint32_t a0, uint32_t dwSessionId);
uint32_t ZrtMt_RecordGetInfoByIndexReq(uint32_t a0, uint32_t a1, uint32_t dwSessionId);
uint32_t ZrtMt_RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* a0, uint32_t a1, uint32_t dwSessionId);
uint32_t ZrtMt_RecordSearchReq(const char* a0, uint32_t a1, uint32_t dwSessionId);
uint32_t ZrtMt_RecordSetMaxOneCallNumCmd(uint32_t a0, uint32_t dwSessionId);
uint32_t ZrtMt_RecordNumByTypeReq(uint32_t a0, uint32_t dwSessionId);
uint32_t ZrtMt_RecordClearAllCmd(uint32_t dwSessionId);

}  // extern "C"
