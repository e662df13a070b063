// The XML readers over documents as the platform answers them.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "webapi/loweibo.h"
#include "zur/xml_text.h"
#include "zurtest/guarded_page.h"

namespace {

struct XmlFree {
  void operator()(wbXmlElement* e) const { wbXmlFree(e); }
};
using XmlDoc = std::unique_ptr<wbXmlElement, XmlFree>;

TEST(XmlReader, ReadsElementsListsAndNumbers) {
  XmlDoc doc(wbXmlParse(
      "<?xml version=\"1.0\"?><list><total> 42abc</total><item><id>1</id></item><other/>"
      "<item><id>-7</id><name>second</name></item><item><id>x</id></item><empty></empty></list>"));
  ASSERT_TRUE(doc);
  EXPECT_STREQ("list", wbXmlName(doc.get()));
  EXPECT_EQ(42, wbXmlChildLong("total", doc.get()));
  EXPECT_EQ(3, wbXmlNamedChildCount("item", doc.get()));
  EXPECT_EQ(6, wbXmlChildCount(doc.get()));
  long ids[3] = {};
  int n = 0;
  for (const wbXmlElement* item; (item = wbXmlChildAt("item", n, doc.get())) != nullptr; ++n) {
    ids[n] = wbXmlChildLong("id", item);
  }
  EXPECT_EQ(3, n);
  EXPECT_EQ(1, ids[0]);
  EXPECT_EQ(-7, ids[1]);
  EXPECT_EQ(0, ids[2]);  // no digit: 0
  const wbXmlElement* first = wbXmlChild("item", doc.get());
  EXPECT_EQ(wbXmlChildAt("item", 1, doc.get()), wbXmlNextSibling("item", first));
  EXPECT_STREQ("other", wbXmlName(wbXmlNextSibling("", first)));
  EXPECT_STREQ("other", wbXmlName(wbXmlNextSibling(nullptr, first)));
  int len = -1;
  EXPECT_STREQ("second", wbXmlChildText("name", wbXmlChildAt("item", 1, doc.get()), &len));
  EXPECT_EQ(6, len);
  EXPECT_EQ(nullptr, wbXmlChildText("empty", doc.get(), &len));
  EXPECT_EQ(0, len);
  EXPECT_EQ(nullptr, wbXmlChildText("missing", doc.get(), &len));
  EXPECT_EQ(42, wbXmlChildLongAt(0, doc.get()));
  EXPECT_EQ(0, wbXmlChildLongAt(1, doc.get()));
  EXPECT_EQ(0, wbXmlChildLongAt(99, doc.get()));
  EXPECT_EQ(42, wbXmlLong(wbXmlChild("total", doc.get())));
  EXPECT_EQ(nullptr, wbXmlText(doc.get()));
}

TEST(XmlReader, RecognisesTheErrorDocument) {
  XmlDoc doc(wbXmlParse("<errorCode><code>10102</code><error>session expired</error></errorCode>", "label"));
  ASSERT_TRUE(doc);
  EXPECT_STREQ("errorCode", wbXmlName(doc.get()));
  EXPECT_EQ(10102, wbXmlChildLong("code", doc.get()));
  EXPECT_STREQ("session expired", wbXmlChildText("error", doc.get(), nullptr));
}

TEST(XmlReader, RefusesWhatIsNotXml) {
  const char* bad[] = {"", "not xml at all", "{\"json\": true}", "<a><b></a>", "<a>", "<a attr=\"x></a>"};
  for (const char* text : bad) EXPECT_EQ(nullptr, wbXmlParse(text)) << text;
  EXPECT_EQ(nullptr, wbXmlParse(nullptr));
}

// A server's answer must not be able to overflow the reading thread's stack:
// documents nested past the limit are refused before they are parsed, closed
// or not; depth that real answers use, self-closing tags, comments and '>'
// inside attribute values do not count against it.
TEST(XmlReader, RefusesDocumentsNestedTooDeep) {
  auto nested = [](int depth, bool closed) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    if (closed) {
      for (int i = 0; i < depth; ++i) text += "</a>";
    }
    return text;
  };
  EXPECT_EQ(nullptr, wbXmlParse(nested(200000, false).c_str()));
  EXPECT_EQ(nullptr, wbXmlParse(nested(200000, true).c_str()));
  EXPECT_EQ(nullptr, wbXmlParse(nested(257, true).c_str()));
  std::unique_ptr<wbXmlElement, decltype(&wbXmlFree)> deep(wbXmlParse(nested(256, true).c_str()), &wbXmlFree);
  EXPECT_NE(nullptr, deep.get());

  std::string flat = "<r>";
  for (int i = 0; i < 1000; ++i) flat += "<b x=\"a>b\"/><!-- <c><c> --><![CDATA[<d><d>]]>";
  flat += "</r>";
  std::unique_ptr<wbXmlElement, decltype(&wbXmlFree)> wide(wbXmlParse(flat.c_str()), &wbXmlFree);
  ASSERT_NE(nullptr, wide.get());
  EXPECT_EQ(1000, wbXmlNamedChildCount("b", wide.get()));
}

// Answers that end inside a character, each placed so that its NUL is the
// last readable byte: the reader stops at the end of what arrived.
TEST(XmlReader, StopsAtTheEndOfAnAnswerThatEndsInsideACharacter) {
  zurtest::GuardedPage page;
  ASSERT_TRUE(page.Ready());
  const struct {
    const char* label;
    std::string text;
    const char* root;  // null: refused
  } cases[] = {
      {"a lone lead byte of four", "<a>\xf0", nullptr},
      {"the last lead byte of four", "<a>\xf4", nullptr},
      {"four-byte character with one more byte", "<a>\xf0\x9f", nullptr},
      {"four-byte character with two more bytes", "<a>\xf0\x9f\x98", nullptr},
      {"three-byte character cut", "<a>\xe4\xb8", nullptr},
      {"a lone lead byte of three", "<a>\xef", nullptr},
      {"a lone lead byte of two", "<a>\xc3", nullptr},
      {"after text and white space", "<a> text \xf0", nullptr},
      {"inside an attribute value", "<a b=\"\xf0", nullptr},
      {"behind a byte order mark", "\xef\xbb\xbf<a>\xf0", nullptr},
      {"inside a child", "<?xml version=\"1.0\"?><r><a>x</a><b>\xf0\x9f", nullptr},
      {"a cut entity", "<a>&#x", nullptr},
      {"a complete character", "<a>\xf0\x9f\x98\x80</a>", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const char* text = page.Place(std::string_view(c.text.c_str(), c.text.size() + 1));
    ASSERT_NE(text, nullptr);
    XmlDoc doc(wbXmlParse(text));
    if (c.root == nullptr) {
      EXPECT_EQ(doc, nullptr);
    } else {
      ASSERT_NE(doc, nullptr);
      EXPECT_STREQ(wbXmlName(doc.get()), c.root);
    }
  }
}

// Why the reader pads: TinyXML itself, given the text as it stands, steps
// over the NUL after a lone lead byte and takes what follows in memory as
// part of the document; the padded copy does not.
TEST(XmlReader, ParserReadsPastAnUnpaddedTextButNotPastThePadding) {
  const char memory[] = "<a>\xf0\0xx</a>";  // the text ends at the first NUL
  TiXmlDocument unpadded;
  unpadded.Parse(memory, nullptr, TIXML_ENCODING_UTF8);
  EXPECT_FALSE(unpadded.Error()) << "read the bytes after the NUL";
  TiXmlDocument padded;
  EXPECT_FALSE(ZurXmlParsePadded(padded, memory, TIXML_ENCODING_UTF8));
  // The padding covers the longest step the installed parser takes.
  const int longest = *std::max_element(std::begin(TiXmlBase::utf8ByteTable), std::end(TiXmlBase::utf8ByteTable));
  EXPECT_LE(static_cast<size_t>(longest), kZurXmlTextPadding);
}

// End tags of elements never opened no longer take levels off the depth
// count (they let a body nest past the bound and overflow the network
// thread's stack), and one element with 90,000 attributes, which the parser
// takes minutes over, is refused before it sees the body.
TEST(XmlReader, StrayEndTagsAndAttributeFloodsAreRefusedAtOnce) {
  std::string strays;
  for (int i = 0; i < 2000; ++i) strays += "</a>";
  std::string nested;
  for (int i = 0; i < 2000 + kZurXmlMaxDepth; ++i) nested += "<a>";
  for (int i = 0; i < 2000 + kZurXmlMaxDepth; ++i) nested += "</a>";
  std::string attributes = "<a";
  for (int i = 0; i < 90000; ++i) attributes += " k" + std::to_string(i) + "=\"v\"";
  attributes += "/>";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(XmlDoc(wbXmlParse((strays + nested).c_str())), nullptr);
  EXPECT_EQ(XmlDoc(wbXmlParse(("<r/>" + strays).c_str())), nullptr);
  EXPECT_EQ(XmlDoc(wbXmlParse(attributes.c_str())), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_NE(XmlDoc(wbXmlParse("<r><a/></r>")), nullptr);
}

TEST(XmlReader, AcceptsMissingElementsEverywhere) {
  EXPECT_EQ(nullptr, wbXmlName(nullptr));
  EXPECT_EQ(nullptr, wbXmlChild("a", nullptr));
  EXPECT_EQ(nullptr, wbXmlChildAt("a", 0, nullptr));
  EXPECT_EQ(nullptr, wbXmlNextSibling("a", nullptr));
  EXPECT_EQ(nullptr, wbXmlChildText("a", nullptr, nullptr));
  EXPECT_EQ(0, wbXmlChildLong("a", nullptr));
  EXPECT_EQ(0, wbXmlLong(nullptr));
  EXPECT_EQ(nullptr, wbXmlText(nullptr));
  EXPECT_EQ(0, wbXmlChildCount(nullptr));
  EXPECT_EQ(0, wbXmlNamedChildCount("a", nullptr));
  EXPECT_EQ(0, wbXmlChildLongAt(0, nullptr));
  wbXmlFree(nullptr);
  XmlDoc doc(wbXmlParse("<a><b>1</b></a>"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(nullptr, wbXmlChildAt("b", -1, doc.get()));
  EXPECT_EQ(nullptr, wbXmlChildAt("b", 1, doc.get()));
  EXPECT_EQ(nullptr, wbXmlChild(nullptr, doc.get()));
}

}  // namespace
