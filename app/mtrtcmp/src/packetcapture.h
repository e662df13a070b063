// Packet capture: the RTP packets of the peer connections written into a
// classic pcap file (microsecond time stamps) for network analysers.
//
// The layer hands each packet without network headers; every record gets a
// link-layer header (Ethernet or Linux cooked), an IPv4 header and a UDP
// header made up from the endpoints of its observer (checksums 0). Endpoint
// convention of both `sockaddr_in` values: `sin_family` AF_INET once set (0
// before), `sin_addr` in network byte order (as inet_addr gives it),
// `sin_port` the plain port number in host byte order (the writer puts it
// into network order).
//
// One process-wide writer ("RtcNetCapture", Ethernet); a capture is SetPath,
// Open, any number of WritePacket, Close. The diagnostics start and stop it
// and install one RtcPacketObserver per captured connection; the statistics
// set each observer's endpoints from the host candidates.

#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"

struct pcap;
struct pcap_dumper;

namespace mtrtcmp {

inline constexpr const char* kMdlRtcMp = "MDL_RTCMP";

// The pcap link type of a capture file.
enum class PcapType : uint8_t { ethernet = 1, sll = 113 };

// Sizes of the synthesised headers and of a record's headers.
inline constexpr size_t kPcapFileHeaderSize = 24;
inline constexpr size_t kPcapPacketHeaderSize = 16;
inline constexpr size_t kPcapEthernetHeaderSize = 14;
inline constexpr size_t kPcapLinuxCookedHeaderSize = 16;
inline constexpr size_t kPcapIpv4HeaderSize = 20;
inline constexpr size_t kPcapUdpHeaderSize = 8;
inline constexpr uint32_t kPcapSnapshotLength = 65535;

// The network headers in front of a packet of `link` type (42 or 44 bytes).
constexpr size_t PcapNetworkHeadersSize(PcapType link) {
  return (link == PcapType::ethernet ? kPcapEthernetHeaderSize : kPcapLinuxCookedHeaderSize) + kPcapIpv4HeaderSize +
         kPcapUdpHeaderSize;
}

// Writes the link-layer, IPv4 and UDP headers of a packet of `length` bytes
// from `source` to `destination` into `out` (PcapNetworkHeadersSize bytes).
void PcapWriteNetworkHeaders(PcapType link, const sockaddr_in& source, const sockaddr_in& destination,
                             uint32_t length, uint8_t* out);

// The capture file. Every call may come from any thread: records are
// written whole under one lock, so records of several observers never mix.
class PcapFileWriter {
 public:
  // The path "<directory>/<name>.pcap" must fit this buffer with its zero.
  static constexpr size_t kPathBufferSize = 255;

  PcapFileWriter(std::string name, PcapType linkType);
  ~PcapFileWriter();
  PcapFileWriter(const PcapFileWriter&) = delete;
  PcapFileWriter& operator=(const PcapFileWriter&) = delete;

  // Stores the directory of the next Open; true.
  bool SetPath(const std::string& directory);
  // A new file (an earlier one of the same path is truncated) with its file
  // header. False, with a log line, when the path does not fit the buffer or
  // the file cannot be opened: a link is not followed; a new file is 0600.
  bool Open();
  // One record; false without an open file, when `source` is not IPv4, when
  // the packet is longer than a record can hold, or on a write error.
  bool WritePacket(const sockaddr_in& source, const sockaddr_in& destination, const uint8_t* data, size_t length);
  // Closes the file if one is open; true.
  bool Close();

  bool isOpen() const;
  PcapType linkType() const { return linkType_; }
  const std::string& name() const { return name_; }
  // The path Open writes to; empty while it does not fit the buffer.
  std::string filePath() const;

  // Tests only: the calendar clock of the record time stamps (null: the
  // system's).
  using Clock = timespec (*)();
  void setClockForTesting(Clock clock);

 private:
  bool CloseLocked();
  std::string FilePathLocked() const;

  const std::string name_;
  const PcapType linkType_;
  mutable std::mutex mutex_;
  std::string directory_;
  pcap* dead_ = nullptr;
  pcap_dumper* dumper_ = nullptr;
  bool open_ = false;
  std::vector<uint8_t> record_;  // headers and packet of the record being written
  Clock clock_ = nullptr;
};

// The observer of one peer connection during a capture: every packet goes
// into the writer, sent ones from the local to the remote endpoint,
// received ones the other way round. Until its endpoints are set (IPv4),
// its packets are not written.
class RtcPacketObserver : public rtcf::PacketObserver {
 public:
  // The process-wide writer: "RtcNetCapture", Ethernet.
  static PcapFileWriter& pcapFileWriter();

  // Writes into the process-wide writer, or into `writer` (not owned, tests).
  explicit RtcPacketObserver(PcapFileWriter* writer = nullptr);
  ~RtcPacketObserver() override;

  sockaddr_in localAddress() const;
  void setLocalAddress(const sockaddr_in& address);
  sockaddr_in remoteAddress() const;
  void setRemoteAddress(const sockaddr_in& address);

  // rtcf::PacketObserver, on the layer's network thread.
  void onRtpPacket(bool outgoing, rtcf::MediaType mediaType, const std::string& mid, uint32_t ssrc,
                   const uint8_t* data, size_t size) override;

 private:
  void Write(bool sent, const uint8_t* data, size_t length);

  PcapFileWriter& writer_;
  mutable std::mutex mutex_;
  sockaddr_in local_{};
  sockaddr_in remote_{};
  bool refusalLogged_ = false;
};

}  // namespace mtrtcmp
