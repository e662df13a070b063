#pragma once
// The channel multiplexer of a transport instance: several channels share
// one local port, and for every datagram received on it the multiplexer
// names the channels it belongs to. A front end over registered
// implementations; the only one is the port multiplexer "socket_port_mux"
// (trans_port_mux_impl.h).
//
// The front end takes no lock of its own: the transport calls it under its
// instance lock. Results are 0 or a negative code (-1 failure or nothing
// found, -3 bad argument or missing slot, -4 no memory, -6 no
// implementation).

#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/common/mnet_netaddr.h"
#include "source/transport/mnet_netchannel.h"
#include "source/transport/mnet_transport.h"

struct mnet_net_mux_t;

// The creation record the transport builds.
struct mnet_net_mux_cfg_t {
  mnet_netaddr_t local_addr;
  u16 transport_type;
};

// Figures of a multiplexer (all counters since creation).
struct mnet_mux_stats_t {
  u64 foreign_pkts;   // without endpoint: datagrams from a source other than the channel's remote
  u64 unknown_drops;  // datagrams for which no channel was found
};

struct mnet_net_mux_ops_t {
  mnet_net_mux_t* (*create_instance)(mnet_net_mux_cfg_t* cfg);
  s32 (*destroy_instance)(mnet_net_mux_t* mux);
  mnet_net_mux_t* (*find_instance)(mnet_net_mux_cfg_t* cfg);
  s32 (*add_channel)(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
  s32 (*del_channel)(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
  s32 (*find_channels)(mnet_net_mux_t* mux, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 max, s32* count);
  void (*dump)(mnet_net_mux_t* mux);
  // The remote of a channel added without endpoint (raw_addr null clears it).
  s32 (*set_remote)(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
  s32 (*get_stats)(mnet_net_mux_t* mux, mnet_mux_stats_t* out);
};

struct mnet_net_mux_t {
  const char* name;  // the implementation's name; unset in instances
  s32 port;          // local port of an instance; -1 in the implementation record
  mnet_trans_link_t link;
  s32 refcount;          // atomic; 1 once an instance is made
  mnet_pkt_t* recv_pkt;  // the transport's receive packet
  mnet_transport_t* transport;
  mnet_net_mux_ops_t ops;
  mnet_net_mux_cfg_t cfg;
};

// The channel set of one remote endpoint (or of the whole port without
// endpoint); each member null when unused.
struct mnet_mux_channel_t {
  mnet_netchannel_t* recv_data;  // RTP_RECV_CHANNEL
  mnet_netchannel_t* recv_fb;    // RTCP_RECV_CHANNEL
  mnet_netchannel_t* send_fb;    // RTCP_SEND_CHANNEL
};

// Sets up the registry and registers the port multiplexer. Idempotent; a
// failing registration fails it with its code.
s32 mnet_net_mux_init();
s32 mnet_mux_register_port_mux();

s32 mux_register_impl(mnet_net_mux_t* impl);
mnet_net_mux_t* mux_find_instance(mnet_net_mux_cfg_t* cfg);
mnet_net_mux_t* mux_create_instance(mnet_transport_t* transport, mnet_net_mux_cfg_t* cfg);
s32 mux_destroy_instance(mnet_net_mux_t* mux);
s32 mux_add_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
s32 mux_del_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
s32 mux_set_remote(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len);
s32 mux_find_channels(mnet_net_mux_t* mux, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 max, s32* count);
s32 mux_get_stats(mnet_net_mux_t* mux, mnet_mux_stats_t* out);
void mux_dump(mnet_net_mux_t* mux);
