// The address book's reader: a file as the printer writes it, the reading
// rules a hand-edited file meets (gaps, order, missing fields, numbers that
// are not, texts too long for their field), documents that are refused, and
// the entry readers on their own.

#include "mtxml/localroster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zur/xml_text.h"
#include "zurtest/task_stack.h"

namespace {

// A contact entry's element with the fields given as they stand.
std::string RosterEntry(uint32_t index, const std::string& fields) {
  // Index 3 gives an element named ArrayElement3. The fields go in unescaped, so a caller can pass
  // any markup, nested or empty.
  const std::string name = "ArrayElement" + std::to_string(index);
  return "<" + name + ">" + fields + "</" + name + ">";
}

// Both array elements are present even when their strings are empty, so the cases for a missing
// array spell out their text by hand.
std::string RosterDoc(const std::string& groups, const std::string& contacts) {
  return "<Root><GroupInfo Version=\"1.0\">" + groups + "</GroupInfo><RosterInfo Version=\"1.0\">" + contacts +
         "</RosterInfo></Root>";
}

// Elements nested `levels` deep.
std::string RosterNested(int levels) {
  // Two levels give "<a><a></a></a>": the text is well formed, so only its depth can be the ground
  // for a refusal.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return open + close;
}

// The value is not escaped: a caller has to pass text that may stand between double quotes in XML.
std::string RosterField(const char* name, const std::string& value) {
  return std::string("<") + name + " value=\"" + value + "\" />";
}

// "sn/e164/h323id/ip" of every contact, in order.
std::vector<std::string> RosterContacts(const TAddrBookFileImage& image) {
  // Four of the ten fields are enough to tell the entries of these tests apart; an entry of zeros
  // and empty texts shows as "0///".
  std::vector<std::string> out;
  for (const TAddrBookRosterEntry& e : image.vecRoster) {
    out.push_back(std::to_string(e.sn) + "/" + e.e164 + "/" + e.h323id + "/" + e.ip);
  }
  return out;
}

// "groupsn/groupname/parentgroupsn/grouplevel" of every group, in order.
std::vector<std::string> RosterGroups(const TAddrBookFileImage& image) {
  // A group that has only its groupsn, 10, shows as "10//0/0": the empty name leaves two slashes
  // side by side.
  std::vector<std::string> out;
  for (const TAddrBookGroupEntry& g : image.vecGroup) {
    out.push_back(std::to_string(g.groupsn) + "/" + g.groupname + "/" + std::to_string(g.parentgroupsn) + "/" +
                  std::to_string(g.grouplevel));
  }
  return out;
}

// As the printer writes it: four spaces a level, one element a line.
constexpr char kRosterPrinted[] = R"(<Root>
    <GroupInfo Version="1.0">
        <ArrayElement0>
            <groupsn value="0" />
            <groupname value="" />
            <parentgroupsn value="99999" />
            <grouplevel value="0" />
        </ArrayElement0>
        <ArrayElement1>
            <groupsn value="7" />
            <groupname value="Sales &amp; &lt;Support&gt;" />
            <parentgroupsn value="0" />
            <grouplevel value="1" />
        </ArrayElement1>
    </GroupInfo>
    <RosterInfo Version="1.0">
        <ArrayElement0>
            <parentgroupsn value="7" />
            <sn value="12" />
            <name value="Alice" />
            <h323id value="alice.room" />
            <e164 value="0512110000001" />
            <ip value="10.1.2.3" />
            <rate value="1024" />
            <describe value="front desk" />
            <tele value="+86 512 1" />
            <ipv6 value="fe80::1" />
        </ArrayElement0>
    </RosterInfo>
</Root>
)";

// The first group has an empty name and the second an escaped one, which must come back as plain
// characters. The e164 number keeps its leading 0 because it is held as text.
TEST(RosterReader, AFileAsWrittenFillsEveryField) {
  TAddrBookFileImage image;
  ASSERT_TRUE(ParseLocalRosterXml(image, kRosterPrinted));
  EXPECT_EQ(RosterGroups(image), (std::vector<std::string>{"0//99999/0", "7/Sales & <Support>/0/1"}));
  ASSERT_EQ(image.vecRoster.size(), 1u);
  const TAddrBookRosterEntry& e = image.vecRoster[0];
  EXPECT_EQ(e.parentgroupsn, 7u);
  EXPECT_EQ(e.sn, 12u);
  EXPECT_STREQ(e.name, "Alice");
  EXPECT_STREQ(e.h323id, "alice.room");
  EXPECT_STREQ(e.e164, "0512110000001");
  EXPECT_STREQ(e.ip, "10.1.2.3");
  EXPECT_EQ(e.rate, 1024u);
  EXPECT_STREQ(e.describe, "front desk");
  EXPECT_STREQ(e.tele, "+86 512 1");
  EXPECT_STREQ(e.ipv6, "fe80::1");
}

// One document with the return value and the two lists it must give. Where the result is false
// both lists are empty, which also checks that a refused text adds nothing to the image.
struct RosterCase {
  const char* name;
  std::string text;
  bool result;
  std::vector<std::string> groups;    // groupsn/groupname/parentgroupsn/grouplevel
  std::vector<std::string> contacts;  // sn/e164/h323id/ip
};

std::vector<RosterCase> RosterCases() {
  // The groupsn values 10, 11 and 12 differ from the indexes 0, 1 and 2, so an expected list shows
  // which element was read and not just its position.
  const std::string g0 = RosterEntry(0, RosterField("groupsn", "10"));
  const std::string g1 = RosterEntry(1, RosterField("groupsn", "11"));
  const std::string g2 = RosterEntry(2, RosterField("groupsn", "12"));
  const std::string c0 = RosterEntry(0, RosterField("sn", "1") + RosterField("e164", "1001"));
  const std::string c1 = RosterEntry(1, RosterField("sn", "2") + RosterField("e164", "1002"));
  // In the leading zero row, ArrayElement00 does not count as index 0, so the array ends before
  // ArrayElement1 and no contact is read. The last two rows stand on either side of the depth
  // limit: Root plus kZurXmlMaxDepth levels is one too many, while Root, RosterInfo and
  // ArrayElement0 take three levels and leave kZurXmlMaxDepth - 3 for the nested part.
  return {
      {"a gap ends the array: 0 and 2 give only 0", RosterDoc(g0 + g2, c0), true, {"10//0/0"}, {"1/1001//"}},
      {"entries are taken by index, not by place", RosterDoc(g1 + g0, c1 + c0), true, {"10//0/0", "11//0/0"},
       {"1/1001//", "2/1002//"}},
      {"of two entries of one index the first counts",
       RosterDoc(g0 + RosterEntry(0, RosterField("groupsn", "99")), ""), true, {"10//0/0"}, {}},
      {"no leading zeros: ArrayElement00 is no entry 0", RosterDoc("", "<ArrayElement00/>" + c1), true, {}, {}},
      {"fields in any order",
       RosterDoc("", RosterEntry(0, RosterField("ip", "1.2.3.4") + RosterField("h323id", "h") +
                                        RosterField("e164", "55") + RosterField("sn", "3"))),
       true, {}, {"3/55/h/1.2.3.4"}},
      {"a missing field or value gives 0 or an empty text",
       RosterDoc(RosterEntry(0, "<groupsn/><groupname/>"), RosterEntry(0, "<sn/><ip>10.0.0.1</ip>")), true,
       {"0//0/0"}, {"0///"}},
      {"an entry without fields reads as zeros", RosterDoc("", RosterEntry(0, "")), true, {}, {"0///"}},
      {"-1 reads as 4294967295", RosterDoc("", RosterEntry(0, RosterField("sn", "-1"))), true, {},
       {"4294967295///"}},
      {"a number that is not one reads as 0; digits first are read",
       RosterDoc(RosterEntry(0, RosterField("groupsn", "abc") + RosterField("grouplevel", "3x")), ""), true,
       {"0//0/3"}, {}},
      {"both arrays missing", "<Root/>", true, {}, {}},
      {"only the contacts", "<Root><RosterInfo>" + c0 + "</RosterInfo></Root>", true, {}, {"1/1001//"}},
      {"a declaration and a comment before the root",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- edited -->\n" + RosterDoc(g0, c0), true, {"10//0/0"},
       {"1/1001//"}},
      {"arrays are looked up among the root's children only",
       "<Root><Other><RosterInfo>" + c0 + "</RosterInfo></Other></Root>", true, {}, {}},
      {"an empty text", "", false, {}, {}},
      {"not well formed", "<Root><GroupInfo>" + g0, false, {}, {}},
      {"a text that ends inside a character", std::string("<Root><RosterInfo><ArrayElement0><name value=\"x\xf0"),
       false, {}, {}},
      {"nested deeper than the limit", "<Root>" + RosterNested(kZurXmlMaxDepth) + "</Root>", false, {}, {}},
      {"nested to the limit is read",
       "<Root><RosterInfo>" + RosterEntry(0, RosterField("sn", "4") + RosterNested(kZurXmlMaxDepth - 3)) +
           "</RosterInfo></Root>",
       true, {}, {"4///"}},
  };
}

TEST(RosterReader, ReadingRules) {
  for (const RosterCase& c : RosterCases()) {
    SCOPED_TRACE(c.name);
    // The reader appends to the image, so each case needs a new one; a shared image would carry
    // entries over into the next comparison.
    TAddrBookFileImage image;
    EXPECT_EQ(ParseLocalRosterXml(image, c.text), c.result);
    EXPECT_EQ(RosterGroups(image), c.groups);
    EXPECT_EQ(RosterContacts(image), c.contacts);
  }
}

// The book is read on the "record" application's task (204800 bytes of
// stack in the application table): a file that opens with end tags of
// elements never opened, to have deep nesting pass the depth bound, and one
// whose contact carries 90,000 attributes are refused there at once; before
// the pre-scan the first overflowed the stack and the second took minutes.
TEST(RosterReader, HostileFilesAreRefusedAtOnceOnTheRecordTaskStack) {
  // The 2000 end tags stand before the root. The elements inside it go 2000 levels past the limit,
  // so the true depth, with Root, is 2001 + kZurXmlMaxDepth.
  std::string strays;
  for (int i = 0; i < 2000; ++i) strays += "</a>";
  std::string attributes = "<Root><RosterInfo><ArrayElement0";
  // The number in each name, a0 to a89999, keeps the attributes distinct. XML forbids repeating a
  // name within an element, and a repeated one would be a different reason to refuse the text.
  for (int i = 0; i < 90000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/></RosterInfo></Root>";
  const std::string texts[] = {
      strays + "<Root>" + RosterNested(2000 + kZurXmlMaxDepth) + "</Root>",
      attributes,
  };
  for (const std::string& text : texts) {
    // Starts as true, so the check below passes only if the parse really ran and returned false.
    bool read = true;
    TAddrBookFileImage image;
    const auto start = std::chrono::steady_clock::now();
    // The lambda writes to this scope's variables by reference, so the parse has to be finished
    // when the call returns. The stack size matches the record task's, which makes an overflow
    // show here.
    zurtest::RunOnTaskStack(204800, [&] { read = ParseLocalRosterXml(image, text); });
    // The time includes setting up the task stack as well as the parse; two seconds leaves room
    // for that and still catches a parse that takes minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(read);
    EXPECT_TRUE(image.vecRoster.empty());
  }
}

TEST(RosterReader, TextsAreCutToTheirWidthMinusOneByte) {
  // 300 bytes is more than the widest field keeps, 128, so every text field has to be cut.
  const std::string longText(300, 'x');
  std::string fields;
  // These are the seven text fields of a contact; groupname belongs to a group and is passed on
  // its own below.
  for (const char* f : {"name", "h323id", "e164", "ip", "describe", "tele", "ipv6"}) fields += RosterField(f, longText);
  TAddrBookFileImage image;
  ASSERT_TRUE(ParseLocalRosterXml(image, RosterDoc(RosterEntry(0, RosterField("groupname", longText)),
                                                   RosterEntry(0, fields))));
  ASSERT_EQ(image.vecGroup.size(), 1u);
  ASSERT_EQ(image.vecRoster.size(), 1u);
  const TAddrBookRosterEntry& e = image.vecRoster[0];
  struct Width {
    const char* name;
    const char* text;
    // The number of text bytes that must remain, not counting the terminating NUL: e164 keeps 16
    // of the 300.
    size_t bytes;
  } const widths[] = {
      {"groupname", image.vecGroup[0].groupname, 128}, {"name", e.name, 128}, {"h323id", e.h323id, 64},
      {"e164", e.e164, 16}, {"ip", e.ip, 64}, {"describe", e.describe, 128}, {"tele", e.tele, 32},
      {"ipv6", e.ipv6, 64},
  };
  // Building a string from the field stops at the first NUL, so this checks the cut length and the
  // termination together.
  for (const Width& w : widths) EXPECT_EQ(std::string(w.text), std::string(w.bytes, 'x')) << w.name;

  // A cut never splits a UTF-8 character: a character across the width is
  // dropped whole. Bytes that are not UTF-8 are cut at the width.
  struct Cut {
    // All five inputs are longer than the 16 bytes that fit. With 15 digits and a two-byte
    // character the total is 17, so the character goes and 15 bytes stay. With 13 digits and a
    // three-byte character the total is exactly 16, so the character stays and only the "x" is
    // lost. The stray continuation bytes belong to no character, so two of the three are kept to
    // fill the 16.
    const char* name;
    std::string e164;  // 16 bytes fit
    std::string kept;
  } const cuts[] = {
      {"a two-byte character across the cut", std::string(15, '1') + "\xc3\xa9", std::string(15, '1')},
      {"a three-byte character across the cut", std::string(14, '1') + "\xe5\xbc\xa0", std::string(14, '1')},
      {"a four-byte character across the cut", std::string(13, '1') + "\xf0\x9f\x98\x80",
       std::string(13, '1')},
      {"a character that ends at the cut stays", std::string(13, '1') + "\xe5\xbc\xa0x",
       std::string(13, '1') + "\xe5\xbc\xa0"},
      {"continuation bytes without a lead byte", std::string(14, '1') + "\x80\x80\x80",
       std::string(14, '1') + "\x80\x80"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    TAddrBookFileImage cut;
    ASSERT_TRUE(ParseLocalRosterXml(cut, RosterDoc("", RosterEntry(0, RosterField("e164", c.e164)))));
    ASSERT_EQ(cut.vecRoster.size(), 1u);
    EXPECT_EQ(std::string(cut.vecRoster[0].e164), c.kept);
  }
}

// The reader neither clears the image nor merges equal entries: reading one document twice gives
// its group and its contact twice. A caller who wants only the new content has to start with an
// empty image.
TEST(RosterReader, AppendsToWhatTheImageHolds) {
  TAddrBookFileImage image;
  const std::string doc = RosterDoc(RosterEntry(0, RosterField("groupsn", "1")),
                                    RosterEntry(0, RosterField("sn", "8") + RosterField("e164", "88")));
  ASSERT_TRUE(ParseLocalRosterXml(image, doc));
  ASSERT_TRUE(ParseLocalRosterXml(image, doc));
  EXPECT_EQ(RosterGroups(image), (std::vector<std::string>{"1//0/0", "1//0/0"}));
  EXPECT_EQ(RosterContacts(image), (std::vector<std::string>{"8/88//", "8/88//"}));
  // A refused text leaves it as it was.
  EXPECT_FALSE(ParseLocalRosterXml(image, "<Root>"));
  // Still the two contacts of the successful reads.
  EXPECT_EQ(image.vecRoster.size(), 2u);
}

TEST(RosterReader, ABoundedTextIsNotReadPastItsEnd) {
  // The view ends before the closing tags: the bytes after it are not the
  // reader's.
  const std::string whole = RosterDoc("", RosterEntry(0, RosterField("sn", "1")));
  TAddrBookFileImage image;
  // Seven is the length of "</Root>". Those bytes still follow the view in memory, so a reader
  // that ignored the view's length would find a complete document and accept it.
  EXPECT_FALSE(ParseLocalRosterXml(image, std::string_view(whole).substr(0, whole.size() - 7)));
  EXPECT_TRUE(image.vecRoster.empty());
  // Up to the first NUL, as the parser reads a text.
  const std::string withNul = whole + std::string(1, '\0') + "<junk";
  // The NUL is added as a one-character string, since appending a "\0" literal would add nothing.
  // The unclosed "<junk" after it would make the text malformed if it were read. The image can be
  // used again because the refused text left it empty.
  EXPECT_TRUE(ParseLocalRosterXml(image, withNul));
  EXPECT_EQ(RosterContacts(image), (std::vector<std::string>{"1///"}));
}

// The entry readers take a C string, which may be null, and return 1 or 0. They zero the entry
// before filling it, so a failed call does not keep old values.
TEST(RosterReader, EntryReadersOnTheirOwn) {
  struct Case {
    const char* name;
    const char* text;
    int result;
    uint32_t sn;
    const char* e164;
  } const cases[] = {
      {"an entry", "<ArrayElement3><sn value=\"5\"/><e164 value=\"77\"/></ArrayElement3>", 1, 5, "77"},
      {"any element name", "<x><sn value=\"6\"/></x>", 1, 6, ""},
      {"no fields", "<ArrayElement0/>", 1, 0, ""},
      {"not well formed", "<ArrayElement0><sn value=\"5\">", 0, 0, ""},
      {"empty", "", 0, 0, ""},
      {"null", nullptr, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAddrBookRosterEntry roster;
    roster.sn = 99;  // a refused text leaves the entry zeroed, not as it was
    EXPECT_EQ(ParseRosterElement(c.text, roster), c.result);
    EXPECT_EQ(roster.sn, c.sn);
    EXPECT_STREQ(roster.e164, c.e164);
    TAddrBookGroupEntry group;
    group.groupsn = 99;
    // Both readers get the same texts. The group reader passes over sn and e164, which are not its
    // fields, so it succeeds on the same rows.
    EXPECT_EQ(ParseGroupElement(c.text, group), c.result);
    // Zero in every row, also the ones that are read, as none of the texts has a groupsn; the 99
    // set before must be gone.
    EXPECT_EQ(group.groupsn, 0u);
  }
}

}  // namespace

namespace {

// The file of a book that holds only the root group, as the printer writes it.
constexpr char kRosterRootOnly[] = R"(<Root>
    <GroupInfo Version="1.0">
        <ArrayElement0>
            <groupsn value="0" />
            <groupname value="" />
            <parentgroupsn value="99999" />
            <grouplevel value="0" />
        </ArrayElement0>
    </GroupInfo>
    <RosterInfo Version="1.0" />
</Root>
)";

// N is taken from the array itself, so the bound follows the field's declared size.
template <size_t N>
void RosterSet(char (&field)[N], const std::string& text) {
  // The text must be shorter than the array to leave room for its NUL. A failed ASSERT returns
  // from this helper only: the field stays as it was and the caller goes on.
  ASSERT_LT(text.size(), N);
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// Every field of a contact, "|" between them.
std::string RosterWhole(const TAddrBookRosterEntry& e) {
  // All ten fields, unlike RosterContacts, so a round trip that loses rate or tele shows up. The
  // text fields must end in a NUL, as they are read as C strings.
  return std::to_string(e.parentgroupsn) + "|" + std::to_string(e.sn) + "|" + e.name + "|" + e.h323id + "|" +
         e.e164 + "|" + e.ip + "|" + std::to_string(e.rate) + "|" + e.describe + "|" + e.tele + "|" + e.ipv6;
}

TAddrBookGroupEntry RosterGroupEntry(uint32_t sn, const std::string& name, uint32_t parent, uint32_t level) {
  // The zeroed start leaves an empty name should RosterSet refuse the text.
  TAddrBookGroupEntry g{};
  g.groupsn = sn;
  RosterSet(g.groupname, name);
  g.parentgroupsn = parent;
  g.grouplevel = level;
  return g;
}

}  // namespace

TEST(RosterWriter, TheRootGroupAloneIsElevenLines) {
  TAddrBookFileImage image;
  image.vecGroup.push_back(RosterGroupEntry(0, "", 99999, 0));
  // The comparison is byte for byte, so indentation, the space before "/>" and the final newline
  // are part of the format. An array without entries is written as one self-closing element.
  EXPECT_EQ(BuildLocalRosterXml(image), kRosterRootOnly);
  // Nothing at all still has both arrays.
  EXPECT_EQ(BuildLocalRosterXml(TAddrBookFileImage{}),
            "<Root>\n    <GroupInfo Version=\"1.0\" />\n    <RosterInfo Version=\"1.0\" />\n</Root>\n");
}

TEST(RosterWriter, WhatIsWrittenReadsBackFieldForField) {
  // The reader's own sample is what the writer prints for the same image.
  TAddrBookFileImage image;
  ASSERT_TRUE(ParseLocalRosterXml(image, kRosterPrinted));
  // Reading and then writing gives the same text, so "&amp;" and "&lt;" are decoded once and
  // escaped again once.
  EXPECT_EQ(BuildLocalRosterXml(image), kRosterPrinted);

  // Every width filled, special characters, 3-byte characters, the largest
  // numbers.
  TAddrBookRosterEntry r{};
  // The largest value of 32 unsigned bits; a reader or writer going through a signed 32-bit number
  // would change it.
  r.parentgroupsn = 4294967295u;
  r.sn = 2147483647u;
  // 42 + 6 + 80 = 128 bytes, the full width of the name, with two three-byte characters in the
  // middle.
  RosterSet(r.name, std::string(42, 'a') + "\xe5\xbc\xa0\xe4\xb8\x89" + std::string(80, 'b'));
  // Five characters that have a special meaning in XML plus 59 letters fill the 64 bytes. The
  // width counts the decoded text, so the longer escaped form in the file must not cause a cut.
  RosterSet(r.h323id, "<&\"'>" + std::string(59, 'h'));
  RosterSet(r.e164, std::string(16, '9'));
  RosterSet(r.ip, "10.0.0.1");
  r.rate = 8192;
  // XML parsers that normalise attribute values turn a raw tab into a space, so this checks that
  // the tab itself comes back.
  RosterSet(r.describe, "tab\there");
  RosterSet(r.tele, std::string(32, '5'));
  RosterSet(r.ipv6, "::1");
  TAddrBookFileImage written;
  written.vecGroup.push_back(RosterGroupEntry(0, "", 99999, 0));
  written.vecGroup.push_back(RosterGroupEntry(7, "Sales & <Support>", 0, 1));
  written.vecRoster.push_back(r);
  // A contact with nothing but zeros and empty texts must still be written as an entry; if it were
  // left out, the count below would be 1.
  written.vecRoster.push_back(TAddrBookRosterEntry{});
  const std::string text = BuildLocalRosterXml(written);
  TAddrBookFileImage read;
  ASSERT_TRUE(ParseLocalRosterXml(read, text)) << text;
  // The counts are asserted first because the lines below index into the vectors.
  ASSERT_EQ(read.vecGroup.size(), 2u);
  ASSERT_EQ(read.vecRoster.size(), 2u);
  EXPECT_EQ(RosterGroups(read), RosterGroups(written));
  EXPECT_EQ(RosterWhole(read.vecRoster[0]), RosterWhole(written.vecRoster[0]));
  EXPECT_EQ(RosterWhole(read.vecRoster[1]), RosterWhole(written.vecRoster[1]));
}

TEST(RosterWriter, EntriesOnTheirOwn) {
  // On its own an entry is wrapped in Root instead of a numbered ArrayElement. ParseRosterElement
  // accepts any element name, so the contact written below can be read back.
  EXPECT_EQ(BuildGroupElement(RosterGroupEntry(5, "a&b", 0, 1)),
            "<Root>\n    <groupsn value=\"5\" />\n    <groupname value=\"a&amp;b\" />\n"
            "    <parentgroupsn value=\"0\" />\n    <grouplevel value=\"1\" />\n</Root>\n");
  TAddrBookRosterEntry r{};
  r.sn = 3;
  const std::string roster = BuildRosterElement(r);
  TAddrBookRosterEntry back{};
  ASSERT_EQ(ParseRosterElement(roster.c_str(), back), 1);
  EXPECT_EQ(back.sn, 3u);
  // Ten fields, in file order.
  size_t at = 0;
  // Each search starts where the last field was found, so a field out of order is not found. The
  // "<" in front keeps "sn" from matching the end of "parentgroupsn".
  for (const char* f : {"parentgroupsn", "sn", "name", "h323id", "e164", "ip", "rate", "describe", "tele", "ipv6"}) {
    const size_t next = roster.find(std::string("<") + f + " value=", at);
    ASSERT_NE(next, std::string::npos) << f;
    at = next;
  }
  // A field that fills its whole width, without a terminating 0, is
  // written to its width.
  TAddrBookGroupEntry full{};
  // Fills the array to its last byte, leaving no NUL to stop at. The quotes on both sides of the
  // expected text fix the written length at exactly 128.
  std::memset(full.groupname, 'g', sizeof full.groupname);
  EXPECT_NE(BuildGroupElement(full).find("value=\"" + std::string(128, 'g') + "\""), std::string::npos);
}
