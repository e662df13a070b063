// The demo profile: demo.json read strictly (a table of good and bad
// files), the file's own checks (mode, links, size), the environment of demo
// mode in a temporary HOME, and the bridge's arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/demoprofile.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {
namespace demoprofiletest {

using orbui::demo::DemoProfile;

// A good profile with one member's text replaced (the whole "key": value).
std::string Profile(const std::string& from = "", const std::string& to = "") {
  // The adjacent literals join into one line of JSON, and the space that opens a row belongs to
  // the text. A replacement has to match it letter by letter: the account row is taken out with
  // its leading space and trailing comma, so what remains is still valid JSON and only the member
  // is gone.
  std::string text =
      R"({"aps": {"address": "127.0.0.1", "http_port": 41001, "https_port": 41002},)"
      R"( "ca_file": "/tmp/orb-demo-x/ca.pem",)"
      R"( "client": {"name": "join-client", "secret": "join-client-secret-3"},)"
      R"( "account": {"user": "alice", "password": "Pw-aps-4711"},)"
      R"( "meeting": "1239990001",)"
      R"( "services": {"rtc_control_port": 41003}})";
  if (!from.empty()) {
    // Only the first match is replaced. If there is none, the test is marked failed with the text
    // it looked for, and the good profile comes back unchanged; without that mark a mistyped row
    // would quietly test the wrong input.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

TEST(DemoProfile, AGoodFileGivesEveryMember) {
  DemoProfile p;
  std::string error;
  // Fatal on failure, because the members compared below mean nothing after a refused parse.
  ASSERT_TRUE(orbui::demo::parseDemoProfile(Profile(), &p, &error)) << error;
  EXPECT_EQ(p.apsAddress, "127.0.0.1");
  EXPECT_EQ(p.apsHttpPort, 41001);
  EXPECT_EQ(p.apsHttpsPort, 41002);
  EXPECT_EQ(p.caFile, "/tmp/orb-demo-x/ca.pem");
  EXPECT_EQ(p.clientName, "join-client");
  EXPECT_EQ(p.clientSecret, "join-client-secret-3");
  EXPECT_EQ(p.user, "alice");
  EXPECT_EQ(p.password, "Pw-aps-4711");
  EXPECT_EQ(p.meeting, "1239990001");
}

struct BadCase {
  // Shown by SCOPED_TRACE, so that a failure inside the loop names its row.
  const char* what;
  // Held by value, since Profile returns a temporary string.
  std::string text;
};

TEST(DemoProfile, ABadFileIsRefusedAndTheErrorHoldsNoValueOfIt) {
  const std::string password33(33, 'p');
  const BadCase cases[] = {
      {"no JSON", "{\"aps\": "},
      {"no object", "[1, 2]"},
      {"an unknown member", Profile(R"("meeting": "1239990001",)", R"("meeting": "1239990001", "extra": 1,)")},
      {"an unknown member inside", Profile(R"("name": "join-client",)", R"("name": "join-client", "x": "y",)")},
      {"no account", Profile(R"( "account": {"user": "alice", "password": "Pw-aps-4711"},)", "")},
      {"a port as text", Profile(R"("http_port": 41001)", R"("http_port": "41001")")},
      {"port 0", Profile(R"("http_port": 41001)", R"("http_port": 0)")},
      {"port 65536", Profile(R"("https_port": 41002)", R"("https_port": 65536)")},
      {"a broken port", Profile(R"("http_port": 41001)", R"("http_port": 410.5)")},
      {"a server beyond loopback", Profile(R"("address": "127.0.0.1")", R"("address": "192.0.2.7")")},
      {"a server by name", Profile(R"("address": "127.0.0.1")", R"("address": "localhost")")},
      {"a relative CA path", Profile(R"("ca_file": "/tmp/orb-demo-x/ca.pem")", R"("ca_file": "ca.pem")")},
      {"an empty user", Profile(R"("user": "alice")", R"("user": "")")},
      {"a 33-character password", Profile(R"("password": "Pw-aps-4711")", "\"password\": \"" + password33 + "\"")},
      {"a meeting that is no number", Profile(R"("meeting": "1239990001")", R"("meeting": "12a3")")},
      {"services that are no object", Profile(R"("services": {"rtc_control_port": 41003})", R"("services": 3)")},
      {"a text with a NUL", Profile(R"("user": "alice")", R"("user": "al\u0000ice")")},
      {"more than 64 KiB", Profile(R"("services": {"rtc_control_port": 41003})",
                                   "\"services\": {\"pad\": \"" + std::string(70 * 1024, 'x') + "\"}")},
  };
  // Profile and error are made anew in each round, so a message left by an earlier row can't
  // satisfy the check for a non-empty error.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    DemoProfile p;
    std::string error;
    EXPECT_FALSE(orbui::demo::parseDemoProfile(c.text, &p, &error));
    EXPECT_FALSE(error.empty());
    // An error may say which member is wrong but must not quote the password or the client secret,
    // as the message can end up where others read it.
    EXPECT_EQ(error.find("Pw-aps-4711"), std::string::npos) << error;
    EXPECT_EQ(error.find("join-client-secret-3"), std::string::npos) << error;
  }
}

TEST(DemoProfile, TheArgumentsNameTheFile) {
  using Args = std::vector<std::string>;
  // The result tells two cases apart: no value means the option was not given, and an empty string
  // means it was given without a path. A link as the argument counts as not given.
  EXPECT_FALSE(orbui::demo::demoPathFromArguments(Args{"orb"}));
  EXPECT_FALSE(orbui::demo::demoPathFromArguments(Args{"orb", "quorvanorbmac://join?number=1"}));
  EXPECT_EQ(orbui::demo::demoPathFromArguments(Args{"orb", "--demo", "/a/demo.json"}), "/a/demo.json");
  EXPECT_EQ(orbui::demo::demoPathFromArguments(Args{"orb", "--demo=/b/demo.json"}), "/b/demo.json");
  // An empty optional does not equal "", so this also proves that a value came back.
  EXPECT_EQ(orbui::demo::demoPathFromArguments(Args{"orb", "--demo"}), "");
  // The program's own name is never an option.
  EXPECT_FALSE(orbui::demo::demoPathFromArguments(Args{"--demo", "x"}));
}

TEST(DemoProfile, TheBridgeUsesTheTestCameraOnlyWithoutAVideoDevice) {
  // The argument says whether a video device exists. Only false adds the test camera; the loopback
  // option is there in both cases.
  EXPECT_EQ(orbui::demo::bridgeArguments(true), std::vector<std::string>{"--loopback-candidates"});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(orbui::demo::bridgeArguments(false),
            (std::vector<std::string>{"--loopback-candidates", "--test-camera"}));
}

class DemoProfileFile : public ::testing::Test {
 protected:
  // Writes a file into the test's own folder and returns its full path. The mode is set with chmod
  // afterwards, so the umask has no say in it.
  std::string Write(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = dir_.path() + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // mode changes and before anyone reads the file.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  // The active profile is reached through free functions and so outlives the fixture. The reset
  // also runs after a failed assertion, so that the next test can expect no active profile.
  void TearDown() override { orbui::demo::resetForTest(); }

  zurtest::TempDir dir_{"demoprofile"};
};

TEST_F(DemoProfileFile, OnlyAPrivateRegularFileOfOursIsRead) {
  DemoProfile p;
  std::string error;
  // good.json and open.json hold the same text, so the mode alone decides between them.
  EXPECT_TRUE(orbui::demo::readDemoProfile(Write("good.json", Profile(), 0600), &p, &error)) << error;
  EXPECT_FALSE(orbui::demo::readDemoProfile(Write("open.json", Profile(), 0644), &p, &error));
  // The refusal has to name the mode that is wanted.
  EXPECT_NE(error.find("0600"), std::string::npos) << error;
  const std::string link = dir_.path() + "/link.json";
  // The link leads to good.json, which was accepted above, so the refusal below is about the link
  // and not about its target.
  ASSERT_EQ(::symlink((dir_.path() + "/good.json").c_str(), link.c_str()), 0);
  EXPECT_FALSE(orbui::demo::readDemoProfile(link, &p, &error));
  EXPECT_FALSE(orbui::demo::readDemoProfile(dir_.path(), &p, &error)) << "a folder";
  EXPECT_FALSE(orbui::demo::readDemoProfile(dir_.path() + "/missing.json", &p, &error));
  EXPECT_FALSE(orbui::demo::readDemoProfile("", &p, &error));
}

TEST_F(DemoProfileFile, DemoModeLivesInItsOwnPrivateHomesWithTheRunsVariables) {
  const std::string home = dir_.path() + "/home";
  std::filesystem::create_directories(home);
  // HOME has to point into the temporary folder before the start, as the demo's folders are
  // expected below it. The HTTP switch is set here so that its absence at the end shows that the
  // start removed it.
  zurtest::ScopedEnv env({{"HOME", home}, {"MTSTACK_REST_ALLOW_HTTP", "1"}});
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                           "MTSTACK_APS_CA_FILE", "MTSTACK_REST_CA_FILE", "MTSTACK_DCS_CA_FILE", "MTSTACK_IM_CA_FILE",
                           "MTSTACK_REST_CLIENT_NAME", "MTSTACK_REST_CLIENT_SECRET"}) {
    // A marker value: if a variable still holds it later, the start did not touch it.
    env.Set(name, "before");
  }
  const std::string path = Write("demo.json", Profile(), 0600);
  std::string error;
  // The three outcomes run in the order none, failed, active, so that the first two are seen while
  // no profile is active yet.
  EXPECT_EQ(orbui::demo::startFromArguments({"orb", "--nothing"}, &error), orbui::demo::DemoStart::kNone);
  EXPECT_EQ(orbui::demo::activeProfile(), nullptr);
  EXPECT_EQ(orbui::demo::loginFields(), nullptr);
  EXPECT_EQ(orbui::demo::makeServiceHost(), nullptr);
  EXPECT_EQ(orbui::demo::startFromArguments({"orb", "--demo", dir_.path() + "/missing.json"}, &error),
            orbui::demo::DemoStart::kFailed);
  EXPECT_STREQ(std::getenv("XDG_DATA_HOME"), "before") << "a failed start changes nothing";

  ASSERT_EQ(orbui::demo::startFromArguments({"orb", "--demo", path}, &error), orbui::demo::DemoStart::kActive)
      << error;
  // The root is built from HOME even though XDG_STATE_HOME holds a value at this moment.
  const std::string root = home + "/.local/state/orb-demo";
  EXPECT_EQ(orbui::demo::demoHome(), root);
  const std::pair<const char*, const char*> homes[] = {
      {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"}};
  for (const auto& [variable, folder] : homes) {
    SCOPED_TRACE(variable);
    EXPECT_EQ(std::string(std::getenv(variable)), root + "/" + folder);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/" + folder).c_str(), &st), 0);
    // The mask drops the file type bits from st_mode; what is left must be access for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  for (const char* name : {"MTSTACK_APS_CA_FILE", "MTSTACK_REST_CA_FILE", "MTSTACK_DCS_CA_FILE", "MTSTACK_IM_CA_FILE"}) {
    EXPECT_STREQ(std::getenv(name), "/tmp/orb-demo-x/ca.pem") << name;
  }
  EXPECT_STREQ(std::getenv("MTSTACK_REST_CLIENT_NAME"), "join-client");
  EXPECT_STREQ(std::getenv("MTSTACK_REST_CLIENT_SECRET"), "join-client-secret-3");
  // A null pointer means the variable is unset, not merely empty.
  EXPECT_EQ(std::getenv("MTSTACK_REST_ALLOW_HTTP"), nullptr) << "demo mode speaks TLS to the web API";
  ASSERT_NE(orbui::demo::activeProfile(), nullptr);
  EXPECT_EQ(orbui::demo::activeProfile()->apsHttpsPort, 41002);
  ASSERT_NE(orbui::demo::loginFields(), nullptr);
  EXPECT_EQ(orbui::demo::loginFields()->user, "alice");
  EXPECT_EQ(orbui::demo::loginFields()->password, "Pw-aps-4711");
  EXPECT_NE(orbui::demo::makeServiceHost(), nullptr);
  // Nothing of the account went into a file of the demo's homes.
  std::error_code ec;
  // Runs after the start and after the host was made, so files that either of them wrote under the
  // root are searched too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Pw-aps-4711"), std::string::npos) << entry.path();
  }
}

}  // namespace demoprofiletest
}  // namespace
