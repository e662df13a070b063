#pragma once
// Test support: the fake upgrade server (testing/fake_sus/) as a second
// process for one test, on a free loopback port, driven by its stdin
// commands and read through the lines it prints.
//
//   sustest::FakeSus sus(filesDir);              // files it sends; "" for none
//   ASSERT_TRUE(sus.Start());                    // the terminal connects here now
//   ASSERT_TRUE(sus.Command("reg nack 22003"));   // the next registration's answer
//   std::optional<sustest::SusLine> reg = sus.WaitLine("REQ", "reg");
//   EXPECT_EQ(reg->Field("dev"), "...");
//
// The commands and lines are listed at the top of fake_sus.cpp. Every wait
// is bounded in real time (kFakeSusWait unless given). WaitLine hands out
// each line once, oldest first; Lines() returns all. Start the fake from the
// test's thread (it dies with the thread that started it).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zurtest {
class PeerProcess;
}

// The upgrade connection goes to the server's port 63000; a test's fake
// listens on a port of the kernel's: while one runs (from its Start to its
// Stop) the connection goes there (0: the server's own port again).
void ConnectSusSetPortForTest(uint16_t port);

namespace sustest {

inline constexpr std::chrono::milliseconds kFakeSusWait{10000};

// One line the fake printed: tab-separated words; "key=value" words are
// fields as well.
struct SusLine {
  std::string text;
  std::vector<std::string> words;
  std::map<std::string, std::string> fields;
  // The field's value ("" when absent).
  std::string Field(const std::string& key) const;
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

class FakeSus {
 public:
  // filesDir: the directory of the files it sends ("version.bin" there is
  // the whole version file unless versionFile names another).
  explicit FakeSus(std::string filesDir = "", std::string versionFile = "");
  ~FakeSus();
  FakeSus(const FakeSus&) = delete;
  FakeSus& operator=(const FakeSus&) = delete;

  // Starts the fake and reads its port; false (and the test failed) otherwise.
  bool Start();
  uint16_t Port() const { return port_; }
  // Sends a command and waits for its "OK"; a test failure otherwise.
  bool Command(const std::string& line);
  // The next line not handed out yet whose first words are kind (and what,
  // when given), waiting up to within.
  std::optional<SusLine> WaitLine(const std::string& kind, const std::string& what = "",
                                  std::chrono::milliseconds within = kFakeSusWait);
  // Every line read so far.
  std::vector<SusLine> Lines() const { return lines_; }
  // Stops the fake (its node to the terminal goes down).
  void Stop();

 private:
  // Reads one more line into lines_, waiting up to within; false when none came.
  bool Pull(std::chrono::milliseconds within);

  std::string dir_;
  std::string versionFile_;
  std::unique_ptr<zurtest::PeerProcess> peer_;
  uint16_t port_ = 0;
  std::vector<SusLine> lines_;
  std::vector<bool> taken_;
};

}  // namespace sustest
