#pragma once
// The library's receive and send tasks and the links of an entry's receive
// and send chains.
//
// Receive tasks: each task waits (epoll, so descriptors above 1023 work) on
// the sockets of the transports given to it and on its command channel,
// reads ready sockets through the transport layer, which hands every
// datagram to mnet_netadapter_recv; that finds the entries (net channels) a
// datagram belongs to and passes each entry a copy of its own, up through
// hook point 1, the network adapter, hook point 2, the packetizer, hook point
// 3 and the media. A task waits without a time-out: with neither a datagram
// nor a command it sleeps.
//
// Send tasks: each task holds up to 256 entries (one reference each) and
// about every 10 ms runs every entry's periodic send processing
// (_mnet_process_send_timers, the send policy's side); a task that holds no
// entry sleeps until a command comes.
//
// Other threads change a task's table only through commands on its channel
// (common/mnet_ipc.h), under the task's mutex; the tasks own their tables.

#include "common/mnet_ipc.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "source/transport/mnet_transport.h"

#define MNET_RECV_TASK_DEFAULT_NUM 4u
#define MNET_SEND_TASK_DEFAULT_NUM 4u
// Transports one receive task serves at most.
#define MAX_TRANS_ONE_TASK 1024
// Entries one send task serves at most.
#define MAX_ENTRY_ONE_TASK 256
// The receive scheme: tasks chosen by transport.
#define MNET_RECV_SCHEME_TRANSPORT 1u
// Wait of one send task pass (with entries) and datagrams read from one
// ready socket per receive task pass.
#define MNET_TASK_WAIT_MS 10
#define MNET_RECV_PKTS_PER_PASS 10
// Channels one datagram may belong to.
#define MNET_RECV_MAX_CHANNELS 20

// ---- receive tasks --------------------------------------------------------------
struct recv_task {
  char name[16];  // "recv_task_%u"
  s32 running;    // 1 while the loop runs
  u32 core;       // always 0: the library uses one processor index
  u32 bound;      // 1 while counted as bound to its core
  mnet_os_thread_t* thread;
  mnet_os_mutex_t* mutex;  // serialises commands to this task
  mnet_ipc_t* cmd;         // callers write, the task reads
  mnet_ipc_t* reply;       // the task writes, callers read
  mnet_transport_t* trans[MAX_TRANS_ONE_TASK];  // dense
  s32 trans_num;
  s32 epfd;  // the task's wait set: the command channel's read end and the transports' sockets
  u64 passes;  // loop passes so far (read by tests)
};

struct recv_task_pool_t {
  u32 task_num;  // MNET_RECV_TASK_NUM, default 4, 0 gives 1
  u32 scheme;    // MNET_RECV_SCHEME_TRANSPORT
  recv_task** tasks;
};

// The process's pools (zero until started).
recv_task_pool_t* mnet_recv_task_pool();

// Builds and starts the tasks: 0; -3 null pool; -4 memory or mutex; -1 a
// channel, the wait set, the thread or the start failed (every task made so
// far is destroyed then).
s32 mnet_init_recv_tasks(recv_task_pool_t* pool);
// Stops and frees every task (waiting for each thread) and the array: 0.
s32 mnet_destory_recv_tasks(recv_task_pool_t* pool);
// The task index of a transport: its number modulo the task count. The
// number is the transport's sequence number (transports are numbered in
// creation order, so consecutive transports spread over the tasks, however
// the kernel numbers their sockets).
u32 mnet_recv_task_index(const recv_task_pool_t* pool, u32 number);
// Command 1 or 2 with the transport to its task; the task's answer (0, -9
// already there or socket already waited on, -10 table full, -11 not there),
// or -3 for a null pool or transport, no tasks, a transport without socket,
// a missing task or a transport whose local address has no port.
s32 mnet_recv_add_entry(recv_task_pool_t* pool, mnet_transport_t* t);
s32 mnet_recv_del_entry(recv_task_pool_t* pool, mnet_transport_t* t);
// Stop (command 3) and query (command 4: TRUE when the task answers 1).
s32 mnet_recv_task_stop(recv_task* task);
BOOL32 mnet_recv_task_query(recv_task* task);
// The thread body and one pass's command handling.
s32 mnet_recv_task(void* task);
s32 recv_and_process_msg(recv_task* task);
// Console listings and the affinity switch.
void mnet_show_recv_tasks(recv_task_pool_t* pool);
void mnet_show_recv_task_set(recv_task_pool_t* pool);
void mnet_recv_tasks_update_affinity(recv_task_pool_t* pool);
// The library-wide affinity switch (debug command mnct_affinity).
void mnet_set_task_affinity(BOOL32 on);
BOOL32 mnet_task_affinity();
// Makes the transport layer add every new transport to the pool's tasks and
// remove it at its destruction.
void mnet_recv_tasks_attach_transports(recv_task_pool_t* pool);

// ---- the receive chain --------------------------------------------------------------
// The receive callback every transport is given (data = the transport):
// runs mnet_multiplex_recv and traces results other than 0, -2 and -7.
s32 mnet_netadapter_recv(void* transport, mnet_pkt_t* pkt, s32 arg);
// Hands a copy of the datagram to each entry whose channel takes it (at
// most 20): the last adapter's result, 0 when no copy went on, -1 when no
// channel takes it ("Rcv undefine" line), -3 for bad arguments. The
// datagram stays the transport's.
s32 mnet_multiplex_recv(void* transport, mnet_pkt_t* pkt, s32 arg);
// True for an RTCP packet: second byte 192, 195 or 200..207.
BOOL32 mnet_pkt_data_is_rtcp(const u8* data, s32 len);
// Adapter -> packetizer (link = the entry's receive packetizer): hook point
// 2, then packetizer_recv. Packetizer -> media (link = the entry): hook
// point 3, then media_recv. -3 without a target; -7 when a hook drops it.
s32 mnet_nadp_recv_cb(void* link, mnet_pkt_t* pkt, s32 arg);
s32 mnet_packetizer_recv_cb(void* link, mnet_pkt_t* pkt, s32 arg);

// Checks the checksum of a frame about to be delivered (logging only; the
// frame is delivered whatever it finds).
s32 mnet_verify_csum(mnet_entry_t* entry, mnet_frame_t* frame);

// Automatic pairing of a video receive entry with the audio receive entry
// that carries the same remote A/V sync id (called by the pace tasks).
s32 mnet_auto_avsync_pair(mnet_entry_t* entry);
s32 mnet_auto_avsync_unpair(mnet_entry_t* entry);
// _mnet_set_recv_avsync for a caller that holds the write lock of `held`
// (one of the two entries, or null): that lock is not taken again.
s32 mnet_pair_recv_avsync(mnet_entry_t* held, MNET_HANDLE handle, MNET_HANDLE peer);
// Sets or clears the mark of an automatic pairing under the entry's write
// lock (not taken again when the caller holds it: `held`).
void mnet_mark_recv_avsync(mnet_entry_t* entry, const mnet_entry_t* held, u32 paired);

// ---- send tasks -----------------------------------------------------------------------
struct send_task {
  char name[16];  // "send_task_%u"
  s32 running;
  u32 core;
  u32 bound;
  mnet_os_thread_t* thread;
  mnet_os_mutex_t* mutex;
  mnet_ipc_t* cmd;
  mnet_ipc_t* reply;
  mnet_entry_t* entries[MAX_ENTRY_ONE_TASK];  // dense, one reference each
  s32 entry_num;
  u64 passes;  // loop passes so far (read by tests)
};

struct send_task_pool_t {
  u32 task_num;  // MNET_SEND_TASK_NUM, default 4, 0 gives 1
  send_task** tasks;
};

send_task_pool_t* mnet_send_task_pool();

s32 mnet_init_send_tasks(send_task_pool_t* pool);
s32 mnet_destory_send_tasks(send_task_pool_t* pool);
// Command 1 or 2 with the entry to task (handle mod task count): the task's
// answer (0, -9 already there, -10 full, -11 not there) or -3.
s32 mnet_send_add_entry(send_task_pool_t* pool, mnet_entry_t* entry);
s32 mnet_send_del_entry(send_task_pool_t* pool, mnet_entry_t* entry);
s32 mnet_send_task_stop(send_task* task);
BOOL32 mnet_send_task_query(send_task* task);
s32 mnet_send_task(void* task);
void mnet_show_send_tasks(send_task_pool_t* pool);
void mnet_show_send_task_set(send_task_pool_t* pool);
void mnet_send_tasks_update_affinity(send_task_pool_t* pool);

// The periodic work a send task runs for each of its entries on every pass:
// _mnet_process_send_timers unless replaced (tests count passes with their
// own; null restores it).
typedef s32 (*mnet_send_timers_fn)(mnet_entry_t* entry);
void mnet_set_send_timers_fn(mnet_send_timers_fn fn);

// ---- the send chain ---------------------------------------------------------------------
// Media -> packetizer (link = the entry): hook point 7, packetizer_app_send.
s32 mnet_media_send_cb(void* link, mnet_pkt_t* pkt, s32 arg);
// Packetizer -> adapter (link = the entry's send RTP channel; the RTCP
// channel's adapter for packets with flag 0x8): hook point 6, nadp_app_send.
s32 mnet_packetizer_send_cb(void* link, mnet_pkt_t* pkt, s32 arg);
// Adapter -> transport (link = the channel): hook point 5,
// transport_app_send. -2 without a transport.
s32 mnet_nadp_send_cb(void* link, mnet_pkt_t* pkt, s32 arg);
// Media frames and telephone events into the entry's send media (link = the
// entry): media_app_send and media_send_telephone_event; -3 without a send
// media.
s32 mnet_media_send_frame(void* link, mnet_frame_t* frame, s32 arg);
s32 mnet_media_send_dtmf(void* link, u8 event, u16 duration_ms, u8 level);
// The FEC switch of the entry's send packetizer; 0 for a handle without an
// entry or an entry without a send packetizer.
u32 mnet_get_send_fec_state(MNET_HANDLE handle);

// Re-injection of a packet (a frame for ids 4 and 8) into an entry's chain
// at the point that follows hook point `hook_id`; the injected-at field of a
// packet is set first. -3 for an id of 9 or more, a null entry or item; -6
// for id 0; 0 for id 4.
s32 mnet_hook_send(u32 hook_id, mnet_entry_t* entry, void* item, s32 arg);
