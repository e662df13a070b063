// The module's RTCP intake over arbitrary datagrams: the version and length
// checks, the compound parser, the RTCP receiver's walk with its per-remote
// records, round-trip times, TMMBR/TMMBN sets, REMB and APP values, then
// the callbacks to the module (NACK resends, SR requests, TMMBN) and the
// periodic pass with its time-outs.
//
// Input: byte 0: bit 0 the module is sending, bit 1 standard mode, bit 2 a
// voice module; then datagrams, each a 2-byte big-endian length and that
// many bytes (cut short at the input's end), each in a buffer of its own
// exact length. The local SSRC is 0x11223344 and the remote SSRC
// 0x55667788; after each datagram the clock moves on by 700 ms and the
// module's periodic pass runs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>

#include "common/mnet_os.h"
#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "zurtest/task_stack.h"

// The process thread and the receive task that deliver RTCP to a module run
// on the library's default thread stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtpmod_rtcp_receiver_fuzz {

class NullTransport : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacketEx(int, const void*, int len, int) override { return len; }
};

}  // namespace rtpmod_rtcp_receiver_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  if (size == 0 || size > 65536) return 0;
  const uint8_t mode = data[0];
  SimulatedClock clock(100'000'000);
  rtpmod_rtcp_receiver_fuzz::NullTransport transport;
  RtpRtcp::Config config;
  config.id = 9;
  config.audio = (mode & 4) != 0;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  std::unique_ptr<ModuleRtpRtcpImpl> module(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
  module->SetSSRC(0x11223344);
  module->SetRemoteSSRC(0x55667788);
  module->SetStandardRtpMode((mode & 2) != 0);
  module->SetRTCPStatus(kRtcpMethodCompound);
  module->SetTMMBRStatus(true);
  module->SetStorePacketsStatus(true, 100, 100);
  if (mode & 1) {
    module->SetSendingMediaStatus(true);
    module->SetSendingStatus(true);
  }
  size_t pos = 1;
  while (pos + 2 <= size) {
    size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (length > size - pos) length = size - pos;
    std::unique_ptr<uint8_t[]> packet(new uint8_t[length == 0 ? 1 : length]);
    if (length > 0) std::memcpy(packet.get(), data + pos, length);
    module->IncomingRtcpPacket(length == 0 ? nullptr : packet.get(), static_cast<uint16_t>(length));
    pos += length;
    clock.AdvanceTimeMilliseconds(700);
    module->Process();
  }
  std::list<RTCPReportBlock> blocks;
  module->RemoteRTCPStat(&blocks);
  std::map<uint32_t, RemoteRtcpStat> remotes;
  module->RemoteRTCPStat(&remotes);
  SenderInfo info;
  module->RemoteRTCPStat(&info);
  char cname[RTCP_CNAME_SIZE];
  module->RemoteCNAME(0x55667788, cname);
  return 0;
}
