// The pre-scan of XML text from outside (zur/xml_text.h): size, depth, end
// tags with nothing open and attributes per element, before any parser
// sees the text.
#include "zur/xml_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

std::string Repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out.append(piece);
  return out;
}

// Depth peaks at exactly `levels` and returns to zero: Nested(2) is <a><a></a></a>.
std::string Nested(size_t levels) { return Repeat("<a>", levels) + Repeat("</a>", levels); }

// The index keeps every attribute name distinct, so the text breaks no rule but the count:
// WithAttributes(2) is <a k0="v" k1="v"/>.
std::string WithAttributes(size_t n) {
  std::string out = "<a";
  for (size_t i = 0; i < n; ++i) out += " k" + std::to_string(i) + "=\"v\"";
  return out + "/>";
}

TEST(XmlPreScan, RefusesWhatTheParserCouldNotReadSafely) {
  const ZurXmlBounds small{.maxBytes = 64};
  struct Case {
    const char* label;
    std::string text;
    ZurXmlBounds bounds;
    ZurXmlRefusal want;
  };
  // Limits are tested in pairs, the last accepted value and the first refused. With the 64-byte
  // cap, 60 spaces plus the 4 bytes of <a/> just fit, while 65 spaces plus 4 make 69. The 1000
  // leading end tags matter because a depth counter allowed to go negative would start the nesting
  // at -1000 and peak at exactly kZurXmlMaxDepth, hiding the excess.
  const Case cases[] = {
      {"a plain document", "<?xml version=\"1.0\"?><!-- c --><a x=\"1\"><b/><c>t</c></a>", {}, ZurXmlRefusal::kNone},
      {"nested to the limit", Nested(kZurXmlMaxDepth), {}, ZurXmlRefusal::kNone},
      {"nested one deeper", Nested(kZurXmlMaxDepth + 1), {}, ZurXmlRefusal::kTooDeep},
      {"a stray end tag first", "</a>" + Nested(2), {}, ZurXmlRefusal::kStrayEndTag},
      {"stray end tags lifting the depth bound", Repeat("</a>", 1000) + Nested(kZurXmlMaxDepth + 1000), {},
       ZurXmlRefusal::kStrayEndTag},
      {"an end tag after the root", "<a></a></a>", {}, ZurXmlRefusal::kStrayEndTag},
      {"end tags inside comments and CDATA", "<a><!-- </a></a> --><![CDATA[</a></a>]]></a>", {},
       ZurXmlRefusal::kNone},
      {"an end tag inside a quoted value", "<a x=\"</b>\"></a>", {}, ZurXmlRefusal::kNone},
      {"attributes to the limit", WithAttributes(kZurXmlMaxAttributes), {}, ZurXmlRefusal::kNone},
      {"one attribute more", WithAttributes(kZurXmlMaxAttributes + 1), {}, ZurXmlRefusal::kTooManyAttributes},
      {"'=' inside values not counted", "<a x=\"" + Repeat("=", 1000) + "\"/>", {}, ZurXmlRefusal::kNone},
      {"the size cap of its kind", std::string(65, ' ') + "<a/>", small, ZurXmlRefusal::kTooLarge},
      {"at the size cap", std::string(60, ' ') + "<a/>", small, ZurXmlRefusal::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The second scan runs only when the expectation fails, to put the refusal's name in the
    // message.
    EXPECT_EQ(ZurXmlPreScan(c.text, c.bounds), c.want) << ZurXmlRefusalName(ZurXmlPreScan(c.text, c.bounds));
  }
}

// What the parser would get is not even looked at when the scan refuses.
struct RecordingDocument {
  // Nothing resets this flag, so the refusals must be tried before the text that is accepted.
  bool parsed = false;
  void Parse(const char*, const void*, int) { parsed = true; }
  bool Error() const { return false; }
};

TEST(XmlPreScan, ParsePaddedSaysWhyAndNeverCallsTheParserOnARefusal) {
  RecordingDocument doc;
  ZurXmlRefusal why = ZurXmlRefusal::kNone;
  EXPECT_FALSE(ZurXmlParsePadded(doc, "</a><a/>", 0, {}, &why));
  EXPECT_EQ(why, ZurXmlRefusal::kStrayEndTag);
  EXPECT_FALSE(doc.parsed);
  // Four bytes against a cap of three; the same text passes below under the default bounds, so
  // only the cap can refuse it.
  EXPECT_FALSE(ZurXmlParsePadded(doc, "<a/>", 0, ZurXmlBounds{.maxBytes = 3}, &why));
  EXPECT_EQ(why, ZurXmlRefusal::kTooLarge);
  EXPECT_FALSE(doc.parsed);
  EXPECT_TRUE(ZurXmlParsePadded(doc, "<a/>", 0, {}, &why));
  // `why` still held kTooLarge from the call before, so success must overwrite it.
  EXPECT_EQ(why, ZurXmlRefusal::kNone);
  EXPECT_TRUE(doc.parsed);
}

// One pass: 90,000 attributes (about 1 MB) and a megabyte of stray end tags
// are refused at once.
TEST(XmlPreScan, LargeHostileTextsAreRefusedInOnePass) {
  const std::string attributes = WithAttributes(90000);
  const std::string stray = Repeat("</a>", 100000) + Repeat("<a>", 250000);
  // The clock starts once both texts are built, so the two-second limit covers just the scans.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZurXmlPreScan(attributes), ZurXmlRefusal::kTooManyAttributes);
  EXPECT_EQ(ZurXmlPreScan(stray), ZurXmlRefusal::kStrayEndTag);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
