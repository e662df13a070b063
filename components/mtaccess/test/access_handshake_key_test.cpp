// The handshake's key pair on the real gateway: made ahead on a thread of
// its own before the session asked, fresh for every handshake, and the one
// whose private half opens the session key of the login that follows.

#include <string>

#include "access_sdk.h"
#include "access_test_util.h"
#include "mtmsg/describe_record.h"
#include "mtutils/keyahead.h"

namespace access_handshake_key_test {

using acctest::GatewayTest;
using acctest::SessionOptions;
using mtapitest::ApiSession;
using namespace std::chrono_literals;

constexpr auto kGeneration = 60s;  // one generation on a busy processor

TEST_F(GatewayTest, TheHandShakeKeyWasMadeOffTheGatewaysTaskBeforeTheSessionAsked) {
  MTUTILS::CRsaKeyAhead& keys = AccessHandshakeKeys();
  // The gateway's start began it: it is made without any session asking.
  ASSERT_TRUE(keys.WaitReady(kGeneration));
  const std::string madeAhead = keys.ReadyPublicKey();
  ASSERT_FALSE(madeAhead.empty());

  ApiSession s(SessionOptions(1, /*wrapKey=*/true));
  ASSERT_TRUE(s.HandShake());
  EXPECT_EQ(s.HandShakeParam()->pk(), madeAhead);
  const MTUTILS::TKeyPairOrigin origin = keys.LastOrigin();
  EXPECT_TRUE(origin.readyWhenAsked);
  EXPECT_EQ(origin.madeOn, keys.ThreadId());
  EXPECT_NE(origin.madeOn, std::thread::id());

  // The private half in the session's slot is that key's: the session key
  // wrapped with pk opens, and the login goes through enciphered.
  mt::TMtcLoginRet ret;
  ASSERT_TRUE(s.Login(&ret)) << DescribeRecord(ret, {.single_line = true});
  EXPECT_TRUE(s.HasSessionKey());
}

TEST_F(GatewayTest, TwoHandShakesInARowGetTwoFreshKeysEachWaitingForOneGenerationOnly) {
  MTUTILS::CRsaKeyAhead& keys = AccessHandshakeKeys();
  ASSERT_TRUE(keys.WaitReady(kGeneration));
  const uint64_t before = keys.Generations();

  // The second asks while the key after the first is still being made: it
  // waits for that generation, not for one of its own.
  ApiSession a(SessionOptions(1, /*wrapKey=*/true));
  ApiSession b(SessionOptions(2, /*wrapKey=*/true));
  ASSERT_TRUE(a.HandShake());
  ASSERT_TRUE(b.HandShake());
  EXPECT_NE(a.HandShakeParam()->pk(), b.HandShakeParam()->pk());
  EXPECT_EQ(keys.LastOrigin().madeOn, keys.ThreadId());
  // The two taken and the one begun after the second: nothing more.
  EXPECT_LE(keys.Generations(), before + 2);
  for (ApiSession* s : {&a, &b}) {
    mt::TMtcLoginRet ret;
    EXPECT_TRUE(s->Login(&ret)) << DescribeRecord(ret, {.single_line = true});
    EXPECT_TRUE(s->HasSessionKey());
  }

  // The same session hand-shaking again gets a key of its own too.
  const std::string first = a.HandShakeParam()->pk();
  ApiSession again(SessionOptions(1, /*wrapKey=*/true));
  ASSERT_TRUE(again.HandShake());
  EXPECT_NE(again.HandShakeParam()->pk(), first);
  EXPECT_NE(again.HandShakeParam()->pk(), b.HandShakeParam()->pk());
  EXPECT_TRUE(again.Login());
}

}  // namespace access_handshake_key_test
