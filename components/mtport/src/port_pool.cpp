// The port pool: random and sequential allocation over the four bitmaps,
// giving ports back, and the debug listing.

#include "port_pool.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "zur/log.h"

namespace {

int PoolUdpIndex(int bV4) { return bV4 ? kPortUdpV4 : kPortUdpV6; }
int PoolTcpIndex(int bV4) { return bV4 ? kPortTcpV4 : kPortTcpV6; }

}  // namespace

// What AllocTcp and AllocUdp differ in: the bitmaps, the system check and
// the texts of their log lines.
struct CPortPool::Protocol {
  int v4Index;
  int v6Index;
  int bUdp;
  int (*systemUses)(uint16_t port, int bV4);
  const char* drawLine;
  const char* failLine;
};

const CPortPool::Protocol CPortPool::kTcp = {kPortTcpV4, kPortTcpV6, 0, &mtCheckTcpPortUsed,
                                             "[CPortPool::AllocTcp]GetRandPort = %d ",
                                             "[CPortPool::AllocTcp]vctPorts size is error... "};
const CPortPool::Protocol CPortPool::kUdp = {kPortUdpV4, kPortUdpV6, 1, &mtCheckUdpPortUsed,
                                             "[CPortPool::AllocUdp]GetRandPort = %d ",
                                             "[CPortPool::AllocUdp]vctPorts size is error... "};

uint32_t CPortPool::Draw(uint32_t start, uint32_t end) {
  if (draw_) return draw_(start, end);
  return std::uniform_int_distribution<uint32_t>(start, end - 1)(engine_);
}

int CPortPool::GetRandPort(uint32_t* port, uint32_t start, uint32_t end, int bEven) {
  // An empty range has no number to draw (end == start included).
  if (end <= start) {
    MT_LOG_ERROR(kMdlPort, "[CPortPool::GetRandPort]dwStartPort > dwEndPort ");
    return 0;
  }
  for (int draws = 1; draws <= kEvenDrawLimit; ++draws) {
    // Once 51 draws have all come out odd, every further draw is told.
    if (draws > kOddDrawsBeforeWarning) MT_LOG_ERROR(kMdlPort, "[CPortPool::GetRandPort]not apply evennumber ");
    const uint32_t drawn = Draw(start, end);
    if (!bEven || drawn % 2 == 0) {
      *port = drawn;
      return 1;
    }
  }
  return 0;
}

bool CPortPool::PortFree(const Protocol& protocol, uint32_t port, int bV4) const {
  const int index = bV4 ? protocol.v4Index : protocol.v6Index;
  if (bitmaps_[index].test(port)) return false;
  const auto p = static_cast<uint16_t>(port);
  return (systemCheck_ ? systemCheck_(p, protocol.bUdp, bV4) : protocol.systemUses(p, bV4)) == 0;
}

int CPortPool::Alloc(const Protocol& protocol, uint16_t seed, uint16_t count, PortList* ports, int bEven,
                     int bContinuous, int bV4) {
  if (count == 0) return 1;
  ports->clear();
  const uint64_t seconds = seconds_ ? seconds_() : static_cast<uint64_t>(std::time(nullptr));
  engine_.seed(static_cast<std::mt19937::result_type>(seed + seconds));

  const int draws = bContinuous ? kAllocDraws : kAllocDraws * count;
  for (int i = 0; i < draws && ports->size() < count; ++i) {
    uint32_t p = 0;
    if (!GetRandPort(&p, kRandFirst, kRandEnd, bEven)) continue;
    MT_LOG_DEBUG(kMdlPort, protocol.drawLine, static_cast<int>(p));
    if (p + count > kLastPort) continue;
    if (bContinuous) {
      for (uint32_t q = p; q < p + count; ++q) {
        if (!PortFree(protocol, q, bV4)) {
          ports->clear();
          break;
        }
        ports->push_back(static_cast<uint16_t>(q));
      }
    } else if (std::find(ports->begin(), ports->end(), p) == ports->end() && PortFree(protocol, p, bV4)) {
      // A port drawn again is not collected twice.
      ports->push_back(static_cast<uint16_t>(p));
    }
  }
  if (ports->size() < count) {
    MT_LOG_ERROR(kMdlPort, "%s", protocol.failLine);
    ports->clear();
    return 0;
  }
  PortBitmap& bitmap = bitmaps_[bV4 ? protocol.v4Index : protocol.v6Index];
  for (uint16_t q : *ports) bitmap.set(q);
  return 1;
}

int CPortPool::AllocTcp(uint32_t seedAndCount, PortList* ports, int bEven, int bContinuous, int bV4) {
  return Alloc(kTcp, static_cast<uint16_t>(seedAndCount & 0xFFFF), static_cast<uint16_t>(seedAndCount >> 16),
               ports, bEven, bContinuous, bV4);
}

int CPortPool::AllocUdp(uint64_t seedAndCount, PortList* ports, int bEven, int bContinuous, int bV4) {
  return Alloc(kUdp, static_cast<uint16_t>((seedAndCount >> 32) & 0xFFFF), static_cast<uint16_t>(seedAndCount >> 48),
               ports, bEven, bContinuous, bV4);
}

int CPortPool::AllocRange(uint32_t count, PortList* ports, uint32_t minimum, uint32_t start, int bEven,
                          int bContinuous) {
  ports->clear();
  if (count == 0) return 1;
  const PortBitmap& udp = bitmaps_[kPortUdpV4];
  const PortBitmap& tcp = bitmaps_[kPortTcpV4];
  for (uint32_t p = std::max(start, minimum); p <= kLastPort; ++p) {
    if (bEven && ports->empty() && p % 2 != 0) continue;
    // A contiguous run restarts at a port taken for UDP; one taken for TCP
    // only is passed over.
    if (bContinuous && udp.test(p)) ports->clear();
    if (udp.test(p) || tcp.test(p)) continue;
    ports->push_back(static_cast<uint16_t>(p));
    if (ports->size() == count) {
      for (uint16_t q : *ports) {
        bitmaps_[kPortUdpV4].set(q);
        bitmaps_[kPortTcpV4].set(q);
      }
      return 1;
    }
  }
  ports->clear();
  return 0;
}

int CPortPool::FreeTcp(const PortList& ports, int bV4) {
  for (uint16_t p : ports) bitmaps_[PoolTcpIndex(bV4)].reset(p);
  return 1;
}

int CPortPool::FreeUdp(const PortList& ports, int bV4) {
  for (uint16_t p : ports) bitmaps_[PoolUdpIndex(bV4)].reset(p);
  return 1;
}

int CPortPool::FreeBoth(const PortList& ports, int bV4) {
  FreeTcp(ports, bV4);
  FreeUdp(ports, bV4);
  return 1;
}

void CPortPool::MarkForTest(int index, uint32_t first, uint32_t last) {
  for (uint32_t p = first; p <= last && p <= kLastPort; ++p) bitmaps_[index].set(p);
}

void CPortPool::PrintPorts(const PortBitmap& bitmap) {
  // One print per line of ten ports.
  std::string line;
  int inLine = 0;
  char text[16];
  for (uint32_t p = 0; p <= kLastPort; ++p) {
    if (!bitmap.test(p)) continue;
    std::snprintf(text, sizeof text, "%u  ", p);
    line += text;
    if (++inLine == 10) {
      line += "\n";
      ZurPrintf(1, 0, "%s", line.c_str());
      line.clear();
      inLine = 0;
    }
  }
  if (!line.empty()) ZurPrintf(1, 0, "%s", line.c_str());
}

PortBitmap CPortPool::SystemPorts(int bUdp, int bV4, uint32_t first, uint32_t last) {
  // The platform's table, where it keeps one (one bit per port, low bit first).
  std::vector<uint8_t> table(65536 / 8, 0);
  const int known = bUdp ? mtGetSysUdpPortUsed(table.data(), bV4) : mtGetSysTcpPortUsed(table.data(), bV4);
  PortBitmap used;
  if (known != 0) {
    for (uint32_t p = 0; p <= kLastPort; ++p) {
      if ((table[p / 8] >> (p % 8)) & 1u) used.set(p);
    }
    return used;
  }
  for (uint32_t p = first; p <= last && p <= kLastPort; ++p) {
    if (mtIsUdpPortUsed(static_cast<uint16_t>(p), bUdp, bV4) != 0) used.set(p);
  }
  return used;
}

void CPortPool::ShowPoolRange(uint32_t first, uint32_t last) const {
  struct Section {
    const char* poolHeading;
    const char* systemHeading;
    int index;
    int bUdp;
    int bV4;
  };
  static constexpr Section kSections[] = {
      {"tcp V4 pool allocated:\n", "\nsystem tcp V4 port used:\n", kPortTcpV4, 0, 1},
      {"\n\nudp pool V4 allocated:\n", "\nsystem V4 udp port used:\n", kPortUdpV4, 1, 1},
      {"\n tcp V6 pool allocated:\n", "\nsystem tcp V6 port used:\n", kPortTcpV6, 0, 0},
      {"\n\nudp pool V6 allocated:\n", "\nsystem V6 udp port used:\n", kPortUdpV6, 1, 0},
  };
  for (const Section& s : kSections) {
    ZurPrintf(1, 0, "%s", s.poolHeading);
    PrintPorts(bitmaps_[s.index]);
    ZurPrintf(1, 0, "%s", s.systemHeading);
    PrintPorts(SystemPorts(s.bUdp, s.bV4, first, last));
  }
}
