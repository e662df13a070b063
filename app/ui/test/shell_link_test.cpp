// Join links: how a link reads (the edition's scheme, the positional fields,
// one decoding, the safe forms), and what the delegate does with it (a join
// only through the calling window, after login; nothing in a meeting).

#include <gtest/gtest.h>

#include <string>

#include "base/orbviewcontroller.h"
#include "shell/joinlink.h"
#include "shell_fixture.h"

namespace shell_link_test {

using orbui::JoinLink;
using Kind = orbui::JoinLink::Kind;

// Mixed case on purpose: the table below has the parser take this exact spelling and the
// all-lower-case one, and refuse the all-capitals one.
constexpr const char* kScheme = "QuorvanOrbMac://";

// One row of the parser table. An ignored row is judged by its kind and reason alone; the other
// kinds are judged by kind, number and name, so anonymous and other-flag links must carry both
// fields too.
struct LinkCase {
  const char* what;
  std::string url;
  Kind kind;
  const char* number;
  const char* name;
  const char* reason;  // part of the reason for kIgnored
};

// Builds values that sit exactly at or just past a limit, such as 32 and 33 digits, without long
// literals in the rows.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Limits are tested from both sides: 32 digits join and 33 are ignored, 128 name bytes pass and
// 129 do not. Fields count by position, not by key: in "a=b=42&c=name" the second field gives 42,
// the text after its last "=", and the third gives "name". Decoding happens once, after the split:
// "a%2520b" becomes "a%20b", and "a%26b%3Dc" becomes "a&b=c" without starting a new field.
const LinkCase kLinkCases[] = {
    {"the exact scheme, a percent-encoded space in the name",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=a%20b&isAnonymous=0", Kind::kJoin,
     "1234567", "a b", ""},
    {"the all-lower-case scheme",
     "quorvanorbmac://join?isJoinMeeting=1&meetingId=1234567&meetingName=x&isAnonymous=0", Kind::kJoin, "1234567",
     "x", ""},
    {"the scheme in capitals", "QUORVANORBMAC://join?isJoinMeeting=1&meetingId=1234567&meetingName=x&isAnonymous=0",
     Kind::kIgnored, "", "", "scheme"},
    {"another scheme", "https://join?isJoinMeeting=1&meetingId=1234567&meetingName=x&isAnonymous=0", Kind::kIgnored,
     "", "", "scheme"},
    {"no join flag", "QuorvanOrbMac://join?isJoinMeeting=0&meetingId=1234567&meetingName=x&isAnonymous=0",
     Kind::kIgnored, "", "", "not a join link"},
    {"exactly three fields", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=x", Kind::kIgnored,
     "", "", "fewer than four"},
    {"anonymous", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=x&isAnonymous=1",
     Kind::kAnonymous, "1234567", "x", ""},
    {"another flag value", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=x&isAnonymous=2",
     Kind::kOtherFlag, "1234567", "x", ""},
    {"no number", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=&meetingName=x&isAnonymous=0", Kind::kIgnored, "",
     "", "no meeting number"},
    {"a letter in the number", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=12a3&meetingName=x&isAnonymous=0",
     Kind::kIgnored, "", "", "digits only"},
    {"an encoded letter in the number",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=12%613&meetingName=x&isAnonymous=0", Kind::kIgnored, "", "",
     "digits only"},
    {"32 digits", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=" + Repeat('7', 32) + "&meetingName=x&isAnonymous=0",
     Kind::kJoin, "77777777777777777777777777777777", "x", ""},
    {"33 digits", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=" + Repeat('7', 33) + "&meetingName=x&isAnonymous=0",
     Kind::kIgnored, "", "", "32 digits"},
    {"a name of 128 bytes after decoding (%41 x 128)",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=" + [] {
       std::string s;
       // Three link bytes decode to one "A", so 384 encoded bytes make a name of 128. The row
       // fails if the limit is ever applied before decoding.
       for (int i = 0; i < 128; ++i) s += "%41";
       return s;
     }() + "&isAnonymous=0",
     Kind::kJoin, "1", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", ""},
    {"a name of 129 bytes",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=" + Repeat('A', 129) + "&isAnonymous=0",
     Kind::kIgnored, "", "", "128 bytes"},
    {"a CJK name (UTF-8, one decoding)",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1239990001&meetingName=%E5%91%A8%E4%BC%9A&isAnonymous=0",
     Kind::kJoin, "1239990001", "周会", ""},
    {"decoded once only: %2520 stays %20",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=a%2520b&isAnonymous=0", Kind::kJoin, "1",
     "a%20b", ""},
    {"an encoded & stays in the name",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=a%26b%3Dc&isAnonymous=0", Kind::kJoin, "1",
     "a&b=c", ""},
    {"a control character in the name",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=a%0Ab&isAnonymous=0", Kind::kIgnored, "", "",
     "clean UTF-8"},
    {"broken UTF-8 in the name", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=%C3&isAnonymous=0",
     Kind::kIgnored, "", "", "clean UTF-8"},
    {"a bad percent sequence", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=%G1&isAnonymous=0",
     Kind::kIgnored, "", "", "percent"},
    {"the value after the last =", "QuorvanOrbMac://join?isJoinMeeting=1&a=b=42&c=name&isAnonymous=0", Kind::kJoin,
     "42", "name", ""},
    {"a link over 4096 bytes",
     "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=x&isAnonymous=0&pad=" + Repeat('p', 4096),
     Kind::kIgnored, "", "", "4096"},
};

// Value-parameterised, so each table row runs and fails as a test of its own.
class ShellLinkParseTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ShellLinkParseTest, ReadsTheLinkInItsSafeForm) {
  const LinkCase& c = GetParam();
  const JoinLink link = orbui::parseJoinLink(c.url, kScheme);
  // The parser's reason is printed with a mismatch, which shows why a link that should join was
  // refused.
  EXPECT_EQ(link.kind, c.kind) << c.what << ": " << link.reason;
  if (c.kind == Kind::kIgnored) {
    // A substring match, so the wording around the key phrase may change. An ignored row needs a
    // telling phrase here, because a search for an empty one succeeds on whatever reason comes
    // back.
    EXPECT_NE(link.reason.find(c.reason), std::string::npos) << c.what << ": " << link.reason;
  } else {
    EXPECT_EQ(link.number, c.number) << c.what;
    EXPECT_EQ(link.name, c.name) << c.what;
  }
}

// The generated test names end in the row's index, so inserting or reordering rows changes which
// case a name filter selects.
INSTANTIATE_TEST_SUITE_P(Links, ShellLinkParseTest, ::testing::ValuesIn(kLinkCases));

// The edition is static state shared by the whole process, so it is reset before the test sets it
// and again at the end.
TEST(ShellLinkEditionTest, OnlyTheGeneralEditionHasAScheme) {
  orb::NDVersionUtil::resetForTesting();
  orb::NDVersionUtil::setVersionIsORb(true);
  orb::NDVersionUtil::setOrbCustomer(1);
  EXPECT_EQ(orbui::AppDelegate::joinLinkSchemeOfEdition(), "QuorvanOrbMac://");
  orb::NDVersionUtil::setOrbCustomer(4);
  EXPECT_EQ(orbui::AppDelegate::joinLinkSchemeOfEdition(), "");
  // The link is otherwise complete (join flag 1, number 1, name x, last flag 0), so only the
  // scheme argument can make it ignored.
  EXPECT_EQ(orbui::parseJoinLink("QuorvanOrbMac://join?isJoinMeeting=1&a=1&b=x&c=0", "").kind, Kind::kIgnored);
  // Reached even when a check above fails, since the EXPECT macros do not leave the test.
  orb::NDVersionUtil::resetForTesting();
}

// ---- the delegate's part --------------------------------------------------------------

class ShellLinkTest : public shelltest::ShellTest {
 protected:
  // Both flags are static and would carry a logged-in state into the next test, so they are
  // cleared before the base fixture is taken down.
  void TearDown() override {
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    orbui::OrbViewController::setIsOnMasterView(false);
    shelltest::ShellTest::TearDown();
  }
  // Delivers one link as the application would receive it, then drains, so callers can check calls
  // and log lines straight afterwards.
  void Open(const std::string& url) {
    orbui::AppDelegate::sharedDelegate().applicationOpenURLs({QString::fromStdString(url)});
    drain();
  }
};

const char* const kJoin = "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=a%20b&isAnonymous=0";

TEST_F(ShellLinkTest, AfterLoginTheCallingWindowTakesTheLinkThenTheMeetingListJoinsThroughIt) {
  (void)Started();
  // Drops whatever starting the delegate recorded; the comparison below is exact and must see the
  // link's calls only.
  Ports().calls.clear();
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  orbui::OrbViewController::setIsOnMasterView(true);

  Open(kJoin);

  // The order is part of the check: the calling window gets its data first, and the join follows
  // through it.
  ASSERT_EQ(Ports().calls, (std::vector<std::string>{"initMeetingCallingViewWithNotifyData", "joinURLNotifyMeeting"}));
  ASSERT_NE(Ports().callingData, nullptr);
  EXPECT_EQ(Ports().callingData->sourceE164Text(), "1234567");
  EXPECT_EQ(Ports().callingData->sourceNameText(), "a b");
  EXPECT_TRUE(Logged("application: openURLs.count = 1"));
  // The log shows the decoded name, "a b", not the "a%20b" of the link.
  EXPECT_TRUE(Logged("浏览器入会打开app:meetingId=1234567,meetingName=a b,isAnonymous=0"));
  EXPECT_TRUE(Logged("非匿名登录"));
}

// One row of the delegate table: the state to set before the link opens, then the exact port calls
// and a log line expected from it.
struct DelegateLinkCase {
  const char* what;
  std::string url;
  bool registered;
  bool onMaster;
  bool inMeeting;
  std::vector<std::string> calls;
  const char* logged;
};

// The first two rows differ only in the registered flag and get the same single call: registration
// without the main window is not enough to join. In "1;rm" the semicolon and letters refuse the
// whole number; the leading 1 is not used.
const DelegateLinkCase kDelegateLinks[] = {
    {"before login: the join is marked and waits", kJoin, false, false, false,
     {"initMeetingCallingViewWithNotifyData"}, "非匿名登录"},
    {"registered but still on the login window", kJoin, true, false, false, {"initMeetingCallingViewWithNotifyData"},
     "非匿名登录"},
    {"in a meeting: nothing", kJoin, true, true, true, {}, "入会打开app:已经在会议中"},
    {"anonymous: log lines only", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=x&isAnonymous=1", true,
     true, false, {}, "匿名登录"},
    {"a bad number: nothing", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1;rm&meetingName=x&isAnonymous=0",
     true, true, false, {}, "openURL ignored: meeting number not digits only"},
    {"three fields: nothing", "QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=x", true, true, false,
     {}, "openURL ignored: fewer than four fields"},
};

TEST_F(ShellLinkTest, ALinkJoinsOnlyAfterLoginOutsideAMeetingAndThroughTheCallingWindow) {
  (void)Started();
  for (const DelegateLinkCase& c : kDelegateLinks) {
    SCOPED_TRACE(c.what);
    // One delegate serves all rows, so the records are emptied for each. Without the log reset,
    // the second row would find the line the first one left, as both expect the same text.
    Ports().calls.clear();
    Ports().callingData.reset();
    ClearLog();
    orb::OrbModel::setRegisterMeetingServerSuccess(c.registered);
    orbui::OrbViewController::setIsOnMasterView(c.onMaster);
    orb::OrbModel::setIsInMeeting(c.inMeeting);
    Open(c.url);
    EXPECT_EQ(Ports().calls, c.calls);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(Ports().Count("joinURLNotifyMeeting without the calling window"), 0);
  }
  // This class's TearDown does not touch the meeting flag, so it is put back here, whichever row
  // comes last.
  orb::OrbModel::setIsInMeeting(false);
}

// Two line breaks are tried: an encoded one in the last field, which appears only after decoding,
// and a raw one at the end of the link. Each must be logged as "?".
TEST_F(ShellLinkTest, ALinkCannotForgeLogLines) {
  (void)Started();
  ClearLog();
  Ports().calls.clear();
  Open("QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=x&isAnonymous=%0Aorb: fake\n");
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_TRUE(Logged("isAnonymous=?orb: fake"));
  // The undecoded link is logged as well: its "%0A" stays as written, and only the raw line break
  // at the end is replaced.
  EXPECT_TRUE(Logged("openURLString=QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1&meetingName=x&isAnonymous=%0Aorb: fake?"));
  // The decoded flag is neither 0 nor 1, so the link leads to no port call.
  EXPECT_TRUE(Ports().calls.empty());
}

// Both links are valid on their own, so the second is passed over for its place in the list and
// not for its content.
TEST_F(ShellLinkTest, OnlyTheFirstLinkCounts) {
  (void)Started();
  Ports().calls.clear();
  orbui::AppDelegate::sharedDelegate().applicationOpenURLs(
      {QString::fromLatin1(kJoin),
       QStringLiteral("QuorvanOrbMac://join?isJoinMeeting=1&meetingId=99&meetingName=y&isAnonymous=0")});
  drain();
  ASSERT_NE(Ports().callingData, nullptr);
  // Had the second link been handled as well, its number 99 could have replaced this one, or the
  // count below would be 2.
  EXPECT_EQ(Ports().callingData->sourceE164Text(), "1234567");
  EXPECT_EQ(Ports().Count("initMeetingCallingViewWithNotifyData"), 1);
  // The logged count covers the whole list, though one link is acted on.
  EXPECT_TRUE(Logged("application: openURLs.count = 2"));
}

}  // namespace shell_link_test
