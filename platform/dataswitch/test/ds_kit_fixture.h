#pragma once
// Test kit of the data switch: packets built from their wire layouts (RTP with
// CSRCs, padding and a one-byte-element header extension, RTCP SR/RR/FIR/APP
// and compounds, the switch's SIP-mode packets), a parser for what a test
// receives, UDP peers on loopback with bounded waits, socket-address helpers,
// and a gtest fixture that creates one switch instance and captures what the
// switch prints.
//
// Waiting: UdpPeer::Recv waits in real time, at most kRecvWaitMs, and only for
// a packet that should come (so a pass costs no waiting). To show that a
// packet is NOT forwarded, prefer a fence: send the packet that must be
// dropped, then one that must pass along the same road; the first packet that
// arrives must be the fence. ExpectNothing is the short bounded check for the
// cases without a fence (it waits kQuietWaitMs, real time).

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dataswitch/dataswitch.h>

namespace dskit {

using Bytes = std::vector<uint8_t>;

inline constexpr int kRecvWaitMs = 2000;  // cap for a packet that should come
inline constexpr int kQuietWaitMs = 100;  // "nothing comes" check

// ---------------------------------------------------------------------------
// Byte helpers (network order).
void PutU16(Bytes& b, size_t at, uint16_t v);
void PutU32(Bytes& b, size_t at, uint32_t v);
void PutU64(Bytes& b, size_t at, uint64_t v);
void AppendU16(Bytes& b, uint16_t v);
void AppendU32(Bytes& b, uint32_t v);
void AppendU64(Bytes& b, uint64_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
uint64_t GetU64(const uint8_t* p);
Bytes Concat(const std::vector<Bytes>& parts);
// "80 60 00 01 ..." (lower-case hex, one space between bytes).
std::string Hex(const Bytes& b);
Bytes FromHex(const std::string& text);  // spaces ignored

// ---------------------------------------------------------------------------
// RTP.

// Header-extension element ids the switch knows (profile 0x1000).
enum : uint8_t { kExtRed = 99, kExtRtx = 100, kExtFec = 105, kExtEpId = 110, kExtEpId2 = 111 };
inline constexpr uint16_t kExtProfileElements = 0x1000;

// One extension element: id byte, length byte (data bytes), data.
struct ExtElem {
  uint8_t id = 0;
  Bytes data;
};
// A marker element (RED 99, RTX 100, FEC 105) with one data byte.
ExtElem MarkerElem(uint8_t id);
// An endpoint-id element (110 or 111): the 64-bit id 4 bytes into the element
// (two zero data bytes before it), in network order (host order with
// hostOrder, the switch's byte-order setting).
ExtElem EpIdElem(uint64_t epId, uint8_t id = kExtEpId, bool hostOrder = false);

struct Rtp {
  uint8_t pt = 96;
  bool marker = false;
  uint16_t seq = 1;
  uint32_t ts = 1000;
  uint32_t ssrc = 0x11223344;
  std::vector<uint32_t> csrcs;
  // Extension: present when ext is set. Its data is rawExt when not empty,
  // else the elements, zero-padded to whole words.
  bool ext = false;
  uint16_t extProfile = kExtProfileElements;
  std::vector<ExtElem> elems;
  Bytes rawExt;
  Bytes payload;
  // Padding bytes appended (sets P; the last byte holds the count); 0 none.
  uint8_t padding = 0;
  // Lying headers: a CSRC count or an extension length (words) other than
  // what the packet holds; -1 keeps the true value.
  int ccOverride = -1;
  int extWordsOverride = -1;

  Rtp& Ext(std::vector<ExtElem> e) {
    ext = true;
    elems = std::move(e);
    return *this;
  }
  Bytes Build() const;
};
// An RTP packet of total size bytes (header 12, payload filled with 0xab).
Bytes RtpOfSize(size_t size, uint16_t seq = 1, uint32_t ssrc = 0x11223344, uint8_t pt = 96);

// What a test reads back from an RTP packet; ok is false when the header does
// not fit the bytes.
struct RtpView {
  bool ok = false;
  uint8_t version = 0;
  bool padding = false;
  bool ext = false;
  bool marker = false;
  uint8_t pt = 0;
  uint16_t seq = 0;
  uint32_t ts = 0;
  uint32_t ssrc = 0;
  std::vector<uint32_t> csrcs;
  uint16_t extProfile = 0;
  Bytes extData;               // the extension's data words
  std::vector<ExtElem> elems;  // walked when the profile is 0x1000
  size_t hdrLen = 0;           // offset of the payload
  Bytes payload;               // without padding
  uint8_t padCount = 0;
  // The first endpoint id of an element 110/111 (network order), if any.
  std::optional<uint64_t> EpId() const;
  bool HasElem(uint8_t id) const;
};
RtpView ParseRtp(const Bytes& b);

// ---------------------------------------------------------------------------
// RTCP.
enum : uint8_t { kRtcpSr = 200, kRtcpRr = 201, kRtcpSdes = 202, kRtcpBye = 203, kRtcpApp = 204, kRtcpRtpfb = 205,
                 kRtcpPsfb = 206 };
enum : uint8_t { kAppSubFecEpId = 30, kAppSubEpId = 31 };

struct ReportBlock {
  uint32_t ssrc = 0;
  uint8_t fractionLost = 0;
  uint32_t cumLost = 0;  // 24 bits
  uint32_t highestSeq = 0;
  uint32_t jitter = 0;
  uint32_t lsr = 0;
  uint32_t dlsr = 0;
};
// Sender report; without blocks it is the 28-byte single SR the switch takes
// for a hole packet.
Bytes RtcpSr(uint32_t ssrc, uint64_t ntp = 0, uint32_t rtpTs = 0, uint32_t pkts = 0, uint32_t octets = 0,
             const std::vector<ReportBlock>& blocks = {});
Bytes RtcpRr(uint32_t ssrc, const std::vector<ReportBlock>& blocks = {});
struct FirEntry {
  uint32_t ssrc = 0;
  uint8_t seq = 0;
};
// Full intra request (PT 206, FMT 4): 12 + 8 per entry.
Bytes RtcpFir(uint32_t senderSsrc, uint32_t mediaSsrc, const std::vector<FirEntry>& entries);
// APP (PT 204) of 20 bytes: subtype, SSRC, name, the 64-bit endpoint id at
// byte 12 (network order; host order with hostOrder).
Bytes RtcpAppEpId(uint8_t subtype, uint32_t ssrc, uint64_t epId, const char name[4] = "DSEP",
                  bool hostOrder = false);
// Any RTCP packet: header (count/format, type, length) and body words.
Bytes RtcpRaw(uint8_t countOrFmt, uint8_t pt, const Bytes& body);
Bytes Compound(const std::vector<Bytes>& pkts);

struct RtcpItem {
  uint8_t fmt = 0;
  uint8_t pt = 0;
  size_t size = 0;  // bytes, 4 * (length + 1)
  size_t offset = 0;
};
// The packets of a compound (stops at the first one that runs past the end).
std::vector<RtcpItem> ParseRtcp(const Bytes& b);

// ---------------------------------------------------------------------------
// SIP-mode packets: first byte 001xxxxx, byte 1 the type (11: hub update),
// bytes 2-3 the length in 4-byte words, confId u32 at 4, userId u16 at 10,
// elements from byte 12.
inline constexpr uint8_t kSipFirst = 0x20;
inline constexpr uint8_t kSipHubUpdate = 11;
enum : uint8_t { kSipIdentity = 42, kSipIdentity2 = 43 };
enum : uint8_t { kSipItemCallId = 1, kSipItemE164 = 2 };

struct SipItem {
  uint8_t type = 0;
  std::string value;
};
// An element: type byte, length byte (the element's bytes before padding,
// header included), then data; padded with zeros to whole words.
Bytes SipElement(uint8_t type, const Bytes& data);
// Identity element (42 or 43): type, length, item count u16, then items
// (type, length u16, value).
Bytes SipIdentity(const std::vector<SipItem>& items, uint8_t type = kSipIdentity);
Bytes SipIdentity(const std::string& e164, const std::string& callId);

struct Sip {
  uint8_t first = kSipFirst;
  uint8_t type = 0;
  uint32_t confId = 0;
  uint16_t userId = 0;
  std::vector<Bytes> elements;  // each from SipElement / SipIdentity
  Bytes tail;                   // bytes after the elements
  int lenWordsOverride = -1;    // -1: the true length
  Bytes Build() const;
};

struct SipView {
  bool ok = false;
  uint8_t first = 0;
  uint8_t type = 0;
  uint16_t lenWords = 0;
  uint32_t confId = 0;
  uint16_t userId = 0;
  // The first identity element (42/43), if any.
  bool hasIdentity = false;
  uint8_t identityType = 0;
  size_t identityOffset = 0;
  size_t identitySize = 0;  // padded
  uint16_t itemCount = 0;
  std::vector<SipItem> items;
  std::optional<std::string> E164() const;
  std::optional<std::string> CallId() const;
};
SipView ParseSip(const Bytes& b);

// ---------------------------------------------------------------------------
// H.264 / H.265 payloads.
Bytes H264Nal(uint8_t nalType, size_t size = 8);                // single NAL
Bytes H264FuA(uint8_t nalType, bool start = true, size_t size = 8);  // FU-A (28)
Bytes H264StapA(const std::vector<uint8_t>& nalTypes);         // STAP-A (24)
Bytes H265Nal(uint8_t nalType, size_t size = 8);
Bytes H265Fu(uint8_t nalType, bool start = true, size_t size = 8);  // FU (49)

// ---------------------------------------------------------------------------
// Socket addresses.
sockaddr_storage MakeAddr(const std::string& ip, uint16_t port);  // v4 or v6 text; family 0 when bad
sockaddr_storage Loopback4(uint16_t port);
sockaddr_storage Loopback6(uint16_t port);
sockaddr_storage AnyAddr(int family, uint16_t port);
uint16_t PortOf(const sockaddr_storage& a);  // host order
std::string AddrText(const sockaddr_storage& a);  // "127.0.0.1:5000", "[::1]:5000"
bool SameAddr(const sockaddr_storage& a, const sockaddr_storage& b);  // family, address, port
bool Ipv6LoopbackUsable();
// A UDP port of the loopback address that was free a moment ago (bound and
// released): for a switch group, whose address must be given.
uint16_t PickUdpPort(int family = AF_INET);

// ---------------------------------------------------------------------------
// A UDP socket bound to the loopback address at a port the kernel chose.
class UdpPeer {
 public:
  explicit UdpPeer(int family = AF_INET);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int family() const { return family_; }
  uint16_t port() const { return PortOf(addr_); }
  const sockaddr_storage& addr() const { return addr_; }

  bool SendTo(const sockaddr_storage& to, const Bytes& data);

  struct Packet {
    Bytes data;
    sockaddr_storage from{};
  };
  // One datagram, waiting at most waitMs (real time) for it.
  std::optional<Packet> Recv(int waitMs = kRecvWaitMs);
  // The next n datagrams (each waited for as Recv); fewer when they stop.
  std::vector<Packet> RecvN(size_t n, int waitMs = kRecvWaitMs);
  // True when nothing arrives within waitMs (real time, short: see the top).
  bool ExpectNothing(int waitMs = kQuietWaitMs);
  // Reads whatever is queued now, without waiting; returns the count.
  size_t Drain();

 private:
  int fd_ = -1;
  int family_ = AF_INET;
  sockaddr_storage addr_{};
};

// ---------------------------------------------------------------------------
// What the switch prints (dsLog, dsFilePrint, dsScreenPrint), collected while
// the object lives. One capture at a time; lines come from the switch tasks,
// so read them through the accessors.
class PrintLog {
 public:
  PrintLog();
  ~PrintLog();
  PrintLog(const PrintLog&) = delete;
  PrintLog& operator=(const PrintLog&) = delete;

  std::vector<std::string> Lines() const;
  std::string Joined() const;
  bool Contains(const std::string& text) const;
  size_t Count(const std::string& text) const;
  void Clear();
  // Level-1 error lines. The hook gets texts without their level, so these
  // are the log lines ("[DS] ...", not the system level's
  // "[DS][DS_LOG_SYS] ...") printed while the mask showed errors only (the
  // default 2), apart from the few texts that are always printed (the
  // task's start and end lines and a destroy's wait for its task, allowed
  // here) and those allowed with Allow (texts a test provokes). Lines
  // printed under a wider mask are not judged.
  std::vector<std::string> ErrorLines() const;
  void Allow(const std::string& text);

 private:
  static void Hook(const char* text);
  void Add(const char* text);
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  std::vector<bool> errorsOnly_;  // per line: the mask showed only errors
  std::vector<std::string> allowed_;
};

// ---------------------------------------------------------------------------
// An endpoint whose attribute records the library's setters allocated
// (dsSetCipherAttr, dsSetSilentAttr, ...): they are freed with it
// (dsClearNetAddrAttr).
class OwnedEp {
 public:
  explicit OwnedEp(const TDSNetAddr& ep) : ep_(ep) {}
  ~OwnedEp();
  OwnedEp(const OwnedEp&) = delete;
  OwnedEp& operator=(const OwnedEp&) = delete;
  TDSNetAddr* get() { return &ep_; }
  TDSNetAddr& operator*() { return ep_; }
  TDSNetAddr* operator->() { return &ep_; }

 private:
  TDSNetAddr ep_;
};

// Rule endpoints: an address (and id), and the empty endpoint (any source,
// no Mod); ifindex -1 as the API takes them.
TDSNetAddr Ep(const sockaddr_storage& addr, uint64_t id = 0);
TDSNetAddr AnyEp();

// ---------------------------------------------------------------------------
// One switch instance per test: created in SetUp (the log mask set to its
// default 2 and the print capture running first), destroyed in TearDown,
// which also checks that no level-1 error line was printed that the test did
// not allow (print().Allow).
class SwitchFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int32_t ds() const { return ds_; }
  PrintLog& print() { return *print_; }
  // A group on the loopback address (IPv4 or IPv6) at a freshly picked port;
  // its address in *local. Returns the group id (-1 on failure).
  uint32_t CreateRtpGroup(sockaddr_storage* local, int family = AF_INET, uint32_t type = 0);
  uint32_t CreateSipGroup(sockaddr_storage* local, int family = AF_INET);
  // Destroys the instance before TearDown (TearDown then does nothing more).
  void DestroyNow();
  // An endpoint of an address (flags 0, ifindex -1, id 0 unless given).
  static TDSNetAddr Ep(const sockaddr_storage& addr, uint64_t id = 0);
  static TDSNetAddr AnyEp();

 private:
  int32_t ds_ = -1;
  std::unique_ptr<PrintLog> print_;
};

// ---------------------------------------------------------------------------
// Instance numbers.

inline constexpr int kInstFreeWaitMs = 5000;  // cap for a number to be handed back

// Waits (real time, at most kInstFreeWaitMs) until instance number `ds` is no
// longer in use: a task that stops by itself gives its stop just before it
// hands its number back. True once the number is free.
bool WaitInstNumberFreed(int32_t ds);

}  // namespace dskit
