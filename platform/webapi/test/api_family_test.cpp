// Upload files of multipart requests and the older XML family (requests by
// API id with a parameter block) through the client against the fake
// web-API server on loopback.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "transfer_fixture.h"

namespace {

using transfertest::TransferTest;

// A folder of its own under the test temp folder, removed at the end.
class ApiFamTempDir {
 public:
  ApiFamTempDir() {
    std::string pattern = ::testing::TempDir() + "/apifam.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      ADD_FAILURE() << "no temp folder under " << ::testing::TempDir();
    } else {
      path_ = buf.data();
    }
  }
  ~ApiFamTempDir() {
    for (const std::string& p : made_) std::remove(p.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string p = Track(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string Track(const std::string& name) {
    made_.insert(made_.begin(), path_ + "/" + name);  // removed in reverse order
    return made_.front();
  }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

std::string ApiFamSha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string ApiFamPattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return s;
}

TEST_F(TransferTest, UploadFileGoesAsFilePartAfterTheFields) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/up", "upload": true, "body": "ok"}])"));
  ApiFamTempDir dir;
  const std::string content = ApiFamPattern(70000);  // more than one read of libcurl
  const std::string path = dir.Write("face 1.jpg", content);
  loWeibo_request* r = loWeibo_request_new();
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "picture", path.c_str()));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/up", "a=1", kWbMethodPost, 1, nullptr, 0, nullptr, r, 1, 1));
  ASSERT_EQ(1u, answers.Count());
  EXPECT_EQ(200u, answers.All()[0].code);
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("POST", seen[0].method);
  EXPECT_NE(std::string::npos, seen[0].Header("Content-Type").find("multipart/form-data"));
  ASSERT_EQ(2u, seen[0].parts.size());
  EXPECT_EQ("a", seen[0].parts[0].name);
  EXPECT_EQ("1", seen[0].parts[0].value);
  EXPECT_EQ("picture", seen[0].parts[1].name);
  EXPECT_EQ("face 1.jpg", seen[0].parts[1].filename);
  EXPECT_EQ(content.size(), seen[0].parts[1].size);
  EXPECT_EQ(ApiFamSha256(content), seen[0].parts[1].sha256);
}

TEST_F(TransferTest, UploadFileRefusedUnlessRegularAndWithinTheCap) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/up", "upload": true, "body": "ok"}])"));
  ApiFamTempDir dir;
  const std::string regular = dir.Write("ten.bin", std::string(10, 'x'));
  const std::string link = dir.Track("link.bin");
  ASSERT_EQ(0, ::symlink(regular.c_str(), link.c_str()));
  const std::string folder = dir.Track("folder");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  const std::string fifo = dir.Track("pipe");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  struct Case {
    const char* name;
    std::string path;
    int max;        // kWbOptUploadMax, 0: default
    int formUpload;
    bool sent;
  } cases[] = {
      {"regular at the cap", regular, 10, 1, true},
      {"regular under the default cap", regular, 0, 1, true},
      {"over the cap", regular, 9, 1, false},
      {"link to a regular file", link, 0, 1, false},
      {"folder", folder, 0, 1, false},
      {"pipe", fifo, 0, 1, false},
      {"device", "/dev/null", 0, 1, false},
      {"missing", dir.Track("missing.bin"), 0, 1, false},
      {"not multipart", regular, 0, 0, false},
  };
  size_t sent = 0;
  int tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loWeibo_request* r = loWeibo_request_new();
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "file", c.path.c_str()));
    if (c.max > 0) {
      ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadMax, c.max));
    }
    const int rc = Start(fake.BaseUrl() + "/up", "n=" + std::to_string(tag), kWbMethodPost, tag, nullptr, 0, nullptr,
                         r, c.formUpload, 1);
    ++tag;
    EXPECT_EQ(c.sent ? 0 : -1, rc);
    if (c.sent) ++sent;
    EXPECT_EQ(sent, answers.Count());  // sync: a refused start has no callback
  }
  const auto seen = fake.Requests();
  ASSERT_EQ(sent, seen.size());
  for (const auto& s : seen) {
    ASSERT_EQ(2u, s.parts.size());
    EXPECT_EQ("ten.bin", s.parts[1].filename);
    EXPECT_EQ(10u, s.parts[1].size);
  }
}

TEST(UploadOptionTest, RefusesBadFieldNamesAndCaps) {
  loWeibo_request* r = loWeibo_request_new();
  struct Case {
    const char* name;
    const char* field;
  } fields[] = {{"null", nullptr}, {"empty", ""}, {"quote", "a\"b"}, {"line break", "a\r\nb"},
                {"too long", "0123456789012345678901234567890123456789012345678901234567890123456789"
                             "0123456789012345678901234567890123456789012345678901234567890123456789"}};
  for (const Case& c : fields) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadFile, c.field, "/tmp/x"));
  }
  EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "file", nullptr));  // removes the upload
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadMax, 0));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadMax, -5));
  EXPECT_EQ(-1, loWeibo_request_setopt(nullptr, kWbOptUploadMax, 5));
  EXPECT_EQ(0, loWeibo_request_destroy(r));
}

}  // namespace
