#pragma once
// Whiteboard draw entities: one drawing operation as a compact JSON object,
// compressed with zlib and Base64-encoded into the "data" of one
// "MT_DCS_DRAWENTITY_REQ" on the conference session, and back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <json/value.h>

#include "mtdcsentity/dcs_entity.h"

class CMtMsg;

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace mt {
class TDCSOperReq;
class TDCSWbLineOperInfo;
class TDCSWbCircleOperInfo;
class TDCSWbRectangleOperInfo;
class TDCSWbPencilOperInfo;
class TDCSWbColorPenOperInfo;
class TDCSWbImageOperInfo;
class TDCSWbAddSubPageInfo;
class TDCSWbEraseOperInfo;
class TDCSWbZoomInfo;
class TDCSWbTabPageIdInfo;
class TString;
class TDCSScrollScreenInfo;
class TDCSWbDisPlayInfo;
class TDCSWbReginEraseOperInfo;
class TDCSWbInsertPicOperInfo;
class TDCSWbPitchPicOperInfo;
class TDCSWbDelPicOperInfo;
class TDCSOperContent;
}  // namespace mt

// Largest compressed entity one request carries (24,576 Base64 characters);
// a larger one is refused with an error log line.
inline constexpr size_t kDcsEntityMaxCompressed = 18432;
// Largest entity text a received entity inflates to.
inline constexpr size_t kDcsEntityMaxText = mtdcsentity::kEntityMaxText;
// What a writer returns when the entity was not sent because it did not
// encode (compressing failed or the result is too large); websocketapi's
// own codes are small numbers.
inline constexpr uint32_t kDcsEntityNotEncoded = 0xFFFFFFFFu;
// Most ids a received delete-picture entity yields ("graphscount" beyond
// it is cut): an id takes at least two bytes of a bus message, so a longer
// list could never be posted.
inline constexpr uint32_t kDcsEntityMaxDelIds = 32767;
// The log module of the entity writers and readers.
inline constexpr char kDcsEntityModule[] = "MDL_MTDCS";
// The last operation number (emWbPitchPicDel).
inline constexpr uint32_t kDcsEntityLastOper = 22;
// Matrix values an entity carries.
inline constexpr int kDcsEntityMatrixCount = 9;

// The varint of field `number` of a record as it came on the wire: the set
// value, or a number the schema does not list (a closed enum keeps it as
// an unknown field; the last one counts); nullopt when absent. A negative
// signed value reads as its 64-bit two's complement.
std::optional<uint64_t> DcsRawVarint(const google::protobuf::Message& record, int number);

namespace DcsAdp {

// Writers: one "MT_DCS_DRAWENTITY_REQ" each; the send result (0 queued).
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbLineOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbCircleOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbRectangleOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbPencilOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbColorPenOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbImageOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbAddSubPageInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbEraseOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbZoomInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSScrollScreenInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbReginEraseOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbInsertPicOperInfo& info);
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbDelPicOperInfo& info);
// Records shared by two or three operations: `oper` is written.
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbTabPageIdInfo& info);  // 9, 10
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TString& tabId);             // 11, 12
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbDisPlayInfo& info);    // 15, 16
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbPitchPicOperInfo& info);  // 19-21
// Clearing the screen (13): "oper" alone.
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head);

// The entity objects the writers send ("oper" and the operation's members,
// absent fields as their defaults). Matrix values: the first nine; a record
// with fewer gets empty texts for the missing ones.
Json::Value MakeWbEntity(const mt::TDCSWbLineOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbCircleOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbRectangleOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbPencilOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbColorPenOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbImageOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbAddSubPageInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbEraseOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbZoomInfo& info);
Json::Value MakeWbEntity(const mt::TDCSScrollScreenInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbReginEraseOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbInsertPicOperInfo& info);
Json::Value MakeWbEntity(const mt::TDCSWbDelPicOperInfo& info);
Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbTabPageIdInfo& info);
Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbDisPlayInfo& info);
Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbPitchPicOperInfo& info);
// Rotations (the tab id is not written) and clearing: "oper" alone.
Json::Value MakeWbEntity(uint32_t oper);

// "msgtype", "confE164" and "whiteboard" of a request.
void SetDrawEntityHead(const mt::TDCSOperReq& head, Json::Value* request);
// Encodes the entity into the request's "entity"."data" and sends the
// request on the conference session.
uint32_t SendDrawEntity(const Json::Value& entity, Json::Value* request);

// The request text SendDrawEntity sends: the entity encoded into the
// request's "entity"."data", the request written compactly. false (error
// logged, *text empty) when the entity does not encode.
bool BuildDrawEntityRequest(const Json::Value& entity, Json::Value* request, std::string* text);

// The encoding chain alone: compact text, zlib, Base64. false (error
// logged) when compressing fails or the result is over
// kDcsEntityMaxCompressed.
bool EncodeEntityData(const Json::Value& entity, std::string* base64);

}  // namespace DcsAdp

// The body of "entity"."data" back to the entity text: the entity library's
// decoder (Base64 with characters outside the alphabet skipped, then
// inflated to at most kDcsEntityMaxText bytes). false (logged with zlib's
// code) when it does not inflate or is longer.
bool UncompressEntityData(const std::string& base64, std::string* text);

// Ev_MT_DCS_Oper_Cmd: the writer for body 0's `oper` with body 1 as its
// record; nothing without the bodies it needs or for an `oper` over 22.
void DispatchWbOper(const CMtMsg& msg);

// "DCS_MT_DRAWENTITY_NTF" (code 43) and "DCS_MT_DRAWENTITY_RSP" (42): the
// entity read into its record and posted as Ev_MT_DCS_Oper_Ntf / _Rsp.
void OnDCSAdpDrawEntityResult(uint32_t code, const Json::Value& root);

// The readers of OnDCSAdpDrawEntityResult: each fills its operation's
// record from the entity object with the entity library's reader
// (mtdcsentity/dcs_entity_records.h), sets `oper` of the content, adds the
// content and the record to msg and posts it. Members that are missing or
// do not convert (a text where a number is read, a number out of range, an
// object where a list is) read as their defaults.
void OnLineOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnCircleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnRectangleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnPencilOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnColorPenOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnImageOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnAddSubPageInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnEraseOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnZoomInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnScrollScreenInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnReginErase(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnInsertPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
void OnDelPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity);
