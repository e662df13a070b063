// XML elements: the tree operations and the escaping writer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace xml_element_test {

using buzz::NS_CLIENT;
using buzz::NS_XML;
using buzz::QName;
using buzz::XmlElement;

// One row of the writer table. build makes a fresh tree whose root the caller must delete.
// inherited is the default namespace taken to be in force around the root, so "" means that
// nothing is declared yet.
struct WriterCase {
  const char* name;
  std::function<XmlElement*()> build;
  std::string inherited;
  std::string expected;
};

// The result belongs to the caller until AddElement hands it to a parent. The builders below
// therefore return only the root and delete nothing.
XmlElement* Elem(const char* ns, const char* local) { return new XmlElement(QName(ns, local)); }

class WriterTest : public testing::TestWithParam<WriterCase> {};

TEST_P(WriterTest, WritesExpectedText) {
  const WriterCase& c = GetParam();
  // Holding the root is enough, since the children go with it.
  std::unique_ptr<XmlElement> e(c.build());
  EXPECT_EQ(e->Str(c.inherited), c.expected);
}

// The names become test names through the generator below, so they must be unique and free of
// spaces and punctuation.
const WriterCase kWriterCases[] = {
    {"InDefaultNoDeclaration", [] { return Elem(NS_CLIENT, "message"); }, NS_CLIENT, "<message/>"},
    {"OutsideDefaultDeclares", [] { return Elem(NS_CLIENT, "message"); }, "", "<message xmlns=\"jabber:client\"/>"},
    {"NoNamespaceAtTop", [] { return Elem("", "item"); }, "", "<item/>"},
    {"NoNamespaceInsideDefault",
     [] {
       // b has no namespace but stands where urn:x is the default. Without xmlns="" a reader would
       // place it in urn:x.
       XmlElement* a = Elem("urn:x", "a");
       a->AddElement(Elem("", "b"));
       return a;
     },
     "", "<a xmlns=\"urn:x\"><b xmlns=\"\"/></a>"},
    {"ChildInheritsParentNamespace",
     [] {
       // A declaration appears only where the namespace differs from the one in force. query
       // switches to jabber:iq:time and utc inherits that. error comes after query has closed, so
       // the client namespace applies again and it needs none.
       XmlElement* iq = Elem(NS_CLIENT, "iq");
       XmlElement* q = Elem("jabber:iq:time", "query");
       q->AddElement(Elem("jabber:iq:time", "utc"));
       iq->AddElement(q);
       iq->AddElement(Elem(NS_CLIENT, "error"));
       return iq;
     },
     NS_CLIENT, "<iq><query xmlns=\"jabber:iq:time\"><utc/></query><error/></iq>"},
    {"AttributePrefixes",
     [] {
       // Prefixes are numbered by first use: urn:p gets ns1, urn:q gets ns2, and n reuses ns1. xml
       // is predefined, so it takes neither a number nor a declaration, and plain has no namespace
       // and hence no prefix. The declarations come ahead of the attributes.
       XmlElement* a = Elem("", "a");
       a->SetAttr(QName("urn:p", "k"), "v");
       a->SetAttr(QName(NS_XML, "lang"), "en");
       a->SetAttr(QName("urn:q", "m"), "1");
       a->SetAttr(QName("urn:p", "n"), "2");
       a->SetAttr(QName("", "plain"), "3");
       return a;
     },
     "",
     "<a xmlns:ns1=\"urn:p\" xmlns:ns2=\"urn:q\" ns1:k=\"v\" xml:lang=\"en\" ns2:m=\"1\" ns1:n=\"2\" plain=\"3\"/>"},
    {"PrefixesAreDeclaredPerElement",
     [] {
       // Numbering starts over at each element, so ns1 means urn:p on a and is bound again to
       // urn:q on b.
       XmlElement* a = Elem("", "a");
       a->SetAttr(QName("urn:p", "k"), "v");
       XmlElement* b = Elem("", "b");
       b->SetAttr(QName("urn:q", "k"), "w");
       a->AddElement(b);
       return a;
     },
     "", "<a xmlns:ns1=\"urn:p\" ns1:k=\"v\"><b xmlns:ns1=\"urn:q\" ns1:k=\"w\"/></a>"},
    {"EscapesEverySpecialCharacter",
     [] {
       // The two contexts escape differently. In an attribute, both quotes, tab, LF and CR are
       // escaped, because a parser would turn raw white space there into plain spaces. In text the
       // quotes stay, but CR is still written as &#13;, since a parser reads a bare CR as a line
       // feed.
       XmlElement* a = Elem("", "a");
       a->SetAttr(QName("", "v"), "&<>\"'\t\n\r");
       a->AddText("&<>\"'\r");
       return a;
     },
     "", "<a v=\"&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13;\">&amp;&lt;&gt;\"'&#13;</a>"},
    {"XmlNamespaceElementKeepsItsPrefix",
     [] {
       // The xml: prefix leaves the default namespace alone, so b inside it is still in urn:x and
       // needs no declaration.
       XmlElement* a = Elem("urn:x", "a");
       XmlElement* x = Elem(NS_XML, "space");
       x->AddElement(Elem("urn:x", "b"));
       a->AddElement(x);
       return a;
     },
     "", "<a xmlns=\"urn:x\"><xml:space><b/></xml:space></a>"},
    {"NamespaceValueEscaped", [] { return Elem("urn:a&b\"c", "x"); }, "", "<x xmlns=\"urn:a&amp;b&quot;c\"/>"},
    {"TextAndChildrenInOrder",
     [] {
       XmlElement* p = Elem("", "p");
       p->AddText("one");
       p->AddElement(Elem("", "b"));
       p->AddText("two");
       XmlElement* c = Elem("", "c");
       c->AddText("x");
       p->AddElement(c);
       p->AddText("three");
       return p;
     },
     "", "<p>one<b/>two<c>x</c>three</p>"},
    {"DeclarationAttributesAreNotWritten",
     [] {
       // The element's own name decides the declaration: urn:ping is written, not urn:other.
       // Writing both would give the tag two xmlns attributes, which is not well-formed.
       XmlElement* a = Elem("urn:ping", "ping");
       a->SetAttr(buzz::QN_XMLNS, "urn:other");
       a->SetAttr(QName("http://www.w3.org/2000/xmlns/", "p"), "urn:p");
       return a;
     },
     "", "<ping xmlns=\"urn:ping\"/>"},
    {"Utf8PassesUnchanged",
     [] {
       XmlElement* b = Elem(NS_CLIENT, "body");
       b->AddText("\xE4\xBD\xA0\xE5\xA5\xBD");
       return b;
     },
     NS_CLIENT, "<body>\xE4\xBD\xA0\xE5\xA5\xBD</body>"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriterCase. Failures then show the case name instead of raw bytes.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, WriterTest, testing::ValuesIn(kWriterCases),
                         [](const testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

// Unlike text written by an element, this function escapes both quote characters too.
TEST(XmlEscapeTextTest, EscapesFiveCharacters) {
  EXPECT_EQ(buzz::XmlEscapeText("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(buzz::XmlEscapeText(""), "");
}

// Characters XML cannot carry reach the writer from callers' texts (a bell
// in a chat line, a broken multibyte sequence); written as they are, they
// make the server end the stream. They become U+FFFD, in text, in attribute
// values and in raw escaped texts, and what is written parses back.
struct UnsafeCharCase {
  const char* name;
  std::string input;
  std::string written;  // the escaped form
};

TEST(XmlWriterUnsafeChars, BecomeTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  // Each offending byte is replaced on its own: the overlong C0 AF gives two replacement
  // characters, the surrogate ED A0 80 three. The bell literal is split so that b is not read as
  // another hex digit, and the NUL case passes its length because the string would otherwise end
  // at the NUL.
  const UnsafeCharCase cases[] = {
      {"bell", std::string("a\x07" "b"), "a" + r + "b"},
      {"nul inside", std::string("a\0b", 3), "a" + r + "b"},
      {"escape and form feed", std::string("\x1b\x0c"), r + r},
      {"tab, LF and CR stay (text)", "a\tb\nc", "a\tb\nc"},
      {"lone continuation byte", std::string("a\x80z"), "a" + r + "z"},
      {"cut two-byte sequence at the end", std::string("ab\xC3"), "ab" + r},
      {"overlong slash", std::string("\xC0\xAF"), r + r},
      {"surrogate", std::string("\xED\xA0\x80"), r + r + r},
      {"U+FFFE", std::string("\xEF\xBF\xBE"), r + r + r},
      {"valid two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buzz::XmlElement body(buzz::QName("jabber:client", "body"));
    body.AddText(c.input);
    EXPECT_EQ(body.Str("jabber:client"), "<body>" + c.written + "</body>");
    // The same expected form serves the writer and this function only while no input holds a
    // quote, which the two treat differently.
    EXPECT_EQ(buzz::XmlEscapeText(c.input), c.written);
    buzz::XmlElement item(buzz::QName("", "item"));
    item.SetAttr(buzz::QName("", "v"), c.input);
    // Attributes write tab and LF as character references, so the value is compared after parsing,
    // not as written text.
    std::unique_ptr<buzz::XmlElement> back(buzz::XmlElement::ForStr(item.Str()));
    ASSERT_NE(back, nullptr) << item.Str();
    EXPECT_EQ(back->Attr(buzz::QName("", "v")), std::string(c.written));
  }
}

TEST(XmlElementTest, AttributesSetReplaceClear) {
  XmlElement e(QName("", "x"));
  EXPECT_FALSE(e.HasAttr(buzz::QN_ID));
  // A missing attribute reads as "", so only HasAttr tells it from an empty one.
  EXPECT_EQ(e.Attr(buzz::QN_ID), "");
  e.SetAttr(buzz::QN_ID, "1");
  e.SetAttr(buzz::QN_TYPE, "chat");
  e.SetAttr(buzz::QN_ID, "2");  // replaced in place, order kept
  EXPECT_EQ(e.Str(), "<x id=\"2\" type=\"chat\"/>");
  // type is the last attribute here; the next one set must still be appended after id.
  e.ClearAttr(buzz::QN_TYPE);
  e.SetAttr(buzz::QN_TO, "a@b");
  EXPECT_EQ(e.Str(), "<x id=\"2\" to=\"a@b\"/>");
  // Emptying the list and then adding to it checks that no link to a removed attribute remains.
  e.ClearAttr(buzz::QN_ID);
  e.ClearAttr(buzz::QN_TO);
  EXPECT_EQ(e.FirstAttr(), nullptr);
  e.SetAttr(buzz::QN_FROM, "c");
  EXPECT_EQ(e.Str(), "<x from=\"c\"/>");
  // Same local name in another namespace is another attribute.
  e.SetAttr(QName("urn:p", "from"), "d");
  EXPECT_EQ(e.Attr(buzz::QN_FROM), "c");
  EXPECT_EQ(e.Attr(QName("urn:p", "from")), "d");
}

TEST(XmlElementTest, NamedLookups) {
  XmlElement m(buzz::QN_MESSAGE);
  auto* body = new XmlElement(buzz::QN_BODY);
  body->AddText("hello");
  m.AddText(" ");
  m.AddElement(body);
  m.AddElement(new XmlElement(QName("urn:xmpp:receipts", "request")));
  auto* body2 = new XmlElement(buzz::QN_BODY);
  body2->AddText("second");
  m.AddElement(body2);
  m.AddElement(new XmlElement(QName("urn:xmpp:receipts", "received")));

  EXPECT_EQ(m.FirstElement(), body);
  EXPECT_EQ(m.FirstNamed(buzz::QN_BODY), body);
  // The search goes on among the following siblings and passes over request.
  EXPECT_EQ(body->NextNamed(buzz::QN_BODY), body2);
  EXPECT_EQ(body2->NextNamed(buzz::QN_BODY), nullptr);
  EXPECT_EQ(m.TextNamed(buzz::QN_BODY), "hello");
  EXPECT_EQ(m.TextNamed(buzz::QN_SUBJECT), "");
  XmlElement* r = m.FirstWithNamespace("urn:xmpp:receipts");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name().LocalPart(), "request");
  ASSERT_NE(r->NextWithNamespace("urn:xmpp:receipts"), nullptr);
  EXPECT_EQ(r->NextWithNamespace("urn:xmpp:receipts")->Name().LocalPart(), "received");
  EXPECT_EQ(r->NextElement(), body2);
  EXPECT_EQ(m.FirstElementName(), buzz::QN_BODY);
  // With no child element the result is the empty name.
  EXPECT_EQ(XmlElement(buzz::QN_IQ).FirstElementName(), QName());
  // Only the element's own text counts, not the "hello" inside body.
  EXPECT_EQ(m.BodyText(), " ");
}

TEST(XmlElementTest, DeepCopyIsIndependent) {
  XmlElement a(buzz::QN_MESSAGE);
  a.SetAttr(buzz::QN_TO, "x@y");
  auto* body = new XmlElement(buzz::QN_BODY);
  body->AddText("hi");
  a.AddElement(body);
  a.AddText("tail");
  XmlElement copy(a);
  EXPECT_EQ(copy.Str(), a.Str());
  // a owns body, but the pointer is kept to change the original after the copy was made.
  body->SetBodyText("changed");
  a.SetAttr(buzz::QN_TO, "z@y");
  EXPECT_EQ(copy.Str(NS_CLIENT), "<message to=\"x@y\"><body>hi</body>tail</message>");
  EXPECT_NE(copy.FirstElement(), body);
  EXPECT_EQ(copy.LastChild()->AsText()->Text(), "tail");
}

TEST(XmlElementTest, ChildListEditing) {
  XmlElement p(QName("", "p"));
  p.AddText("a");
  p.AddText("b");  // contiguous text stays one child
  ASSERT_NE(p.FirstChild(), nullptr);
  EXPECT_EQ(p.FirstChild(), p.LastChild());
  EXPECT_EQ(p.FirstChild()->AsText()->Text(), "ab");
  EXPECT_EQ(p.FirstChild()->AsElement(), nullptr);

  auto* x = new XmlElement(QName("", "x"));
  // A null predecessor means the front of the list, for inserting here and for removing below.
  p.InsertChildAfter(nullptr, x);
  p.InsertChildAfter(p.LastChild(), new XmlElement(QName("", "y")));
  EXPECT_EQ(p.Str(), "<p><x/>ab<y/></p>");
  p.RemoveChildAfter(x);  // the text
  EXPECT_EQ(p.Str(), "<p><x/><y/></p>");
  p.RemoveChildAfter(x);  // y, the last: x becomes last
  EXPECT_EQ(p.LastChild(), x);
  // The text must land after x, which holds only if the removal above moved the end of the list
  // back.
  p.AddText("t");
  EXPECT_EQ(p.Str(), "<p><x/>t</p>");
  p.RemoveChildAfter(nullptr);
  EXPECT_EQ(p.Str(), "<p>t</p>");
  p.RemoveChildAfter(p.LastChild());  // nothing after the last
  p.ClearChildren();
  EXPECT_EQ(p.FirstChild(), nullptr);
  EXPECT_EQ(p.LastChild(), nullptr);
  EXPECT_EQ(p.Str(), "<p/>");
  // A null element and an empty text add nothing, so the tag is still written self-closed.
  p.AddElement(nullptr);
  p.AddText("");
  EXPECT_EQ(p.Str(), "<p/>");
}

TEST(XmlElementTest, SetBodyTextReplacesEveryText) {
  XmlElement p(QName("", "p"));
  p.AddText("one");
  p.AddElement(new XmlElement(QName("", "b")));
  p.AddText("two");
  // The new text takes the place of the first one, before b, and "two" goes. Once no text is left,
  // as for "end" below, it is appended after the children.
  p.SetBodyText("new");
  EXPECT_EQ(p.Str(), "<p>new<b/></p>");
  EXPECT_EQ(p.BodyText(), "new");
  p.SetBodyText("");
  EXPECT_EQ(p.Str(), "<p><b/></p>");
  p.SetBodyText("end");
  EXPECT_EQ(p.Str(), "<p><b/>end</p>");
}

TEST(QNameTest, MergedAndOrder) {
  EXPECT_EQ(QName("urn:a", "b").Merged(), "urn:a:b");
  EXPECT_EQ(QName("", "b").Merged(), "b");
  // The namespace is compared first and the local part only breaks ties, so a:z sorts before b:a.
  // Equal names are not less than each other, as ordered containers require.
  EXPECT_TRUE(QName("a", "z") < QName("b", "a"));
  EXPECT_TRUE(QName("a", "a") < QName("a", "b"));
  EXPECT_FALSE(QName("a", "b") < QName("a", "b"));
  EXPECT_NE(QName("a", "b"), QName("", "b"));
}

}  // namespace xml_element_test
