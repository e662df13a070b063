#pragma once
// Shared pieces of the packetizer front-end tests: the front end started
// once (with the real implementations and media security), and test
// implementations registered behind them. The real implementations refuse
// every packetizer type but 1, so instances made with the types below are
// always offered to the test records only.
//
//   Kind 7: two records, "pktz_first" takes media types 1 and 2,
//           "pktz_second" takes 2 and 3 (type 2 shows that the first wins).
//   Kind 8: "pktz_probe" fills every slot; each call is counted, the lock
//           mode it ran under is recorded and its result is taken from the
//           instance's Probe record.
//   Kind 9: "pktz_bare" fills create and destroy only (the empty-slot
//           results).

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/mnet_os.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"

namespace pktz_util {

constexpr u32 kKindPair = 7;
constexpr u32 kKindProbe = 8;
constexpr u32 kKindBare = 9;

// The lock mode the calling thread holds on the instance: 'W' write, 'R'
// read, '-' none.
inline char HeldMode(mnet_os_rwlock_t* lock) {
  if (mnet_os_rwlock_trywrlock(lock) == 0) {
    mnet_os_rwlock_unlock(lock);
    return '-';
  }
  if (mnet_os_rwlock_tryrdlock(lock) == 0) {
    mnet_os_rwlock_unlock(lock);
    return 'R';
  }
  return 'W';
}

// A probe instance's record: the results its slots return and what they saw.
struct Probe {
  std::map<std::string, s32> result;  // by operation name; 0 when absent
  std::map<std::string, int> calls;
  std::map<std::string, char> mode;
  u64 last_now = 0;
  mnet_alfec_param_t last_fec{};
  BOOL32 last_fec_enable = -1;
  bool destroyed = false;
  s32 Call(mnet_packetizer_t* ins, const char* op) {
    ++calls[op];
    mode[op] = HeldMode(ins->lock);
    auto it = result.find(op);
    return it == result.end() ? 0 : it->second;
  }
};

inline Probe* ProbeOf(mnet_packetizer_t* ins) { return static_cast<Probe*>(ins->impl); }

// ---- kind 7 ----
inline s32 FirstCreate(mnet_packetizer_t* ins) {
  if (ins->cfg.packetizer_type != kKindPair || (ins->cfg.media_type != 1 && ins->cfg.media_type != 2)) return -6;
  ins->impl = const_cast<char*>("first");
  return 0;
}
inline s32 SecondCreate(mnet_packetizer_t* ins) {
  if (ins->cfg.packetizer_type != kKindPair || (ins->cfg.media_type != 2 && ins->cfg.media_type != 3)) return -6;
  ins->impl = const_cast<char*>("second");
  return 0;
}
inline s32 PlainDestroy(mnet_packetizer_t* ins) {
  ins->impl = nullptr;
  return 0;
}
inline s32 FirstStart(mnet_packetizer_t*) { return 101; }
inline s32 SecondStart(mnet_packetizer_t*) { return 202; }

// ---- kind 8 ----
#define PKTZ_PROBE0(name) \
  inline s32 P_##name(mnet_packetizer_t* ins) { return ProbeOf(ins)->Call(ins, #name); }
#define PKTZ_PROBE(name, ...) \
  inline s32 P_##name(mnet_packetizer_t* ins, __VA_ARGS__) { return ProbeOf(ins)->Call(ins, #name); }
inline s32 P_create(mnet_packetizer_t* ins) {
  if (ins->cfg.packetizer_type != kKindProbe) return -6;
  ins->impl = new Probe();
  return 0;
}
inline s32 P_destroy(mnet_packetizer_t* ins) {
  delete ProbeOf(ins);
  ins->impl = nullptr;
  return 0;
}
PKTZ_PROBE0(request_keyframe)
PKTZ_PROBE0(set_keyframe_request_type)
PKTZ_PROBE0(set_keyframe_request_cb)
PKTZ_PROBE(app_send, mnet_pkt_t*, u32)
PKTZ_PROBE(set_sourceid, char*, s32)
PKTZ_PROBE(get_sourceid, char*, s32*)
PKTZ_PROBE(set_send_ptype, u32, u32)
PKTZ_PROBE(get_send_ptype, u32*, u32*)
PKTZ_PROBE(set_rtx, mnet_pkt_rtx_cfg_t*)
PKTZ_PROBE(get_rtx, mnet_pkt_rtx_cfg_t*)
PKTZ_PROBE(set_rtp_ext_id, mnet_rtp_ext_set*)
inline s32 P_set_send_fec(mnet_packetizer_t* ins, mnet_alfec_param_t* param) {
  ProbeOf(ins)->last_fec = *param;
  return ProbeOf(ins)->Call(ins, "set_send_fec");
}
inline s32 P_enable_send_fec(mnet_packetizer_t* ins, BOOL32 on) {
  ProbeOf(ins)->last_fec_enable = on;
  return ProbeOf(ins)->Call(ins, "enable_send_fec");
}
PKTZ_PROBE(enable_recv_fec, BOOL32)
inline s32 P_process_send_timers(mnet_packetizer_t* ins, u64 now) {
  ProbeOf(ins)->last_now = now;
  return ProbeOf(ins)->Call(ins, "process_send_timers");
}
PKTZ_PROBE(get_send_fec_state, mnet_send_fec_status_t*)
PKTZ_PROBE(get_recv_fec_state, mnet_recv_fec_status_t*)
PKTZ_PROBE(get_send_nack_state, mnet_send_nack_status_t*)
PKTZ_PROBE(recv, mnet_pkt_t*, u32)
PKTZ_PROBE(set_remote_sourceid, char*, s32)
PKTZ_PROBE(get_remote_sourceid, char*, s32*)
PKTZ_PROBE(set_recv_ptype, u32, u32)
PKTZ_PROBE(get_recv_ptype, u32*, u32*)
PKTZ_PROBE(enable_send_bwe, mnet_pkt_bwe_cfg_t*)
PKTZ_PROBE(set_send_bwe_bitrate, u32)
PKTZ_PROBE(get_send_bwe_status, u32*, mnet_bwe_receiver_t*)
PKTZ_PROBE(enable_recv_bwe, mnet_pkt_bwe_cfg_t*)
PKTZ_PROBE0(start_send)
PKTZ_PROBE0(stop_send)
PKTZ_PROBE0(reset_send)
PKTZ_PROBE0(start_recv)
PKTZ_PROBE0(stop_recv)
PKTZ_PROBE0(reset_recv)
PKTZ_PROBE(get_recv_network_status, mnet_network_status_t*)
PKTZ_PROBE(set_csum_status, BOOL32)
PKTZ_PROBE(set_avsync_id, void*, s32)
PKTZ_PROBE(get_remote_avsync_id, char*, s32*)
PKTZ_PROBE(set_rtcp_status, s32)
inline void P_dump(mnet_packetizer_t* ins) { ProbeOf(ins)->Call(ins, "dump"); }

// The probe's receiver table: two receivers (loss 51 and 255, rtt 30 and
// 90), unless the result of "get_send_receivers" is set.
inline s32 P_get_send_receivers(mnet_packetizer_t* ins, u32* count, mnet_send_receiver_t* table) {
  const s32 rc = ProbeOf(ins)->Call(ins, "get_send_receivers");
  if (rc != 0) return rc;
  if (!count || *count < 2 || !table) return -13;
  table[0] = mnet_send_receiver_t{1, 0, 51, 1, 30};
  table[1] = mnet_send_receiver_t{2, 0, 255, 1, 90};
  *count = 2;
  return 0;
}
#undef PKTZ_PROBE0
#undef PKTZ_PROBE

// ---- kind 9 ----
inline s32 BareCreate(mnet_packetizer_t* ins) { return ins->cfg.packetizer_type == kKindBare ? 0 : -6; }

struct Records {
  mnet_packetizer_t first{};
  mnet_packetizer_t second{};
  mnet_packetizer_t probe{};
  mnet_packetizer_t bare{};
};

inline Records& TheRecords() {
  static Records r;
  return r;
}

// Starts the front end and registers the test records once per process.
inline bool Started() {
  static const bool ok = [] {
    if (mnet_init_packetizer() != 0) return false;
    Records& r = TheRecords();
    bool good = packetizer_init_record(&r.first, "pktz_first") == 0 &&
                packetizer_init_record(&r.second, "pktz_second") == 0 &&
                packetizer_init_record(&r.probe, "pktz_probe") == 0 && packetizer_init_record(&r.bare, "pktz_bare") == 0;
    r.first.ops.create_instance = FirstCreate;
    r.first.ops.destroy_instance = PlainDestroy;
    r.first.ops.start_send = FirstStart;
    r.second.ops.create_instance = SecondCreate;
    r.second.ops.destroy_instance = PlainDestroy;
    r.second.ops.start_send = SecondStart;
    mnet_packetizer_ops_t& o = r.probe.ops;
    o.create_instance = P_create;
    o.destroy_instance = P_destroy;
    o.request_keyframe = P_request_keyframe;
    o.set_keyframe_request_type = P_set_keyframe_request_type;
    o.set_keyframe_request_cb = P_set_keyframe_request_cb;
    o.app_send = P_app_send;
    o.set_sourceid = P_set_sourceid;
    o.get_sourceid = P_get_sourceid;
    o.set_send_ptype = P_set_send_ptype;
    o.get_send_ptype = P_get_send_ptype;
    o.set_rtx = P_set_rtx;
    o.get_rtx = P_get_rtx;
    o.set_rtp_ext_id = P_set_rtp_ext_id;
    o.set_send_fec = P_set_send_fec;
    o.enable_send_fec = P_enable_send_fec;
    o.enable_recv_fec = P_enable_recv_fec;
    o.process_send_timers = P_process_send_timers;
    o.get_send_receivers = P_get_send_receivers;
    o.get_send_fec_state = P_get_send_fec_state;
    o.get_recv_fec_state = P_get_recv_fec_state;
    o.get_send_nack_state = P_get_send_nack_state;
    o.recv = P_recv;
    o.set_remote_sourceid = P_set_remote_sourceid;
    o.get_remote_sourceid = P_get_remote_sourceid;
    o.set_recv_ptype = P_set_recv_ptype;
    o.get_recv_ptype = P_get_recv_ptype;
    o.enable_send_bwe = P_enable_send_bwe;
    o.set_send_bwe_bitrate = P_set_send_bwe_bitrate;
    o.get_send_bwe_status = P_get_send_bwe_status;
    o.enable_recv_bwe = P_enable_recv_bwe;
    o.start_send = P_start_send;
    o.stop_send = P_stop_send;
    o.reset_send = P_reset_send;
    o.start_recv = P_start_recv;
    o.stop_recv = P_stop_recv;
    o.reset_recv = P_reset_recv;
    o.get_recv_network_status = P_get_recv_network_status;
    o.set_csum_status = P_set_csum_status;
    o.set_avsync_id = P_set_avsync_id;
    o.get_remote_avsync_id = P_get_remote_avsync_id;
    o.set_rtcp_status = P_set_rtcp_status;
    o.dump = P_dump;
    r.bare.ops.create_instance = BareCreate;
    r.bare.ops.destroy_instance = PlainDestroy;
    good = good && packetizer_register_impl(&r.first) == 0 && packetizer_register_impl(&r.second) == 0 &&
           packetizer_register_impl(&r.probe) == 0 && packetizer_register_impl(&r.bare) == 0;
    return good;
  }();
  return ok;
}

// An instance that destroys itself.
struct InsFree {
  void operator()(mnet_packetizer_t* ins) const {
    if (ins) EXPECT_EQ(packetizer_destroy_instance(ins), 0);
  }
};
using Ins = std::unique_ptr<mnet_packetizer_t, InsFree>;

inline Ins Make(u32 kind, u32 media_type = 96, BOOL32 send = TRUE, s32 channel = 5) {
  mnet_packetizer_cfg_t cfg{media_type, kind, 14, channel, send};
  return Ins(packetizer_create_instance(&cfg));
}

// The library clock driven by the test (microseconds).
struct DrivenClock {
  static std::atomic<u64>& Now() {
    static std::atomic<u64> now{0};
    return now;
  }
  static u64 Read() { return Now().load(); }
  explicit DrivenClock(u64 start_us) {
    Now().store(start_us);
    mnet_set_time_source(&DrivenClock::Read);
  }
  ~DrivenClock() { mnet_set_time_source(nullptr); }
  void SetMs(u64 ms) { Now().store(ms * 1000); }
  void SetUs(u64 us) { Now().store(us); }
};

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Started()); }
};

}  // namespace pktz_util
