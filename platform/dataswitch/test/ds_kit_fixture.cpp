/*
 * Builds and parses the RTP, RTCP, SIP mode and video bytes that switch tests exchange, and gives
 * a test its UDP peers, print capture and a running switch instance. Packet builders assemble
 * big-endian fields through the Put and Append helpers, and the parsers read them back through the
 * matching Get helpers, so a layout change has to be made on both sides. The fixture installs the
 * print capture before it creates the instance and checks the captured error lines after
 * destroying it. Printed text can arrive from another thread, so the capture works under locks.
 */
#include "ds_kit_fixture.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <zur/os.h>

#include "ds_internal.h"
#include "zurtest/platform_environment.h"

namespace dskit {

namespace {

// The switch's tasks and semaphores need the platform; it runs for the whole
// test program.
[[maybe_unused]] const bool kKitPlatformStarted = zurtest::RunPlatformForTheProgram(true);

// Texts the switch always prints (not errors).
const char* const kKitAlwaysPrinted[] = {
    "Starting inter server",
    "Inter server recv connect!",
    "Dataswitch thread exit m_Id[",
    "DSCMD_DESTORY delay.",  // a destroy waiting for its task
};

}  // namespace

// ---------------------------------------------------------------------------
// Bytes.

void PutU16(Bytes& b, size_t at, uint16_t v) {
  // High byte first: 0x1234 at offset 2 leaves 0x12 in b[2] and 0x34 in b[3]. The bytes must
  // already exist, since at() throws past the end and nothing here grows the buffer.
  b.at(at) = static_cast<uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<uint8_t>(v);
}
void PutU32(Bytes& b, size_t at, uint32_t v) {
  PutU16(b, at, static_cast<uint16_t>(v >> 16));
  PutU16(b, at + 2, static_cast<uint16_t>(v));
}
void PutU64(Bytes& b, size_t at, uint64_t v) {
  PutU32(b, at, static_cast<uint32_t>(v >> 32));
  PutU32(b, at + 4, static_cast<uint32_t>(v));
}
void AppendU16(Bytes& b, uint16_t v) {
  // The buffer grows first because PutU16 overwrites existing bytes; the offset is then counted
  // back from the new end.
  b.resize(b.size() + 2);
  PutU16(b, b.size() - 2, v);
}
void AppendU32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutU32(b, b.size() - 4, v);
}
void AppendU64(Bytes& b, uint64_t v) {
  b.resize(b.size() + 8);
  PutU64(b, b.size() - 8, v);
}
// Reads p[0] and p[1] with no length check, so callers compare the buffer size first, as the
// parsers below do. The wider readers are built on this one and need 4 and 8 bytes.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The upper half is widened before the shift so that a high bit set in p[0] does not move into the
// sign of an int.
uint32_t GetU32(const uint8_t* p) { return static_cast<uint32_t>(GetU16(p)) << 16 | GetU16(p + 2); }
uint64_t GetU64(const uint8_t* p) { return static_cast<uint64_t>(GetU32(p)) << 32 | GetU32(p + 4); }

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    // Two digits and the terminator fit the four bytes of buf.
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

Bytes FromHex(const std::string& text) {
  Bytes out;
  // Holds the first digit of a pair until the second arrives; -1 means none is waiting. Other
  // characters are skipped even inside a pair, so "1 2" gives the single byte 0x12. A digit left
  // alone at the end is dropped.
  int hi = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi << 4 | v));
      hi = -1;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// RTP.

ExtElem MarkerElem(uint8_t id) { return ExtElem{id, Bytes{0x01}}; }

ExtElem EpIdElem(uint64_t epId, uint8_t id, bool hostOrder) {
  // Ten data bytes: two zeros, then the 8-byte id at offset 2, which is where RtpView::EpId looks
  // for it.
  ExtElem e{id, Bytes(10, 0)};
  if (hostOrder) {
    // Copies the id as it lies in memory. On a little-endian machine id 1 becomes 01 00 00 00 00
    // 00 00 00, which RtpView::EpId reads back as 0x0100000000000000.
    std::memcpy(e.data.data() + 2, &epId, 8);
  } else {
    PutU64(e.data, 2, epId);
  }
  return e;
}

// Lays out the fixed header, CSRCs, extension, payload and padding in that order. The overrides
// change only the announced counts, never the bytes that follow, so a test can build a packet
// whose header disagrees with its content.
Bytes Rtp::Build() const {
  Bytes b(12, 0);
  // The field has four bits: 16 CSRCs without an override are announced as 0, though all 16 are
  // still written.
  const uint8_t cc = static_cast<uint8_t>((ccOverride >= 0 ? ccOverride : static_cast<int>(csrcs.size())) & 0x0f);
  // Version 2 sits in the top two bits. With padding, an extension and two CSRCs the byte is 0x80
  // | 0x20 | 0x10 | 2 = 0xb2.
  b[0] = static_cast<uint8_t>(0x80 | (padding ? 0x20 : 0) | (ext ? 0x10 : 0) | cc);
  b[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | (pt & 0x7f));
  PutU16(b, 2, seq);
  PutU32(b, 4, ts);
  PutU32(b, 8, ssrc);
  for (uint32_t c : csrcs) AppendU32(b, c);
  if (ext) {
    // Non-empty raw bytes take the place of the element list. If both are empty, the extension is
    // still written, with a length of 0 words.
    Bytes data = rawExt;
    if (data.empty()) {
      for (const auto& e : elems) {
        data.push_back(e.id);
        data.push_back(static_cast<uint8_t>(e.data.size()));
        data.insert(data.end(), e.data.begin(), e.data.end());
      }
    }
    while (data.size() % 4) data.push_back(0);
    // The length counts 32-bit words after this 4-byte extension header, so the data is
    // zero-filled to a word boundary first. One EpIdElem takes 2 + 10 = 12 bytes and gives length
    // 3.
    AppendU16(b, extProfile);
    AppendU16(b, static_cast<uint16_t>(extWordsOverride >= 0 ? extWordsOverride : static_cast<int>(data.size() / 4)));
    b.insert(b.end(), data.begin(), data.end());
  }
  b.insert(b.end(), payload.begin(), payload.end());
  if (padding) {
    // The last padding byte holds the padding count and counts itself: padding 4 appends 00 00 00
    // 04.
    b.insert(b.end(), padding - 1u, 0);
    b.push_back(padding);
  }
  return b;
}

Bytes RtpOfSize(size_t size, uint16_t seq, uint32_t ssrc, uint8_t pt) {
  Rtp r;
  r.seq = seq;
  r.ssrc = ssrc;
  r.pt = pt;
  // The payload is what remains after the 12-byte header, so 100 gives 88 payload bytes. Sizes
  // below 12 still give a bare 12-byte header.
  r.payload.assign(size > 12 ? size - 12 : 0, 0xab);
  return r.Build();
}

std::optional<uint64_t> RtpView::EpId() const {
  for (const auto& e : elems) {
    // Elements too short to hold the id are passed over and the search goes on; the first long
    // enough one wins.
    if ((e.id == kExtEpId || e.id == kExtEpId2) && e.data.size() >= 10) return GetU64(e.data.data() + 2);
  }
  return std::nullopt;
}

bool RtpView::HasElem(uint8_t id) const {
  return std::any_of(elems.begin(), elems.end(), [id](const ExtElem& e) { return e.id == id; });
}

// Fills the view step by step and sets ok at the very end. A cut-off packet therefore returns with
// ok false but keeps the fields read so far. The version is stored without being judged, so ok
// says nothing about it.
RtpView ParseRtp(const Bytes& b) {
  RtpView v;
  if (b.size() < 12) return v;
  v.version = b[0] >> 6;
  v.padding = (b[0] & 0x20) != 0;
  v.ext = (b[0] & 0x10) != 0;
  const size_t cc = b[0] & 0x0f;
  v.marker = (b[1] & 0x80) != 0;
  v.pt = b[1] & 0x7f;
  v.seq = GetU16(&b[2]);
  v.ts = GetU32(&b[4]);
  v.ssrc = GetU32(&b[8]);
  // Two CSRCs put the end of the fixed part at 12 + 8 = 20. The size is checked against this
  // before the list is read.
  size_t off = 12 + 4 * cc;
  if (b.size() < off) return v;
  for (size_t i = 0; i < cc; ++i) v.csrcs.push_back(GetU32(&b[12 + 4 * i]));
  if (v.ext) {
    if (b.size() < off + 4) return v;
    v.extProfile = GetU16(&b[off]);
    const size_t len = 4u * GetU16(&b[off + 2]);
    if (b.size() < off + 4 + len) return v;
    v.extData.assign(b.begin() + static_cast<long>(off + 4), b.begin() + static_cast<long>(off + 4 + len));
    if (v.extProfile == kExtProfileElements) {
      size_t i = 0;
      while (i < v.extData.size()) {
        // A zero byte stands alone, with no length byte after it. This is how the fill bytes added
        // by Rtp::Build are stepped over.
        if (v.extData[i] == 0) {
          ++i;  // padding
          continue;
        }
        // An element that runs past the extension ends the list but does not fail the packet: the
        // earlier elements stay, and extData keeps all the bytes.
        if (i + 2 > v.extData.size()) break;
        const size_t l = v.extData[i + 1];
        if (i + 2 + l > v.extData.size()) break;
        v.elems.push_back(ExtElem{v.extData[i],
                                  Bytes(v.extData.begin() + static_cast<long>(i + 2),
                                        v.extData.begin() + static_cast<long>(i + 2 + l))});
        i += 2 + l;
      }
    }
    off += 4 + len;
  }
  size_t end = b.size();
  if (v.padding && end > off) {
    // The count byte includes itself: with 20 bytes after the header and a last byte of 4, the
    // payload is 16 bytes. A count larger than those 20 bytes leaves the payload uncut, while
    // padCount still reports it.
    v.padCount = b[end - 1];
    if (v.padCount <= end - off) end -= v.padCount;
  }
  // Covers the CSRCs and the extension as well as the fixed 12 bytes.
  v.hdrLen = off;
  v.payload.assign(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(end));
  v.ok = true;
  return v;
}

// ---------------------------------------------------------------------------
// RTCP.

Bytes RtcpRaw(uint8_t countOrFmt, uint8_t pt, const Bytes& body) {
  // The low five bits carry a report count, a format or a subtype, depending on the packet type.
  // The length bytes stay zero until the final size is known.
  Bytes b{static_cast<uint8_t>(0x80 | (countOrFmt & 0x1f)), pt, 0, 0};
  b.insert(b.end(), body.begin(), body.end());
  while (b.size() % 4) b.push_back(0);
  // The length is the number of words minus one, taken after the fill. A 5-byte body makes 9
  // bytes, filled to 12, and gives 12 / 4 - 1 = 2.
  PutU16(b, 2, static_cast<uint16_t>(b.size() / 4 - 1));
  return b;
}

namespace {
// Appends 24 bytes per block in wire order, shared by sender and receiver reports.
void KitAppendBlocks(Bytes& body, const std::vector<ReportBlock>& blocks) {
  for (const auto& r : blocks) {
    AppendU32(body, r.ssrc);
    // One word holds both loss values, the fraction in the top 8 bits and the count in the lower
    // 24. Fraction 0x40 with count 5 gives 0x40000005; the mask keeps a larger count out of the
    // fraction.
    AppendU32(body, static_cast<uint32_t>(r.fractionLost) << 24 | (r.cumLost & 0xffffff));
    AppendU32(body, r.highestSeq);
    AppendU32(body, r.jitter);
    AppendU32(body, r.lsr);
    AppendU32(body, r.dlsr);
  }
}
}  // namespace

Bytes RtcpSr(uint32_t ssrc, uint64_t ntp, uint32_t rtpTs, uint32_t pkts, uint32_t octets,
             const std::vector<ReportBlock>& blocks) {
  Bytes body;
  AppendU32(body, ssrc);
  AppendU64(body, ntp);
  AppendU32(body, rtpTs);
  AppendU32(body, pkts);
  AppendU32(body, octets);
  KitAppendBlocks(body, blocks);
  // The block count goes into the five header bits. One block makes a body of 24 + 24 bytes, 52 in
  // all, and a length field of 12.
  return RtcpRaw(static_cast<uint8_t>(blocks.size()), kRtcpSr, body);
}

Bytes RtcpRr(uint32_t ssrc, const std::vector<ReportBlock>& blocks) {
  Bytes body;
  AppendU32(body, ssrc);
  KitAppendBlocks(body, blocks);
  return RtcpRaw(static_cast<uint8_t>(blocks.size()), kRtcpRr, body);
}

Bytes RtcpFir(uint32_t senderSsrc, uint32_t mediaSsrc, const std::vector<FirEntry>& entries) {
  Bytes body;
  AppendU32(body, senderSsrc);
  AppendU32(body, mediaSsrc);
  for (const auto& e : entries) {
    AppendU32(body, e.ssrc);
    body.push_back(e.seq);
    // Three reserved bytes bring each entry to 8 bytes.
    body.insert(body.end(), 3, 0);
  }
  // 4 is the feedback format of FIR, carried in the bits where reports have their block count.
  return RtcpRaw(4, kRtcpPsfb, body);
}

Bytes RtcpAppEpId(uint8_t subtype, uint32_t ssrc, uint64_t epId, const char name[4], bool hostOrder) {
  Bytes body;
  AppendU32(body, ssrc);
  // Takes exactly four characters without a terminator, so name must point to at least four.
  body.insert(body.end(), name, name + 4);
  if (hostOrder) {
    body.resize(body.size() + 8);
    // Offset 8 lies just behind the SSRC and the name. These are the raw memory bytes, while the
    // other branch writes the high byte first.
    std::memcpy(body.data() + 8, &epId, 8);
  } else {
    AppendU64(body, epId);
  }
  return RtcpRaw(subtype, kRtcpApp, body);
}

Bytes Compound(const std::vector<Bytes>& pkts) { return Concat(pkts); }

// Walks a compound packet by the length fields alone and does not check the version. Each item
// records its offset and its size including the header.
std::vector<RtcpItem> ParseRtcp(const Bytes& b) {
  std::vector<RtcpItem> out;
  size_t off = 0;
  while (off + 4 <= b.size()) {
    // Length 0 still means 4 bytes, so every round moves forward. A last packet announcing more
    // than is left ends the walk and is not listed.
    const size_t size = 4u * (GetU16(&b[off + 2]) + 1u);
    if (off + size > b.size()) break;
    out.push_back(RtcpItem{static_cast<uint8_t>(b[off] & 0x1f), b[off + 1], size, off});
    off += size;
  }
  return out;
}

// ---------------------------------------------------------------------------
// SIP mode.

Bytes SipElement(uint8_t type, const Bytes& data) {
  // The length byte counts the type and length bytes too, but not the fill after them: 5 data
  // bytes give length 7 in an element of 8 bytes.
  Bytes b{type, static_cast<uint8_t>(2 + data.size())};
  b.insert(b.end(), data.begin(), data.end());
  while (b.size() % 4) b.push_back(0);
  return b;
}

// Writes a 4-byte head with type, length and item count, then each item as a type, a 16-bit length
// and its characters.
Bytes SipIdentity(const std::vector<SipItem>& items, uint8_t type) {
  Bytes b{type, 0};
  AppendU16(b, static_cast<uint16_t>(items.size()));
  for (const auto& it : items) {
    b.push_back(it.type);
    AppendU16(b, static_cast<uint16_t>(it.value.size()));
    b.insert(b.end(), it.value.begin(), it.value.end());
  }
  // Must be set before the fill, since the length covers the used bytes only. One item with the
  // value "123" gives 4 + 3 + 3 = 10, and the element is then filled to 12. ParseSip rounds the 10
  // up to find the next element.
  b[1] = static_cast<uint8_t>(b.size());
  while (b.size() % 4) b.push_back(0);
  return b;
}

Bytes SipIdentity(const std::string& e164, const std::string& callId) {
  return SipIdentity({SipItem{kSipItemE164, e164}, SipItem{kSipItemCallId, callId}});
}

// Elements are copied as given, so they must bring their own fill, as SipElement and SipIdentity
// do. Bytes 8 and 9 of the header stay zero.
Bytes Sip::Build() const {
  Bytes b(12, 0);
  b[0] = first;
  b[1] = type;
  PutU32(b, 4, confId);
  PutU16(b, 10, userId);
  for (const auto& e : elements) b.insert(b.end(), e.begin(), e.end());
  b.insert(b.end(), tail.begin(), tail.end());
  // Written last because it counts the whole message in words, header included: 12 + 8 bytes give
  // 5. A tail that is not a multiple of 4 is rounded down.
  PutU16(b, 2, static_cast<uint16_t>(lenWordsOverride >= 0 ? lenWordsOverride : static_cast<int>(b.size() / 4)));
  return b;
}

std::optional<std::string> SipView::E164() const {
  for (const auto& it : items)
    if (it.type == kSipItemE164) return it.value;
  return std::nullopt;
}
std::optional<std::string> SipView::CallId() const {
  for (const auto& it : items)
    if (it.type == kSipItemCallId) return it.value;
  return std::nullopt;
}

// Reads the header, then walks the elements up to the first identity and ignores whatever follows
// it. A broken element ends the walk without changing ok.
SipView ParseSip(const Bytes& b) {
  SipView v;
  if (b.size() < 12) return v;
  v.first = b[0];
  v.type = b[1];
  v.lenWords = GetU16(&b[2]);
  v.confId = GetU32(&b[4]);
  v.userId = GetU16(&b[10]);
  // The top three bits must be 001, so first bytes 0x20 to 0x3f pass.
  v.ok = (b[0] & 0xe0) == 0x20;
  size_t off = 12;
  while (off + 2 <= b.size()) {
    // Rounds the length up to a word: 10 becomes 12. The sum is cut to 8 bits, so lengths 253 to
    // 255 wrap round and come out as 0, as length 0 does; the next line stops there instead of
    // looping in place.
    const size_t size = static_cast<uint8_t>(b[off + 1] + 3) & ~3u;
    if (size == 0 || off + size > b.size()) break;
    if (b[off] == kSipIdentity || b[off] == kSipIdentity2) {
      v.hasIdentity = true;
      v.identityType = b[off];
      v.identityOffset = off;
      v.identitySize = size;
      if (size >= 4) {
        // This is the announced count. items can hold fewer when an item would reach past the
        // element, so a test can compare the two.
        v.itemCount = GetU16(&b[off + 2]);
        size_t p = off + 4;
        for (uint16_t i = 0; i < v.itemCount && p + 3 <= off + size; ++i) {
          const size_t l = GetU16(&b[p + 1]);
          if (p + 3 + l > off + size) break;
          v.items.push_back(SipItem{b[p], std::string(b.begin() + static_cast<long>(p + 3),
                                                      b.begin() + static_cast<long>(p + 3 + l))});
          p += 3 + l;
        }
      }
      break;
    }
    off += size;
  }
  return v;
}

// ---------------------------------------------------------------------------
// Video payloads.

Bytes H264Nal(uint8_t nalType, size_t size) {
  // At least one byte, because the header byte is written in any case. Type 5 gives 0x60 | 5 =
  // 0x65.
  Bytes b(std::max<size_t>(size, 1), 0x11);
  b[0] = static_cast<uint8_t>(0x60 | (nalType & 0x1f));
  return b;
}
Bytes H264FuA(uint8_t nalType, bool start, size_t size) {
  Bytes b(std::max<size_t>(size, 2), 0x22);
  // Type 28 marks a fragment; the real NAL type moves to the second byte, next to the start bit. A
  // first fragment of type 5 begins 7c 85. The end bit is never set.
  b[0] = 0x60 | 28;
  b[1] = static_cast<uint8_t>((start ? 0x80 : 0) | (nalType & 0x1f));
  return b;
}
Bytes H264StapA(const std::vector<uint8_t>& nalTypes) {
  Bytes b{0x60 | 24};
  for (uint8_t t : nalTypes) {
    // Each unit is announced as 2 bytes: its header and one filler byte.
    AppendU16(b, 2);
    b.push_back(static_cast<uint8_t>(0x60 | (t & 0x1f)));
    b.push_back(0x33);
  }
  return b;
}
Bytes H265Nal(uint8_t nalType, size_t size) {
  Bytes b(std::max<size_t>(size, 2), 0x44);
  // The type sits one bit higher than in H.264 and the header has two bytes: type 19 gives 0x26
  // 0x01.
  b[0] = static_cast<uint8_t>((nalType & 0x3f) << 1);
  b[1] = 0x01;  // TID 1
  return b;
}
Bytes H265Fu(uint8_t nalType, bool start, size_t size) {
  Bytes b(std::max<size_t>(size, 3), 0x55);
  b[0] = 49 << 1;
  b[1] = 0x01;
  // The real type follows the two header bytes, so the smallest fragment has 3 bytes. Type 19 with
  // the start bit gives 0x93.
  b[2] = static_cast<uint8_t>((start ? 0x80 : 0) | (nalType & 0x3f));
  return b;
}

// ---------------------------------------------------------------------------
// Addresses.

sockaddr_storage MakeAddr(const std::string& ip, uint16_t port) {
  sockaddr_storage s{};
  auto* a4 = reinterpret_cast<sockaddr_in*>(&s);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&s);
  // IPv4 is tried first, then IPv6. Both views lie over the same storage, and the family is set
  // only once the text has been accepted.
  if (inet_pton(AF_INET, ip.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(port);
  } else if (inet_pton(AF_INET6, ip.c_str(), &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(port);
  } else {
    // Text that is neither kind of address gives an all-zero result, with family 0 and port 0.
    s = sockaddr_storage{};
  }
  return s;
}
sockaddr_storage Loopback4(uint16_t port) { return MakeAddr("127.0.0.1", port); }
sockaddr_storage Loopback6(uint16_t port) { return MakeAddr("::1", port); }
sockaddr_storage AnyAddr(int family, uint16_t port) { return MakeAddr(family == AF_INET6 ? "::" : "0.0.0.0", port); }

uint16_t PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

std::string AddrText(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a)->sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(PortOf(a));
  }
  if (a.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr, buf, sizeof buf);
    return "[" + std::string(buf) + "]:" + std::to_string(PortOf(a));
  }
  return "(family " + std::to_string(a.ss_family) + ")";
}

// Compares family, port and address bytes; the IPv6 scope and flow label do not count. Families
// other than the two IP ones are never equal, not even to themselves.
bool SameAddr(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family || PortOf(a) != PortOf(b)) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&b)->sin_addr.s_addr;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(&b)->sin6_addr, 16) == 0;
  return false;
}

namespace {
socklen_t KitAddrLen(int family) { return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }

// Port 0 lets the system choose a free port, and getsockname then reads back which one it was.
// Returns an open descriptor that the caller must close, or -1 with out left untouched.
int KitBindLoopback(int family, sockaddr_storage* out) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage a = family == AF_INET6 ? Loopback6(0) : Loopback4(0);
  socklen_t len = KitAddrLen(family);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  if (out) *out = a;
  return fd;
}
}  // namespace

bool Ipv6LoopbackUsable() {
  sockaddr_storage a{};
  const int fd = KitBindLoopback(AF_INET6, &a);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The socket is closed before returning so that the switch can bind the port itself; nothing
// reserves it in between. 0 means that no socket could be bound.
uint16_t PickUdpPort(int family) {
  sockaddr_storage a{};
  const int fd = KitBindLoopback(family, &a);
  if (fd < 0) return 0;
  ::close(fd);
  return PortOf(a);
}

// ---------------------------------------------------------------------------
// UDP peer.

UdpPeer::UdpPeer(int family) : family_(family) { fd_ = KitBindLoopback(family, &addr_); }

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpPeer::SendTo(const sockaddr_storage& to, const Bytes& data) {
  if (fd_ < 0) return false;
  const ssize_t n = ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                             KitAddrLen(to.ss_family));
  return n == static_cast<ssize_t>(data.size());
}

// Waits for one datagram for at most waitMs in all; 0 just looks at what is already queued. An
// empty datagram is returned as a packet with no data, which differs from nullopt.
std::optional<UdpPeer::Packet> UdpPeer::Recv(int waitMs) {
  if (fd_ < 0) return std::nullopt;
  // Real time on purpose: the platform clock may be manual in the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Worked out again each round, so interrupted waits do not add up to more than the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    Packet pkt;
    // Larger than any UDP payload, so nothing is cut off; the buffer is shrunk to the received
    // size below.
    pkt.data.resize(65536);
    socklen_t len = sizeof pkt.from;
    const ssize_t n = ::recvfrom(fd_, pkt.data.data(), pkt.data.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&pkt.from), &len);
    if (n < 0) {
      // poll can report a datagram that is gone by the time it is read. MSG_DONTWAIT keeps that
      // from blocking past the deadline, and the loop waits again.
      if (errno == EAGAIN || errno == EINTR) continue;
      return std::nullopt;
    }
    pkt.data.resize(static_cast<size_t>(n));
    return pkt;
  }
}

// The wait applies to each packet, so n packets may take up to n times waitMs. The first wait that
// runs out ends the call with what has arrived.
std::vector<UdpPeer::Packet> UdpPeer::RecvN(size_t n, int waitMs) {
  std::vector<Packet> out;
  while (out.size() < n) {
    auto p = Recv(waitMs);
    if (!p) break;
    out.push_back(std::move(*p));
  }
  return out;
}

// Success takes the whole wait. A packet that does arrive is consumed and lost to later calls.
bool UdpPeer::ExpectNothing(int waitMs) { return !Recv(waitMs).has_value(); }

size_t UdpPeer::Drain() {
  size_t n = 0;
  while (Recv(0)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Print capture.

namespace {
// Guards the pointer below. Hook holds it while Add takes the log's own mutex, so code holding mu_
// must not take this one.
std::mutex g_kitPrintMu;
PrintLog* g_kitPrintCurrent = nullptr;
}  // namespace

// The current log is set before the hook is installed, so the first text printed already has a
// place to go.
PrintLog::PrintLog() {
  {
    std::lock_guard lock(g_kitPrintMu);
    g_kitPrintCurrent = this;
  }
  dsSetPrintHookForTest(&PrintLog::Hook);
}

PrintLog::~PrintLog() {
  // Unhooks first, then clears the pointer under the mutex. A Hook call already running on another
  // thread finishes its Add before the lock is granted, so it does not write to a destroyed log.
  dsSetPrintHookForTest(nullptr);
  std::lock_guard lock(g_kitPrintMu);
  if (g_kitPrintCurrent == this) g_kitPrintCurrent = nullptr;
}

void PrintLog::Hook(const char* text) {
  std::lock_guard lock(g_kitPrintMu);
  if (g_kitPrintCurrent != nullptr && text != nullptr) g_kitPrintCurrent->Add(text);
}

void PrintLog::Add(const char* text) {
  // A "[DS] " line is an error line only when the mask showed nothing but
  // errors as it was printed.
  const bool errorsOnly =
      (__atomic_load_n(&g_dsLogMask, __ATOMIC_RELAXED) & ~((1u << DS_LOG_ERR) | (1u << DS_LOG_SYS))) == 0;
  std::lock_guard lock(mu_);
  // The two vectors run in parallel: entry i of one belongs to entry i of the other, so they grow
  // and are cleared together under one lock.
  lines_.emplace_back(text);
  errorsOnly_.push_back(errorsOnly);
}

std::vector<std::string> PrintLog::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

std::string PrintLog::Joined() const {
  std::string all;
  // Works on a copy from Lines, which does the locking.
  for (const auto& l : Lines()) all += l;
  return all;
}

// Searches the joined text, so a match may span several print calls, unlike in Count.
bool PrintLog::Contains(const std::string& text) const { return Joined().find(text) != std::string::npos; }

size_t PrintLog::Count(const std::string& text) const {
  size_t n = 0;
  for (const auto& l : Lines()) {
    // Counts matches that do not overlap, within one print call at a time. The text must not be
    // empty, since the search moves on by its length.
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + text.size())) ++n;
  }
  return n;
}

void PrintLog::Clear() {
  std::lock_guard lock(mu_);
  lines_.clear();
  errorsOnly_.clear();
}

void PrintLog::Allow(const std::string& text) {
  std::lock_guard lock(mu_);
  allowed_.push_back(text);
}

// Returns the lines that start with "[DS] ", were printed under an errors-only mask, and match
// neither the built-in list nor a text given to Allow. Allow is looked up here and not at printing
// time, so it also covers lines already captured.
std::vector<std::string> PrintLog::ErrorLines() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& l = lines_[i];
    if (!errorsOnly_[i] || l.rfind("[DS] ", 0) != 0) continue;
    bool ok = false;
    for (const char* a : kKitAlwaysPrinted) ok = ok || l.find(a) != std::string::npos;
    for (const auto& a : allowed_) ok = ok || l.find(a) != std::string::npos;
    if (!ok) out.push_back(l);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Endpoints.

OwnedEp::~OwnedEp() { dsClearNetAddrAttr(&ep_); }

// ---------------------------------------------------------------------------
// Switch fixture.

void SwitchFixture::SetUp() {
  __atomic_store_n(&g_dsLogMask, 2u, __ATOMIC_RELAXED);  // tasks of other instances may read it
  // Comes before dsCreate so that texts printed during the start are captured too.
  print_ = std::make_unique<PrintLog>();
  ds_ = dsCreate();
  ASSERT_GT(ds_, 0) << "dsCreate failed";
}

void SwitchFixture::DestroyNow() {
  if (ds_ > 0) dsDestroy(ds_);
  // Forgetting the number makes a second call do nothing, so a test may destroy the instance
  // itself before TearDown does.
  ds_ = -1;
}

void SwitchFixture::TearDown() {
  // Destroying comes before the check so that errors printed during the shutdown count as well.
  DestroyNow();
  if (print_) {
    const auto errors = print_->ErrorLines();
    std::string text;
    for (const auto& e : errors) text += e;
    EXPECT_TRUE(errors.empty()) << "error lines the test did not expect:\n" << text;
  }
  print_.reset();
}

uint32_t SwitchFixture::CreateRtpGroup(sockaddr_storage* local, int family, uint32_t type) {
  const sockaddr_storage a = family == AF_INET6 ? Loopback6(PickUdpPort(AF_INET6)) : Loopback4(PickUdpPort(AF_INET));
  // Filled in before the create call, so the caller gets the address whether or not the create
  // succeeds.
  if (local) *local = a;
  return dsCreateRtpSwitch(ds_, &a, type);
}

uint32_t SwitchFixture::CreateSipGroup(sockaddr_storage* local, int family) {
  const sockaddr_storage a = family == AF_INET6 ? Loopback6(PickUdpPort(AF_INET6)) : Loopback4(PickUdpPort(AF_INET));
  if (local) *local = a;
  return dsCreateSipSwitch(ds_, &a);
}

TDSNetAddr Ep(const sockaddr_storage& addr, uint64_t id) {
  TDSNetAddr ep{};
  ep.id = id;
  ep.addr = addr;
  ep.ifindex = -1;
  return ep;
}

TDSNetAddr AnyEp() {
  TDSNetAddr ep{};
  ep.ifindex = -1;
  return ep;
}

// The qualifier is needed: a plain Ep here would name this member and call itself.
TDSNetAddr SwitchFixture::Ep(const sockaddr_storage& addr, uint64_t id) { return dskit::Ep(addr, id); }

TDSNetAddr SwitchFixture::AnyEp() { return dskit::AnyEp(); }

// ---------------------------------------------------------------------------
// Instance numbers.

bool WaitInstNumberFreed(int32_t ds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInstFreeWaitMs);
  // The number is tested before the clock, so one that is already free returns true at once. The
  // deadline runs on the steady clock and does not depend on the platform's time.
  while (dsIsInstNo(ds)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ZurDelay(1);
  }
  return true;
}

}  // namespace dskit
