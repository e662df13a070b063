// Payload protection hooks of the video channel: the default cipher's
// transform, the switches that refuse to apply it (it protects nothing),
// an external hook on both sides of a pair, and what happens to packets a
// hook refuses or overruns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/mnvic_test_util.h"

namespace mnvic_cipher_test {

using namespace mnvic_util;

struct CipherCase {
  const char* what;
  bool encrypt;
  bool rtcp;
  Bytes in;
  int32_t room;
  int32_t result;  // also the length written
  Bytes out;       // empty: nothing written
};

TEST(MnvicCipher, DefaultCipherTransform) {
  const Bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
  const Bytes wrapped = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x00, 0x61, 0x62};
  const std::vector<CipherCase> cases = {
      {"encrypt 10 into 12", true, false, ten, 12, 12, wrapped},
      {"encrypt RTCP", true, true, ten, 1500, 12, wrapped},
      {"encrypt with one byte short", true, false, ten, 11, -1, {}},
      {"decrypt 12 into 10", false, false, wrapped, 10, 10, ten},
      {"decrypt RTCP", false, true, wrapped, 1500, 10, ten},
      {"decrypt with one byte short", false, false, wrapped, 9, -1, {}},
      {"decrypt of one byte", false, false, {0x61}, 10, -1, {}},
      {"encrypt of nothing", true, false, {}, 2, 2, {0x61, 0x62}},
  };
  webrtc::MnetDefaultCipher cipher;
  for (const CipherCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(32, 0xEE);
    int32_t length = c.room;
    const int32_t n = static_cast<int32_t>(c.in.size());
    int32_t r;
    if (c.encrypt) {
      r = c.rtcp ? cipher.EncryptRtcp(3, c.in.data(), out.data(), n, &length)
                 : cipher.Encrypt(3, c.in.data(), out.data(), n, &length);
    } else {
      r = c.rtcp ? cipher.DecryptRtcp(3, c.in.data(), out.data(), n, &length)
                 : cipher.Decrypt(3, c.in.data(), out.data(), n, &length);
    }
    EXPECT_EQ(c.result, r);
    if (c.result < 0) {
      EXPECT_EQ(Bytes(32, 0xEE), out) << "nothing written";
      continue;
    }
    EXPECT_EQ(c.result, length);
    EXPECT_EQ(c.out, Bytes(out.begin(), out.begin() + length));
  }
}

// A caller's hook: XOR with 0x5A and a 2-byte tag in front. It refuses when
// told to, or claims more output than it had room for.
class XorHook : public webrtc::MnetCryptHook {
 public:
  int32_t Encrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) override { return Wrap(in, out, n, len); }
  int32_t Decrypt(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) override {
    return Unwrap(in, out, n, len);
  }
  int32_t EncryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) override {
    return Wrap(in, out, n, len);
  }
  int32_t DecryptRtcp(int32_t, const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) override {
    return Unwrap(in, out, n, len);
  }
  bool refuse = false;
  bool overrun = false;
  int calls = 0;

 private:
  int32_t Wrap(const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) {
    ++calls;
    if (refuse || *len < n + 2) return -1;
    if (overrun) {
      *len = *len + 1;
      return *len;
    }
    out[0] = 0x17;
    out[1] = 0x2A;
    for (int32_t i = 0; i < n; ++i) out[i + 2] = in[i] ^ 0x5A;
    *len = n + 2;
    return *len;
  }
  int32_t Unwrap(const uint8_t* in, uint8_t* out, int32_t n, int32_t* len) {
    ++calls;
    if (refuse || n < 2 || in[0] != 0x17 || *len < n - 2) return -1;
    if (overrun) {
      *len = *len + 1;
      return *len;
    }
    for (int32_t i = 2; i < n; ++i) out[i - 2] = in[i] ^ 0x5A;
    *len = n - 2;
    return *len;
  }
};

// The channel's own default cipher is applied while the switches are on:
// every packet leaves two bytes longer, inverted with "ab" behind, and the
// receiving channel takes the frames back.
TEST(MnvicCipher, SwitchesApplyTheDefaultCipher) {
  SimPair pair;
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 1000), true));  // both switches start off
  ASSERT_FALSE(pair.to_receiver().rtp_packets.empty());
  EXPECT_EQ(0x80, pair.to_receiver().rtp_packets[0][0] & 0xC0) << "sent as plain RTP";
  pair.Pump(33);
  EXPECT_EQ(std::vector<Bytes>{KeyFrame(1, 1000)}, pair.Extract(1, 2000));
  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  const size_t plain = pair.to_receiver().rtp_packets.size();
  std::vector<Bytes> sent = {KeyFrame(2, 3000), DeltaFrame(2, 400)};
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(0, pair.Send(sent[i], i == 0));
    pair.Pump(33);
  }
  const std::vector<Bytes>& wire = pair.to_receiver().rtp_packets;
  ASSERT_GT(wire.size(), plain);
  for (size_t i = plain; i < wire.size(); ++i) {
    const Bytes& p = wire[i];
    ASSERT_GE(p.size(), 14u);
    EXPECT_EQ(0x80, ~p[0] & 0xC0) << "the header inverted too";
    EXPECT_EQ('a', p[p.size() - 2]);
    EXPECT_EQ('b', p.back());
  }
  EXPECT_EQ(sent, pair.Extract(sent.size(), 2000));
  // A hook of the caller's can be switched on; taking it away switches off.
  XorHook hook;
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(&hook));
  EXPECT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(nullptr));
  EXPECT_EQ(-1, pair.sender->EnableEncryption(true));
  const size_t before = pair.to_receiver().rtp_packets.size();
  ASSERT_EQ(0, pair.Send(DeltaFrame(1, 300), false));
  ASSERT_GT(pair.to_receiver().rtp_packets.size(), before);
  EXPECT_EQ(0x80, pair.to_receiver().rtp_packets.back()[0] & 0xC0);
  EXPECT_EQ(0, hook.calls);
}

TEST(MnvicCipher, ExternalHookOnBothSides) {
  SimPair pair;
  XorHook send_hook, recv_hook;
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(&send_hook));
  ASSERT_EQ(0, pair.receiver->SetExternalEncryption(&recv_hook));
  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  std::vector<Bytes> sent = {KeyFrame(3, 4000), DeltaFrame(3, 500), DeltaFrame(4, 2500)};
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(0, pair.Send(sent[i], i == 0));
    pair.Pump(33);
  }
  for (const Bytes& p : pair.to_receiver().rtp_packets) EXPECT_EQ(0x17, p[0]) << "protected on the wire";
  EXPECT_EQ(sent, pair.Extract(sent.size(), 2000));
}

TEST(MnvicCipher, RefusedOrOverrunPacketsAreDropped) {
  TraceLines trace;
  SimPair pair;
  XorHook send_hook, recv_hook;
  ASSERT_EQ(0, pair.sender->SetExternalEncryption(&send_hook));
  ASSERT_EQ(0, pair.receiver->SetExternalEncryption(&recv_hook));
  ASSERT_EQ(0, pair.sender->EnableEncryption(true));
  ASSERT_EQ(0, pair.receiver->EnableDecryption(true));
  const Bytes rtp = {0x80, 106, 0, 1, 0, 0, 0, 9, 0, 0, 0, 7, 0x41, 0x9A, 1, 2, 3};

  // Sending: only what the hook wrote goes out; a refusal or an overrun
  // drops the packet and counts it.
  const int sent_before = pair.to_receiver().rtp_sent;
  send_hook.refuse = true;
  EXPECT_EQ(-1, pair.sender->SendPacket(0, rtp.data(), static_cast<int>(rtp.size())));
  send_hook.refuse = false;
  send_hook.overrun = true;
  EXPECT_EQ(-1, pair.sender->SendPacket(0, rtp.data(), static_cast<int>(rtp.size())));
  send_hook.overrun = false;
  EXPECT_EQ(sent_before, pair.to_receiver().rtp_sent);
  EXPECT_EQ(2u, pair.sender->DroppedEncryptCount());
  EXPECT_EQ(static_cast<int>(rtp.size()) + 2, pair.sender->SendPacket(0, rtp.data(), static_cast<int>(rtp.size())));

  // Receiving: a refusal and an overrun are traced and dropped.
  recv_hook.refuse = true;
  pair.receiver->InsertRTPPacket(rtp.data(), static_cast<int32_t>(rtp.size()), nullptr, 0, 0, 0, nullptr);
  pair.receiver->InsertRTCPPacket(rtp.data(), static_cast<int32_t>(rtp.size()), nullptr, 0, 0, 0);
  recv_hook.refuse = false;
  recv_hook.overrun = true;
  Bytes wrapped = {0x17, 0x2A};
  for (uint8_t b : rtp) wrapped.push_back(b ^ 0x5A);
  pair.receiver->InsertRTPPacket(wrapped.data(), static_cast<int32_t>(wrapped.size()), nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(1, trace.Count("RTP decryption failed", webrtc::kTraceError));
  EXPECT_EQ(1, trace.Count("RTCP decryption failed", webrtc::kTraceError));
  EXPECT_EQ(1, trace.Count("InsertRTPPacket: 1500 bytes is allocated as RTP decrytption output, external decryption "
                           "used 1501 bytes",
                           webrtc::kTraceError));
  EXPECT_EQ(0, trace.Count("Vic: Receive: ssrc=")) << "nothing reached the jitter buffer";
}

}  // namespace mnvic_cipher_test
