#pragma once
// A net channel of an entry: the channel's net adapter, its kind (which is
// also its index in the entry) and its address block (the local address, the
// send remotes and the keep-alive remotes).

#include "common/mnet_types.h"
#include "source/transport/mnet_netaddr.h"

struct mnet_nadp_t;

// Channel kinds.
#define RTP_SEND_CHANNEL 1
#define RTCP_SEND_CHANNEL 2
#define RTP_RECV_CHANNEL 3
#define RTCP_RECV_CHANNEL 4

// Address modes of a channel's address block.
#define MNET_CHAN_ADDR_NONE 0    // no remote
#define MNET_CHAN_ADDR_INLINE 6  // one remote held inline; any other value: a table

// A set of remotes: one held inline (mode 6) or a table (other modes).
struct mnet_chan_remotes_t {
  mnet_netaddr_t inline_addr;  // mode 6
  s16 num;                     // table: remotes in use
  s16 avail_num;               // table: slots
  mnet_netaddr_t* slots;       // table: the slot array
};

struct mnet_chan_addr_t {
  u16 mode;
  mnet_netaddr_t local;
  mnet_chan_remotes_t send;
  mnet_chan_remotes_t keepalive;
};

struct mnet_netchannel_t {
  mnet_nadp_t* nadp;  // first field: the channel's net adapter
  u16 kind;           // RTP_SEND_CHANNEL .. RTCP_RECV_CHANNEL
  mnet_chan_addr_t addr;
};
