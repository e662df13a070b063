// The share description both ways (the offer and the answer), the names a
// peer may give, the network names of items, unique final names and the
// path prefixes.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/fileShareSession.h"
#include "fileshare/fileShareSessionClient.h"
#include "talk/libjingle/clientTexts.h"
#include "xmppengine/xmlelement.h"
#include "zurtest/temp_dir.h"

namespace fileshare_description_test {

using cricket::FileShareSession;
using cricket::ShareManifest;
using Description = FileShareSession::FileShareDescription;

constexpr uint64_t kUnknown = ShareManifest::SIZE_UNKNOWN;
const std::string kNs = NS_QUORVAN_SHARE_SESSION;

buzz::QName Share(const char* local) { return buzz::QName(kNs, local); }
buzz::QName Plain(const char* local) { return buzz::QName("", local); }

std::unique_ptr<Description> Read(const std::string& xml) {
  std::unique_ptr<buzz::XmlElement> element(buzz::XmlElement::ForStr(xml));
  EXPECT_NE(element, nullptr) << xml;
  return std::unique_ptr<Description>(cricket::ReadShareDescription(element.get()));
}

std::unique_ptr<buzz::XmlElement> Write(const Description& description) {
  return std::unique_ptr<buzz::XmlElement>(cricket::WriteShareDescription(description));
}

// An offer as the peer writes it, with `items` inside the manifest.
std::string Offer(const std::string& items, const std::string& manifest_attrs = "",
                  const std::string& protocol = "<protocol><http><url name='source-path'>/temporary/s/</url>"
                                                "<url name='preview-path'>/temporary/p/</url></http></protocol>") {
  return "<description xmlns='" + kNs + "'><manifest" + manifest_attrs + ">" + items + "</manifest>" + protocol +
         "</description>";
}

std::string Describe(const ShareManifest& m) {
  std::string out;
  for (size_t i = 0; i < m.size(); ++i) {
    const ShareManifest::Item& item = m.item(i);
    out += std::to_string(item.type) + ":" + item.name + ":" +
           (item.size == kUnknown ? std::string("?") : std::to_string(item.size));
    if (item.type == ShareManifest::T_IMAGE) out += ":" + std::to_string(item.width) + "x" + std::to_string(item.height);
    out += ";";
  }
  return out;
}

TEST(FileShareDescription, OfferIsWrittenAndReadBack) {
  Description offer;
  offer.manifest.AddFile("report.pdf", 1024);
  offer.manifest.set_overwrite(true);
  offer.supports_http = true;
  offer.source_path = "/temporary/0123456789abcdef0123456789abcdef/";
  offer.preview_path = "/temporary/fedcba9876543210fedcba9876543210/";
  auto element = Write(offer);
  ASSERT_EQ(element->Name(), Share("description"));
  const buzz::XmlElement* manifest = element->FirstElement();
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->Name(), Share("manifest"));
  EXPECT_EQ(manifest->Attr(Plain("overwrite")), "true");
  const buzz::XmlElement* file = manifest->FirstElement();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Name(), Share("file"));
  EXPECT_EQ(file->Attr(Plain("size")), "1024");
  EXPECT_EQ(file->TextNamed(Share("name")), "report.pdf");
  EXPECT_EQ(file->FirstNamed(Share("image")), nullptr);
  const buzz::XmlElement* protocol = manifest->NextElement();
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->Name(), Share("protocol"));
  const buzz::XmlElement* http = protocol->FirstNamed(Share("http"));
  ASSERT_NE(http, nullptr);
  const buzz::XmlElement* source = http->FirstElement();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Attr(Plain("name")), "source-path");
  EXPECT_EQ(source->BodyText(), offer.source_path);
  ASSERT_NE(source->NextElement(), nullptr);
  EXPECT_EQ(source->NextElement()->Attr(Plain("name")), "preview-path");
  EXPECT_EQ(source->NextElement()->BodyText(), offer.preview_path);

  // Through the text form, as the peer receives it.
  auto back = Read(element->Str());
  EXPECT_EQ(Describe(back->manifest), "0:report.pdf:1024;");
  EXPECT_TRUE(back->manifest.overwrite());
  EXPECT_TRUE(back->supports_http);
  EXPECT_EQ(back->source_path, offer.source_path);
  EXPECT_EQ(back->preview_path, offer.preview_path);
}

TEST(FileShareDescription, AnswerCarriesAnEmptyManifestAndAnEmptyHttp) {
  Description answer;
  answer.supports_http = true;
  auto element = Write(answer);
  const buzz::XmlElement* manifest = element->FirstNamed(Share("manifest"));
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->FirstElement(), nullptr);
  EXPECT_FALSE(manifest->HasAttr(Plain("overwrite")));
  const buzz::XmlElement* http = element->FirstNamed(Share("protocol"))->FirstNamed(Share("http"));
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->FirstElement(), nullptr);
  auto back = Read(element->Str());
  EXPECT_TRUE(back->manifest.empty());
  EXPECT_TRUE(back->supports_http);
  EXPECT_EQ(back->source_path, "");

  Description without_http;
  auto plain = Write(without_http);
  EXPECT_EQ(plain->FirstNamed(Share("protocol"))->FirstElement(), nullptr);
}

// Items written and read back: kinds, sizes and image sides.
TEST(FileShareDescription, ItemsBothWays) {
  struct Case {
    const char* what;
    ShareManifest::Item item;
    bool written;
    bool image_element;
    const char* read_back;
  } cases[] = {
      {"file", {0, "a.txt", 5, 0, 0}, true, false, "0:a.txt:5;"},
      {"folder", {2, "photos", 4096, 0, 0}, true, false, "2:photos:4096;"},
      {"image at the sides' limits", {1, "wide.png", 77, 32768, 16}, true, true, "1:wide.png:77:32768x16;"},
      {"image too narrow", {1, "n.png", 77, 15, 100}, true, false, "0:n.png:77;"},
      {"image too wide", {1, "w.png", 77, 32769, 100}, true, false, "0:w.png:77;"},
      {"image of unknown size", {1, "u.png", kUnknown, 640, 480}, true, true, "1:u.png:?:640x480;"},
      {"kind 3", {3, "x", 1, 0, 0}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Description d;
    d.manifest.AddItem(c.item);
    auto element = Write(d);
    const buzz::XmlElement* entry = element->FirstNamed(Share("manifest"))->FirstElement();
    EXPECT_EQ(entry != nullptr, c.written);
    if (entry != nullptr) {
      EXPECT_EQ(entry->HasAttr(Plain("size")), c.item.size != kUnknown);
      EXPECT_EQ(entry->FirstNamed(Share("image")) != nullptr, c.image_element);
    }
    EXPECT_EQ(Describe(Read(element->Str())->manifest), c.read_back);
  }
}

// What a peer may send: each offer and the manifest it reads as.
TEST(FileShareDescription, PeerOffersRead) {
  struct Case {
    const char* what;
    std::string xml;
    const char* manifest;
    bool overwrite;
  } cases[] = {
      {"overwrite TRUE", Offer("<file size='1'><name>a</name></file>", " overwrite='TRUE'"), "0:a:1;", false},
      {"overwrite 1", Offer("<file size='1'><name>a</name></file>", " overwrite='1'"), "0:a:1;", false},
      {"overwrite true", Offer("<file size='1'><name>a</name></file>", " overwrite='true'"), "0:a:1;", true},
      {"nameless and empty names dropped, order kept",
       Offer("<file size='1'><name>one</name></file><file size='2'/><file size='3'><name></name></file>"
             "<folder size='4'><name>two</name></folder>"),
       "0:one:1;2:two:4;", false},
      {"sizes as strtoull reads them",
       Offer("<file size=' 42'><name>a</name></file><file size='+7'><name>b</name></file>"
             "<file size='12abc'><name>c</name></file><file size='abc'><name>d</name></file>"
             "<file><name>e</name></file>"),
       "0:a:42;0:b:7;0:c:12;0:d:0;0:e:?;", false},
      {"image needs both sides in range",
       Offer("<file size='9'><name>a.png</name><image width='16' height='16'/></file>"
             "<file size='9'><name>b.png</name><image width='100'/></file>"
             "<file size='9'><name>c.png</name><image width='100' height='32769'/></file>"
             "<folder size='9'><name>d</name><image width='100' height='100'/></folder>"),
       "1:a.png:9:16x16;0:b.png:9;0:c.png:9;2:d:9;", false},
      {"other elements skipped", Offer("<link><name>x</name></link><file size='1'><name>a</name></file>"), "0:a:1;",
       false},
      {"an element other than description", "<offer xmlns='" + kNs + "'><manifest><file><name>a</name></file></manifest><protocol/></offer>",
       "", false},
      {"description in another namespace",
       "<description xmlns='urn:other'><manifest><file><name>a</name></file></manifest><protocol/></description>", "",
       false},
      {"no protocol", "<description xmlns='" + kNs + "'><manifest><file><name>a</name></file></manifest></description>",
       "", false},
      {"no manifest", "<description xmlns='" + kNs + "'><protocol><http/></protocol></description>", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Read(c.xml);
    EXPECT_EQ(Describe(d->manifest), c.manifest);
    EXPECT_EQ(d->manifest.overwrite(), c.overwrite);
  }
}

TEST(FileShareDescription, ProtocolPrefixes) {
  struct Case {
    const char* what;
    std::string protocol;
    bool http;
    const char* source;
    const char* preview;
  } cases[] = {
      {"no http, urls elsewhere",
       "<protocol><url name='source-path'>/s/</url><other><url name='source-path'>/s/</url></other></protocol>", false,
       "", ""},
      {"later url of a name wins, other names ignored",
       "<protocol><http><url name='source-path'>/a/</url><url name='thumbnail'>/t/</url>"
       "<url name='source-path'>/b/</url><url name='preview-path'>/p/</url></http></protocol>",
       true, "/b/", "/p/"},
      {"only the first http", "<protocol><http/><http><url name='source-path'>/x/</url></http></protocol>", true, "", ""},
      {"a prefix with a blank or a line break is refused",
       "<protocol><http><url name='source-path'>/a b/</url><url name='preview-path'>/p/&#10;Host: x</url></http>"
       "</protocol>",
       true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Read(Offer("<file size='1'><name>a</name></file>", "", c.protocol));
    EXPECT_EQ(d->supports_http, c.http);
    EXPECT_EQ(d->source_path, c.source);
    EXPECT_EQ(d->preview_path, c.preview);
    EXPECT_EQ(Describe(d->manifest), "0:a:1;");
  }
}

// Names a peer gives keep their last path component; names that are no
// plain name drop the item.
TEST(FileShareDescription, HostileItemNames) {
  const std::string items =
      "<file size='1'><name>../x</name></file>"
      "<file size='2'><name>/etc/y</name></file>"
      "<folder size='3'><name>a/b</name></folder>"
      "<file size='4'><name>..</name></file>"
      "<file size='5'><name>.</name></file>"
      "<file size='6'><name>/</name></file>"
      "<file size='7'><name>dir/</name></file>"
      "<file size='8'><name>tab\there</name></file>"
      "<file size='9'><name>ok.txt</name></file>";
  auto d = Read(Offer(items));
  EXPECT_EQ(Describe(d->manifest), "0:x:1;0:y:2;2:b:3;0:ok.txt:9;");

  // A control character set into the element directly (XML text cannot
  // carry most of them).
  std::unique_ptr<buzz::XmlElement> element(buzz::XmlElement::ForStr(Offer("<file size='1'><name>n</name></file>")));
  buzz::XmlElement* name = element->FirstNamed(Share("manifest"))->FirstElement()->FirstNamed(Share("name"));
  for (const std::string& bad : {std::string("a\x01" "b"), std::string("a\x7f"), std::string("a\0b", 3)}) {
    name->SetBodyText(bad);
    std::unique_ptr<Description> read(cricket::ReadShareDescription(element.get()));
    EXPECT_TRUE(read->manifest.empty());
  }
}

TEST(FileShareNames, SafeNames) {
  struct Case {
    std::string name;
    bool ok;
    const char* plain;
  } cases[] = {
      {"report.pdf", true, "report.pdf"}, {"../x", true, "x"},  {"a/b/c", true, "c"},    {"", false, ""},
      {".", false, ""},                   {"..", false, ""},    {"/", false, ""},        {"a/..", false, ""},
      {"a\nb", false, ""},                {"\x1f", false, ""},  {"caf\xc3\xa9", true, "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(cricket::SafeShareName(c.name, &out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(out, c.plain);
    }
  }
}

TEST(FileShareNames, NetworkNameEncoding) {
  EXPECT_EQ(cricket::EncodeShareName("a b#c.txt"), "a%20b%23c.txt");
  EXPECT_EQ(cricket::EncodeShareName("caf\xc3\xa9.txt"), "caf\xc3\xa9.txt");
  EXPECT_EQ(cricket::EncodeShareName("\"`@#$%&+,/:;<=>?[\\]^{|}"),
            "%22%60%40%23%24%25%26%2b%2c%2f%3a%3b%3c%3d%3e%3f%5b%5c%5d%5e%7b%7c%7d");
  EXPECT_EQ(cricket::EncodeShareName(std::string("\x01\x7f~-_.!*'()", 11)), "%01%7f~-_.!*'()");
}

TEST(FileShareNames, UniqueFinalNames) {
  zurtest::TempDir dir("fileshare_names");
  auto touch = [&](const std::string& name) { std::ofstream(dir.path() + "/" + name) << "x"; };
  std::string path = dir.path() + "/report.pdf";
  ASSERT_TRUE(cricket::CreateUniqueFile(&path, false));
  EXPECT_EQ(path, dir.path() + "/report.pdf");
  touch("report.pdf");
  ASSERT_TRUE(cricket::CreateUniqueFile(&path, false));
  EXPECT_EQ(path, dir.path() + "/report-1.pdf");
  touch("report-1.pdf");
  path = dir.path() + "/report.pdf";
  ASSERT_TRUE(cricket::CreateUniqueFile(&path, false));
  EXPECT_EQ(path, dir.path() + "/report-2.pdf");
  touch(".profile");
  path = dir.path() + "/.profile";
  ASSERT_TRUE(cricket::CreateUniqueFile(&path, false));
  EXPECT_EQ(path, dir.path() + "/.profile-1");
  touch("photos.v2");
  path = dir.path() + "/photos.v2";
  ASSERT_TRUE(cricket::CreateUniqueFile(&path, true));
  EXPECT_EQ(path, dir.path() + "/photos.v2-1");
}

TEST(FileShareNames, MoveNeverReplaces) {
  zurtest::TempDir dir("fileshare_move");
  const std::string from = dir.path() + "/a.lk", to = dir.path() + "/a";
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  EXPECT_FALSE(cricket::MoveItemNoReplace(from, to, false));
  std::string text;
  std::getline(std::ifstream(to), text);
  EXPECT_EQ(text, "old");
  std::remove(to.c_str());
  EXPECT_TRUE(cricket::MoveItemNoReplace(from, to, false));
  std::getline(std::ifstream(to), text);
  EXPECT_EQ(text, "new");
}

TEST(FileShareNames, TemporaryPrefixes) {
  const std::string a = cricket::NewTemporaryPrefix();
  const std::string b = cricket::NewTemporaryPrefix();
  EXPECT_NE(a, b);
  for (const std::string& p : {a, b}) {
    ASSERT_EQ(p.size(), std::string("/temporary/").size() + 32 + 1) << p;
    EXPECT_EQ(p.rfind("/temporary/", 0), 0u);
    EXPECT_EQ(p.back(), '/');
    EXPECT_EQ(p.find_first_not_of("0123456789abcdef", 11), p.size() - 1) << p;
  }
}

}  // namespace fileshare_description_test
