// Box and UserInfo: shared immutable bytes, unique keys in insertion order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"

// The program's allocations of a megabyte or more, counted.
#include "large_allocations.h"

using ctrltest::g_allocations;
using ctrltest::g_beforeFree;
using ctrltest::g_largeAllocations;

namespace mtc::platform {
namespace {

TEST(PlatformBox, EmptyBoxHasNoBytesAndNoEncoding) {
  Box b;
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.encoding(), "");
  uint32_t v = 7;
  EXPECT_FALSE(b.get(&v));
  EXPECT_EQ(v, 0u);
}

TEST(PlatformBox, CopyKeepsBytesAndEncoding) {
  const uint32_t v = 0x01020304;
  Box b = Box::copy(&v, sizeof v, "I");
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(b.encoding(), "I");
  uint32_t out = 0;
  EXPECT_TRUE(b.get(&out));
  EXPECT_EQ(out, v);
}

TEST(PlatformBox, GetCopiesAtMostTheBoxAndZeroFillsTheRest) {
  struct Rec {
    uint32_t a;
    uint32_t b;
    char name[8];
  };
  const uint32_t four = 0xAABBCCDD;
  Rec r;
  std::memset(&r, 0x55, sizeof r);
  EXPECT_FALSE(Box::copy(&four, sizeof four, "I").get(&r));
  EXPECT_EQ(r.a, four);
  EXPECT_EQ(r.b, 0u);
  EXPECT_EQ(std::string(r.name, sizeof r.name), std::string(8, '\0'));

  const std::vector<uint8_t> big(64, 0x11);
  uint32_t small = 0;
  EXPECT_FALSE(Box::copy(big.data(), big.size(), "x").get(&small));
  EXPECT_EQ(small, 0x11111111u);
}

// A record's encoding travels in the record's own allocation, however long.
TEST(PlatformBox, ARecordAndItsLongEncodingAreOneAllocation) {
  static constexpr char kEncoding[] = "{tagTImComm_Api=III[257c]Q}";
  uint8_t rec[280];
  for (size_t i = 0; i < sizeof rec; ++i) rec[i] = static_cast<uint8_t>(i);
  // Blocks of this size that earlier work let go are kept for the next
  // record (and cost no allocation): held here until a copy takes a new one,
  // so that none is left for the copy counted.
  std::vector<Box> holding;
  holding.reserve(4096);  // more than are ever kept of one size
  for (;;) {
    ASSERT_LT(holding.size(), holding.capacity());
    const uint64_t at = g_allocations.load();
    holding.push_back(Box::copy(rec, sizeof rec, kEncoding));
    if (g_allocations.load() != at) break;
  }
  const uint64_t before = g_allocations.load();
  Box b = Box::copy(rec, sizeof rec, kEncoding);
  const Box shared = b;
  EXPECT_EQ(g_allocations.load() - before, 1u);
  EXPECT_EQ(b.encoding(), kEncoding);
  ASSERT_EQ(shared.size(), sizeof rec);
  EXPECT_EQ(std::memcmp(shared.data(), rec, sizeof rec), 0);

  // A kept large buffer taken again holds the new record's encoding.
  Box::releaseSpare();
  const std::vector<uint8_t> big(2u << 20, 0x33);
  Box::copy(big.data(), big.size(), "[2097152C]");
  const Box again = Box::copy(big.data(), big.size() - 8, "[2097144C]");
  EXPECT_EQ(again.encoding(), "[2097144C]");
  EXPECT_EQ(again.size(), big.size() - 8);
  EXPECT_EQ(again.data()[again.size() - 1], 0x33);
}

TEST(PlatformUserInfo, KeysAreUniqueAndKeepTheirOrder) {
  UserInfo info;
  const int one = 1, two = 2, three = 3;
  EXPECT_TRUE(info.set("zeta", Box::of(one, "i")));
  EXPECT_TRUE(info.set("alpha", Box::of(two, "i")));
  EXPECT_FALSE(info.set("zeta", Box::of(three, "i")));
  EXPECT_TRUE(info.set("mid", Box()));
  ASSERT_EQ(info.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [key, box] : info) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  int v = 0;
  ASSERT_NE(info.find("zeta"), nullptr);
  EXPECT_TRUE(info.find("zeta")->get(&v));
  EXPECT_EQ(v, 1);  // the first value stays
  EXPECT_EQ(info.find("nothing"), nullptr);
}

// The keys of a posted dictionary are the records' names (made on the
// posting thread, let go on the pool worker): up to 31 characters they take
// no allocation; a longer one is kept whole as well.
TEST(PlatformUserInfo, RecordNamesAsKeysTakeNoAllocation) {
  auto info = UserInfo::make();
  const std::string content = "TDCSOperContent_Api";
  const uint64_t before = g_allocations.load();
  EXPECT_TRUE(info->set("TDCSWbPencilOperInfo_Api", Box()));
  EXPECT_TRUE(info->set(content, Box()));
  EXPECT_EQ(g_allocations.load() - before, 0u);
  const std::string longKey(40, 'k');
  EXPECT_TRUE(info->set(longKey, Box()));
  EXPECT_FALSE(info->set(longKey, Box()));
  ASSERT_NE(info->find(longKey), nullptr);
  std::vector<std::string> keys;
  for (const auto& [key, box] : *info) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TDCSWbPencilOperInfo_Api", "TDCSOperContent_Api", longKey}));
  const UserInfo copy(*info);
  EXPECT_NE(copy.find("TDCSOperContent_Api"), nullptr);
  EXPECT_NE(copy.find(longKey), nullptr);
}

TEST(PlatformUserInfo, ACopyHasTheSameKeysInOrderOverTheSameBuffersFromOneToSixKeys) {
  // Inside the dictionary up to four keys, on the heap past them: a copy and
  // an assignment keep keys, order and values, and share the boxes' buffers.
  const char* names[] = {"k0", "k1", "k2", "k3", "k4", "k5"};
  for (size_t n = 0; n <= 6; ++n) {
    SCOPED_TRACE(n);
    auto info = UserInfo::make();
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(info->set(names[i], Box::of(static_cast<int>(i), "i")));
    EXPECT_FALSE(n > 0 && info->set(names[0], Box()));
    const UserInfo copy(*info);
    UserInfo assigned;
    assigned.set("old", Box::of(7, "i"));
    assigned = *info;
    for (const UserInfo* u : {static_cast<const UserInfo*>(info.get()), &copy, static_cast<const UserInfo*>(&assigned)}) {
      ASSERT_EQ(u->size(), n);
      size_t i = 0;
      for (const auto& [key, box] : *u) {
        EXPECT_EQ(key, names[i]);
        int v = -1;
        EXPECT_TRUE(box.get(&v));
        EXPECT_EQ(v, static_cast<int>(i));
        EXPECT_TRUE(box.sharesBufferWith(*info->find(names[i])));
        ++i;
      }
      EXPECT_EQ(u->find("old"), nullptr);
    }
    info.reset();  // the copies hold their boxes on their own
    if (n > 0) EXPECT_NE(copy.find(names[n - 1])->data(), nullptr);
  }
}

TEST(PlatformBox, ANineMegabyteRecordIsBoxedOnceAndSharedByEveryHolder) {
  // The size of the meeting details record, event 4029.
  const std::vector<uint8_t> record(9u << 20, 0x5A);
  Box::releaseSpare();  // no kept buffer: the copy allocates
  const size_t before = g_largeAllocations.load();
  const uint64_t copiesBefore = Box::largeCopies();

  const Box boxed = Box::copy(record.data(), record.size(), "{TMTMeetingDetailInfo=}");
  auto first = std::make_shared<UserInfo>();
  first->set("TMTMeetingDetailInfo", boxed);
  UserInfo second;
  second.set("TMTMeetingDetailInfo", *first->find("TMTMeetingDetailInfo"));
  // Two observers keep what a post gave them.
  NotificationCenter center;
  std::vector<Box> kept;
  int a = 0, b = 0;
  for (const void* obs : {static_cast<const void*>(&a), static_cast<const void*>(&b)}) {
    center.addObserver(obs, "4029", [&](const Notification& n) { kept.push_back(*n.userInfo->find("TMTMeetingDetailInfo")); });
  }
  center.post("4029", first);

  EXPECT_EQ(g_largeAllocations.load() - before, 1u);
  EXPECT_EQ(Box::largeCopies() - copiesBefore, 1u);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(first->find("TMTMeetingDetailInfo")->data(), boxed.data());
  EXPECT_EQ(second.find("TMTMeetingDetailInfo")->data(), boxed.data());
  EXPECT_EQ(kept[0].data(), boxed.data());
  EXPECT_EQ(kept[1].data(), boxed.data());
  EXPECT_TRUE(kept[1].sharesBufferWith(boxed));
  EXPECT_NE(boxed.data(), record.data());
  EXPECT_EQ(boxed.size(), record.size());
  EXPECT_EQ(std::memcmp(boxed.data(), record.data(), record.size()), 0);
}

TEST(PlatformBox, TheBufferLivesWhileAnyHolderDoes) {
  Box kept;
  const uint8_t* bytes = nullptr;
  {
    const std::string text(3u << 20, 'q');
    Box b = Box::copy(text.data(), text.size(), "*");
    bytes = b.data();
    kept = b;
  }
  EXPECT_EQ(kept.data(), bytes);
  ASSERT_EQ(kept.size(), 3u << 20);
  EXPECT_EQ(kept.data()[0], 'q');
  EXPECT_EQ(kept.data()[kept.size() - 1], 'q');
  Box moved = std::move(kept);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(moved.data(), bytes);
}

TEST(PlatformBox, TheNextLargeRecordReusesTheLastReleasedBufferNeverAHeldOne) {
  const std::vector<uint8_t> first(9u << 20, 0x11);
  const std::vector<uint8_t> second(9u << 20, 0x22);
  const std::vector<uint8_t> third(9u << 20, 0x33);
  Box::releaseSpare();
  Box held = Box::copy(first.data(), first.size(), "*");
  const uint8_t* releasedBytes = nullptr;
  {
    Box released = Box::copy(second.data(), second.size(), "*");
    releasedBytes = released.data();
  }
  const size_t before = g_largeAllocations.load();
  Box next = Box::copy(third.data(), third.size(), "*");
  EXPECT_EQ(g_largeAllocations.load() - before, 0u);  // the released buffer again
  EXPECT_EQ(next.data(), releasedBytes);
  EXPECT_NE(next.data(), held.data());
  EXPECT_EQ(std::memcmp(held.data(), first.data(), first.size()), 0);
  EXPECT_EQ(std::memcmp(next.data(), third.data(), third.size()), 0);
  EXPECT_EQ(next.size(), third.size());
}

TEST(PlatformBox, AKeptBufferMuchLargerOrSmallerThanTheRecordIsNotReused) {
  Box::releaseSpare();
  const std::vector<uint8_t> big(9u << 20, 1);
  const std::vector<uint8_t> small(2u << 20, 2);
  { Box b = Box::copy(big.data(), big.size(), "*"); }
  size_t before = g_largeAllocations.load();
  Box s = Box::copy(small.data(), small.size(), "*");  // 2 MB in a 9 MB buffer: no
  EXPECT_EQ(g_largeAllocations.load() - before, 1u);
  s = Box();
  before = g_largeAllocations.load();
  Box b = Box::copy(big.data(), big.size(), "*");  // 9 MB in the 2 MB one: no
  EXPECT_EQ(g_largeAllocations.load() - before, 1u);
  EXPECT_EQ(std::memcmp(b.data(), big.data(), big.size()), 0);
  Box::releaseSpare();
}

// ---- what a released record leaves behind ----

// A login record as the API hands one over: a password among other fields.
struct LoginRecord {
  char user[32];
  char password[64];
  uint32_t port;
};

constexpr char kPassword[] = "pw:Q7#secret-login";

bool Holds(const uint8_t* p, size_t n, std::string_view what) {
  return std::string_view(reinterpret_cast<const char*>(p), n).find(what) != std::string_view::npos;
}

// Set while a test looks at the blocks freed: whether one held the password.
std::atomic<bool> g_freedWithPassword{false};
std::atomic<int> g_freedBlocks{0};

// A released record's bytes are wiped before its memory goes back: a record
// larger than a kept medium block goes to the allocator (looked at in the
// program's operator delete); a small or medium one goes back to the shared
// or kept blocks, whose memory stays in the process (looked at in place).
struct LargeLoginRecord {
  LoginRecord login;
  char extra[100000];
};

struct MediumLoginRecord {
  LoginRecord login;
  char extra[4000];
};

void FillLogin(LoginRecord* login) {
  std::strcpy(login->user, "alice");
  std::strcpy(login->password, kPassword);
  login->port = 5222;
}

// Boxes `rec` (which holds the password) and lets it go: its block stays in
// the process (it is not the allocator's) and holds nothing of the password.
template <class Record>
void ExpectWipedInItsKeptBlock(const Record& rec, const char* encoding) {
  Box box = Box::of(rec, encoding);
  const uint8_t* bytes = box.data();
  ASSERT_TRUE(Holds(bytes, sizeof rec, kPassword));
  g_freedBlocks = 0;
  g_beforeFree = [](const void*, size_t) { g_freedBlocks.fetch_add(1); };
  Box shared = box;
  box = Box();
  EXPECT_TRUE(Holds(bytes, sizeof rec, kPassword));  // still held
  shared = Box();
  g_beforeFree = nullptr;
  EXPECT_EQ(g_freedBlocks.load(), 0);  // a shared or kept block, not the allocator's
  EXPECT_FALSE(Holds(bytes, sizeof rec, kPassword));
}

TEST(PlatformBox, AReleasedRecordIsWipedBeforeItsMemoryIsFreed) {
  LargeLoginRecord rec{};
  FillLogin(&rec.login);
  Box box = Box::of(rec, "{TLogin=[32c][64c]I}[100000c]");
  ASSERT_TRUE(Holds(box.data(), box.size(), kPassword));
  Box shared = box;
  g_freedWithPassword = false;
  g_freedBlocks = 0;
  g_beforeFree = [](const void* p, size_t n) {
    g_freedBlocks.fetch_add(1);
    if (Holds(static_cast<const uint8_t*>(p), n, kPassword)) g_freedWithPassword = true;
  };
  box = Box();  // one holder left: nothing freed yet
  EXPECT_EQ(g_freedBlocks.load(), 0);
  shared = Box();
  g_beforeFree = nullptr;
  EXPECT_EQ(g_freedBlocks.load(), 1);
  EXPECT_FALSE(g_freedWithPassword.load());
  std::memset(rec.login.password, 0, sizeof rec.login.password);
}

TEST(PlatformBox, AReleasedSmallRecordIsWipedInItsSharedBlock) {
  LoginRecord rec{};
  FillLogin(&rec);
  ExpectWipedInItsKeptBlock(rec, "{TLogin=[32c][64c]I}");
  std::memset(rec.password, 0, sizeof rec.password);
}

TEST(PlatformBox, AReleasedMediumRecordIsWipedInItsKeptBlock) {
  MediumLoginRecord rec{};
  FillLogin(&rec.login);
  ExpectWipedInItsKeptBlock(rec, "{TLogin=[32c][64c]I}[4000c]");
  std::memset(rec.login.password, 0, sizeof rec.login.password);
}

// A record larger than a shared small block (a whiteboard stroke: 24 KB)
// boxed on the posting thread and released on another, the pool worker that
// delivered it: the next record of about its size takes a kept block, with
// no allocation.
TEST(PlatformBox, AMediumRecordReleasedOnAnotherThreadLeavesItsBlockForTheNext) {
  const std::vector<uint8_t> stroke(24168, 0x42);
  const std::vector<uint8_t> next(20000, 0x24);
  Box posted = Box::copy(stroke.data(), stroke.size(), "{TDCSWbPencilOperInfo_Api=}");
  std::thread worker([box = std::move(posted)]() mutable { box = Box(); });
  worker.join();
  const uint64_t before = g_allocations.load();
  Box again = Box::copy(next.data(), next.size(), "{TDCSWbPencilOperInfo_Api=}");
  EXPECT_EQ(g_allocations.load() - before, 0u);
  ASSERT_EQ(again.size(), next.size());
  EXPECT_EQ(std::memcmp(again.data(), next.data(), next.size()), 0);
  EXPECT_EQ(again.encoding(), "{TDCSWbPencilOperInfo_Api=}");
}

// Threads that each make `rounds` values (make(thread, round) gives the
// value and what holds it), hold the last `kept` of them, then hand them to
// a shared list that the threads coming after release (as the adapters post
// and the pool delivers), every held value read back before it goes; the
// number that did not read back as written.
template <class Make, class ReadsBack>
int MadeHereReleasedThere(uint32_t threads, int rounds, size_t kept, Make make, ReadsBack readsBack) {
  using Held = decltype(make(0u, 0));
  std::mutex handOffLock;
  std::vector<Held> handedOff;
  std::atomic<int> wrong{0};
  auto work = [&](uint32_t id) {
    std::vector<Held> mine;
    for (int i = 0; i < rounds; ++i) {
      mine.push_back(make(id, i));
      if (mine.size() < kept) continue;
      for (const auto& [value, held] : mine) {
        if (!readsBack(held, value)) wrong.fetch_add(1);
      }
      std::lock_guard lock(handOffLock);
      for (const auto& [value, held] : handedOff) {
        if (!readsBack(held, value)) wrong.fetch_add(1);
      }
      for (auto& held : mine) handedOff.push_back(std::move(held));
      if (handedOff.size() > 4 * kept) handedOff.erase(handedOff.begin(), handedOff.begin() + 2 * kept);
      mine.clear();
    }
  };
  std::vector<std::thread> all;
  for (uint32_t t = 0; t < threads; ++t) all.emplace_back(work, t);
  for (auto& t : all) t.join();
  return wrong.load();
}

// Medium records made on some threads and released on others: no block is
// ever held by two at once, so every record reads back as it was written
// until it is let go, whatever the sizes.
TEST(PlatformBox, MediumBlocksMadeAndReleasedAcrossThreadsAreNeverShared) {
  const auto make = [](uint32_t id, int i) {
    const uint64_t value = (uint64_t{id} << 32) | static_cast<uint32_t>(i);
    std::vector<uint8_t> bytes(300 + static_cast<size_t>(i % 7) * 9000, static_cast<uint8_t>(i));
    std::memcpy(bytes.data(), &value, sizeof value);
    std::memcpy(bytes.data() + bytes.size() - sizeof value, &value, sizeof value);
    return std::make_pair(value, Box::copy(bytes.data(), bytes.size(), "*"));
  };
  const auto readsBack = [](const Box& box, uint64_t value) {
    uint64_t head = 0, tail = 0;
    if (box.size() < 2 * sizeof value) return false;
    std::memcpy(&head, box.data(), sizeof head);
    std::memcpy(&tail, box.data() + box.size() - sizeof tail, sizeof tail);
    return head == value && tail == value;
  };
  EXPECT_EQ(MadeHereReleasedThere(4, 1500, 24, make, readsBack), 0);
}

// The large buffer kept for the next record holds nothing of the one
// released into it: the next record, half its size, reuses it, and the
// bytes behind that record are zero.
TEST(PlatformBox, TheKeptLargeBufferHoldsNothingOfTheReleasedRecord) {
  Box::releaseSpare();
  const size_t big = 4u << 20;
  std::vector<uint8_t> secret(big);
  for (size_t i = 0; i < big; ++i) secret[i] = static_cast<uint8_t>(kPassword[i % (sizeof kPassword - 1)]);
  const uint8_t* released = nullptr;
  {
    Box b = Box::copy(secret.data(), secret.size(), "*");
    released = b.data();
  }
  const std::vector<uint8_t> next(big / 2, 0x5A);
  Box n = Box::copy(next.data(), next.size(), "*");
  ASSERT_EQ(n.data(), released);  // the kept buffer again
  // Past the record and its encoding, the rest of the kept buffer.
  const uint8_t* rest = n.data() + n.size() + 1;
  const size_t restSize = big + 1 - (n.size() + 1);
  EXPECT_FALSE(Holds(rest, restSize, kPassword));
  EXPECT_EQ(std::count(rest, rest + restSize, 0), static_cast<std::ptrdiff_t>(restSize));
  n = Box();
  Box::releaseSpare();
}

// Small boxes and dictionaries made on some threads and released on others
// (as the adapters post and the pool delivers): no block is ever held by two
// at once, so every value reads back as it was written until it is let go.
TEST(PlatformBox, SmallBlocksMadeAndReleasedAcrossThreadsAreNeverShared) {
  const auto make = [](uint32_t id, int i) {
    const uint64_t value = (uint64_t{id} << 32) | static_cast<uint32_t>(i);
    auto info = UserInfo::make();
    info->set("v", Box::of(value, "Q"));
    return std::make_pair(value, info);
  };
  const auto readsBack = [](const std::shared_ptr<UserInfo>& info, uint64_t value) {
    uint64_t read = 0;
    return info->find("v")->get(&read) && read == value;
  };
  EXPECT_EQ(MadeHereReleasedThere(4, 20000, 96, make, readsBack), 0);
}

}  // namespace
}  // namespace mtc::platform
