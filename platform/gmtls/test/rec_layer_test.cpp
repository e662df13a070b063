// The record layer: records that the openssl tool decrypts and checks, round
// trips under every suite, the change-cipher-spec switch, and the refusals.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/prf.h"
#include "gmtls/record.h"
#include "gmtls/suites.h"
#include "prf_test_util.h"
#include "qt_test_provider.h"
#include "rec_test_util.h"

namespace gmtls_rec_layer_test {

using gmtls::RecordStatus;
using gmtls_prf_test_util::Filled;
using gmtls_prf_test_util::Hex;
using gmtls_prf_test_util::Unhex;
using gmtls_rec_test_util::BuildRecord;
using gmtls_rec_test_util::HandRecord;
using gmtls_rec_test_util::MemIo;

// Feeds byte streams to RecordLayer and checks the statuses, data, alerts and queued reasons that
// come back. The streams come from a second RecordLayer, from records built by hand, or through a
// socket pair or pipe, in the stream cases with a thread that reads while the test writes. Keys
// are first set as pending and take effect at ActivateRead, ActivateWrite or SendChangeCipherSpec.
// Sequence numbers count from 0 there, so both ends must switch at the same record. Refusals leave
// entries in an error queue, which the tests clear. The last test times RecordCipher::Open
// directly.
const gmtls::CipherSuite& Suite(uint32_t id) { return *gmtls::FindSuite(id); }

// Splits a byte stream into whole records.
std::vector<std::vector<uint8_t>> SplitRecords(const std::vector<uint8_t>& s) {
  std::vector<std::vector<uint8_t>> out;
  size_t pos = 0;
  // Fewer than five bytes left over are dropped. The body's length is in header bytes 3 and 4,
  // high byte first: {20, 1, 1, 0, 1, 1} gives 1 and moves pos from 0 to 6. Callers pass streams
  // whose last record is whole.
  while (pos + 5 <= s.size()) {
    const size_t len = (static_cast<size_t>(s[pos + 3]) << 8) | s[pos + 4];
    out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(pos),
                     s.begin() + static_cast<std::ptrdiff_t>(pos + 5 + len));
    pos += 5 + len;
  }
  return out;
}

// SM4-CBC records written by the record layer, under keys that the openssl
// tool derived from a fixed handshake, decrypted and checked by the tool.
TEST(RecordKatTest, Sm4CbcRecordsDecryptWithOpensslTool) {
  const gmtls::CipherSuite& suite = Suite(gmtls::GMSSL_CK_ECC_SM4_SM3);
  const std::vector<uint8_t> pms = Filled(48, 0x01, 3);
  const std::vector<uint8_t> cr = Filled(32, 0x20, 1);
  const std::vector<uint8_t> sr = Filled(32, 0x90, 7);
  gmtls::KeyBlockLayout l;
  ASSERT_TRUE(gmtls::KeyBlockLayoutFor(suite, &l));
  zurtest::TempDir dir("gmtls_rec_kat");
  // The tool derives a key block from the same secret and randoms. Its keys, not the ones derived
  // below, open the records, so a difference in either the derivation or the protection shows as a
  // failed run.
  const auto kat = gmtls_prf_test_util::RunKat(
      {"prf", "SM3", Hex(pms), Hex(cr), Hex(sr), Hex(Filled(32, 0)), std::to_string(l.total())}, dir.path());
  ASSERT_TRUE(kat.ok) << kat.log;
  const std::vector<uint8_t> tool_kb = Unhex(kat.values.at("key_block"));
  ASSERT_EQ(tool_kb.size(), l.total());
  // The block starts with the client's MAC key, then the server's at 32, then the client's cipher
  // key at 64. The client's two are enough because the layer below writes as the client.
  const std::vector<uint8_t> client_mac(tool_kb.begin(), tool_kb.begin() + 32);
  const std::vector<uint8_t> client_key(tool_kb.begin() + 64, tool_kb.begin() + 80);

  // Our own derivation, as the connection makes it.
  uint8_t master[48];
  ASSERT_TRUE(gmtls::MasterSecret(suite, pms.data(), pms.size(), cr.data(), sr.data(), master));
  std::vector<uint8_t> kb(l.total());
  ASSERT_TRUE(gmtls::KeyBlock(suite, master, cr.data(), sr.data(), kb.data(), kb.size()));
  gmtls::RecordCiphers ciphers;
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), true, &ciphers));

  MemIo io;
  gmtls::RecordLayer rl(&io);
  rl.SetVersion(0x0101, true);
  rl.SetPending(std::move(ciphers));
  ASSERT_EQ(rl.SendChangeCipherSpec(), RecordStatus::kOk);  // plaintext, then the switch
  // Lengths around the block edges, with a 32-byte MAC and at least one byte for the padding
  // length: 15 + 32 + 1 = 48 ends exactly on a block, while 16 + 32 = 48 leaves no room for that
  // byte and needs another block. 16384 is the most one record may carry.
  const std::vector<size_t> lengths = {0, 1, 15, 16, 47, 300, 16384};
  for (size_t n : lengths) {
    const std::vector<uint8_t> data = Filled(n, static_cast<uint8_t>(n));
    ASSERT_EQ(rl.Write(gmtls::kContentApplicationData, data.data(), data.size()), RecordStatus::kOk);
  }
  const auto records = SplitRecords(io.out);
  // The change-cipher-spec record and one record for each write: an empty write still sends a
  // record, and 16384 bytes are not split.
  ASSERT_EQ(records.size(), 1 + lengths.size());
  // Type 20, version 0x0101, length 1 and the body 1, readable as it stands because the switch
  // comes after it.
  EXPECT_EQ(Hex(records[0]), "1401010001" "01");
  for (size_t i = 0; i < lengths.size(); ++i) {
    const auto& rec = records[i + 1];
    EXPECT_EQ(rec[0], gmtls::kContentApplicationData);
    EXPECT_EQ(rec[1], 0x01);
    EXPECT_EQ(rec[2], 0x01);
    // The index goes along as the sequence number, which the MAC covers. The first record after
    // the switch has number 0; the change-cipher-spec before it does not count.
    const auto run = gmtls_prf_test_util::RunKat(
        {"record", Hex(client_mac), Hex(client_key), std::to_string(i), Hex(rec), dir.path()}, dir.path());
    ASSERT_TRUE(run.ok) << "record " << i << ": " << run.log;
    EXPECT_EQ(run.values.at("data"), Hex(Filled(lengths[i], static_cast<uint8_t>(lengths[i]))));
  }
}

struct RoundTripCase {
  uint32_t suite_id;
  bool qt;  // needs the QT stand-in provider
};

class RecordRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RecordRoundTripTest, ClientRecordsOpenOnServer) {
  const gmtls::CipherSuite& suite = Suite(GetParam().suite_id);
  // A null context means libcrypto's default one. The case marked qt needs the context of the test
  // provider for its algorithms.
  OSSL_LIB_CTX* ctx = GetParam().qt ? gmtls_qt_test_provider::QtLibCtx() : nullptr;
  gmtls::KeyBlockLayout l;
  ASSERT_TRUE(gmtls::KeyBlockLayoutFor(suite, &l));
  const std::vector<uint8_t> kb = Filled(l.total(), 0x31, 5);
  gmtls::RecordCiphers client, server;
  // Both ends cut their keys from the same block and the flag tells which end they are, so what
  // the client writes with is what the server reads with.
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), true, &client, ctx));
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), false, &server, ctx));
  const uint16_t version = suite.min_tls;

  MemIo wire;
  gmtls::RecordLayer writer(&wire);
  writer.SetVersion(version, true);
  writer.SetPending(std::move(client));
  const std::vector<uint8_t> hello = Filled(100, 7);
  // Sent before the switch and so unprotected; the reader below has to take it before it activates
  // its keys.
  ASSERT_EQ(writer.Write(gmtls::kContentHandshake, hello.data(), hello.size()), RecordStatus::kOk);
  ASSERT_EQ(writer.SendChangeCipherSpec(), RecordStatus::kOk);
  const std::vector<uint8_t> big = Filled(40000, 3);
  ASSERT_EQ(writer.Write(gmtls::kContentApplicationData, big.data(), big.size()), RecordStatus::kOk);
  ASSERT_EQ(writer.SendAlert(gmtls::kAlertWarning, gmtls::kAlertCloseNotify), RecordStatus::kOk);
  // 40000 bytes make fragments of 16384, 16384 and 7232. The handshake record and the
  // change-cipher-spec went out before the switch and are not in this count.
  EXPECT_EQ(writer.write_seq(), 4u);  // three fragments and the alert

  MemIo in;
  in.in = wire.out;
  in.max_read = 1000;  // records arrive in pieces
  gmtls::RecordLayer reader(&in);
  reader.SetVersion(version, true);
  reader.SetPending(std::move(server));
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.type, gmtls::kContentHandshake);
  EXPECT_EQ(rec.data, hello);
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.type, gmtls::kContentChangeCipherSpec);
  // Reading the change-cipher-spec record only reports it. The caller has to activate the pending
  // keys before the next read, or the protected fragments would be taken as plaintext.
  ASSERT_TRUE(reader.ActivateRead());
  std::vector<uint8_t> got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
    EXPECT_EQ(rec.type, gmtls::kContentApplicationData);
    EXPECT_LE(rec.data.size(), gmtls::kMaxPlaintextLen);
    got.insert(got.end(), rec.data.begin(), rec.data.end());
  }
  EXPECT_EQ(got, big);
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.type, gmtls::kContentAlert);
  // Level 1 is a warning and description 0 is close_notify.
  EXPECT_EQ(rec.data, (std::vector<uint8_t>{1, 0}));
  // The stream ends on a record boundary, so this is an end and not an error.
  EXPECT_EQ(reader.Read(&rec), RecordStatus::kEof);
}

INSTANTIATE_TEST_SUITE_P(Suites, RecordRoundTripTest,
                         ::testing::Values(RoundTripCase{gmtls::GMSSL_CK_ECC_SM4_SM3, false},
                                           RoundTripCase{gmtls::QKN_CK_RSA_AES256_SHA256, false},
                                           RoundTripCase{gmtls::QKN_CK_ANON_SM4_SM3, false},
                                           RoundTripCase{gmtls::QKN_CK_SM2_QTSM4_QTSM3, true}));

TEST(RecordSwitchTest, ReplayedRecordFailsOnSequenceNumber) {
  const gmtls::CipherSuite& suite = Suite(gmtls::GMSSL_CK_ECC_SM4_SM3);
  const std::vector<uint8_t> kb = Filled(160, 9);
  gmtls::RecordCiphers client, server;
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), true, &client));
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), false, &server));
  MemIo wire;
  gmtls::RecordLayer writer(&wire);
  writer.SetVersion(0x0101, true);
  writer.SetPending(std::move(client));
  // Switches the write side without sending a change-cipher-spec, so the wire holds just the one
  // protected record.
  ASSERT_TRUE(writer.ActivateWrite());
  const uint8_t msg[3] = {1, 2, 3};
  ASSERT_EQ(writer.Write(gmtls::kContentApplicationData, msg, 3), RecordStatus::kOk);
  const std::vector<uint8_t> one = wire.out;
  MemIo in;
  in.in = one;
  in.in.insert(in.in.end(), one.begin(), one.end());  // the same record twice
  gmtls::RecordLayer reader(&in);
  reader.SetVersion(0x0101, true);
  reader.SetPending(std::move(server));
  ASSERT_TRUE(reader.ActivateRead());
  // The first activation used up the pending keys; a second one reports failure.
  EXPECT_FALSE(reader.ActivateRead());  // nothing pending any more
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  // The copy is intact, but the reader now expects sequence number 1 and the MAC was made with 0,
  // so it fails like a forged record.
  EXPECT_EQ(reader.Read(&rec), RecordStatus::kFatal);
  EXPECT_EQ(reader.alert(), gmtls::kAlertBadRecordMac);
  gmtls::ErrClearError();
}

TEST(RecordSwitchTest, NothingIsReadAfterARefusal) {
  MemIo in;
  // Each record has a 1-byte body: type, two version bytes, two length bytes and the byte 9.
  in.in = {22, 1, 1, 0, 1, 9, 99, 1, 1, 0, 1, 9, 22, 1, 1, 0, 1, 9};  // good, unknown type, good
  gmtls::RecordLayer reader(&in);
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(reader.Read(&rec), RecordStatus::kFatal);
  // The third record is well formed, yet the refusal of the second sticks and the alert stays the
  // one it set.
  EXPECT_EQ(reader.Read(&rec), RecordStatus::kFatal);
  EXPECT_EQ(reader.alert(), gmtls::kAlertUnexpectedMessage);
  // A refusal closes only the reading side: the layer can still send the alert that tells the peer
  // why.
  EXPECT_EQ(reader.SendAlert(gmtls::kAlertFatal, reader.alert()), RecordStatus::kOk);
  gmtls::ErrClearError();
}

// Refusals of records built by hand.
struct RefusalCase {
  const char* what;
  // A function, so that the record is built when its test runs.
  std::vector<uint8_t> (*make)();
  // Whether the reader gets keys first. Without them the record is read as plaintext.
  bool protected_read;
  RecordStatus status;
  // Compared only when the status is kFatal; the other rows fill it with a value that is not
  // looked at.
  gmtls::AlertDescription alert;
  int reason;  // 0: none queued
};

// The hand-built records are protected with this pair and the reader opens with the same pair, so
// a refusal comes from the change made to the record and not from the keys.
const std::vector<uint8_t> kMacKey = Filled(32, 0x77);
const std::vector<uint8_t> kKey = Filled(16, 0x88);

// The pad is the value of the padding length byte and does not count that byte. With 15, 16 bytes
// of data give 16 + 32 + 15 + 1 = 64, four whole blocks.
HandRecord Hand(size_t pad) {
  HandRecord r;
  r.mac_key = kMacKey;
  r.key = kKey;
  r.pad = pad;
  return r;
}

// The base of the cases below: 5 bytes of header, 16 of IV and 64 of protected content. It opens,
// which shows that the keys and the builder fit the reader.
std::vector<uint8_t> GoodRecord() { return BuildRecord(Hand(15), Filled(16, 1)); }
std::vector<uint8_t> BadMac() {
  HandRecord r = Hand(15);
  r.spoil_mac = true;
  return BuildRecord(r, Filled(16, 1));
}
// Must end in the same alert and reason as BadMac: a peer that could tell the two apart would have
// a padding oracle.
std::vector<uint8_t> BadPadding() {
  HandRecord r = Hand(15);
  r.spoil_pad = true;
  return BuildRecord(r, Filled(16, 1));
}
// The reader is set to 0x0101. The refusal has to name the version and not the MAC.
std::vector<uint8_t> WrongVersion() {
  HandRecord r = Hand(15);
  r.version = 0x0303;
  return BuildRecord(r, Filled(16, 1));
}
std::vector<uint8_t> ShortFragment() {
  std::vector<uint8_t> rec = GoodRecord();
  // The header's length is set to match below. Otherwise the reader would wait for more bytes and
  // report a cut stream instead of refusing the record.
  rec.resize(5 + 32);  // IV and one block: no room for the MAC
  rec[3] = 0;
  rec[4] = 32;
  return rec;
}
std::vector<uint8_t> NotWholeBlocks() {
  std::vector<uint8_t> rec = GoodRecord();
  // Leaves a fragment of 79 bytes, which is no multiple of 16. The length in the header follows,
  // so the record itself is complete.
  rec.pop_back();
  const size_t len = rec.size() - 5;
  rec[3] = static_cast<uint8_t>(len >> 8);
  rec[4] = static_cast<uint8_t>(len);
  return rec;
}
std::vector<uint8_t> CiphertextTooLong() {
  // 16 bytes over the limit keep the fragment at whole blocks, so the length alone is the ground
  // for refusal. The zero content is never a valid record, but the expected reason is the length
  // and not the MAC.
  std::vector<uint8_t> rec(5 + gmtls::kMaxCiphertextLen + 16, 0);
  const size_t len = gmtls::kMaxCiphertextLen + 16;
  rec[0] = 23;
  rec[1] = 1;
  rec[2] = 1;
  rec[3] = static_cast<uint8_t>(len >> 8);
  rec[4] = static_cast<uint8_t>(len);
  return rec;
}
// 16385 + 32 + 14 + 1 = 16432 bytes are 1027 whole blocks, hence the padding of 14. With its IV
// the fragment is still under the limit for protected records and its MAC is right, so only the
// check of the opened length can refuse it.
std::vector<uint8_t> PlaintextOverMax() {
  // A whole, valid protected record whose plaintext is 2^14 + 1 bytes.
  return BuildRecord(Hand(14), Filled(gmtls::kMaxPlaintextLen + 1, 5));
}
std::vector<uint8_t> PlainTooLong() {
  std::vector<uint8_t> rec(5 + gmtls::kMaxPlaintextLen + 1, 0);
  rec[0] = 22;
  rec[1] = 1;
  rec[2] = 1;
  // 16385 is 0x4001, so the length bytes are 0x40 and 0x01.
  rec[3] = static_cast<uint8_t>((gmtls::kMaxPlaintextLen + 1) >> 8);
  rec[4] = static_cast<uint8_t>(gmtls::kMaxPlaintextLen + 1);
  return rec;
}
std::vector<uint8_t> UnknownType() { return {99, 1, 1, 0, 1, 0}; }
std::vector<uint8_t> BadCcs() { return {20, 1, 1, 0, 1, 2}; }
std::vector<uint8_t> LongAlert() { return {21, 1, 1, 0, 3, 2, 40, 0}; }
std::vector<uint8_t> TruncatedHeader() { return {22, 1, 1}; }
// The header promises 10 bytes and 3 come. Like the cut header above, this is a failed stream and
// not a refusal: the status is kIoError.
std::vector<uint8_t> TruncatedBody() { return {22, 1, 1, 0, 10, 1, 2, 3}; }

class RecordRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusalTest, Refused) {
  const RefusalCase& c = GetParam();
  MemIo in;
  in.in = c.make();
  gmtls::RecordLayer reader(&in);
  reader.SetVersion(0x0101, true);
  if (c.protected_read) {
    // Only the read side gets keys; this reader sends nothing.
    reader.SetPendingRead(gmtls::RecordCipher::Create(Suite(gmtls::GMSSL_CK_ECC_SM4_SM3), kMacKey.data(), 32,
                                                      kKey.data(), 16));
    ASSERT_TRUE(reader.ActivateRead());
  }
  // Entries left from earlier work would otherwise be taken for the reason of this read.
  gmtls::ErrClearError();
  gmtls::Record rec;
  EXPECT_EQ(reader.Read(&rec), c.status) << c.what;
  if (c.status == RecordStatus::kFatal) {
    EXPECT_EQ(reader.alert(), c.alert) << c.what;
  }
  const uint32_t e = gmtls::ErrGetError();
  // A row with reason 0 leaves the queue unchecked.
  if (c.reason != 0) {
    EXPECT_EQ(gmtls::ErrGetReason(e), c.reason) << c.what;
    EXPECT_EQ(gmtls::ErrGetLib(e), 20) << c.what;
  }
  gmtls::ErrClearError();
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordRefusalTest,
    ::testing::Values(
        RefusalCase{"good record", GoodRecord, true, RecordStatus::kOk, gmtls::kAlertInternalError, 0},
        RefusalCase{"bad mac", BadMac, true, RecordStatus::kFatal, gmtls::kAlertBadRecordMac,
                    gmtls::SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
        RefusalCase{"bad padding", BadPadding, true, RecordStatus::kFatal, gmtls::kAlertBadRecordMac,
                    gmtls::SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
        RefusalCase{"version 0x0303 on a GMSSL record", WrongVersion, true, RecordStatus::kFatal,
                    gmtls::kAlertProtocolVersion, gmtls::SSL_R_WRONG_VERSION_NUMBER},
        RefusalCase{"fragment without room for the MAC", ShortFragment, true, RecordStatus::kFatal,
                    gmtls::kAlertBadRecordMac, gmtls::SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
        RefusalCase{"fragment not whole blocks", NotWholeBlocks, true, RecordStatus::kFatal,
                    gmtls::kAlertBadRecordMac, gmtls::SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
        RefusalCase{"protected fragment over 2^14+2048", CiphertextTooLong, true, RecordStatus::kFatal,
                    gmtls::kAlertRecordOverflow, gmtls::SSL_R_ENCRYPTED_LENGTH_TOO_LONG},
        RefusalCase{"plaintext of a protected record over 2^14", PlaintextOverMax, true, RecordStatus::kFatal,
                    gmtls::kAlertRecordOverflow, gmtls::SSL_R_DATA_LENGTH_TOO_LONG},
        RefusalCase{"plaintext record over 2^14", PlainTooLong, false, RecordStatus::kFatal,
                    gmtls::kAlertRecordOverflow, gmtls::SSL_R_PACKET_LENGTH_TOO_LONG},
        RefusalCase{"unknown content type", UnknownType, false, RecordStatus::kFatal,
                    gmtls::kAlertUnexpectedMessage, gmtls::SSL_R_UNEXPECTED_RECORD},
        RefusalCase{"change cipher spec not 1", BadCcs, false, RecordStatus::kFatal, gmtls::kAlertDecodeError,
                    gmtls::SSL_R_BAD_CHANGE_CIPHER_SPEC},
        RefusalCase{"alert of 3 bytes", LongAlert, false, RecordStatus::kFatal, gmtls::kAlertDecodeError,
                    gmtls::SSL_R_LENGTH_MISMATCH},
        RefusalCase{"stream ends in the header", TruncatedHeader, false, RecordStatus::kIoError,
                    gmtls::kAlertInternalError, gmtls::SSL_R_LENGTH_TOO_SHORT},
        RefusalCase{"stream ends in the fragment", TruncatedBody, false, RecordStatus::kIoError,
                    gmtls::kAlertInternalError, gmtls::SSL_R_LENGTH_TOO_SHORT}));

TEST(FdStreamIoTest, RecordsCrossASocketPairAndAClosedPeerIsAnError) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  gmtls::FdStreamIo a(fds[0]), b(fds[1]);
  gmtls::RecordLayer writer(&a), reader(&b);
  writer.SetVersion(0x0101, true);
  reader.SetVersion(0x0101, true);
  // Small enough for the socket's buffer, so one thread can write the whole record before it reads
  // it.
  const std::vector<uint8_t> msg = Filled(3000, 1);
  ASSERT_EQ(writer.Write(gmtls::kContentHandshake, msg.data(), msg.size()), RecordStatus::kOk);
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.data, msg);
  ::close(fds[1]);
  // The peer's end is closed, and the failure has to come back as a status. A SIGPIPE left to its
  // default action would end the test program here.
  EXPECT_EQ(writer.Write(gmtls::kContentHandshake, msg.data(), msg.size()), RecordStatus::kIoError);
  ::close(fds[0]);
}

// What a read takes from a socket: the whole flight while only handshake
// records can come (this side's own records not yet protected), exactly one
// record once they are, when the peer's application data may follow and a
// caller may wait for the descriptor before its next read.
TEST(FdStreamIoTest, HandshakeFlightsAreReadAheadApplicationRecordsAreLeftInTheStream) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto readable = [&] {
    // A timeout of 0 returns at once, so this tells whether bytes are still in the socket at this
    // moment. Bytes the reader already holds in its own buffer do not show.
    pollfd p = {fds[1], POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
  };
  gmtls::FdStreamIo a(fds[0]), b(fds[1]);
  gmtls::RecordLayer writer(&a), reader(&b);
  writer.SetVersion(0x0101, true);
  reader.SetVersion(0x0101, true);
  const std::vector<uint8_t> first = Filled(300, 1), second = Filled(200, 2);
  // Two handshake records in the stream at once: one read takes both.
  ASSERT_EQ(writer.Write(gmtls::kContentHandshake, first.data(), first.size()), RecordStatus::kOk);
  ASSERT_EQ(writer.Write(gmtls::kContentHandshake, second.data(), second.size()), RecordStatus::kOk);
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.data, first);
  // The socket is empty although 205 bytes of the second record were written: the first read took
  // them too, and the next Read serves them from the reader's buffer.
  EXPECT_FALSE(readable());
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.data, second);
  // Both sides switch to their keys; two application records at once.
  const gmtls::CipherSuite& suite = Suite(gmtls::GMSSL_CK_ECC_SM4_SM3);
  const std::vector<uint8_t> kb = Filled(160, 9);
  gmtls::RecordCiphers client, server;
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), true, &client));
  ASSERT_TRUE(gmtls::CiphersFromKeyBlock(suite, kb.data(), kb.size(), false, &server));
  writer.SetPending(std::move(client));
  reader.SetPending(std::move(server));
  ASSERT_TRUE(writer.ActivateWrite());
  ASSERT_TRUE(reader.ActivateRead());
  // The reader writes nothing here, but activating its write side is what ends the reading ahead.
  // Without this step the first read below could take both application records.
  ASSERT_TRUE(reader.ActivateWrite());
  ASSERT_EQ(writer.Write(gmtls::kContentApplicationData, first.data(), first.size()), RecordStatus::kOk);
  ASSERT_EQ(writer.Write(gmtls::kContentApplicationData, second.data(), second.size()), RecordStatus::kOk);
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.data, first);
  // A caller that polls the descriptor before its next read would sleep on a record hidden in the
  // reader's buffer, so the record has to stay in the socket.
  EXPECT_TRUE(readable()) << "the second application record was taken out of the stream with the first";
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);
  EXPECT_EQ(rec.data, second);
  EXPECT_FALSE(readable());
  ::close(fds[0]);
  ::close(fds[1]);
}

// The record layer over a real descriptor: records cut across reads,
// several records in one read, deadlines (one that passes while nothing
// comes, one that passes with records already read ahead) and peers that
// close at a boundary or inside a record, over a socket pair and a pipe.
enum class Deadline { kNone, kSteadyLong, kSteadyShort, kDrivenExpiresAfterFirst };

struct StreamCase {
  const char* what;
  bool pipe;                  // a pipe instead of a socket pair
  Deadline deadline;
  std::vector<size_t> cuts;   // the stream goes out in pieces ending here (0: the whole stream), each once the
                              // reader has taken every byte before it
  size_t send_len;            // bytes of the stream sent in all (SIZE_MAX: all of it)
  // When false, the test keeps its end open until the reading thread is done, so the reads end by
  // a deadline and not by the end of the stream.
  bool close;                 // then the peer closes its end
  std::vector<RecordStatus> expect;  // the statuses of successive reads
  int last_reason;            // the reason queued by the last read (0: none)
  size_t max_reads;           // the descriptor reads of the whole case at most (0: any number)
  size_t min_reads;           // and at least
};

// Forwards to the descriptor's stream and tells how much it has brought.
class WatchedIo : public gmtls::StreamIo {
 public:
  explicit WatchedIo(int fd) : fd_io(fd) {}
  long Read(uint8_t* buf, size_t len) override {
    // Done before the lock is taken: this call can block, and holding the mutex would keep WaitFor
    // from seeing the count or giving up in time.
    const long n = fd_io.Read(buf, len);
    std::lock_guard<std::mutex> lock(mu);
    // Counts calls that bring no bytes as well, so the read that finds the end of the stream is
    // one of them.
    ++reads;
    if (n > 0) got += static_cast<size_t>(n);
    changed.notify_all();
    return n;
  }
  long Write(const uint8_t* buf, size_t len) override { return fd_io.Write(buf, len); }
  // Lets the record layer ask about the deadline without a read of the descriptor, which matters
  // when the next record is already in its buffer.
  bool Expired() override { return fd_io.Expired(); }
  // Waits (10 s at most) until `bytes` have been read.
  bool WaitFor(size_t bytes) {
    std::unique_lock<std::mutex> lock(mu);
    // The condition is tested before waiting, so bytes that came earlier are not missed and a wait
    // for 0 returns at once. False means that the time ran out.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return got >= bytes; });
  }

  // Open to the test, which sets the deadline on it and asks it afterwards whether the time ran
  // out.
  gmtls::FdStreamIo fd_io;
  std::mutex mu;
  std::condition_variable changed;
  // Written by the reading thread under the mutex. The test looks at the counters without it only
  // after joining that thread.
  size_t got = 0;
  size_t reads = 0;
};

// Three records: 100 bytes, 3000 bytes, 1 byte.
std::vector<uint8_t> ThreeRecords(std::vector<std::vector<uint8_t>>* bodies) {
  // No keys are set, so the records are plaintext and their sizes are known: 5 bytes of header and
  // the body.
  MemIo out;
  gmtls::RecordLayer writer(&out);
  writer.SetVersion(0x0101, true);
  *bodies = {Filled(100, 3), Filled(3000, 5), Filled(1, 9)};
  for (const auto& b : *bodies) EXPECT_EQ(writer.Write(gmtls::kContentHandshake, b.data(), b.size()), RecordStatus::kOk);
  return out.out;
}

class RecordStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RecordStreamTest, ReadsAsTheBytesCome) {
  const StreamCase& c = GetParam();
  std::vector<std::vector<uint8_t>> bodies;
  const std::vector<uint8_t> stream = ThreeRecords(&bodies);
  // SIZE_MAX becomes the length of the stream, 3116.
  const size_t send_len = std::min(c.send_len, stream.size());
  int fds[2];
  if (c.pipe) {
    ASSERT_EQ(::pipe(fds), 0);
  } else {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
  // The first descriptor has to be the reading one, since a pipe runs one way only. For a socket
  // pair the choice makes no difference.
  const int read_fd = fds[0];
  int write_fd = fds[1];
  WatchedIo io(read_fd);
  // Taken before the deadline is set, so the time measured at the end covers the whole wait.
  const auto started = std::chrono::steady_clock::now();
  // A clock moved by hand, in milliseconds, that stands still until the reading thread moves it.
  // It makes the deadline pass at a known point between two reads.
  std::atomic<int64_t> driven_now{1000};
  switch (c.deadline) {
    case Deadline::kNone:
      break;
    case Deadline::kSteadyLong:
      // Deadlines are absolute, in milliseconds of the steady clock, so the allowance is added to
      // the current count. They are set before the reading thread starts.
      io.fd_io.SetDeadline(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                                   .count() +
                               60000,
                           nullptr);
      break;
    case Deadline::kSteadyShort:
      io.fd_io.SetDeadline(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                                   .count() +
                               50,
                           nullptr);
      break;
    case Deadline::kDrivenExpiresAfterFirst:
      // The hand-moved clock starts at 1000, short of this 2000.
      io.fd_io.SetDeadline(2000, [&driven_now] { return driven_now.load(); });
      break;
  }
  gmtls::RecordLayer reader(&io);
  reader.SetVersion(0x0101, true);
  std::vector<RecordStatus> got;
  std::vector<std::vector<uint8_t>> data;
  int last_reason = 0;
  // Reads on a thread of its own, because each piece is written only after the one before it has
  // been taken.
  std::thread reading([&] {
    gmtls::ErrClearError();
    for (size_t i = 0; i < c.expect.size(); ++i) {
      gmtls::Record rec;
      const RecordStatus st = reader.Read(&rec);
      got.push_back(st);
      data.push_back(rec.data);
      // Fetched on the thread that made the read and cleared after each one, so what remains at
      // the end belongs to the last read.
      last_reason = gmtls::ErrGetReason(gmtls::ErrGetError());
      gmtls::ErrClearError();
      // The clock now equals the deadline, and equal already counts as expired. The next read must
      // fail although its record is in the buffer.
      if (c.deadline == Deadline::kDrivenExpiresAfterFirst && i == 0) driven_now = 2000;
      // An early failure leaves fewer statuses than expected, which the comparison after the join
      // reports.
      if (st != RecordStatus::kOk) break;
    }
  });
  size_t sent = 0;
  for (size_t cut : c.cuts) {
    // A cut of 0 means the end of the stream, and send_len limits it. With 108 the piece holds the
    // first record's 105 bytes and 3 bytes of the second header; with 2000 it ends inside the
    // second body.
    const size_t end = std::min(cut == 0 ? stream.size() : cut, send_len);
    if (end <= sent) continue;
    // Each piece once the reader has all before it: a record crosses reads.
    EXPECT_TRUE(io.WaitFor(sent)) << c.what;
    ASSERT_EQ(::write(write_fd, stream.data() + sent, end - sent), static_cast<ssize_t>(end - sent)) << c.what;
    sent = end;
  }
  if (c.close) {
    // The bytes have been taken before the end closes, so the end is found by a separate read and
    // the read counts below hold.
    EXPECT_TRUE(io.WaitFor(sent)) << c.what;
    ::close(write_fd);
    // Marks the end as closed, so that it is not closed again after the join.
    write_fd = -1;
  }
  // The statuses, bodies and reason are shared with the thread without a lock and may be looked at
  // only from here on.
  reading.join();
  const auto took = std::chrono::steady_clock::now() - started;
  if (write_fd >= 0) ::close(write_fd);
  ::close(read_fd);

  EXPECT_EQ(got, c.expect) << c.what;
  // There can be more reads than bodies: the fourth status of a full run is the end of the stream.
  for (size_t i = 0; i < got.size() && i < bodies.size(); ++i) {
    if (got[i] == RecordStatus::kOk) {
      EXPECT_EQ(data[i], bodies[i]) << c.what << " record " << i;
    }
  }
  EXPECT_EQ(last_reason, c.last_reason) << c.what;
  // A long deadline that never passes must leave the mark unset, just as having none does.
  const bool timed_out = c.deadline == Deadline::kSteadyShort || c.deadline == Deadline::kDrivenExpiresAfterFirst;
  EXPECT_EQ(io.fd_io.timed_out(), timed_out) << c.what;
  if (c.deadline == Deadline::kSteadyShort) {
    // The deadline is in whole milliseconds of the steady clock: 50 from a
    // count that may have been nearly one further on.
    EXPECT_GE(took, std::chrono::milliseconds(49)) << c.what;
  }
  if (c.max_reads != 0) {
    EXPECT_LE(io.reads, c.max_reads) << c.what;
  }
  // Seven pieces sent one after the other need seven reads, and the end one more: at least 8. The
  // pipe's four pieces make it 5. The stream sent in one piece takes exactly 2, with a maximum of
  // the same value.
  EXPECT_GE(io.reads, c.min_reads) << c.what;
}

// Three records and then a clean end, shared by the cases that send the whole stream and close.
const std::vector<RecordStatus> kThreeThenEnd = {RecordStatus::kOk, RecordStatus::kOk, RecordStatus::kOk,
                                                 RecordStatus::kEof};
// The stream's records end at 105, 3110 and 3116.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStreamTest,
    ::testing::Values(
        StreamCase{"records cut across reads", false, Deadline::kNone, {3, 50, 105, 107, 2000, 3112, 0}, SIZE_MAX,
                   true, kThreeThenEnd, 0, 0, 8},
        StreamCase{"records cut across reads, under a deadline", false, Deadline::kSteadyLong,
                   {3, 50, 105, 107, 2000, 3112, 0}, SIZE_MAX, true, kThreeThenEnd, 0, 0, 8},
        StreamCase{"records cut across reads of a pipe, under a deadline", true, Deadline::kSteadyLong,
                   {3, 50, 2000, 0}, SIZE_MAX, true, kThreeThenEnd, 0, 0, 5},
        StreamCase{"three records in one read", false, Deadline::kNone, {0}, SIZE_MAX, true, kThreeThenEnd, 0, 2, 2},
        StreamCase{"three records in one read, under a deadline", false, Deadline::kSteadyLong, {0}, SIZE_MAX, true,
                   kThreeThenEnd, 0, 2, 2},
        StreamCase{"a deadline passes while nothing comes", false, Deadline::kSteadyShort, {}, 0, false,
                   {RecordStatus::kIoError}, 0, 0, 0},
        StreamCase{"a deadline passes while a record is half there", false, Deadline::kSteadyShort, {60}, SIZE_MAX,
                   false, {RecordStatus::kIoError}, 0, 0, 1},
        StreamCase{"a deadline passes with the next records read ahead", false, Deadline::kDrivenExpiresAfterFirst,
                   {0}, SIZE_MAX, false, {RecordStatus::kOk, RecordStatus::kIoError}, 0, 1, 1},
        StreamCase{"the peer closes before a record", false, Deadline::kSteadyLong, {}, 0, true,
                   {RecordStatus::kEof}, 0, 1, 1},
        StreamCase{"the peer closes inside a header", false, Deadline::kNone, {0}, 108, true,
                   {RecordStatus::kOk, RecordStatus::kIoError}, gmtls::SSL_R_LENGTH_TOO_SHORT, 0, 2},
        StreamCase{"the peer closes inside a fragment, under a deadline", false, Deadline::kSteadyLong, {0}, 2000,
                   true, {RecordStatus::kOk, RecordStatus::kIoError}, gmtls::SSL_R_LENGTH_TOO_SHORT, 0, 2},
        StreamCase{"the pipe's writer closes inside a fragment", true, Deadline::kNone, {0}, 2000, true,
                   {RecordStatus::kOk, RecordStatus::kIoError}, gmtls::SSL_R_LENGTH_TOO_SHORT, 0, 2}));

TEST(RecordVersionTest, FirstFlightTakesAnyTlsVersionThenOnlyTheFixedOne) {
  MemIo in;
  // Three handshake records of one byte with the versions 0x0301, 0x0101 and 0x7f01. SetVersion is
  // not called on this reader, so the first two pass although they differ.
  in.in = {22, 3, 1, 0, 1, 9, 22, 1, 1, 0, 1, 9, 22, 0x7f, 1, 0, 1, 9};
  gmtls::RecordLayer reader(&in);
  gmtls::Record rec;
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);  // 0x0301
  // The record reports the version from its own header.
  EXPECT_EQ(rec.version, 0x0301);
  ASSERT_EQ(reader.Read(&rec), RecordStatus::kOk);  // 0x0101
  EXPECT_EQ(reader.Read(&rec), RecordStatus::kFatal);  // 0x7f01
  EXPECT_EQ(reader.alert(), gmtls::kAlertProtocolVersion);
  gmtls::ErrClearError();
}

// Bad padding and bad MAC take the same time: the medians of interleaved
// batches differ by less than a generous bound (the tight figure is the
// benchmark's). The bad-MAC record has the longest valid padding, so that
// an opening that skipped the MAC on a bad padding would show.
TEST(RecordTimingTest, BadPaddingAndBadMacTakeTheSameTime) {
  HandRecord pad_rec = Hand(255);
  pad_rec.spoil_pad = true;
  HandRecord mac_rec = Hand(255);
  mac_rec.spoil_mac = true;
  // 736 bytes of data, 32 of MAC, 255 of padding and the length byte make 1024, the same for both
  // records. Equal sizes are needed for the times to be comparable.
  const std::vector<uint8_t> data = Filled(1024 - 32 - 256, 4);  // 1024-byte inner part
  const std::vector<uint8_t> bad_pad = BuildRecord(pad_rec, data);
  const std::vector<uint8_t> bad_mac = BuildRecord(mac_rec, data);
  ASSERT_EQ(bad_pad.size(), bad_mac.size());
  auto cipher = gmtls::RecordCipher::Create(Suite(gmtls::GMSSL_CK_ECC_SM4_SM3), kMacKey.data(), 32, kKey.data(), 16);
  ASSERT_NE(cipher, nullptr);

  constexpr int kBatches = 100;
  constexpr int kPerBatch = 100;  // 10,000 records of each kind
  std::vector<uint8_t> buf(bad_pad.size());
  auto time_batch = [&](const std::vector<uint8_t>& rec) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) {
      // Open gets a writable buffer, so each call starts from a fresh copy, without the 5-byte
      // header. The copying is in the measured time but costs the same for both kinds.
      std::memcpy(buf.data(), rec.data() + 5, rec.size() - 5);
      size_t plain = 0;
      // The lambda returns a value, which rules out ASSERT here; the failure is recorded and the
      // batch goes on.
      if (cipher->Open(0, 23, 0x0101, buf.data(), rec.size() - 5, &plain)) ADD_FAILURE() << "opened";
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<double> t_pad, t_mac;
  for (int b = 0; b < kBatches; ++b) {
    // The order changes with each batch, so that neither kind gains from running second and a slow
    // drift of the machine falls on both.
    if (b % 2) {
      t_pad.push_back(time_batch(bad_pad));
      t_mac.push_back(time_batch(bad_mac));
    } else {
      t_mac.push_back(time_batch(bad_mac));
      t_pad.push_back(time_batch(bad_pad));
    }
  }
  auto median = [](std::vector<double> v) {
    // Works on a copy, since nth_element reorders its input. Of 100 batches this takes the value
    // at index 50, which a few disturbed batches hardly move.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double m_pad = median(t_pad);
  const double m_mac = median(t_mac);
  // The larger over the smaller, so it is at least 1 and a gap in either direction counts.
  const double ratio = m_pad > m_mac ? m_pad / m_mac : m_mac / m_pad;
  RecordProperty("median_ratio", std::to_string(ratio));
  EXPECT_LT(ratio, 1.25) << "bad padding " << m_pad << " s vs bad MAC " << m_mac << " s per batch";
}

}  // namespace gmtls_rec_layer_test
