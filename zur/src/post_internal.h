#pragma once
// Hooks between the post path and the node layer.

#include <cstdint>

struct CMessage;

// Set by the node layer at start (DispatchSysInit). Hands a message block for
// another node to the dispatch task:
//   0  queued (the block now belongs to the node layer);
//   1  node not registered (the block stays with the caller);
//   2  refused by the dispatch (queue full, frame too long, stopping; already
//      logged; the block stays with the caller).
// While no hook is set every post to a node fails as "node not registered".
using ZurNodePostHook = int (*)(uint32_t node, CMessage* msg);
void ZurSetNodePostHook(ZurNodePostHook hook);

// The node layer calls this for a type 4 reply read from a node; the reply is
// taken only when it answers the pending ZurSend (ZurReplyMatches). The
// caller keeps (and frees) the block.
void ZurPostDeliverNodeReply(const CMessage* msg);

// Local delivery of a block built by the node layer (capacity check on):
//   0 written (the block now belongs to the application);
//   1 no such application (dwGloFailPostApp raised);
//   2 mailbox full or write failed (msgdropped and the drop counter raised).
// On 1 and 2 the block stays with the caller.
int ZurPostToAppMailbox(uint16_t appId, CMessage* msg, uint32_t timeoutMs);

// Size of a message block with len content bytes and aliasLen alias bytes;
// content and alias pointers of a block built elsewhere are set by
// ZurMsgBlockFixPointers (from length and dstAliasLen; for a raw frame, type
// 6, from the frame length in srcnode).
uint32_t ZurMsgBlockSize(uint16_t len, uint8_t aliasLen);
void ZurMsgBlockFixPointers(CMessage* msg);
