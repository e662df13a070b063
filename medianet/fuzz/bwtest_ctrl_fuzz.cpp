// The bandwidth-test client's control messages as its task reads them: the
// input is the byte stream of the control connection (after one byte that
// picks the test's family: bit 0 set for IPv6), written into a socket pair
// whose far end is then closed. Each message read with NttRecvCtrlMsg is
// dispatched as the event loop dispatches it, and the due data is sent
// after it (to no socket), on a clock that moves 30 ms a message.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bwtest/mnet_bwtest.h"
#include "bwtest/mnet_bwtest_internal.h"
#include "zurtest/task_stack.h"

// The task "BwTestClient".
MT_FUZZ_TASK_STACK(409600);

namespace bwtest_ctrl_fuzz {

u64 g_now = 0;
u64 Clock() { return g_now; }

}  // namespace bwtest_ctrl_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return 0;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  const int sndbuf = 1 << 20;
  (void)setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  if (size > 1 && write(pair[1], data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
    close(pair[0]);
    close(pair[1]);
    return 0;
  }
  close(pair[1]);

  const bool v6 = (data[0] & 1) != 0;
  sockaddr_storage server{};
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&server);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    a->sin6_port = htons(9);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&server);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(9);
  }
  bwtest_ctrl_fuzz::g_now = 1'000'000'000ull;
  NttSetClockSource(&bwtest_ctrl_fuzz::Clock);
  NttResetForReplay(v6 ? AF_INET6 : AF_INET, &server);
  NttSender& s = *NttSenderState();
  s.ctrlSock = -1;
  u8 buffer[kNttCtrlBufLen];
  for (int i = 0; i < 4096; ++i) {
    std::memset(buffer, 0, sizeof buffer);
    const s32 n = NttRecvCtrlMsg(pair[0], buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (n > kNttStartTestV6cLen) abort();
    if (NttDispatchCtrlMsg(buffer, n) == 0) break;
    bwtest_ctrl_fuzz::g_now += 30000;
    if (s.state == NTT_STATE_SENDING) NttSendRound(-1, bwtest_ctrl_fuzz::g_now);
    if (s.round > kNttMaxRounds + 1 || s.packetCount > kNttMaxPackets) abort();
    if (s.roundRate >= kNttCurveEndRate) abort();
    if (s.testSeconds > NTT_MAX_TEST_SECONDS) abort();
  }
  close(pair[0]);
  NttSetClockSource(nullptr);
  return 0;
}
