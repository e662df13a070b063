// The room records the IM service sends as the room list model reads them:
// a persistent-room batch, the end of the batches, an enter result (entered
// or not), a screen result, the screened list and the service's restart,
// each delivered to a real model through its registered observers.
//
// Input: byte 0 chooses the event (modulo 7), the rest is its record (cut
// or zero-filled to the record's size).
//
// Checked: a room id is listed once and a screened id held once, a batch
// adds at most the 40 rooms its record holds and a screened list at most
// its 32 ids, whatever the counts and texts say (the sanitizers see every
// read of the records and of the names' pinyin).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/chat/chatroomsmodel.h"
#include "zurtest/task_stack.h"

// The model's handlers run on its queue (a thread of the platform's
// dispatch queues).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

std::shared_ptr<orb::ChatroomsModel> g_model;
size_t g_inputs = 0;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Event {
  uint32_t id;
  const char* record;  // null: the common record alone
  size_t size;
};
const Event kEvents[] = {
    {5129, "TPersistentChatroomList_Api", sizeof(TPersistentChatroomList_Api)},
    {5130, nullptr, 0},
    {5095, "TImMultiChatCreateInfo_Api", sizeof(TImMultiChatCreateInfo_Api)},
    {5096, "TPersistentChatroomItem_Api", sizeof(TPersistentChatroomItem_Api)},
    {5142, "TImScreenChatroom_Api", sizeof(TImScreenChatroom_Api)},
    {5143, "TImScreenedChatrooms_Api", sizeof(TImScreenedChatrooms_Api)},
    {5122, nullptr, 0},
};

template <class T>
bool Unique(const std::vector<T>& list) {
  std::set<T> seen(list.begin(), list.end());
  return seen.size() == list.size();
}

std::vector<std::string> ListedIds() {
  std::vector<std::string> ids;
  for (const auto& room : g_model->chatroomsArray()) ids.push_back(room->roomId.value_or(""));
  return ids;
}

void WaitIdle() {
  // The handler, the batch's reading on the persistent queue, its applying.
  Check(g_model->waitIdle());
  Check(orb::ChatroomsModel::persistentChatroomsQueue()->waitIdle());
  Check(g_model->waitIdle());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_model = orb::ChatroomsModel::create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_model == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 1) return 0;
  // A fresh list now and then, so that the list stays small.
  if (++g_inputs % 64 == 0) {
    mtc::platform::NotificationCenter::defaultCenter().post("ImLogout");
    WaitIdle();
  }
  const Event& event = kEvents[data[0] % (sizeof kEvents / sizeof kEvents[0])];
  auto info = std::make_shared<mtc::platform::UserInfo>();
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  info->set("TImComm_Api", mtc::platform::Box::of(comm, "{TImComm_Api=}"));
  if (event.record != nullptr) {
    std::vector<uint8_t> record(event.size, 0);
    std::memcpy(record.data(), data + 1, std::min(size - 1, event.size));
    info->set(event.record, mtc::platform::Box::copy(record.data(), record.size(), event.record));
  }
  const size_t listedBefore = g_model->chatroomsArray().size();
  const size_t screenedBefore = g_model->screenedChatroomsArray().size();
  mtc::platform::NotificationCenter::defaultCenter().post(std::to_string(event.id), info);
  WaitIdle();

  const std::vector<std::string> ids = ListedIds();
  const std::vector<std::string> screened = g_model->screenedChatroomsArray();
  Check(Unique(ids));
  Check(Unique(screened));
  if (event.id == 5129) Check(ids.size() <= listedBefore + 40);
  if (event.id == 5143) Check(screened.size() <= screenedBefore + 32);
  if (event.id != 5129) Check(ids.size() <= listedBefore);
  return 0;
}
