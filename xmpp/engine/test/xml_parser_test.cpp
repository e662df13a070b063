// The stream parser and the document parser: stanzas at any split, the
// bounds and every refused construct.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "zurtest/task_stack.h"

namespace xml_parser_test {

using buzz::QName;
using buzz::XmlElement;
using buzz::XmlErrorKind;
using buzz::XmppStanzaParser;

// Turns an error kind into the word that Recorder writes after "error ", so the tests compare
// plain strings. The switch has no default, which lets a compiler warn when an enumerator is added
// without a name here.
const char* KindName(XmlErrorKind kind) {
  switch (kind) {
    case XmlErrorKind::kNone: return "none";
    case XmlErrorKind::kSyntax: return "syntax";
    case XmlErrorKind::kForbidden: return "forbidden";
    case XmlErrorKind::kTooDeep: return "too-deep";
    case XmlErrorKind::kTooLarge: return "too-large";
  }
  // Reached only by a value that matches none of the enumerators above.
  return "?";
}

// Records every call as one line: "start <stream .../>", "stanza <.../>",
// "end", "error <kind>".
class Recorder : public XmppStanzaParser::Handler {
 public:
  // The start event comes as soon as the opening tag is complete, so the element may carry
  // attributes but no children yet. Str() is called without a default namespace, so the stream's
  // own xmlns shows up in the recorded line.
  void StartStream(const XmlElement& stream) override {
    EXPECT_EQ(stream.FirstChild(), nullptr);
    events.push_back("start " + stream.Str());
  }
  // Passing NS_CLIENT to Str() leaves out the xmlns of elements in jabber:client, so an iq is
  // recorded as "stanza <iq/>". The event is stored before on_stanza runs, so it is kept even when
  // the hook resets or deletes the parser.
  void Stanza(const XmlElement& stanza) override {
    events.push_back("stanza " + stanza.Str(buzz::NS_CLIENT));
    if (on_stanza) on_stanza(stanza);
  }
  void EndStream() override { events.push_back("end"); }
  // Each error must bring a non-empty text, but only the kind goes into the event. The tests
  // therefore don't depend on the wording of messages.
  void XmlError(XmlErrorKind kind, const std::string& text) override {
    EXPECT_FALSE(text.empty());
    events.push_back(std::string("error ") + KindName(kind));
  }
  std::vector<std::string> events;
  // Optional hook, run inside the parser's callback. Tests use it to copy a stanza, or to call
  // back into the parser while Parse is still on the stack.
  std::function<void(const XmlElement&)> on_stanza;
};

// An XML declaration and an open stream tag, with nothing after the closing angle bracket. The
// parser owes exactly one start event once its last byte is in, and tests append stanzas directly
// to it.
const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='5c1f' from='localhost' version='1.0' xml:lang='en'>";
// What Recorder writes for kHeader. The namespace declarations are not repeated as attributes: the
// element is printed with its own namespace as xmlns, and the remaining attributes keep their
// order.
const std::string kStartLine =
    "start <stream xmlns=\"http://etherx.jabber.org/streams\" id=\"5c1f\" from=\"localhost\" version=\"1.0\" "
    "xml:lang=\"en\"/>";

// One stream with the cases that matter at a split: a prefixed stanza, escaped text, nested
// namespace changes, a prefixed attribute, white space between stanzas and the closing tag.
// kHeader has to be defined above it, since objects in one source file are initialised in order of
// definition.
const std::string kStream =
    kHeader +
    "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"
    "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>SCRAM-SHA-1</mechanism>"
    "<mechanism>PLAIN</mechanism></mechanisms></stream:features>\n  "
    "<message from='bob@localhost/pc' to='alice@localhost/res' type='chat' id='m1'>"
    "<body>x &lt; y &amp;&amp; &quot;z&quot;</body>"
    "<request xmlns='urn:xmpp:receipts'/><x:b xmlns:x='urn:custom' x:k='v' xml:lang='zh'>t<i/>u</x:b></message>"
    "<presence from='bob@localhost/pc'><c xmlns='http://jabber.org/protocol/caps' node='n' ver='1' "
    "ext='audio video'/></presence> "
    "<iq type='result' id='i1'/></stream:stream>";

// Expected events for kStream. White space between stanzas yields none. Prefixes are not kept: x:b
// becomes b with an xmlns, and x:k gets the generated prefix ns1, because an attribute without a
// prefix has no namespace. The i inside x:b is back in jabber:client, so it needs its own xmlns
// there.
const std::vector<std::string> kStreamEvents = {
    kStartLine,
    "stanza <features xmlns=\"http://etherx.jabber.org/streams\"><starttls "
    "xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/><mechanisms "
    "xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><mechanism>SCRAM-SHA-1</mechanism><mechanism>PLAIN</mechanism>"
    "</mechanisms></features>",
    "stanza <message from=\"bob@localhost/pc\" to=\"alice@localhost/res\" type=\"chat\" id=\"m1\">"
    "<body>x &lt; y &amp;&amp; \"z\"</body><request xmlns=\"urn:xmpp:receipts\"/>"
    "<b xmlns=\"urn:custom\" xmlns:ns1=\"urn:custom\" ns1:k=\"v\" xml:lang=\"zh\">t<i xmlns=\"jabber:client\"/>u</b>"
    "</message>",
    "stanza <presence from=\"bob@localhost/pc\"><c xmlns=\"http://jabber.org/protocol/caps\" node=\"n\" ver=\"1\" "
    "ext=\"audio video\"/></presence>",
    "stanza <iq type=\"result\" id=\"i1\"/>",
    "end",
};

TEST(StanzaParserTest, WholeStream) {
  Recorder r;
  XmppStanzaParser p(&r);
  p.Parse(kStream.data(), kStream.size());
  EXPECT_EQ(r.events, kStreamEvents);
  EXPECT_FALSE(p.HasError());
}

// Feeds the same stream in two reads, cut at every offset. Both ends are included, so split 0 and
// split kStream.size() also pass an empty first or second read, which must change nothing. Cuts
// fall inside tags, entities and attribute values too.
TEST(StanzaParserTest, SameStanzasAtEverySplit) {
  for (size_t split = 0; split <= kStream.size(); ++split) {
    Recorder r;
    XmppStanzaParser p(&r);
    p.Parse(kStream.data(), split);
    p.Parse(kStream.data() + split, kStream.size() - split);
    ASSERT_EQ(r.events, kStreamEvents) << "split at " << split;
  }
}

TEST(StanzaParserTest, OneByteAtATimeDeliversEachStanzaOnItsLastByte) {
  Recorder r;
  XmppStanzaParser p(&r);
  const std::string stanza = "<iq type='get' id='p'><ping xmlns='urn:xmpp:ping'/></iq>";
  const std::string text = kHeader + stanza;
  for (size_t i = 0; i < text.size(); ++i) {
    p.Parse(&text[i], 1);
    // After byte i the parser has seen i + 1 bytes. Before the header is complete no event is due,
    // from its last byte on there is one, and the second comes only with the last byte of the iq.
    // A parser that waited for the next byte before reporting would fail here.
    size_t expected = i + 1 < kHeader.size() ? 0 : (i + 1 < text.size() ? 1 : 2);
    ASSERT_EQ(r.events.size(), expected) << "after byte " << i;
  }
}

TEST(StanzaParserTest, NamespacesOfStanzasAndChildren) {
  Recorder r;
  std::vector<std::unique_ptr<XmlElement>> kept;
  // Takes a deep look possible after Parse has returned by copying each stanza, as the handler
  // gets only a reference for the duration of the call.
  r.on_stanza = [&](const XmlElement& s) { kept.emplace_back(new XmlElement(s)); };
  XmppStanzaParser p(&r);
  p.Parse(kStream.data(), kStream.size());
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0]->Name(), buzz::QN_STREAM_FEATURES);
  EXPECT_NE(kept[0]->FirstNamed(QName(buzz::NS_TLS, "starttls")), nullptr);
  EXPECT_EQ(kept[1]->Name(), buzz::QN_MESSAGE);
  EXPECT_EQ(kept[1]->TextNamed(buzz::QN_BODY), "x < y && \"z\"");
  EXPECT_NE(kept[1]->FirstNamed(QName("urn:xmpp:receipts", "request")), nullptr);
  XmlElement* b = kept[1]->FirstNamed(QName("urn:custom", "b"));
  ASSERT_NE(b, nullptr);
  // The prefix x is resolved to urn:custom for the attribute as well as for the element, so both
  // are looked up by namespace and local name.
  EXPECT_EQ(b->Attr(QName("urn:custom", "k")), "v");
  EXPECT_EQ(b->Attr(buzz::QN_XML_LANG), "zh");
  EXPECT_NE(b->FirstNamed(QName(buzz::NS_CLIENT, "i")), nullptr);  // the default namespace, not the prefix
  EXPECT_EQ(kept[2]->Name(), buzz::QN_PRESENCE);
  EXPECT_EQ(kept[3]->Name(), buzz::QN_IQ);
  EXPECT_EQ(kept[3]->Attr(buzz::QN_TYPE), "result");
}

// Covers the five predefined entities, decimal and hexadecimal references and a CDATA section, all
// joined into a single body text.
TEST(StanzaParserTest, PredefinedEntitiesAndCharacterReferences) {
  Recorder r;
  std::string body;
  r.on_stanza = [&](const XmlElement& s) { body = s.TextNamed(buzz::QN_BODY); };
  XmppStanzaParser p(&r);
  const std::string text = kHeader +
                           "<message a='&apos;&#x26;'><body>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x4E2D;"
                           "<![CDATA[<raw>]]></body></message>";
  p.Parse(text.data(), text.size());
  ASSERT_EQ(r.events.size(), 2u) << (r.events.empty() ? "" : r.events.back());
  // &#65; is A, &#x42; is B, and &#x4E2D; becomes the three UTF-8 bytes E4 B8 AD. The CDATA
  // content arrives as literal characters, angle brackets included.
  EXPECT_EQ(body, "<>&\"'AB\xE4\xB8\xAD<raw>");
  // Writing the stanza out escapes anew rather than keeping the input's form: apostrophes are
  // escaped in attribute values but not in text, and the CDATA section comes back as ordinary
  // escaped text.
  EXPECT_EQ(r.events[1], "stanza <message a=\"&apos;&amp;\"><body>&lt;&gt;&amp;\"'AB\xE4\xB8\xAD&lt;raw&gt;</body></message>");
}

// One input that must be refused, with the kind the stream parser must report. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct RefusedCase {
  const char* name;
  std::string text;
  XmlErrorKind kind;
};

// Input where the kinds divide: constructs that XMPP streams may not use, such as a DOCTYPE, a
// processing instruction or an undefined entity, are kForbidden, while text that is not
// well-formed is kSyntax. An XML declaration after the header counts as syntax, not as a
// processing instruction. No case may contain a complete stanza before its fault, because the
// stream test rejects any stanza event.
const RefusedCase kRefused[] = {
    {"Doctype", "<?xml version='1.0'?><!DOCTYPE stream:stream><stream:stream xmlns:stream='" +
                    std::string(buzz::NS_STREAM) + "'>",
     XmlErrorKind::kForbidden},
    {"EntityDeclaration",
     "<!DOCTYPE s [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;'>]><stream:stream xmlns:stream='" +
         std::string(buzz::NS_STREAM) + "'><message>&lol2;</message>",
     XmlErrorKind::kForbidden},
    {"ExternalEntity",
     "<!DOCTYPE s [<!ENTITY ext SYSTEM 'file:///etc/passwd'>]><s>&ext;</s>", XmlErrorKind::kForbidden},
    {"ProcessingInstructionInStanza", kHeader + "<message><?php echo 1; ?></message>", XmlErrorKind::kForbidden},
    {"ProcessingInstructionBetweenStanzas", kHeader + "<?pi data?><message/>", XmlErrorKind::kForbidden},
    {"UndefinedEntity", kHeader + "<message><body>&undefined;</body></message>", XmlErrorKind::kForbidden},
    {"XmlDeclarationInside", kHeader + "<?xml version='1.0'?><message/>", XmlErrorKind::kSyntax},
    {"UnboundPrefix", kHeader + "<foo:message/>", XmlErrorKind::kSyntax},
    {"MismatchedTag", kHeader + "<message></presence>", XmlErrorKind::kSyntax},
    {"InvalidCharacterReference", kHeader + "<message>&#1;</message>", XmlErrorKind::kSyntax},
    {"InvalidUtf8", kHeader + "<message>\xC3\x28</message>", XmlErrorKind::kSyntax},
    {"JunkAfterStream", kHeader + "</stream:stream><message/>", XmlErrorKind::kSyntax},
};

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, StreamReportsOnceThenNothing) {
  const RefusedCase& c = GetParam();
  Recorder r;
  XmppStanzaParser p(&r);
  p.Parse(c.text.data(), c.text.size());
  ASSERT_FALSE(r.events.empty());
  // Only the last event is fixed, since what precedes it varies: nothing for Doctype, a start for
  // the cases built on kHeader, and a start and an end for JunkAfterStream.
  EXPECT_EQ(r.events.back(), std::string("error ") + KindName(c.kind));
  EXPECT_TRUE(p.HasError());
  // rfind with position 0 matches only at the beginning of the string, so this is a prefix test.
  for (const std::string& e : r.events) EXPECT_EQ(e.rfind("stanza", 0), std::string::npos) << e;
  // An error is final until Reset. Further bytes, even well-formed stanzas and a final call, must
  // add neither a stanza nor a second error.
  size_t before = r.events.size();
  const std::string more = "<message/><iq/></stream:stream>";
  p.Parse(more.data(), more.size());
  p.Parse(more.data(), more.size(), true);
  EXPECT_EQ(r.events.size(), before);
}

TEST_P(RefusedTest, DocumentIsNull) {
  const RefusedCase& c = GetParam();
  // The same construct inside a one-element document.
  std::string doc = c.text;
  // Swaps the stream header for a plain root, so MismatchedTag becomes
  // "<root><message></presence></root>". Cases that don't begin with kHeader, such as Doctype,
  // stay as they are and just get the extra end tag, which lies behind the construct that is
  // refused.
  size_t header = doc.find(kHeader);
  if (header != std::string::npos) doc.replace(header, kHeader.size(), "<root>");
  doc += "</root>";
  XmlErrorKind kind = XmlErrorKind::kNone;
  std::unique_ptr<XmlElement> e(buzz::ParseXmlDocument(doc.data(), doc.size(), buzz::XmlLimits(), &kind));
  EXPECT_EQ(e, nullptr);
  EXPECT_NE(kind, XmlErrorKind::kNone);
  // Only the forbidden kind must be the same in both parsers. For the syntax cases any error will
  // do, as the rewritten text may break at another point.
  if (c.kind == XmlErrorKind::kForbidden) {
    EXPECT_EQ(kind, XmlErrorKind::kForbidden) << doc;
  }
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the case's name.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// Depth counts the outermost x as 1: Nested(2) is "<x><x></x></x>", which is written back as
// "<x><x/></x>". A depth of 0 gives an empty string.
std::string Nested(size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += "<x>";
  for (size_t i = 0; i < depth; ++i) s += "</x>";
  return s;
}

// The default bound is 64 levels within a stanza. The stream element is not one of them: with
// max_depth 2 a stanza of two levels still passes inside the open stream.
TEST(StanzaParserTest, DepthBound) {
  {
    Recorder r;
    XmppStanzaParser p(&r);
    std::string text = kHeader + Nested(64);
    p.Parse(text.data(), text.size());
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].rfind("stanza <x><x><x>", 0), 0u);
  }
  {
    Recorder r;
    XmppStanzaParser p(&r);
    std::string text = kHeader + Nested(65);
    p.Parse(text.data(), text.size());
    // The stanza that goes too deep is not delivered in part; the error follows the start event
    // directly.
    EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "error too-deep"}));
  }
  // A smaller bound from the caller.
  buzz::XmlLimits limits;
  limits.max_depth = 2;
  Recorder r;
  XmppStanzaParser p(&r, limits);
  // The first stanza uses up both levels and the second needs three. That the first one passes and
  // the second fails shows that depth falls again as elements close.
  std::string text = kHeader + Nested(2) + Nested(3);
  p.Parse(text.data(), text.size());
  EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "stanza <x><x/></x>", "error too-deep"}));
}

// A stanza of exactly `bytes` bytes, markup included.
std::string StanzaOfSize(size_t bytes) {
  const std::string open = "<message><body>";
  const std::string close = "</body></message>";
  // The markup takes 15 + 17 = 32 bytes, so bytes must be at least 32; anything less would wrap
  // the unsigned subtraction. For 1 MiB the body holds 1,048,544 letters.
  return open + std::string(bytes - open.size() - close.size(), 'a') + close;
}

// A stanza of exactly 1 MiB passes and one byte more is refused, with the same result for a single
// read (piece 0) and for reads of 4096 or 100000 bytes.
TEST(StanzaParserTest, SizeBound) {
  const size_t kMiB = 1 << 20;
  for (size_t piece : {size_t(0), size_t(4096), size_t(100000)}) {
    for (size_t size : {kMiB, kMiB + 1}) {
      Recorder r;
      XmppStanzaParser p(&r);
      // The white space before the stanza and the iq after it must not count towards its size, or
      // the 1 MiB case would be refused.
      std::string text = kHeader + " \n" + StanzaOfSize(size) + "<iq/>";
      if (piece == 0) {
        p.Parse(text.data(), text.size());
      } else {
        for (size_t at = 0; at < text.size(); at += piece) p.Parse(text.data() + at, std::min(piece, text.size() - at));
      }
      ASSERT_GE(r.events.size(), 2u);
      if (size == kMiB) {
        EXPECT_EQ(r.events.size(), 3u) << piece;
        // "stanza " is 7 characters, and this stanza is written back with the same length as it
        // came in, because its namespace is left out and its text needs no escaping.
        EXPECT_EQ(r.events[1].size(), 7 + size) << piece;
        EXPECT_EQ(r.events[2], "stanza <iq/>");
      } else {
        EXPECT_EQ(r.events.size(), 2u) << piece;
        EXPECT_EQ(r.events.back(), "error too-large") << piece;
      }
    }
  }
}

// The stream's opening tag is held to the stanza limit by one rule, whether
// it comes in one read or in many.
TEST(StanzaParserTest, StreamHeaderSizeBoundAtAnySplit) {
  const size_t kMiB = 1 << 20;
  const std::string head = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' id='";
  const std::string tail = "' version='1.0'>";
  // With reads of kMiB the first read ends exactly on the tag's last byte in the fitting case, and
  // one byte before it in the other.
  for (size_t piece : {size_t(0), size_t(4096), size_t(100000), size_t(kMiB)}) {
    for (size_t size : {kMiB, kMiB + 1}) {
      Recorder r;
      XmppStanzaParser p(&r);
      // The filler goes into the id, so the XML declaration and the tag together make up size
      // bytes. The declaration therefore counts towards the bound.
      const std::string text = head + std::string(size - head.size() - tail.size(), 'a') + tail + "<iq/>";
      ASSERT_EQ(text.size(), size + 5);
      if (piece == 0) {
        p.Parse(text.data(), text.size());
      } else {
        for (size_t at = 0; at < text.size() && !p.HasError(); at += piece) {
          p.Parse(text.data() + at, std::min(piece, text.size() - at));
        }
      }
      ASSERT_FALSE(r.events.empty()) << piece;
      if (size == kMiB) {
        EXPECT_EQ(r.events.size(), 2u) << piece;
        EXPECT_EQ(r.events.back(), "stanza <iq/>") << piece;
      } else {
        // A header that is too long must give the error alone, with no start event before it. The
        // comparison is wrapped in EXPECT_TRUE so that a failure prints 60 characters rather than
        // a megabyte.
        EXPECT_TRUE(r.events.size() == 1 && r.events[0] == "error too-large")
            << piece << ": " << r.events.size() << " events, the first " << r.events[0].substr(0, 60);
      }
    }
  }
}

// The attribute value never ends, so no element is ever complete. The bound must apply to bytes
// still waiting for the end of the tag, or the parser would go on buffering.
TEST(StanzaParserTest, UnendedStartTagIsRefusedWhileArriving) {
  Recorder r;
  XmppStanzaParser p(&r);
  p.Parse(kHeader.data(), kHeader.size());
  std::string start = "<message to='";
  p.Parse(start.data(), start.size());
  const std::string chunk(8192, 'a');
  size_t fed = 0;
  // The 3 MiB cap ends the loop even if the parser never refuses, so the test fails instead of
  // hanging.
  while (!p.HasError() && fed < (3u << 20)) {
    p.Parse(chunk.data(), chunk.size());
    fed += chunk.size();
  }
  EXPECT_TRUE(p.HasError());
  // The tag's start is 13 bytes, so after 128 chunks of 8192 the total is 1 MiB + 13 and already
  // over. The check leaves room for one chunk more.
  EXPECT_LE(fed, (1u << 20) + chunk.size());
  EXPECT_EQ(r.events.back(), "error too-large");
}

TEST(StanzaParserTest, KeepAliveWhiteSpaceIsNotCountedAgainstStanzas) {
  Recorder r;
  XmppStanzaParser p(&r);
  p.Parse(kHeader.data(), kHeader.size());
  const std::string spaces(4096, ' ');
  // 600 × 4096 is 2,457,600 bytes, more than twice the stanza limit. A count that ran on between
  // stanzas would refuse the iq that follows.
  for (int i = 0; i < 600; ++i) p.Parse(spaces.data(), spaces.size());  // 2.4 MB of keep-alives
  // Comments between stanzas are accepted and, like the white space, give no event.
  const std::string comment = "<!-- idle -->";
  for (int i = 0; i < 3; ++i) p.Parse(comment.data(), comment.size());
  const std::string iq = "<iq/>";
  p.Parse(iq.data(), iq.size());
  EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "stanza <iq/>"}));
}

TEST(StanzaParserTest, ResetStartsANewStream) {
  Recorder r;
  XmppStanzaParser p(&r);
  std::string bad = kHeader + "<message>&bad;</message>";
  p.Parse(bad.data(), bad.size());
  ASSERT_TRUE(p.HasError());
  // Reset clears the error and returns the parser to the point before a header, so the next bytes
  // must open a stream again.
  p.Reset();
  EXPECT_FALSE(p.HasError());
  r.events.clear();
  std::string good = kHeader + "<iq/>";
  p.Parse(good.data(), good.size());
  EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "stanza <iq/>"}));
  // A second header on the same stream is junk until the restart.
  p.Parse(kHeader.data(), kHeader.size());
  EXPECT_TRUE(p.HasError());
}

TEST(StanzaParserTest, ResetFromTheHandlerDropsTheRestOfTheBytes) {
  // After <proceed/> (or SASL <success/>) the old stream's bytes must not
  // reach the new stream: anything behind them in the same read is dropped.
  Recorder r;
  XmppStanzaParser p(&r);
  // Reset runs here while Parse is still working through the same buffer. Parse has to notice this
  // after the callback and stop, or the message behind the proceed element would be read as part
  // of the new stream.
  r.on_stanza = [&](const XmlElement& s) {
    if (s.Name().LocalPart() == "proceed") p.Reset();
  };
  std::string text = kHeader + "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/><message><body>injected</body></message>";
  p.Parse(text.data(), text.size());
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1], "stanza <proceed xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>");
  // The dropped bytes are not an error either: the parser is ready for a fresh header at once.
  EXPECT_FALSE(p.HasError());
  r.events.clear();
  std::string fresh = kHeader + "<iq/>";
  p.Parse(fresh.data(), fresh.size());
  EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "stanza <iq/>"}));
}

TEST(StanzaParserTest, HandlerMayDestroyTheParser) {
  Recorder r;
  auto* p = new XmppStanzaParser(&r);
  // The hook runs on the first iq, and after it Parse may not touch any member. Two events, the
  // start and one stanza, show that it stopped: a second iq would be recorded and would delete p
  // again.
  r.on_stanza = [&](const XmlElement&) { delete p; };
  std::string text = kHeader + "<iq/><iq/><iq/>";
  p->Parse(text.data(), text.size());
  EXPECT_EQ(r.events.size(), 2u);
}

TEST(StanzaParserTest, ErrorHandlerMayResetTheParser) {
  // Records the error first and then resets from within the callback. Parse must not mark the
  // parser as failed after XmlError returns, or that would undo the reset and HasError would be
  // true below.
  struct ResetOnError : Recorder {
    XmppStanzaParser* parser = nullptr;
    void XmlError(XmlErrorKind kind, const std::string& text) override {
      Recorder::XmlError(kind, text);
      parser->Reset();
    }
  } h;
  XmppStanzaParser q(&h);
  // The handler has to exist before the parser that is given it, so the link back is set
  // afterwards, before the first Parse.
  h.parser = &q;
  std::string text = kHeader + "<a></b>";
  q.Parse(text.data(), text.size());
  EXPECT_EQ(h.events.back(), "error syntax");
  EXPECT_FALSE(q.HasError());
  std::string good = kHeader + "<iq/>";
  q.Parse(good.data(), good.size());
  EXPECT_EQ(h.events.back(), "stanza <iq/>");
}

TEST(StanzaParserTest, UnclosedStreamAtFinalIsAnError) {
  Recorder r;
  XmppStanzaParser p(&r);
  // The last argument marks the end of all input. The header alone is valid, but the stream
  // element is still open at that point, which makes it a syntax error.
  p.Parse(kHeader.data(), kHeader.size(), true);
  EXPECT_EQ(r.events.back(), "error syntax");
}

// ---- attributes per element ----

// " a0='x' a1='x' ..." : n attributes of distinct names.
std::string Attributes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += " a" + std::to_string(i) + "='x'";
  return s;
}

// At most 256 attributes on one element, wherever it is: the stream's root,
// a stanza, an element inside one, a document's root or child. One more
// ends the stream (a document is refused).
TEST(StanzaParserTest, AttributesPerElementBound) {
  const std::string streamOpen = "<stream:stream xmlns='jabber:client' xmlns:stream='" +
                                 std::string(buzz::NS_STREAM) + "' version='1.0'";
  for (size_t n : {size_t(256), size_t(257)}) {
    SCOPED_TRACE(n);
    const bool fits = n == 256;
    const std::string stanzas[] = {"<message" + Attributes(n) + "/>",
                                   "<message><body" + Attributes(n) + ">b</body></message>"};
    for (const std::string& stanza : stanzas) {
      Recorder r;
      XmppStanzaParser p(&r);
      const std::string text = kHeader + stanza + "<iq/>";
      p.Parse(text.data(), text.size());
      ASSERT_FALSE(r.events.empty());
      EXPECT_EQ(r.events[0], kStartLine);
      if (fits) {
        ASSERT_EQ(r.events.size(), 3u);
        EXPECT_EQ(r.events[2], "stanza <iq/>");
      } else {
        EXPECT_EQ(r.events, (std::vector<std::string>{kStartLine, "error too-large"}));
      }
    }
    {
      // The stream's root: its namespace declarations are no attributes.
      Recorder r;
      XmppStanzaParser p(&r);
      // The opening tag already has version as one attribute, so n - 1 more make n: 1 + 255 = 256
      // fits and 1 + 256 = 257 does not. If the two xmlns declarations were counted, the fitting
      // case would fail.
      const std::string text = streamOpen + Attributes(n - 1) + "><iq/>";
      p.Parse(text.data(), text.size());
      if (fits) {
        ASSERT_EQ(r.events.size(), 2u);
        EXPECT_EQ(r.events[1], "stanza <iq/>");
      } else {
        // The root itself is refused, so there is no start event, unlike in the stanza cases
        // above.
        EXPECT_EQ(r.events, (std::vector<std::string>{"error too-large"}));
      }
    }
    for (const std::string& doc : {"<root" + Attributes(n) + "/>", "<root><c" + Attributes(n) + "/></root>"}) {
      XmlErrorKind kind = XmlErrorKind::kNone;
      std::unique_ptr<XmlElement> e(buzz::ParseXmlDocument(doc.data(), doc.size(), buzz::XmlLimits(), &kind));
      EXPECT_EQ(e != nullptr, fits);
      EXPECT_EQ(kind, fits ? XmlErrorKind::kNone : XmlErrorKind::kTooLarge);
    }
  }
  // The attributes of an element that fits, in order.
  const std::string doc = "<root" + Attributes(256) + "/>";
  std::unique_ptr<XmlElement> e(buzz::ParseXmlDocument(doc.data(), doc.size()));
  ASSERT_NE(e, nullptr);
  size_t i = 0;
  for (const buzz::XmlAttr* a = e->FirstAttr(); a != nullptr; a = a->NextAttr(), ++i) {
    EXPECT_EQ(a->Name().LocalPart(), "a" + std::to_string(i));
  }
  EXPECT_EQ(i, 256u);
}

// One element with 90,000 attributes (under a megabyte): refused at once,
// in one read or in the client's 4 KiB reads, on the stack of the client's
// task.
TEST(StanzaParserTest, AnAttributeFloodIsRefusedQuicklyOnTheClientsStack) {
  const std::string flood = "<message" + Attributes(90000) + "/>";
  // The flood is 978,900 bytes, below the 1,048,576 of the size bound, so only the attribute bound
  // can be what refuses it.
  ASSERT_LT(flood.size(), size_t(1) << 20);
  for (size_t piece : {size_t(0), size_t(4096)}) {
    SCOPED_TRACE(piece);
    // Declared outside the lambda so that the results outlive the task stack and can be checked
    // after it has finished.
    std::vector<std::string> events;
    XmlErrorKind docKind = XmlErrorKind::kNone;
    std::chrono::steady_clock::duration took{};
    zurtest::RunOnTaskStack(4194304, [&] {
      const auto start = std::chrono::steady_clock::now();
      Recorder r;
      XmppStanzaParser p(&r);
      const std::string text = kHeader + flood;
      if (piece == 0) {
        p.Parse(text.data(), text.size());
      } else {
        for (size_t at = 0; at < text.size() && !p.HasError(); at += piece)
          p.Parse(text.data() + at, std::min(piece, text.size() - at));
      }
      std::unique_ptr<XmlElement> doc(buzz::ParseXmlDocument(flood.data(), flood.size(), buzz::XmlLimits(), &docKind));
      EXPECT_EQ(doc, nullptr);
      // Covers both the stream parse and the document parse of the flood.
      took = std::chrono::steady_clock::now() - start;
      events = r.events;
    });
    // (Not compared whole: a stanza of the flood would fill the log.)
    EXPECT_TRUE(events.size() == 2 && events[0] == kStartLine && events[1] == "error too-large")
        << events.size() << " events";
    EXPECT_EQ(docKind, XmlErrorKind::kTooLarge);
    // Well under a second each; the bound leaves room for a busy machine.
    EXPECT_LT(took, std::chrono::seconds(5));
  }
}

// Each text is already in the form that Str() writes, so parsing and writing must give it back
// byte for byte. That includes the generated prefix ns1, an xmlns="" that leaves the outer
// namespace, and tab, line feed and carriage return as references, since an XML parser turns raw
// ones in attribute values into spaces.
TEST(DocumentParserTest, RoundTrip) {
  const std::string cases[] = {
      "<message xmlns=\"jabber:client\" to=\"a@b\" type=\"chat\"><body>hi &amp; bye</body><x "
      "xmlns=\"jabber:x:event\"><composing/></x></message>",
      "<a><b xmlns=\"urn:b\" xmlns:ns1=\"urn:c\" ns1:k=\"1\" xml:lang=\"en\"><c xmlns=\"\"/></b></a>",
      "<p>one<b/>two&lt;&gt;<c>x</c>three</p>",
      "<v a=\"&quot;&apos;&lt;&amp;&#9;&#10;&#13;\"/>",
  };
  for (const std::string& text : cases) {
    std::unique_ptr<XmlElement> e(XmlElement::ForStr(text));
    ASSERT_NE(e, nullptr) << text;
    EXPECT_EQ(e->Str(), text);
  }
}

TEST(DocumentParserTest, RefusesWhatIsNotOneDocument) {
  // No root, an unclosed root, two roots, bare text, a wrong end tag and a processing instruction
  // before the root.
  const std::string cases[] = {"", "   ", "<a>", "<a/><b/>", "text", "<a></b>", "<?pi?><a/>"};
  for (const std::string& text : cases) {
    std::unique_ptr<XmlElement> e(XmlElement::ForStr(text));
    EXPECT_EQ(e, nullptr) << text;
  }
  XmlErrorKind kind;
  // A null pointer with length 0 is allowed as input and is treated as an empty document.
  EXPECT_EQ(buzz::ParseXmlDocument(nullptr, 0, buzz::XmlLimits(), &kind), nullptr);
  EXPECT_EQ(kind, XmlErrorKind::kSyntax);
}

TEST(DocumentParserTest, Bounds) {
  XmlErrorKind kind;
  std::string deep = Nested(64);
  std::unique_ptr<XmlElement> ok(buzz::ParseXmlDocument(deep.data(), deep.size(), buzz::XmlLimits(), &kind));
  EXPECT_NE(ok, nullptr);
  // The kind is also written on success, as kNone.
  EXPECT_EQ(kind, XmlErrorKind::kNone);
  // In a document the root counts as level 1, so 64 levels include it.
  deep = Nested(65);
  EXPECT_EQ(buzz::ParseXmlDocument(deep.data(), deep.size(), buzz::XmlLimits(), &kind), nullptr);
  EXPECT_EQ(kind, XmlErrorKind::kTooDeep);

  std::string big = StanzaOfSize(1 << 20);
  std::unique_ptr<XmlElement> fits(buzz::ParseXmlDocument(big.data(), big.size(), buzz::XmlLimits(), &kind));
  EXPECT_NE(fits, nullptr);
  big = StanzaOfSize((1 << 20) + 1);
  EXPECT_EQ(buzz::ParseXmlDocument(big.data(), big.size(), buzz::XmlLimits(), &kind), nullptr);
  EXPECT_EQ(kind, XmlErrorKind::kTooLarge);
  // The size bound comes from the caller: the text just refused at 1 MiB + 1 passes under 4 MiB.
  buzz::XmlLimits larger;
  larger.max_stanza_bytes = 4 << 20;
  std::unique_ptr<XmlElement> file(buzz::ParseXmlDocument(big.data(), big.size(), larger, &kind));
  EXPECT_NE(file, nullptr);
}

TEST(DocumentParserTest, WithoutNamespaceProcessingNamesAreAsWritten) {
  buzz::XmlLimits plain;
  // With namespaces off, a prefix stays part of the name and the namespace is empty. xmlns:r is
  // then an ordinary attribute that can be read back, and a prefix needs no declaration.
  plain.namespaces = false;
  const std::string text = "<r:roster xmlns:r='urn:r' ver='3'><item jid='a@b' r:x='1'>name</item></r:roster>";
  std::unique_ptr<XmlElement> e(buzz::ParseXmlDocument(text.data(), text.size(), plain));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Name(), QName("", "r:roster"));
  EXPECT_EQ(e->Attr(QName("", "xmlns:r")), "urn:r");
  EXPECT_EQ(e->FirstElement()->Attr(QName("", "r:x")), "1");
  EXPECT_EQ(e->TextNamed(QName("", "item")), "name");
  // The same refusals.
  const std::string pi = "<a><?pi?></a>";
  XmlErrorKind kind;
  EXPECT_EQ(buzz::ParseXmlDocument(pi.data(), pi.size(), plain, &kind), nullptr);
  EXPECT_EQ(kind, XmlErrorKind::kForbidden);
}

}  // namespace xml_parser_test
