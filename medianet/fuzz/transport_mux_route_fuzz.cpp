// A datagram as the receive path routes it: the transport receives it over
// loopback and the port multiplexer names its channels from its second byte
// (RTP or RTCP) and its source address; the same bytes are then routed with
// a source address taken from the input, on a port with endpoints (several
// endpoints, some sharing a hash bucket) and on a port without endpoint.
//
// Input: byte 0 picks the source (bit 0: IPv6, bits 1-2: which of four
// endpoints, bit 3: a source known to neither port); the rest is the
// datagram (cut to 1500 bytes).

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "source/transport/mnet_net_mux.h"
#include "source/transport/mnet_transport.h"
#include "zurtest/task_stack.h"

// The core's receive task, which calls the transport and the mux.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace transport_mux_route_fuzz {

struct Ports {
  mnet_transport_t* with_ep = nullptr;
  mnet_transport_t* without_ep = nullptr;
  mnet_transport_t* v6 = nullptr;
  mnet_netchannel_t chans[12];
  mnet_netaddr_t eps[4];
  mnet_netaddr_t eps6[4];
  int peer = -1;
  bool ok = false;
};

trans_create_option_t Option(const char* ip) {
  trans_create_option_t o{};
  o.transport_type = MNET_TRANS_PROTO_UDP;
  mnet_netaddr_set(&o.local_addr, ip, 0);
  o.send_retry_times = o.recv_retry_times = 3;
  o.nonblock = 1;
  return o;
}

Ports& Setup() {
  static Ports p;
  static bool done = false;
  if (done) return p;
  done = true;
  if (mnet_init_pkt_pool(&mnet_shared_pkt_pool, 64) != 0 || mnet_init_transport() != 0) return p;
  trans_create_option_t a = Option("127.0.0.1"), b = Option("127.0.0.1"), c = Option("::1");
  p.with_ep = transport_create_instance(&a);
  p.without_ep = transport_create_instance(&b);
  p.v6 = transport_create_instance(&c);
  if (transport_is_err(p.with_ep) || transport_is_err(p.without_ep) || transport_is_err(p.v6)) return p;
  const u16 kinds[3] = {RTP_RECV_CHANNEL, RTCP_RECV_CHANNEL, RTCP_SEND_CHANNEL};
  for (int i = 0; i < 12; i++) p.chans[i].kind = kinds[i % 3];
  // Endpoints 0-2 carry channels (2 of them without data), 3 none.
  for (int e = 0; e < 4; e++) {
    mnet_netaddr_set(&p.eps[e], "127.0.0.1", static_cast<u16>(30000 + e * 32));
    mnet_netaddr_set(&p.eps6[e], "::1", static_cast<u16>(30000 + e * 32));
  }
  for (int e = 0; e < 3; e++) {
    for (int k = (e == 2 ? 1 : 0); k < 3; k++) {
      transport_add_channel(p.with_ep, &p.chans[e * 3 + k], &p.eps[e]);
      transport_add_channel(p.v6, &p.chans[e * 3 + k], &p.eps6[e]);
    }
  }
  mnet_netaddr_t any;
  mnet_netaddr_set(&any, "127.0.0.1", 0);
  for (int k = 0; k < 3; k++) transport_add_channel(p.without_ep, &p.chans[9 + k], &any);
  p.peer = socket(AF_INET, SOCK_DGRAM, 0);
  p.ok = p.peer >= 0;
  return p;
}

s32 Route(void* t, mnet_pkt_t* pkt, s32) {
  mnet_netchannel_t* chans[20];
  s32 n = 0;
  transport_find_channels(static_cast<mnet_transport_t*>(t), pkt, chans, 20, &n);
  if (n < 0 || n > 20) abort();
  for (s32 i = 0; i < n; i++)
    if (!chans[i] || chans[i]->kind < RTCP_SEND_CHANNEL || chans[i]->kind > RTCP_RECV_CHANNEL) abort();
  return 0;
}

}  // namespace transport_mux_route_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = transport_mux_route_fuzz;
  if (size == 0) return 0;
  f::Ports& p = f::Setup();
  if (!p.ok) return 0;
  const u8 pick = data[0];
  const u8* dgram = data + 1;
  size_t len = size - 1 > MNET_TRANS_MAX_DGRAM ? MNET_TRANS_MAX_DGRAM : size - 1;

  // Through a real socket: the transport receives the bytes and the mux
  // routes them by their real source.
  if (len > 0) {
    mnet_transport_t* t = (pick & 0x10) ? p.without_ep : p.with_ep;
    transport_set_recvto_cb(t, &f::Route, t);
    const mnet_netaddr_t& to = t->opt_head.local_addr;
    if (sendto(p.peer, dgram, len, 0, reinterpret_cast<const sockaddr*>(&to.addr), to.len) == static_cast<ssize_t>(len)) {
      pollfd pf{t->socket, POLLIN, 0};
      if (poll(&pf, 1, 1000) == 1) transport_recv_batch(t, nullptr, 10, MNET_TRANS_DONTWAIT);
    }
  }

  // Straight through the lookup with a chosen source.
  mnet_pkt_t* pkt = mnet_get_pkt(MNET_PKT_MAX_CAPACITY);
  if (!pkt) return 0;
  std::memcpy(pkt->data, dgram, len);
  pkt->trans.data = pkt->data;
  pkt->trans.datalen = static_cast<s32>(len);
  mnet_netaddr_t src = (pick & 1) ? p.eps6[(pick >> 1) & 3] : p.eps[(pick >> 1) & 3];
  if (pick & 8) mnet_netaddr_set(&src, (pick & 1) ? "::2" : "10.9.8.7", 1234);
  pkt->remote_addr = &src;
  f::Route((pick & 1) ? p.v6 : p.with_ep, pkt, 0);
  f::Route(p.without_ep, pkt, 0);
  mnet_free_pkt(pkt);
  return 0;
}
