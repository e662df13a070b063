// Posts racing the end and the new start of their destination: many threads
// post while the application quits and starts again (the same object, and
// another object taking the id while the last posts into the old one are
// still finishing). Every post is either written into the mailbox of a
// running application (and then handled, or drained by its end) or refused;
// the posts of one sender arrive in their order; nothing touches a torn-down
// application (the thread sanitizer run of these tests watches for that).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "../src/app_internal.h"
#include "../src/post_internal.h"
#include "app_test_util.h"
#include "zur/pool.h"
#include "zur/post.h"

using namespace apptest;

namespace {

constexpr uint16_t kRaceApp = 250;
constexpr uint16_t kEvRace = 2500;
constexpr int kPosters = 4;
constexpr int kLives = 16;

struct Payload {
  uint32_t poster;
  uint32_t seq;
};

// A post through the local delivery of the post core, as the node layer
// makes it (a refusal logs nothing, unlike the public calls for a missing
// application): 0 written, 1 no application, 2 full.
int PostSeq(uint32_t poster, uint32_t seq) {
  const Payload p{poster, seq};
  auto* msg = static_cast<CMessage*>(ZurAllocMem(ZurMsgBlockSize(sizeof p, 0)));
  if (!msg) return -1;
  std::memset(msg, 0, sizeof(CMessage));
  msg->dstid = ZurMakeIID(kRaceApp, 1);
  msg->event = kEvRace;
  msg->type = ZUR_MSGTYPE_ASYNC;
  msg->length = sizeof p;
  ZurMsgBlockFixPointers(msg);
  std::memcpy(msg->content, &p, sizeof p);
  const int r = ZurPostToAppMailbox(kRaceApp, msg, 2000);
  if (r != 0) ZurFreeMem(msg);
  return r;
}

TEST(PostQuitRace, EveryPostIsDeliveredOrRefusedWhileTheApplicationRestarts) {
  TestApp<1>* objects[2] = {NewTestApp<1>(), NewTestApp<1>()};
  for (TestApp<1>* o : objects) o->on_msg = nullptr;
  ASSERT_FALSE(ZurAppPoolContains(kRaceApp, nullptr));

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> missing{0};
  std::atomic<uint64_t> full{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kPosters; ++t) {
    posters.emplace_back([&, t] {
      uint32_t seq = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        const int r = PostSeq(static_cast<uint32_t>(t), ++seq);
        if (r == 0) written.fetch_add(1);
        else if (r == 1) missing.fetch_add(1);
        else if (r == 2) full.fetch_add(1);
        else stop.store(true);
      }
    });
  }
  // Lookups with the application's semaphore and the task id beside the posts.
  std::atomic<uint64_t> lookups{0};
  std::thread looker([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      {
        CAppRef ref(kRaceApp);
        if (ref) lookups.fetch_add(1);
      }
      ZurTaskId task = 0;
      (void)ZurAppPoolContains(kRaceApp, &task);
      (void)ZurAppMailboxFd(kRaceApp);
    }
  });

  // Each life's counts once it has ended (its holds all given back): the
  // posts it counted in are exactly those written, its quit aside; every
  // one it took before the quit was handled; the rest was drained.
  uint64_t counted = 0;
  uint64_t handled = 0;
  size_t before[2] = {0, 0};
  auto settle = [&](int life) {
    TestApp<1>* app = objects[life % 2];
    ASSERT_TRUE(ZurAppWaitGone(app, 10000)) << "life " << life;
    const uint64_t in = app->msgInCome;
    const uint64_t taken = app->msgProcessed;
    const uint64_t got = app->rec.Count() - before[life % 2];
    EXPECT_EQ(taken, got + 1) << "life " << life;  // the quit is taken, not handled
    EXPECT_GE(in, taken) << "life " << life;
    counted += in - 1;
    handled += got;
  };
  for (int life = 0; life < kLives; ++life) {
    TestApp<1>* app = objects[life % 2];
    // The other object's life: out of the table (the last holds on it may
    // still be given back while this one takes the place), not yet ended.
    ASSERT_TRUE(WaitFor([] { return !ZurAppPoolContains(kRaceApp, nullptr); }, 10000));
    before[life % 2] = app->rec.Count();
    ASSERT_EQ(0, app->CreateApp("race", kRaceApp, 100, 64, 0)) << "life " << life;
    if (life >= 1) settle(life - 1);
    // Let some posts through, then end it while they go on.
    ASSERT_TRUE(app->rec.WaitCount(before[life % 2] + 40, 10000)) << "life " << life;
    ASSERT_EQ(0, ZurPostMsg(ZurMakeIID(kRaceApp, 0), ZUR_QUIT, nullptr, 0, 0, 0, 0, false,
                            ZUR_MSGTYPE_ASYNC, 2000));
  }
  settle(kLives - 1);
  stop.store(true);
  for (auto& t : posters) t.join();
  looker.join();

  for (TestApp<1>* o : objects) {
    // One sender's posts arrive in their order (later lives get later ones).
    std::map<uint32_t, uint32_t> last;
    for (const Rec& r : o->rec.All()) {
      ASSERT_EQ(kEvRace, r.event);
      ASSERT_EQ(sizeof(Payload), r.content.size());
      Payload p;
      std::memcpy(&p, r.content.data(), sizeof p);
      ASSERT_LT(p.poster, static_cast<uint32_t>(kPosters));
      EXPECT_GT(p.seq, last[p.poster]) << "poster " << p.poster;
      last[p.poster] = p.seq;
    }
  }
  EXPECT_EQ(written.load(), counted);
  EXPECT_LE(handled, written.load());
  EXPECT_GT(handled, 0u);
  EXPECT_GT(missing.load(), 0u) << "no post met the application away";
  EXPECT_GT(lookups.load(), 0u);
}

}  // namespace
