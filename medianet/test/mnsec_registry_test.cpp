// The registries of media security: which configurations find an
// implementation, which are refused and with what code, objects in use, the
// key objects' read-back and the dynamic key's rekey rules, and the dumps,
// which never show key bytes.

#include <gtest/gtest.h>

#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"

namespace mnsec_registry_test {

using namespace mnsec_util;

// Drives the media-security registries through their C calls: a config goes in, and the test
// checks whether an object comes back and which code each later call returns. Algorithm, key and
// packet-protection objects are made from tables of accepted and refused rows, then put through
// reference counts, length limits, read-back and dumps. The dynamic-key tests plug in the App
// callbacks through DynamicKey, with a packet's layer_ts serving as the clock. The registries
// outlive a single test, so a record registered by one test stays registered for the rest of the
// process.
class MnsecRegistry : public Started {};

TEST_F(MnsecRegistry, AlgorithmObjectsExistForEveryImplementedType) {
  struct Case {
    u8 type;
    bool made;
  };
  // The last two rows probe beyond the known types: 9 is one past HMAC_SM3, which is 8, and 255 is
  // the largest value a u8 can hold.
  const Case cases[] = {
      {MNET_CRYPT_ALGORITHM_NULL, false},     {MNET_CRYPT_ALGORITHM_AES_CBC, true},
      {MNET_CRYPT_ALGORITHM_AES_CM, true},    {MNET_CRYPT_ALGORITHM_AES_GCM, true},
      {MNET_CRYPT_ALGORITHM_AES_ICM, true},   {MNET_CRYPT_ALGORITHM_SM4_CM, true},
      {MNET_CRYPT_ALGORITHM_SM1_CM, false},  // no implementation exists
      {MNET_CRYPT_ALGORITHM_HMAC_SHA1, true}, {MNET_CRYPT_ALGORITHM_HMAC_SM3, true},
      {9, false},                             {255, false},
  };
  for (const Case& c : cases) {
    Algo a = MakeAlgo(c.type);
    EXPECT_EQ(a != nullptr, c.made) << int(c.type);
    if (a) {
      u8 type = 0;
      EXPECT_EQ(sec_algo_get_type(a.get(), &type), 0);
      EXPECT_EQ(type, c.type);
    }
  }
  EXPECT_EQ(sec_algo_create_instance(nullptr), nullptr);
}

TEST_F(MnsecRegistry, KeyObjectsByTypeAndLength) {
  // Longer than the longest length in the table (257), so even the refused row describes memory
  // that exists.
  u8 bytes[300] = {1, 2, 3};
  struct Case {
    u8 type;
    bool with_bytes;
    u16 len;
    u8 mode;
    bool made;
  };
  // Lengths are tried on both sides of the limit: 256 is accepted, 257 refused. Missing bytes are
  // refused even for the NULL type, while a dynamic key is made without bytes and here also
  // without callbacks.
  const Case cases[] = {
      {MNET_CRYPT_KEY_NULL, true, 16, 0, true},     {MNET_CRYPT_KEY_STATIC, true, 16, 0, true},
      {MNET_CRYPT_KEY_STATIC, true, 256, 0, true},  {MNET_CRYPT_KEY_STATIC, true, 257, 0, false},
      {MNET_CRYPT_KEY_NULL, false, 16, 0, false},   {MNET_CRYPT_KEY_STATIC, false, 16, 0, false},
      {MNET_CRYPT_KEY_DYNAMIC, false, 16, MNET_REKEY_MODE_BY_ID, true},
      {MNET_CRYPT_KEY_DYNAMIC, false, 16, MNET_REKEY_MODE_BY_SN, false},  // by sequence number: not supported
      {MNET_CRYPT_KEY_DTLS, true, 16, 0, false},    {7, true, 16, 0, false},
  };
  for (const Case& c : cases) {
    mnet_crypt_key_cfg_t cfg{};
    cfg.key_type = c.type;
    cfg.key_len = c.len;
    cfg.key = c.with_bytes ? bytes : nullptr;
    cfg.mode = c.mode;
    // Within the id length limit of 128, so the id is not what gets a dynamic row refused.
    cfg.idLen = 4;
    Key k(sec_key_create_instance(&cfg));
    EXPECT_EQ(k != nullptr, c.made) << int(c.type) << " " << c.len;
  }
  EXPECT_EQ(sec_key_create_instance(nullptr), nullptr);
}

TEST_F(MnsecRegistry, PacketProtectionByPacketType) {
  Bytes key(30, 7);
  struct Case {
    u8 pkt_type;
    u8 cip;
    u8 auth;
    u16 tag;
    bool made;
  };
  // Tags are given in bits. With AES_CM and HMAC_SHA1 a tag of 80 is accepted and 64 is refused.
  // SM4_CM with HMAC_SM3 is refused for SRTP although both algorithms exist as objects of their
  // own.
  const Case cases[] = {
      {MNET_CRYPT_PKT_NULL, 0, 0, 0, false},
      {MNET_CRYPT_PKT_H235, MNET_CRYPT_ALGORITHM_AES_CBC, 0, 0, true},
      {MNET_CRYPT_PKT_SRTP, MNET_CRYPT_ALGORITHM_AES_CM, MNET_CRYPT_ALGORITHM_HMAC_SHA1, 80, true},
      {MNET_CRYPT_PKT_SRTP, MNET_CRYPT_ALGORITHM_AES_ICM, MNET_CRYPT_ALGORITHM_HMAC_SHA1, 32, true},
      {MNET_CRYPT_PKT_SRTP, MNET_CRYPT_ALGORITHM_AES_GCM, 0, 128, true},
      {MNET_CRYPT_PKT_SRTP, MNET_CRYPT_ALGORITHM_SM4_CM, MNET_CRYPT_ALGORITHM_HMAC_SM3, 80, false},
      {MNET_CRYPT_PKT_SRTP, MNET_CRYPT_ALGORITHM_AES_CM, MNET_CRYPT_ALGORITHM_HMAC_SHA1, 64, false},
      {MNET_CRYPT_PKT_DTLS, 0, 0, 0, false},
      {4, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    mnet_crypt_cfg_t cfg{};
    cfg.init = TRUE;
    cfg.send = TRUE;
    cfg.rtp.pkt_type = c.pkt_type;
    cfg.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
    cfg.rtp.key.key = key.data();
    // Key and salt together: 16 + 12 = 28 bytes for AES-128-GCM, 16 + 14 = 30 for the counter-mode
    // suites.
    cfg.rtp.key.key_len = static_cast<u16>(c.cip == MNET_CRYPT_ALGORITHM_AES_GCM ? 28 : 30);
    cfg.rtp.cip_algo.algo_type = c.cip;
    cfg.rtp.auth_algo.algo_type = c.auth;
    cfg.rtp.auth_tag_len = c.tag;
    // Copied only once the RTP half is complete; a field set on cfg.rtp after this line would be
    // missing from RTCP.
    cfg.rtcp = cfg.rtp;
    SecPkt sp(sec_pkt_create_instance(&cfg));
    EXPECT_EQ(sp != nullptr, c.made) << int(c.pkt_type) << "/" << int(c.cip);
    if (sp) {
      u8 type = 0;
      EXPECT_EQ(sec_pkt_get_type(sp.get(), &type), 0);
      EXPECT_EQ(type, c.pkt_type);
    }
  }
  // SRTP keys re-keyed by id are declined.
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_SRTP;
  cfg.rtp.key.key_type = MNET_CRYPT_KEY_DYNAMIC;
  cfg.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  cfg.rtp.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  EXPECT_EQ(sec_pkt_create_instance(&cfg), nullptr);
  EXPECT_EQ(sec_pkt_create_instance(nullptr), nullptr);
}

TEST_F(MnsecRegistry, RegistrationRulesAndObjectsInUse) {
  // A record without create or destroy is refused, for both registries
  // that need them.
  static mnet_sec_algo_t bare_algo{};
  static mnet_sec_pkt_t bare_pkt{};
  // Both records are zero-filled, so their create and destroy pointers are null; the answer is the
  // same -3 that a null record gets.
  EXPECT_EQ(sec_algo_register_impl(&bare_algo), -3);
  EXPECT_EQ(sec_pkt_register_impl(&bare_pkt), -3);
  EXPECT_EQ(sec_algo_register_impl(nullptr), -3);

  // An object whose reference count is held is not destroyed and stays
  // usable.
  Algo a = MakeAlgo(MNET_CRYPT_ALGORITHM_HMAC_SHA1);
  ASSERT_NE(a, nullptr);
  // Plays the part of a second user of the object. The count has to be lowered again before the
  // handle is done with, because destroy answers -8 for as long as it is raised.
  __atomic_add_fetch(&a->head.ref, 1u, __ATOMIC_ACQ_REL);
  EXPECT_EQ(sec_algo_destroy_instance(a.get()), -8);
  Key k = StaticKey(Bytes(20, 1));
  Pkt p = MakePkt(Rtp(1, 2, 3, 20));
  // The order matters: decrypt works on the packet as encrypt left it, with the same key.
  EXPECT_EQ(sec_algo_encrypt(a.get(), k.get(), p.get()), 0);
  EXPECT_EQ(sec_algo_decrypt(a.get(), k.get(), p.get()), 0);
  __atomic_sub_fetch(&a->head.ref, 1u, __ATOMIC_ACQ_REL);

  __atomic_add_fetch(&k->head.ref, 1u, __ATOMIC_ACQ_REL);
  EXPECT_EQ(sec_key_destroy_instance(k.get()), -8);
  __atomic_sub_fetch(&k->head.ref, 1u, __ATOMIC_ACQ_REL);
  EXPECT_EQ(sec_algo_destroy_instance(nullptr), -3);
  EXPECT_EQ(sec_key_destroy_instance(nullptr), -3);
  EXPECT_EQ(sec_pkt_destroy_instance(nullptr), -3);
}

TEST_F(MnsecRegistry, AMissingOperationAnswersMinusTwo) {
  // A packet protection whose record leaves the RTCP operations out.
  static mnet_sec_pkt_t record{};
  // A static initializer runs once per process, so repeating the test in the same process does not
  // register the record a second time, which would answer -9.
  static const bool registered = [] {
    record.head.lock = mnet_os_rwlock_create();
    record.head.name = "TEST_RTP_ONLY";
    record.head.type = 200;
    record.head.ref = 1;
    // The type is read from the object's own head, so it must be filled in before create is called
    // for the answer to be 0.
    record.ops.create = [](mnet_sec_pkt_t* sp, mnet_crypt_cfg_t*) -> s32 { return sp->head.type == 200 ? 0 : -6; };
    record.ops.destroy = [](mnet_sec_pkt_t*) -> s32 { return 0; };
    // The one packet operation that is set; unprotect and both RTCP operations stay null, and
    // calling them gives -2 below.
    record.ops.protect = [](mnet_sec_pkt_t*, mnet_sec_key_t*, mnet_sec_algo_t*, mnet_sec_algo_t*, mnet_pkt_t*) -> s32 {
      return 0;
    };
    return sec_pkt_register_impl(&record) == 0;
  }();
  ASSERT_TRUE(registered);
  EXPECT_EQ(sec_pkt_register_impl(&record), -9) << "a record is registered once";
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = 200;
  SecPkt sp(sec_pkt_create_instance(&cfg));
  ASSERT_NE(sp, nullptr);
  Pkt p = MakePkt(Rtp(1, 2, 3, 4));
  // Null key and algorithms get through because this record's protect ignores its arguments; a
  // null object or a null packet is refused with -3.
  EXPECT_EQ(sec_pkt_protect(sp.get(), nullptr, nullptr, nullptr, p.get()), 0);
  EXPECT_EQ(sec_pkt_protect_rtcp(sp.get(), nullptr, nullptr, nullptr, p.get()), -2);
  EXPECT_EQ(sec_pkt_unprotect_rtcp(sp.get(), nullptr, nullptr, nullptr, p.get()), -2);
  EXPECT_EQ(sec_pkt_unprotect(sp.get(), nullptr, nullptr, nullptr, p.get()), -2);
  EXPECT_EQ(sec_pkt_protect(nullptr, nullptr, nullptr, nullptr, p.get()), -3);
  EXPECT_EQ(sec_pkt_protect(sp.get(), nullptr, nullptr, nullptr, nullptr), -3);
}

TEST_F(MnsecRegistry, StaticKeyReadBackAndSetKey) {
  const Bytes secret = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x17, 0x28};
  Key k = StaticKey(secret);
  ASSERT_NE(k, nullptr);
  u8 buf[256];
  // The length goes both ways: buffer capacity in, key length out. The secret has 8 bytes, so a
  // capacity of 4 is refused.
  u16 len = 4;
  EXPECT_EQ(sec_key_get_key(k.get(), buf, &len), -3) << "buffer too small";
  len = sizeof buf;
  ASSERT_EQ(sec_key_get_key(k.get(), buf, &len), 0);
  EXPECT_EQ(Bytes(buf, buf + len), secret);

  Bytes big(257, 9);
  EXPECT_EQ(sec_key_set_key(k.get(), big.data(), 257), -3);
  // The new key may be longer than the one it replaces: the object was created with 8 bytes and
  // now holds 256.
  EXPECT_EQ(sec_key_set_key(k.get(), big.data(), 256), 0);
  mnet_crypt_key_cfg_t cfg{};
  cfg.key = buf;
  // For the read-back, key and key_len describe the caller's buffer. The key now has 256 bytes, so
  // 255 is one too few.
  cfg.key_len = 255;
  EXPECT_EQ(sec_key_get_cfg(k.get(), &cfg), -3);
  cfg.key_len = 256;
  ASSERT_EQ(sec_key_get_cfg(k.get(), &cfg), 0);
  EXPECT_EQ(cfg.key_type, MNET_CRYPT_KEY_STATIC);
  EXPECT_EQ(cfg.key_len, 256);
  EXPECT_EQ(Bytes(buf, buf + 256), Bytes(big.begin(), big.begin() + 256));
  EXPECT_EQ(sec_key_get_key(nullptr, buf, &len), -3);
  EXPECT_EQ(sec_key_set_key(k.get(), nullptr, 1), -3);
}

TEST_F(MnsecRegistry, DumpsShowTypesAndLengthsButNeverKeyBytes) {
  mnettest::LogCapture log("mnsec_dump");
  DumpCapture dumps;
  Key k = StaticKey(Hex("deadbeefcafef00d0123456789abcdef"));
  ASSERT_NE(k, nullptr);
  sec_key_dump(k.get(), "rtp ");
  std::string text = log.Take();
  EXPECT_NE(text.find("rtp key_type=1(MNET_CRYPT_KEY_STATIC) key_len=16"), std::string::npos) << text;
  EXPECT_EQ(text.find("deadbeef"), std::string::npos);
  Algo a = MakeAlgo(MNET_CRYPT_ALGORITHM_AES_GCM);
  sec_algo_dump(a.get(), nullptr);
  EXPECT_NE(log.Take().find("algo_type=3(MNET_CRYPT_ALGORITHM_AES_GCM)"), std::string::npos);
  mnet_crypt_cfg_t cfg{};
  cfg.rtp.pkt_type = MNET_CRYPT_PKT_H235;
  SecPkt sp(sec_pkt_create_instance(&cfg));
  sec_pkt_dump(sp.get(), "> ");
  EXPECT_NE(log.Take().find("> packet type=1(MNET_CRYPT_PKT_H235)"), std::string::npos);
  EXPECT_STREQ(mnet_crypt_pkt_type_name(0), "MNET_CRYPT_UNDEFINED");
  EXPECT_STREQ(mnet_crypt_pkt_type_name(4), "MNET_CRYPT_UNDEFINED");
  EXPECT_STREQ(mnet_crypt_algo_type_name(8), "MNET_CRYPT_ALGORITHM_HMAC_SM3");
  EXPECT_STREQ(mnet_crypt_algo_type_name(9), "MNET_CRYPT_UNDEFINED");
  EXPECT_STREQ(mnet_crypt_rekey_mode_name(2), "MNET_REKEY_MODE_BY_SN");
  EXPECT_STREQ(mnet_crypt_key_type_name(3), "MNET_CRYPT_KEY_DTLS");
}

// ---- dynamic keys --------------------------------------------------------------------

struct App {
  int allocs = 0;
  int finds = 0;
  // Serves as the id and as the first key byte of the next allocation, so each new key can be told
  // from the one before.
  u8 next_id = 1;
  // Zero leaves the lengths alone.
  u16 wrong_len = 0;  // a callback that changes the length
  // Reached as a plain function pointer, with the App passed in ctx. With next_id 1 and lengths 16
  // and 4, the key becomes 1 to 16, the id becomes 1 1 1 1, and next_id moves on to 2.
  static u16 Alloc(void* ctx, u8* key, u16* key_len, u8* id, u16* id_len) {
    auto* app = static_cast<App*>(ctx);
    ++app->allocs;
    for (u16 i = 0; i < *key_len; ++i) key[i] = static_cast<u8>(app->next_id + i);
    for (u16 i = 0; i < *id_len; ++i) id[i] = app->next_id;
    ++app->next_id;
    // Set after the loops, so the buffers are filled by the true lengths and only the reported
    // length is wrong.
    if (app->wrong_len) *id_len = app->wrong_len;
    return 0;
  }
  // Derives the key from the id's first byte, so id 9 gives key bytes 9 to 24. The id length comes
  // by value, which leaves the key length as the only one it can change.
  static u16 Find(void* ctx, u8* key, u16* key_len, u8* id, u16) {
    auto* app = static_cast<App*>(ctx);
    ++app->finds;
    for (u16 i = 0; i < *key_len; ++i) key[i] = static_cast<u8>(id[0] + i);
    if (app->wrong_len) *key_len = app->wrong_len;
    return 0;
  }
};

// The key gets a raw pointer to app, so app must outlive it; the tests declare App first for that
// reason.
Key DynamicKey(App* app, u64 intv, u16 id_len = 4) {
  mnet_crypt_key_cfg_t cfg{};
  cfg.key_type = MNET_CRYPT_KEY_DYNAMIC;
  cfg.key_len = 16;
  cfg.mode = MNET_REKEY_MODE_BY_ID;
  cfg.ctx = app;
  cfg.alloc_cb = &App::Alloc;
  cfg.find_cb = &App::Find;
  cfg.intv = intv;
  // Independent of intv; this value and lenAfterId are recognised again in the read-back and the
  // dump.
  cfg.intv_code = 3;
  cfg.idLen = id_len;
  cfg.lenAfterId = 10;
  return Key(sec_key_create_instance(&cfg));
}

TEST_F(MnsecRegistry, DynamicKeyAllocationKeepsTheKeyForOneInterval) {
  App app;
  Key k = DynamicKey(&app, 1000000);
  ASSERT_NE(k, nullptr);
  Pkt p = MakePkt(Rtp(1, 2, 3, 4));
  u8 key[16], id[4];
  u16 key_len = 16, id_len = 4;
  struct Step {
    u64 ts;
    s32 rc;
    u8 id;
  };
  // The interval runs from the last allocation, not the last call. At 5500000 only 500000 has
  // passed, so the key is kept; at 6000000 exactly 1000000 has passed since 5000000, which is
  // enough. Had the refused call restarted the interval, the third step would be refused too.
  const Step steps[] = {
      {5000000, 0, 1},    // first key
      {5500000, -14, 1},  // within the interval: kept
      {6000000, 0, 2},    // one interval on: new key
      {4000000, 0, 3},    // the clock went back: new key
  };
  for (const Step& s : steps) {
    p->pktz.layer_ts = s.ts;
    EXPECT_EQ(sec_key_rekey_alloc(k.get(), p.get(), key, &key_len, id, &id_len), s.rc) << s.ts;
    // The id buffer is shared by the steps, so after -14 it must still show the id of the key in
    // force.
    EXPECT_EQ(id[0], s.id) << s.ts;
  }
  EXPECT_EQ(app.allocs, 3);
  u16 bad_len = 3;
  EXPECT_EQ(sec_key_rekey_alloc(k.get(), p.get(), key, &key_len, id, &bad_len), -9);
  EXPECT_EQ(sec_key_rekey_alloc(k.get(), nullptr, key, &key_len, id, &id_len), -3);
  // Read-back: the rekey fields and the last id.
  u8 last[4] = {0};
  mnet_crypt_key_cfg_t cfg{};
  // Only an id buffer is supplied; a dynamic key's read-back succeeds with cfg.key null.
  cfg.id = last;
  ASSERT_EQ(sec_key_get_cfg(k.get(), &cfg), 0);
  EXPECT_EQ(cfg.key_type, MNET_CRYPT_KEY_DYNAMIC);
  EXPECT_EQ(cfg.idLen, 4);
  EXPECT_EQ(cfg.lenAfterId, 10);
  EXPECT_EQ(cfg.intv, 1000000u);
  EXPECT_EQ(cfg.intv_code, 3);
  // The id from the third allocation: the two refused calls above did not replace it.
  EXPECT_EQ(last[0], 3);
  // A dynamic key gives no bytes through get_key.
  u8 buf[16] = {0x55};
  u16 len = 16;
  // A result of 0 does not mean bytes were written; the 0x55 marker shows the buffer was left
  // untouched.
  EXPECT_EQ(sec_key_get_key(k.get(), buf, &len), 0);
  EXPECT_EQ(buf[0], 0x55);
}

TEST_F(MnsecRegistry, DynamicKeyLookupSkipsTheSameIdOnlyWithAnInterval) {
  for (u64 intv : {u64{0}, u64{1000}}) {
    App app;
    Key k = DynamicKey(&app, intv);
    ASSERT_NE(k, nullptr);
    Pkt p = MakePkt(Rtp(1, 2, 3, 4));
    u8 key[16];
    u16 key_len = 16;
    u8 id[4] = {9, 9, 9, 9};
    EXPECT_EQ(sec_key_rekey_find(k.get(), p.get(), key, &key_len, id, 4), 0);
    EXPECT_EQ(key[0], 9);
    // The same id again: with interval 1000 the callback is skipped and -14 returned, with
    // interval 0 it is asked a second time.
    EXPECT_EQ(sec_key_rekey_find(k.get(), p.get(), key, &key_len, id, 4), intv ? -14 : 0);
    EXPECT_EQ(app.finds, intv ? 1 : 2);
    // The length is judged before the repeated id, otherwise the run with an interval would answer
    // -14 here.
    EXPECT_EQ(sec_key_rekey_find(k.get(), p.get(), key, &key_len, id, 3), -9);
  }
}

TEST_F(MnsecRegistry, DynamicKeyCallbacksThatChangeLengthsFail) {
  mnettest::LogCapture log("mnsec_dyn");
  App app;
  // Differs from both the id length 4 and the key length 16, so one value upsets both callbacks.
  app.wrong_len = 5;
  Key k = DynamicKey(&app, 0);
  Pkt p = MakePkt(Rtp(1, 2, 3, 4));
  u8 key[16], id[8];
  u16 key_len = 16, id_len = 4;
  EXPECT_EQ(sec_key_rekey_alloc(k.get(), p.get(), key, &key_len, id, &id_len), -1);
  EXPECT_NE(log.Take().find("alloc key by id get different id_len cfg:4, get:5"), std::string::npos);
  // The length is passed by pointer and may have been written, so it is set afresh before the
  // lookup.
  key_len = 16;
  EXPECT_EQ(sec_key_rekey_find(k.get(), p.get(), key, &key_len, id, 4), -1);
  EXPECT_NE(log.Take().find("find key by id get different key_len cfg:16, get:5"), std::string::npos);
  // A key id longer than the kept id buffer is refused at creation.
  EXPECT_EQ(DynamicKey(&app, 0, 129), nullptr);
  EXPECT_NE(DynamicKey(&app, 0, 128), nullptr);
}

TEST_F(MnsecRegistry, DynamicKeyDumpShowsConfigAndLastIdInHex) {
  mnettest::LogCapture log("mnsec_dyndump");
  DumpCapture dumps;
  App app;
  Key k = DynamicKey(&app, 77);
  Pkt p = MakePkt(Rtp(1, 2, 3, 4));
  u8 key[16];
  u16 key_len = 16;
  u8 id[4] = {0xAB, 0x01, 0xFF, 0x00};
  ASSERT_EQ(sec_key_rekey_find(k.get(), p.get(), key, &key_len, id, 4), 0);
  sec_key_dump(k.get(), "");
  const std::string text = log.Take();
  EXPECT_NE(text.find("key_type=2(MNET_CRYPT_KEY_DYNAMIC)"), std::string::npos) << text;
  // The config part prints intv_code (3) under the name intv, while the status part prints the
  // interval itself (77).
  EXPECT_NE(text.find("config(type=1(MNET_REKEY_MODE_BY_ID) intv=3 idLen=4 lenAfterId=10"), std::string::npos);
  // The id is printed byte by byte with two digits each, so 0x01 and 0x00 keep their leading
  // zeros.
  EXPECT_NE(text.find("status(last=1000000 intv=77 id=0xab01ff00)"), std::string::npos) << text;
}

}  // namespace mnsec_registry_test
