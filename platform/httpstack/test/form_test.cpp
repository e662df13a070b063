// Form texts of the second HTTP stack: appending pairs (escaping, the locale's
// character set, buffers that are too small), splitting them again, masking
// secrets, and cookie entries.

#include <gtest/gtest.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "httpstack/httpstack.h"
#include "httpstack_internal.h"
#include "zurtest/run_program.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct AppendCase {
  const char* start;  // form text before the call
  const char* name;
  const char* value;
  const char* expected;
};

TEST(HttpStackAppendParam, EscapesNameAndValueAndJoinsWithAmpersand) {
  const AppendCase cases[] = {
      {"", "type", "log", "type=log"},
      {"type=log", "id", "42", "type=log&id=42"},
      {"", "file", "/var/log/mt a.log", "file=%2Fvar%2Flog%2Fmt%20a.log"},
      {"", "q", "a&b=c+d%e", "q=a%26b%3Dc%2Bd%25e"},
      {"", "keep", "AZaz09-._~", "keep=AZaz09-._~"},
      {"", "empty", "", "empty="},
      {"", "my key", "v", "my%20key=v"},
      {"", "bytes", "\xC3\xA9\n\x01", "bytes=%C3%A9%0A%01"},
  };
  THttpStack* stack = HttpStack_Instance();
  for (const AppendCase& c : cases) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s", c.start);
    EXPECT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, c.name, c.value, 1), 0) << c.name;
    EXPECT_STREQ(buf, c.expected) << c.name;
  }
}

TEST(HttpStackAppendParam, RefusesWhatDoesNotFitAndLeavesTheBuffer) {
  THttpStack* stack = HttpStack_Instance();
  // "a=1&bb=22" needs 9 characters and the terminator.
  char exact[10] = "a=1";
  EXPECT_EQ(HttpStack_AppendParam(stack, exact, sizeof exact, "bb", "22", 1), 0);
  EXPECT_STREQ(exact, "a=1&bb=22");

  char small[9] = "a=1";
  EXPECT_EQ(HttpStack_AppendParam(stack, small, sizeof small, "bb", "22", 1), -1);
  EXPECT_STREQ(small, "a=1");

  // Escaping makes the value three times as long: it no longer fits.
  char escaped[8] = "";
  EXPECT_EQ(HttpStack_AppendParam(stack, escaped, sizeof escaped, "v", "//", 1), -1);
  EXPECT_STREQ(escaped, "");

  // A buffer without a terminator inside its size.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(HttpStack_AppendParam(stack, full, sizeof full, "x", "y", 1), -1);
  EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);

  char buf[32] = "";
  EXPECT_EQ(HttpStack_AppendParam(nullptr, buf, sizeof buf, "x", "y", 1), -1);
  EXPECT_EQ(HttpStack_AppendParam(stack, nullptr, sizeof buf, "x", "y", 1), -1);
  EXPECT_EQ(HttpStack_AppendParam(stack, buf, 0, "x", "y", 1), -1);
  EXPECT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, nullptr, "y", 1), -1);
  EXPECT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, "x", nullptr, 1), -1);
  EXPECT_STREQ(buf, "");
}

// A Latin-1 locale made for the test (the system may have none installed);
// the calling thread uses it while the object lives.
class Latin1Locale {
 public:
  Latin1Locale() {
    if (dir_.path().empty()) return;
    const zurtest::ProgramRun run = zurtest::RunProgram(
        {"localedef", "-i", "en_US", "-f", "ISO-8859-1", dir_.path() + "/en_US.ISO-8859-1"}, dir_.path() + "/log");
    if (!run.ok() && run.spawnError != 0) return;
    env_.Set("LOCPATH", dir_.path());
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the search path of a LOCPATH locale for good.
    __lsan_disable();
#endif
    locale_ = newlocale(LC_CTYPE_MASK, "en_US.ISO-8859-1", static_cast<locale_t>(0));
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (locale_ != static_cast<locale_t>(0)) previous_ = uselocale(locale_);
  }
  ~Latin1Locale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  bool ok() const { return locale_ != static_cast<locale_t>(0); }

 private:
  zurtest::TempDir dir_{"httpstack_locale"};
  zurtest::ScopedEnv env_;
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

TEST(HttpStackAppendParam, ConvertsFromTheLocaleCharacterSetUnlessRaw) {
  Latin1Locale latin1;
  if (!latin1.ok()) GTEST_SKIP() << "no Latin-1 locale could be made (localedef)";
  THttpStack* stack = HttpStack_Instance();

  char converted[64] = "";
  // "é" and "ü" in Latin-1 become their two-byte UTF-8 forms.
  EXPECT_EQ(HttpStack_AppendParam(stack, converted, sizeof converted, "n\xE9", "gr\xFC\xDF", 0), 0);
  EXPECT_STREQ(converted, "n%C3%A9=gr%C3%BC%C3%9F");

  char raw[64] = "";
  EXPECT_EQ(HttpStack_AppendParam(stack, raw, sizeof raw, "n\xE9", "gr\xFC\xDF", 1), 0);
  EXPECT_STREQ(raw, "n%E9=gr%FC%DF");
}

TEST(HttpStackAppendParam, RefusesTextOutsideTheLocaleCharacterSet) {
  // The C locale is ASCII: a byte above 127 cannot be converted.
  locale_t c = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  ASSERT_NE(c, static_cast<locale_t>(0));
  locale_t previous = uselocale(c);
  char buf[64] = "a=1";
  const int rc = HttpStack_AppendParam(HttpStack_Instance(), buf, sizeof buf, "x", "\xE9", 0);
  uselocale(previous);
  freelocale(c);
  EXPECT_EQ(rc, -1);
  EXPECT_STREQ(buf, "a=1");
}

TEST(HttpStackForm, ParsesWhatAppendParamBuilt) {
  THttpStack* stack = HttpStack_Instance();
  char buf[256] = "";
  ASSERT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, "file", "/tmp/a b&c=d.log", 1), 0);
  ASSERT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, "note", "50% done+", 1), 0);
  ASSERT_EQ(HttpStack_AppendParam(stack, buf, sizeof buf, "empty", "", 1), 0);
  auto pairs = httpstack::ParseForm(buf);
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(pairs->size(), 3u);
  EXPECT_EQ((*pairs)[0].name, "file");
  EXPECT_EQ((*pairs)[0].value, "/tmp/a b&c=d.log");
  EXPECT_EQ((*pairs)[1].value, "50% done+");
  EXPECT_EQ((*pairs)[2].name, "empty");
  EXPECT_EQ((*pairs)[2].value, "");

  for (const char* broken : {"a=%", "a=%4", "a=%zz", "%g1=2"}) {
    EXPECT_FALSE(httpstack::ParseForm(broken).has_value()) << broken;
  }
  auto loose = httpstack::ParseForm("&flag&x=1&&");
  ASSERT_TRUE(loose.has_value());
  ASSERT_EQ(loose->size(), 2u);
  EXPECT_EQ((*loose)[0].name, "flag");
  EXPECT_EQ((*loose)[0].value, "");
}

TEST(HttpStackForm, MasksSecretValuesInFormsAndUrls) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"user=bob&password=s3cret&x=1", "user=bob&password=***&x=1"},
      {"token=abc", "token=***"},
      {"account_token=t%20t&file=%2Ftmp%2Fa", "account_token=***&file=%2Ftmp%2Fa"},
      {"https://h/up?token=abc&a=b", "https://h/up?token=***&a=b"},
      {"https://h/up", "https://h/up"},
      {"pass%77ord=hidden", "pass%77ord=***"},  // escaped names are masked too
      {"a=%zz&password=x", "a=%zz&password=***"},
      {"passwords=shown&tokens=shown", "passwords=shown&tokens=shown"},
      {"https://nms:Secret1@h:443/up?x=1", "https://***@h:443/up?x=1"},
      {"https://h/up?x=a@b", "https://h/up?x=a@b"},
      {"https://nms:Secret1@h/up", "https://***@h/up"},
      {"file=https%3A%2F%2Fu%3Ap%40h&token=t", "file=https%3A%2F%2Fu%3Ap%40h&token=***"},
      {"key=Upl0ad-K3y&size=12&devid=d1", "key=***&size=12&devid=d1"},
      {"keys=shown&monkey=shown", "keys=shown&monkey=shown"},
  };
  for (const auto& c : cases) EXPECT_EQ(httpstack::MaskSecrets(c.text), c.masked) << c.text;
}

TEST(HttpStackCookie, FillsEntriesAndDropsWhatDoesNotFit) {
  THttpStackCookie entry;
  ASSERT_EQ(HttpStack_FillCookie(&entry, "/", "SESSION", "abc123"), 0);
  EXPECT_STREQ(entry.achPath, "/");
  EXPECT_STREQ(entry.achName, "SESSION");
  EXPECT_STREQ(entry.achValue, "abc123");
  EXPECT_TRUE(httpstack::CookieUsable(entry));

  const std::string longest(sizeof entry.achValue - 1, 'v');
  EXPECT_EQ(HttpStack_FillCookie(&entry, "/", "a", longest.c_str()), 0);
  const std::string tooLong(sizeof entry.achValue, 'v');
  EXPECT_EQ(HttpStack_FillCookie(&entry, "/", "a", tooLong.c_str()), -1);
  EXPECT_STREQ(entry.achValue, "");  // cleared, never cut

  const struct {
    const char* path;
    const char* name;
    const char* value;
  } bad[] = {
      {"/", "", "v"},        {"/", "a;b", "v"},  {"/", "a=b", "v"}, {"/", "a", "v;x=1"},
      {"/", "a", "v\r\nX"}, {"/", "a b", "v"},  {"", "a", "v"},    {"nopath", "a", "v"},
      {nullptr, "a", "v"},   {"/", nullptr, "v"}, {"/", "a", nullptr},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(HttpStack_FillCookie(&entry, c.path, c.name, c.value), -1)
        << (c.name ? c.name : "(null)") << " " << (c.value ? c.value : "(null)");
    EXPECT_FALSE(httpstack::CookieUsable(entry));
  }
}

TEST(HttpStackCookie, HeaderHoldsUsableEntriesOfTheUrlPath) {
  std::vector<THttpStackCookie> cookies(5);
  ASSERT_EQ(HttpStack_FillCookie(&cookies[0], "/", "A", "1"), 0);
  ASSERT_EQ(HttpStack_FillCookie(&cookies[1], "/api", "B", "2"), 0);
  ASSERT_EQ(HttpStack_FillCookie(&cookies[2], "/other", "C", "3"), 0);
  // An entry written by hand whose value fills its array without a terminator.
  std::memset(&cookies[3], 0, sizeof cookies[3]);
  std::strcpy(cookies[3].achPath, "/");
  std::strcpy(cookies[3].achName, "D");
  std::memset(cookies[3].achValue, 'x', sizeof cookies[3].achValue);
  ASSERT_EQ(HttpStack_FillCookie(&cookies[4], "/api/", "E", "5"), 0);

  uint32_t dropped = 0;
  EXPECT_EQ(httpstack::CookieHeader(cookies, "/api/upload", &dropped), "A=1; B=2; E=5");
  EXPECT_EQ(dropped, 1u);
  dropped = 0;
  EXPECT_EQ(httpstack::CookieHeader(cookies, "/apifoo", &dropped), "A=1");
  EXPECT_EQ(httpstack::CookieHeader(cookies, "/api", &dropped), "A=1; B=2");
}

TEST(HttpStackCookie, UrlPathIgnoresHostQueryAndFragment) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"https://h:8443/api/up?x=1", "/api/up"}, {"https://h", "/"},       {"http://h?x=/y", "/"},
      {"http://h/a#f", "/a"},                   {"http://h/a/b/", "/a/b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(httpstack::UrlPath(c.url), c.path) << c.url;
}

}  // namespace
