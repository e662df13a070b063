// Our H.264 and H.265 packets against a real peer: a few 720p frames made
// by x264 and x265, sent through the video sender at a 1272-byte packet
// limit, written to a pcap and depayloaded by GStreamer's rtph264depay and
// rtph265depay. The depayloaded byte stream carries the encoder's NAL
// units byte for byte (start codes aside, which the depayloader writes in
// its own form).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/H264/h26x_packetizer_factory.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_sender_video.h"
#include "rtpsend_pcap.h"
#include "rtpsend_test_util.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace h26x_gst_test {

using namespace webrtc;
using rtpsend_util::Bytes;

// Width and height also go to the encoders as the input size, since the raw file has no header;
// one I420 frame is 1280 * 720 * 3 / 2 = 1382400 bytes.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 4;

// A file that cannot be opened reads as empty with no error. The callers' counts catch it: an
// empty stream gives AccessUnits one empty unit, not kFrames, and an empty depayloaded file gives
// SplitNals none.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A moving test pattern as raw I420.
bool WritePattern(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> luma(kWidth * kHeight);
  // The two quarter-size chroma planes in one buffer, at the neutral value 128, so that the
  // picture is grey and the same buffer serves every frame.
  const std::vector<char> chroma(kWidth * kHeight / 2, static_cast<char>(128));
  for (int f = 0; f < kFrames; ++f) {
    // The pattern moves 8 pixels to the left each frame, so later frames differ from the first. At
    // x = 100, y = 50, f = 1 the value is (108 ^ 50) + 1 * 3 = 97; sums above 255 wrap in the
    // cast.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) luma[y * kWidth + x] = static_cast<char>(((x + f * 8) ^ y) + (x / 64) * 3);
    out.write(luma.data(), static_cast<std::streamsize>(luma.size()));
    out.write(chroma.data(), static_cast<std::streamsize>(chroma.size()));
  }
  return static_cast<bool>(out);
}

// The NAL units of an Annex B byte stream (start codes and the zero runs
// in front of them removed).
std::vector<Bytes> SplitNals(const Bytes& s) {
  std::vector<Bytes> units;
  size_t i = 0;
  // Gives the index of the next 00 00 01 at or after `from`, or s.size() when none is left, which
  // ends the loop below. Adding to k rather than subtracting from the size keeps short input from
  // wrapping round.
  auto next_code = [&s](size_t from) {
    for (size_t k = from; k + 2 < s.size(); ++k)
      if (s[k] == 0 && s[k + 1] == 0 && s[k + 2] == 1) return k;
    return s.size();
  };
  i = next_code(0);
  while (i < s.size()) {
    const size_t start = i + 3;
    size_t end = next_code(start);
    // Kept before the trimming moves `end` back, as the search goes on from the code itself. In 00
    // 00 00 01 09 10 00 00 00 01 65 the first code is at 1 and the next at 7; the unit starts at
    // 4, its end is trimmed from 7 to 6, leaving 09 10.
    const size_t next = end;
    while (end > start && end < s.size() && s[end - 1] == 0) --end;
    units.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(start), s.begin() + static_cast<std::ptrdiff_t>(end));
    i = next;
  }
  return units;
}

// Cuts the encoder's stream into access units at its delimiters (x265
// writes none in front of the first one).
std::vector<Bytes> AccessUnits(const Bytes& stream, bool h265) {
  std::vector<Bytes> aus;
  std::vector<size_t> starts = {0};
  for (size_t k = 0; k + 4 < stream.size(); ++k) {
    if (stream[k] != 0 || stream[k + 1] != 0 || stream[k + 2] != 1) continue;
    // The unit type is the low five bits of H.264's header byte, but the six bits above the lowest
    // in H.265: 0x09 gives 9 and 0x46 gives 35, the two delimiters.
    const uint8_t type = h265 ? static_cast<uint8_t>((stream[k + 3] >> 1) & 0x3F) : stream[k + 3] & 0x1F;
    // A four-byte start code begins one zero earlier; that zero goes with the unit it introduces.
    // Position 0 is already in `starts`, and adding it again would make an empty first access
    // unit.
    const size_t at = k > 0 && stream[k - 1] == 0 ? k - 1 : k;
    if (type == (h265 ? 35 : 9) && at != 0) starts.push_back(at);
  }
  for (size_t a = 0; a < starts.size(); ++a) {
    const size_t end = a + 1 < starts.size() ? starts[a + 1] : stream.size();
    aus.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[a]),
                     stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return aus;
}

// One key unit is enough, as parameter sets and the delimiter come before the slices: type 5 is
// H.264's IDR slice, and 16 to 21 are H.265's random access pictures.
bool IsKey(const Bytes& au, bool h265) {
  for (const Bytes& n : SplitNals(au)) {
    if (n.empty()) continue;
    const uint8_t t = h265 ? static_cast<uint8_t>((n[0] >> 1) & 0x3F) : n[0] & 0x1F;
    if (h265 ? (t >= 16 && t <= 21) : t == 5) return true;
  }
  return false;
}

void RoundTrip(bool h265) {
  zurtest::TempDir dir("h26x_gst");
  ASSERT_FALSE(dir.path().empty());
  const std::string yuv = dir.path() + "/in.yuv";
  const std::string es = dir.path() + (h265 ? "/out.265" : "/out.264");
  const std::string log = dir.path() + "/log.txt";
  ASSERT_TRUE(WritePattern(yuv));
  const std::string res = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  // AccessUnits depends on --aud: without delimiters the whole stream would be one access unit and
  // the count of kFrames below would fail.
  zurtest::ProgramRun enc =
      h265 ? zurtest::RunProgram({"x265", "--input", yuv, "--input-res", res, "--fps", "25", "--preset", "ultrafast",
                                  "--frames", std::to_string(kFrames), "--aud", "--log-level", "error", "-o", es},
                                 log)
           : zurtest::RunProgram({"x264", "--input-res", res, "--preset", "ultrafast", "--frames",
                                  std::to_string(kFrames), "--aud", "--quiet", "-o", es, yuv},
                                 log);
  ASSERT_TRUE(enc.ok()) << "encoder: " << enc.spawnError << " " << enc.exitCode << "\n"
                        << rtpsend_pcap::ReadWholeFile(log);
  const Bytes stream = ReadFile(es);
  const std::vector<Bytes> aus = AccessUnits(stream, h265);
  ASSERT_EQ(static_cast<size_t>(kFrames), aus.size());

  SimulatedClock clock(1000000 * 1000LL);
  rtpsend_util::CaptureTransport transport;
  RTPSender sender(3, false, &clock, &transport, nullptr, nullptr);
  ASSERT_EQ(0, sender.RegisterPayload(h265 ? "H265" : "H264", h265 ? 108 : 106, 90000, 0, 3000));
  sender.SetSendingMediaStatus(true);
  sender.SetSSRC(0x01020304);
  // The limit is the sender's default, not set here; the size check on the captured packets relies
  // on it.
  ASSERT_EQ(1272, sender.MaxPayloadLength());
  sender.video_sender()->SetH26xPacketizerFactory(DefaultH26xPacketizerFactory());
  for (size_t a = 0; a < aus.size(); ++a) {
    // 3600 ticks of the 90 kHz clock are one frame at 25 a second, so the first frame has
    // timestamp 3600 and capture time 40 ms, the last 14400 and 160 ms.
    const uint32_t ts = static_cast<uint32_t>(3600 * (a + 1));
    ASSERT_EQ(0, sender.SendOutgoingData(IsKey(aus[a], h265) ? kVideoFrameKey : kVideoFrameDelta, h265 ? 108 : 106,
                                         ts, ts / 90, aus[a].data(), static_cast<uint32_t>(aus[a].size()), nullptr,
                                         nullptr, nullptr, nullptr));
  }
  rtpsend_pcap::PcapWriter pcap;
  // Counts nearly full packets as the sign that large units were split; without any, the run would
  // not have exercised fragmentation.
  size_t fragmented = 0;
  for (const Bytes& p : transport.Packets()) {
    EXPECT_LE(p.size(), 1272u);
    if (p.size() > 1200) ++fragmented;
    pcap.Add(p.data(), p.size(), 5004);
  }
  EXPECT_GT(fragmented, 0u);
  const std::string pcap_path = dir.path() + "/rtp.pcap";
  ASSERT_TRUE(pcap.Write(pcap_path));
  const std::string depayed = dir.path() + "/depay.bin";
  // The capture holds only packets, so the caps tell the depayloader the codec, clock rate and
  // payload type; these must match what was registered with the sender.
  const std::string caps = std::string("application/x-rtp,media=video,clock-rate=90000,encoding-name=") +
                           (h265 ? "H265,payload=108" : "H264,payload=106");
  zurtest::ProgramRun gst = zurtest::RunProgram(
      {"gst-launch-1.0", "-q", "filesrc", "location=" + pcap_path, "!", "pcapparse", "!", caps, "!",
       h265 ? "rtph265depay" : "rtph264depay", "!",
       h265 ? "video/x-h265,stream-format=byte-stream" : "video/x-h264,stream-format=byte-stream", "!", "filesink",
       "location=" + depayed},
      log, false);
  ASSERT_TRUE(gst.ok()) << "gst-launch-1.0: " << gst.spawnError << " " << gst.exitCode << "\n"
                        << rtpsend_pcap::ReadWholeFile(log);
  const std::vector<Bytes> theirs = SplitNals(ReadFile(depayed));
  const std::vector<Bytes> ours = SplitNals(stream);
  // Equal counts come first, because the loop indexes `theirs` by the positions of `ours`.
  ASSERT_EQ(ours.size(), theirs.size()) << rtpsend_pcap::ReadWholeFile(log);
  for (size_t k = 0; k < ours.size(); ++k) ASSERT_EQ(ours[k], theirs[k]) << "unit " << k;
}

TEST(H26xGstPeer, H264AccessUnitsSurviveRtph264depay) { RoundTrip(false); }
TEST(H26xGstPeer, H265AccessUnitsSurviveRtph265depay) { RoundTrip(true); }

}  // namespace h26x_gst_test
