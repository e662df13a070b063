#pragma once
// Node wire format and the per-node frame reassembly.
//
// Platform-message frame: a 39-byte big-endian header, then the content and
// the alias. Raw frame: the 7 bytes "quorvan", a u32 payload length and the
// payload. Frames follow each other back to back; the first 11 bytes of a
// frame tell the two apart.

#include <cstdint>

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

struct NodeRx {
  uint8_t abyHead[kWireHeadLen];  // the first bytes of the frame
  uint32_t dwGot;                 // bytes of the current frame held (R)
  uint8_t byKind;                 // kRxKind*
  uint32_t dwBody;                // L + A, or P
  CMessage* pMsg;                 // the block the body is read into
  uint8_t* pbyBody;               // where the body starts in that block
};

enum class RxStep {
  kMore,     // frame incomplete; read NodeRxWant() bytes into NodeRxDst()
  kDone,     // *ppMsg holds the complete message (the caller owns it)
  kBadFrame, // the header or length is not acceptable; close the node
  kNoMem,    // no block for the body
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
