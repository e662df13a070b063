// Received audio packets through a voice channel's jitter control: each
// packet's sequence number, timestamp, payload type, flags and payload size
// come from the input and go into the packet buffer as the receive path
// hands them over (a list of one, with the payload-type tracking), then to
// the delay manager; playout periods take decisions and carry them out;
// the channel's configuration calls and the buffer's queries come in
// between. Nothing may crash, and the counters, the histogram and the
// levels must stay within their bounds.
//
// Input: byte 0 chooses the sample rate (bits 0-1) and the frames per
// packet (bits 2-3); then records, each an op byte and its fields:
//   0 arrival: seq (2), timestamp (4), payload type (1), flags (1: not
//     primary, redundant-audio flag, retransmission tag, weight 16),
//     payload size (3), ms since the last arrival (1)
//   1 playout period: last-mode override (1), flags (1: event pending, use
//     the override), samples ahead of playout (2)
//   2 query: kind (1), value (4)
//   3 configuration: kind (1), value (2)
//   4 elapsed time: ms (2)
// Multi-byte fields are big-endian; a record cut short ends the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kit/decoder_database.h"
#include "kit/expand.h"
#include "kit/sync_buffer.h"
#include "kit/trace.h"
#include "modules/audio_coding/neteq4/buffer_level_filter.h"
#include "modules/audio_coding/neteq4/decision_logic.h"
#include "modules/audio_coding/neteq4/delay_manager.h"
#include "modules/audio_coding/neteq4/delay_peak_detector.h"
#include "modules/audio_coding/neteq4/packet_buffer.h"
#include "zurtest/task_stack.h"

// The receive task that runs the voice channel's receive path.
MT_FUZZ_TASK_STACK(0x80000);

namespace neteq_packet_buffer_fuzz {

// Every trace line formatted and dropped, so that the formats meet their
// arguments.
class Drop : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel, const char* message, int length) override {
    if (length > 0 && message[0] == '\0') abort();
  }
};

void TraceEverything() {
  static Drop drop;
  static bool once = [] {
    webrtc::Trace::CreateTrace();
    webrtc::Trace::SetLevelFilter(webrtc::kTraceAll);
    webrtc::Trace::SetDestination(webrtc::kTraceToCallback);
    webrtc::Trace::SetTraceCallback(&drop);
    return true;
  }();
  (void)once;
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Has(size_t n) const { return size_ - pos_ >= n; }
  uint32_t Read(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_++];
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr int kRates[] = {8000, 16000, 32000, 48000};
constexpr int kFramesPerPacket[] = {1, 2, 3, 6};
constexpr size_t kSyncLength = 5760 * 2;

struct Channel {
  Channel(int fs, int frame)
      : fs_hz(fs),
        frame_samples(frame),
        buffer(webrtc::PacketBuffer::kVoiceChannelMaxPackets, webrtc::PacketBuffer::kVoiceChannelMaxMemoryBytes,
               0x10000),
        detector(0x10000),
        manager(0x10000, 640, &detector),
        filter(0x10000),
        sync(1, kSyncLength),
        expand(nullptr, &sync, nullptr, fs, 1) {
    db.RegisterPayload(0, webrtc::kDecoderKindPcmu);
    db.RegisterPayload(9, webrtc::kDecoderKindG722);
    db.RegisterPayload(11, webrtc::kDecoderKindL16);
    db.RegisterPayload(13, webrtc::kDecoderKindCngFirst);
    db.RegisterPayload(98, webrtc::kDecoderKindCngFirst + 2);
    db.RegisterPayload(100, webrtc::kDecoderKindRed);
    db.RegisterPayload(101, webrtc::kDecoderKindDtmf);
    db.RegisterPayload(111, webrtc::kDecoderKindOpus);
    logic.reset(
        webrtc::DecisionLogic::Create(0x10000, fs, fs / 100 * 2, webrtc::kPlayoutOn, &db, &buffer, &manager, &filter));
  }

  void Arrival(Reader& r) {
    auto* packet = new webrtc::Packet;
    packet->header.sequenceNumber = static_cast<uint16_t>(r.Read(2));
    packet->header.timestamp = r.Read(4);
    packet->header.payloadType = static_cast<uint8_t>(r.Read(1) & 0x7F);
    const uint32_t flags = r.Read(1);
    packet->primary = (flags & 1) == 0;
    packet->header.extension.red.present = (flags & 2) != 0;
    packet->header.extension.rtx.present = (flags & 4) != 0;
    const uint16_t weight = (flags & 8) != 0 ? 16 : 1;
    uint32_t size = r.Read(3);
    if (size > 400000) size = 400000;
    const int elapsed = static_cast<int>(r.Read(1));
    packet->payload_length = static_cast<int32_t>(size);
    packet->payload = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    const uint16_t seq = packet->header.sequenceNumber;
    const uint32_t ts = packet->header.timestamp;
    const uint8_t pt = packet->header.payloadType;

    manager.AddElapsedTime(elapsed);
    const int before = buffer.PacketCount();
    webrtc::PacketList list;
    list.push_back(packet);
    const int result = buffer.InsertPacketList(&list, db, &speech_pt, &cng_pt);
    if (!list.empty() || result < 0 || result > 7) abort();
    const int kind = db.GetDecoderKind(pt);
    if (kind >= 0) manager.NoteDecoderType(kind);
    // The packet length follows what the insertion added, in whole frames.
    const int samples = (buffer.PacketCount() - before) * frame_samples;
    if (samples > 0 && !packet_red(flags) && samples != logic->PacketLengthSamples()) {
      logic->SetPacketLengthSamples(samples);
      manager.SetPacketAudioLength(samples * 1000 / fs_hz);
    }
    if (manager.Update(seq, ts, fs_hz, weight) != 0) abort();
  }
  static bool packet_red(uint32_t flags) { return (flags & 2) != 0; }

  void Period(Reader& r) {
    const int override_mode = static_cast<int>(r.Read(1)) % 14;
    const uint32_t flags = r.Read(1);
    size_t future = r.Read(2) % (kSyncLength + 1);
    sync.set_next_index(kSyncLength - future);
    const int mode = (flags & 2) != 0 ? override_mode : last_mode;
    bool reset = false;
    const webrtc::Operation op =
        logic->GetDecision(sync, expand, frame_samples, buffer.FrontHeader(), mode, (flags & 1) != 0, &reset);
    logic->NoteExpandDecision(op == webrtc::kExpand);
    if (reset) logic->SoftReset();
    switch (op) {
      case webrtc::kExpand: last_mode = webrtc::kModeExpand; return;
      case webrtc::kRfc3389CngNoPacket: last_mode = webrtc::kModeRfc3389Cng; return;
      case webrtc::kCodecInternalCng: last_mode = webrtc::kModeCodecInternalCng; return;
      case webrtc::kDtmf: last_mode = webrtc::kModeNormal; return;
      case webrtc::kNormal:
      case webrtc::kMerge:
      case webrtc::kAccelerate:
      case webrtc::kPreemptiveExpand:
      case webrtc::kRfc3389Cng:
      case webrtc::kUndefined: break;
      default: abort();  // the fax and off answers never come from normal playout
    }
    int discarded = 0;
    webrtc::Packet* packet = buffer.GetNextPacket(&discarded);
    if (discarded < 0) abort();
    if (packet != nullptr) {
      sync.set_end_timestamp(packet->header.timestamp + static_cast<uint32_t>(frame_samples));
      if (op != webrtc::kRfc3389Cng) logic->StopCng();
      logic->SetGeneratedNoiseSamples(0);
      delete packet;
    }
    last_mode = op == webrtc::kMerge ? webrtc::kModeMerge : webrtc::kModeNormal;
    if (op == webrtc::kRfc3389Cng) last_mode = webrtc::kModeRfc3389Cng;
    if (op == webrtc::kAccelerate || op == webrtc::kPreemptiveExpand) {
      last_mode = op == webrtc::kAccelerate ? webrtc::kModeAccelerate : webrtc::kModePreemptiveExpand;
      logic->SetPrevTimeScale(true);
      logic->SetSampleMemory(op == webrtc::kAccelerate ? -frame_samples / 2 : frame_samples / 2);
    }
  }

  void Query(Reader& r) {
    const uint32_t kind = r.Read(1);
    const uint32_t value = r.Read(4);
    uint32_t ts = 0;
    int packet_rate = 0;
    int byte_rate = 0;
    switch (kind % 7) {
      case 0:
        if (buffer.DiscardOldPackets(value) < 0) abort();
        break;
      case 1:
        now_ms += value & 0xFFFF;
        buffer.IncomingRateStatistics(&packet_rate, &byte_rate, now_ms);
        if (packet_rate < 0 || byte_rate < 0) abort();
        break;
      case 2: (void)buffer.SampleCount(db, frame_samples); break;
      case 3: (void)buffer.FirstTimestampAtOrAbove(value, (value & 1) != 0 ? &ts : nullptr); break;
      case 4: buffer.AddWaitingTime(static_cast<int>(value & 0xFF)); break;
      case 5:
        (void)buffer.FrontTimestamp(&ts);
        (void)buffer.TimestampSpan();
        break;
      default:
        if (buffer.DiscardNextPacket() != webrtc::PacketBuffer::Ok && !buffer.IsEmpty()) abort();
        break;
    }
  }

  void Configure(Reader& r) {
    const uint32_t kind = r.Read(1);
    const uint32_t value = r.Read(2);
    const int delay = static_cast<int>(value % 10001);  // the channel accepts 0 to 10000 ms
    switch (kind % 12) {
      case 0: {
        // As the receive path sets it: a whole number of frames, the same
        // length in samples and in ms; 0 frames is refused.
        const int samples = frame_samples * static_cast<int>(value % 5);
        if (samples > 0) logic->SetPacketLengthSamples(samples);
        const int result = manager.SetPacketAudioLength(samples * 1000 / fs_hz);
        if ((result == 0) != (samples > 0)) abort();
        break;
      }
      case 1: manager.SetExtraDelay(static_cast<int16_t>(value)); break;
      case 2: manager.SetMinDelay(delay); break;
      case 3: manager.SetMaxDelay(delay); break;
      case 4:
        manager.SetStoredMinDelay(delay);
        manager.SetStoredMaxDelay(delay);
        manager.SetMinDelay(delay);
        manager.SetMaxDelay(delay);
        break;
      case 5:
        // A new codec.
        logic->SoftReset();
        filter.Reset();
        manager.Reset();
        manager.SetStreamingMode(false);
        break;
      case 6: manager.SoftReset(); break;
      case 7: manager.SetCngOrDtmfState(static_cast<int>(value % 3) - 1); break;
      case 8: manager.RestartArrivalCount(); break;
      case 9: buffer.Flush(); break;
      case 10: (void)manager.TargetLevel(webrtc::kTraceStateInfo); break;
      default: logic->Reset(); break;
    }
  }

  void Check() const {
    if (buffer.PacketCount() < 0 || buffer.PacketCount() > 640) abort();
    if (buffer.MemoryBytes() < 0 || buffer.MemoryBytes() > 302080) abort();
    if (buffer.IsEmpty() != (buffer.PacketCount() == 0)) abort();
    if ((buffer.FrontHeader() == nullptr) != buffer.IsEmpty()) abort();
    int64_t sum = 0;
    for (int bucket : manager.Histogram()) {
      if (bucket < 0 || bucket > (1 << 30)) abort();
      sum += bucket;
    }
    if (sum != (1 << 30)) abort();
    if (manager.BaseTargetLevel() < 1 || manager.BaseTargetLevel() > 64) abort();
    if (filter.FilteredLevel() < 0) abort();
    int lower = 0;
    int higher = 0;
    manager.BufferLimits(&lower, &higher);
    if (higher < lower) abort();
  }

  int fs_hz;
  int frame_samples;
  webrtc::DecoderDatabase db;
  webrtc::PacketBuffer buffer;
  webrtc::DelayPeakDetector detector;
  webrtc::DelayManager manager;
  webrtc::BufferLevelFilter filter;
  webrtc::SyncBuffer sync;
  webrtc::Expand expand;
  std::unique_ptr<webrtc::DecisionLogic> logic;
  uint8_t speech_pt = 255;
  uint8_t cng_pt = 255;
  int last_mode = webrtc::kModeNormal;
  int64_t now_ms = 0;
};

}  // namespace neteq_packet_buffer_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace neteq_packet_buffer_fuzz;
  if (size == 0 || size > 65536) return 0;
  TraceEverything();
  Reader r(data, size);
  const uint32_t config = r.Read(1);
  const int fs = kRates[config & 3];
  const int frame = fs / 100 * kFramesPerPacket[(config >> 2) & 3];  // 10 ms frames
  Channel channel(fs, frame);
  while (r.Has(1)) {
    const uint32_t op = r.Read(1) % 5;
    const size_t need[] = {12, 4, 5, 3, 2};
    if (!r.Has(need[op])) break;
    switch (op) {
      case 0: channel.Arrival(r); break;
      case 1: channel.Period(r); break;
      case 2: channel.Query(r); break;
      case 3: channel.Configure(r); break;
      default: channel.manager.AddElapsedTime(static_cast<int>(r.Read(2))); break;
    }
    channel.Check();
  }
  return 0;
}
