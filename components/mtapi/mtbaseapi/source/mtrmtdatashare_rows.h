#pragma once
// The remote data share's update handlers as rows of one table (generated
// from tables/rmtcache.tsv into kRmtCacheRows) and the routine that runs a
// row: most handlers are the one line
//
//   uint32_t CMtRmtDataShare::OnMTUCfg(CMtMsg* msg, uint32_t, uint32_t) {
//     return RmtCacheUpdate(*this, kRmtCacheRows[kRmtRow_OnMTUCfg], msg); }
//
// A row names its messages with their events, the record body 0 must be,
// where its item lies in TMtRmtCache and how the record reaches it (a
// type-erased converter, the record's `value`, or a partial copy of some
// fields). Records are reached by name only: no schema header here.

#include <cstddef>
#include <cstdint>

class CMtMsg;
class CMtRmtDataShare;

// One bound name and the event it posts (0: none).
struct TRmtName {
  const char* name;
  uint32_t event;
};

// How the body reaches the item.
enum class RmtMode : uint8_t {
  kConv,    // the row's converter over the item
  kValue,   // the record's `value` into a scalar or a text item
  kFields,  // a partial copy: the row's fields, the rest of the item kept
  kHand,    // written by hand (the row only names the handler and its item)
  kStub,    // reads nothing, changes nothing, posts nothing: 1
};

// The width a value or field takes in the item.
enum class RmtFt : uint8_t {
  kU32,  // 32 bits
  kS32,  // signed 32 bits
  kU16,  // the low 16 bits
  kU8,   // the low 8 bits
  kB32,  // BOOL32: 0 or 1
  kStr,  // char[size]: at most size-1 characters and a zero
};

// A field of a partial copy.
struct TRmtField {
  const char* name;  // the record's field
  RmtFt type;
  uint16_t offset;   // in the item
  uint16_t size;     // bytes (a text's capacity with its zero)
};

using TRmtConvFn = int (*)(const void* src, void* dst);

struct TRmtCacheRow {
  const char* handler;     // "OnMTUCfg" (its log lines' name)
  const TRmtName* names;   // in the order they are compared
  uint8_t nNames;
  const char* record;      // full schema name body 0 must have; null: any
  RmtMode mode;
  TRmtConvFn conv;         // kConv
  RmtFt value;             // kValue: the item's width
  const TRmtField* fields; // kFields
  uint8_t nFields;
  uint32_t offset;         // the item in TMtRmtCache
  uint32_t size;           // its bytes
  bool cached;             // false: the handler keeps nothing
  uint32_t len;            // bytes posted as the first payload
  const char* log;         // a line after the update ("%s": body 0, redacted); null
};

enum ERmtCacheRow : uint32_t {
#include "mtrmtdatashare_rowids.inc"
};

extern const TRmtCacheRow* const kRmtCacheRows;
extern const uint32_t kRmtCacheRowCount;
// Names RegMsgHandlers binds.
extern const uint32_t kRmtRouteCount;

// The event of the message's name among the row's names: false when none
// matches (exact, whole name). A row of one name always matches.
bool RmtEventOf(const TRmtCacheRow& row, const CMtMsg& msg, uint32_t* event);

class IMtObject;
// The event of the message's name among the row's names posted with one
// payload; 1 (nothing posted) when no name matches.
uint32_t RmtPostNamed(const IMtObject& obj, const TRmtCacheRow& row, const CMtMsg& msg, const void* payload,
                      uint32_t len);

// The whole pattern of a generated row: body 0 of the row's record (none, or
// another type: 0, nothing changed), the item updated under the object lock,
// the lock given back, the row's log line, then the event of the message's
// name posted with the cached item (1 when no name matches). The stub: 1.
uint32_t RmtCacheUpdate(CMtRmtDataShare& share, const TRmtCacheRow& row, CMtMsg* msg);

struct TMtRmtCache;
// The start values: scalars (Init) and the leading 32-bit members of struct
// items (the constructor).
void RmtCacheScalarStarts(TMtRmtCache& cache);
void RmtCacheStructStarts(TMtRmtCache& cache);
