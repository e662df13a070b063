// The URL rules of the whiteboard's files: an index URL's prefix, the
// element sources that may be joined to it, and the URLs taken apart for
// the checks of the upload's host and the element files' server.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "apiconv_util.h"
#include "mtdcsctrl_files.h"

namespace dcs_files_url_test {

struct PrefixCase {
  const char* url;
  std::optional<std::string> prefix;
};

TEST(DcsFilesUrl, TheIndexUrlsPrefixIsSchemeHostAndPort) {
  const PrefixCase cases[] = {
      {"https://127.0.0.1:8443/dcs/5550001/tab-1/element", "https://127.0.0.1:8443"},
      {"http://files.example/dcs/t/element?x=1", "http://files.example"},
      {"https://[::1]:9000/e", "https://[::1]:9000"},
      {"https://host:8443", "https://host:8443"},
      {"HTTPS://Host:1/e", "HTTPS://Host:1"},
      {"ftp://host/e", std::nullopt},
      {"https://user@host/e", std::nullopt},
      {"https://host:99999/e", std::nullopt},
      {"https:///e", std::nullopt},
      {"host/e", std::nullopt},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(dcsfiles::ElementUrlPrefix(c.url), c.prefix);
  }
}

TEST(DcsFilesUrl, AUrlTakenApartHasItsDefaultPortAndLowerCaseHost) {
  const auto a = dcsfiles::ParseDcsUrl("https://Files.Example/x");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "https");
  EXPECT_EQ(a->host, "files.example");
  EXPECT_EQ(a->port, 443);
  EXPECT_EQ(a->path, "/x");
  const auto b = dcsfiles::ParseDcsUrl("http://127.0.0.1");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->port, 80);
  EXPECT_EQ(b->path, "");
  EXPECT_FALSE(dcsfiles::ParseDcsUrl("https://host/a b"));
  EXPECT_FALSE(dcsfiles::ParseDcsUrl("https://host/a\\b"));
  EXPECT_FALSE(dcsfiles::ParseDcsUrl(std::string("https://host/a\nb")));
}

struct LoginHostCase {
  const char* address;
  std::optional<std::string> host;
};

TEST(DcsFilesUrl, TheLoginsHostReadsAsAUrlsHostForIpv4NamesAndIpv6) {
  const LoginHostCase cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"Files.Example:8443", "files.example"},
      {"::1", "::1"},
      {"FE80::1", "fe80::1"},
      {"[::1]", "::1"},
      {"[2001:db8::5]:8443", "2001:db8::5"},
      {"", std::nullopt},
      {"host/path", std::nullopt},
      {"user@host", std::nullopt},
      {"[::1", std::nullopt},
  };
  for (const LoginHostCase& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(dcsfiles::LoginHostName(c.address), c.host);
  }
  // An upload address to the login's IPv6 host names the same host.
  const auto upload = dcsfiles::ParseDcsUrl("https://[::1]:9000/dcs/up");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->host, dcsfiles::LoginHostName("::1"));
}

struct SourceCase {
  const char* source;
  bool allowed;
};

TEST(DcsFilesUrl, OnlyAPlainPathIsJoinedAsAnElementSource) {
  const SourceCase cases[] = {
      {"/dcs/5550001/tab-1/1.json", true},
      {"/a/b%20c", true},
      {"/100%", true},
      {"@evil/x", false},
      {"dcs/x", false},
      {"", false},
      {"/a@b", false},
      {"/a\\b", false},
      {"/a/../b", false},
      {"/a%2e%2E/b", false},
      {"/a%40b", false},
      {"/a%5cb", false},
      {"/a%0d%0aHost:x", false},
      {"/a%7f", false},
      {"/a\tb", false},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(dcsfiles::ElementSourceAllowed(c.source), c.allowed);
  }
}

TEST(DcsFilesUrl, AFieldIsCutToItsWidthAndTerminated) {
  char field[5];
  std::memset(field, 'x', sizeof field);
  apiconv::CopyText(field, sizeof field, "abcdefgh");
  EXPECT_STREQ(field, "abcd");
  apiconv::CopyText(field, sizeof field, "");
  EXPECT_STREQ(field, "");
}

}  // namespace dcs_files_url_test
