#pragma once
// The port multiplexer "socket_port_mux". A port works in one of two modes,
// fixed by its first channel: without endpoint (channels added with a zero
// remote port: every datagram on the port goes to one channel set) or with
// endpoint (channels added with a full remote address: datagrams are
// assigned by their source address through a 32-bucket hash table, so
// several remote endpoints share the port).

#include "source/transport/mnet_net_mux.h"

#define PMUX_HASH_BUCKETS 32u

// Registers the port multiplexer (idempotent): 0, -4 when the instance-list
// mutex cannot be made, or the registration's code.
s32 port_multiplex_init();
// The hash of a key's bytes (the bucket is this modulo the bucket count): a
// SuperFastHash variant starting from 0; 0 for an empty or missing key.
u32 pmux_hash_value(const u8* key, s32 len);
// True when the packet's second data byte marks RTCP (192, 195, 200 to 207).
BOOL32 pmux_is_rtcp(const u8* data, s32 len);
