// Placeholder bodies while the transport layer is written.
#include "source/transport/mnet_net_mux.h"
#include "source/transport/trans_port_mux_impl.h"
#include "source/transport/trans_udp_impl.h"
#include <cstdarg>

// Answers the transport, mux, UDP and port-multiplex calls with constants: -6 where the result is
// an integer type, nullptr where it is a pointer, and an empty body where it is void. No body
// reads an argument, calls another function or keeps state, so the order of calls makes no
// difference and null arguments are never dereferenced. Output parameters keep what the caller put
// there, so a caller has to check the result before reading them.
s32 mnet_netaddr_set(mnet_netaddr_t* out, const char* ip, u16 port) { return -6; }
s32 mnet_init_transport() { return -6; }
s32 mnet_transport_register_udp() { return -6; }
// Neither the pool nor the two callbacks are stored, so add and del are not called from here.
void transport_set_recv_pool(void* pool, transport_pool_fn add, transport_pool_fn del) {}
s32 register_transport(mnet_transport_t* tmpl) { return -6; }
s32 unregister_transport(mnet_transport_t* tmpl) { return -6; }
// nullptr is the whole answer: no error code goes with it, and opt is left unchanged.
mnet_transport_t* transport_create_instance(trans_create_option_t* opt) { return nullptr; }
s32 transport_put_instance(mnet_transport_t* t) { return -6; }
// -6 is non-zero, so used as a condition this reads as true for every t, null included.
BOOL32 transport_is_err(const mnet_transport_t* t) { return -6; }
// No descriptor is opened, so the caller has nothing to close. POSIX descriptors are non-negative,
// so -6 cannot be mistaken for one.
s32 transport_create_socket(s32 type, s32 protocol, const mnet_netaddr_t* local, const mnet_netaddr_t* remote) { return -6; }
s32 transport_destroy_socket(mnet_socket_t s) { return -6; }
// Returns at once; ms is not waited out.
s32 connect_with_timeout(mnet_socket_t s, const void* addr, u32 length, u32 ms) { return -6; }
// The packet's reference count is not touched, so the caller's reference is still the caller's to
// drop.
s32 transport_app_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) { return -6; }
s32 transport_net_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) { return -6; }
s32 transport_datagram_send(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) { return -6; }
s32 transport_recv_batch(mnet_transport_t* t, void* unused, s32 count, s32 flags) { return -6; }
// *out is not written: a pointer set to nullptr before the call is still nullptr after it.
s32 transport_net_recv(mnet_transport_t* t, mnet_pkt_t** out, s32 flags) { return -6; }
s32 transport_datagram_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) { return -6; }
s32 transport_app_recv(mnet_transport_t* t, mnet_pkt_t* pkt, s32 flags) { return -6; }
s32 transport_set_recvto_cb(mnet_transport_t* t, data_flow_fn func, void* data) { return -6; }
s32 transport_add_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr) { return -6; }
s32 transport_del_channel(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* addr) { return -6; }
s32 transport_set_channel_remote(mnet_transport_t* t, mnet_netchannel_t* ch, const mnet_netaddr_t* remote) { return -6; }
// Neither channels nor *count is filled in; a count of 0 set beforehand stays 0.
s32 transport_find_channels(mnet_transport_t* t, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 capacity, s32* count) { return -6; }
mnet_net_mux_t* transport_get_mux(mnet_transport_t* t) { return nullptr; }
s32 transport_set_option(mnet_transport_t* t, s32 option, void* value, s32 length) { return -6; }
s32 transport_get_option(mnet_transport_t* t, s32 option, void* value, s32* length) { return -6; }
s32 transport_set_nonblock(mnet_transport_t* t, BOOL32 on) { return -6; }
s32 transport_set_multicast(mnet_transport_t* t, const mnet_netaddr_t* addr, BOOL32 send, BOOL32 enable) { return -6; }
s32 transport_set_tos(mnet_transport_t* t, u8 tos) { return -6; }
s32 transport_start_send(mnet_transport_t* t) { return -6; }
s32 transport_stop_send(mnet_transport_t* t) { return -6; }
s32 transport_reset_send(mnet_transport_t* t) { return -6; }
s32 transport_start_recv(mnet_transport_t* t) { return -6; }
s32 transport_stop_recv(mnet_transport_t* t) { return -6; }
s32 transport_reset_recv(mnet_transport_t* t) { return -6; }
s32 transport_get_recv_data_statis(mnet_transport_t* t, transport_statis_t* out) { return -6; }
s32 transport_get_recv_statis(mnet_transport_t* t, transport_statis_t* out) { return -6; }
void transport_dump(mnet_transport_t* t) {}
// Non-zero for every address, so a plain truth test takes the multicast branch even for a unicast
// one.
BOOL32 transport_is_multicast(const mnet_netaddr_t* addr) { return -6; }
void transport_report_error(const char* format, ...) {}
s32 mnet_net_mux_init() { return -6; }
s32 mnet_mux_register_port_mux() { return -6; }
s32 mux_register_impl(mnet_net_mux_t* impl) { return -6; }
mnet_net_mux_t* mux_find_instance(mnet_net_mux_cfg_t* cfg) { return nullptr; }
mnet_net_mux_t* mux_create_instance(mnet_transport_t* transport, mnet_net_mux_cfg_t* cfg) { return nullptr; }
s32 mux_destroy_instance(mnet_net_mux_t* mux) { return -6; }
s32 mux_add_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) { return -6; }
s32 mux_del_channel(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) { return -6; }
s32 mux_set_remote(mnet_net_mux_t* mux, mnet_netchannel_t* ch, const u8* raw_addr, u32 addr_len) { return -6; }
s32 mux_find_channels(mnet_net_mux_t* mux, mnet_pkt_t* pkt, mnet_netchannel_t** channels, s32 max, s32* count) { return -6; }
s32 mux_get_stats(mnet_net_mux_t* mux, mnet_mux_stats_t* out) { return -6; }
void mux_dump(mnet_net_mux_t* mux) {}
s32 udp_trans_init() { return -6; }
mnet_transport_t* create_udp_ins(trans_create_option_t* opt) { return nullptr; }
mnet_transport_t* find_udp_ins(trans_create_option_t* opt) { return nullptr; }
s32 destroy_udp_ins(mnet_transport_t* t) { return -6; }
void mndt() {}
// The unsigned return type turns -6 into 4294967290 (2^32 - 6).
u32 udp_trans_count() { return -6; }
s32 port_multiplex_init() { return -6; }
// Every key gets the same value, 4294967290; modulo 16, for example, that is always 10.
u32 pmux_hash_value(const u8* key, s32 len) { return -6; }
BOOL32 pmux_is_rtcp(const u8* data, s32 len) { return -6; }
