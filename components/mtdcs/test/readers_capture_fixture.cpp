// Test support for the readers of the server's messages.

#include "readers_capture.h"

#include <mutex>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "dcsadp_readers.h"

namespace readerstest {
namespace {

std::mutex g_readerCaptureMutex;
std::vector<ReaderCall>* g_readerCaptureCalls = nullptr;

void ReaderCaptureCallback(uint32_t type, const void* record, uint32_t length, const void* extra,
                           uint32_t extraLength) {
  ReaderCall call;
  call.type = type;
  if (record != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    call.record.assign(bytes, bytes + length);
  }
  call.extraNull = extra == nullptr;
  if (extra != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(extra);
    call.extra.assign(bytes, bytes + extraLength);
  } else if (extraLength != 0) {
    call.extra.resize(extraLength);  // a length without a record: seen as bytes
  }
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  if (g_readerCaptureCalls != nullptr) g_readerCaptureCalls->push_back(std::move(call));
}

}  // namespace

ReaderCapture::ReaderCapture() {
  {
    std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
    g_readerCaptureCalls = new std::vector<ReaderCall>();
  }
  DcsAdp::SetResultCallback(&ReaderCaptureCallback);
}

ReaderCapture::~ReaderCapture() {
  DcsAdp::SetResultCallback(nullptr);
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  delete g_readerCaptureCalls;
  g_readerCaptureCalls = nullptr;
}

std::vector<ReaderCall> ReaderCapture::Take() {
  std::lock_guard<std::mutex> lock(g_readerCaptureMutex);
  std::vector<ReaderCall> calls;
  calls.swap(*g_readerCaptureCalls);
  return calls;
}

bool FeedServerText(const std::string& text) {
  Json::Value root;
  if (!DcsJsonParse(text.data(), text.size(), &root)) return false;
  MtDcsCallBackMsgHandle(DcsJsonText(root, "msgtype"), root);
  return true;
}

void FeedServerTextEvent(const std::string& text) {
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
