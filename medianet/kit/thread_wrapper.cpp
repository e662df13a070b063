#include "kit/thread_wrapper.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kit_thread_wrapper {

std::atomic<unsigned int> g_next_thread_number{1};

class PosixThread final : public webrtc::ThreadWrapper {
 public:
  PosixThread(webrtc::ThreadRunFunction func, void* obj, webrtc::ThreadPriority prio, const char* name)
      : func_(func), obj_(obj), prio_(prio), name_(name ? name : "") {
    if (name_.size() > static_cast<size_t>(kThreadMaxNameLength)) name_.resize(kThreadMaxNameLength);
  }

  ~PosixThread() override {
    if (thread_.joinable()) {
      alive_ = false;
      if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
      } else {
        thread_.join();
      }
    }
  }

  void SetNotAlive() override { alive_ = false; }

  bool Start(unsigned int& id) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (started_) return false;
    alive_ = true;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      alive_ = false;
      return false;
    }
    started_ = true;
    id = g_next_thread_number.fetch_add(1);
    return true;
  }

  bool Stop() override {
    std::lock_guard<std::mutex> hold(mutex_);
    alive_ = false;
    if (!thread_.joinable()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    thread_.join();
    return true;
  }

 private:
  void Run() {
    if (!name_.empty()) pthread_setname_np(pthread_self(), name_.c_str());
    (void)prio_;  // see ThreadPriority
    while (alive_.load() && func_(obj_)) {
    }
    alive_ = false;
  }

  webrtc::ThreadRunFunction func_;
  void* obj_;
  webrtc::ThreadPriority prio_;
  std::string name_;
  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> alive_{false};
  bool started_ = false;
};

}  // namespace kit_thread_wrapper

namespace webrtc {

ThreadWrapper* ThreadWrapper::CreateThread(ThreadRunFunction func, void* obj, ThreadPriority prio,
                                           const char* thread_name) {
  if (func == nullptr) return nullptr;
  return new kit_thread_wrapper::PosixThread(func, obj, prio, thread_name);
}

}  // namespace webrtc
