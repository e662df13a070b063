#include "mtxml/xml_doc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../src/xml_log.h"
#include "zurtest/guarded_page.h"
#include "zurtest/print_capture.h"
#include "zurtest/task_stack.h"
#include "zurtest/temp_dir.h"

namespace {

// Diverts the wrapper's console lines for the life of the fixture.
class MtXmlDocTest : public ::testing::Test {
 protected:
  void SetUp() override { print_.emplace(&mtxml_internal::SetPrintHookForTest); }
  void TearDown() override {
    CXmlDoc::XmlLogOff();
    print_.reset();
  }
  std::string Joined() const { return print_->Joined(); }
  std::optional<zurtest::PrintCapture> print_;
};

TEST_F(MtXmlDocTest, ParsePutsCursorOnRootAndGoDownstairsOnFirstChild) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<r><!-- c --><a/><x id=\"1\"/><x id=\"2\"/></r>"));
  EXPECT_STREQ(doc.GetValue(), "r");
  ASSERT_EQ(doc.GoDownstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "a");  // comments are skipped
  ASSERT_EQ(doc.NextSibling(), 1);
  ASSERT_EQ(doc.NextSibling(), 1);
  EXPECT_STREQ(doc.GetAttribute("id"), "2");
  // The search starts at the first sibling, wherever the cursor stands.
  ASSERT_EQ(doc.FindElement("x"), 1);
  EXPECT_STREQ(doc.GetAttribute("id"), "1");
  ASSERT_EQ(doc.FindNextElement("x"), 1);
  EXPECT_STREQ(doc.GetAttribute("id"), "2");
  EXPECT_EQ(doc.FindNextElement("x"), 0);
  EXPECT_EQ(doc.NextSibling(), 0);
  EXPECT_STREQ(doc.GetAttribute("id"), "2");  // a failed move keeps the cursor
}

TEST_F(MtXmlDocTest, FindElementAtRootFails) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<r><x/></r>"));
  CXmlDoc::SetXmlLogLevel(3);
  print_->lines.clear();
  EXPECT_EQ(doc.FindElement("x"), 0);  // no parent at the root
  EXPECT_NE(Joined().find("[XML_ERROR]: [FindElement] "), std::string::npos);
  EXPECT_NE(Joined().find("[XML_DEBUG]: current pos is null!\n"), std::string::npos);
  EXPECT_STREQ(doc.GetValue(), "r");
}

TEST_F(MtXmlDocTest, MovesNeedALoadedDocument) {
  CXmlDoc doc;
  CXmlDoc::SetXmlLogLevel(0);
  print_->lines.clear();
  EXPECT_EQ(doc.Return2Root(), 0);
  EXPECT_EQ(doc.GoUpstairs(), 0);
  EXPECT_EQ(doc.GoDownstairs(), 0);
  EXPECT_EQ(Joined(),
            "[XML_ERROR]: Return2Root(), root is uninitialized!\n"
            "[XML_ERROR]: GoUpstairs(), the root is uninitialized!\n"
            "[XML_ERROR]: [GoDownstairs] ");
}

TEST_F(MtXmlDocTest, CreateRootWritesItemsUnderRootInOrder) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.CreateRoot());
  EXPECT_EQ(doc.GetAttribute("value"), nullptr);  // current empty below Root
  ASSERT_EQ(doc.SetValue("first", uint32_t{7}), 1);
  ASSERT_EQ(doc.SetValue("second", "two"), 1);
  char buffer[256];
  uint32_t size = sizeof(buffer);
  ASSERT_TRUE(doc.GetXmlBuf(buffer, size));
  EXPECT_STREQ(buffer, "<Root>\n    <first value=\"7\" />\n    <second value=\"two\" />\n</Root>\n");
  EXPECT_EQ(size, std::strlen(buffer) + 1);
  EXPECT_EQ(doc.GetXmlString(), buffer);
}

TEST_F(MtXmlDocTest, ToBufferNeedsRoomForTheTerminator) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<a><b/></a>"));
  const std::string printed = doc.ToString();
  std::vector<char> buffer(printed.size() + 1);
  uint32_t size = static_cast<uint32_t>(printed.size());
  EXPECT_FALSE(doc.ToBuffer(buffer.data(), size));
  EXPECT_EQ(size, printed.size());
  size = static_cast<uint32_t>(printed.size() + 1);
  EXPECT_TRUE(doc.ToBuffer(buffer.data(), size));
  EXPECT_EQ(size, printed.size() + 1);
  EXPECT_EQ(std::string(buffer.data()), printed);
  size = 10;
  EXPECT_FALSE(doc.ToBuffer(nullptr, size));
  EXPECT_EQ(size, 0u);

  CXmlDoc::SetXmlLogLevel(0);
  print_->lines.clear();
  size = 0;
  EXPECT_FALSE(doc.GetXmlBuf(buffer.data(), size));
  EXPECT_EQ(Joined(), "[XML_ERROR]: Output Buf size is 0, return!\n");
}

struct RemoveCase {
  const char* name;
  int steps;  // NextSibling moves from the first child before removing
  const char* xml;
  const char* landing;  // element name where the cursor ends
  const char* remaining;
};

TEST_F(MtXmlDocTest, RemoveElementMovesToPreviousThenNextThenParent) {
  const RemoveCase cases[] = {
      {"middle", 1, "<r><a/><b/><c/></r>", "a", "<r><a/><c/></r>"},
      {"first", 0, "<r><a/><b/><c/></r>", "b", "<r><b/><c/></r>"},
      {"last", 2, "<r><a/><b/><c/></r>", "b", "<r><a/><b/></r>"},
      {"only", 0, "<r><a/></r>", "r", "<r/>"},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDoc doc;
    ASSERT_TRUE(doc.InitAndGoDown(c.xml));
    for (int i = 0; i < c.steps; ++i) ASSERT_EQ(doc.NextSibling(), 1);
    ASSERT_EQ(doc.RemoveElement(), 1);
    EXPECT_STREQ(doc.GetValue(), c.landing);
    CXmlDoc expected;
    ASSERT_TRUE(expected.Parse(c.remaining));
    EXPECT_EQ(doc.ToString(), expected.ToString());
  }
}

TEST_F(MtXmlDocTest, RemoveElementOntoTextSiblingLeavesCursorEmpty) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.InitAndGoDown("<r>text<a/></r>"));
  EXPECT_STREQ(doc.GetValue(), "a");
  ASSERT_EQ(doc.RemoveElement(), 1);
  EXPECT_EQ(doc.GetValue(), nullptr);
}

TEST_F(MtXmlDocTest, GoDownIntoLeafThenUpReturnsToElement) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.InitAndGoDown("<r><a><b/></a></r>"));
  ASSERT_EQ(doc.GoDownstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "b");
  ASSERT_EQ(doc.GoDownstairs(), 1);  // into an element without children
  EXPECT_EQ(doc.GetValue(), nullptr);
  ASSERT_EQ(doc.GoUpstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "b");
  ASSERT_EQ(doc.GoUpstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "a");
  ASSERT_EQ(doc.GoUpstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "r");
  ASSERT_EQ(doc.GoUpstairs(), 1);  // at the root: stays
  EXPECT_STREQ(doc.GetValue(), "r");
}

TEST_F(MtXmlDocTest, FindElementInDepthAndFirstChild) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<r><a><b><c v=\"1\"/></b></a><a2/></r>"));
  ASSERT_EQ(doc.FindElementInDepth(3, "a", "b", "c"), 1);
  EXPECT_STREQ(doc.GetAttribute("v"), "1");
  ASSERT_EQ(doc.GoUpstairs(), 1);
  EXPECT_STREQ(doc.GetValue(), "b");
  ASSERT_EQ(doc.Return2Root(), 1);
  EXPECT_EQ(doc.FindElementInDepth(2, "a", "x"), 0);
  EXPECT_STREQ(doc.GetValue(), "r");
  ASSERT_EQ(doc.FirstChild("a2"), 1);
  EXPECT_STREQ(doc.GetValue(), "a2");
  EXPECT_EQ(doc.FirstChild(), 0);
  ASSERT_EQ(doc.FirstSibling(), 1);
  EXPECT_STREQ(doc.GetValue(), "a");
  EXPECT_EQ(doc.PreviousSibling(), 0);
}

TEST_F(MtXmlDocTest, SignedItemsRoundTrip) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.CreateRoot());
  ASSERT_EQ(doc.SetValue("s16", int16_t{-2}), 1);
  EXPECT_STREQ(doc.GetAttribute("value"), "4294967294");
  ASSERT_EQ(doc.SetValue("s8", int8_t{-1}), 1);
  EXPECT_STREQ(doc.GetAttribute("value"), "4294967295");
  ASSERT_EQ(doc.SetValue("s64", int64_t{-2}), 1);
  EXPECT_STREQ(doc.GetAttribute("value"), "-2");
  ASSERT_EQ(doc.SetValue("s32", int32_t{-70000}), 1);
  ASSERT_EQ(doc.SetValue("u64", uint64_t{18446744073709551615ull}), 1);
  ASSERT_EQ(doc.SetValue("u32", uint32_t{4000000000u}), 1);
  ASSERT_EQ(doc.SetValue("u16", uint16_t{65535}), 1);
  ASSERT_EQ(doc.SetValue("u8", uint8_t{200}), 1);

  int16_t s16 = 0;
  int8_t s8 = 0;
  int64_t s64 = 0;
  int32_t s32 = 0;
  uint64_t u64 = 0;
  uint32_t u32 = 0;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  EXPECT_EQ(doc.GetValue("s16", s16), 1);
  EXPECT_EQ(s16, -2);
  EXPECT_EQ(doc.GetValue("s8", s8), 1);
  EXPECT_EQ(s8, -1);
  EXPECT_EQ(doc.GetValue("s64", s64), 1);
  EXPECT_EQ(s64, -2);
  EXPECT_EQ(doc.GetValue("s32", s32), 1);
  EXPECT_EQ(s32, -70000);
  EXPECT_EQ(doc.GetValue("u64", u64), 1);
  EXPECT_EQ(u64, 18446744073709551615ull);
  EXPECT_EQ(doc.GetValue("u32", u32), 1);
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(doc.GetValue("u16", u16), 1);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(doc.GetValue("u8", u8), 1);
  EXPECT_EQ(u8, 200);

  u32 = 5;
  EXPECT_EQ(doc.GetValue("missing", u32), 0);
  EXPECT_EQ(u32, 0u);  // zeroed first
}

TEST_F(MtXmlDocTest, TextAndBinaryItems) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.CreateRoot());
  ASSERT_EQ(doc.SetValue("name", "abcdef"), 1);
  const uint8_t bytes[] = {0, 1, 2, 0xFE, 0xFF};
  ASSERT_EQ(doc.AddItemBinary("blob", bytes, sizeof(bytes)), 1);
  EXPECT_STREQ(doc.GetText(), "AAEC/v8=");

  char text[4];
  ASSERT_EQ(doc.GetValue("name", text, sizeof(text)), 1);
  EXPECT_STREQ(text, "abc");  // cut to size - 1, terminated
  uint8_t out[8] = {};
  ASSERT_EQ(doc.GetItemBinary("blob", out, sizeof(out)), 1);
  EXPECT_EQ(std::memcmp(out, bytes, sizeof(bytes)), 0);
  EXPECT_EQ(doc.GetItemBinary("blob", out, 3), 0);  // does not fit
}

// A file goes through the same bounded pre-scan as a text: one that opens
// with end tags of elements never opened, to nest past the depth bound, is
// refused on a 204800-byte task stack instead of overflowing it (TinyXML's
// own loader took it); line ends read as the loader made them, and a file
// that is a link to one is still read by its name.
TEST_F(MtXmlDocTest, LoadFileIsBoundedLikeParse) {
  const std::string dir = zurtest::MakeTempDir("mtxml_test");
  ASSERT_FALSE(dir.empty());
  std::string hostile;
  for (int i = 0; i < 2000; ++i) hostile += "</a>";
  for (int i = 0; i < 2300; ++i) hostile += "<a>";
  for (int i = 0; i < 2300; ++i) hostile += "</a>";
  const std::string deep = dir + "/deep.xml";
  const std::string lines = dir + "/lines.xml";
  const std::string link = dir + "/link.xml";
  {
    std::FILE* f = std::fopen(deep.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(hostile.data(), 1, hostile.size(), f);
    std::fclose(f);
    f = std::fopen(lines.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("<Root>\r\n<port value=\"1\"/>\r<name value=\"x\"/>\r\n</Root>\r\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink(lines.c_str(), link.c_str()), 0);
  bool deepLoaded = true;
  std::string printed;
  bool linkLoaded = false;
  zurtest::RunOnTaskStack(204800, [&] {
    CXmlDoc doc;
    deepLoaded = doc.LoadFile(deep.c_str());
    CXmlDoc other;
    if (other.LoadFile(lines.c_str())) printed = other.ToString();
    CXmlDoc linked;
    linkLoaded = linked.LoadFile(link.c_str());
  });
  EXPECT_FALSE(deepLoaded);
  EXPECT_EQ(printed.find('\r'), std::string::npos);
  EXPECT_NE(printed.find("<name value=\"x\" />"), std::string::npos) << printed;
  EXPECT_TRUE(linkLoaded);
}

TEST_F(MtXmlDocTest, SaveAndLoadFile) {
  const std::string dir = zurtest::MakeTempDir("mtxml_test");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/doc.xml";
  {
    CXmlDoc doc;
    ASSERT_TRUE(doc.CreateRoot());
    ASSERT_EQ(doc.SetValue("port", uint16_t{5060}), 1);
    ASSERT_TRUE(doc.SaveFile(path.c_str()));
  }
  CXmlDoc doc;
  ASSERT_TRUE(doc.LoadFile(path.c_str()));
  ASSERT_EQ(doc.GoDownstairs(), 1);
  uint16_t port = 0;
  ASSERT_EQ(doc.GetValue("port", port), 1);
  EXPECT_EQ(port, 5060);
  ASSERT_TRUE(doc.SaveFile());  // under the loaded name

  // A failed load leaves an empty, usable document.
  EXPECT_FALSE(doc.LoadFile((dir + "/missing.xml").c_str()));
  EXPECT_EQ(doc.GoDownstairs(), 0);
  EXPECT_EQ(doc.Return2Root(), 0);
  EXPECT_FALSE(doc.Parse("<a><b></a>"));
  EXPECT_EQ(doc.Return2Root(), 0);
  EXPECT_EQ(doc.Init(nullptr), 1);
  EXPECT_STREQ(doc.GetValue(), "Root");

  std::remove(path.c_str());
  rmdir(dir.c_str());
}

// Texts read as UTF-8 (by their declaration or byte order mark) that end
// inside a character, each ending right before an unreadable page: the
// parse stops at the end of the text and fails.
TEST_F(MtXmlDocTest, ParseStopsAtTheEndOfATextThatEndsInsideACharacter) {
  zurtest::GuardedPage page;
  ASSERT_TRUE(page.Ready());
  const struct {
    std::string text;
    bool parses;
  } cases[] = {
      {"<?xml version=\"1.0\"?><a>\xf0", false},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a b=\"\xf0\x9f", false},
      {"\xef\xbb\xbf<a>\xe4\xb8", false},
      {"<?xml version=\"1.0\"?><a>\xf0\x9f\x98\x80</a>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* text = page.Place(std::string_view(c.text.c_str(), c.text.size() + 1));
    ASSERT_NE(text, nullptr);
    CXmlDoc doc;
    EXPECT_EQ(doc.Parse(text), c.parses);
  }
}

// The parser recurses per level: a text nested deeper than the bound is
// refused before it is parsed (60,000 open elements overflowed the stack).
TEST_F(MtXmlDocTest, ParseRefusesATextNestedTooDeep) {
  std::string deep;
  for (int i = 0; i < 60000; ++i) deep += "<a>";
  CXmlDoc doc;
  EXPECT_FALSE(doc.Parse(deep.c_str()));
  std::string within;  // deeper than any real document, within the bound
  for (int i = 0; i < 200; ++i) within += "<a>";
  for (int i = 0; i < 200; ++i) within += "</a>";
  EXPECT_TRUE(doc.Parse(within.c_str()));
}

TEST_F(MtXmlDocTest, AddSiblingElementNeedsAParent) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.Parse("<r/>"));
  CXmlDoc::SetXmlLogLevel(0);
  print_->lines.clear();
  EXPECT_EQ(doc.AddSiblingElement("x"), 0);
  EXPECT_EQ(Joined(), "[XML_ERROR]: [AddSiblingElement]m_pParentElement");
}

TEST_F(MtXmlDocTest, LogLevelsSelectTraceBits) {
  CXmlDoc::SetXmlLogLevel(2);
  EXPECT_EQ(CXmlDoc::XmlLogMask(), 1u | 4u);
  EXPECT_EQ(print_->lines.back(), "\tERROR(0):  on\n\tINFO (1):  off\n\tDEBUG(2):  on\n");
  CXmlDoc::SetXmlLogLevel(7);
  EXPECT_EQ(CXmlDoc::XmlLogMask(), 1u | 4u);
  ASSERT_GE(print_->lines.size(), 2u);
  EXPECT_EQ(print_->lines[print_->lines.size() - 2], "Input level should be in range [0, 3]\n");
  CXmlDoc::SetXmlLogLevel(1);
  EXPECT_EQ(CXmlDoc::XmlLogMask(), 1u | 2u);
  CXmlDoc::XmlLogOn();
  EXPECT_EQ(CXmlDoc::XmlLogMask(), 1u | 4u);
  CXmlDoc::XmlLogOff();
  EXPECT_EQ(CXmlDoc::XmlLogMask(), 0u);
  EXPECT_EQ(print_->lines.back(), "\tERROR(0):  off\n\tINFO (1):  off\n\tDEBUG(2):  off\n");

  // With every trace off nothing is printed.
  print_->lines.clear();
  CXmlDoc doc;
  EXPECT_EQ(doc.Return2Root(), 0);
  EXPECT_TRUE(print_->lines.empty());
}

}  // namespace
