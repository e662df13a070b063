/*
 * Lets media layer tests run against a fake media implementation whose behaviour and observations
 * live in one process-wide record. The fixture empties that record, starts the library's registry
 * and then registers the fake; a test creates media through the fixture, and the fake's slots log
 * calls, capture arguments and hand out queued frames. Slots may run on library threads while the
 * test thread polls, so the record is shared under a mutex, with atomics for the two counters.
 * Teardown destroys the media still tracked before it resets the registry.
 */
#pragma once
// Support of the media layer tests: entries with their own packet and frame
// pools and lock, a recording implementation registered in front of the
// library's own ones, a driven library clock, and the media layer's console
// prints captured together with its log lines.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "mnet_log_capture_fixture.h"
#include "source/media/mnet_media.h"

namespace mnmedia_test_util {

// The library clock, driven by the test.
struct DrivenClock {
  // One value shared by the whole process: a new DrivenClock carries on from where the last one
  // stopped, so tests should compare against Read() or use Advance() rather than assume the
  // starting value.
  static std::atomic<u64>& Now() {
    static std::atomic<u64> now{1'000'000'000ull};
    return now;
  }
  static u64 Read() { return Now().load(); }
  static void Set(u64 us) { Now().store(us); }
  static void Advance(u64 us) { Now().fetch_add(us); }
  DrivenClock() { mnet_set_time_source(&DrivenClock::Read); }
  ~DrivenClock() { mnet_set_time_source(nullptr); }
};

// The frame pool classes the library's frame pools use.
inline s32 FrameClasses(u32 size) {
  static const u32 kSizes[] = {200, 2048, 10240, 20480};
  // Picks the first class that holds the size: 2048 gives 1, 2049 gives 2, and 20481 fits none and
  // gives -1.
  for (s32 i = 0; i < 4; i++)
    if (size <= kSizes[i]) return i;
  return -1;
}

// An entry record with its pools and lock.
struct Entry {
  mnet_entry_t rec{};
  mnet_mem_pool_t send_pool{};
  mnet_mem_pool_t recv_pool{};
  mnet_frame_pool_t frames{};

  explicit Entry(s32 handle) {
    mnet_entry_init_record(&rec);
    rec.handle = handle;
    rec.lock = mnet_os_rwlock_create();
    EXPECT_EQ(MNET_OK, mnet_init_pkt_pool(&send_pool, 64));
    EXPECT_EQ(MNET_OK, mnet_init_pkt_pool(&recv_pool, 64));
    EXPECT_EQ(MNET_OK, mnet_mem_pool_init(&frames, 4, &FrameClasses));
    // These sizes must stay equal to the limits in FrameClasses, since that function maps each
    // size to its class index.
    for (u32 size : {200u, 2048u, 10240u, 20480u}) EXPECT_EQ(MNET_OK, mnet_init_memory(&frames, size, 32));
    rec.send_pkt_pool = &send_pool;
    rec.recv_pkt_pool = &recv_pool;
    // Sending and receiving share one frame pool, so block counts read from it cover both
    // directions; the packet pools are separate.
    rec.send_frame_pool = &frames;
    rec.recv_frame_pool = &frames;
  }
  ~Entry() {
    mnet_destroy_pkt_pool(&send_pool);
    mnet_destroy_pkt_pool(&recv_pool);
    mnet_destroy_memory(&frames);
    mnet_os_rwlock_destroy(rec.lock);
  }
  // The record holds pointers to this object's own pools, so a copy would still point into the
  // source object.
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
};

// A frame record on the stack with its own data.
struct Frame {
  mnet_frame_t f{};
  std::vector<u8> bytes;
  Frame(u32 pt, u64 capture_ms, u32 size, bool key = false) : bytes(size, 0x5A) {
    f.media_type = pt;
    f.capture_ms = capture_ms;
    f.data_size = size;
    // The frame borrows the vector's buffer, so its data is valid only while this object lives;
    // size 0 gives a null pointer.
    f.data = bytes.empty() ? nullptr : bytes.data();
    f.key_frame = key ? 1 : 0;
    f.complete = 1;
  }
};

// What the recording implementation saw and what it answers.
struct Record {
  // Guards the containers and app_send_rc; the two atomic counters can be polled without it.
  std::mutex mutex;
  std::vector<u32> accepts;          // payload types it takes
  std::vector<std::string> calls;    // slot names in call order
  std::vector<u32> sent_ts;          // RTP timestamps of frames it was given
  std::vector<u16> mtus;
  std::vector<u32> start_ts;
  std::vector<u16> seqs;
  // First in, first out. A popped frame belongs to whoever pulled it; frames still queued at the
  // end are put back by the fixture's teardown.
  std::deque<mnet_frame_t*> to_deliver;  // frames its pull hands out
  s32 app_send_rc = 0;
  std::atomic<u32> pulls{0};
  std::atomic<u32> destroyed{0};

  // Takes the mutex, which is not recursive, so a slot that already holds it must append to calls
  // directly instead of calling this.
  void Call(const char* name) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.emplace_back(name);
  }
  size_t Count(const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex);
    size_t n = 0;
    for (const auto& c : calls) n += c == name ? 1 : 0;
    return n;
  }
  // Drops what was observed so far but keeps accepts and to_deliver, so media can still be created
  // and queued frames still go out.
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex);
    calls.clear();
    sent_ts.clear();
    mtus.clear();
  }
};

// Waits for a condition, at most `ms`.
inline bool WaitUntil(const std::function<bool()>& cond, int ms = 10000) {
  // The deadline uses the steady clock, so a stopped DrivenClock cannot hang the wait. The
  // condition is tested before the deadline and may run many times, so its side effects add up.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The recording implementation "TEST_MEDIA": every slot records its call.
class FakeImpl {
 public:
  // The slots are plain function pointers made from lambdas without captures, so they can reach
  // their state only through a static like this one.
  static Record& Rec() {
    static Record r;
    return r;
  }
  static mnet_media_t* Make() {
    static mnet_media_t impl;
    // The same static object is reset on each call, list node included, so it must not be linked
    // in a registry at that time; SetUp clears the registry first.
    impl = mnet_media_t{};
    impl.name = "TEST_MEDIA";
    mnet_list_init(&impl.node);
    mnet_media_ops_t& o = impl.ops;
    o.create_instance = [](mnet_media_t* m) -> s32 {
      Record& r = Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      for (u32 pt : r.accepts)
        if (pt == m->cfg.media_type) {
          r.calls.emplace_back("create");
          return MNET_OK;
        }
      return MNET_ENOTSUPP;
    };
    o.destroy_instance = [](mnet_media_t*) -> s32 {
      Rec().destroyed++;
      Rec().Call("destroy");
      return MNET_OK;
    };
    // Call returns nothing; the comma operator runs it and then yields MNET_OK as the slot's
    // result.
    o.start_send = [](mnet_media_t*) -> s32 { return Rec().Call("start_send"), MNET_OK; };
    o.stop_send = [](mnet_media_t*) -> s32 { return Rec().Call("stop_send"), MNET_OK; };
    o.reset_send = [](mnet_media_t*) -> s32 { return Rec().Call("reset_send"), MNET_OK; };
    o.start_recv = [](mnet_media_t*) -> s32 { return Rec().Call("start_recv"), MNET_OK; };
    o.stop_recv = [](mnet_media_t*) -> s32 { return Rec().Call("stop_recv"), MNET_OK; };
    o.reset_recv = [](mnet_media_t*) -> s32 { return Rec().Call("reset_recv"), MNET_OK; };
    o.app_send = [](mnet_media_t*, mnet_frame_t* f, u32) -> s32 {
      Record& r = Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      r.calls.emplace_back("app_send");
      r.sent_ts.push_back(f->capture_ts);
      return r.app_send_rc;
    };
    o.app_recv = [](mnet_media_t*, mnet_frame_t** out, u32) -> s32 {
      Record& r = Rec();
      // Counted before the queue is looked at, so empty pulls count too and a test can use the
      // number to see that a receive loop is turning.
      r.pulls++;
      std::lock_guard<std::mutex> hold(r.mutex);
      // With nothing queued, the out pointer is left untouched.
      if (r.to_deliver.empty()) return MNET_EAGAIN;
      *out = r.to_deliver.front();
      r.to_deliver.pop_front();
      return MNET_OK;
    };
    o.set_nack = [](mnet_media_t*, BOOL32, u32) -> s32 { return Rec().Call("set_nack"), MNET_OK; };
    o.set_red = [](mnet_media_t*, BOOL32, media_red_cfg_t*) -> s32 { return Rec().Call("set_red"), MNET_OK; };
    o.set_uep = [](mnet_media_t*, BOOL32) -> s32 { return Rec().Call("set_uep"), MNET_OK; };
    o.set_recv_maxdelay = [](mnet_media_t*, u8, u32, u32) -> s32 { return Rec().Call("set_recv_maxdelay"), MNET_OK; };
    o.set_send_mtu = [](mnet_media_t*, u16 mtu) -> s32 {
      Record& r = Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      r.mtus.push_back(mtu);
      return MNET_OK;
    };
    o.set_send_start_ts = [](mnet_media_t*, u32 ts) -> s32 {
      Record& r = Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      r.start_ts.push_back(ts);
      return MNET_OK;
    };
    o.set_send_seq_number = [](mnet_media_t*, u16 seq) -> s32 {
      Record& r = Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      r.seqs.push_back(seq);
      return MNET_OK;
    };
    return &impl;
  }
};

// The library's registry with the recording implementation in front; the
// log and the console prints captured.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
    mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC);
    mnet_media_registry_clear();
    ASSERT_EQ(MNET_OK, mnet_init_media());
    Record& r = FakeImpl::Rec();
    {
      std::lock_guard<std::mutex> hold(r.mutex);
      r.accepts.clear();
      r.calls.clear();
      r.sent_ts.clear();
      r.mtus.clear();
      r.start_ts.clear();
      r.seqs.clear();
      r.to_deliver.clear();
      r.app_send_rc = 0;
    }
    r.pulls = 0;
    r.destroyed = 0;
    // Registered after mnet_init_media so that the fake joins a registry already holding the
    // library's implementations.
    ASSERT_EQ(MNET_OK, media_register_impl(FakeImpl::Make()));
    log_.Take();
  }
  void TearDown() override {
    // Destroyed while the fake is still registered. The frame queue below is read without the
    // mutex, so a derived fixture must stop its pulling threads before calling this.
    for (mnet_media_t* m : made_) EXPECT_EQ(MNET_OK, media_destroy_instance(m));
    made_.clear();
    Record& r = FakeImpl::Rec();
    for (mnet_frame_t* f : r.to_deliver) mnet_put_frame(f);
    r.to_deliver.clear();
    // The library's own registry again, as its start left it.
    mnet_media_registry_clear();
    EXPECT_EQ(MNET_OK, mnet_init_media());
    mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST);
    mnet_log_set_print_error_dst(MNET_LOG_PRINT_DEFAULT_DST);
  }

  // A media served by the recording implementation.
  mnet_media_t* Fake(u32 pt, bool send, Entry* entry = nullptr, s32 id = 7) {
    {
      Record& r = FakeImpl::Rec();
      std::lock_guard<std::mutex> hold(r.mutex);
      // The type stays accepted for the rest of the test. The lock ends with this block because
      // the create slot, reached through Make, takes the same mutex.
      r.accepts.push_back(pt);
    }
    return Make(pt, send, entry, id);
  }
  mnet_media_t* Make(u32 pt, bool send, Entry* entry = nullptr, s32 id = 7) {
    // The id counts only without an entry; otherwise the entry's handle is used, so Entry(6) gives
    // a media with 6 and not the default 7.
    media_create_cfg_t cfg{pt, entry ? static_cast<s32>(entry->rec.handle) : id, send ? TRUE : FALSE};
    mnet_media_t* m = media_create_instance(&cfg);
    if (m != nullptr) {
      // Set after creation, so the create slot runs before the media is given its entry here.
      m->entry = entry ? &entry->rec : nullptr;
      made_.push_back(m);
    }
    return m;
  }
  // Destroys a media made here before the test ends.
  void Destroy(mnet_media_t* m) {
    // Taken off the list first, or TearDown would destroy it a second time.
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (*it == m) {
        made_.erase(it);
        break;
      }
    EXPECT_EQ(MNET_OK, media_destroy_instance(m));
  }
  // Stops tracking the media without destroying it, for tests where its last reference is released
  // elsewhere, such as by a pace task on removal.
  void Forget(mnet_media_t* m) {
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (*it == m) {
        made_.erase(it);
        break;
      }
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  static bool WaitFor(const std::function<bool()>& cond, int ms = 10000) { return WaitUntil(cond, ms); }

  mnettest::LogCapture log_{"mnmedia"};
  std::vector<mnet_media_t*> made_;
};

}  // namespace mnmedia_test_util
