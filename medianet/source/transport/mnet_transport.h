#pragma once
// Transport instances: one record per local socket (one local port), shared
// by every channel that uses the port and counted by reference. Each
// instance owns a channel multiplexer (mnet_net_mux.h) that names the
// channels of every datagram received on it.
//
// The transport is a front end over an operations table: an implementation
// (UDP, trans_udp_impl.h) registers a template record; an instance copies
// the template's table when it is made. For each operation the front end
// checks its arguments, takes the instance's lock, calls the slot when the
// implementation filled it and otherwise does the datagram work itself.
//
// Results: 0 success; -1 failure; -2 no socket or no mux; -3 bad argument;
// -4 no memory; -5 attempts exhausted; -6 not supported; -8 the
// non-blocking mode cannot be set; -9 an incompatible option; -12 address in
// use.
//
// Locks: the transport lock (module-wide, read-write) guards reference
// counts, the lookup of shared instances and the creation of muxes; each
// instance's read-write lock is taken for reading by send, receive, channel
// lookup and statistics, for writing by option updates, the receive
// callback, channel add and delete and the multicast settings. The
// transport calls the mux under its instance lock. The instance lock is
// dropped before the receive callback runs.

#include <cstdint>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "source/transport/data_flow_cb.h"
#include "source/common/mnet_netaddr.h"
#include "source/transport/mnet_netchannel.h"

struct mnet_transport_t;
struct mnet_net_mux_t;
struct trans_create_option_t;
struct transport_rx_t;  // the front end's receive area of an instance

typedef int mnet_socket_t;

// Transport types (socket kinds).
#define MNET_TRANS_DGRAM 1
#define MNET_TRANS_STREAM 2
#define MNET_TRANS_PROTO_UDP 17

// Flags of the send and receive calls.
#define MNET_TRANS_DONTWAIT MSG_DONTWAIT
#define MNET_TRANS_PEEK MSG_PEEK

// The largest datagram the transport sends or receives.
#define MNET_TRANS_MAX_DGRAM 1500
// Datagrams read by one transport_recv_batch at most.
#define MNET_TRANS_RECV_BATCH 10

// The error value that transport_create_instance and create_udp_ins give in
// place of an instance when the local address is in use.
#define MNET_TRANS_ADDRINUSE (reinterpret_cast<mnet_transport_t*>(static_cast<intptr_t>(MNET_EADDRINUSE)))

// A doubly linked list link; a list head links to itself when empty.
struct mnet_trans_link_t {
  mnet_trans_link_t* next;
  mnet_trans_link_t* prev;
};

struct transport_dir_statis_t {
  u64 pkts;
  u64 bytes;
  u64 fails;    // calls whose result was not the packet length
  u64 last_ts;  // microseconds
  u64 reserved;
  u32 max_intv;  // largest gap between two packets, microseconds
  u64 calls;     // system calls that moved the packets (sends only)
};

struct transport_statis_t {
  transport_dir_statis_t send;
  transport_dir_statis_t recv;
  u64 recv_start_ts;  // when receiving was started
  u64 first_pkt_ts;   // arrival of the first packet
  u64 reserved;
};

struct mnet_transport_ops_t {
  mnet_transport_t* (*create_instance)(trans_create_option_t* opt);
  mnet_transport_t* (*find_instance)(trans_create_option_t* opt);
  s32 (*destroy_instance)(mnet_transport_t* t);
  s32 (*start_send)(mnet_transport_t* t);
  s32 (*stop_send)(mnet_transport_t* t);
  s32 (*reset_send)(mnet_transport_t* t);
  s32 (*start_recv)(mnet_transport_t* t);
  s32 (*stop_recv)(mnet_transport_t* t);
  s32 (*reset_recv)(mnet_transport_t* t);
  s32 (*app_send)(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
  s32 (*app_recv)(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
  s32 (*net_send)(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
  s32 (*net_recv)(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
  s32 (*set_option)(mnet_transport_t* t, s32 option, void* value, s32 length);
  s32 (*get_option)(mnet_transport_t* t, s32 option, void* value, s32* length);
  void (*dump)(mnet_transport_t* t);
};

// The head of a creation request: the fields before send_flags, which an
// instance keeps as they were.
struct trans_option_head_t {
  u16 transport_type;
  mnet_netaddr_t local_addr;
  mnet_netaddr_t remote_addr;  // kept, not read
};

// The request for an instance. The core asks for flags 0, 3 retries each,
// non-blocking, 2 MiB buffers, the entry's TOS and the entry's handle.
struct trans_create_option_t {
  u16 transport_type;          // IP protocol number: 17 for UDP
  mnet_netaddr_t local_addr;   // the local address to bind
  mnet_netaddr_t remote_addr;  // kept, not read
  u32 send_flags;
  u32 recv_flags;
  u32 send_retry_times;
  u32 recv_retry_times;
  u32 nonblock;
  s32 recv_buffer_size;
  s32 send_buffer_size;
  u8 tos;
  u32 handle;
};

struct mnet_transport_t {
  const char* name;  // the implementation's name, "UDP"
  u32 port;          // local port (host order)
  mnet_trans_link_t link;
  s32 refcount;  // changed atomically
  data_flow_cb recvto;
  u16 type;            // MNET_TRANS_DGRAM or MNET_TRANS_STREAM
  u16 transport_type;  // IP protocol number
  mnet_transport_ops_t ops;
  mnet_os_rwlock_t* lock;
  mnet_net_mux_t* mux;
  trans_option_head_t opt_head;
  u32 send_flags;
  u32 recv_flags;
  u32 send_retry_times;
  s32 recv_retry_times;
  u32 nonblock;
  s32 recv_buffer_size;
  s32 send_buffer_size;
  u8 tos;
  transport_statis_t statis;
  mnet_socket_t socket;  // -1 when none
  u32 handle;            // the media network handle that created the instance
  u32 seq;               // the instance's number in creation order: it chooses the receive task
  // The front end's own part: the receive area (batch buffers, source
  // addresses) and the lock of the statistics and send-time bookkeeping.
  transport_rx_t* rx;
};

// ---- start ------------------------------------------------------------------
// Sets up the module (registry, transport lock), registers the UDP
// implementation and the port multiplexer. Idempotent: a later call after
// success gives 0 at once. A failing sub-layer fails the call with its code
// (-4 when a lock cannot be made) and a later call tries again.
s32 mnet_init_transport();
// The same; the name the library-wide start calls.
s32 mnet_transport_register_udp();

// ---- the receive task pool (set by the core) ------------------------------------
// Functions that add an instance's socket to one task of the core's receive
// task pool and remove it. Unset (the default), creation and destruction
// skip the pool. An instance is removed from the pool it joined when it was
// made, through that pool's function, even when another pool (or none) has
// been set since.
typedef s32 (*transport_pool_fn)(void* pool, mnet_transport_t* t);
void transport_set_recv_pool(void* pool, transport_pool_fn add, transport_pool_fn del);

// ---- implementations ------------------------------------------------------------
s32 register_transport(mnet_transport_t* tmpl);
s32 unregister_transport(mnet_transport_t* tmpl);

// ---- instances -------------------------------------------------------------------
// The instance for the option's local port: a new one, or the existing one
// with one more reference. Null on failure; MNET_TRANS_ADDRINUSE when the
// address is in use.
mnet_transport_t* transport_create_instance(trans_create_option_t* opt);
s32 transport_put_instance(mnet_transport_t* t);
// True for null and for the error values -1 to -100 in place of a pointer.
BOOL32 transport_is_err(const mnet_transport_t* t);

// ---- sockets ---------------------------------------------------------------------
// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to `local` (when its
// port is above 0) and connected to `remote` (when given with a port above
// 0): the descriptor, -1, or -12 when the address is in use.
s32 transport_create_socket(s32 type, s32 protocol, const mnet_netaddr_t* local, const mnet_netaddr_t* remote);
s32 transport_destroy_socket(mnet_socket_t s);
s32 connect_with_timeout(mnet_socket_t s, const void* addr, u32 length, u32 ms);

// ---- send ------------------------------------------------------------------------
s32 transport_app_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
s32 transport_net_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
s32 transport_datagram_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);

// Send batches of the calling thread. Between transport_send_batch_begin and
// transport_send_batch_end (nested pairs count as one) every datagram the
// thread sends through transport_datagram_send without flags is copied into
// the thread's batch, counted as sent, and leaves with the others in one
// sendmmsg per socket: when the batch is full, when a datagram for another
// transport comes, and at the outer end; the datagrams keep the order of the
// calls. The caller keeps every transport of an open batch alive until its
// end. The end answers 0, or -1 when a datagram of the batch could not go
// (logged and counted among the transport's send failures).
#define MNET_TRANS_SEND_BATCH 32
void transport_send_batch_begin();
s32 transport_send_batch_end();

// ---- receive -----------------------------------------------------------------------
// Reads up to min(count, 10) datagrams (one recvmmsg) and hands each to the
// receive callback: the number handed, or -3.
s32 transport_recv_batch(mnet_transport_t* t, void* unused, s32 count, s32 flags);
// One datagram: 1 when one was received (handed to *out with a reference of
// its own when out is given, else to the receive callback), 0 or a negative
// code otherwise.
s32 transport_net_recv(mnet_transport_t* t, mnet_pkt_t** out, s32 flags);
s32 transport_datagram_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
s32 transport_app_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags);
s32 transport_set_recvto_cb(mnet_transport_t* t, data_flow_fn func, void* data);

// ---- channels --------------------------------------------------------------------
// Registers a channel under a remote address on the instance's mux: a zero
// port puts the port into without-endpoint mode, a full address into
// with-endpoint mode.
s32 transport_add_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr);
s32 transport_del_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr);
// The remote of a channel added without endpoint (null clears it). Such a
// channel gets datagrams only while its remote is set; datagrams from any
// other source still reach it and are counted as foreign.
s32 transport_set_channel_remote(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* remote);
// The channels of a received packet, appended to channels[*count ..
// capacity - 1]: 0, or -1 when none was found.
s32 transport_find_channels(mnet_transport_t* t, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 capacity,
                            s32* count);
// The same, and `hold` (ctx, channel) for each channel found, in their
// order, while the instance's lock still keeps them registered: a caller
// that uses the channels after the call takes there what keeps each one
// (the receive pass: a reference on its entry), since a channel deleted
// afterwards may go with its owner at once.
typedef void (*transport_channel_fn)(void* ctx, mnet_netchannel_t* ch);
s32 transport_find_channels_held(mnet_transport_t* t, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 capacity,
                                 s32* count, transport_channel_fn hold, void* ctx);
mnet_net_mux_t* transport_get_mux(mnet_transport_t* t);

// ---- options -----------------------------------------------------------------------
s32 transport_set_option(mnet_transport_t* t, s32 option, void* value, s32 length);
s32 transport_get_option(mnet_transport_t* t, s32 option, void* value, s32* length);
s32 transport_set_nonblock(mnet_transport_t* t, BOOL32 on);
s32 transport_set_multicast(mnet_transport_t* t, const mnet_netaddr_t* addr, BOOL32 send, BOOL32 enable);
// The IP type-of-service byte (IP_TOS, or IPV6_TCLASS on an IPv6 socket).
s32 transport_set_tos(mnet_transport_t* t, u8 tos);

// ---- start, stop, statistics ---------------------------------------------------------
s32 transport_start_send(mnet_transport_t* t);
s32 transport_stop_send(mnet_transport_t* t);
s32 transport_reset_send(mnet_transport_t* t);
s32 transport_start_recv(mnet_transport_t* t);
s32 transport_stop_recv(mnet_transport_t* t);
s32 transport_reset_recv(mnet_transport_t* t);
s32 transport_get_recv_data_statis(mnet_transport_t* t, transport_statis_t* out);
s32 transport_get_recv_statis(mnet_transport_t* t, transport_statis_t* out);
void transport_dump(mnet_transport_t* t);

// ---- helpers -----------------------------------------------------------------------
BOOL32 transport_is_multicast(const mnet_netaddr_t* addr);
void transport_report_error(const char* format, ...) MNET_PRINTF_FMT(1, 2);
