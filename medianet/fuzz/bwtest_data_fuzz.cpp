// The bandwidth-test client's downlink datagrams as its task takes them
// from the server's data address. Input: byte 0 picks the client's state
// (bit 0: an uplink round runs, so reports follow the 200 ms rule; bit 1:
// the server's FINISH_SEND has come), then datagrams, each a 2-byte
// big-endian length and that many bytes (cut short at the input's end), a
// clock step of 1-256 ms before each taken from the length's low byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bwtest/mnet_bwtest.h"
#include "bwtest/mnet_bwtest_internal.h"
#include "zurtest/task_stack.h"

// The task "BwTestClient".
MT_FUZZ_TASK_STACK(409600);

namespace bwtest_data_fuzz {

u64 g_now = 0;
u64 Clock() { return g_now; }

void Put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

}  // namespace bwtest_data_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bwtest_data_fuzz;
  if (size == 0 || size > 65536) return 0;
  sockaddr_storage server{};
  auto* a = reinterpret_cast<sockaddr_in*>(&server);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a->sin_port = htons(9);
  g_now = 1'000'000'000ull;
  NttSetClockSource(&Clock);
  NttResetForReplay(AF_INET, &server);
  NttSender& s = *NttSenderState();
  s.ctrlSock = -1;
  if ((data[0] & 1) != 0) {
    u8 start[kNttStartTestLen] = {};
    Put32(start, NTT_START_TEST);
    start[4] = 1;
    start[11] = 9;        // data port 9
    start[18] = 0x2e;     // maximum rate 11999
    start[19] = 0xdf;
    start[21] = 10;       // 10 s
    if (NttDispatchCtrlMsg(start, sizeof start) != 1) abort();
  }
  if ((data[0] & 2) != 0) {
    u8 finish[kNttFinishSendLen] = {};
    Put32(finish, NTT_FINISH_SEND);
    finish[4] = 1;
    (void)NttDispatchCtrlMsg(finish, sizeof finish);
  }
  size_t pos = 1;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    g_now += (static_cast<u64>(data[pos + 1]) + 1) * 1000;
    pos += 2;
    if (length > size - pos) length = size - pos;
    if (length > kNttPacketBytes) length = kNttPacketBytes;
    // Each datagram in a buffer of its own exact length.
    auto packet = std::make_unique<u8[]>(length == 0 ? 1 : length);
    std::memcpy(packet.get(), data + pos, length);
    pos += length;
    NttOnDataPacket(packet.get(), static_cast<u32>(length), g_now);
    if (s.state == NTT_STATE_SENDING) NttSendRound(-1, g_now);
    if (s.downPhase > 2) abort();
  }
  NttSetClockSource(nullptr);
  return 0;
}
