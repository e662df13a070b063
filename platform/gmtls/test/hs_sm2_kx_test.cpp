// The SM2 key agreement of "ECDHE-SM4-SM3" against a computation of its own
// (kat_sm2_kx.py: GB/T 32918.3's steps in Python, no library), which is
// first checked on the standard's worked example; then the layer on that
// example, the layer against the script on the SM2 curve, and a whole
// handshake whose client Finished opens under the keys that follow from the
// script's premaster secret.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gmtls/ssl.h"
#include "hs_crypto.h"
#include "hs_msg.h"
#include "hs_pki.h"
#include "hs_relay.h"
#include "hs_test_access.h"
#include "prf_test_util.h"
#include "zurtest/temp_dir.h"

namespace gmtls_hs_sm2_kx_test {

using gmtls::hs::Bytes;
using gmtls_hs_pki::Pki;
using gmtls_prf_test_util::Hex;
using gmtls_prf_test_util::Unhex;

// Frees the one reference a Pkey owns. The calls below take raw pointers through get(), so each
// Pkey has to outlive the call that borrows from it.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The worked example of GB/T 32918.3 (annex A.2): the Fp-256 test curve,
// both users' keys and IDs, and the values the standard prints.
namespace example {
// The values are upper-case hex because the tests compare them as strings. Points are x then y, 64
// digits each, without the leading 04 of an uncompressed point; ExampleKey adds it.
constexpr char kP[] = "8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3";
constexpr char kA[] = "787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498";
constexpr char kB[] = "63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A";
constexpr char kG[] =
    "421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D"
    "0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2";
constexpr char kN[] = "8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7";
constexpr char kIdA[] = "ALICE123@YAHOO.COM";
constexpr char kIdB[] = "BILL456@YAHOO.COM";
constexpr char kDA[] = "6FCBA2EF9AE0AB902BC3BDE3FF915D44BA4CC78F88E2F8E7F8996D3B8CCEEDEE";
constexpr char kPA[] =
    "3099093BF3C137D8FCBBCDF4A2AE50F3B0F216C3122D79425FE03A45DBFE1655"
    "3DF79E8DAC1CF0ECBAA2F2B49D51A4B387F2EFAF482339086A27A8E05BAED98B";
constexpr char kDB[] = "5E35D7D3F3C54DBAC72E61819E730B019A84208CA3A35E4C2E353DFCCB2A3B53";
constexpr char kPB[] =
    "245493D446C38D8CC0F118374690E7DF633A8A4BFB3329B5ECE604B2B4F37F43"
    "53C0869F4B9E17773DE68FEC45E14904E0DEA45BF6CECF9918C85EA047C60A4C";
constexpr char kRandA[] = "83A2C9C8B96E5AF70BD480B472409A9A327257F1EBB73F5B073354B248668563";
constexpr char kRA[] =
    "6CB5633816F4DD560B1DEC458310CBCC6856C09505324A6D23150C408F162BF0"
    "0D6FCF62F1036C0A1B6DACCF57399223A65F7D7BF2D9637E5BBBEB857961BF1A";
constexpr char kRandB[] = "33FE21940342161C55619C4A0C060293D543C80AF19748CE176D83477DE71C80";
constexpr char kRB[] =
    "1799B2A2C778295300D9A2325C686129B8F2B5337B3DCF4514E8BBC19D900EE5"
    "54C9288C82733EFDF7808AE7F27D0E732F7C73A7D9AC98B7D8740A91D0DB3CF4";
constexpr char kZA[] = "E4D1D0C3CA4C7F11BC8FF8CB3F4C02A78F108FA098E51A668487240F75E20F31";
constexpr char kZB[] = "6B4B6D0E276691BD4A11BF72F4FB501AE309FDACB72FA6CC336E6656119ABD67";
// 32 digits are 16 bytes, which is the length the layer's test below has to ask for.
constexpr char kK[] = "55B0AC62A6B927BA23703832C853DED4";  // 128 bits
}  // namespace example

// Brings hex digits to the case of the constants above: "55b0ac" becomes "55B0AC". Digits and
// letters already in upper case pass through unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// An EC key pair on the example curve, with its parameters explicit.
Pkey ExampleKey(const char* priv_hex, const char* pub_xy_hex) {
  // They start as null so that BN_hex2bn allocates each number; given a non-null pointer it would
  // write into that number instead.
  BIGNUM *p = nullptr, *a = nullptr, *b = nullptr, *n = nullptr, *d = nullptr;
  BN_hex2bn(&p, example::kP);
  BN_hex2bn(&a, example::kA);
  BN_hex2bn(&b, example::kB);
  BN_hex2bn(&n, example::kN);
  BN_hex2bn(&d, priv_hex);
  // The 04 marks an uncompressed point, so both buffers come to 1 + 32 + 32 = 65 bytes.
  Bytes g = Unhex(std::string("04") + example::kG);
  Bytes pub = Unhex(std::string("04") + pub_xy_hex);
  // The builder keeps references to the numbers and buffers pushed into it, and copies them only
  // in OSSL_PARAM_BLD_to_param. They must therefore stay alive and unchanged until that call.
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_EC_FIELD_TYPE, SN_X9_62_prime_field, 0);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_EC_P, p);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_EC_A, a);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_EC_B, b);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_EC_GENERATOR, g.data(), g.size());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_EC_ORDER, n);
  // BN_value_one returns a constant owned by OpenSSL, which is why the cofactor is absent from the
  // loop that frees the numbers.
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_EC_COFACTOR, BN_value_one());
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d);
  OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  // A failure at any step ends in an empty Pkey, not a test failure here, so callers check the
  // result before they use it. The frees below accept null and run on both paths.
  if (ctx == nullptr || params == nullptr || EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params) != 1)
    key = nullptr;
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  for (BIGNUM* v : {p, a, b, n, d}) BN_free(v);
  return Pkey(key);
}

// The private scalar of a key, in hexadecimal.
std::string PrivateHex(EVP_PKEY* key) {
  // Null asks EVP_PKEY_get_bn_param to allocate the number, which this function then has to free.
  BIGNUM* d = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1) return {};
  // BN_bn2hex writes whole bytes without leading zero bytes, so the length isn't fixed: a scalar
  // whose top byte is zero gives 62 digits, not 64. The string comes from OpenSSL's allocator and
  // goes back through OPENSSL_free.
  char* hex = BN_bn2hex(d);
  std::string out = hex != nullptr ? hex : "";
  OPENSSL_free(hex);
  BN_clear_free(d);
  return out;
}

// Reads a private key from the test PKI's directory. A file that is absent or doesn't parse gives
// an empty Pkey, which the caller must check.
Pkey ReadKey(const std::string& name) {
  FILE* f = std::fopen(Pki::Get().Path(name).c_str(), "r");
  EVP_PKEY* key = f != nullptr ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
  if (f != nullptr) std::fclose(f);
  return Pkey(key);
}

// IDs go to the script as hex, so their bytes don't depend on how an argument is read: "a" is
// passed as "61".
std::string IdHex(const std::string& id) { return Hex(reinterpret_cast<const uint8_t*>(id.data()), id.size()); }

// The script's key of the initiator (dA, rA) and the responder (dB, rB).
std::string ScriptKey(const char* curve, size_t len, const std::string& id_a, const std::string& id_b, EVP_PKEY* da,
                      EVP_PKEY* ra, EVP_PKEY* db, EVP_PKEY* rb, const std::string& dir) {
  // The arguments follow the roles, not who is asking: initiator's ID before the responder's, then
  // dA, rA, dB, rB. Swapping the sides would give another key.
  const auto run = gmtls_prf_test_util::RunKat({"agree", curve, std::to_string(len), IdHex(id_a), IdHex(id_b),
                                                PrivateHex(da), PrivateHex(ra), PrivateHex(db), PrivateHex(rb)},
                                               dir, "kat_sm2_kx.py");
  // An ASSERT can't be used in a function that returns a value. A failed run is recorded here and
  // returns an empty string, which then also fails the caller's comparison or length check.
  EXPECT_TRUE(run.ok) << run.log;
  return run.ok ? run.values.at("K") : std::string();
}

TEST(Sm2KeyAgreementKatTest, ScriptGivesTheStandardsWorkedExample) {
  zurtest::TempDir dir("gmtls_sm2kx");
  const auto run = gmtls_prf_test_util::RunKat({"example"}, dir.path(), "kat_sm2_kx.py");
  ASSERT_TRUE(run.ok) << run.log;
  // The intermediate values are compared before K so that a wrong K can be traced to its step: the
  // public keys, the ephemeral points or the two identity hashes.
  EXPECT_EQ(run.values.at("PA"), example::kPA);
  EXPECT_EQ(run.values.at("PB"), example::kPB);
  EXPECT_EQ(run.values.at("RA"), example::kRA);
  EXPECT_EQ(run.values.at("RB"), example::kRB);
  EXPECT_EQ(run.values.at("ZA"), example::kZA);
  EXPECT_EQ(run.values.at("ZB"), example::kZB);
  EXPECT_EQ(run.values.at("K"), example::kK);
}

TEST(Sm2KeyAgreementKatTest, LayerGivesTheStandardsWorkedExampleBothWays) {
  Pkey da = ExampleKey(example::kDA, example::kPA), db = ExampleKey(example::kDB, example::kPB);
  Pkey ra = ExampleKey(example::kRandA, example::kRA), rb = ExampleKey(example::kRandB, example::kRB);
  ASSERT_TRUE(da && db && ra && rb);
  // The order is own static key, own ephemeral key, the peer's two, own ID, peer's ID. Each side
  // lists itself first, so `b` is `a` with the halves exchanged, and the flag in the call says
  // which side initiates.
  gmtls::hs::Sm2AgreementKeys a{da.get(), ra.get(), db.get(), rb.get(), example::kIdA, example::kIdB};
  gmtls::hs::Sm2AgreementKeys b{db.get(), rb.get(), da.get(), ra.get(), example::kIdB, example::kIdA};
  Bytes ka, kb;
  ASSERT_TRUE(gmtls::hs::Sm2KeyAgreement(a, true, 16, &ka));
  ASSERT_TRUE(gmtls::hs::Sm2KeyAgreement(b, false, 16, &kb));
  EXPECT_EQ(Upper(Hex(ka)), example::kK);
  EXPECT_EQ(Upper(Hex(kb)), example::kK);
  // The roles matter: Z_A comes first in the KDF's input.
  Bytes swapped;
  // The call succeeds even with the wrong role. A mix-up of roles isn't reported as an error; it
  // shows only as a key that differs from the peer's.
  ASSERT_TRUE(gmtls::hs::Sm2KeyAgreement(a, false, 16, &swapped));
  EXPECT_NE(swapped, ka);
}

TEST(Sm2KeyAgreementKatTest, LayerMatchesTheScriptOnTheSm2Curve) {
  zurtest::TempDir dir("gmtls_sm2kx");
  // Equal IDs can't reveal an exchange of the two. The second pair differs in both content and
  // length, so it can.
  struct Ids {
    std::string a, b;
  };
  // The handshake's default ID on both sides, and two others.
  for (const Ids& ids : {Ids{gmtls::hs::kSm2Id, gmtls::hs::kSm2Id}, Ids{"client@gm.test", "a"}}) {
    for (int round = 0; round < 2; ++round) {
      Pkey da(gmtls::gmssl_generate_sm2_key()), ra(gmtls::gmssl_generate_sm2_key());
      Pkey db(gmtls::gmssl_generate_sm2_key()), rb(gmtls::gmssl_generate_sm2_key());
      ASSERT_TRUE(da && ra && db && rb);
      Bytes ka, kb;
      // 48 bytes take more than one SM3 output of 32, so the KDF has to run a second block and cut
      // it to 16. The 16-byte worked example never gets past the first block.
      ASSERT_TRUE(gmtls::hs::Sm2KeyAgreement({da.get(), ra.get(), db.get(), rb.get(), ids.a, ids.b}, true, 48, &ka));
      ASSERT_TRUE(gmtls::hs::Sm2KeyAgreement({db.get(), rb.get(), da.get(), ra.get(), ids.b, ids.a}, false, 48, &kb));
      EXPECT_EQ(ka, kb);
      // Compared without Upper, so the script's "agree" output has to be in the case that Hex
      // writes.
      EXPECT_EQ(Hex(ka), ScriptKey("sm2", 48, ids.a, ids.b, da.get(), ra.get(), db.get(), rb.get(), dir.path()));
    }
  }
}

TEST(Sm2KeyAgreementKatTest, KeysOfAnotherCurveOrMissingAreRefused) {
  Pkey own(gmtls::gmssl_generate_sm2_key()), eph(gmtls::gmssl_generate_sm2_key());
  Pkey peer(gmtls::gmssl_generate_sm2_key());
  // A valid key pair in itself, but on the example curve, so what is wrong with it below is its
  // curve.
  Pkey other = ExampleKey(example::kRandB, example::kRB);
  ASSERT_TRUE(own && eph && peer && other);
  // Filled beforehand so that the check for an empty key shows that a refusal clears the output,
  // not merely that nothing was written.
  Bytes key = {1, 2, 3};
  EXPECT_FALSE(gmtls::hs::Sm2KeyAgreement({own.get(), eph.get(), peer.get(), other.get()}, true, 48, &key));
  EXPECT_TRUE(key.empty());
  EXPECT_FALSE(gmtls::hs::Sm2KeyAgreement({own.get(), eph.get(), peer.get(), nullptr}, true, 48, &key));
  // The peer's static key also fills the ephemeral place, so all four keys are present and on the
  // SM2 curve while the requested length is 0.
  EXPECT_FALSE(gmtls::hs::Sm2KeyAgreement({own.get(), eph.get(), peer.get(), peer.get()}, true, 0, &key));
}

// The handshake messages of a direction before its change-cipher-spec, and
// the first record after it.
struct Flight {
  // Whole fragments, with the 4-byte handshake header, because the transcript hash covers the
  // headers too.
  std::vector<Bytes> messages;
  Bytes finished_record;  // header and fragment
};

// Records of types 22, 22, 20, 22 give two messages and take the last record as `finished_record`.
// Without a record after the change-cipher-spec that field stays empty, which the caller checks.
Flight FlightOf(const std::vector<std::pair<uint8_t, Bytes>>& records) {
  Flight out;
  bool after_ccs = false;
  for (const auto& [type, fragment] : records) {
    if (after_ccs) {
      // The capture keeps only type and fragment, so the 5-byte header is rebuilt: type, version
      // 1.1, then the length in big-endian order. A fragment of 80 bytes gives 00 50.
      out.finished_record = {type, 0x01, 0x01, static_cast<uint8_t>(fragment.size() >> 8),
                             static_cast<uint8_t>(fragment.size())};
      out.finished_record.insert(out.finished_record.end(), fragment.begin(), fragment.end());
      break;
    }
    // The flag takes effect from the next record on, so the change-cipher-spec itself lands in
    // neither field.
    if (type == 20) after_ccs = true;
    if (type == 22 && !after_ccs) out.messages.push_back(fragment);  // one message a record here
  }
  return out;
}

// Both sides' randoms and ephemeral keys fixed: the script's key agreement
// over the PKI's encryption keys gives the premaster secret, the PRF script
// the keys and the client's Finished, which must be what the client's first
// protected record holds.
TEST(HsEcdheKeyAgreementTest, ClientFinishedOpensUnderTheScriptsPremaster) {
  ASSERT_TRUE(Pki::Get().ok()) << "openssl log: " << Pki::Get().log();
  auto server_ctx = gmtls_hs_pki::GmsslServer();
  auto client_ctx = gmtls_hs_pki::Client();
  ASSERT_TRUE(server_ctx && client_ctx);
  ASSERT_EQ(server_ctx->SetCipherList("ECDHE-SM4-SM3"), 1);
  ASSERT_EQ(server_ctx->LoadVerifyFile(Pki::Get().Path("ca.crt")), 1);
  // This key agreement uses static keys of both sides, so the client needs an encryption pair as
  // well. It has to be the pair whose key file is read for the script below.
  ASSERT_TRUE(gmtls_hs_pki::UsePairs(client_ctx.get(), "client_enc", "client_sign", "client_enc", "client_sign"));
  auto server = gmtls::Connection::New(server_ctx);
  auto client = gmtls::Connection::New(client_ctx);
  uint8_t cr[32], sr[32];
  // The client's random runs from 0x31 up to 0x50 and the server's from 0xA7 down to 0x88. They
  // share no byte, so exchanging them would change the derived keys.
  for (int i = 0; i < 32; ++i) {
    cr[i] = static_cast<uint8_t>(0x31 + i);
    sr[i] = static_cast<uint8_t>(0xA7 - i);
  }
  gmtls::HandshakeTestAccess::FixRandom(client->handshake(), cr);
  gmtls::HandshakeTestAccess::FixRandom(server->handshake(), sr);
  // The ephemeral private scalars never cross the wire, so the test makes the keys itself and sets
  // them before the handshake starts; the script needs the same scalars later.
  Pkey client_eph(gmtls::gmssl_generate_sm2_key()), server_eph(gmtls::gmssl_generate_sm2_key());
  ASSERT_TRUE(client_eph && server_eph);
  gmtls::HandshakeTestAccess::FixEphemeralKey(client->handshake(), client_eph.get());
  gmtls::HandshakeTestAccess::FixEphemeralKey(server->handshake(), server_eph.get());

  gmtls_hs_relay::Capture capture;
  // The empty mutator lets the records through unchanged. Relayed joins both pump threads before
  // it returns, so the capture can be read afterwards without its lock.
  const auto r = gmtls_hs_relay::Relayed(client.get(), server.get(), {}, &capture);
  ASSERT_EQ(r.client, 1) << r.Describe();
  ASSERT_EQ(r.server, 1) << r.Describe();

  zurtest::TempDir dir("gmtls_ecdhe_kat");
  Pkey client_enc = ReadKey("client_enc.key"), server_enc = ReadKey("enc.key");
  ASSERT_TRUE(client_enc && server_enc);
  // The client initiates.
  const std::string premaster = ScriptKey("sm2", 48, gmtls::hs::kSm2Id, gmtls::hs::kSm2Id, client_enc.get(),
                                          client_eph.get(), server_enc.get(), server_eph.get(), dir.path());
  // 48 bytes are 96 hex digits; a failed script run gives an empty string and stops here.
  ASSERT_EQ(premaster.size(), 96u);

  const Flight up = FlightOf(capture.to_server);
  const Flight down = FlightOf(capture.to_client);
  // ClientHello | ServerHello .. ServerHelloDone | Certificate, ClientKeyExchange, CertificateVerify.
  ASSERT_EQ(up.messages.size(), 4u);
  ASSERT_EQ(up.messages[2][0], gmtls::hs::kClientKeyExchange);
  // The client's Finished covers the messages in the order they were exchanged: its hello, the
  // server's whole flight, then the client's other three. Joining each direction as a block would
  // give another hash.
  Bytes transcript = up.messages[0];
  for (const Bytes& m : down.messages) transcript.insert(transcript.end(), m.begin(), m.end());
  for (size_t i = 1; i < up.messages.size(); ++i)
    transcript.insert(transcript.end(), up.messages[i].begin(), up.messages[i].end());
  // The key block is 128 bytes: two MAC keys of 32, two SM4 keys of 16 and two IVs of 16.
  const auto prf = gmtls_prf_test_util::RunKat(
      {"prf", "SM3", premaster, Hex(cr, 32), Hex(sr, 32), Hex(gmtls::hs::Sm3(transcript)), "128"}, dir.path());
  ASSERT_TRUE(prf.ok) << prf.log;
  const Bytes key_block = Unhex(prf.values.at("key_block"));
  ASSERT_EQ(key_block.size(), 128u);
  // The client's half comes first within each kind: its MAC key is bytes 0 to 31, the server's is
  // 32 to 63, and the client's SM4 key is 64 to 79.
  const Bytes mac_key(key_block.begin(), key_block.begin() + 32);
  const Bytes enc_key(key_block.begin() + 64, key_block.begin() + 80);
  ASSERT_FALSE(up.finished_record.empty());
  // The "0" is the record sequence number, which starts afresh with the new keys and enters the
  // MAC. This is the first record under them.
  const auto opened = gmtls_prf_test_util::RunKat(
      {"record", Hex(mac_key), Hex(enc_key), "0", Hex(up.finished_record), dir.path()}, dir.path());
  ASSERT_TRUE(opened.ok) << opened.log;
  // 14 is the Finished type and 00000c its length, so 12 bytes of verify data follow.
  EXPECT_EQ(opened.values.at("data"), "1400000c" + prf.values.at("client_finished"));
}

}  // namespace gmtls_hs_sm2_kx_test
