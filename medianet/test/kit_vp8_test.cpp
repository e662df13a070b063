// VP8 RTP packetization (RFC 7741): payload descriptors against bytes laid
// out by hand from section 4.2, and the cutting of frames into packets.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/rtp_format_vp8.h"

namespace kit_vp8_test {

using webrtc::RtpFormatVp8;
using webrtc::Vp8Header;
using Bytes = std::vector<uint8_t>;

struct Packet {
  Bytes bytes;
  bool last = false;
};

// Every packet of a frame; fails the test on an error before the last one.
std::vector<Packet> PacketizeAll(const Bytes& frame, const Vp8Header& hdr, int max_len) {
  RtpFormatVp8 packetizer(frame.data(), static_cast<uint32_t>(frame.size()), hdr, max_len);
  std::vector<Packet> out;
  bool last = false;
  while (!last) {
    Bytes buffer(static_cast<size_t>(max_len) + 16, 0xEE);
    int bytes = 0;
    if (packetizer.NextPacket(buffer.data(), &bytes, &last) < 0) {
      ADD_FAILURE() << "packet " << out.size() << " refused";
      break;
    }
    // Nothing written past the packet's length.
    for (size_t i = static_cast<size_t>(bytes); i < buffer.size(); ++i) {
      EXPECT_EQ(0xEE, buffer[i]);
    }
    buffer.resize(static_cast<size_t>(bytes));
    out.push_back({buffer, last});
  }
  return out;
}

Bytes Frame(size_t size) {
  Bytes f(size);
  for (size_t i = 0; i < size; ++i) f[i] = static_cast<uint8_t>(i * 7 + 3);
  return f;
}

Vp8Header Header(int16_t picture_id, int16_t tl0, int8_t tid, bool sync, int32_t key_idx,
                 bool non_ref = false) {
  Vp8Header h;
  h.pictureId = picture_id;
  h.layerZeroPicIdx = tl0;
  h.tid = tid;
  h.layerSync = sync;
  h.keyIdx = key_idx;
  h.nonReference = non_ref;
  return h;
}

TEST(KitVp8, DescriptorsOfRfc7741) {
  struct Case {
    const char* what;
    Vp8Header hdr;
    Bytes descriptor;  // of the first packet
  } cases[] = {
      // |X|R|N|S|R|PID|: S only.
      {"no extension", Header(-1, -1, -1, false, -1), {0x10}},
      // X, then |I|L|T|K|, then |M| 7-bit PictureID|.
      {"7-bit PictureID", Header(0x12, -1, -1, false, -1), {0x90, 0x80, 0x12}},
      {"PictureID 127 stays 7 bits", Header(127, -1, -1, false, -1), {0x90, 0x80, 0x7F}},
      // M = 1: 15 bits, high part in the first byte.
      {"15-bit PictureID", Header(0x1234, -1, -1, false, -1), {0x90, 0x80, 0x92, 0x34}},
      {"PictureID 128 takes 15 bits", Header(128, -1, -1, false, -1), {0x90, 0x80, 0x80, 0x80}},
      // N, I L T K, 15-bit id, TL0PICIDX 0x56, |TID 2|Y 1|KEYIDX 5| = A5.
      {"every field", Header(0x1234, 0x56, 2, true, 5, true), {0xB0, 0xF0, 0x92, 0x34, 0x56, 0xA5}},
      // T without K: KEYIDX bits 0; TID 1, Y 0 = 40.
      {"TID only", Header(-1, -1, 1, false, -1), {0x90, 0x20, 0x40}},
      // K without T: TID and Y bits 0.
      {"KEYIDX only", Header(-1, -1, -1, true, 31), {0x90, 0x10, 0x1F}},
      {"TL0PICIDX and TID", Header(-1, 255, 3, true, -1), {0x90, 0x60, 0xFF, 0xE0}},
      {"non-reference", Header(-1, -1, -1, false, -1, true), {0x30}},
  };
  const Bytes frame = Frame(5);
  for (const auto& c : cases) {
    const std::vector<Packet> packets = PacketizeAll(frame, c.hdr, 1200);
    ASSERT_EQ(1u, packets.size()) << c.what;
    Bytes want = c.descriptor;
    want.insert(want.end(), frame.begin(), frame.end());
    EXPECT_EQ(want, packets[0].bytes) << c.what;
    EXPECT_TRUE(packets[0].last) << c.what;
  }
}

TEST(KitVp8, FrameIsCutIntoEqualPacketsWithinTheMaximum) {
  struct Case {
    size_t frame;
    int max_len;
    std::vector<size_t> data_sizes;  // bytes of frame per packet
  } cases[] = {
      {1000, 300, {250, 250, 250, 250}},  // room 295: 4 packets
      {1001, 300, {251, 250, 250, 250}},  // the first one byte longer
      {295, 300, {295}},                  // exactly one packet's room
      {296, 300, {148, 148}},
      {3000, 1259, {1000, 1000, 1000}},
      {10, 1200, {10}},  // smaller than one packet
      {1, 6, {1}},       // room for a single byte
  };
  // A 15-bit picture id (300 = 0x12C, M set) and TID 0: a 5-byte descriptor.
  const Vp8Header hdr = Header(300, -1, 0, false, -1);
  const Bytes descriptor_first = {0x90, 0xA0, 0x81, 0x2C, 0x00};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " bytes in at most " << c.max_len);
    const Bytes frame = Frame(c.frame);
    const int max_len = c.max_len;
    const std::vector<Packet> packets = PacketizeAll(frame, hdr, max_len);
    ASSERT_EQ(c.data_sizes.size(), packets.size());
    Bytes joined;
    for (size_t i = 0; i < packets.size(); ++i) {
      const Bytes& p = packets[i].bytes;
      ASSERT_GE(p.size(), descriptor_first.size());
      EXPECT_LE(p.size(), static_cast<size_t>(max_len));
      EXPECT_EQ(c.data_sizes[i], p.size() - descriptor_first.size());
      Bytes want_descriptor = descriptor_first;
      if (i > 0) want_descriptor[0] &= static_cast<uint8_t>(~0x10);  // S on the first only
      EXPECT_EQ(want_descriptor, Bytes(p.begin(), p.begin() + 5));
      EXPECT_EQ(0, p[0] & 0x07);  // PartID 0: the frame is one partition
      EXPECT_EQ(i + 1 == packets.size(), packets[i].last);
      joined.insert(joined.end(), p.begin() + 5, p.end());
    }
    EXPECT_EQ(frame, joined);
  }
}

TEST(KitVp8, ImpossiblePacketizationsAreRefused) {
  const Bytes frame = Frame(100);
  struct Case {
    const char* what;
    const uint8_t* data;
    uint32_t size;
    Vp8Header hdr;
    int max_len;
  } cases[] = {
      {"empty frame", frame.data(), 0, Header(-1, -1, -1, false, -1), 1200},
      {"no bytes", nullptr, 100, Header(-1, -1, -1, false, -1), 1200},
      {"no room after the descriptor", frame.data(), 100, Header(0x1234, -1, -1, false, -1), 4},
      {"negative maximum", frame.data(), 100, Header(-1, -1, -1, false, -1), -1},
      {"TID 4", frame.data(), 100, Header(-1, -1, 4, false, -1), 1200},
      {"KEYIDX 32", frame.data(), 100, Header(-1, -1, -1, false, 32), 1200},
      {"TL0PICIDX 256", frame.data(), 100, Header(-1, 256, -1, false, -1), 1200},
  };
  for (const auto& c : cases) {
    RtpFormatVp8 packetizer(c.data, c.size, c.hdr, c.max_len);
    Bytes buffer(1300);
    int bytes = -7;
    bool last = false;
    EXPECT_EQ(-1, packetizer.NextPacket(buffer.data(), &bytes, &last)) << c.what;
    EXPECT_EQ(0, packetizer.NumPackets()) << c.what;
    EXPECT_EQ(-7, bytes) << c.what;
  }

  // After the last packet there is no other.
  RtpFormatVp8 packetizer(frame.data(), 100, Header(-1, -1, -1, false, -1), 1200);
  Bytes buffer(1300);
  int bytes = 0;
  bool last = false;
  ASSERT_EQ(0, packetizer.NextPacket(buffer.data(), &bytes, &last));
  EXPECT_TRUE(last);
  EXPECT_EQ(101, bytes);
  EXPECT_EQ(-1, packetizer.NextPacket(buffer.data(), &bytes, &last));
}

}  // namespace kit_vp8_test
