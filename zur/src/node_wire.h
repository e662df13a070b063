#pragma once
// Node wire format and the per-node frame reassembly.
//
// Platform-message frame: a 39-byte big-endian header, then the content and
// the alias. Raw frame: the 7 bytes "quorvan", a u32 payload length and the
// payload. Frames follow each other back to back; the first 11 bytes of a
// frame tell the two apart.

#include <cstdint>

#include "zur/node.h"

struct CMessage;

constexpr uint32_t kWireHeadLen = 39;
constexpr uint32_t kRawHeadLen = 11;
constexpr uint32_t kRawMagicLen = 7;
extern const uint8_t kRawMagic[kRawMagicLen];

// A u32 position followed by the bytes it walks over.
struct ByteCursor {
  uint32_t pos;
  uint8_t* bytes;
};

// Writes the 39 header bytes of pMsg at the cursor and advances it.
void MsgHeadToWire(const CMessage* pMsg, ByteCursor* pCur);
// Reads 39 header bytes into pMsg (content and alias pointers null, reply
// pointer null) and advances the cursor.
void MsgHeadFromWire(CMessage* pMsg, ByteCursor* pCur);

// Writes the 11-byte raw frame head for a payload of dwLen bytes.
void RawHeadToWire(uint32_t dwLen, uint8_t* pOut);

// Receive state of one node: nothing -> start (< 11 bytes) -> platform header
// (< 39) -> platform body -> delivered, or start -> raw body -> delivered.
enum : uint8_t { kRxKindNone = 0, kRxKindPlatform = 1, kRxKindRaw = 2 };

// What a peer may make this process hold for frames it has not finished:
// - one node holds at most one half-received frame, whose body is at most
//   kNodeRxPendingMax bytes (a longer announced frame closes the node);
// - the body's block grows with the bytes that came (first kRxFirstBlock
//   bytes, then doubling up to the announced size), so a header alone costs
//   no more than its own bytes;
// - all half-received frames of the process together hold at most the
//   pending budget (NodeRxSetBudget); a node whose frame would need more is
//   closed;
// - a frame that gets no byte for kNodeRxStallMs closes its node (the
//   heartbeat scan checks it once a second).
constexpr uint32_t kNodeRxPendingMax = ZUR_RAW_FRAME_MAX;
constexpr uint32_t kRxFirstBlock = 16384;
constexpr uint64_t kNodeRxBudgetDefault = 64ull * 1024 * 1024;
constexpr uint32_t kNodeRxStallMs = 10000;

struct NodeRx {
  uint8_t abyHead[kWireHeadLen];  // the first bytes of the frame
  uint32_t dwGot;                 // bytes of the current frame held (R)
  uint8_t byKind;                 // kRxKind*
  uint32_t dwBody;                // L + A, or P
  CMessage* pMsg;                 // the block the body is read into
  uint8_t* pbyBody;               // where the body starts in that block
  uint32_t dwCap;                 // body bytes that block holds (counted in the budget)
};

enum class RxStep {
  kMore,      // frame incomplete; read NodeRxWant() bytes into NodeRxDst()
  kDone,      // *ppMsg holds the complete message (the caller owns it)
  kBadFrame,  // the header or length is not acceptable; close the node
  kNoMem,     // no block for the body
  kOverBudget,  // the process holds its budget of half-received frames
};

// Bytes still missing for the current step (never 0 while a frame is open).
uint32_t NodeRxWant(const NodeRx* pRx);
// Where those bytes go.
uint8_t* NodeRxDst(NodeRx* pRx);
// Accounts dwLen bytes just stored at NodeRxDst(). On kDone the state is back
// to "nothing" and *ppMsg is the message (srcnode/dstnode as on the wire for
// platform messages; the caller sets them). On kBadFrame *pszWhy says why.
RxStep NodeRxAdvance(NodeRx* pRx, uint32_t dwLen, CMessage** ppMsg, const char** pszWhy);
// Drops a half-received frame and its block.
void NodeRxReset(NodeRx* pRx);
// Whether a frame is open (bytes held or a block allocated).
bool NodeRxBusy(const NodeRx* pRx);

// The process-wide budget of half-received frames (bytes of body blocks), and
// what they hold now.
void NodeRxSetBudget(uint64_t qwBytes);
uint64_t NodeRxBudget();
uint64_t NodeRxHeld();
