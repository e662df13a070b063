// Error texts by id from the shipped error-text lists, the reminder sound
// through the injected player, and the edition flags.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "orb/errorplist.h"
#include "orb/sound.h"
#include "orb/versionutil.h"
#include "orbmodel_fixture.h"

namespace {

using orb::ErrorPlistUtil;
using orb::NDSoundAndVibrateUtil;
using orb::NDVersionUtil;

// Resources of a test's own (put back at the end).
class ErrorTextTest : public orbtest::PlainModelTest {
 protected:
  // Both the resources directory and the player are set through static calls and outlive the test
  // object, so a test that changes them must not pass its values on to the next. The base class is
  // torn down last.
  void TearDown() override {
    ErrorPlistUtil::setResourcesDirectory(ORB_RESOURCES_DIR);
    NDSoundAndVibrateUtil::setPlayer(nullptr);
    orbtest::PlainModelTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so a look-up on the next line sees
  // the whole text.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

// The four lists ship as dictionaries of non-empty Chinese texts, with the
// fallback entries.
TEST_F(ErrorTextTest, ShippedListsAreDictionariesOfTexts) {
  for (const char* list : {"LocalError", "ELoginError", "MeetingError", "MeetingAgendaError"}) {
    SCOPED_TRACE(list);
    // An assertion that stops the test, because the next line dereferences the result.
    ASSERT_TRUE(ErrorPlistUtil::plistFilePath(list).has_value());
    EXPECT_EQ(*ErrorPlistUtil::plistFilePath(list), std::string(ORB_RESOURCES_DIR) + "/" + list + ".plist");
    auto data = ErrorPlistUtil::plistData(list);
    ASSERT_TRUE(data.has_value());
    EXPECT_FALSE(data->empty());
    // A text passes if it has at least one byte whose upper four bits are 1110, the lead byte of a
    // three-byte sequence. The first byte of 界 is E7, and E7 & F0 = E0; an ASCII letter never
    // matches.
    for (const auto& [key, text] : *data) {
      EXPECT_FALSE(key.empty());
      // Chinese text: UTF-8 sequences of three bytes.
      EXPECT_NE(std::find_if(text.begin(), text.end(), [](char c) { return (c & 0xF0) == 0xE0; }), text.end())
          << key;
    }
  }
  // These keys are the entries that the id look-ups fall back to. Without them an unknown id would
  // have no text at all.
  EXPECT_TRUE(ErrorPlistUtil::plistData("ELoginError")->count("21000"));
  EXPECT_TRUE(ErrorPlistUtil::plistData("MeetingError")->count("30000"));
  EXPECT_TRUE(ErrorPlistUtil::plistData("MeetingError")->count("99999"));
}

TEST_F(ErrorTextTest, LookupsFallBackWhereTheListHasAFallback) {
  // The expected texts come from the same lists, so rewording an entry does not break this test.
  auto login = ErrorPlistUtil::plistData("ELoginError");
  auto meeting = ErrorPlistUtil::plistData("MeetingError");
  auto agenda = ErrorPlistUtil::plistData("MeetingAgendaError");
  ASSERT_TRUE(login && meeting && agenda);
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(22002), login->at("22002"));
  // An unknown login id gets the text of 21000; an unknown meeting id, such as 777 below, gets
  // that of 30000.
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(123456789), login->at("21000"));
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(21000), login->at("21000"));
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(20404), meeting->at("20404"));
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(777), meeting->at("30000"));
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(99999), meeting->at("99999"));
  EXPECT_EQ(ErrorPlistUtil::meetingAgendaErrorID(24001), agenda->at("24001"));
  // The agenda list has no fallback entry, so callers of this look-up must be ready for an absent
  // text.
  EXPECT_FALSE(ErrorPlistUtil::meetingAgendaErrorID(1).has_value());
  EXPECT_EQ(ErrorPlistUtil::localErrorForKey("NetworkUnavailable"),
            ErrorPlistUtil::plistData("LocalError")->at("NetworkUnavailable"));
  EXPECT_FALSE(ErrorPlistUtil::localErrorForKey("NoSuchKey").has_value());
  // Ids beyond 32 bits are looked up in full.
  EXPECT_EQ(ErrorPlistUtil::loginErrorID(4294967296ull + 22002), login->at("21000"));
}

// Every result the meeting list hands its view has a text of its own, never
// the general fall-back: the join and creation results (1 to 20), a call
// that ended before or while joining (its hang-up reason plus 1000), the
// calling time-outs (1020, 1040), a refused creation (1022) and the
// platform's "no such id" (20404).
TEST_F(ErrorTextTest, EveryMeetingResultHasItsOwnText) {
  auto meeting = ErrorPlistUtil::plistData("MeetingError");
  ASSERT_TRUE(meeting.has_value());
  std::vector<uint64_t> codes;
  for (uint64_t c = 1; c <= 20; ++c) codes.push_back(c);
  // Of the 69 numbers from 0 to 68, 13 are skipped: 6, the eleven from 9 to 19, and 58. That
  // leaves 56 codes between 1000 and 1068.
  for (uint64_t reason = 0; reason <= 68; ++reason) {
    if (reason == 6 || (reason > 8 && reason < 20) || reason == 58) continue;  // no hang-up reason
    codes.push_back(1000 + reason);
  }
  // 1020, 1022 and 1040 are already in the list through the reasons 20, 22 and 40. Looking them up
  // twice does no harm, and they stay covered if the range above changes.
  for (uint64_t c : {1020, 1022, 1040, 20404}) codes.push_back(c);
  const std::string fallback = meeting->at("30000");
  for (uint64_t code : codes) {
    SCOPED_TRACE(code);
    // Checks the entry itself. The comparison after it also catches an entry that exists but
    // merely repeats the fallback text.
    ASSERT_EQ(meeting->count(std::to_string(code)), 1u);
    EXPECT_NE(ErrorPlistUtil::meetingErrorID(code), fallback);
  }
  // A few texts are pinned word for word, so that entries swapped between codes are noticed.
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(20404), "会议或会议室不存在");
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(9), "会议不存在或已结束");
  EXPECT_EQ(ErrorPlistUtil::meetingErrorID(13), "会议密码错误");
}

// Missing, broken and refused lists give nothing, the fallbacks too.
TEST_F(ErrorTextTest, MissingOrBrokenListsGiveNothing) {
  EXPECT_FALSE(ErrorPlistUtil::plistFilePath("NoSuchList").has_value());
  // A list is asked for by its bare name; one with path parts is refused.
  EXPECT_FALSE(ErrorPlistUtil::plistFilePath("../resources/LocalError").has_value());
  EXPECT_FALSE(ErrorPlistUtil::plistFilePath("").has_value());
  EXPECT_FALSE(ErrorPlistUtil::plistData(".hidden").has_value());

  // The test's home directory holds no lists yet, so even the known id 22002 has neither its text
  // nor a fallback.
  ErrorPlistUtil::setResourcesDirectory(Home());
  EXPECT_FALSE(ErrorPlistUtil::loginErrorID(22002).has_value());
  EXPECT_FALSE(ErrorPlistUtil::meetingErrorID(1).has_value());
  // The file breaks off in the middle. It does contain the key 21000, yet nothing from a list that
  // cannot be parsed in full may be used.
  Write(Home() + "/ELoginError.plist", "<plist version=\"1.0\"><dict><key>21000</key>");
  EXPECT_FALSE(ErrorPlistUtil::plistData("ELoginError").has_value());
  EXPECT_FALSE(ErrorPlistUtil::loginErrorID(5).has_value());
  // Well-formed, but the top element is an array where a dictionary is needed.
  Write(Home() + "/MeetingError.plist", "<plist version=\"1.0\"><array><string>x</string></array></plist>");
  EXPECT_FALSE(ErrorPlistUtil::meetingErrorID(5).has_value());
  Write(Home() + "/MeetingAgendaError.plist",
        "<plist version=\"1.0\"><dict><key>7</key><string>第七</string><key>8</key><integer>8</integer>"
        "<key>9</key></dict></plist>");
  // One incomplete pair discards the whole list, including the good entry 7 before it.
  EXPECT_FALSE(ErrorPlistUtil::plistData("MeetingAgendaError").has_value());  // a key without its value
  Write(Home() + "/MeetingAgendaError.plist",
        "<plist version=\"1.0\"><dict><key>7</key><string>第七</string><key>8</key><integer>8</integer>"
        "</dict></plist>");
  // The corrected file is picked up at once, so an earlier failure is not remembered.
  EXPECT_EQ(ErrorPlistUtil::meetingAgendaErrorID(7), "第七");
  // A value of another type is milder than a missing one: the list stays usable and only this
  // entry has no text.
  EXPECT_FALSE(ErrorPlistUtil::meetingAgendaErrorID(8).has_value());  // not a text
}

// The reminder plays "Sms.wav" once, on a worker queue; without a player or
// without the resource it is silent.
TEST_F(ErrorTextTest, ReminderSoundPlaysTheResourceThroughThePlayer) {
  // The player runs on a worker queue while the test runs on its own thread, hence the lock around
  // the shared list.
  std::mutex mu;
  std::vector<std::string> played;
  NDSoundAndVibrateUtil::playSoundAndVibrateReminder();  // no player: nothing
  Drain();
  // The player refers to local variables of this test, so no reminder may still be waiting when
  // the test returns; each one is followed by a Drain.
  NDSoundAndVibrateUtil::setPlayer([&](const std::string& path) {
    std::lock_guard<std::mutex> lock(mu);
    played.push_back(path);
  });
  NDSoundAndVibrateUtil::playSoundAndVibrateReminder();
  EXPECT_TRUE(played.empty());  // asynchronous
  Drain();
  ASSERT_EQ(played, std::vector<std::string>{std::string(ORB_RESOURCES_DIR) + "/Sms.wav"});
  // Opens the path the player was given, to show that the resource exists and begins with the RIFF
  // mark of a WAVE file.
  std::ifstream wav(played[0], std::ios::binary);
  char riff[4] = {};
  wav.read(riff, 4);
  EXPECT_EQ(std::string(riff, 4), "RIFF");

  ErrorPlistUtil::setResourcesDirectory(Home());
  NDSoundAndVibrateUtil::playSoundAndVibrateReminder();
  Drain();
  // The player is still set, but the directory now has no Sms.wav, so the count stays at the one
  // earlier sound.
  EXPECT_EQ(played.size(), 1u);
}

// The edition flags.
class VersionUtilTest : public ::testing::Test {
 protected:
  // The flags are static and shared by the whole process. Resetting them before and after each
  // test makes the results independent of the order of the tests.
  void SetUp() override { NDVersionUtil::resetForTesting(); }
  void TearDown() override { NDVersionUtil::resetForTesting(); }
};

// What a call wrote to the standard error stream.
template <class F>
std::string StandardErrorOf(F&& f) {
  // Points the descriptor itself at a temporary file, so the capture works for any code that
  // writes to standard error, whichever way it does so.
  char name[] = "/tmp/orbmodel-stderr-XXXXXX";
  // The name is removed right away; the file lives on through its descriptor and disappears when
  // that is closed.
  int fd = ::mkstemp(name);
  ::unlink(name);
  // Keeps a second descriptor for the real stream, the only way back to it once the number has
  // been redirected.
  int saved = ::dup(STDERR_FILENO);
  // Text still in the buffer belongs to the real stream and would otherwise be counted as output
  // of the call.
  std::fflush(stderr);
  ::dup2(fd, STDERR_FILENO);
  f();
  // Has to run before the stream is switched back, or buffered output of the call would miss the
  // file.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // The redirected stream shares its position with fd, which therefore stands at the end after the
  // writes and must go back to the start before reading.
  std::string out;
  ::lseek(fd, 0, SEEK_SET);
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

TEST_F(VersionUtilTest, ProtocolCustomerOutOfRangeIsStoredAsZero) {
  // The accepted values are 0, 1 and 2. Values on either side, 3 and -1, are stored as 0 with a
  // message, and so is the smallest 32-bit number.
  const struct {
    int32_t value;
    int32_t stored;
    bool logged;
  } cases[] = {{2, 2, false}, {0, 0, false}, {1, 1, false}, {3, 0, true}, {-1, 0, true}, {INT32_MIN, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts each case from 1, so that a stored 0 shows that the call wrote it and did not simply
    // leave the old value.
    NDVersionUtil::setProtocolCustomer(1);
    std::string err = StandardErrorOf([&] { NDVersionUtil::setProtocolCustomer(c.value); });
    EXPECT_EQ(NDVersionUtil::readProtocolCustomer(), c.stored);
    // An accepted value must print nothing, so the comparison covers the whole output in both
    // cases.
    EXPECT_EQ(err, c.logged ? "setProtocolCustomer out range of enum\n" : "");
  }
}

// The rows show which customer number counts. With the flag off, the second number decides and
// only -1 turns push off; with it on, the first decides and only 1 turns push on.
TEST_F(VersionUtilTest, PushNotificationFollowsTheEditionAndCustomer) {
  const struct {
    bool orb;
    int32_t orbCustomer;
    int32_t novadeskCustomer;
    bool push;
  } cases[] = {{false, 1, -1, false}, {false, 1, 0, true}, {false, 0, 5, true},
               {true, 1, -1, true},   {true, 2, 0, false}, {true, 0, -1, false}};
  for (const auto& c : cases) {
    // All three values are set in each round, so no row depends on the one before.
    NDVersionUtil::setVersionIsORb(c.orb);
    NDVersionUtil::setOrbCustomer(c.orbCustomer);
    NDVersionUtil::setNovadeskCustomer(c.novadeskCustomer);
    EXPECT_EQ(NDVersionUtil::verisonNeedPushNotification(), c.push)
        << c.orb << " " << c.orbCustomer << " " << c.novadeskCustomer;
  }
}

TEST_F(VersionUtilTest, InitialValuesConstantsAndGeneralEdition) {
  EXPECT_FALSE(NDVersionUtil::versionIsOrb());
  EXPECT_FALSE(NDVersionUtil::versionIsOrbH323());
  EXPECT_FALSE(NDVersionUtil::versionIsOrbCommercialH323());
  EXPECT_EQ(NDVersionUtil::readOrbCustomer(), 0);
  EXPECT_EQ(NDVersionUtil::readNovadeskCustomer(), 0);
  EXPECT_EQ(NDVersionUtil::readProtocolCustomer(), 0);
  EXPECT_EQ(NDVersionUtil::getAppName(), "");
  EXPECT_EQ(NDVersionUtil::getAppVersion(), "");

  // One call sets several flags together. The checks below record them, so a change to the
  // defaults has to be made here as well.
  NDVersionUtil::setGeneralEditionDefaults("Orb");
  EXPECT_EQ(NDVersionUtil::readProtocolCustomer(), 2);
  EXPECT_FALSE(NDVersionUtil::versionIsCompilerTest());
  EXPECT_FALSE(NDVersionUtil::versionIsAppstore());
  EXPECT_EQ(NDVersionUtil::readOrbCustomer(), 1);
  EXPECT_EQ(NDVersionUtil::readNovadeskCustomer(), -1);
  EXPECT_TRUE(NDVersionUtil::versionIsOrb());
  EXPECT_EQ(NDVersionUtil::getAppName(), "Orb");
  // Follows from the two defaults above: the flag is on and its customer number is 1.
  EXPECT_TRUE(NDVersionUtil::verisonNeedPushNotification());
  EXPECT_FALSE(NDVersionUtil::versionIsOrbH323());

  NDVersionUtil::setVersionIsCompilerTest(true);
  NDVersionUtil::setVersionIsAppstore(true);
  NDVersionUtil::setAppVersion("1.2");
  NDVersionUtil::saveVersion(true, true);
  NDVersionUtil::readVersion();
  EXPECT_TRUE(NDVersionUtil::versionIsCompilerTest());
  EXPECT_TRUE(NDVersionUtil::versionIsAppstore());
  EXPECT_EQ(NDVersionUtil::getAppVersion(), "1.2");
  // These flags stay false even after saveVersion(true, true) and readVersion have run, while the
  // values set by the individual setters are kept.
  EXPECT_FALSE(NDVersionUtil::versionIsEncrypt());
  EXPECT_FALSE(NDVersionUtil::versionIsTest());
  EXPECT_FALSE(NDVersionUtil::versionIsOrbH323());
}

}  // namespace
