#include "request_fixture.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>

namespace httpstacktest {

namespace {

std::mutex g_fixture_log_mu;
std::string g_fixture_log;

void CollectLog(uint32_t /*level*/, const char* line) {
  std::lock_guard<std::mutex> lock(g_fixture_log_mu);
  g_fixture_log.append(line);
  if (g_fixture_log.empty() || g_fixture_log.back() != '\n') g_fixture_log.push_back('\n');
}

}  // namespace

void CallbackRecorder::OnDone(int code, int status, const char* body, uint32_t bodyLen, uint32_t /*reserved1*/,
                              uint32_t /*reserved2*/, void* user) {
  auto* self = static_cast<CallbackRecorder*>(user);
  Completion call;
  call.code = code;
  call.status = status;
  call.body.assign(body != nullptr ? body : "", body != nullptr ? bodyLen : 0);
  call.bodyLen = bodyLen;
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  call.thread = name;
  std::lock_guard<std::mutex> lock(self->mu_);
  self->calls_.push_back(std::move(call));
  self->cv_.notify_all();
}

bool CallbackRecorder::WaitFor(size_t n, int seconds) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return calls_.size() >= n; });
}

std::vector<Completion> CallbackRecorder::calls() {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

THttpStack* StartedStack() {
  const int mailbox = HttpStack_Start();
  EXPECT_GT(mailbox, 0);
  EXPECT_EQ(HttpStack_Start(), mailbox);  // started once
  HttpStack_SetCaFile(nullptr);
  return HttpStack_Instance();
}

LogCapture::LogCapture() {
  {
    std::lock_guard<std::mutex> lock(g_fixture_log_mu);
    g_fixture_log.clear();
  }
  HttpStack_SetLogCallback(&CollectLog);
}

LogCapture::~LogCapture() { HttpStack_SetLogCallback(nullptr); }

std::string LogCapture::Text() {
  std::lock_guard<std::mutex> lock(g_fixture_log_mu);
  return g_fixture_log;
}

}  // namespace httpstacktest
