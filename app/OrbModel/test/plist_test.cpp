// XML property lists: the value types both ways, and corrupt files refused
// without a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files_fixture.h"
#include "orb/plist.h"

namespace orbfiles_test {

using orb::ParsePlist;
using orb::PlistArray;
using orb::PlistData;
using orb::PlistDate;
using orb::PlistDictionary;
using orb::PlistValue;

// Round-trips property-list values through SerializePlist and ParsePlist, and checks that
// malformed, oversized or too deeply nested input yields no value. PlistDoc wraps a body in the
// XML declaration, document type and plist root, so a case spells out only the part it is about.
// EveryType feeds both the text and the file round trip, and CorruptCases is run once through the
// parser and once through ReadPlistFile. The file tests work below the fixture's home_ and finally
// count the entries of Tree(), so a leftover from a write shows up.
std::string PlistDoc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

// The values are picked to break a careless writer. XML readers turn a bare CR or CR LF into LF,
// so returns survive only when escaped, in keys as well as in texts. 9007199254740993 is 2^53 + 1,
// which a double cannot hold, so an integer passed through floating point would come back as
// another number. 0.1 needs enough digits written to give the same double again.
PlistValue EveryType() {
  return PlistValue(PlistDictionary{
      {"text", PlistValue("a < b & \"c\" 中文")},
      {"spaces", PlistValue("  padded  ")},
      {"line ends and controls", PlistValue("a\r\nb\rc\n\x01\td")},
      {"key with a\rreturn", PlistValue(1)},
      {"empty", PlistValue("")},
      {"int", PlistValue(-42)},
      {"big", PlistValue(static_cast<long long>(9007199254740993LL))},
      {"real", PlistValue(0.1)},
      {"yes", PlistValue(true)},
      {"no", PlistValue(false)},
      {"date", PlistValue(PlistDate(std::chrono::seconds(1614600000)))},
      {"data", PlistValue(PlistData{0, 1, 2, 0xfe, 0xff})},
      {"list", PlistValue(PlistArray{PlistValue("x"), PlistValue(1), PlistValue(PlistArray{})})},
      {"nested", PlistValue(PlistDictionary{{"k", PlistValue(PlistDictionary{})}})},
  });
}

TEST(Plist, EveryTypeRoundTrips) {
  const PlistValue value = EveryType();
  const std::string xml = orb::SerializePlist(value);
  EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
  EXPECT_NE(xml.find("<true/>"), std::string::npos);
  EXPECT_NE(xml.find("<date>2021-03-01T12:00:00Z</date>"), std::string::npos);
  // Bytes 0, 1, 2 give the four digits AAEC; the remaining 0xfe, 0xff give /v8 and one padding
  // sign.
  EXPECT_NE(xml.find("<data>AAEC/v8=</data>"), std::string::npos);
  const auto back = ParsePlist(xml);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, value);
}

// Forms a hand or another program may write: tabs, a comment between entries, blanks and a plus
// sign around an integer, an exponent, base64 broken over lines, and a character reference. Each
// must read as the plain value.
TEST(Plist, ReadsTheFormAsOthersWriteIt) {
  const auto v = ParsePlist(PlistDoc(R"(<dict>
	<key>AutoLogin</key>
	<true/>
	<key>Username</key>
	<string>alice</string>
	<!-- a comment -->
	<key>Count</key>
	<integer> +7 </integer>
	<key>Ratio</key>
	<real>-2.5e3</real>
	<key>When</key>
	<date>2000-02-29T23:59:59Z</date>
	<key>Bytes</key>
	<data>
	AAEC
	/v8=
	</data>
	<key>Esc</key>
	<string>&lt;&#x4E2D;&amp;</string>
</dict>)"));
  // Fatal on purpose, since the lines below dereference the result and what find returns.
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->find("AutoLogin")->boolValue());
  EXPECT_EQ(v->find("Username")->stringValue(), "alice");
  EXPECT_EQ(v->find("Count")->integer(), 7);
  EXPECT_EQ(v->find("Ratio")->real(), -2500.0);
  // One second before 2000-03-01 00:00:00 UTC (951868800); 2000 is divisible by 400 and so has a
  // 29 February.
  EXPECT_EQ(v->find("When")->date()->time_since_epoch().count(), 951868799);
  EXPECT_EQ(*v->find("Bytes")->data(), (PlistData{0, 1, 2, 0xfe, 0xff}));
  EXPECT_EQ(v->find("Esc")->stringValue(), "<中&");
}

TEST(Plist, LooseReadingOfFlagsAndNumbers) {
  EXPECT_TRUE(PlistValue("YES").boolValue());
  EXPECT_TRUE(PlistValue(1).boolValue());
  EXPECT_FALSE(PlistValue("NO").boolValue());
  EXPECT_FALSE(PlistValue(PlistArray{}).boolValue());
  EXPECT_EQ(PlistValue("12").integerValue(), 12);
  // The whole text has to be a number: the leading 12 is not taken, and the answer is 0, the same
  // as for a real zero.
  EXPECT_EQ(PlistValue("12x").integerValue(), 0);
  EXPECT_EQ(PlistValue(true).integerValue(), 1);
  // 1e300 lies far outside the 64-bit range, where a plain C++ conversion would be undefined, so 0
  // is expected instead.
  EXPECT_EQ(PlistValue(1e300).integerValue(), 0);
}

struct CorruptCase {
  const char* label;
  std::string text;
};

// Nested(2) gives two opening and two closing tags, that is, an empty array inside an array: depth
// counts the innermost array too.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s;
}

// Texts holding a NUL byte are built with an explicit length, because a plain literal would end at
// the NUL. Several cases are well-formed XML with a wrong meaning: 30 February, a twenty-digit
// integer beyond 64 bits, or a lone base64 digit, whose 6 bits do not fill a byte. The label names
// the failing case in the output.
std::vector<CorruptCase> CorruptCases() {
  return {
      {"empty file", ""},
      {"binary", std::string("bplist00\xd1\x01\x02\x00\xff", 13)},
      {"not xml", "hello"},
      {"truncated", PlistDoc("<dict><key>a</key><string>b</string>").substr(0, 150)},
      {"unclosed", PlistDoc("<dict><key>a</key>")},
      {"wrong root", "<dict><key>a</key><true/></dict>"},
      {"no value", PlistDoc("")},
      {"two values", PlistDoc("<true/><false/>")},
      {"text beside the value", PlistDoc("junk<true/>")},
      {"key without value", PlistDoc("<dict><key>a</key></dict>")},
      {"value without key", PlistDoc("<dict><string>a</string></dict>")},
      {"two keys", PlistDoc("<dict><key>a</key><key>b</key></dict>")},
      {"text in a dict", PlistDoc("<dict>junk<key>a</key><true/></dict>")},
      {"element in a string", PlistDoc("<string>a<b/>c</string>")},
      {"text in true", PlistDoc("<true>x</true>")},
      {"unknown element", PlistDoc("<uid>1</uid>")},
      {"bad integer", PlistDoc("<integer>12a</integer>")},
      {"empty integer", PlistDoc("<integer/>")},
      {"integer overflow", PlistDoc("<integer>99999999999999999999</integer>")},
      {"bad real", PlistDoc("<real>1.2.3</real>")},
      {"bad date", PlistDoc("<date>2021-02-30T00:00:00Z</date>")},
      {"date without zone", PlistDoc("<date>2021-02-03T00:00:00</date>")},
      {"bad base64", PlistDoc("<data>A*==</data>")},
      {"base64 after padding", PlistDoc("<data>AA==AA</data>")},
      {"base64 one digit", PlistDoc("<data>A</data>")},
      {"too deep", PlistDoc(Nested(65))},
      {"deeper than the xml reader", PlistDoc(Nested(5000))},
      {"nul inside", PlistDoc(std::string("<string>a\0b</string>", 20)).substr(0, 150)},
      {"entity declaration", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"xxxxxxxxxx\">]>"
                             "<plist><string>&e;&e;</string>"},
  };
}

TEST(Plist, CorruptTextsAreRefused) {
  for (const auto& c : CorruptCases()) EXPECT_FALSE(ParsePlist(c.text).has_value()) << c.label;
}

TEST(Plist, TheLimitsHold) {
  const std::string ok = PlistDoc(Nested(64));
  EXPECT_TRUE(ParsePlist(ok).has_value());
  orb::PlistLimits small;
  // One byte less than the text has, so the size alone causes the refusal of a document accepted
  // just above.
  small.max_bytes = ok.size() - 1;
  EXPECT_FALSE(ParsePlist(ok, small).has_value());
  orb::PlistLimits few;
  // Containers count as nodes: the array and two flags make 3 and pass, a third flag makes 4 and
  // is refused.
  few.max_nodes = 3;
  EXPECT_TRUE(ParsePlist(PlistDoc("<array><true/><true/></array>"), few).has_value());
  EXPECT_FALSE(ParsePlist(PlistDoc("<array><true/><true/><true/></array>"), few).has_value());
}

// Adds nothing to FilesTest. The file tests need a suite name of their own because googletest does
// not let TEST and TEST_F share one, and Plist is already used with TEST.
class PlistFileTest : public FilesTest {};

TEST_F(PlistFileTest, CorruptFilesReadAsNothing) {
  for (const auto& c : CorruptCases()) {
    const std::string path = home_ + "/corrupt.plist";
    Write(path, c.text);
    EXPECT_FALSE(orb::ReadPlistFile(path).has_value()) << c.label;
  }
  EXPECT_FALSE(orb::ReadPlistFile(home_ + "/missing.plist").has_value());
  EXPECT_FALSE(orb::ReadPlistFile(home_).has_value());  // a folder
  // Opening a FIFO for reading normally blocks until somebody opens it for writing, so a reader
  // that fell back to a plain open would hang this test rather than fail it.
  const std::string fifo = home_ + "/fifo.plist";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(orb::ReadPlistFile(fifo).has_value());  // no wait for a writer
}

TEST_F(PlistFileTest, WritesPrivateFilesAndFollowsNoLink) {
  ::umask(0);
  const std::string path = home_ + "/a.plist";
  ASSERT_TRUE(orb::WritePlistFile(path, EveryType()));
  // With the umask cleared, nothing masks the mode, so 0600 can only come from the writer itself.
  EXPECT_EQ(Mode(path), 0600u);
  // The read result is an optional; compared with a plain value it is unequal when empty, so this
  // also covers a failed read.
  EXPECT_EQ(orb::ReadPlistFile(path), EveryType());
  // A link at the path is read as nothing, and a write replaces the link
  // rather than the file it points to.
  const std::string target = home_ + "/target.plist";
  // The target holds a valid list, so the refusal below is due to the link and not to the content.
  Write(target, orb::SerializePlist(PlistValue("target")));
  const std::string link = home_ + "/link.plist";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(orb::ReadPlistFile(link).has_value());
  ASSERT_TRUE(orb::WritePlistFile(link, PlistValue("mine")));
  EXPECT_EQ(orb::ReadPlistFile(target), PlistValue("target"));
  EXPECT_EQ(orb::ReadPlistFile(link), PlistValue("mine"));
  // No temporary file stays behind.
  for (const auto& p : Tree()) EXPECT_EQ(p.find(".XXXXXX"), std::string::npos) << p;
  EXPECT_EQ(Tree().size(), 4u);  // home, a.plist, target.plist, link.plist
}

TEST_F(PlistFileTest, AFileOverTheLimitIsNotRead) {
  const std::string path = home_ + "/big.plist";
  Write(path, PlistDoc("<string>" + std::string(2000, 'x') + "</string>"));
  orb::PlistLimits limits;
  limits.max_bytes = 1000;
  EXPECT_FALSE(orb::ReadPlistFile(path, limits).has_value());
  // The same file reads under the default limits, which shows that only the 1000-byte cap refused
  // it.
  EXPECT_TRUE(orb::ReadPlistFile(path).has_value());
}

// A value the reader could not read back as it was is not written: a text
// with a NUL (XML cannot hold one, and the text would be cut, so two keys
// could become one), a date outside the years 0 to 9999, a value nested
// deeper than the reader goes. The file keeps what it had.
TEST_F(PlistFileTest, AValueThatWouldNotReadBackIsRefusedAndTheFileKept) {
  using namespace std::string_literals;
  // The innermost empty array is level one, hence the loop from 1: nested(65) wraps it 64 times
  // and is one level over the limit.
  auto nested = [](int levels) {
    PlistValue v(PlistArray{});
    for (int i = 1; i < levels; ++i) v = PlistValue(PlistArray{std::move(v)});
    return v;
  };
  // The s suffix keeps the bytes behind a NUL. Cut at the NUL, the keys of the second case would
  // both become "a" and one entry would be lost.
  const struct {
    const char* label;
    PlistValue value;
  } cases[] = {
      {"a NUL in a text", PlistValue(PlistDictionary{{"k", PlistValue("left\0right"s)}})},
      {"a NUL in a key", PlistValue(PlistDictionary{{"a\0x"s, PlistValue(1)}, {"a\0y"s, PlistValue(2)}})},
      {"a NUL deep in an array", PlistValue(PlistArray{PlistValue(PlistArray{PlistValue("\0"s)})})},
      {"a date after the year 9999",
       PlistValue(PlistDate(std::chrono::sys_days(std::chrono::year(10000) / 1 / 1).time_since_epoch()))},
      {"a date before the year 0", PlistValue(PlistDate(std::chrono::sys_days(std::chrono::year(-1) / 12 / 31)
                                                           .time_since_epoch()))},
      {"the largest date", PlistValue(PlistDate(std::chrono::seconds(INT64_MAX)))},
      {"65 levels", nested(65)},
  };
  const std::string path = home_ + "/kept.plist";
  const PlistValue before(PlistDictionary{{"k", PlistValue("old")}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Written anew for each case, so one that wrongly changes the file cannot spoil the next
    // comparison.
    ASSERT_TRUE(orb::WritePlistFile(path, before));
    const std::string bytes = Read(path);
    // An empty string is how SerializePlist reports a refusal; no accepted value serializes to it.
    EXPECT_EQ(orb::SerializePlist(c.value), "");
    EXPECT_FALSE(orb::WritePlistFile(path, c.value));
    EXPECT_EQ(Read(path), bytes);
  }
  EXPECT_EQ(Tree().size(), 2u);  // home and kept.plist: no temporary file
}

// The edges of what is written: 64 levels, the first and the last second
// of the years 0 to 9999, controls the reader keeps.
TEST(Plist, TheEdgesOfWhatIsWrittenReadBack) {
  PlistValue deep(PlistArray{});
  for (int i = 1; i < 64; ++i) deep = PlistValue(PlistArray{std::move(deep)});
  const PlistValue value(PlistArray{
      PlistValue(PlistDate(std::chrono::sys_days(std::chrono::year(0) / 1 / 1).time_since_epoch())),
      PlistValue(PlistDate(std::chrono::sys_days(std::chrono::year(9999) / 12 / 31).time_since_epoch() +
                           std::chrono::seconds(86399))),
      PlistValue(PlistDictionary{{"\x01\x1f\x7f", PlistValue("\x02\t\x1b")}}),
  });
  // The two values go separately, because putting deep inside the other array would add a 65th
  // level.
  for (const PlistValue& v : {deep, value}) {
    const std::string xml = orb::SerializePlist(v);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(ParsePlist(xml), v);
  }
  EXPECT_NE(orb::SerializePlist(value).find("<date>0000-01-01T00:00:00Z</date>"), std::string::npos);
  EXPECT_NE(orb::SerializePlist(value).find("<date>9999-12-31T23:59:59Z</date>"), std::string::npos);
}

}  // namespace orbfiles_test
