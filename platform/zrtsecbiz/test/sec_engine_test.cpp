// The engines as engines of the TLS library's engine interface: a
// secure-key engine loaded from its shared object (the tests' own,
// libqvseckey.so) through the dynamic engine (SO_PATH, LOAD), added to the
// TLS library's list, the default for every method but random numbers, and
// bound to the strong random source until it is released; our in-process
// token where no shared object is there, in that list from then on.

#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "sec_token_fixture.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zrtsec_test {
namespace {

using namespace zrtsec_internal;

using SecEngineTest = SecLibTest;

// The draws of the test engine's random method so far.
long RandCalls() {
  long calls = -1;
  SecEngine* engine = SecState().key_engine;
  if (engine == nullptr || engine->Command("RAND_CALLS", 0, nullptr, &calls) != 1) return -1;
  return calls;
}

// The id of the engine a method table names as the default, "" for none
// (the reference that the look-up takes is given back).
std::string IdOf(ENGINE* functional) {
  if (functional == nullptr) return "";
  const std::string id = ENGINE_get_id(functional);
  const std::string name = ENGINE_get_name(functional);
  ENGINE_finish(functional);
  return id + "/" + name;
}

TEST_F(SecEngineTest, KeyEngineFromItsSharedObjectThroughTheDynamicEngine) {
  struct stat st {};
  ASSERT_EQ(::stat(ZRTSECBIZ_TEST_ENGINE, &st), 0) << ZRTSECBIZ_TEST_ENGINE;
  // Not an engine the TLS library knows: the dynamic engine loads the
  // shared object named (SO_PATH), which binds itself as "qvseckey".
  SecEngine* engine = nullptr;
  ASSERT_EQ(SecLoadEngine(ZRTSECBIZ_TEST_ENGINE, &engine), 0) << AllLines();
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine->Id(), "qvseckey");
  EXPECT_EQ(CountLogged("Engine loaded OK: "), 1u) << AllLines();  // not known before
  EXPECT_FALSE(Logged("RAND_strong_set_engine failed")) << AllLines();
  EXPECT_FALSE(Logged("[80100")) << AllLines();

  // Added to the list, the default for its digest and not for random numbers.
  ENGINE* listed = ENGINE_by_id("qvseckey");
  ASSERT_NE(listed, nullptr);
  EXPECT_STREQ(ENGINE_get_name(listed), "tiny test engine");
  ENGINE_free(listed);
  EXPECT_EQ(IdOf(ENGINE_get_digest_engine(NID_md4)), "qvseckey/tiny test engine");
  EXPECT_EQ(IdOf(ENGINE_get_default_RAND()), "");

  // The library's secure key from now on: opened through its commands and
  // records, the serial number that GET_DEVINFO gives.
  SecState().key_engine = engine;
  ASSERT_EQ(ZrtSecOpenSecureKeyEx("ccore", nullptr), 0) << AllLines();
  EXPECT_TRUE(Logged("Secure Key opened OK"));
  char serial[64] = {};
  ASSERT_EQ(ZrtSecGetKeySerialNumber(serial, sizeof serial), 0) << AllLines();
  EXPECT_STREQ(serial, "TINY-0001");

  // The strong random source draws from the engine; the ordinary one does not.
  const long before = RandCalls();
  ASSERT_GE(before, 0);
  EXPECT_EQ(ZrtSecRandomSelfTest(), 0);
  EXPECT_EQ(ZrtSecRandomSampleTest(3, 0), 0);
  const long after = RandCalls();
  EXPECT_GE(after, before + 21) << "one draw for the self-test, 20 groups for the sample test";
  unsigned char bytes[16];
  ASSERT_EQ(RAND_bytes(bytes, sizeof bytes), 1);
  EXPECT_EQ(RandCalls(), after);

  // Released: the strong source is the TLS library's own again.
  ENGINE* e = ENGINE_by_id("qvseckey");
  ASSERT_NE(e, nullptr);
  ClearLogs();
  EXPECT_EQ(ZrtSecBizFinish(), 0);
  EXPECT_TRUE(Logged("Secure Key closed OK"));
  EXPECT_TRUE(Logged("Engine unloaded: qvseckey"));
  EXPECT_EQ(ZrtSecRandomSelfTest(), 0);
  long calls = -1;
  ASSERT_EQ(ENGINE_ctrl_cmd(e, "RAND_CALLS", 0, &calls, nullptr, 0), 1);
  EXPECT_EQ(calls, after);
  ENGINE_free(e);
}

// Without a shared object of its id, our token: an engine of the TLS
// library from then on, found by id the next time.
TEST_F(SecEngineTest, OurTokenWhereNoSharedObjectIsThere) {
  ENGINE* before = ENGINE_by_id("qvseckey");
  EXPECT_EQ(before, nullptr);
  ENGINE_free(before);
  ASSERT_EQ(InitAndOpenToken(), 0) << AllLines();
  EXPECT_EQ(CountLogged("Engine loaded OK: qvseckey"), 2u) << AllLines();
  EXPECT_TRUE(Logged("RAND_strong_set_engine failed, we will use default random method"));  // no random method
  EXPECT_FALSE(Logged("[80100")) << AllLines();
  EXPECT_EQ(SecState().strong_rand_engine, nullptr);
  EXPECT_EQ(ZrtSecRandomSelfTest(), 0);
  ENGINE* listed = ENGINE_by_id("qvseckey");
  ASSERT_NE(listed, nullptr);
  EXPECT_STREQ(ENGINE_get_id(listed), "qvseckey");
  ENGINE_free(listed);
  ERR_clear_error();
}

TEST_F(SecEngineTest, AnIdWithoutEngineOrSharedObjectFailsToLoad) {
  SecEngine* engine = nullptr;
  EXPECT_EQ(SecLoadEngine("qvsechsm", &engine), static_cast<int32_t>(ZRTSEC_ERR_ENGINE_LOAD));
  EXPECT_EQ(engine, nullptr);
  EXPECT_TRUE(Logged("[801000d]ENGINE_ctrl_cmd_string:LOAD, reason: ")) << AllLines();
  EXPECT_FALSE(SecState().seckey_mode);
}

}  // namespace
}  // namespace zrtsec_test
