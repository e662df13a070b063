/*
 * Turns the client's callbacks, which arrive on another thread, into data that a test can wait for
 * and read. Start passes the client a tag from UserData; the callback finds its collector through
 * that tag, adds an Answer under the mutex and wakes WaitFor. Log texts go into one string for the
 * whole process, because the log callback has no user data to find an object by. TearDown stops
 * the client's threads while the collector still exists, so a late callback does not write to a
 * destroyed object. A small listener that drops its connections stands in for a server that never
 * answers.
 */
#include "transfer_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace transfertest {

namespace {
std::mutex g_fixtureLogMutex;
std::string g_fixtureLogText;
}  // namespace

void* Answers::UserData(int tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The client keeps the raw pointer, so each tag is allocated on its own: growing the vector
  // moves the unique_ptr but not the Tag. Clear leaves the tags alone for requests still in
  // flight.
  tags_.push_back(std::make_unique<Tag>(Tag{this, tag}));
  return tags_.back().get();
}

void Answers::Callback(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                       uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  auto* tag = static_cast<Tag*>(userData);
  Answer a;
  a.tag = tag->tag;
  a.transferError = transferError;
  a.code = httpCode;
  // The length decides and not a terminator, so zero bytes in a body survive. A null body becomes
  // an empty string.
  if (body != nullptr) a.body.assign(body, bodyLen);
  if (header != nullptr) a.header.assign(header, headerLen);
  a.host = loWeibo_request_host(request);
  a.https = loWeibo_request_is_https(request);
  char name[32] = {0};
  // Records which thread made the callback, so that tests can check it by name.
  pthread_getname_np(pthread_self(), name, sizeof name);
  a.threadName = name;
  std::lock_guard<std::mutex> lock(tag->sink->mutex_);
  tag->sink->answers_.push_back(std::move(a));
  tag->sink->changed_.notify_all();
}

bool Answers::WaitFor(size_t count, std::chrono::milliseconds within) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers answers that came before the wait began as well as spurious wakeups. More
  // answers than asked for also count as success.
  if (changed_.wait_for(lock, within, [&] { return answers_.size() >= count; })) return true;
  ADD_FAILURE() << "only " << answers_.size() << " of " << count << " answers came";
  return false;
}

std::vector<Answer> Answers::All() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_;
}

size_t Answers::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_.size();
}

void Answers::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
}

// Use one capture at a time: a second would clear this shared text, and the first to end would
// remove the callback for both.
LogCapture::LogCapture() {
  {
    std::lock_guard<std::mutex> lock(g_fixtureLogMutex);
    g_fixtureLogText.clear();
  }
  loWeibo_set_log_callback(&LogCapture::OnLog);
}
LogCapture::~LogCapture() { loWeibo_set_log_callback(nullptr); }

void LogCapture::OnLog(const char* text) {
  std::lock_guard<std::mutex> lock(g_fixtureLogMutex);
  g_fixtureLogText += text;
  g_fixtureLogText += "\n";
}

std::string LogCapture::Text() {
  std::lock_guard<std::mutex> lock(g_fixtureLogMutex);
  return g_fixtureLogText;
}

void TransferTest::TearDown() { loWeibo_stop_transfer_threads(); }

int TransferTest::Start(const std::string& url, const std::string& query, int method, int tag,
                        const t_wbCookie* cookies, int cookieCount, const t_wbDigestAuth* digest,
                        loWeibo_request* request, int formUpload, int sync) {
  if (request == nullptr) request = loWeibo_request_new();
  if (fake.https()) loWeibo_request_setopt(request, kWbOptCaFile, fake.CaFile().c_str());
  const int rc = loWeibo_request_startex(request, url.c_str(), query.c_str(), method, &Answers::Callback,
                                         answers.UserData(tag), cookies, cookieCount, digest, formUpload, sync);
  // A refused request is still the caller's and is destroyed here, even when the test passed it
  // in. After this call the test must not touch its request in either case.
  if (rc != 0) loWeibo_request_destroy(request);
  return rc;
}

ClosingListener::ClosingListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in the address is 0, so the system picks a free one and getsockname reads it back. If
  // a step fails, the thread is not started and port() stays 0.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(stop_) != 0) {
    ADD_FAILURE() << "ClosingListener: no loopback listener";
    return;
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      // The stop pipe is looked at before accept, so waiting connections cannot delay the end.
      if (p[1].revents != 0) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c >= 0) ::close(c);
    }
  });
}

ClosingListener::~ClosingListener() {
  // The thread must be gone before the descriptors are closed, or it could poll a number that has
  // been given to something else.
  if (thread_.joinable()) {
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
  }
  for (int fd : {fd_, stop_[0], stop_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace transfertest
