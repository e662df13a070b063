/*
 * Searches a stack's component log for tests: one helper extracts bridge message texts, the other
 * fails on a leaked password or an error line.
 */
#include "mtstacktest/road_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "apstest/fake_aps.h"
#include "mtstacktest/whole_stack.h"

namespace mtstacktest {

std::vector<std::string> BridgeLines(const std::string& log, size_t from, std::string_view handler) {
  std::vector<std::string> texts;
  // substr throws for a start past the end; clamped, it gives no lines.
  std::istringstream lines(log.substr(std::min(from, log.size())));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[MDL_MTRTCMP") == std::string::npos) continue;
    const size_t text = line.find(" - ");
    // The text starts after the line's first " - "; an empty handler matches each text.
    if (text != std::string::npos && line.compare(text + 3, handler.size(), handler) == 0) {
      texts.push_back(line.substr(text + 3));
    }
  }
  return texts;
}

void ExpectCleanLog(const WholeStack& stack) {
  const std::string log = stack.ComponentLog();
  ASSERT_FALSE(log.empty());
  // find("") returns 0, not npos, so an empty password would look leaked.
  ASSERT_FALSE(stack.InnerPwd().empty());
  for (const std::string& secret : {stack.InnerPwd(), std::string(apstest::kFakePassword)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
  stack.ExpectNoErrorLines();
}

}  // namespace mtstacktest
