// RSA key pairs made ahead on their own thread: where each key handed out
// was made, that each is handed out once and works as a pair, that a caller
// waits for the generation under way only, and that a stop with a
// generation under way neither hangs nor leaves a thread behind.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "mtutils/keyahead.h"
#include "mtutils/mtcrypto.h"
#include "zurtest/threads.h"

namespace keyahead_test {

using MTUTILS::CRsaKeyAhead;
using MTUTILS::TKeyPairOrigin;
using namespace std::chrono_literals;

// Generous: one generation on a busy processor can take seconds.
constexpr auto kGeneration = 60s;

struct KeyPair {
  std::string pub, pri;
};

KeyPair Take(CRsaKeyAhead& keys, TKeyPairOrigin* origin) {
  uint8_t pub[4096], pri[4096];
  uint32_t pubLen = 0, priLen = 0;
  EXPECT_EQ(keys.Take(pub, &pubLen, pri, &priLen, origin), 1);
  return {std::string(reinterpret_cast<char*>(pub), pubLen), std::string(reinterpret_cast<char*>(pri), priLen)};
}

// A secret sealed with the public key opens with the private one.
bool IsAPair(const KeyPair& k) {
  if (k.pub.empty() || k.pri.empty()) return false;
  const std::string secret = "a 32-byte session key, for real!";
  uint8_t sealed[512], opened[512];
  uint32_t sealedLen = sizeof sealed, openedLen = sizeof opened;
  EncRsaCode(reinterpret_cast<const uint8_t*>(k.pub.data()), uint32_t(k.pub.size()),
             reinterpret_cast<const uint8_t*>(secret.data()), uint32_t(secret.size()), sealed, &sealedLen);
  if (sealedLen != 256) return false;  // a 2048-bit key
  DecRsaCode(reinterpret_cast<const uint8_t*>(k.pri.data()), uint32_t(k.pri.size()), sealed, sealedLen, opened,
             &openedLen);
  return std::string(reinterpret_cast<char*>(opened), openedLen) == secret;
}

TEST(RsaKeyAhead, TheKeyTakenWasMadeOnItsOwnThreadBeforeItWasAskedFor) {
  CRsaKeyAhead keys;
  keys.Start();
  ASSERT_TRUE(keys.WaitReady(kGeneration));
  const std::string announced = keys.ReadyPublicKey();
  ASSERT_FALSE(announced.empty());

  TKeyPairOrigin origin;
  const KeyPair k = Take(keys, &origin);
  EXPECT_EQ(k.pub, announced);
  EXPECT_TRUE(IsAPair(k));
  EXPECT_TRUE(origin.readyWhenAsked);
  EXPECT_NE(origin.madeOn, std::this_thread::get_id());
  EXPECT_EQ(origin.madeOn, keys.ThreadId());
  EXPECT_EQ(origin.serial, 1u);
  EXPECT_EQ(keys.LastOrigin().serial, 1u);
}

TEST(RsaKeyAhead, EachKeyIsHandedOutOnceAndACallerWaitsOnlyForTheGenerationUnderWay) {
  CRsaKeyAhead keys;
  keys.Start();
  std::set<std::string> seen;
  for (int i = 1; i <= 3; ++i) {
    // Asked for at once, while the key is (most likely) still being made:
    // the caller waits for that generation, and no second one begins for it.
    ASSERT_TRUE(keys.WaitGenerating(kGeneration));
    TKeyPairOrigin origin;
    const KeyPair k = Take(keys, &origin);
    ASSERT_TRUE(IsAPair(k)) << "key " << i;
    EXPECT_TRUE(seen.insert(k.pub).second) << "key " << i << " was handed out before";
    EXPECT_EQ(origin.madeOn, keys.ThreadId());
    EXPECT_EQ(origin.serial, uint64_t(i));
    // The one taken and the next one, begun at once: never a third.
    EXPECT_LE(keys.Generations(), uint64_t(i) + 1);
  }
  ASSERT_TRUE(keys.WaitReady(kGeneration));
  EXPECT_EQ(keys.Generations(), 4u);
  EXPECT_EQ(seen.count(keys.ReadyPublicKey()), 0u);
}

// Two keys asked for back to back: the second one's generation was asked
// of the thread by the first take and may not have begun yet; it is waited
// for, never made on the caller's thread.
TEST(RsaKeyAhead, AKeyAskedForRightAfterTheLastWaitsForTheThreadsNextGeneration) {
  CRsaKeyAhead keys;
  keys.Start();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(keys.WaitReady(kGeneration));
    TKeyPairOrigin first, second;
    const KeyPair a = Take(keys, &first);
    const KeyPair b = Take(keys, &second);
    EXPECT_EQ(first.madeOn, keys.ThreadId());
    EXPECT_EQ(second.madeOn, keys.ThreadId());
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_TRUE(IsAPair(b));
    EXPECT_NE(a.pub, b.pub);
  }
}

TEST(RsaKeyAhead, WithoutAStartTheCallerMakesTheKeyItself) {
  CRsaKeyAhead keys;
  const size_t threads = zurtest::ThreadCount();
  TKeyPairOrigin origin;
  const KeyPair k = Take(keys, &origin);
  EXPECT_TRUE(IsAPair(k));
  EXPECT_EQ(origin.madeOn, std::this_thread::get_id());
  EXPECT_FALSE(origin.readyWhenAsked);
  EXPECT_EQ(keys.ThreadId(), std::thread::id());
  EXPECT_EQ(zurtest::ThreadCount(), threads);  // no thread of its own was made
}

TEST(RsaKeyAhead, AStopWithAGenerationUnderWayEndsItAndLeavesNoThread) {
  const size_t threads = zurtest::ThreadCount();
  for (int round = 0; round < 3; ++round) {
    auto keys = std::make_unique<CRsaKeyAhead>();
    keys->Start();
    ASSERT_TRUE(keys->WaitGenerating(kGeneration));
    const auto before = std::chrono::steady_clock::now();
    keys.reset();  // stops and joins
    // A prime search of a 2048-bit key is abandoned at its next step.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << "round " << round;
  }

  // Stopped, a key ahead is made again after a new start; until then the
  // caller makes its own.
  CRsaKeyAhead keys;
  keys.Start();
  keys.Stop();
  EXPECT_TRUE(zurtest::WaitThreadCount(threads));
  TKeyPairOrigin origin;
  EXPECT_TRUE(IsAPair(Take(keys, &origin)));
  EXPECT_EQ(origin.madeOn, std::this_thread::get_id());
  keys.Start();
  ASSERT_TRUE(keys.WaitReady(kGeneration));
  EXPECT_TRUE(IsAPair(Take(keys, &origin)));
  EXPECT_NE(origin.madeOn, std::this_thread::get_id());
}

}  // namespace keyahead_test
