#pragma once
// The receiving side of ULPFEC in RED (RFC 5109, RFC 2198). Each received RED
// packet is split into its primary block: a media packet (rebuilt as it was
// before it was wrapped: the RED packet's header with the block's payload
// type, then the block) or an FEC payload. ProcessReceivedFEC hands every
// media packet to the owner, keeps it for recovery, and rebuilds each
// protected packet that is missing alone from an FEC packet's group; rebuilt
// packets go to the owner as well, with a header parsed from their bytes.
//
// Bounded state: media packets and FEC packets older than kStoreWindow
// sequence numbers behind the newest are dropped, at most kMaxFecPackets
// FEC packets are kept, and a change of SSRC starts afresh. A media packet is
// handed on once: a copy that arrives after it was received or rebuilt is
// dropped. The media and FEC packets of the stream a new SSRC replaced are
// kept aside, so that a late packet of that stream (a change that arrived
// reordered) still rebuilds and is told from a copy the same way; only a
// packet of it newer than its newest makes it the stream again.
//
// Single-threaded: the caller serialises every call and may not call back
// into this object from the owner's callback.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "kit/forward_error_correction.h"

namespace webrtc {

// The RTP header of a packet, as far as this code reads and writes it.
struct FecRtpHeader {
  bool markerBit = false;
  uint8_t payloadType = 0;
  uint16_t sequenceNumber = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint8_t numCsrcs = 0;
  uint32_t csrcs[15] = {};
  uint8_t paddingLength = 0;
  uint16_t headerLength = 0;  // fixed header, CSRCs, extension block
};

// Reads the RTP header of a packet of `length` bytes (RFC 3550): version 2,
// CSRCs, extension block and padding count within the length. False when
// it does not fit.
bool ParseFecRtpHeader(const uint8_t* packet, size_t length, FecRtpHeader* header);

// Where packets leave the receiver.
class FecRecoveredPacketSink {
 public:
  virtual ~FecRecoveredPacketSink() = default;
  // A media packet (the one inside a RED packet, or one rebuilt from FEC):
  // its header, and its payload (after the header, padding excluded).
  // 0 when taken.
  virtual int32_t OnFecRecoveredPacket(const FecRtpHeader& header, const uint8_t* payload,
                                       uint16_t payload_length) = 0;
};

class ReceiverFEC {
 public:
  static constexpr size_t kStoreWindow = 192;
  static constexpr size_t kMaxFecPackets = ForwardErrorCorrection::kMaxMediaPackets;
  static constexpr size_t kMaxPendingPackets = 48;

  ReceiverFEC(int32_t id, FecRecoveredPacketSink* owner);

  int32_t id() const { return id_; }

  // Payload type of FEC blocks inside RED; every other block is media.
  void SetPayloadTypeFEC(int8_t payload_type) { payload_type_fec_ = payload_type; }

  // Takes one RED packet: header (as parsed by the caller: its headerLength
  // and paddingLength are used; the other fields are read from the bytes),
  // the packet, and the RED payload's length (the bytes after the header,
  // padding excluded; the padding, when there is some, follows them). The
  // packet is queued for ProcessReceivedFEC; is_fec tells what it carried.
  // 0, or -1 for a packet refused: an empty or truncated RED payload (a block
  // header or a block length running past its end), a malformed FEC payload,
  // a header shorter than 12 bytes.
  int32_t AddReceivedFECPacket(const FecRtpHeader& header, const uint8_t* packet,
                               uint16_t payload_length, bool& is_fec);

  // Runs the queued packets: media to the owner, FEC into the store, then
  // every recovery that became possible. 0, or -1 when the owner refused a
  // received media packet (rebuilt ones' results are not counted).
  int32_t ProcessReceivedFEC();

  // Of the current stream.
  size_t NumStoredMediaPackets() const;
  size_t NumStoredFecPackets() const;

 private:
  struct Pending {
    bool is_fec = false;
    uint16_t seq = 0;
    uint32_t ssrc = 0;
    std::vector<uint8_t> bytes;  // media: whole packet; FEC: FEC payload
  };
  struct StoredMedia {
    bool used = false;
    uint16_t seq = 0;
    std::vector<uint8_t> bytes;  // whole packet
  };
  // Media packets by sequence number modulo the slot count (more slots
  // than the window, so two live packets never share one).
  static constexpr size_t kMediaSlots = 256;
  struct Stream {
    bool have_newest = false;
    uint16_t newest = 0;
    uint32_t ssrc = 0;
    std::vector<StoredMedia> media = std::vector<StoredMedia>(kMediaSlots);
  };
  struct StoredFec {
    ForwardErrorCorrection::FecHeader header;
    std::vector<uint16_t> protected_seqs;
    uint32_t ssrc = 0;
    std::vector<uint8_t> payload;
  };

  static bool IsOld(const Stream& stream, uint16_t seq);
  static const std::vector<uint8_t>* FindMedia(const Stream& stream, uint16_t seq);
  static void StoreMedia(Stream* stream, uint16_t seq, std::vector<uint8_t> bytes);
  static void Prune(Stream* stream);
  // The stream a packet belongs to, after the SSRC rules above.
  Stream* NoteSequence(uint16_t seq, uint32_t ssrc);
  // The kept stream of an SSRC, null for none.
  Stream* StreamOf(uint32_t ssrc);
  void PruneFec();
  int32_t Deliver(const std::vector<uint8_t>& packet);
  void TryRecovery();

  int32_t id_;
  FecRecoveredPacketSink* owner_;
  int8_t payload_type_fec_ = -1;
  std::deque<Pending> pending_;
  Stream current_;
  Stream replaced_;  // have_newest false: none
  std::vector<StoredFec> fec_;  // of the two streams
};

}  // namespace webrtc
