#pragma once
// A seeded hostile peer for the library's pair tests: bursts of what a
// broken or malicious sender puts on a media port, sent to a UDP port on
// 127.0.0.1 (usually the lossy relay's, so that the datagrams reach the
// receiver from the address it expects and the relay's reordering and
// duplication apply too).
//
//   testing_hostile_mix::HostileMix mix(7);
//   testing_hostile_mix::HostileSender out;
//   while (...) out.Send(relay.port_a(), mix.Burst());
//
// The kinds of datagram, each drawn with its weight:
//   garbage      random bytes of a random length;
//   truncated    RTP cut inside its fixed header, or whose CSRC count or
//                extension length claims more than the datagram holds;
//   huge         RTP longer than any media datagram (up to 9000 bytes);
//   payload type RTP of a payload type drawn from the audio and video types
//                of the library and a few it does not serve;
//   ssrc         RTP of a fresh SSRC;
//   time jump    RTP whose sequence number and timestamp jump far;
//   rtcp         RTCP packet types with random bodies and lengths;
//   kind flip    two RTP datagrams back to back, the first of an audio type,
//                the second of a video type with another SSRC: a receiver
//                that follows the media kind moves to another
//                implementation and straight back.
// A burst of 1 to 8 datagrams is shuffled before it is sent (a kind flip
// keeps its order). The same seed gives the same bursts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_hostile_mix {

using Bytes = std::vector<uint8_t>;

enum Kind : int { kGarbage, kTruncated, kHuge, kPayloadType, kSsrc, kTimeJump, kRtcp, kKindFlip, kKinds };

class HostileMix {
 public:
  explicit HostileMix(uint64_t seed) : rng_(seed) {}

  // The weights of the kinds (all 1 at first); a kind of weight 0 is never
  // drawn.
  void SetWeight(Kind k, unsigned w) { weight_[k] = w; }

  // The next burst.
  std::vector<Bytes> Burst() {
    std::vector<Bytes> out;
    const int n = Uniform(1, 8);
    for (int i = 0; i < n; ++i) {
      const Kind k = Draw();
      ++made_[k];
      if (k == kKindFlip) {
        // Kept in order at the end of the burst.
        flips_.push_back(Rtp(Pick(kAudioTypes), NewSsrc(), Uniform(20, 200)));
        flips_.push_back(Rtp(Pick(kVideoTypes), NewSsrc(), Uniform(20, 1200)));
        continue;
      }
      out.push_back(Make(k));
    }
    std::shuffle(out.begin(), out.end(), rng_);
    for (Bytes& b : flips_) out.push_back(std::move(b));
    flips_.clear();
    return out;
  }

  // Datagrams made of each kind so far (a kind flip counts once).
  uint64_t made(Kind k) const { return made_[k]; }

 private:
  static constexpr std::array<uint8_t, 6> kAudioTypes = {0, 9, 13, 98, 120, 127};
  static constexpr std::array<uint8_t, 2> kVideoTypes = {106, 108};
  static constexpr std::array<uint8_t, 12> kAnyTypes = {0, 9, 96, 97, 100, 106, 107, 108, 109, 111, 120, 127};

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint8_t Byte() { return static_cast<uint8_t>(Uniform(0, 255)); }
  template <size_t N>
  uint8_t Pick(const std::array<uint8_t, N>& a) {
    return a[static_cast<size_t>(Uniform(0, static_cast<int>(N) - 1))];
  }
  uint32_t NewSsrc() { return static_cast<uint32_t>(rng_()) | 1u; }

  Kind Draw() {
    unsigned total = 0;
    for (unsigned w : weight_) total += w;
    if (total == 0) return kGarbage;
    unsigned r = std::uniform_int_distribution<unsigned>(0, total - 1)(rng_);
    for (int k = 0; k < kKinds; ++k) {
      if (r < weight_[k]) return static_cast<Kind>(k);
      r -= weight_[k];
    }
    return kGarbage;
  }

  // An RTP datagram of `len` bytes (at least the fixed header) on the mix's
  // running sequence number and timestamp.
  Bytes Rtp(uint8_t pt, uint32_t ssrc, int len) {
    Bytes p(static_cast<size_t>(std::max(len, 12)));
    seq_ = static_cast<uint16_t>(seq_ + 1);
    ts_ += 3000;
    p[0] = 0x80;
    p[1] = static_cast<uint8_t>((Uniform(0, 3) == 0 ? 0x80 : 0) | (pt & 0x7F));
    p[2] = static_cast<uint8_t>(seq_ >> 8);
    p[3] = static_cast<uint8_t>(seq_);
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(ts_ >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    for (size_t i = 12; i < p.size(); ++i) p[i] = Byte();
    return p;
  }

  Bytes Make(Kind k) {
    switch (k) {
      case kGarbage: {
        Bytes b(static_cast<size_t>(Uniform(1, 1400)));
        for (uint8_t& c : b) c = Byte();
        return b;
      }
      case kTruncated: {
        Bytes b = Rtp(Pick(kAnyTypes), ssrc_, 40);
        switch (Uniform(0, 2)) {
          case 0:
            b.resize(static_cast<size_t>(Uniform(1, 11)));
            break;
          case 1:
            b[0] = static_cast<uint8_t>(0x80 | Uniform(1, 15));  // CSRCs past the end
            b.resize(static_cast<size_t>(Uniform(12, 20)));
            break;
          default:
            b[0] |= 0x10;  // an extension longer than the datagram
            b[12] = 0xBE;
            b[13] = 0xDE;
            b[14] = Byte();
            b[15] = 0xFF;
            b.resize(static_cast<size_t>(Uniform(16, 40)));
            break;
        }
        return b;
      }
      case kHuge:
        return Rtp(106, ssrc_, Uniform(1501, 9000));
      case kPayloadType:
        return Rtp(Pick(kAnyTypes), Uniform(0, 1) ? ssrc_ : NewSsrc(), Uniform(12, 1200));
      case kSsrc:
        ssrc_ = NewSsrc();
        return Rtp(Pick(kVideoTypes), ssrc_, Uniform(12, 1200));
      case kTimeJump: {
        seq_ = static_cast<uint16_t>(seq_ + Uniform(1000, 30000));
        ts_ += static_cast<uint32_t>(Uniform(1, 0x7FFFFFFF));
        return Rtp(Pick(kVideoTypes), ssrc_, Uniform(12, 1200));
      }
      case kRtcp: {
        Bytes b(static_cast<size_t>(Uniform(4, 300)));
        for (uint8_t& c : b) c = Byte();
        b[0] = static_cast<uint8_t>(0x80 | (b[0] & 0x1F));
        b[1] = static_cast<uint8_t>(Uniform(192, 207));
        return b;
      }
      default:
        return Rtp(106, ssrc_, 100);
    }
  }

  std::mt19937_64 rng_;
  std::array<unsigned, kKinds> weight_ = {1, 1, 1, 1, 1, 1, 1, 1};
  std::array<uint64_t, kKinds> made_{};
  std::vector<Bytes> flips_;
  uint16_t seq_ = 1;
  uint32_t ts_ = 0;
  uint32_t ssrc_ = 0x0BADF00D;
};

// A UDP socket on 127.0.0.1 that sends bursts to a port.
class HostileSender {
 public:
  HostileSender() { fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
  ~HostileSender() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostileSender(const HostileSender&) = delete;
  HostileSender& operator=(const HostileSender&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The datagrams the kernel took.
  size_t Send(uint16_t port, const std::vector<Bytes>& burst) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    size_t sent = 0;
    for (const Bytes& b : burst)
      if (::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
          static_cast<ssize_t>(b.size()))
        ++sent;
    return sent;
  }

 private:
  int fd_ = -1;
};

}  // namespace testing_hostile_mix
