// Secrets: copies, terminators, raw copies, clearing and the wipe.

#include "xmppengine/cryptstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talk_base {
namespace cryptstring_test {
namespace {

CryptString Secret(const std::string& text) {
  InsecureCryptStringImpl impl;
  impl.SetPassword(text.data(), text.size());
  return CryptString(impl);
}

TEST(CryptStringTest, CopiesTheSecretOnRequest) {
  const std::string cases[] = {"", "p", "correct horse battery staple", std::string(300, 'k'),
                               std::string("nul\0inside", 10)};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    CryptString s = Secret(text);
    EXPECT_EQ(s.GetLength(), text.size());
    std::vector<char> buf(text.size() + 2, 'Z');
    s.CopyTo(buf.data(), true);
    EXPECT_EQ(std::string(buf.data(), text.size()), text);
    EXPECT_EQ(buf[text.size()], '\0');
    EXPECT_EQ(buf[text.size() + 1], 'Z');
    std::vector<char> raw(text.size() + 1, 'Z');
    s.CopyTo(raw.data(), false);
    EXPECT_EQ(raw[text.size()], 'Z');  // no terminator asked for
    std::vector<unsigned char> bytes = {1, 2, 3};
    s.CopyRawTo(&bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
  }
}

TEST(CryptStringTest, CopyAssignAndClearAreIndependent) {
  CryptString a = Secret("first");
  CryptString b(a);
  CryptString c;
  EXPECT_EQ(c.GetLength(), 0u);
  c = a;
  a.Clear();
  EXPECT_EQ(a.GetLength(), 0u);
  EXPECT_EQ(b.GetLength(), 5u);
  EXPECT_EQ(c.GetLength(), 5u);
  c = c;  // self-assignment keeps it
  char buf[6];
  c.CopyTo(buf, true);
  EXPECT_STREQ(buf, "first");
}

// A string once longer keeps its old text past its end: the wipe covers the
// whole buffer, not only the present length.
TEST(CryptStringTest, SecureZeroStringWipesTheWholeCapacity) {
  std::string secret;
  secret.reserve(100);
  secret.assign("a password long enough to live on the heap");
  secret.resize(3);
  const char* buffer = secret.data();
  const size_t capacity = secret.capacity();
  ASSERT_GE(capacity, 40u);
  talk_base::SecureZeroString(&secret);
  EXPECT_TRUE(secret.empty());
  ASSERT_EQ(secret.data(), buffer);  // clear() keeps the buffer
  EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

TEST(CryptStringTest, SetPasswordReplacesAndSecureZeroWipes) {
  InsecureCryptStringImpl impl;
  impl.SetPassword("a-long-secret-beyond-the-short-buffer", 37);
  impl.SetPassword("short", 5);
  EXPECT_EQ(impl.GetLength(), 5u);
  EXPECT_EQ(impl.password(), "short");
  std::unique_ptr<CryptStringImpl> copy(impl.Copy());
  EXPECT_EQ(copy->GetLength(), 5u);

  char buf[16];
  for (char& ch : buf) ch = 'S';
  SecureZero(buf, sizeof buf);
  for (char ch : buf) EXPECT_EQ(ch, '\0');
  SecureZero(nullptr, 4);  // nothing to do, no crash
}

}  // namespace
}  // namespace cryptstring_test
}  // namespace talk_base
