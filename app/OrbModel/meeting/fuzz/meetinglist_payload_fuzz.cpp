// What the meeting list reads of the adapters' payloads: the platform's
// list entries through the record fills, and the call's link state and
// reasons through the list model's handlers, from boxes of any size and
// content (the first byte picks the record, the rest are its bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' dispatch queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

std::shared_ptr<orb::MeetingListModel>* g_list = nullptr;

template <class T>
void Fill(const uint8_t* data, size_t size) {
  auto record = std::make_unique<T>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(T));
  std::memcpy(static_cast<void*>(record.get()), data, size < sizeof(T) ? size : sizeof(T));
  orb::MeetingData d;
  orb::fillMeetingData(*record, d);
  (*g_list)->addMeetingData(std::make_shared<orb::MeetingData>());
  (void)d.nameText().size();
}

mtc::platform::Notification Note(const char* key, const uint8_t* data, size_t size) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set(key, mtc::platform::Box::copy(data, size, "?"));
  return mtc::platform::Notification{"fuzz", std::move(info)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_list = new std::shared_ptr<orb::MeetingListModel>(orb::MeetingListModel::create());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 8;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  orb::MeetingListModel& list = **g_list;
  switch (kind) {
    case 0: Fill<TMTInstantConfElement_Api>(body, n); break;
    case 1: Fill<TMTConferenceElement_Api>(body, n); break;
    case 2: Fill<TMTVConfInfo_Api>(body, n); break;
    case 3: list.confCallingNotify(Note("TMtCallLinkSate_Api", body, n)); break;
    case 4: list.confInComing(Note("TMtCallLinkSate_Api", body, n)); break;
    case 5: list.multiConfEndedNotify(Note("EmMtCallDisReason_Api", body, n)); break;
    case 6: list.confCanceled(Note("EmMtCallDisReason_Api", body, n)); break;
    default: {
      auto info = std::make_shared<mtc::platform::UserInfo>();
      info->set("EmMtConfDetailErr_Api", mtc::platform::Box::copy(body, n < 4 ? n : 4, "i"));
      if (n > 4) info->set("TMtConfDetailInfo_Api", mtc::platform::Box::copy(body + 4, n - 4, "?"));
      list.getConfDetailInfoNotify(mtc::platform::Notification{"2046", std::move(info)});
      break;
    }
  }
  list.getListResultFromSearchString(std::string(reinterpret_cast<const char*>(body), n < 16 ? n : 16));
  if (list.meetingListArray().size() > 64) list.removeAllMeetings();
  return 0;
}
