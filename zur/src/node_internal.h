#pragma once
// Hooks of the node layer for the rest of the platform (post path, start-up).

#include <cstdint>

#include "zur/node.h"

struct CMessage;

// Hands a message block whose destination node is not 0 to the dispatch task,
// which writes it to the node's socket (the post path's node hook).
// 0 queued (the block is taken); 1 node not registered; 2 refused (queue
// full for 2000 ms, raw frame above ZUR_RAW_FRAME_MAX, dispatch not running;
// logged). On 1 and 2 the block stays with the caller.
int NodeMsgPost(uint32_t dwNode, CMessage* pMsg);

// The application that receives raw frames posted to node 0 (ZurPostRaw);
// 0 = none. Set by ZurSetNodeAppId(0, app).
uint16_t NodeDefaultRawAppGet();

// Registration of a connected socket as a node (also used by proxy
// connections). 1 and *pdwNode, or 0 (the caller then closes the socket).
// bAccepted marks a connection taken on one of this process's listening
// nodes: it reaches only the applications open to remote nodes.
int Regist(int nSock, uint32_t* pdwNode, uint16_t wHb, uint8_t byHbNum, uint16_t wAppId,
           TZurNetAddr tPeer, bool bAccepted = false);
// Tells the registered (application, instance) pairs (ZUR_DISCONNECT), closes
// the socket and frees the entry. 1 done; 0 for a bad or free node, or while
// another unregistration of the node is still telling its pairs.
int NodeUnRegist(uint32_t dwNode, uint8_t byReason);
// 1 and the socket of a registered node, else 0.
int NodeSockGet(uint32_t dwNode, int32_t* pnSock);
// Node count N (0 before NodePoolInit).
uint32_t NodeNumGet();

// The SOCKS5 dialogue on a connected socket to the proxy, what the connect
// functions of zur/socks5.h run after connecting (the socket stays open
// either way; the caller closes it on 0):
// - the method greeting and, when the proxy picks it, the user name and
//   password (the record's fields as ZurNetConnectToSock5Proxy checked
//   them); 1 authenticated;
// - CONNECT for dest and its reply (any bound address type); 1 connected.
struct TZurNetSock5Proxy;
int Sock5Authenticate(int nSock, const TZurNetSock5Proxy* ptProxy, uint32_t dwTimeoutMs);
int Sock5ConnectCommand(int nSock, const TZurNetAddr& tDest, uint32_t dwTimeoutMs);

struct iovec;
// Writes a gather list (at most 10 pieces) completely: partial sends go on
// from the byte reached, EINTR repeats, other errors use one of 3 tries.
// 1 all sent, 0 failure (errno kept).
int ZurSockSendMsg(int nSock, const iovec* ptList, int nCnt, uint32_t dwTotal,
                   uint64_t qwStartTick, uint32_t dwNode);
int ZurSockSend(int nSock, const void* pBuf, uint32_t dwLen, uint64_t qwStartTick,
                uint32_t dwNode);
// One recv: 1 and the length when bytes arrived, 0 on end of stream or error.
int ZurSockRecv(int nSock, void* pBuf, uint32_t dwSize, int32_t* pnLen);

// Dispatch counters and state (diagnostics and tests).
void DispatchCounters(uint32_t* pdwIncome, uint32_t* pdwProcessed, uint32_t* pdwTop);
bool DispatchRunning();
// For the status dumps: the node of the last post, the queue capacity and the
// longest frame send in 10 ms ticks (null pointers are skipped).
void DispatchShowValues(uint32_t* pdwCurNode, uint32_t* pdwMaxMsgWaiting,
                        uint64_t* pqwMaxSendTicks);
bool PostDaemonRunning();
