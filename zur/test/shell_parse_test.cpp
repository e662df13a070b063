// The shell's argument parser and command tables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/shell_internal.h"
#include "zur/shell.h"

namespace {

using zurshell::ParsedLine;
using zurshell::ParseLine;

// An expected argument: a value, or a text when text is set.
struct Arg {
  intptr_t value;
  const char* text;
};

struct ParseCase {
  const char* name;
  const char* line;
  bool ok;
  const char* command;
  std::vector<Arg> args;  // the ten slots; missing ones are 0
};

Arg V(intptr_t v) { return {v, nullptr}; }
Arg T(const char* t) { return {0, t}; }

TEST(ShellParse, Cases) {
  const ParseCase cases[] = {
      {"every kind of argument", "cmd 12, \"hello world\" 'x' abc, 0 -5", true, "cmd",
       {V(12), T("hello world"), V('x'), T("abc"), V(0), V(-5)}},
      {"parentheses and commas", "cmd(1,2,3)", true, "cmd", {V(1), V(2), V(3)}},
      {"tabs", "cmd\t7\t8", true, "cmd", {V(7), V(8)}},
      {"no arguments", "cmd", true, "cmd", {}},
      {"hexadecimal gives 0", "cmd 0x10", true, "cmd", {V(0)}},
      {"leading digits", "cmd 12abc", true, "cmd", {V(12)}},
      {"minus zero is a word", "cmd -0", true, "cmd", {T("-0")}},
      {"negative character", "cmd '\xff'", true, "cmd", {V(-1)}},
      {"empty quotes give nothing", "cmd \"\" '' 5", true, "cmd", {V(5)}},
      {"text keeps separators", "cmd \"a,(b) c\"", true, "cmd", {T("a,(b) c")}},
      {"number in quotes is a text", "cmd \"42\"", true, "cmd", {T("42")}},
      {"eleven arguments pass ten", "cmd 1 2 3 4 5 6 7 8 9 10 11", true, "cmd",
       {V(1), V(2), V(3), V(4), V(5), V(6), V(7), V(8), V(9), V(10)}},
      {"two characters in single quotes", "cmd 'xy'", false, nullptr, {}},
      {"open double quote", "cmd \"abc", false, nullptr, {}},
      {"open single quote", "cmd 'a", false, nullptr, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedLine parsed;
    ASSERT_EQ(ParseLine(c.line, &parsed), c.ok);
    if (!c.ok) continue;
    EXPECT_STREQ(parsed.name, c.command);
    EXPECT_EQ(parsed.argc, static_cast<int>(c.args.size()));
    for (size_t i = 0; i < zurshell::kMaxArgs; ++i) {
      SCOPED_TRACE(i);
      if (i >= c.args.size()) {
        EXPECT_EQ(parsed.values[i], 0);
      } else if (c.args[i].text != nullptr) {
        ASSERT_TRUE(parsed.is_text[i]);
        EXPECT_STREQ(reinterpret_cast<const char*>(parsed.values[i]), c.args[i].text);
      } else {
        EXPECT_FALSE(parsed.is_text[i]);
        EXPECT_EQ(parsed.values[i], c.args[i].value);
      }
    }
  }
}

TEST(ShellParse, LongLineIsCutTo511) {
  std::string line = "cmd " + std::string(600, 'a');
  ParsedLine parsed;
  ASSERT_TRUE(ParseLine(line.c_str(), &parsed));
  // Measured through std::string: g++ 12 at -O1 and above folds a strlen of
  // this integer-held pointer compared with a constant to false.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.values[0])).size(), 511u - 4u);
}

intptr_t g_seen[10];
bool g_first_was_text;

int Recorder(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g, intptr_t h,
             intptr_t i, intptr_t j) {
  intptr_t all[10] = {a, b, c, d, e, f, g, h, i, j};
  std::memcpy(g_seen, all, sizeof all);
  g_first_was_text = ZurCmdArgIsText(a);
  return 7;
}

int First() { return 1; }
int Second() { return 2; }
int Sum(int a, int b) { return a + b; }

class ShellTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ZurClearCommands(); }
  void TearDown() override { ZurClearCommands(); }
};

TEST_F(ShellTableTest, RunLineFindsAndCallsCommands) {
  ZurRegCommand("rec", &Recorder, "records");
  ZurRegCommand("sum", ZUR_CMD_FN(Sum), "adds");
  int result = 0;
  EXPECT_EQ(ZurShellRunLine("rec \"t\" 2", &result), 0);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(g_first_was_text);
  EXPECT_EQ(g_seen[1], 2);
  EXPECT_EQ(ZurShellRunLine("rec 5", &result), 0);
  EXPECT_FALSE(g_first_was_text);
  EXPECT_FALSE(ZurCmdArgIsText(g_seen[0]));  // outside a command
  EXPECT_EQ(ZurShellRunLine("sum 40, 2", &result), 0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ZurShellRunLine("Sum 1 2", &result), 1);  // names are case-sensitive
  EXPECT_EQ(ZurShellRunLine("rec 'ab'", &result), 2);
}

TEST_F(ShellTableTest, FirstOfTwoEqualNamesWinsAndInnerComesFirst) {
  ZurRegCommand("dup", ZUR_CMD_FN(First), "");
  ZurRegCommand("dup", ZUR_CMD_FN(Second), "");
  int result = 0;
  ASSERT_EQ(ZurShellRunLine("dup", &result), 0);
  EXPECT_EQ(result, 1);
  ZurRegInnerCommand("dup", ZUR_CMD_FN(Second), "");
  ASSERT_EQ(ZurShellRunLine("dup", &result), 0);
  EXPECT_EQ(result, 2);
}

TEST_F(ShellTableTest, LongNamesAreCutAndFullTableIgnoresMore) {
  const std::string long_name(40, 'n');
  ZurRegCommand(long_name.c_str(), ZUR_CMD_FN(First), "");
  int result = 0;
  EXPECT_EQ(ZurShellRunLine(long_name.c_str(), &result), 1);
  EXPECT_EQ(ZurShellRunLine(std::string(31, 'n').c_str(), &result), 0);

  ZurClearCommands();
  for (uint32_t i = 0; i < kZurCmdTableSize; ++i) ZurRegCommand(("c" + std::to_string(i)).c_str(), ZUR_CMD_FN(First), "");
  ZurRegCommand("overflow", ZUR_CMD_FN(Second), "");
  EXPECT_EQ(ZurShellRunLine("c1023", &result), 0);
  EXPECT_EQ(ZurShellRunLine("overflow", &result), 1);
}

}  // namespace
