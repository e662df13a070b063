#pragma once
// The pool of local ports the port manager hands out: one bit per port
// number in four bitmaps (UDP and TCP over IPv4 and IPv6); a set bit means
// the pool has handed the port out. Not locked: the manager's lock covers
// every use.

#include <bitset>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

// The port pool's and the port manager's log module.
inline constexpr char kMdlPort[] = "MDL_PORT";

// The ports an operation takes or gives back, in order.
using PortList = std::vector<uint16_t>;
using PortBitmap = std::bitset<65536>;

// Bitmap indexes, in the pool's order.
enum PortBitmapIndex : int {
  kPortUdpV4 = 0,
  kPortTcpV4 = 1,
  kPortUdpV6 = 2,
  kPortTcpV6 = 3,
};

class CPortPool {
 public:
  // Random runs are drawn from [kRandFirst, kRandEnd).
  static constexpr uint32_t kRandFirst = 20000;
  static constexpr uint32_t kRandEnd = 65536;
  // A run of count ports starting at p is tried only when p + count <= this.
  static constexpr uint32_t kLastPort = 65535;
  // Draws of a contiguous allocation (scattered: per port asked for).
  static constexpr int kAllocDraws = 100;
  // After this many odd draws in a row GetRandPort logs, before each further
  // draw, that it finds no even port; it gives up (0) after kEvenDrawLimit
  // draws in all.
  static constexpr int kOddDrawsBeforeWarning = 51;
  static constexpr int kEvenDrawLimit = 1000;
  // The first port the pool listing probes when the platform has no table.
  static constexpr uint32_t kProbeFirst = 1024;

  CPortPool() = default;

  // 1 with *port a random number in [start, end) (even when bEven is set), or
  // 0 when end is not above start or no even port came in kEvenDrawLimit draws.
  int GetRandPort(uint32_t* port, uint32_t start, uint32_t end, int bEven);
  // Takes `count` TCP (UDP) ports of the family: a random contiguous run
  // (bContinuous) or scattered ports, each clear in the pool and unused by the
  // system. The seed offset is bits 0-15 (AllocUdp: 32-47), the count bits
  // 16-31 (AllocUdp: 48-63). 1 with the ports in *ports and marked; 1 at once
  // for count 0 (*ports untouched); 0 with *ports empty when the draws ran out.
  int AllocTcp(uint32_t seedAndCount, PortList* ports, int bEven, int bContinuous, int bV4);
  int AllocUdp(uint64_t seedAndCount, PortList* ports, int bEven, int bContinuous, int bV4);
  // Sequential allocation over the IPv4 bitmaps only (the system is not
  // asked): the first count ports from max(start, minimum) up that are clear
  // in both; marked in both. 1, or 0 with *ports empty.
  int AllocRange(uint32_t count, PortList* ports, uint32_t minimum, uint32_t start, int bEven, int bContinuous);
  // Clear the ports in the TCP bitmap, the UDP bitmap or both of the family. 1.
  int FreeTcp(const PortList& ports, int bV4);
  int FreeUdp(const PortList& ports, int bV4);
  int FreeBoth(const PortList& ports, int bV4);

  // Prints the set ports in ascending order, "%u  " each, "\n" after ten.
  static void PrintPorts(const PortBitmap& bitmap);
  // Prints each bitmap and the ports the system uses (TCP V4, UDP V4, TCP V6,
  // UDP V6). Without a platform table the system's ports are found by the
  // bind test over 1024-65535.
  void ShowPool() const { ShowPoolRange(kProbeFirst, kLastPort); }
  // ShowPool with the bind test over [first, last] only.
  void ShowPoolRange(uint32_t first, uint32_t last) const;
  // The ports the system uses: the platform's table when it offers one, else
  // the bind test over [first, last].
  static PortBitmap SystemPorts(int bUdp, int bV4, uint32_t first, uint32_t last);

  const PortBitmap& Bitmap(int index) const { return bitmaps_[index]; }

  // Tests: the seconds the generator is seeded with (default: the clock),
  // draws that replace the generator's (given [start, end), a number in it),
  // a check that replaces the system's (non-zero: the system uses the port),
  // and marking ports as handed out.
  void SetSecondsForTest(std::function<uint64_t()> seconds) { seconds_ = std::move(seconds); }
  void SetDrawForTest(std::function<uint32_t(uint32_t start, uint32_t end)> draw) { draw_ = std::move(draw); }
  void SetSystemCheckForTest(std::function<int(uint16_t port, int bUdp, int bV4)> check) {
    systemCheck_ = std::move(check);
  }
  void MarkForTest(int index, uint32_t first, uint32_t last);

 private:
  struct Protocol;
  static const Protocol kTcp;
  static const Protocol kUdp;

  int Alloc(const Protocol& protocol, uint16_t seed, uint16_t count, PortList* ports, int bEven, int bContinuous,
            int bV4);
  bool PortFree(const Protocol& protocol, uint32_t port, int bV4) const;
  uint32_t Draw(uint32_t start, uint32_t end);

  PortBitmap bitmaps_[4];
  // The pool's own generator, reseeded by each allocation with its seed
  // offset plus the current time in seconds (never the process-wide rand()).
  std::mt19937 engine_;
  std::function<uint64_t()> seconds_;
  std::function<uint32_t(uint32_t, uint32_t)> draw_;
  std::function<int(uint16_t, int, int)> systemCheck_;
};
