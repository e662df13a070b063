// The real worker driven from a test: a runner for functions on the worker's
// thread, a recorder of what the worker did (events for the client
// application, callback notifications, stanzas caught at the pump, log
// lines) and the stage that puts the worker up and takes it down.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/xmlelement.h"

namespace worker_fixture {

// The real-time bound of every wait on the worker.
inline constexpr std::chrono::seconds kWithin{10};

struct Note {
  uint32_t id;
  std::vector<uint8_t> data;
};

// An event for the client application with its 4-byte sub-code (all bits set
// when it came without one).
struct Event {
  uint16_t id;
  uint32_t subcode;
};

// The notifications, stanzas sent and log lines (any thread).
struct Log {
  std::mutex m;
  std::condition_variable cv;
  std::vector<Note> notes;
  std::vector<std::string> sent;
  std::vector<std::string> logs;

  template <class F>
  void Add(F f) {
    std::lock_guard<std::mutex> lock(m);
    f();
    cv.notify_all();
  }
  bool Wait(const std::function<bool()>& cond) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, kWithin, cond);
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(m);
    return sent;
  }
  std::vector<Note> Notes() {
    std::lock_guard<std::mutex> lock(m);
    return notes;
  }
  std::vector<Note> NotesOf(uint32_t id) {
    std::lock_guard<std::mutex> lock(m);
    std::vector<Note> out;
    for (const Note& n : notes) {
      if (n.id == id) out.push_back(n);
    }
    return out;
  }
  size_t LogsWith(const std::string& part) {
    std::lock_guard<std::mutex> lock(m);
    size_t n = 0;
    for (const std::string& line : logs) {
      if (line.find(part) != std::string::npos) ++n;
    }
    return n;
  }
};

// What the worker did, with its events as `EventT` (the event id alone, or
// an Event with its sub-code).
template <class EventT>
struct Recorder : Log {
  std::vector<EventT> events;

  void Clear() {
    std::lock_guard<std::mutex> lock(m);
    events.clear();
    notes.clear();
    sent.clear();
    logs.clear();
  }
};

// Where the notification callback and the log output write: the running
// test's recorder, or none. Other threads of the client (its application
// task, a worker of an earlier test's client) may report while a test hooks
// or unhooks it, so the pointer is read and changed under its own lock.
inline Log* g_log = nullptr;
inline std::mutex g_log_mutex;

inline void OnNote(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  if (g_log == nullptr) return;
  const auto* p = static_cast<const uint8_t*>(data);
  g_log->Add([&] { g_log->notes.push_back({id, p != nullptr ? std::vector<uint8_t>(p, p + len) : std::vector<uint8_t>()}); });
}

inline void OnLog(const char* text) {
  std::lock_guard<std::mutex> hold(g_log_mutex);
  if (g_log == nullptr) return;
  g_log->Add([&] { g_log->logs.emplace_back(text); });
}

inline void MakeEvent(uint16_t id, const void*, uint32_t, uint16_t* out) { *out = id; }

inline void MakeEvent(uint16_t id, const void* body, uint32_t len, Event* out) {
  out->id = id;
  out->subcode = 0xFFFFFFFFu;
  if (body != nullptr && len == 4) std::memcpy(&out->subcode, body, 4);
}

// The worker's event hook; `context` is the Recorder<EventT>.
template <class EventT>
void OnEvent(void* context, uint16_t event, const void* body, uint32_t len) {
  auto* recorder = static_cast<Recorder<EventT>*>(context);
  EventT e;
  MakeEvent(event, body, len, &e);
  recorder->Add([&] { recorder->events.push_back(e); });
}

// Runs functions on the worker's own thread (behind what was posted before).
class OnWorker : public talk_base::MessageHandler {
 public:
  explicit OnWorker(CXmppApp* app) : app_(app) {}
  void Run(const std::function<void()>& fn) { RunOn(app_, fn); }
  // The same on the thread of another worker (a client's, found late).
  void RunOn(CXmppApp* app, const std::function<void()>& fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    app->Post(this, 1, new talk_base::TypedMessageData<std::function<void()>>([&] {
      fn();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, kWithin, [&] { return done; }));
  }
  // Repeats `check` on the worker until it holds (real-time bound).
  bool Until(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + kWithin;
    while (std::chrono::steady_clock::now() < deadline) {
      bool ok = false;
      Run([&] { ok = check(); });
      if (ok) return true;
      std::this_thread::yield();
    }
    return false;
  }
  // Every delayed message due at `now_ms` (the manual clock's time) has run.
  bool Settled(const std::function<uint64_t()>& now_ms) {
    return Until([&] {
      const uint64_t due = app_->NextDueMs();
      return due == 0 || due > now_ms();
    });
  }
  // The worker's client ends (a lost connection), and `then` runs on the
  // worker at once, before the worker learns of it (a message reaching the
  // worker without a client ends its loop). False when the client stayed.
  bool WithoutClient(const std::function<void()>& then) {
    bool gone = false;
    Run([&] {
      if (app_->GetPump()->client() != nullptr) app_->GetPump()->client()->Abort(true);
      app_->GetPump()->RunTasks();
      gone = app_->GetPump()->client() == nullptr;
      if (gone) then();
    });
    return gone;
  }
  void OnMessage(talk_base::Message* msg) override {
    auto* data = static_cast<talk_base::TypedMessageData<std::function<void()>>*>(msg->pdata);
    data->data()();
    delete data;
    msg->pdata = nullptr;
  }

 private:
  CXmppApp* app_;
};

// A stanza as written in the stream, parsed (its namespace is the stream's).
inline std::unique_ptr<buzz::XmlElement> Parse(const std::string& text) {
  std::unique_ptr<buzz::XmlElement> wrap(buzz::XmlElement::ForStr("<w xmlns='jabber:client'>" + text + "</w>"));
  if (wrap == nullptr || wrap->FirstElement() == nullptr) return nullptr;
  return std::make_unique<buzz::XmlElement>(*wrap->FirstElement());
}

inline TJidRecord Jid(const char* node, const char* domain, const char* resource = "") {
  TJidRecord jid = {};
  CopyXmppText(node, jid.node, sizeof jid.node);
  CopyXmppText(domain, jid.domain, sizeof jid.domain);
  CopyXmppText(resource, jid.resource, sizeof jid.resource);
  return jid;
}

// The stage: the recorder in the notification callback, and a worker (not
// yet started) whose events and sent stanzas go to the recorder.
template <class EventT = uint16_t>
class WorkerStage : public ::testing::Test {
 protected:
  // The recorder, emptied, takes the notifications.
  void HookNotes() {
    recorder_.Clear();
    {
      std::lock_guard<std::mutex> hold(g_log_mutex);
      g_log = &recorder_;
    }
    saved_ = g_pfnOnMessage;
    g_pfnOnMessage = &OnNote;
  }
  void UnhookNotes() {
    g_pfnOnMessage = saved_;
    std::lock_guard<std::mutex> hold(g_log_mutex);
    g_log = nullptr;
  }
  // A new worker; `catch_sent` false lets its stanzas go to the wire.
  void NewWorker(bool catch_sent = true) {
    app_ = std::make_unique<CXmppApp>();
    app_->SetEventHook(&OnEvent<EventT>, &recorder_);
    if (catch_sent) {
      app_->GetPump()->SetSendHook([this](const std::string& text) { recorder_.Add([&] { recorder_.sent.push_back(text); }); });
    }
    worker_ = std::make_unique<OnWorker>(app_.get());
  }
  void EndWorker() {
    if (app_ != nullptr) app_->Stop();
    worker_.reset();
    app_.reset();
  }

  Recorder<EventT> recorder_;
  PfnOnMessage saved_ = nullptr;
  std::unique_ptr<CXmppApp> app_;
  std::unique_ptr<OnWorker> worker_;
};

}  // namespace worker_fixture
