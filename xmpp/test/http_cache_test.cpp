// The stream cache in front of a pool: open connections given back are
// handed out again for the same remote only; closed ones, ones that end or
// get bytes while they wait, and every waiting one at the cache's end go
// back to the pool.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_streams.h"
#include "talk/http/http.h"
#include "xmppengine/stream.h"
#include "xmppengine/thread.h"
#include "zur/clock.h"

namespace http_cache_test {

using namespace http_test;

class HttpCacheTest : public ::testing::Test {
 protected:
  ZurManualClock clock_;
  talk_base::Thread thread_;
  PairPool pool_{&thread_};
};

TEST_F(HttpCacheTest, OpenConnectionsAreHandedOutAgainPerRemote) {
  talk_base::StreamCache cache(&pool_);
  int error = -1;
  StreamInterface* a = cache.RequestConnectedStream("bob:0", &error);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(error, 0);
  cache.ReturnConnectedStream(a);
  EXPECT_TRUE(pool_.returned.empty());

  StreamInterface* b = cache.RequestConnectedStream("carol:0", &error);  // another remote: the pool's
  EXPECT_NE(b, a);
  EXPECT_EQ(pool_.requests, 2);
  EXPECT_EQ(cache.RequestConnectedStream("bob:0", &error), a);
  EXPECT_EQ(pool_.requests, 2);
  // In use: the next request for bob gets a new connection.
  StreamInterface* c = cache.RequestConnectedStream("bob:0", &error);
  EXPECT_NE(c, a);
  EXPECT_EQ(pool_.requests, 3);

  // A closed one goes back to the pool at once.
  c->Close();
  cache.ReturnConnectedStream(c);
  ASSERT_EQ(pool_.returned.size(), 1u);
  EXPECT_EQ(pool_.returned[0], c);

  // No stream from the pool: none from the cache either.
  pool_.refuse = true;
  EXPECT_EQ(cache.RequestConnectedStream("dave:0", &error), nullptr);
  EXPECT_EQ(error, -1);
  pool_.refuse = false;

  cache.ReturnConnectedStream(a);
  cache.ReturnConnectedStream(b);
  EXPECT_EQ(pool_.returned.size(), 1u);
}

TEST_F(HttpCacheTest, WaitingConnectionsThatEndOrTalkGoBack) {
  struct Case {
    const char* name;
    bool peer_closes;
    bool peer_writes;
    bool given_back;
  };
  const Case cases[] = {{"peer closes", true, false, true},
                        {"unasked bytes", false, true, true},
                        {"quiet", false, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PairPool pool(&thread_);
    talk_base::StreamCache cache(&pool);
    int error = 0;
    StreamInterface* s = cache.RequestConnectedStream("bob:0", &error);
    ASSERT_NE(s, nullptr);
    cache.ReturnConnectedStream(s);
    StreamInterface* peer = pool.peers[0].get();
    if (k.peer_writes) {
      size_t n = 0;
      ASSERT_EQ(peer->Write("x", 1, &n, &error), talk_base::SR_SUCCESS);
    }
    if (k.peer_closes) peer->Close();
    PumpIdle(&thread_);
    EXPECT_EQ(pool.returned.size(), k.given_back ? 1u : 0u);
    if (k.given_back) {
      EXPECT_EQ(s->GetState(), talk_base::SS_CLOSED);
      EXPECT_NE(cache.RequestConnectedStream("bob:0", &error), s);
      EXPECT_EQ(pool.requests, 2);
    } else {
      EXPECT_EQ(cache.RequestConnectedStream("bob:0", &error), s);
      cache.ReturnConnectedStream(s);
    }
  }
}

TEST_F(HttpCacheTest, EndOfTheCacheGivesWaitingConnectionsBack) {
  StreamInterface* a = nullptr;
  StreamInterface* b = nullptr;
  {
    talk_base::StreamCache cache(&pool_);
    int error = 0;
    a = cache.RequestConnectedStream("bob:0", &error);
    b = cache.RequestConnectedStream("carol:0", &error);
    cache.ReturnConnectedStream(a);
    cache.ReturnConnectedStream(b);
    EXPECT_TRUE(pool_.returned.empty());
  }
  ASSERT_EQ(pool_.returned.size(), 2u);
  EXPECT_TRUE((pool_.returned[0] == a && pool_.returned[1] == b) || (pool_.returned[0] == b && pool_.returned[1] == a));
  // Events after the cache went reach nobody.
  pool_.peers[0]->Close();
  PumpIdle(&thread_);
  EXPECT_EQ(pool_.returned.size(), 2u);
}

}  // namespace http_cache_test
