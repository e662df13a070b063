#pragma once
// Records, constants and interfaces shared by the RTP send and receive code
// of the RTP/RTCP module: the parsed RTP header with the values of its
// extension elements, the packet info handed to media receivers and
// payload sinks, payload records, frame and storage kinds, and the
// interfaces through which payload senders reach the RTP sender and media
// receivers reach the channel.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "kit/rtp_format_vp8.h"

namespace webrtc {

// The buffer of every RTP and RTCP builder.
constexpr int IP_PACKET_SIZE = 1300;
// The default largest RTP packet: the buffer less 28 bytes of IP and UDP.
constexpr uint16_t kRtpDefaultMaxPacketLength = IP_PACKET_SIZE - 28;
// CSRCs in one RTP header.
constexpr int kRtpCsrcSize = 15;
// Room of a payload name, terminating zero included.
constexpr int kRtpPayloadNameSize = 32;

// Header-extension kinds; 0 is no kind.
enum RtpExtensionType : int32_t {
  kRtpExtensionNone = 0,
  kRtpExtensionTransmissionTimeOffset = 1,
  kRtpExtensionAudioLevel = 2,
  kRtpExtensionAbsoluteSendTime = 3,
  kRtpExtensionRed = 4,
  kRtpExtensionRtx = 5,
  kRtpExtensionRtcp = 6,
  kRtpExtensionCsum = 7,
  kRtpExtensionKeyframe = 8,
};

// Element ids of the "legacy" id mode: the send paths write them as
// constants and the receiving map registers the same.
enum RtpLegacyExtensionId : uint8_t {
  kRtpLegacyIdRed = 99,
  kRtpLegacyIdRtx = 100,
  kRtpLegacyIdRtcp = 101,
  kRtpLegacyIdCsum = 102,
  kRtpLegacyIdKeyframe = 103,
  kRtpLegacyIdAudioLevel = 104,
};

// Header-extension block profiles.
constexpr uint16_t kRtpOneByteHeaderExtensionId = 0xBEDE;
constexpr uint16_t kRtpTwoByteHeaderExtensionId = 0x1000;

// Kind of a frame handed to a sender or of a payload handed to a sink.
enum FrameType : int32_t {
  kFrameEmpty = 0,
  kAudioFrameSpeech = 1,
  kAudioFrameCN = 2,
  kVideoFrameKey = 3,
  kVideoFrameDelta = 4,
  kVideoFrameGolden = 5,
  kVideoFrameAltRef = 6,
  kAudioFrameNonSpeech = 7,
};

// What the packet history does with a packet that is sent.
enum PacketStorage : int32_t {
  kStorageNone = 0,          // not kept
  kStorageNoRetransmit = 1,  // kept, never resent on request
  kStorageRetransmit = 2,    // kept, may be resent
};

// Video codec of a payload record.
enum RtpVideoCodecType : int32_t {
  kVideoGeneric = 0,
  kVideoUlpfec = 10,
  kVideoVp8 = 11,
  kVideoH264 = 12,
  kVideoH264Alt = 13,  // made by no registration; received as H.264, refused on send
  kVideoH265 = 14,
};

struct AudioPayload {
  uint32_t frequency;  // RTP clock rate in Hz
  uint8_t channels;
  uint32_t rate;  // bit/s; 0 is any rate
};

struct VideoPayload {
  RtpVideoCodecType codec_type;
  uint32_t max_rate;  // the maximum bitrate given at registration
};

// The media description of a payload type; which member holds depends on
// the record's medium.
union PayloadSpecifics {
  AudioPayload audio;
  VideoPayload video;
};

// One payload type as registered for sending or receiving.
struct PayloadRecord {
  char name[kRtpPayloadNameSize];  // at most 31 characters, zero-terminated
  bool audio;                      // false for video and for RED
  PayloadSpecifics specifics;
};

// How one frame buffer splits into blocks. Block 0 is the primary frame,
// blocks 1 and up are redundant earlier frames.
struct RTPFragmentationHeader {
  uint16_t fragmentationVectorSize = 0;
  std::vector<uint32_t> fragmentationOffset;    // start of block i in the buffer
  std::vector<uint32_t> fragmentationLength;    // its length
  std::vector<uint16_t> fragmentationTimeDiff;  // timestamp units older than the packet
  std::vector<uint8_t> fragmentationPlType;     // payload type of block i

  // Sizes the four arrays for n blocks (new entries 0).
  void VerifyAndAllocateFragmentationHeader(uint16_t n) {
    fragmentationVectorSize = n;
    fragmentationOffset.resize(n, 0);
    fragmentationLength.resize(n, 0);
    fragmentationTimeDiff.resize(n, 0);
    fragmentationPlType.resize(n, 0);
  }
};

// Values read from a redundant-audio element (and its continuations).
struct RtpRedExtension {
  bool present = false;
  uint8_t payloadType = 0;
  uint16_t timestampOffset = 0;  // 14 bits
  uint16_t blockLength = 0;      // 10 bits
  bool markerBit = false;
  uint16_t seqNumOffset = 0;  // 13 bits
  std::vector<uint8_t> data;  // blockLength bytes
};

struct RtpRtxExtension {
  bool present = false;
  uint16_t sequenceNumber = 0;
};

struct RtpRtcpExtension {
  bool present = false;
  std::vector<uint8_t> data;  // the carried RTCP packet
  uint32_t length = 0;
};

struct RtpCsumExtension {
  bool frameCsumPresent = false;
  uint16_t frameCsum = 0;
  bool startCodeLengthPresent = false;
  uint8_t startCodeLength = 0;
  bool pktCsumPresent = false;
  uint16_t pktCsumOffset = 0;  // from the packet's first byte
  uint16_t pktCsum = 0;
};

struct RtpKeyframeExtension {
  bool present = false;
  uint16_t sequenceNumber = 0;
};

struct RtpAudioLevelExtension {
  bool present = false;
  bool voiceActivity = false;
  uint8_t level = 0;  // 7 bits
};

// Everything the header parser takes from an extension block. Copies own
// their buffers.
struct RtpHeaderExtension {
  int32_t transmissionTimeOffset = 0;  // 24-bit signed
  uint32_t absoluteSendTime = 0;       // 24-bit
  RtpRedExtension red;
  RtpRtxExtension rtx;
  RtpRtcpExtension rtcp;
  RtpCsumExtension csum;
  RtpKeyframeExtension keyframe;
  RtpAudioLevelExtension audioLevel;
};

// A parsed RTP header. A default-made record is the cleared record that
// the parser expects.
struct RtpHeader {
  bool markerBit = false;
  uint8_t payloadType = 0;
  uint16_t sequenceNumber = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint8_t numCsrcs = 0;
  uint32_t csrcs[kRtpCsrcSize] = {};
  uint8_t paddingLength = 0;
  uint16_t headerLength = 0;  // offset of the payload
  RtpHeaderExtension extension;

  // Back to the cleared state; releases the RED and RTCP buffers.
  void Clear() { *this = RtpHeader(); }
};

// Codec numbering of a received video packet's info.
enum VideoHeaderCodec : int32_t {
  kRtpGenericVideo = 0,
  kRtpVp8Video = 8,
  kRtpFecVideo = 11,
  kRtpH264Video = 13,
  kRtpH264AltVideo = 14,
  kRtpH265Video = 15,
};

// The H.264 and H.265 part of a received video packet's info.
struct H26xHeader {
  int32_t packetization = 0;  // H.264 only
  bool firstPacket = false;
  bool lastPacket = false;
  bool firstInAggregate = false;  // unit taken out of an aggregation packet
  bool lastInAggregate = false;
  // The unit's place among the units of its aggregation packet (0 first):
  // the copies of one packet give the same places, so the frame tells a
  // repeated unit from the next one.
  uint8_t indexInAggregate = 0;
};

struct RtpVideoCodecHeader {
  Vp8Header VP8;
  H26xHeader H26x;
};

struct RtpAudioInfo {
  uint8_t numEnergy = 0;  // the CSRC count
  bool isCNG = false;     // comfort noise
  uint8_t channel = 1;
};

struct RtpVideoInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  bool firstPacketOfFrame = false;
  VideoHeaderCodec codec = kRtpGenericVideo;
  RtpVideoCodecHeader codecHeader;
};

// One received packet as the media receivers and the payload sinks see it:
// a copy of the parsed header (with buffers of its own) and the media
// fields the media receiver fills.
struct RtpPacketInfo {
  RtpHeader header;
  FrameType frameType = kFrameEmpty;
  RtpAudioInfo audio;
  RtpVideoInfo video;
};

// The payload sink of a module (the channel glue).
class RtpData {
 public:
  virtual ~RtpData() = default;
  // payload may be null; arrival_time_ms 0 lets the sink take its own
  // clock's time. 0 when the payload was taken.
  virtual int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length,
                                        const RtpPacketInfo* info, int64_t arrival_time_ms) = 0;
};

// Whether a remote stream is alive.
enum RtpAliveState : int32_t {
  kRtpDead = 0,
  kRtpNoRtp = 1,  // alive without media (audio only)
  kRtpAlive = 2,
};

// The event sink of a module's receive side.
class RtpReceiveObserver {
 public:
  virtual ~RtpReceiveObserver() = default;
  // -1 on failure.
  virtual int32_t CreateDecoder(int32_t id, int8_t payload_type, const char payload_name[kRtpPayloadNameSize],
                                uint32_t frequency, uint8_t channels, uint32_t rate) = 0;
  virtual void PacketTimedOut(int32_t id) = 0;
  // kind 0: a media packet; 1: a keepalive.
  virtual void FirstPacketReceived(int32_t id, int32_t kind) = 0;
  virtual void AliveStateReport(int32_t id, RtpAliveState state) = 0;
  virtual void RemoteSsrcChanged(int32_t id, uint32_t ssrc) = 0;
  // csrc 0 when only the count changed.
  virtual void RemoteCsrcChanged(int32_t id, uint32_t csrc, bool added) = 0;
};

// Told when a telephone event starts playing out.
class AudioEventObserver {
 public:
  virtual ~AudioEventObserver() = default;
  virtual void OnTelephoneEventStarted(int32_t id, uint8_t key, uint16_t length_ms, uint8_t level) = 0;
};

// The media half of the RTP receiver (audio or video), on a base
// that keeps the media description of the last accepted payload and the sink.
class RtpMediaReceiver {
 public:
  explicit RtpMediaReceiver(RtpData* incoming_payload_callback)
      : last_payload_specifics_(), incoming_payload_callback(incoming_payload_callback) {}
  virtual ~RtpMediaReceiver() = default;
  RtpMediaReceiver(const RtpMediaReceiver&) = delete;
  RtpMediaReceiver& operator=(const RtpMediaReceiver&) = delete;

  // packet is the whole RTP packet (the payload parsers may rewrite and
  // restore payload bytes in place). A negative result drops the packet.
  virtual int32_t ParsePacket(RtpPacketInfo* info, const PayloadSpecifics& media, bool is_red,
                              uint8_t* packet, uint16_t packet_length, int64_t arrival_time_ms,
                              bool is_first_packet) = 0;
  // RTP clock rate of the current payload in Hz.
  virtual int32_t PayloadFrequency() const = 0;
  virtual RtpAliveState AliveState(uint16_t last_payload_length) const = 0;
  virtual bool ReportsCsrcChanges(uint8_t payload_type) const = 0;
  // 0 on success.
  virtual int32_t OnNewPayloadTypeCreated(const char payload_name[kRtpPayloadNameSize], int8_t payload_type,
                                          uint32_t frequency) = 0;
  // Calls CreateDecoder on the observer with the medium's own values; -1
  // on failure.
  virtual int32_t InvokeCreateDecoder(RtpReceiveObserver* observer, int32_t id, int8_t payload_type,
                                      const char payload_name[kRtpPayloadNameSize],
                                      const PayloadSpecifics& media) const = 0;
  // The base answers no reset and no discard.
  virtual void EvaluatePayloadChange(int8_t /*payload_type*/, PayloadSpecifics& /*specifics*/,
                                     bool* reset_statistics, bool* discard_change) {
    *reset_statistics = false;
    *discard_change = false;
  }

  void GetLastPayloadSpecifics(PayloadSpecifics* media) const { *media = last_payload_specifics_; }
  void SetLastPayloadSpecifics(const PayloadSpecifics& specifics) { last_payload_specifics_ = specifics; }

 protected:
  PayloadSpecifics last_payload_specifics_;
  RtpData* incoming_payload_callback;
};

// One RTCP packet waiting to ride inside an RTP packet.
struct RtcpByRtpPacket {
  std::unique_ptr<uint8_t[]> data;
  uint16_t len = 0;
};

// How payload senders and packetizers reach the RTP sender.
class RtpSenderInterface {
 public:
  virtual ~RtpSenderInterface() = default;

  virtual uint32_t SenderSsrc() = 0;
  virtual uint32_t Timestamp() = 0;
  // Writes the next header (it takes the next sequence number); its length,
  // 0 or less on failure.
  virtual int32_t BuildRTPheader(uint8_t* data_buffer, int8_t payload_type, bool marker_bit,
                                 uint32_t capture_timestamp, int64_t capture_time_ms,
                                 bool time_stamp_provided = true) = 0;
  // Copies the fixed header and CSRCs (at most 72 bytes) of the stored
  // packet with this timestamp; its length, 0 when none.
  virtual uint16_t StoredHeaderByTimestamp(uint8_t* buffer, uint32_t rtp_timestamp) = 0;
  virtual uint16_t RTPHeaderLength() = 0;
  // The sequence number before the increment.
  virtual uint16_t IncrementSequenceNumber() = 0;
  virtual uint16_t SequenceNumber() = 0;
  virtual uint16_t MaxPayloadLength() = 0;
  virtual uint16_t MaxDataPayloadLength() = 0;
  virtual uint16_t PacketOverHead() = 0;
  virtual uint16_t ActualSendBitrateKbit() = 0;
  virtual int32_t SetCsumStatus(bool enable) = 0;
  virtual bool CsumStatus() = 0;
  // 0 or -1.
  virtual int32_t SendToNetwork(uint8_t* data_buffer, int32_t payload_length, int32_t rtp_header_length,
                                int64_t capture_time_ms, PacketStorage storage, int32_t priority) = 0;
  // The queue itself; callers hold LockRtcpQueue while they use it.
  virtual std::list<RtcpByRtpPacket*>& RtcpQueue() = 0;
  // Removes the front entry without freeing it (the caller owns it then).
  virtual void PopRtcpQueue() = 0;
  virtual void LockRtcpQueue() = 0;
  virtual void UnlockRtcpQueue() = 0;
  virtual bool RtxStandardForm() = 0;
};

// Where a module reports the largest round-trip time (ms) of its remotes,
// at most once a second (the call statistics collect these reports).
class RttReportObserver {
 public:
  virtual ~RttReportObserver() = default;
  virtual void OnRoundTripTime(uint32_t rtt_ms) = 0;
};

}  // namespace webrtc
