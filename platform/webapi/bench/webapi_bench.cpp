// Throughput of the client against libcurl's multi interface alone: 1,000
// GETs with 8 in flight, both against a keep-alive HTTP server on loopback
// inside this program. Prints both rates and their ratio (the client should
// keep at least 0.7 of libcurl's rate). Not run by ctest.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webapi/loweibo.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kRequests = 1000;
// Both sides run at this depth: eight requests are started up front, and a finished one starts the
// next until kRequests have been started.
constexpr int kInFlight = 8;

// A keep-alive HTTP/1.1 server: one thread, poll over all connections, one
// small answer per request head.
class BenchServer {
 public:
  BenchServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zero-filled, so sin_port is 0 and the kernel picks a free port; getsockname below writes the
    // chosen port back into a.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(stop_) != 0) {
      std::perror("bench server");
      std::exit(1);
    }
    port_ = ntohs(a.sin_port);
    // Started last, since Run reads listen_ and stop_. The socket is already listening, so a
    // client that connects before the first poll waits in the backlog.
    thread_ = std::thread([this] { Run(); });
  }
  ~BenchServer() {
    (void)!::write(stop_[1], "x", 1);
    // The byte in the pipe wakes poll and ends Run. The join comes before the closes because Run
    // uses these descriptors until it returns.
    thread_.join();
    ::close(listen_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  uint16_t port() const { return port_; }

 private:
  struct Conn {
    int fd;
    std::string in;
  };

  void Run() {
    static const std::string kAnswer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 13\r\n\r\n<ok>bench</ok>";
    std::vector<Conn> conns;
    for (;;) {
      // Slots 0 and 1 are the listener and the stop pipe, so connection k sits at fds[k + 2]. The
      // list is rebuilt on every pass because connections come and go.
      std::vector<pollfd> fds = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      for (const Conn& c : conns) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[1].revents != 0) break;
      if (fds[0].revents != 0) {
        const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          int one = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          conns.push_back({c, {}});
        }
      }
      // A connection accepted in this pass is in conns but not yet in fds, so this loop ends
      // before it; the next poll includes it.
      for (size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        Conn& c = conns[i - 2];
        char buf[8192];
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n <= 0) {
          ::close(c.fd);
          // Marked here and erased after the loop: erasing now would shift the later connections
          // and break the i - 2 match.
          c.fd = -1;
          continue;
        }
        c.in.append(buf, static_cast<size_t>(n));
        size_t end;
        std::string out;
        // One read may bring part of a head or several. With two and a half heads in c.in, two
        // answers go out together and the half waits for the next read.
        while ((end = c.in.find("\r\n\r\n")) != std::string::npos) {
          c.in.erase(0, end + 4);
          out += kAnswer;
        }
        if (!out.empty()) (void)!::write(c.fd, out.data(), out.size());
      }
      std::erase_if(conns, [](const Conn& c) { return c.fd < 0; });
    }
    for (const Conn& c : conns) ::close(c.fd);
  }

  int listen_ = -1;
  int stop_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

// Reports every byte as taken; a smaller return would make libcurl fail the transfer, and without
// a callback the body would go to stdout.
size_t BenchDiscard(char*, size_t size, size_t n, void*) { return size * n; }

double RunCurlMulti(const std::string& url) {
  CURLM* multi = curl_multi_init();
  int started = 0;
  int done = 0;
  auto add = [&] {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, BenchDiscard);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_multi_add_handle(multi, e);
    ++started;
  };
  const auto t0 = std::chrono::steady_clock::now();
  while (started < kInFlight) add();
  while (done < kRequests) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      // Copied first, because m is no longer valid once the handle is removed. The connection
      // stays in the multi handle's cache for later requests.
      CURL* e = m->easy_handle;
      curl_multi_remove_handle(multi, e);
      curl_easy_cleanup(e);
      ++done;
      if (started < kRequests) add();
    }
    if (done < kRequests) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  curl_multi_cleanup(multi);
  return kRequests / s;
}

struct ClientRun {
  std::string url;
  std::atomic<int> started{0};
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;
  int failed = 0;
};

void BenchStartOne(ClientRun* run);

void BenchOnAnswer(loWeibo_request*, int error, uint32_t code, const char*, uint32_t, const char*, uint32_t,
                   void* user) {
  auto* run = static_cast<ClientRun*>(user);
  // The next request starts before this one is counted. After the last count RunClient may return
  // and destroy run, so a callback must not touch run once it has released the lock.
  if (run->started.load() < kRequests) BenchStartOne(run);
  std::lock_guard<std::mutex> lock(run->mutex);
  if (error != 0 || code != 200) ++run->failed;
  if (++run->done == kRequests) run->finished.notify_all();
}

void BenchStartOne(ClientRun* run) {
  // Each caller draws a ticket. If started is 999 and two callbacks both pass the check in
  // BenchOnAnswer, one draws 999 and sends, the other draws 1000 and returns.
  if (run->started.fetch_add(1) >= kRequests) return;
  loWeibo_request_startex(nullptr, run->url.c_str(), "", kWbMethodGet, BenchOnAnswer, run, nullptr, 0, nullptr);
}

double RunClient(const std::string& url, int* failed) {
  ClientRun run;
  run.url = url;
  loWeibo_start_transfer_threads();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kInFlight; ++i) BenchStartOne(&run);
  std::unique_lock<std::mutex> lock(run.mutex);
  // The predicate covers answers that all arrive before the wait begins, as well as spurious
  // wakeups.
  run.finished.wait(lock, [&run] { return run.done == kRequests; });
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *failed = run.failed;
  return kRequests / s;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  BenchServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bench";
  // The best of three rounds counts for each side, so a round slowed by other load on the machine
  // does not decide the ratio.
  double bestCurl = 0;
  double bestClient = 0;
  int failed = 0;
  for (int round = 0; round < 3; ++round) {
    bestCurl = std::max(bestCurl, RunCurlMulti(url));
    int f = 0;
    bestClient = std::max(bestClient, RunClient(url, &f));
    failed += f;
  }
  loWeibo_stop_transfer_threads();
  std::printf("libcurl multi alone:     %8.0f requests/s\n", bestCurl);
  std::printf("loWeibo_request_startex: %8.0f requests/s\n", bestClient);
  if (failed) zurtest::bench::CaseFailed("some requests failed");
  // The two best rates may come from different rounds. Rates of 20,000 and 15,000 give 0.75; a
  // libcurl rate of 0 gives 0 instead of a division by zero.
  zurtest::bench::CheckRatio("loWeibo_request_startex / libcurl multi alone", bestCurl > 0 ? bestClient / bestCurl : 0, 0.7);
  return zurtest::bench::ExitCode();
}
