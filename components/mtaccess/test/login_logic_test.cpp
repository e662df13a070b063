// The login's building blocks on their own: password digests, the random
// digit passwords and the failed-login records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "login_client_fixture.h"
#include "login_failbook.h"
#include "mtutils/login_digest.h"

namespace {

const std::string kNonce(17, '\x5a');
const std::string kCnonce(16, '\x11');

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

bool Verify(uint32_t digestType, const std::string& serverPwd, const std::string& sent) {
  std::string h1, expected;
  return LoginPasswordH1(digestType, serverPwd, h1) &&
         LoginExpectedDigest(digestType, h1, kNonce, kCnonce, expected) && LoginDigestEquals(sent, expected);
}

TEST(LoginDigest, MatchesTheClientsDigestAndNothingElse) {
  const std::string md5 = logintest::ClientDigest(kDigestMd5, "secret", kNonce, kCnonce);
  const std::string sm3 = logintest::ClientDigest(kDigestSm3, "secret", kNonce, kCnonce);
  ASSERT_EQ(md5.size(), 32u);
  ASSERT_EQ(sm3.size(), 32u);
  struct Row {
    const char* name;
    uint32_t type;
    std::string sent;
    bool ok;
  } rows[] = {
      {"md5 right", kDigestMd5, md5, true},
      {"md5 upper case", kDigestMd5, Upper(md5), false},
      {"md5 one byte off", kDigestMd5, std::string(md5).replace(31, 1, md5[31] == '0' ? "1" : "0"), false},
      {"md5 cut", kDigestMd5, md5.substr(0, 31), false},
      {"md5 empty", kDigestMd5, "", false},
      {"md5 of other password", kDigestMd5, logintest::ClientDigest(kDigestMd5, "Secret", kNonce, kCnonce), false},
      {"md5 other cnonce", kDigestMd5, logintest::ClientDigest(kDigestMd5, "secret", kNonce, "x"), false},
      {"sm3 right", kDigestSm3, sm3, true},
      {"sm3 sent for md5", kDigestMd5, sm3, false},
      {"md5 sent for sm3", kDigestSm3, md5, false},
  };
  for (const auto& r : rows) EXPECT_EQ(Verify(r.type, "secret", r.sent), r.ok) << r.name;
}

TEST(LoginDigest, UnknownDigestTypeHasNoDigest) {
  std::string h1, d;
  EXPECT_FALSE(LoginPasswordH1(7, "secret", h1));
  EXPECT_FALSE(LoginExpectedDigest(7, "h1", kNonce, kCnonce, d));
}

TEST(LoginDigest, JoinedInputBeyondTheLimitIsRefused) {
  std::string d;
  EXPECT_FALSE(LoginExpectedDigest(kDigestMd5, std::string(2100, 'a'), kNonce, kCnonce, d));
  EXPECT_TRUE(d.empty());
}

TEST(LoginRandomDigits, SixDigitsWithoutEqualNeighbours) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    const std::string pwd = LoginRandomDigits(6, true);
    ASSERT_EQ(pwd.size(), 6u);
    for (size_t k = 0; k < pwd.size(); ++k) {
      ASSERT_TRUE(pwd[k] >= '0' && pwd[k] <= '9') << pwd;
      if (k > 0) {
        ASSERT_NE(pwd[k], pwd[k - 1]) << pwd;
      }
    }
    seen.insert(pwd);
  }
  EXPECT_GT(seen.size(), 450u);  // 9^5 * 10 possibilities: repeats are rare
}

TEST(LoginRandomDigits, EveryDigitOccursInEachPlace) {
  std::set<char> first, last;
  for (int i = 0; i < 400; ++i) {
    const std::string pwd = LoginRandomDigits(4, false);
    ASSERT_EQ(pwd.size(), 4u);
    first.insert(pwd.front());
    last.insert(pwd.back());
  }
  EXPECT_EQ(first.size(), 10u);
  EXPECT_EQ(last.size(), 10u);
}

// ---- failed-login records (login_count 3, wait 2 minutes = 120 s)

constexpr uint32_t kCount = 3;
constexpr uint32_t kWait = 2;

TEST(LoginFailBook, UnknownUserIsNeitherFoundNorLocked) {
  CLoginFailBook book;
  const TLoginFailCheck c = book.Detect("alice", 1000, kCount, kWait);
  EXPECT_FALSE(c.found);
  EXPECT_FALSE(c.locked);
}

TEST(LoginFailBook, LocksAtTheCountWithinTheWindowAndForgetsAfterIt) {
  CLoginFailBook book;
  uint32_t now = 1000;
  for (uint32_t i = 0; i < kCount; ++i) {
    const TLoginFailCheck c = book.Detect("alice", now, kCount, kWait);
    EXPECT_FALSE(c.locked) << i;
    book.Record("alice", c.found, true, now);
    now += 10;
  }
  ASSERT_EQ(book.Size(), 1u);
  EXPECT_EQ(book.Find("alice")->count, kCount);
  EXPECT_EQ(book.Find("alice")->time, 1020u);

  const uint32_t last = 1020;
  EXPECT_TRUE(book.Detect("alice", last + 120, kCount, kWait).locked);  // window end still inside
  EXPECT_FALSE(book.Detect("bob", last + 60, kCount, kWait).locked);    // per user
  const TLoginFailCheck after = book.Detect("alice", last + 121, kCount, kWait);
  EXPECT_FALSE(after.locked);
  EXPECT_FALSE(after.found);
  EXPECT_EQ(book.Size(), 0u);  // the expired record is removed
}

TEST(LoginFailBook, FewFailuresExpireAfterTheWindow) {
  CLoginFailBook book;
  book.Record("alice", false, true, 500);
  TLoginFailCheck c = book.Detect("alice", 620, kCount, kWait);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.count, 1u);
  c = book.Detect("alice", 621, kCount, kWait);
  EXPECT_FALSE(c.found);
  EXPECT_EQ(book.Size(), 0u);
}

TEST(LoginFailBook, SuccessRemovesTheUsersRecordOnly) {
  CLoginFailBook book;
  book.Record("alice", false, true, 10);
  book.Record("bob", false, true, 10);
  book.Record("alice", true, false, 11);
  EXPECT_EQ(book.Find("alice"), nullptr);
  ASSERT_NE(book.Find("bob"), nullptr);
  book.Record("carol", false, false, 12);  // not found, not failed: nothing
  EXPECT_EQ(book.Size(), 1u);
}

TEST(LoginFailBook, OneRecordPerUserNameAndLongNamesKeep128Bytes) {
  CLoginFailBook book;
  const std::string longName(300, 'n');
  book.Record(longName, false, true, 1);
  book.Record(longName, false, true, 2);  // a stale "not found" still counts on the one record
  ASSERT_EQ(book.Size(), 1u);
  EXPECT_EQ(book.Find(longName)->userName.size(), CLoginFailBook::kUserNameMax);
  EXPECT_EQ(book.Find(longName)->count, 2u);
  book.Record("", false, true, 3);  // an empty name is kept as such
  EXPECT_NE(book.Find(""), nullptr);
}

TEST(LoginFailBook, ClockGoingBackwardsCountsAsLongAgo) {
  // Elapsed time is unsigned, as the record's clock: a failure "in the
  // future" is far outside the window and the record expires.
  CLoginFailBook book;
  for (int i = 0; i < 3; ++i) book.Record("alice", i > 0, true, 5000);
  EXPECT_FALSE(book.Detect("alice", 4000, kCount, kWait).locked);
}

}  // namespace
