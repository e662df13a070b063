// Test support for the readers of the server's messages.

#include "readers_capture.h"

#include <condition_variable>
#include <mutex>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "dcsadp_readers.h"

namespace readerstest {
namespace {

// Gathers what the adapter reports through its result callback in one heap list, and feeds server
// texts into the adapter. The constructor creates the list and then installs the callback; the
// destructor takes the callback away and then frees the list. In between, each call is copied and
// appended under the mutex, which wakes the waiters, and the reading methods copy out under the
// same mutex. The list is global because the callback gets no context pointer.
std::mutex g_readerCaptureMutex;
std::condition_variable g_readerCaptureWake;
// Null while no capture lives. The callback tests for that, the capture's methods do not, so they
// need a live capture.
std::vector<ReaderCall>* g_readerCaptureCalls = nullptr;

void ReaderCaptureCallback(uint32_t type, const void* record, uint32_t length, const void* extra,
                           uint32_t extraLength) {
  // The bytes are copied before the lock is taken, so the mutex is held only for the push.
  ReaderCall call;
  call.type = type;
  if (record != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    call.record.assign(bytes, bytes + length);
  }
  // Kept beside the bytes because a null extra and an extra of length zero both leave an empty
  // vector.
  call.extraNull = extra == nullptr;
  if (extra != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(extra);
    call.extra.assign(bytes, bytes + extraLength);
  } else if (extraLength != 0) {
    // Null with length 4, say, gives four zero bytes, so a comparison with an empty extra fails.
    call.extra.resize(extraLength);  // a length without a record: seen as bytes
  }
  {
    std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
    if (g_readerCaptureCalls != nullptr) g_readerCaptureCalls->push_back(std::move(call));
  }
  g_readerCaptureWake.notify_all();
}

}  // namespace

ReaderCapture::ReaderCapture() {
  {
    std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
    g_readerCaptureCalls = new std::vector<ReaderCall>();
  }
  // Installed only once the list exists; a call arriving earlier would be dropped.
  DcsAdp::SetResultCallback(&ReaderCaptureCallback);
}

ReaderCapture::~ReaderCapture() {
  // Uninstalled before the list goes. A call already under way then finds, under the mutex, either
  // the list or null.
  DcsAdp::SetResultCallback(nullptr);
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  delete g_readerCaptureCalls;
  g_readerCaptureCalls = nullptr;
}

PfDcsAdpCallBack ReaderCapture::Callback() { return &ReaderCaptureCallback; }

std::vector<ReaderCall> ReaderCapture::Take() {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  std::vector<ReaderCall> calls;
  // The swap leaves an empty list in place, so indexes for `from` start again at 0.
  calls.swap(*g_readerCaptureCalls);
  return calls;
}

std::vector<ReaderCall> ReaderCapture::Calls() const {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  return *g_readerCaptureCalls;
}

std::vector<ReaderCall> ReaderCapture::Of(uint32_t type) const {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  std::vector<ReaderCall> calls;
  for (const ReaderCall& call : *g_readerCaptureCalls) {
    if (call.type == type) calls.push_back(call);
  }
  return calls;
}

size_t ReaderCapture::Size() const {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  return g_readerCaptureCalls->size();
}

size_t ReaderCapture::Count(uint32_t type) const {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  size_t n = 0;
  for (const ReaderCall& call : *g_readerCaptureCalls) n += call.type == type ? 1 : 0;
  return n;
}

void ReaderCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  g_readerCaptureCalls->clear();
}

std::optional<ReaderCall> ReaderCapture::WaitFor(const std::function<bool(const ReaderCall&)>& match, size_t from,
                                                 std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(g_readerCaptureMutex);
  std::optional<ReaderCall> found;
  // The predicate runs once before any waiting, so a call already recorded is found at once. It
  // runs with the mutex held: `match` must not call the capture's methods, or it deadlocks.
  g_readerCaptureWake.wait_for(lock, limit, [&] {
    for (size_t i = from; i < g_readerCaptureCalls->size(); ++i) {
      if (match((*g_readerCaptureCalls)[i])) {
        found = (*g_readerCaptureCalls)[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<ReaderCall> ReaderCapture::Wait(uint32_t type, size_t from, std::chrono::milliseconds limit) const {
  return WaitFor([type](const ReaderCall& call) { return call.type == type; }, from, limit);
}

bool ReaderCapture::WaitConnected(uint32_t type, size_t from, std::chrono::milliseconds limit) const {
  return WaitFor(
             [type](const ReaderCall& call) {
               // The size is tested first, and a result without success does not end the wait.
               return call.type == type && call.record.size() == sizeof(TDcsAdpConnectResult) &&
                      ConnectOf(call).m_bSuccess == 1;
             },
             from, limit)
      .has_value();
}

bool FeedServerText(const std::string& text) {
  Json::Value root;
  if (!DcsJsonParse(text.data(), text.size(), &root)) return false;
  MtDcsCallBackMsgHandle(DcsJsonText(root, "msgtype"), root);
  return true;
}

void FeedServerTextEvent(const std::string& text) {
  // A std::string would have a NUL after its last character; this copy ends with the text. It
  // lives only until this function returns.
  const std::vector<char> bytes(text.begin(), text.end());
  TWsCallbackMsg msg;
  msg.dwEvent = emWsEventData;
  msg.pData = bytes.empty() ? nullptr : bytes.data();
  msg.dwLen = static_cast<uint32_t>(bytes.size());
  MtDcsCallBack(msg);
}

::testing::AssertionResult SameBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << ", expected " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure() << "first difference at byte " << i << ": "
                                           << static_cast<int>(got[i]) << " ('" << static_cast<char>(got[i])
                                           << "'), expected " << static_cast<int>(want[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace readerstest
