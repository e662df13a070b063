// A send object and a receive object made by the binding's factories, over
// loopback through the seeded relay, with H.235 keys on both: 300 frames of an
// x264 720p stream reach the receive callback byte-equal and in order, with
// the picture size read from the stream's SPS, and the objects' statistics
// agree with what the relay forwarded.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "binding/zrtmedianet_h26x.h"
#include "binding/zrtmedianetimpl.h"
#include "mnsend_test_util.h"
#include "testing/lossy_relay.h"
#include "zurtest/run_program.h"
#include "test/mnbind_stream_util.h"
#include "zurtest/temp_dir.h"

namespace mnbind_pair_test {

using Bytes = std::vector<u8>;

sockaddr_storage Lo(u16 port) {
  sockaddr_storage ss{};
  auto* in = reinterpret_cast<sockaddr_in*>(&ss);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ss;
}

u16 FreePort() {
  mnsend_test_util::UdpPeer probe;
  return probe.port();
}

// 300 frames of a 720p test pattern encoded by x264 (no B frames, an access
// unit delimiter in front of each frame), split into access units.
std::vector<Bytes> EncodeStream(const std::string& dir, std::string* why) {
  const std::string out = dir + "/pair.264";
  const std::string cmd =
      "ffmpeg -v error -f lavfi -i testsrc=size=1280x720:rate=25 -frames:v 300 -pix_fmt yuv420p -f rawvideo - | "
      "x264 --demuxer raw --input-res 1280x720 --fps 25 --preset ultrafast --tune zerolatency --keyint 60 "
      "--bframes 0 --aud --quiet -o " +
      out + " -";
  const zurtest::ProgramRun run = zurtest::RunProgram({"bash", "-o", "pipefail", "-c", cmd}, dir + "/enc.txt", false);
  if (!run.ok()) {
    *why = "encoder failed";
    return {};
  }
  std::ifstream in(out, std::ios::binary);
  const Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Access units begin at each delimiter (type 9); the zero bytes of its
  // start code belong to the unit it starts.
  std::vector<Bytes> frames;
  const u8* p = stream.data();
  u32 n = static_cast<u32>(stream.size());
  u32 offset = 0;
  std::vector<u32> starts;
  while (true) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(p, n, &start, &size);
    if (r < 0) break;
    if ((p[start] & 0x1F) == 9) {
      u32 begin = offset + start - 3;
      if (begin > 0 && stream[begin - 1] == 0) --begin;
      starts.push_back(begin);
    }
    if (r == 1) break;
    p += start + size;
    n -= start + size;
    offset += start + size;
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    const u32 end = i + 1 < starts.size() ? starts[i + 1] : static_cast<u32>(stream.size());
    frames.emplace_back(stream.begin() + starts[i], stream.begin() + end);
  }
  return frames;
}

using mnbind_stream_util::FourByteStartCodes;

bool IsKeyFrame(const Bytes& au) {
  const u8* p = au.data();
  u32 n = static_cast<u32>(au.size());
  while (true) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(p, n, &start, &size);
    if (r < 0) return false;
    if ((p[start] & 0x1F) == 5) return true;
    if (r == 1) return false;
    p += start + size;
    n -= start + size;
  }
}

struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Bytes> frames;
  std::vector<FRAMEHDR> hdrs;
};

void OnFrame(PFRAMEHDR f, uintptr_t ctx) {
  auto* r = reinterpret_cast<Received*>(ctx);
  std::lock_guard<std::mutex> lock(r->mu);
  r->hdrs.push_back(*f);
  const u32 n = f->m_dwDataSize & 0x7FFFFFFFu;
  r->frames.emplace_back(f->m_pData, f->m_pData + (f->m_pData != nullptr ? n : 0));
  r->cv.notify_all();
}

TEST(MnbindPair, FramesThroughTheRelayByteEqual) {
  mnsend_test_util::PrepareLibrary();
  zurtest::TempDir dir("mnbind_pair");
  std::string why;
  const std::vector<Bytes> frames = EncodeStream(dir.path(), &why);
  ASSERT_EQ(frames.size(), 300u) << why;

  s8 key[16];  // H.235 with AES-128-CBC
  for (int i = 0; i < 16; ++i) key[i] = static_cast<s8>(0x30 + i * 5);

  const u16 rcv_rtp = FreePort(), rcv_rtcp = FreePort();
  const u16 snd_rtp = FreePort(), snd_rtcp = FreePort();
  testing_lossy_relay::LossyRelay relay(513);
  ASSERT_TRUE(relay.ok());
  relay.SetEndpoints(snd_rtp, rcv_rtp);
  // The relay keeps a copy of every datagram it carries to the receiver.
  std::mutex wire_mu;
  std::vector<Bytes> wire;
  testing_lossy_relay::Impairment imp;
  imp.delay_ms = 1;
  imp.select = [&](const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> lock(wire_mu);
    wire.emplace_back(d, d + n);
    return false;
  };
  relay.Configure(testing_lossy_relay::kAtoB, imp);
  relay.Start();

  // The receiver on two loopback ports; its RTP comes from the relay's
  // side-B socket, its receiver reports go to the sender's RTCP port.
  CZrtMediaRcv* rcv = create_media_rcv();
  Received got;
  ASSERT_EQ(rcv->Create(1 << 20, OnFrame, reinterpret_cast<uintptr_t>(&got), 0), 0);
  TMnetNetParam rp{};
  rp.m_byNum = 1;
  rp.LocalNet.rtp = Lo(rcv_rtp);
  rp.LocalNet.rtcp = Lo(rcv_rtcp);
  rp.RemoteNet[0].rtp = Lo(relay.port_b());
  rp.RemoteNet[0].rtcp = Lo(snd_rtcp);
  ASSERT_EQ(rcv->SetNetRcvLocalParam(rp), 0);
  ASSERT_EQ(rcv->SetDecryptKey(key, sizeof(key), 0), 0);
  ASSERT_EQ(rcv->StartRcv(), 0);

  // The sender, its RTP through the relay.
  CZrtMediaSnd* snd = create_media_snd();
  ASSERT_EQ(snd->Create(1 << 20, 8000000, 25, 106, 0), 0);
  TMnetNetParam sp{};
  sp.m_byNum = 1;
  sp.LocalNet.rtp = Lo(snd_rtp);
  sp.LocalNet.rtcp = Lo(snd_rtcp);
  sp.RemoteNet[0].rtp = Lo(relay.port_a());
  sp.RemoteNet[0].rtcp = Lo(rcv_rtcp);
  ASSERT_EQ(snd->SetNetSndParam(sp), 0);
  TMnetConfMode mode{};
  mode.dwTotalBW = 20000000;
  mode.tCloudMode = 1;
  mode.tCallMode = 2;
  mode.tBufferMode = 1;
  ASSERT_EQ(snd->SetConfMode(&mode), 0);
  ASSERT_EQ(snd->SetSndInfo(16000000, 25, 12000000), 0);
  ASSERT_EQ(snd->SetEncryptKey(key, sizeof(key), 0), 0);

  for (size_t i = 0; i < frames.size(); ++i) {
    Bytes copy = frames[i];  // the library reads the caller's bytes in place
    FRAMEHDR f{};
    f.m_byMediaType = 106;
    f.m_pData = copy.data();
    f.m_dwDataSize = static_cast<u32>(copy.size());
    f.m_dwFrameID = static_cast<u32>(i + 1);
    f.m_tVideoParam.m_bKeyFrame = IsKeyFrame(copy) ? 1 : 0;
    f.m_tVideoParam.m_wWidth = 1280;
    f.m_tVideoParam.m_wHeight = 720;
    ASSERT_EQ(snd->Send(&f, 0), 0) << i;
    // At most one frame in flight: the next goes out once the one before
    // this one arrived.
    std::unique_lock<std::mutex> lock(got.mu);
    got.cv.wait_for(lock, std::chrono::milliseconds(2000), [&] { return got.frames.size() >= i; });
  }
  {
    std::unique_lock<std::mutex> lock(got.mu);
    ASSERT_TRUE(got.cv.wait_for(lock, std::chrono::seconds(20), [&] { return got.frames.size() >= frames.size(); }))
        << got.frames.size() << " of " << frames.size() << " frames arrived";
  }
  ASSERT_TRUE(mnsend_test_util::WaitFor([&] { return relay.pending() == 0; }));

  {
    std::lock_guard<std::mutex> lock(got.mu);
    ASSERT_EQ(got.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const Bytes sent = FourByteStartCodes(frames[i]);
      EXPECT_EQ(FourByteStartCodes(got.frames[i]), got.frames[i]) << "frame " << i;
      if (got.frames[i] != sent) {
        size_t at = 0;
        while (at < got.frames[i].size() && at < sent.size() && got.frames[i][at] == sent[at]) ++at;
        std::string around;
        char b[8];
        for (size_t k = at >= 8 ? at - 8 : 0; k < at + 8 && k < sent.size(); ++k) {
          snprintf(b, sizeof(b), "%02x ", sent[k]);
          around += b;
        }
        std::string got_around;
        for (size_t k = at >= 8 ? at - 8 : 0; k < at + 8 && k < got.frames[i].size(); ++k) {
          snprintf(b, sizeof(b), "%02x ", got.frames[i][k]);
          got_around += b;
        }
        FAIL() << "frame " << i << ": " << got.frames[i].size() << " bytes arrived of " << sent.size()
               << ", first difference at " << at << "\n sent: " << around << "\n  got: " << got_around;
      }
      EXPECT_EQ(got.hdrs[i].m_byMediaType, 106) << i;
      EXPECT_EQ(got.hdrs[i].m_tVideoParam.m_wWidth, 1280) << i;
      EXPECT_EQ(got.hdrs[i].m_tVideoParam.m_wHeight, 720) << i;
      EXPECT_EQ(got.hdrs[i].m_tVideoParam.m_bKeyFrame, IsKeyFrame(frames[i]) ? 1 : 0) << i;
      EXPECT_EQ(got.hdrs[i].m_dwDataSize & 0x80000000u, 0u) << i;
      if (i > 0) EXPECT_GT(got.hdrs[i].m_dwFrameID, got.hdrs[i - 1].m_dwFrameID) << i;
    }
  }

  const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
  TSndStatis ss{};
  ASSERT_EQ(snd->GetSndStatis(&ss), 0);
  TRcvStatis rs{};
  ASSERT_EQ(rcv->GetRcvStatis(&rs), 0);
  EXPECT_EQ(ss.m_dwFrameNum, frames.size());
  EXPECT_EQ(rs.m_dwFrameNum, frames.size());
  EXPECT_EQ(c.dropped, 0u);
  EXPECT_EQ(c.forwarded, c.received);
  EXPECT_EQ(ss.m_dwPackSendNum, c.received);
  // The receiver counts each sequence number once: the sender's
  // retransmissions come on the wire a second time.
  std::map<u16, int> seqs;
  {
    std::lock_guard<std::mutex> lock(wire_mu);
    ASSERT_EQ(wire.size(), c.forwarded);
    for (const Bytes& d : wire) {
      ASSERT_GE(d.size(), 12u);
      ++seqs[static_cast<u16>((d[2] << 8) | d[3])];
      ASSERT_EQ(d[1] & 0x7F, 106);
    }
    // Encrypted on the wire: no 32-byte run of the first key frame's slice data
    // appears in any datagram.
    const Bytes& first = frames[0];
    const Bytes probe(first.end() - 64, first.end() - 32);
    for (const Bytes& d : wire) {
      ASSERT_EQ(std::search(d.begin(), d.end(), probe.begin(), probe.end()), d.end()) << "plaintext on the wire";
    }
  }
  // The receive object's handle learns its payload type from the stream:
  // the packet on which its packetizer picks the implementation is not
  // among those the chosen one counts.
  ASSERT_EQ(rcv->GetRcvStatis(&rs), 0);
  EXPECT_EQ(rs.m_dwPackNum + 1, seqs.size());
  EXPECT_EQ(rs.m_dwPackLose, 0u);
  TRcvStatus st{};
  ASSERT_EQ(rcv->GetRcvStatus(&st), 0);
  EXPECT_EQ(st.m_bRcvStart, 1);

  destroy_media_snd(snd);
  destroy_media_rcv(rcv);
  relay.Stop();
}

}  // namespace mnbind_pair_test
