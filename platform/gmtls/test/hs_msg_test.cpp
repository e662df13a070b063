// The handshake message parsers: what the builders write reads back, and
// every cut or overlong length is refused within the bytes given.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hs_msg.h"

namespace gmtls_hs_msg_test {

using gmtls::hs::Bytes;

// Gives a hello with fixed contents. The flags add the two extension fields, and with both false
// the built message ends without an extension block.
gmtls::hs::ClientHello SampleClientHello(bool sigalgs, bool versions = false) {
  gmtls::hs::ClientHello h;
  h.version = 0x0101;
  // Each random byte equals its index, so a shifted or shortened copy shows up when byte 31 is
  // compared.
  for (int i = 0; i < 32; ++i) h.random[i] = static_cast<uint8_t>(i);
  h.session_id = {9, 8, 7};
  h.suites = {0xE013, 0xE011};
  if (sigalgs) h.sigalgs = {0x0708, 0x0401};
  if (versions) h.versions = {0x0303, 0x0101};
  return h;
}

// Pairs built bytes with the parser for them. The parser is wrapped to return just success or
// failure, so one test body can serve all message kinds.
struct Message {
  const char* name;
  Bytes bytes;
  std::function<bool(const uint8_t*, size_t)> parse;
  size_t whole_without_extensions = 0;  // a cut that is itself a whole message (0: none)
};

std::vector<Message> Messages() {
  auto ch = [](const uint8_t* p, size_t n) {
    gmtls::hs::ClientHello h;
    return gmtls::hs::ParseClientHello(p, n, &h);
  };
  auto sh = [](const uint8_t* p, size_t n) {
    gmtls::hs::ServerHello h;
    return gmtls::hs::ParseServerHello(p, n, &h);
  };
  auto cert = [](const uint8_t* p, size_t n) {
    std::vector<Bytes> ders;
    return gmtls::hs::ParseCertificate(p, n, &ders);
  };
  // A TLS 1.2 request carries a signature algorithm list that the GMSSL one lacks, so the parser
  // has to be told which layout to expect. The flag is captured by value because the inner lambda
  // outlives this call.
  auto request = [](bool tls12) {
    return [tls12](const uint8_t* p, size_t n) {
      gmtls::hs::CertificateRequest r;
      return gmtls::hs::ParseCertificateRequest(p, n, tls12, &r);
    };
  };
  gmtls::hs::CertificateRequest req;
  req.types = {64};
  gmtls::hs::CertificateRequest req12;
  req12.types = {1, 64};
  req12.sigalgs = {0x0708, 0x0401};
  // Two names of different lengths let the cuts fall inside a name, inside a length and between
  // two entries.
  req12.authorities = {Bytes(20, 0x30), Bytes(3, 0x31)};
  gmtls::hs::ServerHello server_hello;
  server_hello.version = 0x0303;
  server_hello.suite = 0xFF04;
  // The hello without extensions is 46 bytes: 2 version, 32 random, 1 + 3 session id, 2 + 4 suites
  // and 2 compression. The longer hellos have the same first 46 bytes, so a cut there is a
  // complete message and must parse.
  return {
      {"CertificateRequestGmssl", gmtls::hs::BuildCertificateRequest(req, false), request(false)},
      {"CertificateRequestTls12", gmtls::hs::BuildCertificateRequest(req12, true), request(true)},
      {"ClientHelloGmssl", gmtls::hs::BuildClientHello(SampleClientHello(false)), ch},
      {"ClientHelloWithSignatureAlgorithms", gmtls::hs::BuildClientHello(SampleClientHello(true)), ch,
       gmtls::hs::BuildClientHello(SampleClientHello(false)).size()},
      {"ClientHelloWithSupportedVersions", gmtls::hs::BuildClientHello(SampleClientHello(true, true)), ch,
       gmtls::hs::BuildClientHello(SampleClientHello(false)).size()},
      {"ServerHello", gmtls::hs::BuildServerHello(server_hello), sh},
      {"Certificate", gmtls::hs::BuildCertificate({Bytes(300, 0x30), Bytes(5, 0x31)}), cert},
  };
}

class HsMsgTest : public testing::TestWithParam<Message> {};

// Walks through all prefixes from 0 bytes to one short of the whole, then tries one byte too many.
TEST_P(HsMsgTest, WholeMessageParsesAndEveryCutIsRefused) {
  const Message& m = GetParam();
  EXPECT_TRUE(m.parse(m.bytes.data(), m.bytes.size()));
  for (size_t n = 0; n < m.bytes.size(); ++n) {
    // The cut message sits at the end of its own allocation, so a read past
    // it is a fault under the sanitizers.
    const Bytes cut(m.bytes.begin(), m.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    // The test for n != 0 is needed because 0 in the field means "no such cut"; without it the
    // empty prefix would be expected to parse.
    EXPECT_EQ(m.parse(cut.data(), cut.size()), n == m.whole_without_extensions && n != 0) << "cut at " << n;
  }
  Bytes longer = m.bytes;
  longer.push_back(0);
  // A parser has to account for the whole input, so a single trailing byte is an error and not
  // ignored.
  EXPECT_FALSE(m.parse(longer.data(), longer.size()));
}

INSTANTIATE_TEST_SUITE_P(Messages, HsMsgTest, testing::ValuesIn(Messages()),
                         [](const testing::TestParamInfo<Message>& info) { return std::string(info.param.name); });

TEST(HsMsgFieldsTest, ClientHelloReadsBack) {
  const auto in = SampleClientHello(true);
  const Bytes b = gmtls::hs::BuildClientHello(in);
  gmtls::hs::ClientHello out;
  ASSERT_TRUE(gmtls::hs::ParseClientHello(b.data(), b.size(), &out));
  EXPECT_EQ(out.version, 0x0101);
  EXPECT_EQ(out.session_id, in.session_id);
  EXPECT_EQ(out.suites, in.suites);
  EXPECT_EQ(out.sigalgs, in.sigalgs);
  EXPECT_TRUE(out.versions.empty());
  EXPECT_EQ(out.random[31], 31);
  const Bytes both = gmtls::hs::BuildClientHello(SampleClientHello(true, true));
  // Parses into the structure already filled above: the fields must be replaced, since appended
  // signature algorithms would make the comparison below fail.
  ASSERT_TRUE(gmtls::hs::ParseClientHello(both.data(), both.size(), &out));
  EXPECT_EQ(out.versions, (std::vector<uint16_t>{0x0303, 0x0101}));
  EXPECT_EQ(out.sigalgs, in.sigalgs);
  // GMSSL hellos carry no extensions at all.
  EXPECT_EQ(gmtls::hs::BuildClientHello(SampleClientHello(false)).size(), 2u + 32 + 1 + 3 + 2 + 4 + 2);
}

TEST(HsMsgFieldsTest, KeyExchangeParameterLayouts) {
  // The two version bytes 01 00 come first, then a two-byte length of 2, then the identity without
  // a terminating NUL.
  EXPECT_EQ(gmtls::hs::BuildQknParams("id"), (Bytes{0x01, 0x00, 0x00, 0x02, 'i', 'd'}));
  EXPECT_EQ(gmtls::hs::BuildEcParams({0x04, 0xAA}), (Bytes{0x03, 0x00, 0x00, 0x02, 0x04, 0xAA}));
  // The header is the message type and a three-byte big-endian length that leaves out the header
  // itself.
  EXPECT_EQ(gmtls::hs::Frame(20, {1, 2, 3}), (Bytes{20, 0, 0, 3, 1, 2, 3}));
}

TEST(HsMsgFieldsTest, CertificateRequestReadsBack) {
  gmtls::hs::CertificateRequest in;
  in.types = {1, 64};
  in.sigalgs = {0x0708};
  in.authorities = {Bytes(7, 0x30)};
  const Bytes b = gmtls::hs::BuildCertificateRequest(in, true);
  // Read in order: 2 types (1, 64); 2 bytes of algorithms (7, 8); 9 bytes of names, being one
  // two-byte length and the 7 bytes it announces.
  EXPECT_EQ(b, (Bytes{2, 1, 64, 0, 2, 7, 8, 0, 9, 0, 7, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}));
  gmtls::hs::CertificateRequest out;
  ASSERT_TRUE(gmtls::hs::ParseCertificateRequest(b.data(), b.size(), true, &out));
  EXPECT_EQ(out.types, in.types);
  EXPECT_EQ(out.sigalgs, in.sigalgs);
  EXPECT_EQ(out.authorities, in.authorities);
  // No types, or (TLS 1.2) no signature algorithms, or an empty name: refused.
  for (const Bytes& bad : {Bytes{0, 0, 0}, Bytes{1, 64, 0, 0, 0, 0}, Bytes{1, 64, 0, 2, 7, 8, 0, 2, 0, 0}}) {
    EXPECT_FALSE(gmtls::hs::ParseCertificateRequest(bad.data(), bad.size(), true, &out));
  }
  // The GMSSL layout goes from the types straight to the names, and here an empty list of names is
  // accepted. The temporary lives until the end of the full expression, so its pointer holds
  // during the call.
  EXPECT_TRUE(gmtls::hs::ParseCertificateRequest(Bytes{1, 64, 0, 0}.data(), 4, false, &out));
}

// After type 00 2b and a two-byte length comes a one-byte list length. The four bodies give it as
// 0, as 1, as 3 with three bytes present, and as 4 with just two bytes present.
TEST(HsMsgFieldsTest, SupportedVersionsEmptyOrOddIsRefused) {
  const Bytes plain = gmtls::hs::BuildClientHello(SampleClientHello(false));
  for (const Bytes& ext : {Bytes{0x00, 0x2b, 0x00, 0x01, 0x00}, Bytes{0x00, 0x2b, 0x00, 0x02, 0x01, 0x01},
                           Bytes{0x00, 0x2b, 0x00, 0x04, 0x03, 0x03, 0x03, 0x01},
                           Bytes{0x00, 0x2b, 0x00, 0x03, 0x04, 0x03, 0x03}}) {
    Bytes b = plain;
    // The block's own length is written correctly, for example 00 05 for the first body, so that
    // the fault lies in the version list alone.
    b.push_back(static_cast<uint8_t>(ext.size() >> 8));
    b.push_back(static_cast<uint8_t>(ext.size()));
    b.insert(b.end(), ext.begin(), ext.end());
    gmtls::hs::ClientHello h;
    EXPECT_FALSE(gmtls::hs::ParseClientHello(b.data(), b.size(), &h)) << ext.size();
  }
}

// Builds version, random, a session id of 33 bytes, one suite and the compression list by hand.
// All lengths agree with the bytes present, which leaves the limit of 32 as the cause of the
// refusal.
TEST(HsMsgFieldsTest, SessionIdLongerThan32IsRefused) {
  Bytes b = {0x01, 0x01};
  b.resize(2 + 32, 0);
  b.push_back(33);
  b.resize(b.size() + 33, 0);
  for (uint8_t x : {0x00, 0x02, 0xE0, 0x13, 0x01, 0x00}) b.push_back(x);
  gmtls::hs::ClientHello h;
  EXPECT_FALSE(gmtls::hs::ParseClientHello(b.data(), b.size(), &h));
}

}  // namespace gmtls_hs_msg_test
