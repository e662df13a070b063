// The virtual-room and operations answers (JSON, or the platform's XML error
// document) through VConfApiCallBack_ and ApiCallBack_Operation: every
// request kind of the two callbacks, with any status, body and header block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "answer_input.h"
#include "mtmsg/msgnames.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the web-API client's
// network thread runs the callbacks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

struct TVconfFuzzKind {
  const char* event;
  loWeibo_response_fn callback;
};

const TVconfFuzzKind kVconfFuzzKinds[] = {
    {ev::Ev_MT_RestCreateVirtualConf_Req, &VConfApiCallBack_},
    {ev::Ev_MT_RestGetVConfDetailInfo_Req, &VConfApiCallBack_},
    {ev::Ev_MT_RestGetVConfResource_Req, &VConfApiCallBack_},
    {ev::Ev_MT_RestGetVConfList_Req, &VConfApiCallBack_},
    {ev::Ev_MT_RestUploadFile_Req, &ApiCallBack_Operation},
    {ev::Ev_MT_CreateTerminalFeedback_Req, &ApiCallBack_Operation},
};
// Statuses of both families: the room API's success is 200, the operations API's 201.
constexpr uint32_t kVconfFuzzStatus[] = {200, 201, 0, 401, 500, 404, 200, 201};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  answerfuzz::SetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const TVconfFuzzKind& kind = kVconfFuzzKinds[data[0] % std::size(kVconfFuzzKinds)];
  const uint32_t status = kVconfFuzzStatus[data[1] % std::size(kVconfFuzzStatus)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = rest.find(answerfuzz::kAnswerFuzzSeparator);
  const std::string_view body = rest.substr(0, cut);
  const std::string_view header =
      cut == std::string_view::npos ? std::string_view() : rest.substr(cut + answerfuzz::kAnswerFuzzSeparator.size());
  RestForgetSession();
  auto* param = new TRestCallbackParam;
  param->strEventId = kind.event;
  param->emApiType = kind.callback == &ApiCallBack_Operation ? 1 : 3;
  param->ptRoute = new TRestRouteEntry[kRestRouteEntries]();
  std::strcpy(param->ptRoute[0], kRestFeedSession);
  std::strcpy(param->ptRoute[1], kRestFeedHop);
  param->wRouteNum = 2;
  if (kind.callback == &ApiCallBack_Operation && data[0] % 2 == 0) {
    param->pUserData = RestNewUserArray("feedback text", 14);
    param->emUserDataKind = ERestUserDataKind::kArray;
  }
  // Copies exactly as long as the answer: a read past the end is one past the allocation.
  const std::unique_ptr<char[]> bodyCopy(new char[body.size() + (body.empty() ? 1 : 0)]);
  const std::unique_ptr<char[]> headerCopy(new char[header.size() + (header.empty() ? 1 : 0)]);
  if (!body.empty()) std::memcpy(bodyCopy.get(), body.data(), body.size());
  if (!header.empty()) std::memcpy(headerCopy.get(), header.data(), header.size());
  kind.callback(nullptr, status == 0 ? 7 : 0, status, bodyCopy.get(), static_cast<uint32_t>(body.size()),
                headerCopy.get(), static_cast<uint32_t>(header.size()), param);
  return 0;
}
