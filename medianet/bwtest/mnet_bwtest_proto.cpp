// The bandwidth test's protocol engine on the client side: the start
// message, the uplink rounds (set-up, paced sending, the server's reports,
// the next rate), the finish messages and the downlink reception. It works
// on the one NttSender of the process, on the test task.

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <cstring>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "bwtest/mnet_bwtest_internal.h"

namespace mnet_bwtest_proto {

NttSender g_nttSender;

inline u16 NttpGet16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 NttpGet32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
inline void NttpPut16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void NttpPut32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
inline void NttpPut64(u8* p, u64 v) {
  NttpPut32(p, static_cast<u32>(v >> 32));
  NttpPut32(p + 4, static_cast<u32>(v));
}

// The marker every control message carries at bytes 4-7.
inline void NttpPutMarker(u8* p) {
  p[4] = 1;
  p[5] = p[6] = p[7] = 0;
}

// Per cent of the base duration by rate / 1500. A rate of 10500 kbps or
// more lies beyond it: no round runs at such a rate.
constexpr u32 NttpkDurationCurve[] = {70, 100, 130, 150, 170, 200, 230};
constexpr u32 NttpkCurveSteps = sizeof NttpkDurationCurve / sizeof NttpkDurationCurve[0];
static_assert(NttpkCurveSteps * 1500 == kNttCurveEndRate);

u16 NttpPacketLenFor(u32 rate) {
  if (rate <= 512) return 640;
  if (rate <= 1024) return 982;
  if (rate <= 2048) return 1358;
  return 1418;
}

// kbps of `packets` packets of `len` bytes (42 more each) over `elapsedUs`.
u32 NttpRateOf(u32 packets, u32 len, u32 elapsedUs) {
  if (elapsedUs == 0) return 0;
  const u64 bits = static_cast<u64>(packets) * (len + kNttPacketOverhead) * 8;
  return static_cast<u32>(std::min<u64>(bits * 1000000ull / elapsedUs / 1024, UINT32_MAX));
}

// The estimate of a round whose reports never reached its packet count.
u32 NttpLocalEstimate(const NttSender& s) {
  if (s.reportedElapsed == 0) return 0;
  const u32 received = s.reportedSeq > s.reportedLost ? static_cast<u32>(s.reportedSeq - s.reportedLost) : 0;
  return std::min(NttpRateOf(received, s.packetLen, s.reportedElapsed), s.roundRate);
}

u32 NttpLowerRate(u32 rate, const NttSender& s) { return std::min(rate, static_cast<u32>(s.maxRate)); }

void NttpFinish(NttSender& s) {
  s.state = NTT_STATE_FINISHED;
  s.NextSendTs = UINT64_MAX;
  NttSendFinish();
  NttLog(0, "------------ send complete------- \n");
}

void NttpSendToPeer(s32 sock, NttSender& s) {
  const int family = s.peerAddr.ss_family;
  if (family != AF_INET && family != AF_INET6) {
    NttLog(0, "_SendtoPeer ip family[%d] error!\n", family);
    return;
  }
  const bool first = s.sentCount == 1;
  const u64 before = first ? NttNow() : 0;
  int eagain = 0;
  for (;;) {
    const ssize_t n = sendto(sock, s.packet, s.packetLen, 0, reinterpret_cast<const sockaddr*>(&s.peerAddr),
                             NttAddrLen(&s.peerAddr));
    if (n >= 0) {
      if (first) s.firstSendCost = static_cast<u32>(NttNow() - before);
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN && ++eagain < 3) continue;
    return;  // dropped; it stays counted as sent
  }
}

void NttpLogRoundClose(const NttSender& s, u64 now, u32 lost, u32 sent, u32 loss, u32 b) {
  NttLog(0, "------ send round %d complete ------\n", s.round);
  NttLog(0, "evaluate bandwidth = %dkbps, pkt_intv %d, pkts = %d\n", static_cast<int>(s.roundRate),
         static_cast<int>(s.interval), s.burst);
  NttLog(0, "lost = %d(%d), total = %d(%d), rtt = %d\n", static_cast<int>(lost), s.reportedLost,
         static_cast<int>(sent), s.reportedSeq, static_cast<int>(s.rtt));
  NttLog(0, "result: drop %d, real_bw = %dkbps, packet_len = %d\n", static_cast<int>(loss), static_cast<int>(b),
         s.packetLen);
  NttLog(0, "duration = %llu\n", static_cast<unsigned long long>(now - s.roundStartTs));
  NttLog(0, "result duration = %u, amend to %u, amend bandwidth = %d\n", s.reportedElapsed,
         s.reportedElapsed + s.rtt, static_cast<int>(b));
}

void NttpLogDownRoundClose(const NttSender& s, u64 now) {
  const u64 took = now - s.downRoundStartTs;
  NttLog(0, "+++++++++++++ recv result +++++++++++++\n");
  NttLog(0, "round = %d, packetnum = %d\n", s.downRound, s.downCount);
  NttLog(0, "duration = %llu, total size = %u\n", static_cast<unsigned long long>(took), s.downBytes);
  if (s.downRound <= kNttMaxRounds) {
    const u64 rate = took == 0 ? 0 : static_cast<u64>(s.downBytes) * 8 * 1000000ull / took / 1024;
    NttLog(0, "data rate = %ukbps\n", static_cast<unsigned>(rate));
    NttLog(0, "+++++++++++++++++++++++++++++++++++++++\n");
  }
}

// Packets of the downlink round marked in the bitmap among the first
// ceil(seq / 32) words.
u32 NttpCountReceived(const NttSender& s, u32 seq) {
  const u32 words = std::min((seq + 31) / 32, kNttBitmapBytes / 4);
  u32 n = 0;
  for (u32 i = 0; i < words * 4; ++i) n += static_cast<u32>(std::popcount(s.downBitmap[i]));
  return n;
}

}  // namespace mnet_bwtest_proto

using mnet_bwtest_proto::g_nttSender;
using mnet_bwtest_proto::NttpGet16;
using mnet_bwtest_proto::NttpGet32;
using mnet_bwtest_proto::NttpPut16;
using mnet_bwtest_proto::NttpPut32;
using mnet_bwtest_proto::NttpPut64;
using mnet_bwtest_proto::NttpPutMarker;
using mnet_bwtest_proto::NttpPacketLenFor;
using mnet_bwtest_proto::NttpRateOf;
using mnet_bwtest_proto::NttpLocalEstimate;
using mnet_bwtest_proto::NttpLowerRate;
using mnet_bwtest_proto::NttpFinish;
using mnet_bwtest_proto::NttpSendToPeer;
using mnet_bwtest_proto::NttpLogRoundClose;
using mnet_bwtest_proto::NttpLogDownRoundClose;
using mnet_bwtest_proto::NttpCountReceived;
using mnet_bwtest_proto::NttpkDurationCurve;

NttSender* NttSenderState() { return &g_nttSender; }

void NttOnStartMsg(const u8* msg, s32 length, const struct sockaddr_storage* ctrlPeer) {
  NttSender& s = g_nttSender;
  const bool v6 = NttpGet32(msg) == NTT_START_TEST_V6C;
  s.testId = NttpGet16(msg + 8);
  if (!v6 && length >= kNttStartTestLen) {
    // The data goes to the server of the control connection; its address
    // stands for the wildcard the server may have been reached at.
    auto* peer = reinterpret_cast<sockaddr_in*>(&s.peerAddr);
    peer->sin_family = AF_INET;
    std::memcpy(&peer->sin_port, msg + 10, 2);
    if (peer->sin_addr.s_addr == 0 && ctrlPeer != nullptr && ctrlPeer->ss_family == AF_INET) {
      peer->sin_addr = reinterpret_cast<const sockaddr_in*>(ctrlPeer)->sin_addr;
    }
    s.maxRate = NttpGet16(msg + 18);
    s.testSeconds = NttpGet16(msg + 20);
    s.startRate = NttpGet32(msg + 24);
  } else if (v6 && length >= kNttStartTestV6cLen) {
    u16 port;
    std::memcpy(&port, msg + 38, 2);
    if (!NttIsValidAddr(&s.peerAddr) && ctrlPeer != nullptr && ctrlPeer->ss_family == AF_INET6) {
      std::memcpy(&s.peerAddr, ctrlPeer, sizeof s.peerAddr);
    }
    auto* peer = reinterpret_cast<sockaddr_in6*>(&s.peerAddr);
    peer->sin6_family = AF_INET6;
    peer->sin6_port = port;
    s.maxRate = NttpGet16(msg + 12);
    s.testSeconds = NttpGet16(msg + 14);
    s.startRate = NttpGet32(msg + 20);
  } else {
    return;
  }
  s.started = 1;
  s.startTs = NttNow();
  if (s.testSeconds > NTT_MAX_TEST_SECONDS) {
    NttLog(0, "test time %u s lowered to %u s\n", static_cast<unsigned>(s.testSeconds),
           static_cast<unsigned>(NTT_MAX_TEST_SECONDS));
    s.testSeconds = NTT_MAX_TEST_SECONDS;
  }
  if (s.startRate == 0) s.startRate = kNttDefaultStartRate;
  NttLog(0, v6 ? "START_TEST_V6C start send speed = %u\n" : "START_TEST start send speed = %u\n", s.startRate);
  if (!NttIsValidAddr(&s.peerAddr) || NttSetupRound(s.startRate) == 0) {
    s.state = NTT_STATE_FINISHED;
    s.NextSendTs = UINT64_MAX;
    NttSendFinish();
  }
}

int NttSetupRound(u32 rate) {
  NttSender& s = g_nttSender;
  if (rate == 0) return 0;
  ++s.round;
  if (s.round > kNttMaxRounds) return 0;
  rate = NttpLowerRate(rate, s);
  if (rate == 0) return 0;
  if (rate / 1500 >= mnet_bwtest_proto::NttpkCurveSteps) {
    NttLog(0, "BUG, no duraiton curve for rate %d\n", static_cast<int>(rate));
    return 0;
  }
  const u32 d0 = static_cast<u32>(s.testSeconds) * 200;
  NttLog(0, "duration = %d\n", static_cast<int>(d0));
  u32 d = d0 * NttpkDurationCurve[rate / 1500] / 100;
  NttLog(0, "amend duration = %d\n", static_cast<int>(d));
  s.roundRate = rate;
  s.sentCount = 0;
  s.packetLen = NttpPacketLenFor(rate);
  s.burst = 1;
  s.reportedSeq = 0;
  s.reportedLost = 0;
  s.reportedElapsed = 0;
  s.rtt = 0;

  // Packets of the round; a round too long for the bitmap is shortened.
  u64 count = 0;
  for (u32 k = 0;; ++k) {
    const u32 shift = k * (k + 1) / 2;  // D, D/2, D/8, D/64, ...
    const u64 dd = shift >= 32 ? 0 : static_cast<u64>(d) >> shift;
    count = static_cast<u64>(rate) * 128 * dd / (s.packetLen + kNttPacketOverhead) / 1000;
    if (count <= kNttMaxPackets) {
      d = static_cast<u32>(dd);
      break;
    }
  }
  if (count == 0) return 0;
  s.packetCount = static_cast<u16>(count);

  // Bursts sized so that the pacing interval reaches 10 ms where it can.
  u64 b = 1;
  u64 interval = 0;
  const u64 tenth = std::max<u64>(d / 10, 1);
  for (int guard = 0; guard < 64 && b <= count; ++guard) {
    const u64 t = b * d * 1000;
    interval = t / count;
    if (t < count) {
      b *= 2;
    } else if (interval > 9999) {
      break;
    } else {
      b = count / tenth + 1;
    }
  }
  s.burst = static_cast<u16>(std::min<u64>(b, 0xFFFF));
  s.interval = static_cast<u32>(interval);

  const u64 now = NttNow();
  s.roundStartTs = now;
  s.NextSendTs = now + s.interval;
  s.state = NTT_STATE_SENDING;

  u8* p = s.packet;
  NttpPut16(p + 0, s.testId);
  NttpPut16(p + 2, s.round);
  NttpPut16(p + 4, s.roundRate);
  NttpPut16(p + 6, s.packetLen);
  NttpPut16(p + 8, 0);
  NttpPut16(p + 10, s.packetCount);
  NttpPut32(p + 32, 3);
  std::memset(p + 1316, 0, kNttPacketBytes - 1316);
  return 1;
}

void NttSendRound(s32 dataSock, u64 now) {
  NttSender& s = g_nttSender;
  while (s.state == NTT_STATE_SENDING) {
    const int family = s.peerAddr.ss_family;
    const u16 port = family == AF_INET    ? reinterpret_cast<sockaddr_in*>(&s.peerAddr)->sin_port
                     : family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s.peerAddr)->sin6_port
                                          : 1;
    if (((family == AF_INET || family == AF_INET6) && port == 0) || now < s.NextSendTs || s.interval == 0) return;
    const u32 n = static_cast<u32>((now - s.NextSendTs) & 0xFFFFFFFFull) / s.interval + 1;
    if (n >= 3) {
      NttLog(0, "... %d sender->NextSendTs = %llu, timestamp == %llu\n", static_cast<int>(n),
             static_cast<unsigned long long>(s.NextSendTs), static_cast<unsigned long long>(now));
    }
    bool stop = false;
    for (u32 k = 0; k < n && !stop && s.state == NTT_STATE_SENDING; ++k) {
      for (u32 j = 0; j < s.burst; ++j) {
        const u64 t = now + static_cast<u64>(j) * s.firstSendCost;
        if (s.sentCount >= s.packetCount) {
          if (t - s.startTs >= static_cast<u64>(s.testSeconds) * 1000000ull) {
            NttLog(0, "timeout ....\n");
            NttLog(0, "ts = %llu, startTs = %llu\n", static_cast<unsigned long long>(t),
                   static_cast<unsigned long long>(s.startTs));
            NttRoundComplete(t, NttpLocalEstimate(s));
          }
          stop = true;
          break;
        }
        ++s.sentCount;
        NttpPut16(s.packet + 8, s.sentCount);
        NttpPut64(s.packet + 24, t);
        if (s.downRound != s.echoRound || s.downLastSeq != s.echoSeq) {
          s.echoRound = s.downRound;
          s.echoSeq = s.downLastSeq;
          NttpPut16(s.packet + 12, s.downRound);
          NttpPut16(s.packet + 14, s.downLastSeq);
          NttpPut64(s.packet + 16, s.downLastRecvTs);
          std::memcpy(s.packet + kNttDataHeaderLen, s.downBitmap, kNttBitmapBytes);
        }
        NttpPut32(s.packet + 32, 3);
        NttpSendToPeer(dataSock, s);
      }
    }
    if (s.NextSendTs != UINT64_MAX) s.NextSendTs += static_cast<u64>(n) * s.interval;
    now = NttNow();
  }
}

void NttOnRoundReport(const u8* report, u64 now) {
  NttSender& s = g_nttSender;
  if (s.state != NTT_STATE_SENDING || NttpGet16(report + 14) != s.round) return;
  const u32 e = NttpGet32(report + 8);
  const u16 seq = NttpGet16(report + 16);
  const u16 lost = NttpGet16(report + 18);
  if (seq == 1) s.rtt = static_cast<u32>(now - s.roundStartTs);
  if (seq > s.reportedSeq) {
    s.reportedElapsed = e;
    s.reportedSeq = seq;
    s.reportedLost = lost;
  }
  const u32 received = seq > lost ? static_cast<u32>(seq - lost) : 0;
  const u32 b = e == 0 ? s.roundRate : NttpRateOf(received, s.packetLen, e);
  if (seq == s.packetCount) {
    NttRoundComplete(now, b);
    return;
  }
  if (s.packetCount != 0 && static_cast<u32>(seq) * 100 / s.packetCount >= 61 && b < s.roundRate / 2 &&
      seq / 4 < lost) {
    NttRoundComplete(now, b);
  }
}

void NttRoundComplete(u64 now, u32 b) {
  NttSender& s = g_nttSender;
  if (s.state != NTT_STATE_SENDING) return;
  const u32 sent = std::min(s.sentCount, s.packetCount);
  const s64 lostSigned = static_cast<s64>(sent) - s.reportedSeq + s.reportedLost;
  const u32 lost = lostSigned > 0 ? static_cast<u32>(lostSigned) : 0;
  const u32 loss = sent == 0 ? 1000 : lost * 1000 / sent;
  if (s.round >= 1 && s.round <= kNttMaxRounds) s.results[s.round - 1] = {b, s.roundRate, 0, s.rtt};
  NttpLogRoundClose(s, now, lost, sent, loss, b);
  if (now - s.startTs >= static_cast<u64>(s.testSeconds) * 1000000ull) {
    NttpFinish(s);
    return;
  }
  u32 next;
  if (b == 0 && s.roundRate > kNttDefaultStartRate) {
    next = kNttDefaultStartRate;
  } else if (loss > 100 || s.roundRate / 2 > b) {
    NttpFinish(s);
    return;
  } else if (loss >= 50) {
    next = b & ~31u;
  } else if (loss > 10) {
    next = (b * 3 / 2) & ~31u;
  } else {
    next = (b * 3) & ~31u;
  }
  next = NttpLowerRate(next, s);
  if (next == 0) {
    NttpFinish(s);
    return;
  }
  for (const NttRoundResult& r : s.results) {
    if (r.rate != 0 && r.rate == next) {
      NttpFinish(s);
      return;
    }
  }
  NttLog(0, "------------ next round bandwidth = %d------- \n", static_cast<int>(next));
  if (NttSetupRound(next) == 0) NttpFinish(s);
}

u32 NttSelectBestRound(const NttRoundResult* results, u32 n) {
  n = std::min(n, kNttMaxRounds);
  int best = -1;
  for (u32 i = 0; i < n; ++i) {
    if (results[i].bandwidth == 0 || results[i].loss > 50) continue;
    if (best < 0 || results[i].bandwidth > results[best].bandwidth) best = static_cast<int>(i);
  }
  if (best >= 0) return static_cast<u32>(best);
  for (u32 i = 0; i < n; ++i) {
    if (results[i].bandwidth == 0) continue;
    if (best < 0 || results[i].loss < results[best].loss ||
        (results[i].loss == results[best].loss && results[i].bandwidth > results[best].bandwidth)) {
      best = static_cast<int>(i);
    }
  }
  return best >= 0 ? static_cast<u32>(best) : 0;
}

void NttSendFinish() {
  NttSender& s = g_nttSender;
  u8 msg[kNttFinishTestLen] = {};
  const bool both = s.downPhase == 2;
  NttpPut32(msg, both ? NTT_FINISH_TEST : NTT_FINISH_SEND);
  NttpPutMarker(msg);
  NttpPut16(msg + 8, s.testId);
  const NttRoundResult& r = s.results[NttSelectBestRound(s.results, s.round)];
  if (r.bandwidth != 0) {
    NttpPut32(msg + 12 + 4, r.bandwidth);
    NttpPut32(msg + 12 + 12, r.loss);
    NttpPut32(msg + 12 + 16, r.rtt);
  }
  if (both) {
    NttpPut32(msg + 32 + 4, s.serverResult.bandwidth);
    NttpPut32(msg + 32 + 12, s.serverResult.loss);
    NttpPut32(msg + 32 + 16, s.serverResult.rtt);
  }
  (void)NttSendAll(s.ctrlSock, msg, both ? kNttFinishTestLen : kNttFinishSendLen, MSG_NOSIGNAL);
}

void NttOnFinishSend(const u8* msg) {
  NttSender& s = g_nttSender;
  s.serverResult.bandwidth = NttpGet32(msg + 12 + 4);
  s.serverResult.loss = NttpGet32(msg + 12 + 12);
  s.serverResult.rtt = NttpGet32(msg + 12 + 16);
  s.downPhase = 2;
  NttLog(0, "finish send.");
  if (s.state == NTT_STATE_FINISHED) NttSendFinish();
}

void NttOnDataPacket(const u8* packet, u32 length, u64 now) {
  NttSender& s = g_nttSender;
  if (packet == nullptr || length < kNttDataHeaderLen) return;
  const u16 round = NttpGet16(packet + 2);
  const u16 seq = NttpGet16(packet + 8);
  const u16 count = NttpGet16(packet + 10);
  s.downLastRecvTs = now;
  s.downLastSeq = seq;
  if ((NttpGet32(packet + 32) & 1) == 0) return;
  const bool due = now - s.lastReportTs > 200000 || seq == 1 || seq == s.downCount || s.state != NTT_STATE_SENDING;
  if (round > s.downRound) {
    // A round after the server's FINISH_SEND does not reopen the downlink.
    if (s.downPhase != 2) s.downPhase = 1;
    if (s.downRound != 0) NttpLogDownRoundClose(s, now);
    s.downBytes = length + kNttPacketOverhead;
    s.downRoundStartTs = now;
    s.downCount = count;
    s.lastReportTs = 0;
    s.downRound = round;
    std::memset(s.downBitmap, 0, std::min<u32>((count + 31u) / 8u, kNttBitmapBytes));
  } else {
    s.downBytes += length + kNttPacketOverhead;
  }
  // Packets outside the bitmap (0, or past 10240) are counted but not marked.
  if (seq >= 1 && seq <= kNttMaxPackets) s.downBitmap[(seq - 1) / 8] |= static_cast<u8>(1u << ((seq - 1) % 8));
  if (!due || s.downPhase != 1) return;
  u8 msg[kNttRecvReportLen] = {};
  NttpPut32(msg, NTT_RECV_REPORT);
  NttpPutMarker(msg);
  NttpPut32(msg + 8, static_cast<u32>(now - s.downRoundStartTs));
  NttpPut16(msg + 12, s.testId);
  NttpPut16(msg + 14, s.downRound);
  NttpPut16(msg + 16, s.downLastSeq);
  NttpPut16(msg + 18, static_cast<u32>(s.downLastSeq) - NttpCountReceived(s, s.downLastSeq));
  if (NttSendAll(s.ctrlSock, msg, sizeof msg, MSG_NOSIGNAL) == 1) s.lastReportTs = now;
}

int NttSendAll(s32 sock, const void* data, u32 length, int flags) {
  const u8* p = static_cast<const u8*>(data);
  u32 done = 0;
  int idle = 0;
  while (done < length) {
    const ssize_t n = send(sock, p + done, length - done, flags);
    if (n > 0) {
      done += static_cast<u32>(n);
      idle = 0;
      continue;
    }
    // A call that sent nothing is repeated; a connection that never takes
    // a byte (a peer that stopped reading) counts as a failure in the end.
    if ((n < 0 && errno == EINTR) || (n == 0 && ++idle < 1000)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++idle < 1000) continue;
    NttLog(0, "send complete message to peer failed, errno[%d][%s]\n", errno, strerror(errno));
    return 0;
  }
  return 1;
}
