#pragma once
// The link between two layers of the media network library: a function and
// its user data, called as (user data, packet, flags). 0 means the packet was
// accepted; the caller keeps its own reference on the packet either way.

#include "common/mnet_pool.h"
#include "common/mnet_types.h"

typedef s32 (*data_flow_fn)(void* data, mnet_pkt_t* pkt, s32 flags);

struct data_flow_cb {
  data_flow_fn func;
  void* data;
};
