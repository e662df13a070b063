#pragma once
// The result rows the packages' objects share: every answer of the REST
// side that follows one of four patterns is one row of a constexpr table
// (generated from a package's tables/<pkg>/handlers_*.tsv, api "E", "E!",
// "D" or "F") and a one-line handler:
//
//   uint32_t IMtMeetingCtrl::OnRestStopConference_Rsp(CMtMsg* m, uint32_t, uint32_t) {
//     return MtResultPost(*this, kCMtMeetingCtrlRslt[7], m); }
//
// A package's own mtapi_result_rows.h (the name the generated rows include)
// includes this header and adds its log module (mtrslt::kModule) for its
// hand-written handlers.
//
// E  an error result: body 0 (mt.TRestErrorInfo) is the first datum, the
//    second is read from body 1 only when the error id is 1000 (success) and
//    stays all zero (a text: one zero byte) otherwise; "E!" reads it always.
// D  data: datum i from body i, every body needed.
// F  the end of a paged result: no body read, no data posted.
// A text datum (T) is the text with its terminating zero; an empty text is
// one zero byte.
//
// A body a row needs that is missing (or of another record) posts nothing
// and answers 0; a posted event answers 1. A struct datum is allocated once
// per message on the heap, zeroed there, filled, posted and freed: the
// largest (a meeting's details) are megabytes and never touch a stack.
// The packages' hand-written handlers share the helpers below.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mtapi/mtapi_imtobject.h"

class CMtMsg;
struct TRestErrorInfo_Api;
namespace google::protobuf {
class Message;
}

enum class MtRsltKind : uint8_t {
  kError,        // E
  kErrorAlways,  // E!: the data bodies read whatever the error id
  kData,         // D
  kFinal,        // F
};

enum class MtRsltDt : uint8_t {
  kNone,   // no datum (null, length 0)
  kError,  // TRestErrorInfo_Api (292 bytes) from body 0
  kPair,   // TMgErrKeyPair_Api (296 bytes) from body 0, its key 0
  kConv,   // the converter's struct (size bytes)
  kU32,    // the value of a mt.TU32 body, or of a mt.TBOOL32 body as 0 or 1
  kText,   // the text of a mt.TString body with its terminating zero
  kStr,    // char[size] from a mt.TString body: at most size - 1 bytes and a zero
};

// Type-erased converter: (record, API struct).
using MtRsltConvFn = int (*)(const void* src, void* dst);

struct MtRsltDatum {
  MtRsltDt type = MtRsltDt::kNone;
  uint32_t size = 0;                // kConv: the struct's bytes; kStr: the width
  MtRsltConvFn conv = nullptr;      // kConv
  const char* record = nullptr;     // the record its body must be (kConv, kU32: "mt.TU32"...)
};

enum class MtRsltLw : uint8_t {
  kEntry,        // before anything is looked at
  kPre,          // after the data are filled, before the post
  kPost,         // after the post
  kScreenEntry,  // on the platform console only, before anything is looked at
  kScreenPre,    // on the platform console only, before the post
};
struct MtRsltLog {
  MtRsltLw when;
  const char* text;  // written as it stands
};

struct MtResultRow {
  const char* name;  // the message handled (for the readers of the table)
  MtRsltKind kind;
  MtRsltDatum first;
  MtRsltDatum second;
  uint32_t event;
  const char* module = nullptr;  // the log module of the log lines (a row with lines names one)
  const MtRsltLog* logs = nullptr;
  uint8_t nLogs = 0;
};

// Serves one row: 1 when the event was posted, 0 when a needed body is
// missing (nothing posted).
uint32_t MtResultPost(const IMtObject& obj, const MtResultRow& row, CMtMsg* msg);

// Serves the row whose name is the received message's (exact, case
// sensitive), else the row `fallback` (an index into rows).
uint32_t MtResultPostByName(const IMtObject& obj, const MtResultRow* rows, uint32_t count, uint32_t fallback,
                            CMtMsg* msg);

// ---- what the hand-written handlers share

namespace mtrslt {

inline constexpr uint32_t kSuccess = 1000;  // the REST side's error id of success

// Body i if it is the record `record` (full name); else null.
const google::protobuf::Message* Body(const CMtMsg* msg, uint32_t i, const char* record);
// Body 0 converted into `out` (zeroed by the caller); false when missing.
bool Error(const CMtMsg* msg, TRestErrorInfo_Api* out);
// A mt.TU32 (or mt.TBOOL32, as 0 or 1) body's value; false when missing.
bool U32(const CMtMsg* msg, uint32_t i, uint32_t* out);
// A mt.TString body's text; false when missing.
bool Text(const CMtMsg* msg, uint32_t i, std::string* out);
// text into char[width]: at most width - 1 bytes and a zero.
void PutText(char* dst, size_t width, const std::string& text);
// A record's text form for a log line, its secrets masked (DescribeRecord).
std::string Describe(const google::protobuf::Message& record);

// One zeroed struct on the heap for one message: calloc'ed once (never
// zeroed a second time), freed when it goes out of scope.
template <class T>
class HeapStruct {
 public:
  HeapStruct() : p_(static_cast<T*>(std::calloc(1, sizeof(T)))) {}
  ~HeapStruct() { std::free(p_); }
  HeapStruct(const HeapStruct&) = delete;
  HeapStruct& operator=(const HeapStruct&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // Frees the struct now (a handler that gives up early).
  void reset() {
    std::free(p_);
    p_ = nullptr;
  }

 private:
  T* p_;
};

// n zeroed bytes on the heap for one message, freed when out of scope.
class HeapBytes {
 public:
  explicit HeapBytes(size_t n) : p_(std::calloc(1, n ? n : 1)) {}
  ~HeapBytes() { std::free(p_); }
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  void* get() const { return p_; }

 private:
  void* p_;
};

}  // namespace mtrslt
