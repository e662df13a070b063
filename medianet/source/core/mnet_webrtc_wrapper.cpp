/*
 * Hands out reference-counted audio and video channels by handle, from two fixed tables of slots
 * over one voice and one video engine. The first create starts the engines if needed; a look-up
 * then takes a reference, and the put that brings the count back to 0 destroys the channel and
 * frees its slot. One read-write lock guards both tables, while an atomic start state tells
 * callers whether lock and engines exist. Receive channels of the two tables can be bound for
 * audio/video synchronisation, each slot naming its partner. Console commands dump the tables and
 * steer the engine trace.
 */
#include "source/core/mnet_webrtc_wrapper.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

#include "common/mnet_os.h"
#include "kit/audio_codec_table.h"
#include "kit/trace.h"
#include "mnet_engine/mnet_vie.h"
#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_voe.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace mnet_webrtc_wrapper {

using webrtc::MnetVic;
using webrtc::MnetVie;
using webrtc::MnetVoc;
using webrtc::MnetVoe;

constexpr s32 kNotStarted = 0;
constexpr s32 kReady = 1;
// Also the state during a stop: it shuts out look-ups and makes a concurrent start wait.
constexpr s32 kStarting = 2;
constexpr int kStartPollMs = 10;

// One table slot. channel_id and refcount are read without the lock (the
// look-up's first check, the reference count's readers), the rest only
// under it.
template <class Channel>
struct ChannelEntry {
  std::atomic<s32> channel_id{-1};  // -1: slot free
  // Fixed when the slot is filled; false means a receive channel, the kind that can be bound.
  bool send = false;
  // Set once and kept until the slot is cleared. It refuses new look-ups and bindings, while
  // references already given out can still be put back.
  bool disable = false;
  s32 sync_index = -1;              // bound slot of the other table, -1 none
  // Starts at 0, not 1: creating a channel gives its creator no reference.
  std::atomic<s32> refcount{0};
  Channel* channel = nullptr;       // owned by its engine

  // The acquire pairs with the release store in CreateChannel: a thread that sees the id also sees
  // the slot fields written before it.
  bool Live() const { return channel_id.load(std::memory_order_acquire) >= 0; }
  // Forgets the channel without stopping or deleting it, so DestroyChannel has to run first for a
  // live slot.
  void Clear() {
    channel_id.store(-1, std::memory_order_release);
    send = false;
    disable = false;
    sync_index = -1;
    refcount.store(0);
    channel = nullptr;
  }
};

struct GlueRecord {
  MnetVie* video_engine = nullptr;
  s32 video_engine_id = 0;
  ChannelEntry<MnetVic> video_channels[MNET_WEBRTC_MAX_CHANNELS];
  MnetVoe* audio_engine = nullptr;
  s32 audio_engine_id = 0;
  ChannelEntry<MnetVoc> audio_channels[MNET_WEBRTC_MAX_CHANNELS];
  // Exists from early in a start to the end of a stop; the holds below use it without a null
  // check, so test Ready() before taking one.
  mnet_os_rwlock_t* table_lock = nullptr;
  std::atomic<s32> init_state{kNotStarted};
};

GlueRecord g_glue;
// 1 while the body of a start or stop runs; both wait for 0 before they try to change init_state.
std::atomic<s32> g_init_busy{0};
std::atomic<s32> g_start_count{0};
std::atomic<s32> g_stop_count{0};
// The step the next start is made to fail at: 1 the lock, 2 the video engine, 3 the audio engine.
// The start that reads it resets it to 0.
std::atomic<s32> g_fail_stage{0};
std::atomic<mnet_log_debug_mode_fn> g_debug_mode{nullptr};
// Keeps a repeated startup call from registering the console commands again.
std::atomic<bool> g_commands_registered{false};

// Every engine trace line also goes to the platform print.
class TraceToZur final : public webrtc::TraceCallback {
 public:
  // The precision limits the print to length characters, so the message need not end in a zero
  // byte.
  void Print(webrtc::TraceLevel /*level*/, const char* message, int length) override {
    ZurPrintf(1, 0, "%.*s\n", length, message);
  }
};
TraceToZur* g_trace_to_zur_ = nullptr;  // made once, never freed

// The glue's audio payload table; it ends at type 128.
struct AudioPayloadRow {
  s32 type;
  const char* name;
  // The rate packet times are computed with, and the one mnet_audio_ptype_freq reports, in kHz.
  s32 clock_khz;
  s32 channels;
  s32 rate;
  // The default packet time, replaced when the caller passes a sample count.
  s32 packet_ms;
  s32 samples;
  // When not 0, the frequency given to the codec in place of clock_khz.
  s32 override_khz;
};
// In each row samples equals clock_khz times packet_ms, as in 8 * 30 = 240 for pcma; keep that
// true for new rows. Loops over the table stop at type 128, so a row added after it would not be
// found.
constexpr AudioPayloadRow kAudioPayloads[] = {
    {8, "pcma", 8, 1, 64000, 30, 240, 0},      {0, "pcmu", 8, 1, 64000, 30, 240, 0},
    {15, "g728", 8, 1, 16000, 30, 240, 0},     {9, "g722", 8, 1, 64000, 30, 240, 16},
    {13, "g7221", 32, 1, 24000, 20, 640, 0},   {98, "g7221c", 32, 1, 24000, 20, 640, 0},
    {96, "mp3", 32, 2, 48000, 36, 1152, 0},    {18, "g729", 8, 1, 8000, 10, 80, 0},
    {99, "g719", 48, 1, 24000, 20, 960, 0},    {120, "opus", 48, 1, 56000, 20, 960, 0},
    {103, "ld", 32, 1, 96000, 16, 512, 0},     {102, "lc", 32, 1, 96000, 32, 1024, 0},
    {100, "cn", 16, 1, 0, 20, 320, 0},         {127, "red", 48, 1, 0, 20, 960, 0},
    {11, "L16_1ch", 48, 1, 0, 12, 576, 0},     {109, "telephone-event", 8, 1, 0, 50, 400, 0},
    {128, "null", 0, 0, 0, 0, 0, 0},
};

bool ValidHandle(s32 handle) { return handle >= 0 && handle < MNET_WEBRTC_MAX_CHANNELS; }
// The acquire pairs with the release store at the end of a start, so true means the engine
// pointers and the lock are visible too.
bool Ready() { return g_glue.init_state.load(std::memory_order_acquire) == kReady; }

// Shared hold for the length of a scope. Slots cannot be filled or cleared meanwhile, but other
// readers may still raise a refcount.
class ReadHold {
 public:
  ReadHold() { mnet_os_rwlock_rdlock(g_glue.table_lock); }
  ~ReadHold() { mnet_os_rwlock_unlock(g_glue.table_lock); }
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;
};

// Exclusive hold for the length of a scope. The helpers that expect the write lock do not take it
// themselves, so a caller must not nest a second hold around them.
class WriteHold {
 public:
  WriteHold() { mnet_os_rwlock_wrlock(g_glue.table_lock); }
  ~WriteHold() { mnet_os_rwlock_unlock(g_glue.table_lock); }
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;
};

// What differs between the two tables.
struct AudioSide {
  using Channel = MnetVoc;
  using Engine = MnetVoe;
  // Table and engine are fetched at each call because a stop and a new start replace the engine.
  static ChannelEntry<MnetVoc>* Table() { return g_glue.audio_channels; }
  static MnetVoe* TheEngine() { return g_glue.audio_engine; }
  static constexpr const char* kName = "audio";
};
struct VideoSide {
  using Channel = MnetVic;
  using Engine = MnetVie;
  static ChannelEntry<MnetVic>* Table() { return g_glue.video_channels; }
  static MnetVie* TheEngine() { return g_glue.video_engine; }
  static constexpr const char* kName = "video";
};

// Stops and deletes a channel of the engine (write lock held). False when
// the engine no longer has it.
template <class Side>
bool DestroyChannel(s32 channel_id) {
  // Asks the engine by id instead of trusting the slot's pointer, which would dangle if the
  // channel had been deleted elsewhere.
  typename Side::Engine* engine = Side::TheEngine();
  typename Side::Channel* channel = engine->ChannelPtr(channel_id);
  if (channel == nullptr) return false;
  // Stop and Terminate undo Start and Init in reverse order, and both need the object that
  // DeleteChannel gives up.
  channel->Stop();
  channel->Terminate();
  engine->DeleteChannel(channel_id);
  return true;
}

// The binding of a slot that is being destroyed (write lock held): its
// partner is unbound too, whatever state the partner slot is in, so that
// no live video channel stays synchronised to a channel that is gone.
void ReleaseBinding(bool audio_side, s32 handle) {
  // Must run before the channel is destroyed and its slot cleared, since the disconnect needs the
  // video channel's id and the partner's index. Slots without a binding return at once.
  if (audio_side) {
    ChannelEntry<MnetVoc>& a = g_glue.audio_channels[handle];
    if (a.sync_index < 0) return;
    ChannelEntry<MnetVic>& v = g_glue.video_channels[a.sync_index];
    // The partner is touched only if it still points back: when video 3 has since moved to another
    // audio slot, that newer binding stays.
    if (v.Live() && v.sync_index == handle) {
      g_glue.video_engine->DisconnectAudioChannel(v.channel_id.load());
      v.sync_index = -1;
    }
    a.sync_index = -1;
  } else {
    ChannelEntry<MnetVic>& v = g_glue.video_channels[handle];
    if (v.sync_index < 0) return;
    ChannelEntry<MnetVoc>& a = g_glue.audio_channels[v.sync_index];
    // The engine keeps the synchronisation on the video channel, so the call takes the video id
    // whichever side is going away.
    g_glue.video_engine->DisconnectAudioChannel(v.channel_id.load());
    if (a.sync_index == handle) a.sync_index = -1;
    v.sync_index = -1;
  }
}

// Fills a slot in two steps: a first check under the lock, then the slow creation without it, then
// a second check before the channel is published. The new channel has a refcount of 0 and stays
// until a get and put pair brings the count back to 0.
template <class Side>
s32 CreateChannel(s32 handle, BOOL32 send) {
  if (!ValidHandle(handle)) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) {
    // Start on demand; it may block while another thread starts or stops the engines.
    const s32 started = webrtc_wrapper_init();
    if (started != 0) return started;
  }
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  {
    WriteHold hold;
    if (slot.Live()) {
      MNET_LOG_E(nullptr, -1, "webrtc %s channel %d not freed, send %lu\n", Side::kName, handle,
                 static_cast<unsigned long>(send));
      // An occupied slot is left as it is, and the caller's send flag alone picks the code: OK for
      // send, WEBRTC_WRAPPER_DISABLED for receive.
      return send ? WEBRTC_WRAPPER_OK : WEBRTC_WRAPPER_DISABLED;
    }
  }
  // Outside the lock: making and starting a channel takes the engine's and
  // the process thread's locks.
  typename Side::Engine* engine = Side::TheEngine();
  s32 id = -1;
  typename Side::Channel* channel = nullptr;
  if (engine->CreateChannel(&id) != 0 || (channel = engine->ChannelPtr(id)) == nullptr) {
    MNET_LOG_E(nullptr, -1, "create %s channel %d failed\n", Side::kName, handle);
    return WEBRTC_WRAPPER_FAILED;
  }
  // Each failure undoes just what was reached: a failed Init deletes the channel, a failed Start
  // terminates it first. The slot has not been touched yet, so it stays free.
  s32 result = channel->Init(send != FALSE);
  if (result != 0) {
    MNET_LOG_E(nullptr, -1, "Init %s channel %d:%d failed with %d\n", Side::kName, id, handle, result);
    engine->DeleteChannel(id);
    return WEBRTC_WRAPPER_FAILED;
  }
  result = channel->Start();
  if (result != 0) {
    channel->Terminate();
    engine->DeleteChannel(id);
    MNET_LOG_E(nullptr, -1, "start %s channel %d:%d failed with %d\n", Side::kName, id, handle, result);
    return WEBRTC_WRAPPER_FAILED;
  }
  WriteHold hold;
  // The lock was released during creation, so the first check no longer counts. Without this one,
  // two creates for the same handle would overwrite each other and the first channel would be
  // lost.
  if (slot.Live()) {
    // Another caller filled the slot meanwhile: its channel stays.
    channel->Stop();
    channel->Terminate();
    engine->DeleteChannel(id);
    return WEBRTC_WRAPPER_CONFLICT;
  }
  slot.send = send != FALSE;
  slot.disable = false;
  slot.sync_index = -1;
  slot.channel = channel;
  slot.refcount.store(0);
  // Stored last: the id is what makes the slot live to readers that have not taken the lock, so
  // the other fields must be in place before it.
  slot.channel_id.store(id, std::memory_order_release);
  MNET_LOG_I(nullptr, -1, "create %s webrtc channel: h=%d c=%d send %lu\n", Side::kName, handle, id,
             static_cast<unsigned long>(send));
  return WEBRTC_WRAPPER_OK;
}

// Look-up with one more reference; the code of a failure in *code (0 for
// the quiet ones that are not traced).
template <class Side>
typename Side::Channel* GetChannel(s32 handle, s32* code) {
  *code = 0;
  // Three outcomes leave a null result: a code for a bad handle, for a slot emptied meanwhile or
  // for a disabled channel; and a silent null with code 0 when the glue is not started or the slot
  // is free. None of them takes a reference, so a null result must not be followed by a put.
  if (!ValidHandle(handle)) {
    *code = WEBRTC_WRAPPER_BAD_ARGUMENT;
    return nullptr;
  }
  if (!Ready()) return nullptr;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  // A cheap exit for free slots; the answer can be out of date at once, which is why it is asked
  // again under the lock.
  if (!slot.Live()) return nullptr;
  ReadHold hold;
  if (!slot.Live() || slot.channel == nullptr) {
    *code = WEBRTC_WRAPPER_NOT_READY;
    return nullptr;
  }
  if (slot.disable) {
    *code = WEBRTC_WRAPPER_DISABLED;
    return nullptr;
  }
  // Several readers may add at once.
  s32 count = slot.refcount.load();
  // A failed exchange reloads count, so the loop retries with the current value. The read lock
  // keeps PutChannel, which needs the write lock, from destroying the channel between the check
  // and the increment.
  while (!slot.refcount.compare_exchange_weak(count, count + 1)) {
  }
  // The pointer outlives the read lock because of the reference just added; it is valid until the
  // caller's matching put.
  return slot.channel;
}

// Gives back one reference and destroys the channel with the last. After two gets the count is 2;
// the first put leaves 1 and returns, the second leaves 0 and tears down. The write lock is taken
// from the start because any put may be the last.
template <class Side>
s32 PutChannel(s32 handle) {
  if (!ValidHandle(handle)) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) return WEBRTC_WRAPPER_NOT_READY;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  WriteHold hold;
  if (!slot.Live()) return WEBRTC_WRAPPER_NOT_READY;
  if (slot.refcount.fetch_sub(1) - 1 != 0) return WEBRTC_WRAPPER_OK;
  const s32 id = slot.channel_id.load();
  MNET_LOG_I(nullptr, -1, "destroy %s webrtc channel: h=%d c=%d\n", Side::kName, handle, id);
  // Unbind, destroy, then clear: the first two steps still read the slot's id and index.
  ReleaseBinding(std::is_same<Side, AudioSide>::value, handle);
  if (!DestroyChannel<Side>(id)) {
    if (std::is_same<Side, AudioSide>::value) {
      MNET_LOG_E(nullptr, -1, "webrtc audio channel %d freed by others\n", id);
    } else {
      MNET_LOG_E(nullptr, -1, "webrtc video channel %d freed by others\n", id);
    }
  }
  // Runs even if the engine no longer had the channel, so the handle can be used again either way.
  slot.Clear();
  return WEBRTC_WRAPPER_OK;
}

// Calls Abort on the channel but leaves slot, refcount and binding alone: the references still
// have to be put back for the slot to become free.
template <class Side>
s32 AbortChannel(s32 handle) {
  if (!ValidHandle(handle)) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) return WEBRTC_WRAPPER_NOT_READY;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  WriteHold hold;
  if (!slot.Live()) return WEBRTC_WRAPPER_NOT_READY;
  typename Side::Channel* channel = Side::TheEngine()->ChannelPtr(slot.channel_id.load());
  if (channel == nullptr) return WEBRTC_WRAPPER_NOT_READY;
  return channel->Abort() != 0 ? WEBRTC_WRAPPER_FAILED : WEBRTC_WRAPPER_OK;
}

// Works like a one-way switch: no function here turns a channel on again, and the handle is usable
// for look-ups only after the slot is freed and filled anew. Disabling twice also returns OK.
template <class Side>
s32 DisableChannel(s32 handle) {
  if (!ValidHandle(handle)) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) return WEBRTC_WRAPPER_NOT_READY;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  WriteHold hold;
  if (!slot.Live()) return WEBRTC_WRAPPER_NOT_READY;
  slot.disable = true;
  return WEBRTC_WRAPPER_OK;
}

// On any failure out is left unwritten, so the caller should look at it only after OK.
template <class Side>
s32 ChannelDisabled(s32 handle, BOOL32* out) {
  if (!ValidHandle(handle) || out == nullptr) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) return WEBRTC_WRAPPER_NOT_READY;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  ReadHold hold;
  if (!slot.Live()) return WEBRTC_WRAPPER_NOT_READY;
  *out = slot.disable ? TRUE : FALSE;
  return WEBRTC_WRAPPER_OK;
}

// Reports whether the slot is free, so a handle that was never used also counts as destroyed.
template <class Side>
s32 ChannelDestroyed(s32 handle, BOOL32* out) {
  if (!ValidHandle(handle) || out == nullptr) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (!Ready()) return WEBRTC_WRAPPER_NOT_READY;
  ReadHold hold;
  *out = Side::Table()[handle].Live() ? FALSE : TRUE;
  return WEBRTC_WRAPPER_OK;
}

// Whether the slot holds a channel made for receiving (a free slot or a
// send channel: no), without a trace for a free slot or a glue not started.
template <class Side>
s32 ChannelReceiving(s32 handle, BOOL32* out) {
  // Unlike the two queries above, a valid call writes FALSE before testing Ready(), so a glue not
  // started answers OK with "not receiving".
  if (!ValidHandle(handle) || out == nullptr) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  *out = FALSE;
  if (!Ready()) return WEBRTC_WRAPPER_OK;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  ReadHold hold;
  *out = slot.Live() && !slot.send ? TRUE : FALSE;
  return WEBRTC_WRAPPER_OK;
}

// -1 stands for a bad handle, a glue not started, a free slot and an unbound channel alike; the
// caller cannot tell them apart.
template <class Side>
s32 SyncIndex(s32 handle) {
  if (!ValidHandle(handle) || !Ready()) return -1;
  ChannelEntry<typename Side::Channel>& slot = Side::Table()[handle];
  ReadHold hold;
  return slot.Live() ? slot.sync_index : -1;
}

// Binding and unbinding with the write lock held.
s32 Bind(s32 video_handle, s32 audio_handle) {
  ChannelEntry<MnetVic>& v = g_glue.video_channels[video_handle];
  ChannelEntry<MnetVoc>& a = g_glue.audio_channels[audio_handle];
  // Both ends must be live, receiving and not disabled.
  if (!v.Live() || !a.Live() || v.send || a.send || v.disable || a.disable) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  // An audio slot serves one video slot and is not taken away from it, while a video slot may
  // move. With video 1 bound to audio 2, binding video 1 to audio 5 works and frees audio 2;
  // binding video 3 to audio 2 is a conflict.
  if (a.sync_index != -1 && a.sync_index != video_handle) return WEBRTC_WRAPPER_CONFLICT;
  if (v.sync_index == audio_handle && a.sync_index == video_handle) return WEBRTC_WRAPPER_OK;
  // The engine connects first and the indexes change after it, so a refusal leaves both tables as
  // they were.
  if (g_glue.video_engine->ConnectAudioChannel(v.channel_id.load(), a.channel_id.load()) != 0) {
    return WEBRTC_WRAPPER_FAILED;
  }
  // A video slot bound elsewhere before leaves that audio slot free to bind
  // again.
  if (v.sync_index >= 0 && v.sync_index != audio_handle &&
      g_glue.audio_channels[v.sync_index].sync_index == video_handle) {
    g_glue.audio_channels[v.sync_index].sync_index = -1;
  }
  v.sync_index = audio_handle;
  a.sync_index = video_handle;
  return WEBRTC_WRAPPER_OK;
}

// Starts from the audio slot and follows its index to the video partner, whose id the engine
// needs. An unbound slot returns OK, so unbinding twice does no harm.
s32 UnbindAudio(s32 audio_handle) {
  ChannelEntry<MnetVoc>& a = g_glue.audio_channels[audio_handle];
  if (!a.Live() || a.send) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (a.sync_index == -1) return WEBRTC_WRAPPER_OK;
  ChannelEntry<MnetVic>& v = g_glue.video_channels[a.sync_index];
  if (!v.Live() || v.send || v.disable) return WEBRTC_WRAPPER_FAILED;
  // The partner no longer names this audio slot; disconnecting it would cut a binding that belongs
  // to another.
  if (v.sync_index != audio_handle) return WEBRTC_WRAPPER_CONFLICT;
  if (g_glue.video_engine->DisconnectAudioChannel(v.channel_id.load()) != 0) return WEBRTC_WRAPPER_FAILED;
  v.sync_index = -1;
  a.sync_index = -1;
  return WEBRTC_WRAPPER_OK;
}

// The same from the video side. Both indexes are cleared only after the engine has disconnected,
// so a refusal there keeps the binding and the call can be repeated.
s32 UnbindVideo(s32 video_handle) {
  ChannelEntry<MnetVic>& v = g_glue.video_channels[video_handle];
  if (!v.Live() || v.send) return WEBRTC_WRAPPER_BAD_ARGUMENT;
  if (v.sync_index == -1) return WEBRTC_WRAPPER_OK;
  ChannelEntry<MnetVoc>& a = g_glue.audio_channels[v.sync_index];
  if (!a.Live() || a.send || a.disable) {
    v.sync_index = -1;
    return WEBRTC_WRAPPER_FAILED;
  }
  if (g_glue.video_engine->DisconnectAudioChannel(v.channel_id.load()) != 0) return WEBRTC_WRAPPER_FAILED;
  v.sync_index = -1;
  a.sync_index = -1;
  return WEBRTC_WRAPPER_OK;
}

// Rolls a failed start back to "not started" (init_busy set).
void RollBack() {
  // Deleting a null pointer does nothing, so this serves every stage of a failed start.
  delete g_glue.audio_engine;
  delete g_glue.video_engine;
  g_glue.audio_engine = nullptr;
  g_glue.video_engine = nullptr;
  g_glue.video_engine_id = 0;
  g_glue.audio_engine_id = 0;
  // A lock that exists is held for writing by the starting thread; it is released before it is
  // destroyed.
  if (g_glue.table_lock != nullptr) {
    mnet_os_rwlock_unlock(g_glue.table_lock);
    mnet_os_rwlock_destroy(g_glue.table_lock);
    g_glue.table_lock = nullptr;
  }
  for (auto& slot : g_glue.audio_channels) slot.Clear();
  for (auto& slot : g_glue.video_channels) slot.Clear();
}

// Each call is matched by one Trace::ReturnTrace, in the failed start after this point or in the
// stop.
void OpenTrace() {
  webrtc::Trace::CreateTrace();
  const s32 slot = mnet_log_slot();
  if (slot >= 0) {
    // The log's slot index keeps the files of concurrent processes apart;
    // before the log has one, the trace goes to its callback only.
    char name[MNET_WEBRTC_TRACE_FILE_SIZE];
    const int n = std::snprintf(name, sizeof(name), MNET_WEBRTC_TRACE_FILE_FORMAT, mnet_log_dir(), slot);
    // A name that was cut off or could not be formatted is not used, so no file is opened under a
    // wrong path.
    if (n > 0 && n < static_cast<int>(sizeof(name))) webrtc::Trace::SetTraceFile(name, true);
  }
  webrtc::Trace::SetLevelFilter(webrtc::kTraceDefaultLevelFilter);
  if (g_trace_to_zur_ == nullptr) g_trace_to_zur_ = new TraceToZur();
  webrtc::Trace::SetTraceCallback(g_trace_to_zur_);
  webrtc::Trace::Add(webrtc::kTraceCritical, webrtc::kTraceUndefined, 0, "------------ MEDIANET LOG ------------");
}

// Gate of the console commands: without a query function from startup they stay locked.
bool DebugUnlocked() {
  const mnet_log_debug_mode_fn query = g_debug_mode.load();
  return query != nullptr && query() != FALSE;
}

// Sends dump lines to the log's current print destination, read anew for each line.
void DumpOut(const char* format, ...) MNET_PRINTF_FMT(1, 2);
void DumpOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  mnet_log_output(mnet_log_get_print_dst(), format, args);
  va_end(args);
}

// Takes no lock itself: mnwc holds the read lock around it, which keeps the slots still between
// the Live() test and the print.
template <class Side>
void DumpTable() {
  ChannelEntry<typename Side::Channel>* table = Side::Table();
  for (s32 h = 0; h < MNET_WEBRTC_MAX_CHANNELS; ++h) {
    const ChannelEntry<typename Side::Channel>& slot = table[h];
    if (!slot.Live()) continue;
    DumpOut("%d.\twebrtc channel_id=%d refcount=%d send=%s disable=%s\n", h, slot.channel_id.load(),
            slot.refcount.load(), slot.send ? "true" : "false", slot.disable ? "true" : "false");
  }
}

}  // namespace mnet_webrtc_wrapper

namespace mnet_wrap = mnet_webrtc_wrapper;

// The failing return of a glue operation, traced while the library's
// error-return switch is on.
#define WRAPPER_RETURN(expr)                    \
  do {                                          \
    const s32 ret_ = (expr);                    \
    if (ret_ < 0) MNET_LOG_TRACE_RET(-1, ret_); \
    return ret_;                                \
  } while (0)

// Returns the clock in kHz, not Hz: type 0 gives 8. Type 9 also gives 8, since the override of 16
// is not applied here.
s32 mnet_audio_ptype_freq(u32 pt, int* freq) {
  if (freq == nullptr) return -1;
  *freq = 0;
  for (const mnet_wrap::AudioPayloadRow& row : mnet_wrap::kAudioPayloads) {
    // Leaves before the comparison, so a caller asking for type 128 gets -1 and not the end row.
    if (row.type == 128) break;
    if (static_cast<u32>(row.type) == pt) {
      *freq = row.clock_khz;
      return 0;
    }
  }
  return -1;
}

// May be called again: the debug query and the trace hook are replaced each time, the commands
// registered once. It starts no engine; that is left to webrtc_wrapper_init.
s32 webrtc_wrapper_startup(mnet_log_debug_mode_fn debug_mode) {
  mnet_wrap::g_debug_mode.store(debug_mode);
  mnet_log_set_engine_trace(&webrtc_trace_log_line);
  if (!mnet_wrap::g_commands_registered.exchange(true)) {
    ZurRegCommand("mnwc", ZUR_CMD_FN(&mnwc), "mnwc(u32 print_flag)");
    ZurRegCommand("mnwl", ZUR_CMD_FN(&mnwl), "mnwl(s32 engine, s32 channel, u32 level)");
    ZurRegCommand("mnwd", ZUR_CMD_FN(&mnwd), "mnwd(s32 trace_dst)");
    ZurRegCommand("mnwt", ZUR_CMD_FN(&mnwt), "mnwt()");
    ZurRegCommand("mnwg", ZUR_CMD_FN(&mnwg), "mnwg()");
  }
  return 0;
}

// Brings up the lock, the trace and both engines once, however many threads call it. One thread
// moves the state from not started to starting and does the work; the others poll every 10 ms
// until it is ready, or take over if that start failed.
s32 webrtc_wrapper_init() {
  while (mnet_wrap::g_init_busy.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(mnet_wrap::kStartPollMs));
  for (;;) {
    // A failed exchange writes the state it found into held, so it has to be set again on each
    // round.
    s32 held = mnet_wrap::kNotStarted;
    if (mnet_wrap::g_glue.init_state.compare_exchange_strong(held, mnet_wrap::kStarting)) break;
    if (held == mnet_wrap::kReady) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(mnet_wrap::kStartPollMs));
  }
  mnet_wrap::g_init_busy.store(1);
  // Read and reset in one step, so a requested failure hits one start and the next runs normally.
  const s32 fail_stage = mnet_wrap::g_fail_stage.exchange(0);
  mnet_wrap::g_glue.table_lock = fail_stage == 1 ? nullptr : mnet_os_rwlock_create();
  if (mnet_wrap::g_glue.table_lock == nullptr) {
    // The trace is not open yet at this stage, so unlike the failure below nothing is returned to
    // it.
    mnet_wrap::RollBack();
    mnet_wrap::g_init_busy.store(0);
    mnet_wrap::g_glue.init_state.store(mnet_wrap::kNotStarted);
    WRAPPER_RETURN(WEBRTC_WRAPPER_FAILED);
  }
  // Held until the end of the start, so a thread that sees kReady early still waits here before it
  // can use a table.
  mnet_os_rwlock_wrlock(mnet_wrap::g_glue.table_lock);
  mnet_wrap::OpenTrace();
  mnet_wrap::g_glue.video_engine_id = 0;
  mnet_wrap::g_glue.video_engine = fail_stage == 2 ? nullptr : new webrtc::MnetVie(mnet_wrap::g_glue.video_engine_id);
  mnet_wrap::g_glue.audio_engine_id = 1;
  // The voice engine is made only if the video engine exists; its pointer is null otherwise, and
  // the next test catches either failure.
  if (mnet_wrap::g_glue.video_engine != nullptr) {
    mnet_wrap::g_glue.audio_engine = fail_stage == 3 ? nullptr : new webrtc::MnetVoe(mnet_wrap::g_glue.audio_engine_id);
  }
  if (mnet_wrap::g_glue.video_engine == nullptr || mnet_wrap::g_glue.audio_engine == nullptr) {
    mnet_wrap::RollBack();
    webrtc::Trace::ReturnTrace();
    mnet_wrap::g_init_busy.store(0);
    mnet_wrap::g_glue.init_state.store(mnet_wrap::kNotStarted);
    WRAPPER_RETURN(WEBRTC_WRAPPER_FAILED);
  }
  // Joined before any channel exists, as synchronising video to audio goes through the voice
  // engine.
  mnet_wrap::g_glue.video_engine->SetVoiceEngine(mnet_wrap::g_glue.audio_engine);
  for (auto& slot : mnet_wrap::g_glue.audio_channels) slot.Clear();
  for (auto& slot : mnet_wrap::g_glue.video_channels) slot.Clear();
  mnet_wrap::g_start_count.fetch_add(1);
  mnet_wrap::g_init_busy.store(0);
  // Published last, with release: from here on Ready() lets other threads at the engines and the
  // tables.
  mnet_wrap::g_glue.init_state.store(mnet_wrap::kReady, std::memory_order_release);
  mnet_os_rwlock_unlock(mnet_wrap::g_glue.table_lock);
  return 0;
}

// Destroys what is left, whatever the refcounts say: channel pointers still held by callers are
// invalid afterwards. Returns 0 without doing anything if the glue is not ready, so a second stop
// is harmless.
s32 webrtc_wrapper_fini() {
  while (mnet_wrap::g_init_busy.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(mnet_wrap::kStartPollMs));
  s32 held = mnet_wrap::kReady;
  // Leaving kReady first makes Ready() false, so new look-ups are refused before the teardown
  // begins.
  if (!mnet_wrap::g_glue.init_state.compare_exchange_strong(held, mnet_wrap::kStarting)) return 0;
  mnet_wrap::g_init_busy.store(1);
  {
    mnet_wrap::WriteHold hold;
    for (s32 h = 0; h < MNET_WEBRTC_MAX_CHANNELS; ++h) {
      mnet_wrap::ChannelEntry<webrtc::MnetVic>& v = mnet_wrap::g_glue.video_channels[h];
      if (v.Live()) {
        // Video goes first and unbinds its audio partner here, which is why the audio loop below
        // needs no unbinding of its own.
        mnet_wrap::ReleaseBinding(false, h);
        mnet_wrap::DestroyChannel<mnet_wrap::VideoSide>(v.channel_id.load());
        v.Clear();
      }
    }
    for (s32 h = 0; h < MNET_WEBRTC_MAX_CHANNELS; ++h) {
      mnet_wrap::ChannelEntry<webrtc::MnetVoc>& a = mnet_wrap::g_glue.audio_channels[h];
      if (a.Live()) {
        mnet_wrap::DestroyChannel<mnet_wrap::AudioSide>(a.channel_id.load());
        a.Clear();
      }
    }
  }
  // The video channels synchronise through the voice engine: the video
  // engine goes first.
  mnet_wrap::g_glue.video_engine->SetVoiceEngine(nullptr);
  delete mnet_wrap::g_glue.video_engine;
  mnet_wrap::g_glue.video_engine = nullptr;
  delete mnet_wrap::g_glue.audio_engine;
  mnet_wrap::g_glue.audio_engine = nullptr;
  // The hold above had to end in its own block: its destructor unlocks this lock and must run
  // before the lock is destroyed.
  mnet_os_rwlock_destroy(mnet_wrap::g_glue.table_lock);
  mnet_wrap::g_glue.table_lock = nullptr;
  webrtc::Trace::ReturnTrace();
  mnet_wrap::g_stop_count.fetch_add(1);
  mnet_wrap::g_init_busy.store(0);
  // Lets a waiting or later init start everything again from the beginning.
  mnet_wrap::g_glue.init_state.store(mnet_wrap::kNotStarted);
  return 0;
}

s32 webrtc_wrapper_start_count() { return mnet_wrap::g_start_count.load(); }
s32 webrtc_wrapper_stop_count() { return mnet_wrap::g_stop_count.load(); }
void webrtc_wrapper_fail_next_start(s32 stage) { mnet_wrap::g_fail_stage.store(stage); }

// Null unless the glue is ready. The pointer carries no reference, so it is good only until
// webrtc_wrapper_fini.
webrtc::MnetVie* mnet_video_engine() { return mnet_wrap::Ready() ? mnet_wrap::g_glue.video_engine : nullptr; }
webrtc::MnetVoe* mnet_audio_engine() { return mnet_wrap::Ready() ? mnet_wrap::g_glue.audio_engine : nullptr; }

s32 mnet_create_audio_channel(s32 handle, BOOL32 send) { WRAPPER_RETURN(mnet_wrap::CreateChannel<mnet_wrap::AudioSide>(handle, send)); }
s32 mnet_create_video_channel(s32 handle, BOOL32 send) { WRAPPER_RETURN(mnet_wrap::CreateChannel<mnet_wrap::VideoSide>(handle, send)); }

// Pair each non-null result with mnet_put_audio_channel. Quiet failures leave code at 0 and are
// not traced.
webrtc::MnetVoc* mnet_get_audio_channel(s32 handle) {
  s32 code = 0;
  webrtc::MnetVoc* channel = mnet_wrap::GetChannel<mnet_wrap::AudioSide>(handle, &code);
  if (code < 0) MNET_LOG_TRACE_RET(-1, code);
  return channel;
}

webrtc::MnetVic* mnet_get_video_channel(s32 handle) {
  s32 code = 0;
  webrtc::MnetVic* channel = mnet_wrap::GetChannel<mnet_wrap::VideoSide>(handle, &code);
  if (code < 0) MNET_LOG_TRACE_RET(-1, code);
  return channel;
}

s32 mnet_put_audio_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::PutChannel<mnet_wrap::AudioSide>(handle)); }
s32 mnet_put_video_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::PutChannel<mnet_wrap::VideoSide>(handle)); }
s32 mnet_abort_audio_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::AbortChannel<mnet_wrap::AudioSide>(handle)); }
s32 mnet_abort_video_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::AbortChannel<mnet_wrap::VideoSide>(handle)); }
s32 mnet_disable_audio_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::DisableChannel<mnet_wrap::AudioSide>(handle)); }
s32 mnet_disable_video_channel(s32 handle) { WRAPPER_RETURN(mnet_wrap::DisableChannel<mnet_wrap::VideoSide>(handle)); }
s32 mnet_audio_channel_disabled(s32 handle, BOOL32* out) { WRAPPER_RETURN(mnet_wrap::ChannelDisabled<mnet_wrap::AudioSide>(handle, out)); }
s32 mnet_video_channel_disabled(s32 handle, BOOL32* out) { WRAPPER_RETURN(mnet_wrap::ChannelDisabled<mnet_wrap::VideoSide>(handle, out)); }
s32 mnet_audio_channel_destroyed(s32 handle, BOOL32* out) {
  WRAPPER_RETURN(mnet_wrap::ChannelDestroyed<mnet_wrap::AudioSide>(handle, out));
}
s32 mnet_video_channel_destroyed(s32 handle, BOOL32* out) {
  WRAPPER_RETURN(mnet_wrap::ChannelDestroyed<mnet_wrap::VideoSide>(handle, out));
}
s32 mnet_audio_channel_receiving(s32 handle, BOOL32* out) {
  WRAPPER_RETURN(mnet_wrap::ChannelReceiving<mnet_wrap::AudioSide>(handle, out));
}
s32 mnet_video_channel_receiving(s32 handle, BOOL32* out) {
  WRAPPER_RETURN(mnet_wrap::ChannelReceiving<mnet_wrap::VideoSide>(handle, out));
}
s32 webrtc_audio_sync_index(s32 handle) { return mnet_wrap::SyncIndex<mnet_wrap::AudioSide>(handle); }
s32 webrtc_video_sync_index(s32 handle) { return mnet_wrap::SyncIndex<mnet_wrap::VideoSide>(handle); }

// Finds the table row, builds the codec from it and sets it on the channel's send or receive side.
// It takes and puts a reference of its own, so the caller should already hold one: with the count
// at 0, the put at the end would bring it from 1 back to 0 and destroy the channel.
s32 webrtc_set_audio_ptype_ex(s32 handle, u32 ptype, BOOL32 send, u32 samples) {
  const mnet_wrap::AudioPayloadRow* row = nullptr;
  for (const mnet_wrap::AudioPayloadRow& r : mnet_wrap::kAudioPayloads) {
    if (r.type == 128) break;
    if (static_cast<u32>(r.type) == ptype) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) {
    MNET_LOG_W(nullptr, -1, "audio channel %ld unknown ptype %lu\n", static_cast<long>(handle),
               static_cast<unsigned long>(ptype));
    WRAPPER_RETURN(WEBRTC_WRAPPER_UNKNOWN_PTYPE);
  }
  webrtc::VoiceCodec codec{};
  codec.pltype = row->type;
  std::snprintf(codec.plname, sizeof(codec.plname), "%s", row->name);
  codec.plfreq = row->clock_khz * 1000;
  codec.pacsize = 0;
  codec.channels = row->channels;
  codec.rate = row->rate;
  codec.packet_time_ms = row->packet_ms;
  // A sample count of 0 keeps the table's packet time. Otherwise it is converted with rounding by
  // adding half the frequency: 960 samples at 48000 Hz give (960000 + 24000) / 48000 = 20.5, cut
  // to 20 ms.
  if (samples != 0 && codec.plfreq > 0) {
    codec.packet_time_ms =
        static_cast<int32_t>((static_cast<double>(samples) * 1000.0 + codec.plfreq * 0.5) / codec.plfreq);
  }
  // Applied after the packet time, which counts in the table clock: type 9 with 240 samples is 30
  // ms at 8000 Hz, and the codec then gets 16000 Hz.
  if (row->override_khz != 0) codec.plfreq = row->override_khz * 1000;
  webrtc::MnetVoc* channel = mnet_get_audio_channel(handle);
  if (channel == nullptr) WRAPPER_RETURN(WEBRTC_WRAPPER_NOT_READY);
  const int32_t result = send ? channel->SetSendCodec(&codec) : channel->SetReceiveCodec(&codec);
  // The result is already in a local, so the channel is not touched after its reference is gone.
  mnet_put_audio_channel(handle);
  WRAPPER_RETURN(result == 0 ? WEBRTC_WRAPPER_OK : WEBRTC_WRAPPER_FAILED);
}

s32 webrtc_set_audio_ptype(s32 handle, u32 ptype, BOOL32 send) {
  return webrtc_set_audio_ptype_ex(handle, ptype, send, 0);
}

// Follows the audio version, including its need for a reference held by the caller. Only types 106
// and 108 are known; others are refused before the channel is looked up.
s32 webrtc_set_video_ptype(s32 handle, u32 ptype, BOOL32 send) {
  const char* name = ptype == 106 ? "H264" : ptype == 108 ? "H265" : nullptr;
  if (name == nullptr) {
    MNET_LOG_W(nullptr, -1, "video channel %ld unknown ptype %lu\n", static_cast<long>(handle),
               static_cast<unsigned long>(ptype));
    WRAPPER_RETURN(WEBRTC_WRAPPER_UNKNOWN_PTYPE);
  }
  webrtc::VideoCodec codec;
  codec.codecType = 0;
  std::snprintf(codec.plName, sizeof(codec.plName), "%s", name);
  codec.plType = static_cast<uint8_t>(ptype);
  webrtc::MnetVic* channel = mnet_get_video_channel(handle);
  if (channel == nullptr) WRAPPER_RETURN(WEBRTC_WRAPPER_NOT_READY);
  const int32_t result = send ? channel->SetSendCodec(codec) : channel->SetReceiveCodec(codec);
  mnet_put_video_channel(handle);
  WRAPPER_RETURN(result == 0 ? WEBRTC_WRAPPER_OK : WEBRTC_WRAPPER_FAILED);
}

// Binds or unbinds depending on which handles are given: two handles bind, -1 in place of one
// unbinds the other, and -1 for both is an error. So (3, 5) binds video 3 to audio 5, and (-1, 5)
// releases audio 5.
s32 webrtc_avsync_channels(s32 video_handle, s32 audio_handle) {
  if (!mnet_wrap::Ready()) WRAPPER_RETURN(WEBRTC_WRAPPER_NOT_READY);
  if (video_handle == -1 && audio_handle == -1) WRAPPER_RETURN(WEBRTC_WRAPPER_BAD_ARGUMENT);
  if ((video_handle != -1 && !mnet_wrap::ValidHandle(video_handle)) || (audio_handle != -1 && !mnet_wrap::ValidHandle(audio_handle))) {
    WRAPPER_RETURN(WEBRTC_WRAPPER_BAD_ARGUMENT);
  }
  s32 result = WEBRTC_WRAPPER_OK;
  {
    mnet_wrap::WriteHold hold;
    // Tested ahead of the helpers so that a free slot reports NOT_READY; they would answer
    // BAD_ARGUMENT for it.
    if ((video_handle != -1 && !mnet_wrap::g_glue.video_channels[video_handle].Live()) ||
        (audio_handle != -1 && !mnet_wrap::g_glue.audio_channels[audio_handle].Live())) {
      result = WEBRTC_WRAPPER_NOT_READY;
    } else if (video_handle != -1 && audio_handle != -1) {
      result = mnet_wrap::Bind(video_handle, audio_handle);
    } else if (audio_handle != -1) {
      result = mnet_wrap::UnbindAudio(audio_handle);
    } else {
      result = mnet_wrap::UnbindVideo(video_handle);
    }
  }
  // A conflict is the caller's ordinary race, not traced.
  if (result == WEBRTC_WRAPPER_CONFLICT) return result;
  // Outside the block, so the failure is traced after the table lock has been released.
  WRAPPER_RETURN(result);
}

// The hook that startup gives to the log layer; it copies a log line into the engine trace.
void webrtc_trace_log_line(const char* line) {
  if (line == nullptr) return;
  webrtc::Trace::AddText(webrtc::kTraceStateInfo, webrtc::kTraceLibraryLog, 0x20000, line);
}

// A flag of 0 prints both tables, 1 audio, 2 video; other values print nothing. Ready() is tested
// before the hold, because without a start there is no lock to take.
int mnwc(u32 print_flag) {
  if (!mnet_wrap::DebugUnlocked() || !mnet_wrap::Ready()) return 0;
  // The dump takes the read lock: slots change under the write lock only.
  mnet_wrap::ReadHold hold;
  if (print_flag == 0 || print_flag == 2) {
    mnet_wrap::DumpOut("video channels:\n");
    mnet_wrap::DumpTable<mnet_wrap::VideoSide>();
  }
  if (print_flag == 0 || print_flag == 1) {
    mnet_wrap::DumpOut("\naudio channels:\n");
    mnet_wrap::DumpTable<mnet_wrap::AudioSide>();
  }
  return 0;
}

// Limits the trace to one channel by an id with the engine in the high half and the channel in the
// low 16 bits: engine 1, channel 3 gives 0x10003. A negative engine or channel selects all ids.
// The level filter is replaced in the same call.
int mnwl(s32 engine, s32 channel, u32 level) {
  if (!mnet_wrap::DebugUnlocked()) return 0;
  const int32_t id = (engine < 0 || channel < 0) ? webrtc::kTraceAllIds
                                                 : static_cast<int32_t>((static_cast<uint32_t>(engine) << 16) |
                                                                        (static_cast<uint32_t>(channel) & 0xFFFFu));
  webrtc::Trace::SetIdFilter(id);
  webrtc::Trace::SetLevelFilter(level);
  return 0;
}

int mnwd(s32 trace_dst) {
  if (!mnet_wrap::DebugUnlocked()) return 0;
  webrtc::Trace::SetDestination(static_cast<uint32_t>(trace_dst));
  return 0;
}

int mnwt() {
  if (!mnet_wrap::DebugUnlocked()) return 0;
  webrtc::Trace::RestartFile();
  return 0;
}

// Writes fixed numbers into the trace; they are literals here and are not read from the engines,
// so a change there does not show.
int mnwg() {
  if (!mnet_wrap::DebugUnlocked()) return 0;
  webrtc::Trace::Add(webrtc::kTraceCritical, webrtc::kTraceVideo, -1,
                     "kMaxVideoDelayMs=%lu kMaxVideoDelaySoftLimitMs=%lu kVideoRtxIntervalMs=%lu ", 2000ul, 150ul,
                     20ul);
  webrtc::Trace::Add(webrtc::kTraceCritical, webrtc::kTraceVoice, -1, "kMaxAudioDelayMs=%lu", 150ul);
  return 0;
}

#undef WRAPPER_RETURN
