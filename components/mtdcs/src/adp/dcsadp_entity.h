#pragma once
// Whiteboard draw entities: one drawing operation as a compact JSON object,
// compressed with zlib and Base64-encoded into the "data" of one
// "MT_DCS_DRAWENTITY_REQ" on the conference session, and back.

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

class CMtMsg;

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
}  // namespace mt

// Largest compressed entity one request carries (24,576 Base64 characters);
// a larger one is refused with an error log line.
inline constexpr size_t kDcsEntityMaxCompressed = 18432;
// Largest entity text a received entity inflates to.
inline constexpr size_t kDcsEntityMaxText = 98304;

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

// "msgtype", "confE164" and "whiteboard" of a request.
void SetDrawEntityHead(const mt::TDCSOperReq& head, Json::Value* request);
// Encodes the entity into the request's "entity"."data" and sends the
// request on the conference session.
uint32_t SendDrawEntity(const Json::Value& entity, Json::Value* request);

// The encoding chain alone: compact text, zlib, Base64. false (error
// logged) when compressing fails or the result is over
// kDcsEntityMaxCompressed.
bool EncodeEntityData(const Json::Value& entity, std::string* base64);

}  // namespace DcsAdp

// The body of "entity"."data" back to the entity text: Base64 (characters
// outside the alphabet skipped), then inflated to at most kDcsEntityMaxText
// bytes. false (logged) when it does not inflate or is longer.
bool UncompressEntityData(const std::string& base64, std::string* text);

// Ev_MT_DCS_Oper_Cmd: the writer for body 0's `oper` with body 1 as its
// record; nothing without the bodies it needs or for an `oper` over 22.
void DispatchWbOper(const CMtMsg& msg);

// "DCS_MT_DRAWENTITY_NTF" (code 43) and "DCS_MT_DRAWENTITY_RSP" (42): the
// entity read into its record and posted as Ev_MT_DCS_Oper_Ntf / _Rsp.
void OnDCSAdpDrawEntityResult(uint32_t code, const Json::Value& root);
