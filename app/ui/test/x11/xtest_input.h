#pragma once
// The user's pointer, wheel and keys on a test program's Xvfb through XTest:
// xtest_input.py as a child process, one command a line, each answered "OK"
// once the server has done it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "zurtest/peer_process.h"

namespace xtestinput {

class XTestInput {
 public:
  // afterEach runs after every command the server did (a program that reads
  // the server's events at once passes Qt's event processing).
  explicit XTestInput(std::function<void()> afterEach = {}) : afterEach_(std::move(afterEach)) {
    script_.set_stdin_pipe(true);
  }
  bool Start(const std::string& display) {
    return script_.Start(
        {zurtest::kPeerPython, std::string(ORBUI_X11_TESTING_DIR) + "/xtest_input.py", "--display", display});
  }
  bool Do(const std::string& command) {
    if (!script_.WriteLine(command)) return false;
    const auto line = script_.WaitLine(zurtest::PeerProcess::kReadyWithin);
    if (!line || *line != "OK") {
      ADD_FAILURE() << "xtest_input.py: \"" << command << "\" answered \"" << line.value_or("(nothing)") << "\"\n"
                    << script_.Log();
      return false;
    }
    if (afterEach_) afterEach_();
    return true;
  }
  bool MoveTo(int x, int y) { return Do("move " + std::to_string(x) + " " + std::to_string(y)); }

 private:
  std::function<void()> afterEach_;
  zurtest::PeerProcess script_;
};

}  // namespace xtestinput
