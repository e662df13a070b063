// The fake upgrade server for the tests: start, commands, lines.

#include "sustest/fake_sus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "zurtest/peer_process.h"

#ifndef FAKE_SUS_BIN
#error "FAKE_SUS_BIN (the fake upgrade server program) is defined for the fake upgrade server's driver"
#endif

namespace sustest {

namespace {

SusLine Parse(const std::string& text) {
  SusLine line;
  line.text = text;
  std::istringstream in(text);
  std::string word;
  while (std::getline(in, word, '\t')) {
    line.words.push_back(word);
    const size_t eq = word.find('=');
    if (eq != std::string::npos) line.fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return line;
}

}  // namespace

std::string SusLine::Field(const std::string& key) const {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

FakeSus::FakeSus(std::string filesDir, std::string versionFile)
    : dir_(std::move(filesDir)), versionFile_(std::move(versionFile)) {}

FakeSus::~FakeSus() { Stop(); }

bool FakeSus::Start() {
  peer_ = std::make_unique<zurtest::PeerProcess>();
  peer_->set_stdin_pipe(true);
  std::vector<std::string> argv = {FAKE_SUS_BIN};
  if (!dir_.empty()) argv.insert(argv.end(), {"--dir", dir_});
  if (!versionFile_.empty()) argv.insert(argv.end(), {"--version-file", versionFile_});
  if (!peer_->Start(argv)) return false;
  port_ = peer_->Port();
  EXPECT_NE(port_, 0) << "fake_sus printed no port";
  if (port_ != 0) ConnectSusSetPortForTest(port_);
  return port_ != 0;
}

void FakeSus::Stop() {
  if (!peer_) return;
  peer_->Stop();
  if (port_ != 0) ConnectSusSetPortForTest(0);
}

bool FakeSus::Pull(std::chrono::milliseconds within) {
  if (!peer_) return false;
  std::optional<std::string> text = peer_->WaitLine(within);
  if (!text) return false;
  lines_.push_back(Parse(*text));
  taken_.push_back(false);
  return true;
}

bool FakeSus::Command(const std::string& line) {
  if (!peer_ || !peer_->WriteLine(line)) {
    ADD_FAILURE() << "fake_sus did not take the command " << line;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kFakeSusWait;
  for (;;) {
    // The fake answers each command in order, so the first answer not taken is this one's.
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (taken_[i] || lines_[i].words.empty()) continue;
      const std::string& first = lines_[i].words[0];
      if (first == "OK" || first.rfind("ERR", 0) == 0) {
        taken_[i] = true;
        if (first == "OK") return true;
        ADD_FAILURE() << "fake_sus answered " << lines_[i].text << " to " << line;
        return false;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pull(left)) {
      ADD_FAILURE() << "fake_sus did not answer " << line;
      return false;
    }
  }
}

std::optional<SusLine> FakeSus::WaitLine(const std::string& kind, const std::string& what,
                                         std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  size_t i = 0;
  for (;;) {
    for (; i < lines_.size(); ++i) {
      const SusLine& l = lines_[i];
      if (taken_[i] || l.words.empty() || l.words[0] != kind) continue;
      if (!what.empty() && (l.words.size() < 2 || l.words[1] != what)) continue;
      taken_[i] = true;
      return l;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pull(left)) return std::nullopt;
  }
}

}  // namespace sustest
