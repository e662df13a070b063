// Requests the stack refuses or cannot send: each gets exactly one callback,
// on the request task, with an error code and HTTP status 0.

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "httpstack/httpstack.h"
#include "httpstack_internal.h"
#include "request_fixture.h"

namespace {

using httpstacktest::CallbackRecorder;

// A request refused for a bad argument; the task answers requests in order,
// so once this one is answered every request posted before it has been too.
void PostMarker(THttpStack* stack, CallbackRecorder* recorder) {
  HttpStack_PostRequest(stack, nullptr, "", kHttpStackGet, &CallbackRecorder::OnDone, recorder->user(), nullptr, 0,
                        0);
}

TEST(HttpStackRequest, RefusesUrlOrFormOver512CharactersWithOneCallback) {
  THttpStack* stack = httpstacktest::StartedStack();
  // Nothing listens here; a refused request never gets that far.
  const std::string base = "http://127.0.0.1:9/upload?";
  const std::string url513 = base + std::string(kHttpStackMaxUrlLen + 1 - base.size(), 'u');
  ASSERT_EQ(url513.size(), 513u);
  const std::string form513 = "a=" + std::string(kHttpStackMaxFormLen + 1 - 2, 'f');

  CallbackRecorder longUrl;
  CallbackRecorder longForm;
  HttpStack_PostRequest(stack, url513.c_str(), "", kHttpStackGet, &CallbackRecorder::OnDone, longUrl.user(), nullptr,
                        0, 0);
  HttpStack_PostRequest(stack, "http://127.0.0.1:9/upload", form513.c_str(), kHttpStackPost,
                        &CallbackRecorder::OnDone, longForm.user(), nullptr, 0, 1);
  CallbackRecorder marker;
  PostMarker(stack, &marker);
  ASSERT_TRUE(marker.WaitFor(1));

  for (CallbackRecorder* recorder : {&longUrl, &longForm}) {
    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, kHttpStackErrTooLong);
    EXPECT_EQ(calls[0].status, 0);
    EXPECT_EQ(calls[0].bodyLen, 0u);
    EXPECT_EQ(calls[0].thread, "HttpRequestProc");
  }
}

TEST(HttpStackRequest, RefusesBadArgumentsOnTheTask) {
  THttpStack* stack = httpstacktest::StartedStack();
  THttpStackCookie cookie;
  ASSERT_EQ(HttpStack_FillCookie(&cookie, "/", "a", "b"), 0);
  const struct {
    const char* what;
    const char* url;
    int method;
    const THttpStackCookie* cookies;
    uint32_t cookieCount;
    int upload;
  } cases[] = {
      {"no URL", nullptr, kHttpStackGet, nullptr, 0, 0},
      {"empty URL", "", kHttpStackPost, nullptr, 0, 0},
      {"unknown method", "http://127.0.0.1:9/", 2, nullptr, 0, 0},
      {"upload with GET", "http://127.0.0.1:9/", kHttpStackGet, nullptr, 0, 1},
      {"unknown upload flag", "http://127.0.0.1:9/", kHttpStackPost, nullptr, 0, 7},
      {"cookie count without entries", "http://127.0.0.1:9/", kHttpStackGet, nullptr, 2, 0},
  };
  for (const auto& c : cases) {
    CallbackRecorder recorder;
    HttpStack_PostRequest(stack, c.url, "", c.method, &CallbackRecorder::OnDone, recorder.user(), c.cookies,
                          c.cookieCount, c.upload);
    CallbackRecorder marker;
    PostMarker(stack, &marker);
    ASSERT_TRUE(marker.WaitFor(1)) << c.what;
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].code, kHttpStackErrBadArgument) << c.what;
    EXPECT_EQ(calls[0].status, 0) << c.what;
    EXPECT_EQ(calls[0].thread, "HttpRequestProc") << c.what;
  }
}

TEST(HttpStackRequest, UploadOfAMissingFileFailsWithoutSending) {
  THttpStack* stack = httpstacktest::StartedStack();
  char form[256] = "";
  ASSERT_EQ(HttpStack_AppendParam(stack, form, sizeof form, "file", "/nonexistent/httpstack/no.log", 1), 0);
  CallbackRecorder recorder;
  HttpStack_PostRequest(stack, "http://127.0.0.1:9/upload", form, kHttpStackPost, &CallbackRecorder::OnDone,
                        recorder.user(), nullptr, 0, 1);
  ASSERT_TRUE(recorder.WaitFor(1));
  CallbackRecorder marker;
  PostMarker(stack, &marker);
  ASSERT_TRUE(marker.WaitFor(1));
  const auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, kHttpStackErrFile);
  EXPECT_EQ(calls[0].status, 0);

  // A broken escape in an upload form is refused the same way.
  CallbackRecorder broken;
  HttpStack_PostRequest(stack, "http://127.0.0.1:9/upload", "file=%zz", kHttpStackPost, &CallbackRecorder::OnDone,
                        broken.user(), nullptr, 0, 1);
  ASSERT_TRUE(broken.WaitFor(1));
  EXPECT_EQ(broken.calls()[0].code, kHttpStackErrBadArgument);
}

// Holds the request task inside a callback until released.
struct TaskGate {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;

  static void Hold(int, int, const char*, uint32_t, uint32_t, uint32_t, void* user) {
    auto* gate = static_cast<TaskGate*>(user);
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->entered = true;
    gate->cv.notify_all();
    gate->cv.wait_for(lock, std::chrono::seconds(120), [gate] { return gate->released; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(60), [this] { return entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu);
    released = true;
    cv.notify_all();
  }
};

TEST(HttpStackRequest, AFullMailboxAnswersAtOnceAndEveryRequestExactlyOnce) {
  THttpStack* stack = httpstacktest::StartedStack();
  TaskGate gate;
  HttpStack_PostRequest(stack, nullptr, "", kHttpStackGet, &TaskGate::Hold, &gate, nullptr, 0, 0);
  ASSERT_TRUE(gate.WaitEntered());

  // With the task held, posts fill the mailbox; the first one that finds no
  // room within the post time-out (shortened here) is answered on this thread.
  httpstack::SetPostTimeoutForTest(20);
  CallbackRecorder recorder;
  const std::string self = [] {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name);
  }();
  constexpr size_t kMostPosts = 200000;
  size_t posted = 0;
  while (posted < kMostPosts) {
    HttpStack_PostRequest(stack, nullptr, "", kHttpStackGet, &CallbackRecorder::OnDone, recorder.user(), nullptr, 0,
                          0);
    ++posted;
    const auto calls = recorder.calls();
    if (!calls.empty()) break;
  }
  gate.Release();
  httpstack::SetPostTimeoutForTest(kHttpStackPostTimeoutMs);
  ASSERT_LT(posted, kMostPosts) << "the mailbox never filled";
  ASSERT_TRUE(recorder.WaitFor(posted));
  CallbackRecorder marker;
  PostMarker(stack, &marker);
  ASSERT_TRUE(marker.WaitFor(1));

  const auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), posted);
  EXPECT_EQ(calls[0].code, kHttpStackErrNotQueued);
  EXPECT_EQ(calls[0].thread, self);
  for (size_t i = 1; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].code, kHttpStackErrBadArgument) << i;
    ASSERT_EQ(calls[i].thread, "HttpRequestProc") << i;
  }
}

TEST(HttpStackRequest, InstanceIsOneHandleForEveryThread) {
  THttpStack* first = HttpStack_Instance();
  THttpStack* seen[4] = {};
  std::vector<std::thread> threads;
  for (THttpStack*& slot : seen) threads.emplace_back([&slot] { slot = HttpStack_Instance(); });
  for (std::thread& t : threads) t.join();
  for (THttpStack* s : seen) EXPECT_EQ(s, first);
}

}  // namespace
