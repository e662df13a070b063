#pragma once
// Message posting: to an application of this process or, when the
// destination node is not 0, to a node.

#include <atomic>
#include <cstdint>

#include "zur/message.h"

// Results of the synchronous sends.
enum : int {
  ZUR_SEND_OK = 0,
  ZUR_SEND_FAIL = 1,      // the post failed
  ZUR_SEND_TIMEOUT = 3,   // no reply in time
  ZUR_SEND_TOOLONG = 4,   // the reply does not fit the buffer
  ZUR_SEND_EMPTY = 9,     // empty reply although a buffer was given
};

// Post an ordinary message (type 0), refusing it when the mailbox is full. 0 posted, 1 not.
[[nodiscard]] int ZurPost(uint32_t dstId, uint16_t event, const void* content, uint16_t len, uint32_t dstNode,
            uint32_t srcId, uint32_t srcNode, uint32_t timeoutMs);
// The post core: dropWhenFull refuses a post that would fill the mailbox; type is
// one of ZUR_MSGTYPE_* (low 8 bits used). 0 posted, 1 not.
[[nodiscard]] int ZurPostMsg(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
               uint32_t dstNode, uint32_t srcId, uint32_t srcNode, bool dropWhenFull,
               uint8_t type, uint32_t timeoutMs);
[[nodiscard]] int ZurPostByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                   const void* content, uint16_t len, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode, uint32_t timeoutMs);
[[nodiscard]] int ZurPostMsgByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint32_t dstNode,
                      uint16_t event, const void* content, uint16_t len, uint32_t srcId,
                      uint32_t srcNode, bool dropWhenFull, uint8_t type, uint32_t timeoutMs);
// A raw frame (type 6) to a node, or with node 0 to the default raw application.
[[nodiscard]] int ZurPostRaw(int32_t node, const void* content, uint32_t len);

// Synchronous send from outside any application (one at a time in the
// process). Results ZUR_SEND_*. A time-out of 0 looks once.
[[nodiscard]] int ZurSend(uint32_t dstId, uint16_t event, const void* content, uint16_t len, uint32_t dstNode,
            uint32_t srcId, uint32_t srcNode, void* replyBuf, uint16_t replyBufSize,
            uint16_t* replyLen, uint16_t timeoutMs);
[[nodiscard]] int ZurSendByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                   const void* content, uint16_t len, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode, void* replyBuf, uint16_t replyBufSize, uint16_t* replyLen,
                   uint16_t timeoutMs);

// Write and read descriptors of an application's mailbox; 0 when there is none.
int ZurAppMailboxFd(uint16_t appId);
int ZurAppMailboxRcvFd(uint16_t appId);

// Message trace: 0 written; 5 no output chosen or dump failed; 1 no message;
// 3 no memory; 4 caption formatting failed; 6 the log refused it.
int ZurMsgTrace(bool screen, bool file, const CMessage* msg, const char* caption, ...)
    __attribute__((format(printf, 4, 5)));
// Dumps a message into buf; the number of characters written (0 for a length
// of 0 or less or of 16001 and more).
int MsgDump2Buf(char* buf, int32_t bufLen, const CMessage* msg);
// Nonzero: dumps show up to 3136 content bytes; zero: 160.
void ZurMsgDumpSet(int32_t on);

// Header byte order for the node wire (the u32 and u16 fields, in place).
void MsgHeadHton(CMessage* msg);
void MsgHeadNtoh(CMessage* msg);

// Global post counters.
extern std::atomic<uint32_t> dwGloFailPostNode;  // posts to a node not registered
extern std::atomic<uint32_t> dwGloFailPostApp;   // posts to an application that does not exist
extern std::atomic<uint32_t> dwGloFailDispNode;  // queued messages the dispatch found without node
// Messages dropped for an application (full or failing mailbox); 0 for ids outside 1..4096.
uint32_t ZurAppDropCount(uint16_t appId);
