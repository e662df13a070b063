// The board and operator notices as a peer's bytes reach the data-meeting
// model: the first byte picks the event, the rest are its structs' bytes as
// the adapter boxes them (cut or zero-filled to each struct's size). The
// board list, the current board, the operator lists, the element queue's
// notices and the results go through their handlers; after each input the
// snapshots are read and checked (every board record there, at most the
// list's 65 boards from a full list).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wbfuzz_fixture.h"
#include "zurtest/task_stack.h"
#include "zurtest/temp_dir.h"

// The handlers run on the adapter's queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace boardnoticesfuzz {

struct Notice {
  uint32_t event;
  std::vector<std::pair<const char*, size_t>> records;  // the structs, in the order their bytes are taken
};

#define BNF_S(T) \
  std::pair<const char*, size_t> { #T, sizeof(T) }
const std::vector<Notice>& Notices() {
  static const std::vector<Notice> table = {
      {8045, {BNF_S(TDCSResult_Api)}},
      {8048, {BNF_S(TDCSBoardResult_Api)}},
      {8049, {BNF_S(TDCSBoardResult_Api)}},
      {8051, {BNF_S(TDCSResult_Api), BNF_S(TDCSGetAllBoard_Api)}},
      {8062, {BNF_S(TDCSBoardInfo_Api)}},
      {8063, {BNF_S(TDCSDelWhiteBoardInfo_Api)}},
      {8064, {BNF_S(TDCSDelWhiteBoardInfo_Api)}},
      {8111, {BNF_S(TDCSBoardInfo_Api)}},
      {8112, {BNF_S(TDCSUserInfos_Api)}},
      {8113, {BNF_S(TDCSUserInfos_Api)}},
      {8114, {BNF_S(TDCSBoardInfo_Api)}},
      {8122, {BNF_S(TDCSFileLoadResult_Api)}},
      {8123, {BNF_S(TDcsCacheElementParseResult_Api)}},
      {8124, {BNF_S(TDcsCacheElementParseResult_Api)}},
      {8125, {BNF_S(TDCSUserInfo_Api)}},
  };
  return table;
}
#undef BNF_S

std::shared_ptr<orb::DataMeetingModel>* g_model = nullptr;
size_t g_inputs = 0;

void Open() {
  orb::DataMeetingModel& model = **g_model;
  model.clearModel();
  model.initMeetingModel();
}

}  // namespace boardnoticesfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  static const zurtest::TempDir home("boardnoticesfuzz");  // removed at exit
  wbfuzz::SetHome(home.path());
  wbfuzz::SignInToMeeting();
  orb::DataMeetingModel::Deps deps;
  deps.forwarders = std::make_shared<wbfuzz::NullForwarders>();
  deps.newUuid = [] { return std::string("00000000-0000-4000-8000-000000000001"); };
  boardnoticesfuzz::g_model = new std::shared_ptr<orb::DataMeetingModel>(orb::DataMeetingModel::create(deps));
  boardnoticesfuzz::Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace boardnoticesfuzz;
  if (size < 1) return 0;
  if (g_model == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (++g_inputs % 512 == 0) Open();
  const Notice& notice = Notices()[data[0] % Notices().size()];
  const uint8_t* body = data + 1;
  size_t left = size - 1;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  for (const auto& [key, width] : notice.records) {
    // The struct as the adapter boxes it: the delivered bytes, the rest zero (the largest on the heap).
    std::vector<uint8_t> bytes(width, 0);
    const size_t take = std::min(left, width);
    if (take > 0) std::memcpy(bytes.data(), body, take);
    body += take;
    left -= take;
    info->set(key, mtc::platform::Box::copy(bytes.data(), bytes.size(), ""));
  }
  wbfuzz::Post(notice.event, std::move(info));
  (void)mtc::platform::DispatchQueue::drainAll();
  orb::DataMeetingModel& model = **g_model;
  for (const orb::BoardPtr& b : model.boardsArray())
    if (!b) std::abort();
  (void)model.currentBoardData();
  (void)model.currentPageOperationArray();
  (void)model.isDownloadElement();
  return 0;
}
