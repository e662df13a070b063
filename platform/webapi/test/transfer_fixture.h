#pragma once
// Loopback support for the client's transfer tests: the fake web-API server,
// the answers the client's callbacks brought (waited for with bounded
// real-time waits) and the client's log texts.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "webapi/loweibo.h"
#include "webapitest/fake_webapi.h"

namespace transfertest {

// One callback as the client made it.
struct Answer {
  int tag = 0;
  int transferError = 0;
  uint32_t code = 0;
  std::string body;
  std::string header;
  std::string host;
  bool https = false;
  std::string threadName;
};

// Collects callbacks; the user data of a request is a Tag of the sink.
class Answers {
 public:
  struct Tag {
    Answers* sink;
    int tag;
  };
  // User data for a request with this tag (lives as long as the sink).
  void* UserData(int tag);
  static void Callback(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                       uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
  // Waits until `count` answers came (bounded by `within`); false (with a failure) when not.
  bool WaitFor(size_t count, std::chrono::milliseconds within = std::chrono::seconds(20));
  std::vector<Answer> All();
  size_t Count();
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
  std::vector<std::unique_ptr<Tag>> tags_;
};

// The client's log texts.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text();

 private:
  static void OnLog(const char* text);
};

// A fixture with a fake (started by the test: HTTP or HTTPS) and the client
// stopped at the end.
class TransferTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Starts a request with the fake's CA and the given options; false when
  // the client refused it.
  int Start(const std::string& url, const std::string& query, int method, int tag, const t_wbCookie* cookies = nullptr,
            int cookieCount = 0, const t_wbDigestAuth* digest = nullptr, loWeibo_request* request = nullptr,
            int formUpload = 0, int sync = 0);

  webapitest::FakeWebApi fake;
  Answers answers;
};

// A loopback listener that accepts every connection and closes it at once
// (a server that answers nothing), on a free port.
class ClosingListener {
 public:
  ClosingListener();
  ~ClosingListener();
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace transfertest
