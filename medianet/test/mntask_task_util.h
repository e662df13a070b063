#pragma once
// Helpers of the task and hook tests: a bare entry record with its lock, a
// receive packet pool and real net adapters on its receive channels, a
// bounded wait on a condition, and a counting adapter output.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "source/adapter/mnet_nadp.h"

namespace mntask_task_util {

inline bool WaitFor(const std::function<bool()>& cond, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Packets an adapter handed up: their bytes and their data pointers.
struct Taken {
  std::mutex mu;
  std::vector<std::vector<u8>> bytes;
  std::vector<const u8*> where;
  std::atomic<int> count{0};
  static s32 Take(void* self, mnet_pkt_t* pkt, s32) {
    auto* t = static_cast<Taken*>(self);
    {
      std::lock_guard<std::mutex> g(t->mu);
      t->bytes.emplace_back(pkt->nadp.data, pkt->nadp.data + pkt->nadp.datalen);
      t->where.push_back(pkt->nadp.data);
    }
    t->count++;
    return MNET_OK;
  }
};

// An entry record as the handle layer makes one, reduced to what the
// receive and send paths touch: lock, receive pool, hook lists, and a net
// adapter on its receive RTP and RTCP channels whose output is `taken`.
class BareEntry {
 public:
  explicit BareEntry(s64 handle, bool sender = false) {
    std::memset(&e_, 0, sizeof e_);
    mnet_entry_init_record(&e_);
    e_.handle = handle;
    e_.ref = 1;  // the creator's reference
    e_.lock = mnet_os_rwlock_create();
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, 256), 0);
    e_.recv_pkt_pool = &pool_;
    EXPECT_EQ(mnet_init_nadp(), MNET_OK);
    for (int i = 0; i < 2; i++) {
      mnet_core_channel_t* ch = sender ? &e_.send_channels[i] : &e_.recv_channels[i];
      ch->entry = &e_;
      mnet_nadp_create_cfg_t cfg{sender ? MNET_NADP_FEATURES_SEND_FB : MNET_NADP_FEATURES_RECV_DATA};
      mnet_nadp_t* n = nadp_create_instance(&cfg);
      EXPECT_NE(n, nullptr);
      if (!n) continue;
      nadp_set_owner(n, &e_, static_cast<s32>(handle), &pool_);
      nadp_set_recvto_cb(n, Taken::Take, &taken);
      ch->base.nadp = n;
      nadps_.push_back(n);
    }
  }
  ~BareEntry() {
    hook_unregister_all(&e_);
    for (mnet_nadp_t* n : nadps_) {
      n->refcount = 0;
      nadp_destroy_instance(n);
    }
    mnet_os_rwlock_destroy(e_.lock);
    mnet_destroy_pkt_pool(&pool_);
  }
  BareEntry(const BareEntry&) = delete;
  BareEntry& operator=(const BareEntry&) = delete;

  mnet_entry_t* entry() { return &e_; }
  mnet_netchannel_t* recv_rtp() { return &e_.recv_channels[0].base; }
  mnet_netchannel_t* recv_rtcp() { return &e_.recv_channels[1].base; }
  mnet_netchannel_t* send_rtcp() { return &e_.send_channels[1].base; }
  mnet_mem_pool_t* pool() { return &pool_; }

  Taken taken;

 private:
  mnet_entry_t e_;
  mnet_mem_pool_t pool_{};
  std::vector<mnet_nadp_t*> nadps_;
};

// The library log's lines captured through the engine-trace destination,
// whether or not the library (which sets the log up once for the process)
// is up already.
class Capture {
 public:
  explicit Capture(const std::string& dir) {
    if (!mnet_log_inited()) {
      mnet_log_set_dir(dir.c_str());
      EXPECT_EQ(mnet_log_init(), 0);
      owned_ = true;
    }
    saved_dst_ = mnet_log_get_dst();
    mnet_log_set_engine_trace(&Capture::Take1);
    mnet_log_set_dst(0, saved_dst_ | MNET_LOG_DST_WEBRTC);
    Take();
  }
  ~Capture() {
    mnet_log_set_engine_trace(nullptr);
    if (owned_)
      mnet_log_uninit();
    else if (saved_dst_)
      mnet_log_set_dst(0, saved_dst_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  static std::string Take() {
    std::lock_guard<std::mutex> g(Mu());
    std::string s;
    s.swap(Text());
    return s;
  }

 private:
  static std::mutex& Mu() {
    static std::mutex m;
    return m;
  }
  static std::string& Text() {
    static std::string t;
    return t;
  }
  static void Take1(const char* text) {
    std::lock_guard<std::mutex> g(Mu());
    Text() += text;
  }
  bool owned_ = false;
  u32 saved_dst_ = 0;
};

// An RTP packet of `len` bytes (version 2, payload type 96) with a
// recognisable body.
inline std::vector<u8> Rtp(u16 seq, size_t len = 200) {
  std::vector<u8> p(len, 0);
  p[0] = 0x80;
  p[1] = 96;
  p[2] = static_cast<u8>(seq >> 8);
  p[3] = static_cast<u8>(seq);
  p[8] = 0x11;
  p[11] = 0x22;
  for (size_t i = 12; i < len; i++) p[i] = static_cast<u8>(seq + i);
  return p;
}

// An RTCP receiver report (second byte 201), 8 bytes.
inline std::vector<u8> Rtcp() { return {0x80, 201, 0, 1, 0, 0, 0, 7}; }

}  // namespace mntask_task_util
