#pragma once
// The data share's row tables and the generic routines that serve them.
//
// Every setter and every notification handler of IMtDataShare is one row of
// a constexpr table (generated from tables/datashare.tsv) and a one-line
// call of the routine of its shape:
//
//   uint32_t IMtDataShare::SetMTUCfgCmd(uint32_t a0) {
//     const void* const args[] = {&a0}; return ShareSetPost(*this, kShareSetRows[3], args); }
//   uint32_t IMtDataShare::OnSetMTUCfg_Ntf(CMtMsg* m, uint32_t, uint32_t) {
//     return ShareNtfPost(*this, kShareNtfRows[1], m); }
//
// A setter's arguments reach the routine as an array of addresses (a pointer
// argument as itself); the row says where each record field comes from. Records
// are made by their full schema name, converters are called through their
// type-erased form, so nothing here needs a schema header.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

class CMtMsg;

// How a field of a record is filled from an argument (setters) or laid out in
// the observer's payload (notifications).
enum class ShareFt : uint8_t {
  kU32,      // 32-bit number
  kS32,      // signed 32-bit number
  kU16,      // low 16 bits
  kU8,       // low 8 bits
  kB32,      // BOOL32: non-zero is true / 0 or 1
  kNz32,     // a number's "is not 0" as BOOL32 (notifications)
  kSoftB32,  // BOOL32 of a body that may be absent: then 1 for a name with "Soft"
  kStr,      // char[size]: at most size-1 characters, zero-terminated
  kCStr,     // a zero-terminated text argument (setters)
  kBytes,    // at most size bytes; the count is the number field before it
  kB64,      // char[size] as Base64 text in a bytes (setter) or text (notification) field
  kSkip,     // a place left zero (notifications)
  kConv,     // the body is filled by the row's converter from the argument (setters) /
             // converted into the payload (notifications; arg 1: the second converter)
  kListCheck,  // an 8-bit list count at offset: 0 refuses the post; at most size entries logged
};

struct ShareField {
  uint8_t body;      // body index
  ShareFt type;
  uint8_t arg;       // argument index (setters)
  uint16_t offset;   // in the argument (setters) or the payload (notifications)
  uint16_t size;     // width in bytes; the capacity of texts and byte fields
  const char* name;  // the record's field; null for kConv / kSkip
};

// Type-erased converter: (API struct or record, record or API struct).
using ShareConvFn = int (*)(const void* src, void* dst);

// One value of a log line.
enum class ShareLa : uint8_t {
  kField,    // a field of a body's record after filling (number or text)
  kIp4,      // an IPv4 field as four numbers from the lowest byte
  kText,     // a body's record in redacted text form
  kCount,    // the number of entries of a repeated field
  kPayload,  // the n-th 32-bit value of the notification's payload (body = n)
  kLength,   // the length of a text or bytes field
  kArgText,  // a setter's char[size] argument text: argument body, at offset, of size
};
struct ShareLogArg {
  ShareLa kind;
  uint8_t body;
  const char* field;
  uint16_t offset = 0;
  uint16_t size = 0;
};
enum class ShareLw : uint8_t { kBefore, kEntry, kPre, kPost };
struct ShareLogLine {
  ShareLw when;
  const char* module;
  const char* text;  // the line's format, "%d"/"%s"/"%x" filled from args
  const ShareLogArg* args;
  uint8_t nArgs;
};

struct ShareSetRow {
  const char* op;       // "SetMTUCfgCmd"
  const char* command;  // the message posted
  const char* const* records;  // body records, in order
  uint8_t nBodies;
  ShareConvFn conv;  // Api2Pb_ converter of the kConv field, or null
  const ShareField* fields;
  uint8_t nFields;
  uint8_t fail;  // result of a refused argument
  const ShareLogLine* logs;
  uint8_t nLogs;
  const char* owner = nullptr;  // the class its log lines name; null: IMtDataShare
};

enum class SharePk : uint8_t {
  kRecord,  // the converter's API struct (payloadSize bytes)
  kFields,  // laid out by the fields
  kBuffer,  // the observer buffer: the fields' values appended
  kTwo,     // laid out by the fields, posted as two payloads: the first field (or
            // the bytes before cut), the rest
};

struct ShareNtfRow {
  const char* name;             // the notification handled
  const char* const* records;   // the record each body must be; "" = any
  uint8_t nBodies;              // bodies needed
  ShareConvFn conv;             // Pb2Api_ converter of body 0, or null
  const char* convRecord;       // the record the converter reads (checked)
  uint32_t payloadSize;
  SharePk payload;
  const ShareField* fields;
  uint8_t nFields;
  uint32_t event;
  const char* altName;  // a shared handler's second name, or null
  uint32_t altEvent;
  const ShareLogLine* logs;
  uint8_t nLogs;
  // A second converter: the kConv fields whose arg is 1 use it (its body
  // must be convRecord2).
  ShareConvFn conv2 = nullptr;
  const char* convRecord2 = nullptr;
  uint32_t cut = 0;  // kTwo: where the second payload begins; 0: the second field's offset
};

// Builds the row's bodies from the arguments, posts one message on the
// session part and answers the post's result (or the row's fail result when
// an argument is refused).
uint32_t ShareSetPost(const IMtObject& obj, const ShareSetRow& row, const void* const* args);
// Builds the row's payload from the notification and posts its event: 1 when
// handled (0 for a missing or mistyped body; the buffer form answers the post).
// A payload of no bytes is posted as two absent buffers of length 0.
uint32_t ShareNtfPost(const IMtObject& obj, const ShareNtfRow& row, CMtMsg* msg);
// The telnet/FTP account: two Base64 texts (the setter's form) or one
// account record (the stack's form).
uint32_t ShareNtfAccount(const IMtObject& obj, const ShareNtfRow& row, CMtMsg* msg);

// Payloads larger than this are built on the heap: the API task's stack
// holds 409,600 bytes and some items (banner lists, video matrices) are
// larger than half of it.
inline constexpr uint32_t kShareStackPayloadMax = 16384;
