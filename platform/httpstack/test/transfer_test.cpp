// The stack against the fake web-API server on loopback: a multipart upload
// over HTTPS arrives byte-exact with one callback, GET carries its form and
// cookies, the server's status and body reach the callback, an unknown CA is
// a transport failure, and secret values stay out of the log.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "httpstack/httpstack.h"
#include "request_fixture.h"
#include "zurtest/temp_dir.h"

#if defined(HTTPSTACK_HAVE_FAKE_WEBAPI)
#include "webapitest/fake_webapi.h"

namespace {

using httpstacktest::CallbackRecorder;

std::string Sha256Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// A file of random bytes in a temporary directory.
std::string WriteRandomFile(const std::string& dir, const std::string& name, size_t size, std::string* content) {
  std::mt19937 random(static_cast<uint32_t>(size));
  content->resize(size);
  for (char& c : *content) c = static_cast<char>(random() & 0xFF);
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write(content->data(), static_cast<std::streamsize>(content->size()));
  return path;
}

class HttpStackTransfer : public ::testing::Test {
 protected:
  void StartFake(bool https) {
    ASSERT_TRUE(fake_.Start(https));
    stack_ = httpstacktest::StartedStack();
    if (https) HttpStack_SetCaFile(fake_.CaFile().c_str());
  }

  // Posts one request and waits for its callback; exactly one must come.
  httpstacktest::Completion Send(const std::string& url, const std::string& form, int method, int upload,
                                 const std::vector<THttpStackCookie>& cookies = {}) {
    CallbackRecorder recorder;
    HttpStack_PostRequest(stack_, url.c_str(), form.c_str(), method, &CallbackRecorder::OnDone, recorder.user(),
                          cookies.empty() ? nullptr : cookies.data(), static_cast<uint32_t>(cookies.size()), upload);
    EXPECT_TRUE(recorder.WaitFor(1));
    // A request refused at once, queued behind: when it is answered, the
    // first request can have no second callback still coming.
    CallbackRecorder marker;
    HttpStack_PostRequest(stack_, nullptr, "", kHttpStackGet, &CallbackRecorder::OnDone, marker.user(), nullptr, 0,
                          0);
    EXPECT_TRUE(marker.WaitFor(1));
    const auto calls = recorder.calls();
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? httpstacktest::Completion{} : calls[0];
  }

  webapitest::FakeWebApi fake_;
  THttpStack* stack_ = nullptr;
};

TEST_F(HttpStackTransfer, UploadsAFileByteExactOverHttpsWithOneCallback) {
  StartFake(true);
  fake_.SetRoutes(R"([{"method": "POST", "path": "/nms/upload", "upload": true, "status": 200,
                       "body": "<result>ok</result>"}])");
  zurtest::TempDir dir("httpstack_upload");
  std::string content;
  // Not a multiple of the 8192-byte chunks.
  const std::string path = WriteRandomFile(dir.path(), "mt log.bin", 300 * 1024 + 123, &content);
  ASSERT_NE(content.size() % kHttpStackFileChunk, 0u);

  httpstacktest::LogCapture log;
  char form[512] = "";
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "type", "log&trace", 1), 0);
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "file", path.c_str(), 1), 0);
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "token", "UploadToken-77", 1), 0);
  const auto done = Send(fake_.BaseUrl() + "/nms/upload", form, kHttpStackPost, 1);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, "<result>ok</result>");
  EXPECT_EQ(done.thread, "HttpRequestProc");

  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& parts = requests[0].parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "type");
  EXPECT_EQ(parts[0].value, "log&trace");  // unescaped
  EXPECT_EQ(parts[1].name, "file");
  EXPECT_EQ(parts[1].filename, "mt log.bin");
  EXPECT_EQ(parts[1].size, content.size());
  EXPECT_EQ(parts[1].sha256, Sha256Hex(content));
  EXPECT_EQ(parts[2].name, "token");
  EXPECT_EQ(parts[2].value, "UploadToken-77");

  const std::string text = log.Text();
  EXPECT_NE(text.find("MDL_HTTPSTACK"), std::string::npos) << text;
  EXPECT_EQ(text.find("UploadToken-77"), std::string::npos) << text;
}

TEST_F(HttpStackTransfer, GetCarriesItsFormAndAtMostEightCookies) {
  StartFake(false);
  fake_.SetRoutes(R"([{"method": "GET", "path": "/api/info", "status": 200, "body": "{\"ok\": true}"}])");
  std::vector<THttpStackCookie> cookies(kHttpStackMaxCookies + 1);
  for (size_t i = 0; i < cookies.size(); ++i) {
    const std::string name = "C" + std::to_string(i);
    ASSERT_EQ(HttpStack_FillCookie(&cookies[i], "/", name.c_str(), ("v" + std::to_string(i)).c_str()), 0);
  }
  httpstacktest::LogCapture log;
  char form[128] = "";
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "name", "alice", 1), 0);
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "password", "Pw-Secret-9", 1), 0);
  const auto done = Send(fake_.BaseUrl() + "/api/info", form, kHttpStackGet, 0, cookies);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, "{\"ok\": true}");

  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "name=alice&password=Pw-Secret-9");
  EXPECT_EQ(requests[0].Header("Cookie"), "C0=v0; C1=v1; C2=v2; C3=v3; C4=v4; C5=v5; C6=v6; C7=v7");
  const std::string text = log.Text();
  EXPECT_EQ(text.find("Pw-Secret-9"), std::string::npos) << text;
  EXPECT_EQ(text.find("v3"), std::string::npos) << text;  // cookie values are not logged
}

TEST_F(HttpStackTransfer, PostWithoutUploadSendsAnUrlEncodedForm) {
  StartFake(false);
  fake_.SetRoutes(R"([{"method": "POST", "path": "/api/form", "status": 200, "body": "done"}])");
  const auto done = Send(fake_.BaseUrl() + "/api/form", "a=1&b=%2F", kHttpStackPost, 0);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 200);
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "a=1&b=%2F");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpStackTransfer, ServerErrorStatusAndBodyReachTheCallback) {
  StartFake(true);
  fake_.SetRoutes(R"([{"path": "/nms/upload", "status": 500, "body": "<error>busy</error>"}])");
  const auto done = Send(fake_.BaseUrl() + "/nms/upload", "type=log", kHttpStackPost, 0);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 500);
  EXPECT_EQ(done.body, "<error>busy</error>");
}

TEST_F(HttpStackTransfer, AUrlOfExactly512CharactersIsSent) {
  StartFake(false);
  fake_.SetRoutes(R"([{"path": "/long/", "prefix": true, "status": 204}])");
  std::string url = fake_.BaseUrl() + "/long/";
  url += std::string(kHttpStackMaxUrlLen - url.size(), 'x');
  ASSERT_EQ(url.size(), kHttpStackMaxUrlLen);
  const auto done = Send(url, "", kHttpStackGet, 0);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 204);
  ASSERT_EQ(fake_.Requests().size(), 1u);
}

TEST_F(HttpStackTransfer, UnknownServerCaIsATransportFailure) {
  StartFake(true);
  fake_.SetRoutes(R"([{"path": "/nms/upload", "status": 200, "body": "ok"}])");
  HttpStack_SetCaFile(nullptr);  // the system's store does not know the test CA
  const auto done = Send(fake_.BaseUrl() + "/nms/upload", "type=log", kHttpStackPost, 0);
  EXPECT_EQ(done.code, kHttpStackErrTransport);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.bodyLen, 0u);
  EXPECT_TRUE(fake_.Requests().empty());
}

// Answers of exactly the cap and one byte over it: the cap keeps the whole
// body, the overrun is a failure that hands nothing on.
TEST_F(HttpStackTransfer, AnAnswerOfTheCapIsKeptAndOneByteMoreIsAFailure) {
  StartFake(false);
  // 32 MiB of 1024-byte items, and the same with one more byte.
  const std::string item(1024, 'a');
  const size_t items = kHttpStackMaxAnswer / item.size();
  ASSERT_EQ(items * item.size(), kHttpStackMaxAnswer);
  fake_.SetRoutes(R"([{"path": "/big/cap", "content_type": "application/octet-stream",
                       "generate": {"kind": "repeat", "item": ")" + item + R"(", "count": )" +
                  std::to_string(items) + R"(}},
                      {"path": "/big/over", "content_type": "application/octet-stream",
                       "generate": {"kind": "repeat", "item": ")" + item + R"(", "count": )" +
                  std::to_string(items) + R"(, "tail": "b"}}])");
  httpstacktest::LogCapture log;
  const auto cap = Send(fake_.BaseUrl() + "/big/cap", "", kHttpStackGet, 0);
  EXPECT_EQ(cap.code, kHttpStackOk);
  EXPECT_EQ(cap.status, 200);
  EXPECT_EQ(cap.bodyLen, kHttpStackMaxAnswer);
  EXPECT_EQ(cap.body.size(), kHttpStackMaxAnswer);

  const auto over = Send(fake_.BaseUrl() + "/big/over", "", kHttpStackGet, 0);
  EXPECT_EQ(over.code, kHttpStackErrAnswerTooLarge);
  EXPECT_EQ(over.status, 0);
  EXPECT_EQ(over.bodyLen, 0u);
  EXPECT_TRUE(over.body.empty());
  EXPECT_NE(log.Text().find("answer over 33554432 bytes, dropped"), std::string::npos) << log.Text();
}

// The whole transfer is bounded: an answer that comes later than the limit
// ends the request as timed out, with nothing of it handed on; a quick one
// after it goes through.
TEST_F(HttpStackTransfer, ATransferOverItsTimeLimitIsAFailure) {
  StartFake(true);
  fake_.SetRoutes(R"([{"path": "/slow", "status": 200, "body": "late", "delay_ms": 5000},
                      {"path": "/quick", "status": 200, "body": "soon"}])");
  struct LimitReset {
    ~LimitReset() { HttpStack_SetTransferTimeLimit(0); }
  } reset;
  HttpStack_SetTransferTimeLimit(300);
  httpstacktest::LogCapture log;
  const auto slow = Send(fake_.BaseUrl() + "/slow", "", kHttpStackGet, 0);
  EXPECT_EQ(slow.code, kHttpStackErrTimedOut);
  EXPECT_EQ(slow.status, 0);
  EXPECT_EQ(slow.bodyLen, 0u);
  EXPECT_NE(log.Text().find("whole transfer 300 ms"), std::string::npos) << log.Text();

  const auto quick = Send(fake_.BaseUrl() + "/quick", "", kHttpStackGet, 0);
  EXPECT_EQ(quick.code, kHttpStackOk);
  EXPECT_EQ(quick.status, 200);
  EXPECT_EQ(quick.body, "soon");
}

// A file upload (a log file can take long on a slow link) has no total
// limit: its answer after the limit still comes through.
TEST_F(HttpStackTransfer, AFileUploadIsNotBoundByTheTimeLimit) {
  StartFake(true);
  fake_.SetRoutes(R"([{"method": "POST", "path": "/nms/upload", "upload": true, "status": 200,
                       "body": "<result>ok</result>", "delay_ms": 900}])");
  struct LimitReset {
    ~LimitReset() { HttpStack_SetTransferTimeLimit(0); }
  } reset;
  HttpStack_SetTransferTimeLimit(300);
  zurtest::TempDir dir("httpstack_slow_upload");
  std::string content;
  const std::string path = WriteRandomFile(dir.path(), "mt.log", 4096, &content);
  char form[512] = "";
  ASSERT_EQ(HttpStack_AppendParam(stack_, form, sizeof form, "file", path.c_str(), 1), 0);
  const auto done = Send(fake_.BaseUrl() + "/nms/upload", form, kHttpStackPost, 1);
  EXPECT_EQ(done.code, kHttpStackOk);
  EXPECT_EQ(done.status, 200);
  EXPECT_EQ(done.body, "<result>ok</result>");
}

}  // namespace
#endif  // HTTPSTACK_HAVE_FAKE_WEBAPI
