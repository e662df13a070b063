// The fake data-conference server's web server, spoken to over plain HTTP
// (a small client on a loopback socket): the files a test puts, the scripted
// answers, the uploads it records, the boards' URLs that point at it, and a
// log that shows no cookie value.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mtdcstest/fake_dcs.h"

namespace fake_dcs_web_test {

// One HTTP/1.1 exchange (Connection: close); status 0 when it failed or
// no answer came within `within`.
struct WebAnswer {
  int status = 0;
  std::string body;
};

WebAnswer Exchange(uint16_t port, const std::string& request,
                   std::chrono::milliseconds within = std::chrono::seconds(10)) {
  WebAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return answer;
  }
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[8192];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t head = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos) return answer;
  answer.status = std::stoi(raw.substr(9, 3));
  answer.body = raw.substr(head + 4);
  return answer;
}

WebAnswer Get(uint16_t port, const std::string& path, const std::string& cookie = std::string(),
              std::chrono::milliseconds within = std::chrono::seconds(10)) {
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
  return Exchange(port, request + "\r\n", within);
}

// A multipart upload as the terminal sends it: "size" and the "file" part.
WebAnswer Upload(uint16_t port, const std::string& path, const std::string& cookie, const std::string& size,
                 const std::string& filename, const std::string& bytes) {
  const std::string boundary = "----fakedcsweb7";
  std::string body;
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"size\"\r\n\r\n" + size + "\r\n";
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
          "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
  body += "--" + boundary + "--\r\n";
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
  request += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return Exchange(port, request);
}

class FakeDcsWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mtdcstest::FakeDcsOptions options;
    options.webPlainHttp = true;
    ASSERT_TRUE(dcs_.Start(options));
    ASSERT_NE(dcs_.WebPort(), 0);
    ASSERT_NE(dcs_.WebPort(), dcs_.Port());
    ASSERT_NE(dcs_.WebPort(), dcs_.TlsPort());
  }
  mtdcstest::FakeDcs dcs_;
};

TEST_F(FakeDcsWebTest, AnswersThePutFilesByteExactAndOthersWith404) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += std::string(100000, 'z');
  ASSERT_TRUE(dcs_.PutWebFile("/dcs/5550001/tab-1/element", bytes));
  ASSERT_TRUE(dcs_.PutWebFile("/dcs/5550001/tab-1/empty", ""));
  const WebAnswer got = Get(dcs_.WebPort(), "/dcs/5550001/tab-1/element?x=1");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, bytes);
  const WebAnswer empty = Get(dcs_.WebPort(), "/dcs/5550001/tab-1/empty");
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());
  EXPECT_EQ(Get(dcs_.WebPort(), "/dcs/5550001/tab-1/none").status, 404);

  const auto requests = dcs_.WebRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/dcs/5550001/tab-1/element");
  EXPECT_EQ(requests[0].query, "x=1");
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[2].status, 404);
}

TEST_F(FakeDcsWebTest, ScriptedAnswersGoFirstOncePerCallOrAlways) {
  const std::string path = "/dcs/5550001/tab-1/f1";
  ASSERT_TRUE(dcs_.PutWebFile(path, "element-file"));
  ASSERT_TRUE(dcs_.ScriptWeb(path, "500"));
  ASSERT_TRUE(dcs_.ScriptWeb(path, "empty"));
  ASSERT_TRUE(dcs_.ScriptWeb(path, "status:403"));
  EXPECT_EQ(Get(dcs_.WebPort(), path).status, 500);
  const WebAnswer empty = Get(dcs_.WebPort(), path);
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());
  EXPECT_EQ(Get(dcs_.WebPort(), path).status, 403);
  const WebAnswer file = Get(dcs_.WebPort(), path);  // the scripts are used up
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "element-file");

  ASSERT_TRUE(dcs_.ScriptWeb(path, "500", /*always=*/true));
  EXPECT_EQ(Get(dcs_.WebPort(), path).status, 500);
  EXPECT_EQ(Get(dcs_.WebPort(), path).status, 500);

  // A slow answer: nothing comes while the client waits; the request is
  // recorded at once.
  ASSERT_TRUE(dcs_.ScriptWeb("/slow", "slow"));
  EXPECT_EQ(Get(dcs_.WebPort(), "/slow", "", std::chrono::milliseconds(300)).status, 0);
  const auto requests = dcs_.WaitWebRequests(7);
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(requests[6].path, "/slow");
  EXPECT_EQ(requests[6].status, 0);
}

TEST_F(FakeDcsWebTest, UploadsAreRecordedWithCookieSizeAndBytes) {
  const std::string secret = "Tok-9f2c-secret";
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes += std::string(70000, '\x01');
  const WebAnswer done = Upload(dcs_.WebPort(), "/dcs/5550001/tab-1/2/pic-1/upload", "SSO_COOKIE_KEY=" + secret,
                                std::to_string(bytes.size()), "board.png", bytes);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, R"({"success":1})");
  ASSERT_TRUE(dcs_.ScriptWeb("/up2", R"(body:{"success":"1"})"));
  const WebAnswer scripted = Upload(dcs_.WebPort(), "/up2", "", "3", "a.bin", "abc");
  EXPECT_EQ(scripted.status, 200);
  EXPECT_EQ(scripted.body, R"({"success":"1"})");

  const auto uploads = dcs_.Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].path, "/dcs/5550001/tab-1/2/pic-1/upload");
  EXPECT_EQ(uploads[0].cookie, "SSO_COOKIE_KEY=" + secret);
  EXPECT_EQ(uploads[0].size, std::to_string(bytes.size()));
  EXPECT_EQ(uploads[0].filename, "board.png");
  EXPECT_EQ(uploads[0].bytes, bytes);
  EXPECT_EQ(uploads[1].cookie, "");
  EXPECT_EQ(uploads[1].bytes, "abc");

  const std::string log = dcs_.Log();
  EXPECT_NE(log.find("web POST /dcs/5550001/tab-1/2/pic-1/upload"), std::string::npos) << log;
  EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST(FakeDcsWebTls, ByDefaultTheWebServerSpeaksHttpsOnly) {
  mtdcstest::FakeDcs dcs;
  ASSERT_TRUE(dcs.Start());
  EXPECT_EQ(dcs.WebBaseUrl(), "https://127.0.0.1:" + std::to_string(dcs.WebPort()));
  ASSERT_TRUE(dcs.PutWebFile("/probe", "x"));
  // Plain HTTP to the TLS port gets no HTTP answer.
  EXPECT_EQ(Get(dcs.WebPort(), "/probe", "", std::chrono::seconds(2)).status, 0);
}

}  // namespace fake_dcs_web_test
