#pragma once
// The platform message: one memory-pool block holding this header, then the
// content bytes and, for alias messages, the alias bytes.

#include <cstdint>

// Message types (CMessage::type).
enum : uint16_t {
  ZUR_MSGTYPE_ASYNC = 0,         // asynchronous post
  ZUR_MSGTYPE_SYNC = 1,          // synchronous send from an instance
  ZUR_MSGTYPE_SYNCACK = 2,       // reply to type 1
  ZUR_MSGTYPE_GSYNC = 3,         // synchronous send from outside any application
  ZUR_MSGTYPE_GSYNCACK = 4,      // reply to type 3 that came from another node
  ZUR_MSGTYPE_TIMERACK = 5,      // timer expiry
  ZUR_MSGTYPE_RAW = 6,           // raw frame, handed to the application's raw callback
};

// Platform event numbers.
enum : uint16_t {
  ZUR_CONFIRM = 255,
  ZUR_POWERON = 256,
  ZUR_SWITCHMASTER = 257,
  ZUR_SWITCHSLAVE = 258,
  ZUR_OVERFLOW = 259,         // no idle instance took a message sent to instance 0
  ZUR_EXCEPTION_IND = 260,
  ZUR_INSNOTEXIST = 261,
  ZUR_DISCONNECT = 262,       // a node went down; content: u32 node id
  ZUR_BROADCASTACK = 263,     // answer to a message for instance 0xFFFE
  ZUR_NODECLOSE = 264,
  ZUR_NETBRAECHO = 265,       // node heartbeat
  ZUR_NETBRAECHOACK = 272,
  ZUR_QUIT = 288,             // ends an application task
  ZUR_NETSTATEST = 289,
  ZUR_NETSTATESTACK = 290,
  ZUR_APPCONN_ACK = 291,      // answer to the connection test (instance 0xFFFD)
};

// Event of the reply to a synchronous message (types 2 and 4).
constexpr uint16_t ZUR_SYNCACK_EVENT = 60001;
// Timer id that guards an instance's synchronous send.
constexpr uint16_t ZUR_SYNC_TIMER_ID = 10000;

// Largest content of one message.
constexpr uint32_t ZUR_MAX_MSG_LEN = 0xFFFF;

struct CMessage {
  uint32_t srcnode;      // node it came from, 0 = this process (type 6: frame length)
  uint32_t dstnode;      // node it goes to, 0 = this process (type 6: node or parameter)
  uint32_t dstid;        // application << 16 | instance number
  uint32_t srcid;        // sender's instance id, 0 for timers
  uint16_t type;         // ZUR_MSGTYPE_*
  uint16_t event;
  uint16_t length;       // content length in bytes
  uint8_t* content;      // into the same block, null when length is 0
  uint8_t* output;       // reply data attached by CInstance::reply (owned by the message)
  uint16_t outlen;       // reply length
  // Request tag: set on synchronous requests (types 1 and 3) and echoed by
  // their replies (types 2 and 4), so a late reply to an earlier send is
  // never taken as the reply to a later one. On a timer expiry (type 5): the
  // generation of its timer, so an expiry of a timer killed or set again
  // after it was posted is dropped. 0 on every other message.
  uint16_t synctag;
  uint8_t* dstAlias;     // into the same block, behind the content; null without alias
  uint8_t dstAliasLen;
};
