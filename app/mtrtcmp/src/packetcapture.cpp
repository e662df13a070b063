// Packet capture: the pcap writer, the synthesised network headers and the
// per-connection observers (see packetcapture.h); the engine's observer
// members.

#include "packetcapture.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mtlog/mtlog.h"
#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// The largest packet a record takes: its IPv4 total length must fit 16 bits.
constexpr size_t kPcapMaxPacket = 0xFFFF - kPcapIpv4HeaderSize - kPcapUdpHeaderSize;

// Error lines only: the module is registered before each.
#define PCAP_LOG_ERROR(...)              \
  do {                                   \
    RtcLogEnsureModule(kMdlRtcMp);       \
    mtLogError(kMdlRtcMp, __VA_ARGS__);  \
  } while (0)

void PcapPut16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

timespec PcapSystemClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

void PcapWriteNetworkHeaders(PcapType link, const sockaddr_in& source, const sockaddr_in& destination,
                             uint32_t length, uint8_t* out) {
  uint8_t* p = out;
  if (link == PcapType::ethernet) {
    static constexpr uint8_t kEthernet[kPcapEthernetHeaderSize] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x66,
                                                                   0x55, 0x44, 0x33, 0x22, 0x11, 0x08, 0x00};
    std::memcpy(p, kEthernet, sizeof kEthernet);
    p += sizeof kEthernet;
  } else {
    // Packet type 0, address type 772, address length 6, address zero, IPv4.
    static constexpr uint8_t kCooked[kPcapLinuxCookedHeaderSize] = {0x00, 0x00, 0x03, 0x04, 0x00, 0x06, 0, 0,
                                                                    0,    0,    0,    0,    0,    0,    0x08, 0x00};
    std::memcpy(p, kCooked, sizeof kCooked);
    p += sizeof kCooked;
  }
  // IPv4: no options, no fragments, TTL 64, UDP, checksum not computed.
  p[0] = 0x45;
  p[1] = 0;
  PcapPut16(p + 2, length + kPcapIpv4HeaderSize + kPcapUdpHeaderSize);
  std::memset(p + 4, 0, 4);
  p[8] = 64;
  p[9] = 17;
  p[10] = p[11] = 0;
  std::memcpy(p + 12, &source.sin_addr, 4);  // as sin_addr holds it: network order
  std::memcpy(p + 16, &destination.sin_addr, 4);
  p += kPcapIpv4HeaderSize;
  // UDP: the ports are kept in host order and go out in network order.
  PcapPut16(p, source.sin_port);
  PcapPut16(p + 2, destination.sin_port);
  PcapPut16(p + 4, length + kPcapUdpHeaderSize);
  p[6] = p[7] = 0;
}

// ---------------------------------------------------------------------------
// PcapFileWriter

PcapFileWriter::PcapFileWriter(std::string name, PcapType linkType) : name_(std::move(name)), linkType_(linkType) {}

PcapFileWriter::~PcapFileWriter() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

bool PcapFileWriter::SetPath(const std::string& directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  directory_ = directory;
  return true;
}

std::string PcapFileWriter::FilePathLocked() const {
  char path[kPathBufferSize];
  const int n = std::snprintf(path, sizeof path, "%s/%s.pcap", directory_.c_str(), name_.c_str());
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return std::string();
  return path;
}

std::string PcapFileWriter::filePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FilePathLocked();
}

bool PcapFileWriter::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void PcapFileWriter::setClockForTesting(Clock clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = clock;
}

bool PcapFileWriter::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_) CloseLocked();
  const std::string path = FilePathLocked();
  if (path.empty()) {
    // Refused whole: a cut path would name another file.
    PCAP_LOG_ERROR("fopen fail ,path longer than %zu bytes ,dir = %s", kPathBufferSize - 1, directory_.c_str());
    return false;
  }
  // No link is followed and no FIFO or device waited on; the capture is the
  // user's alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, 0600) != 0 ||
      ::fcntl(fd, F_SETFL, 0) != 0) {
    if (fd >= 0) ::close(fd);
    PCAP_LOG_ERROR("fopen fail ,szFileName = %s", path.c_str());
    return false;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    PCAP_LOG_ERROR("fopen fail ,szFileName = %s", path.c_str());
    return false;
  }
  dead_ = pcap_open_dead(static_cast<int>(linkType_), static_cast<int>(kPcapSnapshotLength));
  dumper_ = dead_ ? pcap_dump_fopen(dead_, file) : nullptr;  // writes the file header
  if (!dumper_) {
    std::fclose(file);
    if (dead_) pcap_close(dead_);
    dead_ = nullptr;
    PCAP_LOG_ERROR("write header fail ");
    return false;
  }
  record_.assign(PcapNetworkHeadersSize(linkType_) + kPcapMaxPacket, 0);
  open_ = true;
  return true;
}

bool PcapFileWriter::WritePacket(const sockaddr_in& source, const sockaddr_in& destination, const uint8_t* data,
                                 size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return false;
  if (source.sin_family != AF_INET) {
    PCAP_LOG_ERROR("Do not support IPv6 currently ");
    return false;
  }
  if (length > kPcapMaxPacket || (length > 0 && !data)) {
    PCAP_LOG_ERROR("write pData fail ,length = %zu", length);
    return false;
  }
  const size_t headers = PcapNetworkHeadersSize(linkType_);
  PcapWriteNetworkHeaders(linkType_, source, destination, static_cast<uint32_t>(length), record_.data());
  if (length > 0) std::memcpy(record_.data() + headers, data, length);
  // One clock reading for seconds and fraction: a record never goes back a second.
  const timespec now = clock_ ? clock_() : PcapSystemClock();
  pcap_pkthdr header{};
  header.ts.tv_sec = now.tv_sec;
  header.ts.tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000000 * 1000);  // milliseconds
  header.caplen = static_cast<bpf_u_int32>(headers + length);
  header.len = header.caplen;
  pcap_dump(reinterpret_cast<u_char*>(dumper_), &header, record_.data());
  FILE* file = pcap_dump_file(dumper_);
  if (std::ferror(file)) {
    std::clearerr(file);
    PCAP_LOG_ERROR("write pData fail");
    return false;
  }
  return true;
}

bool PcapFileWriter::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
  return true;
}

bool PcapFileWriter::CloseLocked() {
  if (dumper_) pcap_dump_close(dumper_);  // flushes and closes the file
  if (dead_) pcap_close(dead_);
  dumper_ = nullptr;
  dead_ = nullptr;
  open_ = false;
  return true;
}

// ---------------------------------------------------------------------------
// RtcPacketObserver

PcapFileWriter& RtcPacketObserver::pcapFileWriter() {
  // Never destroyed: a connection's thread may still hand a packet over while
  // the process ends. The file is closed at exit; a later packet finds no
  // file.
  static PcapFileWriter* const writer = [] {
    auto* made = new PcapFileWriter("RtcNetCapture", PcapType::ethernet);
    std::atexit([] { RtcPacketObserver::pcapFileWriter().Close(); });
    return made;
  }();
  return *writer;
}

RtcPacketObserver::RtcPacketObserver(PcapFileWriter* writer) : writer_(writer ? *writer : pcapFileWriter()) {}

RtcPacketObserver::~RtcPacketObserver() = default;

sockaddr_in RtcPacketObserver::localAddress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return local_;
}

void RtcPacketObserver::setLocalAddress(const sockaddr_in& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  local_ = address;
}

sockaddr_in RtcPacketObserver::remoteAddress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return remote_;
}

void RtcPacketObserver::setRemoteAddress(const sockaddr_in& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  remote_ = address;
}

// The media type, mid and SSRC are not used: every packet is written (one
// over kPcapMaxPacket is refused by the writer).
void RtcPacketObserver::onRtpPacket(bool outgoing, rtcf::MediaType, const std::string&, uint32_t, const uint8_t* data,
                                    size_t size) {
  Write(outgoing, data, size);
}

void RtcPacketObserver::Write(bool sent, const uint8_t* data, size_t length) {
  sockaddr_in source{};
  sockaddr_in destination{};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    source = sent ? local_ : remote_;
    destination = sent ? remote_ : local_;
    if (source.sin_family == 0) {
      // Not set yet (the statistics fill it from the host candidates): the
      // packet is skipped, said once rather than for every packet.
      if (!refusalLogged_) {
        refusalLogged_ = true;
        RtcLog("packet capture: packets skipped until the %s endpoint is known", sent ? "local" : "remote");
      }
      return;
    }
  }
  writer_.WritePacket(source, destination, data, length);
}

// ---------------------------------------------------------------------------
// The engine's observers

std::shared_ptr<RtcPacketObserver> WebRTCHelper::selectPacketObserver(int64_t index) const {
  std::lock_guard<std::mutex> lock(packetObserverMutex);
  switch (index) {
    case EmPub: return mainStreamSendPacketObserver;
    case EmSub: return mainStreamReceivePacketObserver;
    case EmAssPub: return secondStreamSendPacketObserver;
    default: return nullptr;
  }
}

// The connections a capture taps, in the order of their observers: main
// send, main receive, second send (the second stream's receive connection is
// not captured).
std::array<std::shared_ptr<rtcf::PeerConnection>, 3> WebRTCHelper::capturedPeerConnections() const {
  std::lock_guard<std::mutex> lock(pcMutex);
  return {mainStreamSendPeerConnection, mainStreamReceivePeerConnection, secondStreamSendPeerConnection};
}

int WebRTCHelper::installPacketObservers() {
  const std::array<std::shared_ptr<rtcf::PeerConnection>, 3> connections = capturedPeerConnections();
  std::shared_ptr<RtcPacketObserver> observers[3];
  int installed = 0;
  for (int i = 0; i < 3; ++i) {
    if (!connections[i]) continue;
    observers[i] = std::make_shared<RtcPacketObserver>();
    ++installed;
  }
  {
    std::lock_guard<std::mutex> lock(packetObserverMutex);
    mainStreamSendPacketObserver = observers[0];
    mainStreamReceivePacketObserver = observers[1];
    secondStreamSendPacketObserver = observers[2];
  }
  for (int i = 0; i < 3; ++i) {
    if (connections[i]) connections[i]->setPacketObserver(observers[i]);
  }
  return installed;
}

void WebRTCHelper::removePacketObservers() {
  const std::array<std::shared_ptr<rtcf::PeerConnection>, 3> connections = capturedPeerConnections();
  std::shared_ptr<RtcPacketObserver> observers[3];
  {
    std::lock_guard<std::mutex> lock(packetObserverMutex);
    observers[0] = std::move(mainStreamSendPacketObserver);
    observers[1] = std::move(mainStreamReceivePacketObserver);
    observers[2] = std::move(secondStreamSendPacketObserver);
  }
  // Returns once no packet of these connections is being handed over.
  for (int i = 0; i < 3; ++i) {
    if (connections[i] && observers[i]) connections[i]->setPacketObserver(nullptr);
  }
}

}  // namespace mtrtcmp
