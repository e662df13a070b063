#pragma once
// The chat object's map as rows (mtchat_ntf.cpp): one row per registered
// name, in registration order. A row says how the first datum is made from
// the bodies, which body becomes the second datum through which converter
// (and which other one when the error code or the record chooses), how many
// bodies must be present, and the row's log line. Private to the chat
// object, its tests and its fuzz target.

#include <cstdint>
#include <span>
#include <typeinfo>

namespace mtchat {

// How the first datum is made.
enum class First : uint8_t {
  kC,             // TImComm_Api: dwErrID = b0, dwHandle = b1 (TU32); 280
  kH,             // TImComm_Api: dwHandle = b0 (TU32); 280
  kV,             // the TU32 value of b0 alone; 4
  kZ,             // 280 zero bytes (b0 present, not read)
  kErrBool,       // TImComm_Api: dwErrID = b0 (TBOOL32, 0 or 1)
  kErrU32,        // TImComm_Api: dwErrID = b0 (TU32)
  kRest,          // TRestErrorInfo_Api from b0 (TRestErrorInfo); 292
  kMemberBatch,   // TChatroomMemberCacheList_Api from b0, kinds from eventid; 9284
  kPushedStates,  // TDeviceOnlineStateCacheList_Api from b0; 2524
  kFileOverflow,  // TImOfflineFileMsgOverflow_Api from b0..b3; 1100
  kSwallow,       // registered, no event
};

// The type of the body that fills dwParam.
enum class Param : uint8_t { kNone, kU32, kBool };

// How the second datum is chosen.
enum class Pick : uint8_t {
  kOne,          // always `ok`
  kByError,      // `ok` when the error code (b0) is 0, else `alt` (same body)
  kByErrorZero,  // `ok` when the error code is 0, else 136 zero bytes (the body present all the same)
  kByErrorId,    // `ok` when b0's errorid is 1000, else `alt`
  kOnlyOnError,  // as kOne, but no event when the error code is 0
  kSelfDef,      // TImSelfDef_Api: its info part from b2 (`ok`), its picture part from b3 (`alt`)
  kText257,      // a 257-byte text buffer holding the text of the body
  kOfflineMsg,   // no second datum; achParam = the text of b1
};

// A converter of one record into one API struct.
struct Conv {
  const char* record = nullptr;  // full type name; null: no second datum
  int (*fn)(const void* src, void* dst) = nullptr;
  uint32_t size = 0;
  const std::type_info* type = nullptr;  // the record's class
};

// The row's log line (mtchat_ntf.cpp writes them).
enum class Log : uint8_t {
  kNone,
  kLogin,
  kGroupErr,
  kGroupPage,
  kSubGroupPage,
  kGroupFin,
  kSubGroupFin,
  kMemberPage,
  kOnlineChange,
  kOnlinePage,
  kOnlineExPage,
  kUsersExPage,
  kP2PRsp,
  kP2PNtf,
  kP2PInstant,
  kMultiCreate,
  kDisconnected,
  kUsersPage,
  kCharState,
  kFileOverflow,
};

struct Row {
  const char* name;
  uint32_t event;  // 0: none (swallowed)
  First first;
  int8_t paramBody;  // the body of dwParam, or -1
  Param param;
  int8_t secondBody;  // the body of the second datum, or -1
  Conv ok;
  Conv alt;
  Pick pick;
  uint8_t need;  // bodies 0..need-1 must be present (whatever their records)
  Log log;
};

// The 115 rows in registration order.
std::span<const Row> Rows();
// The row of a name, or null.
const Row* FindRow(const char* name, size_t len);

// The stack of the task that runs the handlers (the API application's).
inline constexpr size_t kApiTaskStack = 409600;

}  // namespace mtchat
