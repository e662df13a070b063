// Jabber ids: parsing, validity, lower case and comparison.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "xmppengine/jid.h"

namespace jid_test {

using buzz::Jid;

struct JidCase {
  std::string text;
  bool valid;
  std::string node, domain, resource, str;
};

class JidParseTest : public testing::TestWithParam<JidCase> {};

// For an invalid id the table expects each part and the printed form to be empty, so a partly
// parsed id must not show through.
TEST_P(JidParseTest, Parts) {
  const JidCase& c = GetParam();
  Jid j(c.text);
  EXPECT_EQ(j.IsValid(), c.valid) << c.text;
  EXPECT_EQ(j.node(), c.node) << c.text;
  EXPECT_EQ(j.domain(), c.domain) << c.text;
  EXPECT_EQ(j.resource(), c.resource) << c.text;
  EXPECT_EQ(j.Str(), c.str) << c.text;
  if (c.valid) {
    EXPECT_EQ(Jid(j.Str()), j) << "printed form parses back";
  }
}

// The two sides of the length limit: 1023 bytes pass as a node, 1024 fail as node, domain or
// resource. They must stay above the table, which copies them during static initialization.
const std::string k1023(1023, 'n');
const std::string k1024(1024, 'n');

// Columns follow JidCase: input, validity, node, domain, resource, printed form. "us\x01" is
// joined to "er" at run time because a hex escape takes all hex digits that follow, and would
// swallow the 'e'.
const JidCase kJidCases[] = {
    {"user@example/res", true, "user", "example", "res", "user@example/res"},
    {"example", true, "", "example", "", "example"},
    {"example/res", true, "", "example", "res", "example/res"},
    {"User@LocalHost/Res", true, "user", "localhost", "Res", "user@localhost/Res"},
    {"a@b/c/d@e", true, "a", "b", "c/d@e", "a@b/c/d@e"},           // resource: all after the first slash
    {"room@conf/nick with space", true, "room", "conf", "nick with space", "room@conf/nick with space"},
    {"a/b@c", true, "", "a", "b@c", "a/b@c"},                       // '@' behind the slash is the resource's
    {"\xE5\xBC\xA0@host/\xE6\x89\x8B", true, "\xE5\xBC\xA0", "host", "\xE6\x89\x8B",
     "\xE5\xBC\xA0@host/\xE6\x89\x8B"},                               // non-ASCII kept as is
    {"[::1]", true, "", "[::1]", "", "[::1]"},
    {k1023 + "@d", true, k1023, "d", "", k1023 + "@d"},
    {"", false, "", "", "", ""},
    {"@example", false, "", "", "", ""},
    {"user@", false, "", "", "", ""},
    {"user@example/", false, "", "", "", ""},
    {"/res", false, "", "", "", ""},
    {"a@b@c", false, "", "", "", ""},
    {"us er@example", false, "", "", "", ""},
    {"us\"er@example", false, "", "", "", ""},
    {"us&er@example", false, "", "", "", ""},
    {"us'er@example", false, "", "", "", ""},
    {"us:er@example", false, "", "", "", ""},
    {"us<er@example", false, "", "", "", ""},
    {"us>er@example", false, "", "", "", ""},
    {std::string("us\x01") + "er@example", false, "", "", "", ""},
    {"user@exa mple", false, "", "", "", ""},
    {"user@exa<mple", false, "", "", "", ""},
    {std::string("user@example/r\ne"), false, "", "", "", ""},
    {k1024 + "@d", false, "", "", "", ""},
    {"n@" + k1024, false, "", "", "", ""},
    {"n@d/" + k1024, false, "", "", "", ""},
};

// GoogleTest finds this by argument-dependent lookup. The cut at 40 keeps the 1024-byte cases out
// of the output.
void PrintTo(const JidCase& c, std::ostream* os) { *os << '"' << c.text.substr(0, 40) << '"'; }

// Names come from the row index, since the texts hold characters a test name may not have. A row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, JidParseTest, testing::ValuesIn(kJidCases),
                         [](const testing::TestParamInfo<JidCase>& info) { return "Case" + std::to_string(info.index); });

TEST(JidTest, FromParts) {
  Jid j("Bob", "Example.COM", "Phone");
  EXPECT_TRUE(j.IsValid());
  EXPECT_TRUE(j.IsFull());
  EXPECT_FALSE(j.IsBare());
  EXPECT_EQ(j.Str(), "bob@example.com/Phone");
  EXPECT_FALSE(Jid("a b", "example", "").IsValid());
  // The domain is the one part that can't be missing; the next line shows that it is enough alone.
  EXPECT_FALSE(Jid("a", "", "r").IsValid());
  EXPECT_TRUE(Jid("", "example", "").IsBare());
}

// Node and domain compare without regard to case, the resource exactly.
TEST(JidTest, BareAndComparison) {
  Jid full("alice@localhost/pc");
  Jid other("ALICE@localhost/phone");
  EXPECT_TRUE(full.BareEquals(other));
  EXPECT_NE(full, other);
  EXPECT_EQ(full.BareJid(), Jid("alice@localhost"));
  EXPECT_EQ(full.BareJid().Str(), "alice@localhost");
  EXPECT_TRUE(full.BareJid().IsBare());
  EXPECT_EQ(Jid("a@b/R"), Jid("A@B/R"));
  EXPECT_NE(Jid("a@b/R"), Jid("a@b/r"));  // the resource keeps its case
  EXPECT_FALSE(Jid().BareEquals(Jid()));   // invalid ids equal nothing by bare
  // operator== does hold between two invalid ids, unlike BareEquals above.
  EXPECT_EQ(Jid(), Jid(""));
  // Lacking a resource is not enough to be bare: the id must also be valid.
  EXPECT_FALSE(Jid().IsBare());
  EXPECT_FALSE(Jid().BareJid().IsValid());
  // The same domain doesn't suffice; a missing node differs from "x".
  EXPECT_FALSE(Jid("localhost").BareEquals(Jid("x@localhost")));
}

}  // namespace jid_test
