// The client's utilities: log lines, ids, texts (GB2312 to UTF-8), Base64,
// JIDs, names, message-id rings, time texts, dotted quads, SOCKS5 requests,
// XML files and the debug commands.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

// The outputs are plain function pointers and carry no context, so the captured lines live at
// namespace scope, and the lock covers each read and write of them.
std::mutex g_lines_lock;
std::vector<std::string> g_lines;

// Serves both as the text output and as the screen-print hook, so lines from the two land in one
// list in the order they were produced. The text is copied, so the caller's buffer may be reused
// afterwards.
void CaptureLine(const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_lock);
  g_lines.emplace_back(text);
}

// The client's text outputs and screen prints, captured for one test.
class CapturedOutput {
 public:
  // Empties the list first, because the last test's lines stay in it after its destructor. The
  // non-recursive lock is held to the end of the constructor, so nothing called here may print
  // through CaptureLine, which takes the same lock.
  CapturedOutput() {
    std::lock_guard<std::mutex> lock(g_lines_lock);
    g_lines.clear();
    // Sets the levels up afresh for each capture, so that a level changed by one test, such as
    // XLOG_NET at 9, does not filter the next one's lines.
    XmppInitLogLevels();
    XmppSetOutputs(nullptr, &CaptureLine);
    utils_func::SetPrintHookForTest(&CaptureLine);
  }
  // Unhooks both outputs so that code run after the test no longer adds to the list. A test that
  // needs its lines must call Lines() before this, or at least before the next capture starts.
  ~CapturedOutput() {
    XmppSetOutputs(nullptr, nullptr);
    utils_func::SetPrintHookForTest(nullptr);
  }
  // Returns a copy made under the lock, so the caller can index it while more lines arrive.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(g_lines_lock);
    return g_lines;
  }
};

// ---------------------------------------------------------------- log

TEST(XmppUtilsLog, LevelsCategoriesAndTheFailureLine) {
  CapturedOutput out;
  XmppLog(XLOG_IF, 254, "X%s", "...");
  // 254 is printed and 255 is not, with the levels as initialised. After the level of XLOG_NET is
  // set to 9, message level 9 still passes and 100 does not, so the limit is inclusive.
  XmppLog(XLOG_IF, 255, "never");
  XmppLog(XLOG_SYS, 1, "sys %d", 8);
  XmppLog(9, 1, "no such category");
  XmppSetLogLevel(XLOG_NET, 9);
  XmppLog(XLOG_NET, 100, "filtered");
  XmppLog(XLOG_NET, 9, "kept");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
  XmppLog(XLOG_IF, 1, "");
#pragma GCC diagnostic pop
  EXPECT_EQ(out.Lines(), (std::vector<std::string>{"[LJ2][IF]======X...", "[LJ2][SYS]======sys 8",
                                                    "[LJ2][NET]======kept",
                                                    "[error]: XmppLog vsprintf() failed.\n"}));
}

TEST(XmppUtilsLog, WithoutATextHandlerLinesGoToThePlatformPrint) {
  CapturedOutput out;
  // Takes away the text handler but leaves the print hook, so what arrives now can only have come
  // through the platform print.
  XmppSetOutputs(nullptr, nullptr);
  // The argument itself holds conversion marks. They must come out literally, which shows that the
  // finished line is passed on as data; used again as a format, %s and %n would read arguments
  // that do not exist.
  XmppLog(XLOG_JINGLE, 254, "plain %s", "%s%n");
  // Timed and error lines have no such fallback: without a text handler they are dropped, and only
  // the XmppLog line is expected below.
  XmppTimedLog("dropped %d", 1);
  XmppErrorLog("f.cpp", 3, "dropped");
  EXPECT_EQ(out.Lines(), (std::vector<std::string>{"[LJ2][JINGLE]======plain %s%n"}));
}

TEST(XmppUtilsLog, TimedAndErrorLines) {
  CapturedOutput out;
  XmppTimedLog("stamp %d\n", 7);
  XmppErrorLog("a.cpp", 42, "bad %s", "thing");
  auto lines = out.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The stamp's value changes from run to run, so only its shape is checked. The bracketed stamp
  // takes 1 + 19 + 1 = 21 characters, which is why the message is compared from offset 21.
  ASSERT_EQ(lines[0].size(), std::string("[2024-01-01 00:00:00] stamp 7\n").size());
  EXPECT_EQ(lines[0].front(), '[');
  EXPECT_EQ(lines[0].substr(21), " stamp 7\n");
  // The error line gets no stamp and no line break of its own, while the timed line keeps the
  // break the caller passed.
  EXPECT_EQ(lines[1], "file: a.cpp, line: 42, error: bad thing");
}

// ---------------------------------------------------------------- ids

TEST(XmppUtilsIds, RandomIdsHaveThePrefixAndEightCharacters) {
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    char id[MAX_RAND_ID_LENGTH];
    GenerateRandomId(id, sizeof(id), "green");
    std::string text = id;
    // Five characters of prefix and eight random ones make 13.
    ASSERT_EQ(text.size(), 13u);
    ASSERT_EQ(text.substr(0, 5), "green");
    for (char c : text.substr(5)) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << text;
    ids.insert(text);
  }
  // Eight characters out of 36 give about 2.8 million million ids, so a repeat among 200 is very
  // unlikely. The limit of 195 leaves room for chance and still catches a generator that repeats
  // itself.
  EXPECT_GT(ids.size(), 195u);
  char plain[MAX_RAND_ID_LENGTH];
  EXPECT_EQ(std::strlen(GenerateRandomId(plain, sizeof(plain), nullptr)), 8u);
  // A prefix too long for the buffer is cut, never overrun.
  char small[12];
  GenerateRandomId(small, sizeof(small), "a-very-long-prefix");
  EXPECT_EQ(std::strlen(small), 11u);
  char tiny[4] = {'x', 'x', 'x', 'x'};
  // Here the result is an empty text and not a cut prefix: five characters do not fit in four
  // bytes. The array starts out full of x, so the zero at the front must have been written by the
  // call.
  GenerateRandomId(tiny, sizeof(tiny), "green");
  EXPECT_EQ(tiny[0], '\0');
}

// A failing generator is retried a bounded number of times, then asked once
// through the private draw; when that fails too the id is the prefix with
// eight zeros (never an endless loop, never a weaker source).
namespace utils_test_random {
std::atomic<int> g_public_calls{0};
std::atomic<int> g_private_calls{0};
// The call counter is raised before the comparison in Draw, so call k succeeds when k is greater
// than this number: with 3 set, calls 1 to 3 fail and call 4 works.
std::atomic<int> g_public_failures{0};  // the first n public draws fail
std::atomic<bool> g_private_works{false};
int Draw(unsigned char* bytes, int len, bool private_draw) {
  (private_draw ? g_private_calls : g_public_calls)++;
  const bool ok = private_draw ? g_private_works.load() : g_public_calls > g_public_failures;
  if (!ok) return 0;
  // Each source has its own byte value, and the id shows which one supplied it: bytes of 2 become
  // the character 2 and bytes of 1 the character 1, so green11111111 can only come from the
  // private draw.
  for (int i = 0; i < len; ++i) bytes[i] = static_cast<unsigned char>(private_draw ? 1 : 2);
  return 1;
}
}  // namespace utils_test_random

TEST(XmppUtilsIds, FailingRandomDrawsAreBounded) {
  using namespace utils_test_random;
  // Takes the stub out on every way out of the test, so later tests do not draw from it.
  struct Restore {
    ~Restore() { SetRandomIdDrawForTest(nullptr); }
  } restore;
  SetRandomIdDrawForTest(&Draw);
  struct Case {
    int public_failures;
    bool private_works;
    const char* id;
    int public_calls;
    int private_calls;
  };
  // The public draw is tried at most four times. Three failures still end in a public id at call
  // 4; with four, the private draw is asked once, and if it fails as well the eight characters are
  // zeros.
  const Case cases[] = {
      {0, false, "green22222222", 1, 0},
      {3, false, "green22222222", 4, 0},
      {4, true, "green11111111", 4, 1},
      {100, false, "green00000000", 4, 1},
  };
  for (const Case& c : cases) {
    SetRandomIdDrawForTest(&Draw);  // nothing kept from the case before
    g_public_calls = 0;
    g_private_calls = 0;
    g_public_failures = c.public_failures;
    g_private_works = c.private_works;
    char id[MAX_RAND_ID_LENGTH];
    EXPECT_STREQ(GenerateRandomId(id, sizeof(id), "green"), c.id) << c.public_failures;
    EXPECT_EQ(g_public_calls, c.public_calls) << c.public_failures;
    EXPECT_EQ(g_private_calls, c.private_calls) << c.public_failures;
  }
}

// Ids are cut from bytes drawn a block at a time: a run of ids costs the
// generator one draw for some thirty of them, and no byte serves two ids.
namespace utils_test_random {
std::atomic<int> g_counting_calls{0};
std::atomic<unsigned> g_counting_next{0};
// The counter wraps at 252, which is 7 times 36, so the byte value returns to 0 exactly where the
// character cycle starts over. A wrap at 256 would break the run, since 256 is not a multiple of
// 36.
int CountingDraw(unsigned char* bytes, int len, bool) {
  ++g_counting_calls;
  // Bytes that map one to one onto the id characters (0..35, 36..71, ...).
  for (int i = 0; i < len; ++i) bytes[i] = static_cast<unsigned char>(g_counting_next++ % 252);
  return 1;
}
}  // namespace utils_test_random

TEST(XmppUtilsIds, RandomIdsShareOneDrawAndNoBytes) {
  using namespace utils_test_random;
  struct Restore {
    ~Restore() { SetRandomIdDrawForTest(nullptr); }
  } restore;
  SetRandomIdDrawForTest(&CountingDraw);
  g_counting_calls = 0;
  g_counting_next = 0;
  std::vector<std::string> ids;
  // 24 ids take 24 * 8 = 192 bytes, few enough for the first block to cover, so exactly one draw
  // is expected. More ids would need the count below adjusted to the block size.
  for (int i = 0; i < 24; ++i) {
    char id[MAX_RAND_ID_LENGTH];
    ids.emplace_back(GenerateRandomId(id, sizeof(id), "green"));
  }
  EXPECT_EQ(g_counting_calls, 1);
  // Byte n of the draws is character n % 36: each id's eight characters
  // follow the last one's.
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < ids.size(); ++i) {
    std::string expected = "green";
    // For id 4 the bytes are 32 to 39, so the characters run w, x, y, z and then wrap to 0, 1, 2,
    // 3: greenwxyz0123. A byte that was skipped or used twice would shift each id after it.
    for (size_t k = 0; k < 8; ++k) expected += kDigits[(i * 8 + k) % 36];
    EXPECT_EQ(ids[i], expected) << i;
  }
  // A replaced draw drops what was kept: the next id draws anew.
  SetRandomIdDrawForTest(&CountingDraw);
  char id[MAX_RAND_ID_LENGTH];
  GenerateRandomId(id, sizeof(id), nullptr);
  EXPECT_EQ(g_counting_calls, 2);
}

TEST(XmppUtilsIds, TickCountIsThePlatformClock) {
  uint64_t a = JGetTickCount();
  uint64_t b = JGetTickCount();
  // Two reads may fall within the same tick, so equal values are accepted.
  EXPECT_LE(a, b);
}

// ---------------------------------------------------------------- texts

TEST(XmppUtilsText, Utf8Detection) {
  struct Case {
    const char* text;
    bool utf8;
  };
  const Case cases[] = {
      {"plain ascii", false},
      {"", false},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", true},    // 你好
      {"a\xC3\xA9", true},                   // é
      {"\x80", false},                       // continuation first
      {"\xE4\xBD", false},                   // ends inside a sequence
      {"\xC3\x41", false},                   // missing continuation
      {"\xC4\xE3\xBA\xC3", false},           // GB2312 你好
      {"\xF0\x9F\x98\x80", true},            // four bytes
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8Text(c.text, std::strlen(c.text)), c.utf8) << c.text;
}

TEST(XmppUtilsText, SafeUtf8CopiesConvertsAndCuts) {
  struct Case {
    const char* in;
    size_t size;
    const char* out;
  };
  // Detection picks the path, which is why a bell stays in pure ASCII but becomes a star once the
  // text holds a UTF-8 sequence. The size includes the terminator: with 5 there is room for 4
  // bytes, the first character takes 3, and the second is left out whole.
  const Case cases[] = {
      {"ascii\a\tkeeps controls", 64, "ascii\a\tkeeps controls"},  // the GB2312 path leaves ASCII as is
      {"\xE4\xBD\xA0\a\t\x01x", 64, "\xE4\xBD\xA0*\t*x"},          // UTF-8: controls but tab, LF, CR become *
      {"\xC4\xE3\xBA\xC3", 64, "\xE4\xBD\xA0\xE5\xA5\xBD"},        // GB2312 你好 -> UTF-8
      {"a\xFF\xFE" "b", 64, "a?b"},                                 // a pair without a character
      {"\xC4\xE3\xBA\xC3", 5, "\xE4\xBD\xA0"},                      // cut at 4 bytes, on a character
      {"\xE4\xBD\xA0\xE5\xA5\xBD", 5, "\xE4\xBD\xA0"},
      {"abcdef", 4, "abc"},
      {"\xC4", 16, "?"},  // a lone lead byte at the end
  };
  for (const Case& c : cases) {
    // The buffer is exactly as long as the size passed on and is filled with Z, so a missing
    // terminator or a byte left unwritten does not pass for a match.
    std::vector<char> out(c.size, 'Z');
    ToSafeUtf8(c.in, out.data(), out.size());
    EXPECT_STREQ(out.data(), c.out) << c.in;
  }
  char copy[4];
  EXPECT_STREQ(CopyXmppText("abcdef", copy, sizeof(copy)), "abc");
  // The buffer still holds abc from the line before, so the empty result shows that a null source
  // clears the text and does not leave it alone.
  EXPECT_STREQ(CopyXmppText(nullptr, copy, sizeof(copy)), "");
}

TEST(XmppUtilsText, SmallTextHelpers) {
  // The helpers that trim and lower the text work in place, so they are given arrays; a string
  // literal could not be written to.
  char text[] = " \t trim me \r\n";
  TrimSpace(text);
  EXPECT_STREQ(text, "trim me");
  char white[] = " \t\r\n";
  TrimSpace(white);
  EXPECT_STREQ(white, "");
  char upper[] = "MiXeD 1";
  XmppStrToLower(upper);
  EXPECT_STREQ(upper, "mixed 1");
  EXPECT_EQ(JStrCaseCmp("Abc", "aBC"), 0);
  // The result is exactly -1, 0 or 1 and not the difference of the characters, and letter case
  // plays no part in the order.
  EXPECT_EQ(JStrCaseCmp("abc", "abd"), -1);
  EXPECT_EQ(JStrCaseCmp("abd", "ABC"), 1);
  EXPECT_EQ(JStrNCaseCmp("abcX", "ABCy", 3), 0);

  EXPECT_TRUE(ContainsWord("audio video", "video"));
  EXPECT_FALSE(ContainsWord("videox video", "video"));
  EXPECT_FALSE(ContainsWord("audio video", ""));
  EXPECT_TRUE(ContainsWord("video\tcall", "video"));

  // The inserted text is not searched again: three letters become six. If it were, this call would
  // never end. An empty pattern changes nothing, for a similar reason.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // Each character is escaped once. An ampersand pass run after the others would turn the &lt;
  // just written into &amp;lt;.
  EXPECT_EQ(XmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");

  char name[8];
  // Eight bytes hold seven characters and the terminator, so the last letter of file.txt is cut.
  EXPECT_STREQ(GetFileNameFromPath(name, sizeof(name), "/tmp/dir/file.txt"), "file.tx");
  EXPECT_STREQ(GetFileNameFromPath(name, sizeof(name), "plain"), "plain");

  std::vector<std::string> rooms = {"a@s"};
  // Adds to the list and does not replace it. Runs of spaces count as one separator, and a@s is
  // skipped because it is there already, so the order stays that of first appearance.
  ParseScreenedChatrooms(&rooms, "  b@s  a@s c@s ");
  EXPECT_EQ(rooms, (std::vector<std::string>{"a@s", "b@s", "c@s"}));
  EXPECT_EQ(JoinScreenedChatrooms(rooms), "a@s b@s c@s");

  uint8_t bytes[3] = {};
  // Five digits make two whole bytes; the odd 7 at the end is ignored and the third byte keeps its
  // zero.
  HexToBytes("0aFf7", bytes, 5);
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x00);
}

// ---------------------------------------------------------------- Base64

TEST(XmppUtilsBase64, Decode) {
  struct Case {
    const char* text;
    uint32_t size;
    uint32_t result;
    std::string bytes;
  };
  // The results are 0 for success, 1 for malformed text or arguments, 2 for a buffer too small,
  // and 6 for a length that is not a multiple of four. The length is judged first: the five
  // characters of YW Jj give 6, while YW, a line feed and J make four and give 1. In QR== the R is
  // 010001, and its last four bits belong to no byte, so they must be zero.
  const Case cases[] = {
      {"QQ==", 8, 0, "A"},
      {"QQ", 8, 6, ""},
      {"Q===", 8, 1, ""},
      {"QQ==QQ==", 8, 1, ""},
      {"QQ=A", 8, 1, ""},
      {"Q!==", 8, 1, ""},
      {"=QQQ", 8, 1, ""},
      {"QQ==", 0, 2, ""},
      {"YWJj", 3, 0, "abc"},
      {"YWJj", 2, 2, ""},
      {"YWJjZA==", 8, 0, "abcd"},
      {"", 8, 0, ""},
      {"QR==", 8, 1, ""},   // unused bits set: not canonical
      {"QQ= =", 8, 6, ""},  // white space counts
      {"YW Jj", 8, 6, ""},
      {"YW\nJ", 8, 1, ""},
  };
  for (const Case& c : cases) {
    uint8_t out[16] = {};
    // The size goes in as the capacity and comes back as the number of bytes written, so each case
    // works on its own copy.
    uint32_t size = c.size;
    EXPECT_EQ(LibJingleEx::DecodeBase64(out, &size, c.text), c.result) << c.text;
    if (c.result == 0) EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), c.bytes) << c.text;
  }
  uint32_t size = 4;
  EXPECT_EQ(LibJingleEx::DecodeBase64(nullptr, &size, "QQ=="), 1u);
}

TEST(XmppUtilsBase64, Encode) {
  char out[16];
  // Three bytes encode to four characters plus a terminator, so 5 is the smallest size that works.
  // The size that comes back is 4, without the terminator. With 4 going in, the call reports 2.
  uint32_t size = 5;
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, &size, abc, 3), 0u);
  EXPECT_STREQ(out, "YWJj");
  EXPECT_EQ(size, 4u);
  size = 4;
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, &size, abc, 3), 2u);
  // A capacity of zero is reported as a bad argument, 1, and not as a buffer too small, 2; so are
  // an empty input and a missing size.
  size = 0;
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, &size, abc, 3), 1u);
  size = 16;
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, &size, abc, 0), 1u);
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, nullptr, abc, 3), 1u);
  size = 16;
  const uint8_t four[] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(LibJingleEx::EncodeBase64(out, &size, four, 4), 0u);
  EXPECT_STREQ(out, "YWJjZA==");
  // A round trip of every byte value.
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  // 256 bytes need 86 groups of four, so 344 characters and the terminator, which fits in 400.
  char text[400];
  uint32_t text_size = sizeof(text);
  ASSERT_EQ(LibJingleEx::EncodeBase64(text, &text_size, all, sizeof(all)), 0u);
  uint8_t back[256];
  // The buffer has exactly 256 bytes although 86 groups could hold 258, so the decoder has to take
  // the padding into account before it checks the capacity.
  uint32_t back_size = sizeof(back);
  ASSERT_EQ(LibJingleEx::DecodeBase64(back, &back_size, text), 0u);
  EXPECT_EQ(back_size, 256u);
  EXPECT_EQ(std::memcmp(all, back, 256), 0);
}

// ---------------------------------------------------------------- JIDs

TEST(XmppUtilsJid, Str2JidTable) {
  const std::string long64(64, 'n');
  struct Case {
    std::string text;
    uint32_t result;
    const char* node;
    const char* domain;
    const char* resource;
  };
  // Code 4 is a slash before the at sign and code 5 a part longer than 63 characters. The parts
  // are stored from left to right, so a failure leaves those already read: an overlong domain
  // still yields the node. Without an at sign the whole text is the domain, slash included.
  const Case cases[] = {
      {"user@example/res", 0, "user", "example", "res"},
      {"a/b@example", 4, "a/b", "", ""},
      {long64 + "@example", 5, "", "", ""},
      {"example", 0, "", "example", ""},
      {"example/res", 0, "", "example/res", ""},
      {"user@" + std::string(64, 'd'), 5, "user", "", ""},
      {"user@d/" + std::string(64, 'r'), 5, "user", "d", ""},
      {"user@d", 0, "user", "d", ""},
  };
  for (const Case& c : cases) {
    // Starts zeroed, so a part that the parser did not reach compares as empty.
    TJidRecord jid{};
    EXPECT_EQ(Str2Jid(c.text.c_str(), &jid), c.result) << c.text;
    EXPECT_STREQ(jid.node, c.node) << c.text;
    EXPECT_STREQ(jid.domain, c.domain) << c.text;
    EXPECT_STREQ(jid.resource, c.resource) << c.text;
  }
}

TEST(XmppUtilsJid, PrintersAndComparisons) {
  struct Case {
    TJidRecord jid;
    size_t size;
    const char* text;
  };
  // At most size - 2 characters are printed: 8 gives the six of user@e, and 12 gives the ten of
  // u@example/. An empty node still prints its at sign when there is a resource, but not when the
  // domain stands alone.
  const Case cases[] = {
      {{"user", "example", "res"}, 64, "user@example/res"},
      {{"", "example", "res"}, 64, "@example/res"},
      {{"user", "example", ""}, 64, "user@example"},
      {{"", "example", ""}, 64, "example"},
      {{"user", "example", "res"}, 8, "user@e"},  // size - 2 characters
      {{"user", "example", "res"}, 7, "user@"},
      {{"user", "example", "res"}, 6, "user"},
      {{"user", "example", "res"}, 2, ""},
      {{"", "example", "res"}, 10, "@example"},
      {{"u", "example", "res"}, 12, "u@example/"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The result is 0 for cut texts too, so it cannot be used to detect truncation.
    EXPECT_EQ(Jid2Str(&c.jid, buffer, c.size), 0u);
    EXPECT_STREQ(buffer, c.text);
  }
  // Parts that fill their field without a terminator print 63 characters.
  TJidRecord full;
  std::memset(&full, 'x', sizeof full);
  char wide[256];
  Jid2Str(&full, wide, sizeof wide);
  EXPECT_EQ(std::string(wide), std::string(63, 'x') + "@" + std::string(63, 'x') + "/" + std::string(63, 'x'));
  char bare[64];
  EXPECT_STREQ(BareJidText(bare, sizeof(bare), "u@d/r"), "u@d");
  // The old texts act as markers: input without an at sign, or with nothing before it, must leave
  // both outputs untouched. No sizes are passed, and the 80-character parts further down are cut
  // to 63, so both arrays need 64 bytes.
  char room[64] = "old", service[64] = "old";
  SplitRoomText("@svc", room, service);
  EXPECT_STREQ(room, "old");
  SplitRoomText("noat", room, service);
  EXPECT_STREQ(room, "old");
  // The service ends at the first space, and the rest of the text is ignored.
  SplitRoomText("room1@conference.example more", room, service);
  EXPECT_STREQ(room, "room1");
  EXPECT_STREQ(service, "conference.example");
  std::string long_room = std::string(80, 'r') + "@" + std::string(80, 's');
  SplitRoomText(long_room.c_str(), room, service);
  EXPECT_EQ(std::strlen(room), 63u);
  EXPECT_EQ(std::strlen(service), 63u);

  EXPECT_TRUE(CheckMemberJid("u@d"));
  EXPECT_FALSE(CheckMemberJid("u@d/r"));
  EXPECT_FALSE(CheckMemberJid("u\\x@d"));
  TJidRecord a{"u", "d", "r1"}, b{"u", "d", "r2"};
  EXPECT_FALSE(IsSameJid(a, b));
  EXPECT_TRUE(IsSameBareJid(a, b));
  EXPECT_TRUE(IsSameJid(a, a));
}

// ---------------------------------------------------------------- names and presence

TEST(XmppUtilsNames, PresenceTables) {
  // Unknown values are answered differently from table to table: the show name is null, the
  // presence name is empty, other names are unknown, and lookups by text give -1. A caller that
  // prints a show name has to check for null.
  EXPECT_EQ(GetPresenceShowName(5), nullptr);
  EXPECT_STREQ(GetPresenceShowName(4), "dnd");
  EXPECT_EQ(GetPresenceType("online"), 0);
  EXPECT_EQ(GetPresenceType("xa"), 2);
  EXPECT_EQ(GetPresenceType("offline"), 1);
  EXPECT_EQ(GetAffiliationType("admin"), 3);
  EXPECT_EQ(GetAffiliationType("outcast"), -1);
  EXPECT_STREQ(GetPresenceName(4), "DON'T BOTHER");
  EXPECT_STREQ(GetPresenceName(7), "");
  EXPECT_STREQ(GetChatStateName(1), "composing");
  EXPECT_STREQ(GetChatStateName(3), "unknown");
  EXPECT_STREQ(GetRoomStateName(10), "holding persistent room");
  EXPECT_STREQ(GetRoomStateName(11), "unknown");
  EXPECT_STREQ(GetAffiliationName(-1), "unknown");
  EXPECT_STREQ(GetSubscriptionName(3), "both");
  EXPECT_STREQ(GetAskName(1), "subscribe");
  EXPECT_EQ(GetFileShareSubType("transfer"), 4);
  EXPECT_EQ(GetFileShareSubType("open"), -1);
  // Only 4 and 5 trade places, so applying it twice gives back the first value.
  EXPECT_EQ(SwapDndOnline(4), 5);
  EXPECT_EQ(SwapDndOnline(5), 4);
  EXPECT_EQ(SwapDndOnline(3), 3);
}

TEST(XmppUtilsNames, BestPresence) {
  auto resource = [](int32_t presence, uint32_t audio, uint32_t video, uint32_t call, uint32_t unsub) {
    auto* r = new TResourceEntry();
    r->nPresence = presence;
    r->bAudio = audio;
    r->bVideo = video;
    r->bCall = call;
    r->bUnsubscribed = unsub;
    return std::unique_ptr<TResourceEntry>(r);
  };
  struct Case {
    std::vector<std::tuple<int32_t, uint32_t, uint32_t, uint32_t, uint32_t>> resources;
    int32_t best;
    uint32_t audio, video, unsubscribed;
  };
  // Audio and video are gathered over the whole list and count only with the call flag: in the
  // fourth case 6 is the best presence while both flags come from the resource at 3. Unsubscribed
  // is set only when all resources are, hence also for an empty list.
  const Case cases[] = {
      {{{4, 0, 0, 0, 0}, {5, 0, 0, 0, 0}}, 4, 0, 0, 0},  // dnd ranks above available
      {{}, 0, 0, 0, 1},
      {{{5, 1, 0, 0, 1}}, 5, 0, 0, 1},  // audio without the call flag
      {{{3, 1, 1, 1, 1}, {6, 0, 0, 0, 1}}, 6, 1, 1, 1},
      {{{2, 0, 0, 0, 0}, {1, 0, 0, 0, 1}}, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Owns the entries while the list passes plain pointers to them, and so must outlive the call.
    std::vector<std::unique_ptr<TResourceEntry>> owned;
    std::vector<TResourceEntry*> list;
    for (auto [p, a, v, call, u] : c.resources) {
      owned.push_back(resource(p, a, v, call, u));
      list.push_back(owned.back().get());
    }
    // The 9 is none of the expected values, so an output that the function leaves unset is
    // noticed, also for the empty list.
    uint32_t audio = 9, video = 9, unsub = 9;
    EXPECT_EQ(GetBestPresence(list, &audio, &video, &unsub), c.best);
    EXPECT_EQ(audio, c.audio);
    EXPECT_EQ(video, c.video);
    EXPECT_EQ(unsub, c.unsubscribed);
  }
}

// ---------------------------------------------------------------- message-id ring

TEST(XmppUtilsRing, KeepsThe200NewestAndFindsAcrossTheWrap) {
  auto ring = std::make_unique<TMessageIdRing>();
  // Of 250 ids the last 200 remain, id50 to id249. The position returned counts from the oldest
  // one kept, not from the slot: id50 is 0 and id201 is 201 - 50 = 151.
  for (int i = 0; i < 250; ++i) AddMessageId(ring.get(), ("id" + std::to_string(i)).c_str());
  EXPECT_EQ(FindMessageId(ring.get(), "id49"), -1);
  EXPECT_EQ(FindMessageId(ring.get(), "id50"), 0);
  EXPECT_EQ(FindMessageId(ring.get(), "id249"), 199);
  // id201 onward sit in slots 0 and up after the end wrapped past slot 200.
  EXPECT_EQ(FindMessageId(ring.get(), "id201"), 151);
  EXPECT_EQ(FindMessageId(ring.get(), "nope"), -1);
  // An id over 31 characters is kept cut to 31.
  std::string long_id(40, 'x');
  AddMessageId(ring.get(), long_id.c_str());
  // The search uses the cut text, the form that was stored. The new id is at 199 again because
  // adding it pushed out the oldest.
  EXPECT_EQ(FindMessageId(ring.get(), std::string(31, 'x').c_str()), 199);
}

// ---------------------------------------------------------------- time texts and quads

TEST(XmppUtilsTime, DelayStamps) {
  g_cJingleData.ModifyTimeZone();
  uint32_t legacy = ParseDelayStamp("20230513T01:52:42");
  uint32_t modern = ParseDelayStamp("2023-05-13T01:52:42Z");
  EXPECT_EQ(legacy, modern);
  EXPECT_EQ(modern, 1683942762u);
  EXPECT_EQ(ParseDelayStamp("2023-05-13T01:52:42.123Z"), 0u);  // 25 characters
  // The offset is subtracted to reach UTC: 03:52:42 at +02:00 is 01:52:42. The next line does the
  // reverse across midnight, from 23:52:42 on the 12th to 01:52:42 on the 13th. Texts that cannot
  // be parsed give 0.
  EXPECT_EQ(ParseDelayStamp("2023-05-13T03:52:42.000000+02:00"), 1683942762u);
  EXPECT_EQ(ParseDelayStamp("2023-05-12T23:52:42.000000-02:00"), 1683942762u);
  EXPECT_EQ(ParseDelayStamp("2023-xx-13T01:52:42Z"), 0u);
  char text[32];
  EXPECT_STREQ(FormatUtcStamp(text, sizeof(text), 1683942762u), "2023-05-13T01:52:42Z");
}

TEST(XmppUtilsTime, UtcCalendarFields) {
  // The table covers the leap-year rule, each field just outside its range, and both ends of the
  // result: dates before 1970 and dates past what 32 bits can hold, which end in February 2106.
  struct Case {
    int y, mo, d, h, mi, s;
    bool ok;
    uint32_t seconds;
  } cases[] = {
      {2023, 5, 13, 1, 52, 42, true, 1683942762u}, {1970, 1, 1, 0, 0, 0, true, 0u},
      {2024, 2, 29, 23, 59, 59, true, 1709251199u}, {2023, 2, 29, 0, 0, 0, false, 0u},
      {1900, 2, 29, 0, 0, 0, false, 0u},            {2000, 2, 29, 0, 0, 0, true, 951782400u},
      {2023, 0, 1, 0, 0, 0, false, 0u},             {2023, 13, 1, 0, 0, 0, false, 0u},
      {2023, 4, 31, 0, 0, 0, false, 0u},            {2023, 1, 0, 0, 0, 0, false, 0u},
      {2023, 1, 1, 24, 0, 0, false, 0u},            {2023, 1, 1, 0, 60, 0, false, 0u},
      {2023, 1, 1, 0, 0, 61, false, 0u},            {1969, 12, 31, 23, 59, 59, false, 0u},
      {2106, 12, 31, 0, 0, 0, false, 0u},           {-1, 1, 1, 0, 0, 0, false, 0u},
  };
  for (const Case& c : cases) {
    // The start of 1970 is a valid result of 0, so success has to be read from the return value.
    // Starting at 7 shows that the 0 was really written.
    uint32_t out = 7;
    EXPECT_EQ(UtcSecondsOf(c.y, c.mo, c.d, c.h, c.mi, c.s, &out), c.ok) << c.y << "-" << c.mo << "-" << c.d;
    if (c.ok) EXPECT_EQ(out, c.seconds) << c.y << "-" << c.mo << "-" << c.d;
  }
  EXPECT_FALSE(UtcSecondsOf(2023, 1, 1, 0, 0, 0, nullptr));
}

TEST(XmppUtilsTime, LegacyUtcText) {
  // The text must have exactly 17 characters, with the T and the colons in their places, and must
  // name a real date: 30 February is refused although each of its digits is well formed.
  struct Case {
    const char* text;
    bool ok;
    uint32_t seconds;
  } cases[] = {
      {"20230712T11:24:16", true, 1689161056u}, {"20230712T11:24", false, 0u},
      {"2023-07-12T11:24:16", false, 0u},       {"20231312T11:24:16", false, 0u},
      {"20230230T11:24:16", false, 0u},         {"20230712 11:24:16", false, 0u},
      {"2023071xT11:24:16", false, 0u},         {"20230712T25:24:16", false, 0u},
      {"", false, 0u},
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    EXPECT_EQ(ParseUtcTime17(c.text, &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.seconds) << c.text;
    }
  }
  uint32_t out = 0;
  EXPECT_FALSE(ParseUtcTime17(nullptr, &out));
}

// A UTC stamp is the same instant whatever the local zone, also in summer
// time (the local conversion minus the standard offset is an hour off).
TEST(XmppUtilsTime, DelayStampsInSummerTime) {
  // Declared before the scoped environment and therefore destroyed after it: TZ is back to its old
  // value when tzset reads it again. In the other order the test's zone would stay in force for
  // later tests.
  struct ZoneBack {
    ~ZoneBack() {
      tzset();
      g_cJingleData.ModifyTimeZone();
    }
  } zone_back;
  zurtest::ScopedEnv env({{"TZ", "Europe/Berlin"}});
  // The C library keeps the zone it has read, so a change of TZ takes effect only after tzset, and
  // the client's own zone data is refreshed after that. Both calls are repeated for the second
  // zone.
  tzset();
  g_cJingleData.ModifyTimeZone();
  EXPECT_EQ(ParseDelayStamp("20230712T11:24:16"), 1689161056u);
  EXPECT_EQ(ParseDelayStamp("2023-07-12T11:24:16Z"), 1689161056u);
  EXPECT_EQ(ParseDelayStamp("2023-07-12T13:24:16.000000+02:00"), 1689161056u);
  // A winter date in the same zone: Berlin is an hour ahead of UTC here and two hours ahead in
  // July, so a single fixed offset could not satisfy both checks.
  EXPECT_EQ(ParseDelayStamp("2023-01-12T11:24:16Z"), 1673522656u);
  EXPECT_EQ(ParseDelayStamp("2023-02-30T11:24:16Z"), 0u);
  // A zone whose offset of that year is not today's (Moscow kept +04:00 in
  // 2012, today's standard offset is +03:00).
  env.Set("TZ", "Europe/Moscow");
  tzset();
  g_cJingleData.ModifyTimeZone();
  EXPECT_EQ(ParseDelayStamp("2012-07-12T11:24:16Z"), 1342092256u);
  EXPECT_EQ(ParseDelayStamp("20120712T11:24:16"), 1342092256u);
}

TEST(XmppUtilsTime, DottedQuads) {
  char text[16];
  uint32_t value = (192u << 24) | (168u << 16) | (1u << 8) | 1u;
  EXPECT_STREQ(IpToStr(text, sizeof(text), value), "192.168.1.1");
  EXPECT_EQ(StrToIp("192.168.1.1"), value);
  EXPECT_STREQ(IpToStr(text, sizeof(text), 0x02050200), "2.5.2.0");
  EXPECT_EQ(StrToIp("2.5"), 0x02050000u);
}

// ---------------------------------------------------------------- SOCKS5

TEST(XmppUtilsSocks5, RequestBuilders) {
  uint8_t buffer[600];
  uint32_t size = sizeof(buffer);
  uint32_t ip = (10u << 24) | 1u;
  ASSERT_NE(GetSs5ProxyConnectQueryString(buffer, &size, ip, 1080), nullptr);
  const uint8_t connect[] = {0x05, 0x01, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x01, 0x04, 0x38};
  ASSERT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(buffer, connect, 10), 0);
  // The size goes in as the capacity and comes back as the length, so it has to be set again
  // before each call. Nine is one byte short of the request.
  size = 9;
  EXPECT_EQ(GetSs5ProxyConnectQueryString(buffer, &size, ip, 1080), nullptr);

  size = sizeof(buffer);
  ASSERT_NE(GetSs5ProxyUserPwdMethodQueryString(buffer, &size, "u", "p"), nullptr);
  // The version of the login exchange, which is 1 and not 5, then each text with its length in
  // front: 3 + 1 + 1 = 5 bytes.
  const uint8_t auth[] = {0x01, 0x01, 0x75, 0x01, 0x70};
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(buffer, auth, 5), 0);
  // Each length is a single byte, so 255 is the longest possible name. The 600-byte buffer would
  // hold the 260 bytes needed, so the refusal comes from the name and not from the space.
  std::string user256(256, 'u');
  size = sizeof(buffer);
  EXPECT_EQ(GetSs5ProxyUserPwdMethodQueryString(buffer, &size, user256.c_str(), "p"), nullptr);
  size = 4;
  EXPECT_EQ(GetSs5ProxyUserPwdMethodQueryString(buffer, &size, "u", "p"), nullptr);
}

// ---------------------------------------------------------------- XML files

TEST(XmppUtilsXml, BufferFileRoundTripAndRefusals) {
  const char doc[] = "<history xmlns='urn:h' version='7'>\n  <room id='r1' mucid='s'>  text &amp; more  </room>\n"
                     "  <empty/>\n</history>";
  // The parser hangs the document's top element under this holder, which owns it; history and room
  // below are pointers into it and stay valid only while it lives.
  buzz::XmlElement root(buzz::QName("", "root"));
  // The parser returns 1 for success and 0 for failure, whereas WriteXmlFile further down returns
  // 0 for success and -1 for failure.
  ASSERT_EQ(ParseXmlBuf(&root, doc, sizeof(doc) - 1), 1u);
  const buzz::XmlElement* history = root.FirstElement();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Name().LocalPart(), "history");
  EXPECT_EQ(history->Attr(buzz::QName("", "version")), "7");
  const buzz::XmlElement* room = history->FirstElement();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->BodyText(), "text & more");

  std::string text;
  WriteXmlElement(history, &text);
  // The writer leaves out the namespace declaration and the white space between elements, and the
  // room's text was already trimmed. The output therefore differs from the input, and the round
  // trip through the file is compared with this text.
  EXPECT_EQ(text, "<history version=\"7\"><room id=\"r1\" mucid=\"s\">text &amp; more</room><empty/></history>");

  zurtest::TempDir dir("xmpputils");
  std::string path = dir.path() + "/doc.xml";
  EXPECT_EQ(WriteXmlFile(history, path.c_str()), 0u);
  // The caller owns the element returned, here and in the later reads.
  std::unique_ptr<buzz::XmlElement> read(ParseXmlFile(path.c_str()));
  ASSERT_NE(read, nullptr);
  std::string again;
  WriteXmlElement(read.get(), &again);
  EXPECT_EQ(again, text);
  // A rewrite goes to a new file renamed over the old one: a hard link to
  // the old file keeps its text whole, and no temporary file is left.
  buzz::XmlElement other(buzz::QName("", "other"));
  const std::string kept = dir.path() + "/kept.xml";
  // The link is a second name for the same file. Writing over the file in place would change
  // kept.xml too; with a rename only doc.xml points to the new content.
  ASSERT_EQ(::link(path.c_str(), kept.c_str()), 0);
  EXPECT_EQ(WriteXmlFile(&other, path.c_str()), 0u);
  std::unique_ptr<buzz::XmlElement> old_text(ParseXmlFile(kept.c_str()));
  ASSERT_NE(old_text, nullptr);
  again.clear();
  WriteXmlElement(old_text.get(), &again);
  EXPECT_EQ(again, text);
  std::unique_ptr<buzz::XmlElement> new_text(ParseXmlFile(path.c_str()));
  ASSERT_NE(new_text, nullptr);
  EXPECT_EQ(new_text->Name().LocalPart(), "other");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // doc.xml and kept.xml
  EXPECT_EQ(WriteXmlFile(history, (dir.path() + "/no/such/dir.xml").c_str()), static_cast<uint32_t>(-1));
  EXPECT_EQ(WriteXmlFile(nullptr, path.c_str()), static_cast<uint32_t>(-1));
  EXPECT_EQ(ParseXmlFile((dir.path() + "/missing.xml").c_str()), nullptr);

  // The bounded reader: no DTD or entity, well formed only.
  const char* refused[] = {
      "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
      "<a><b></a>",
      "<?pi x?><a/>",
  };
  for (const char* bad : refused) {
    // A fresh holder for each text, so the check after the call shows that a refused document
    // leaves no partial tree behind, even when the error comes late, as with the unclosed b.
    buzz::XmlElement holder(buzz::QName("", "root"));
    EXPECT_EQ(ParseXmlBuf(&holder, bad, std::strlen(bad)), 0u) << bad;
    EXPECT_EQ(holder.FirstElement(), nullptr);
  }
  EXPECT_EQ(ParseXmlBuf(nullptr, doc, 4), 0u);
  EXPECT_EQ(ParseXmlBuf(&root, doc, 0), 0u);
}

TEST(XmppUtilsXml, PrintOutline) {
  CapturedOutput out;
  std::unique_ptr<buzz::XmlElement> e(buzz::XmlElement::ForStr("<a xmlns='n' k='v'><b>t</b><c/></a>"));
  ASSERT_NE(e, nullptr);
  PrintXmlElement(e.get());
  auto lines = out.Lines();
  // The whole outline is one log message, not one for each element. Children inherit the namespace
  // and print it again, and an empty element still gets an opening and a closing line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[LJ2][XMPP]======[PrintXmlElement]: <a ns='n' k=\"v\">\n  <b ns='n'>\n    t\n  </b>\n"
                      "  <c ns='n'>\n  </c>\n</a>\n \n");
}

// ---------------------------------------------------------------- shell and names

TEST(XmppUtilsShell, CommandsHelpAndEventNames) {
  CapturedOutput out;
  XmppRegCommands();
  XmppRegCommands();  // once only
  // Starts at -1, so the 0 below shows that the command ran and set it; the return value of the
  // shell call is checked separately.
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("xmppver", &result), 0);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(ZurShellRunLine("xmpphelp", &result), 0);
  auto lines = out.Lines();
  // Stops the test here when there is too little output, since the checks below index the lines
  // directly.
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], "Xmpp Version:[2.0.0.0]\n");
  EXPECT_EQ(lines[1], "Xmpp Version:[2.0.0.0]\n");
  EXPECT_EQ(lines[2], "\nXmpp信息\n================================================================\n");
  char row1[128];
  // The width of 53 counts bytes, not characters: the description has 4 ASCII letters and 4
  // Chinese characters of 3 bytes, so 16 bytes and 37 spaces of padding. The columns need not line
  // up on the screen.
  std::snprintf(row1, sizeof(row1), "%2d xmppver:%*s\n", 1, 53, "Xmpp版本信息");
  EXPECT_EQ(lines[3], row1);

  XmppPrintHelp(1);
  EXPECT_STREQ(utils_func::UsageText(1), "xmppver: Xmpp版本信息\nUsage: xmppver \n");
  EXPECT_STREQ(utils_func::UsageText(15), "morenm: 显示指定命令(命令名)详细用法\nUsage: morenm <CMDName>\n");
  // The index after the last command gives null, so a caller can walk the table without knowing
  // its length.
  EXPECT_EQ(utils_func::UsageText(16), nullptr);

  EXPECT_EQ(utils_func::RegisteredEventNameCount(), 75u);
  XmppRegEventNames();
  EXPECT_STREQ(ZurEventDesc(20001), "EV_JINGLE_SET_INS_ALIAS");
  EXPECT_STREQ(ZurEventDesc(22053), "EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG");
  // The event numbers have gaps, and a number without a name gives null, which has to be checked
  // before printing.
  EXPECT_EQ(ZurEventDesc(20003), nullptr);
  EXPECT_EQ(ZurEventDesc(22007), nullptr);
}

}  // namespace
