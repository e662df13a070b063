// The call-record files' text: the layout against golden files, the reading
// rules for hand-edited files and the cut of long texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "call_record_file.h"
#include "mtxml/utf8_cut.h"
#include "record_fixture.h"
#include "zur/xml_text.h"

namespace {

using recordtest::RecordFixture;

// Takes its arguments in the order in which Fields prints them, so a call here and an expected
// text can be read side by side. Texts pass through XmlUtf8CopyCut, which cuts one that is too
// long for its field instead of writing past the end.
TCallRecordEntry Entry(uint32_t sn, uint32_t crt, uint32_t ct, uint32_t cm, const char* describe, const char* h323id,
                       uint32_t addrtype, const char* e164, const char* ip, const char* phone, uint32_t rate,
                       uint32_t time, const char* memoname) {
  TCallRecordEntry e{};
  e.sn = sn;
  e.callrecordtype = crt;
  e.calltype = ct;
  e.confmode = cm;
  XmlUtf8CopyCut(describe, e.describe);
  XmlUtf8CopyCut(h323id, e.h323id);
  e.addrtype = addrtype;
  XmlUtf8CopyCut(e164, e.e164);
  XmlUtf8CopyCut(ip, e.ip);
  XmlUtf8CopyCut(phone, e.phonenumber);
  e.rate = rate;
  e.time = time;
  XmlUtf8CopyCut(memoname, e.memoname);
  return e;
}

// Every field of an entry, for comparisons and failure texts.
std::string Fields(const TCallRecordEntry& e) {
  // Thirteen values joined by twelve slashes, empty texts leaving nothing between two of them.
  // "7/0/0/0/a//0////0/0/" is sn 7, three zero kinds, describe "a", an empty h323id, addrtype 0,
  // empty e164, ip and phonenumber, rate 0, time 0 and an empty memoname. The expected texts below
  // depend on this order.
  return std::to_string(e.sn) + "/" + std::to_string(e.callrecordtype) + "/" + std::to_string(e.calltype) + "/" +
         std::to_string(e.confmode) + "/" + e.describe + "/" + e.h323id + "/" + std::to_string(e.addrtype) + "/" +
         e.e164 + "/" + e.ip + "/" + e.phonenumber + "/" + std::to_string(e.rate) + "/" + std::to_string(e.time) +
         "/" + e.memoname;
}

// Turns entries into texts so that one EXPECT_EQ checks count, order and content together and a
// failure prints readable values.
std::vector<std::string> AllFields(const std::vector<TCallRecordEntry>& entries) {
  std::vector<std::string> out;
  for (const TCallRecordEntry& e : entries) out.push_back(Fields(e));
  return out;
}

// These values have to agree byte for byte with the golden CallRecord.xml; change both together.
// They cover characters XML must escape, Chinese texts and empty fields.
std::vector<TCallRecordEntry> GoldenOlder() {
  return {Entry(1001, 1, 0, 1, "Room 1 & <Lab>", "room1", 1, "05120001", "10.0.0.1", "", 1024, 1700000000, ""),
          Entry(1002, 2, 1, 2, "会议室", "", 0, "", "192.168.1.9", "+86 512 1234", 2048, 1700000100, "张三")};
}

// Two calls that differ only in serial number and time, so a reader or printer that merged
// equal-looking entries would fail. The describe holds quotes, which would end the value attribute
// if printed unescaped.
std::vector<TCallRecordEntry> GoldenRun() {
  return {Entry(2001, 0, 2, 3, "Alice \"A\"", "alice", 4, "", "", "", 64, 1700000200, ""),
          Entry(2002, 0, 2, 3, "Alice \"A\"", "alice", 4, "", "", "", 64, 1700000300, "")};
}

// Each golden file is checked in both directions: entries to text, text to entries, and the
// entries just read back to the same text.
TEST(CallRecordFileTest, BuildsAndReadsTheGoldenFilesByteForByte) {
  const struct {
    const char* golden;
    std::vector<TCallRecordEntry> entries;
  } cases[] = {{"CallRecord.xml", GoldenOlder()}, {"TempCallRecord.xml", GoldenRun()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const std::string golden = RecordFixture::Golden(c.golden);
    EXPECT_EQ(BuildCallRecordXml(c.entries), golden);
    std::vector<TCallRecordEntry> read;
    ParseCallRecordXml(golden, read);
    EXPECT_EQ(AllFields(read), AllFields(c.entries));
    // Printing what was read, not the original entries, shows that reading lost nothing the
    // printer needs.
    EXPECT_EQ(BuildCallRecordXml(read), golden);
  }
  // An empty store still has its CallRecord element, here closed in itself, and reads back as no
  // entries.
  EXPECT_EQ(BuildCallRecordXml({}), "<Root>\n    <CallRecord Version=\"1.0\" />\n</Root>\n");
  std::vector<TCallRecordEntry> none;
  ParseCallRecordXml(BuildCallRecordXml({}), none);
  EXPECT_TRUE(none.empty());
}

// One entry element with the given fields (name, value) in that order.
std::string Element(uint32_t index, const std::vector<std::pair<std::string, std::string>>& fields) {
  // The index is part of the tag name, so it has to appear in the closing tag as well. Values go
  // in unescaped: a caller passes text that is already valid inside a quoted attribute. Element(0,
  // {{"marking", "7"}}) gives <ArrayElement0><marking value="7"/></ArrayElement0>.
  std::string s = "<ArrayElement" + std::to_string(index) + ">";
  for (const auto& [name, value] : fields) s += "<" + name + " value=\"" + value + "\"/>";
  return s + "</ArrayElement" + std::to_string(index) + ">";
}

std::string File(const std::string& elements) {
  return "<Root><CallRecord Version=\"1.0\">" + elements + "</CallRecord></Root>";
}

// Nested(2) gives <n><n></n></n>. The text is well formed at any depth, so when the reader refuses
// it the depth is the reason. With kZurXmlMaxDepth levels inside File, Root and CallRecord add two
// more and pass the limit.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<n>";
  for (int i = 0; i < depth; ++i) s += "</n>";
  return s;
}

// Expected texts are in the form of Fields; an empty list means that nothing was read. A text that
// is refused yields no entries at all, even where a complete entry precedes the bad part, as in
// the depth case.
TEST(CallRecordFileTest, ReadsHandEditedFilesByTheirRules) {
  // The element "marking" fills the entry's sn, so 7 and 8 come first in the expected texts.
  const std::string e0 = Element(0, {{"marking", "7"}, {"describe", "a"}});
  const std::string e1 = Element(1, {{"marking", "8"}, {"describe", "b"}});
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> read;
  } cases[] = {
      {"two entries", File(e0 + e1), {"7/0/0/0/a//0////0/0/", "8/0/0/0/b//0////0/0/"}},
      {"a missing index ends the entries", File(e0 + Element(2, {{"marking", "9"}})), {"7/0/0/0/a//0////0/0/"}},
      {"entries in any order of the file", File(e1 + e0), {"7/0/0/0/a//0////0/0/", "8/0/0/0/b//0////0/0/"}},
      {"of two entries with one index the first counts", File(e0 + Element(0, {{"marking", "9"}})),
       {"7/0/0/0/a//0////0/0/"}},
      {"-1 reads as the largest number, letters as 0",
       File(Element(0, {{"marking", "-1"}, {"rate", "fast"}, {"time", "12abc"}})),
       {"4294967295/0/0/0///0////0/12/"}},
      {"fields in any order; a missing field or value reads as empty",
       File("<ArrayElement0><time value=\"5\"/><describe/><e164 value=\"0512\"/><marking value=\"3\"/>"
            "</ArrayElement0>"),
       {"3/0/0/0///0/0512///0/5/"}},
      {"of two fields with one name the first counts", File(Element(0, {{"describe", "x"}, {"describe", "y"}})),
       {"0/0/0/0/x//0////0/0/"}},
      {"enumeration values are read as they stand",
       File(Element(0, {{"callrecordtype", "7"}, {"addrtype", "9"}})), {"0/7/0/0///9////0/0/"}},
      {"an entry without fields", File("<ArrayElement0/>"), {"0/0/0/0///0////0/0/"}},
      {"an empty store", "<Root><CallRecord Version=\"1.0\"/></Root>", {}},
      {"the version is not checked", "<Root><CallRecord Version=\"9\">" + e0 + "</CallRecord></Root>",
       {"7/0/0/0/a//0////0/0/"}},
      {"any root name", "<Top><CallRecord>" + e0 + "</CallRecord></Top>", {"7/0/0/0/a//0////0/0/"}},
      {"a declaration before the root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + File(e0), {}},
      {"a comment before the root", "<!-- edited -->\n" + File(e0), {}},
      {"no CallRecord element", "<Root><Other>" + e0 + "</Other></Root>", {}},
      {"an empty text", "", {}},
      {"not well formed", "<Root><CallRecord>" + e0, {}},
      {"a text that ends inside a character", std::string("<Root><CallRecord><ArrayElement0><describe value=\"x\xf0"),
       {}},
      {"nested deeper than the limit", File(Element(0, {{"marking", "1"}}) + Nested(kZurXmlMaxDepth)), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list for each case, so entries of one case can't show up in the next.
    std::vector<TCallRecordEntry> read;
    ParseCallRecordXml(c.text, read);
    EXPECT_EQ(AllFields(read), c.read);
  }
}

// Texts the printer alone would not write back as they are.
TEST(CallRecordFileTest, EveryTextIsReadBackAsItWasWritten) {
  // The first four look like character references: "&#x41;" must come back as six characters, not
  // as "A". Tab and line end are whitespace that attribute reading could change. The last two hold
  // a UTF-8 lead byte without its following bytes, once right before a quote that still needs
  // escaping.
  const char* const texts[] = {
      "&#x41;", "&#xZZ no end", "a&#x", "&amp;#x", "tab\there", "line\nend", "<&>\"'", "\xc3\x22quote", "x\xf0",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // One text goes into all six text fields, so each field's printing and reading is covered. The
    // result is compared with this entry, not with the bare text, so a cut made by Entry would not
    // count as a difference.
    const std::vector<TCallRecordEntry> written = {Entry(1, 0, 0, 0, text, text, 0, text, text, text, 0, 0, text)};
    std::vector<TCallRecordEntry> read;
    ParseCallRecordXml(BuildCallRecordXml(written), read);
    EXPECT_EQ(AllFields(read), AllFields(written));
    TCallRecordEntry one{};
    // The same round trip through the functions for a single entry, where 1 means that the text
    // was read.
    ASSERT_EQ(ParseCallRecordElement(BuildCallRecordElement(written[0]).c_str(), one), 1);
    EXPECT_EQ(Fields(one), Fields(written[0]));
  }
}

TEST(CallRecordFileTest, AnEntryTextThatDoesNotParseReadsAsZero) {
  // Starts with every field filled, so the zeros expected after the failed parse prove that the
  // entry was cleared and not merely left alone.
  TCallRecordEntry entry = Entry(1, 1, 1, 1, "x", "x", 1, "x", "x", "x", 1, 1, "x");
  EXPECT_EQ(ParseCallRecordElement("<Root><describe value=\"x\"", entry), 0);
  EXPECT_EQ(Fields(entry), "0/0/0/0///0////0/0/");
  EXPECT_EQ(ParseCallRecordElement(nullptr, entry), 0);
  // The same entry is used again after two failures: a good text must fill it completely.
  EXPECT_EQ(ParseCallRecordElement(BuildCallRecordElement(GoldenOlder()[1]).c_str(), entry), 1);
  EXPECT_EQ(Fields(entry), Fields(GoldenOlder()[1]));
}

// "中" is three bytes in UTF-8.
std::string Repeat(const std::string& s, size_t n) {
  // n counts repetitions, not bytes: Repeat("中", 42) is 126 bytes long.
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// One byte of each field is the terminator, leaving 128 and 64 bytes for text. Of three-byte
// characters 42 fit the describe (126 bytes; a 43rd would need 129) and 21 the e164 (63 bytes).
// With a leading "a" the cut texts are 127 and 64 bytes long.
TEST(CallRecordFileTest, LongTextsAreCutAtACharacterBoundary) {
  const struct {
    const char* name;
    std::string text;
    std::string describe;  // in a 129-byte field
    std::string e164;      // in a 65-byte field
  } cases[] = {
      {"fits whole", "abc", "abc", "abc"},
      {"128 bytes fit the describe", std::string(128, 'd'), std::string(128, 'd'), std::string(64, 'd')},
      {"200 bytes of three-byte characters", Repeat("中", 66) + "ab", Repeat("中", 42), Repeat("中", 21)},
      {"a one-byte start shifts the cut", "a" + Repeat("中", 70), "a" + Repeat("中", 42), "a" + Repeat("中", 21)},
      {"two-byte characters", Repeat("é", 100), Repeat("é", 64), Repeat("é", 32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCallRecordEntry e{};
    XmlUtf8CopyCut(c.text.c_str(), e.describe);
    XmlUtf8CopyCut(c.text.c_str(), e.e164);
    EXPECT_EQ(std::string(e.describe), c.describe);
    EXPECT_EQ(std::string(e.e164), c.e164);
    // The reader cuts the same way.
    std::vector<TCallRecordEntry> read;
    ParseCallRecordXml(File(Element(0, {{"describe", c.text}, {"e164", c.text}})), read);
    // Has to stop the test on failure, since read[0] is used right after it.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(std::string(read[0].describe), c.describe);
    EXPECT_EQ(std::string(read[0].e164), c.e164);
  }
}

}  // namespace
