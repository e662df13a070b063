#pragma once
// SOCKS5 proxy connections (RFC 1928, user name/password of RFC 1929): a
// node connected through a proxy, and UDP associations on an authenticated
// proxy connection.
//
// The user name and password are the caller's; the platform copies them
// only into the authentication request and never into a log line.

#include <cstdint>

#include "zur/node.h"

constexpr uint32_t kZurSock5NameMax = 64;  // characters of a user name or password

// SOCKS5 method codes.
enum : uint8_t {
  ZUR_SOCK5_NO_AUTH = 0,
  ZUR_SOCK5_USER_PASS = 2,
  ZUR_SOCK5_NO_METHOD = 0xFF,
};

// Proxy record, address form.
struct TZurNetSock5Proxy {
  TZurNetAddr tProxyAddr;  // IPv4 or IPv6 with port
  uint8_t byAuthNum;       // methods offered, 1..255
  uint8_t abyAuthMethod[255];
  char achUserName[kZurSock5NameMax + 1];
  char achPassword[kZurSock5NameMax + 1];
};

// Proxy record, IPv4 form.
struct TZurSock5Proxy {
  uint32_t dwProxyIp;    // network order
  uint16_t wProxyPort;   // host order
  uint8_t byAuthNum;
  uint8_t abyAuthMethod[255];
  char achUserName[kZurSock5NameMax + 1];
  char achPassword[kZurSock5NameMax + 1];
};

// An authenticated socket to the proxy, or -1.
int ZurNetConnectToSock5Proxy(const TZurNetSock5Proxy* ptProxy, uint32_t dwTimeoutMs);
int ZurConnectToSock5Proxy(const TZurSock5Proxy* ptProxy, uint32_t dwTimeoutMs);

// A node through the proxy to tDest; the node id, or 0.
uint32_t ZurNetConnectTcpNodeThroughSock5Proxy(const TZurNetSock5Proxy* ptProxy, uint16_t wHb,
                                               uint8_t byHbNum, uint32_t dwTimeoutMs,
                                               uint32_t dwReserved1, uint32_t dwReserved2,
                                               TZurNetAddr tDest);
// dwDestIp in network order, wDestPort in host order.
uint32_t ZurConnectTcpNodeThroughSock5Proxy(const TZurSock5Proxy* ptProxy, uint32_t dwDestIp,
                                            uint16_t wDestPort, uint16_t wHb, uint8_t byHbNum,
                                            uint32_t dwTimeoutMs);

// UDP ASSOCIATE on a socket of ZurNetConnectToSock5Proxy. 1 associated (the
// relay address stored when ptRelay is given), 0 failed (socket left open).
int ZurNetUdpAssociateThroughSock5Proxy(int32_t nSock, TZurNetAddr* ptRelay, uint32_t dwTimeoutMs,
                                        TZurNetAddr tClient);
// Client and relay IPv4 in network order, ports in host order; the outs are
// set when the relay address is IPv4.
int ZurUdpAssociateThroughSock5Proxy(int32_t nSock, uint32_t dwClientIp, uint16_t wClientPort,
                                     uint32_t* pdwRelayIp, uint16_t* pwRelayPort,
                                     uint32_t dwTimeoutMs);

// 0 for -1; else closes the socket and returns 1.
int ZurDisconnectFromSock5Proxy(int32_t nSock);
