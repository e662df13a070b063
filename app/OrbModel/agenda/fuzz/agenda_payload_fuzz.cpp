// What the scheduled-meeting list reads of the platform's payloads: list
// pages and their end, pushed notification lists, notification look-ups,
// the older list's rooms and short meetings, and the text answers (deadline,
// share link), from boxes of any size and content (the first byte picks the
// event, the rest are its bytes). The agenda queue runs by hand after each
// input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' dispatch queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace agendapayloadfuzz {

std::shared_ptr<orb::MeetingAgendaModel>* g_model = nullptr;

void Put(mtc::platform::UserInfo& info, const char* key, const uint8_t* data, size_t size) {
  info.set(key, mtc::platform::Box::copy(data, size, "?"));
}

mtc::platform::Notification Note(const char* name, std::shared_ptr<mtc::platform::UserInfo> info) {
  return mtc::platform::Notification{name, std::move(info)};
}

// The success record, then the body under `key`.
mtc::platform::Notification Result(const char* name, const char* key, const uint8_t* data, size_t size,
                                   uint32_t errorId) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  error.dwErrorid = errorId;
  Put(*info, "TRestErrorInfo_Api", reinterpret_cast<const uint8_t*>(&error), sizeof error);
  Put(*info, key, data, size);
  return Note(name, std::move(info));
}

}  // namespace agendapayloadfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  orb::OrbModel::setServerTime(1772503200);
  agendapayloadfuzz::g_model =
      new std::shared_ptr<orb::MeetingAgendaModel>(orb::MeetingAgendaModel::create());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using agendapayloadfuzz::Result;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 8;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  orb::MeetingAgendaModel& model = **agendapayloadfuzz::g_model;
  switch (kind) {
    case 0:  // a page while the first phase runs
      model.setRestGetState(orb::MeetingAgendaModel::kRestRequested);
      model.restGetMeetingsListResponse(Result("4170", "TMTMeetingsList_Api", body, n, 1000));
      break;
    case 1:  // a page, then the end of the second phase (clash detection)
      model.setRestGetState(orb::MeetingAgendaModel::kRestBooked);
      model.restGetMeetingsListResponse(Result("4170", "TMTMeetingsList_Api", body, n, 1000));
      model.restGetMeetingsListFinish(agendapayloadfuzz::Note("4171", nullptr));
      break;
    case 2: {
      auto info = std::make_shared<mtc::platform::UserInfo>();
      agendapayloadfuzz::Put(*info, "TMTCometdMessageList_Api", body, n);
      model.getCometdMessageNotify(agendapayloadfuzz::Note("4103", std::move(info)));
      break;
    }
    case 3: {  // a look-up: its head, then the content of whatever type it names
      const size_t head = std::min(n, sizeof(TGetNotifyById_Api));
      auto info = std::make_shared<mtc::platform::UserInfo>();
      agendapayloadfuzz::Put(*info, "TGetNotifyById_Api", body, head);
      for (const char* key : {"TMTContentUpdateMeeting_Api", "TMTContentOutMeeting_Api", "TMTContentStartMeeting_Api"}) {
        agendapayloadfuzz::Put(*info, key, body + head, n - head);
      }
      model.restGetNotifyByIdResponse(agendapayloadfuzz::Note("4057", std::move(info)));
      break;
    }
    case 4: {
      auto info = std::make_shared<mtc::platform::UserInfo>();
      agendapayloadfuzz::Put(*info, "TMTShortMeetings_Api", body, n);
      model.restGetShortMeeting(agendapayloadfuzz::Note("4079", std::move(info)));
      model.restGetMeetingListFinish(agendapayloadfuzz::Note("4082", nullptr));
      break;
    }
    case 5: {
      auto info = std::make_shared<mtc::platform::UserInfo>();
      agendapayloadfuzz::Put(*info, "TMTShortRooms_Api", body, n);
      model.restGetMeetingShortRoom(agendapayloadfuzz::Note("4073", std::move(info)));
      break;
    }
    case 6:
      model.setDeadLineTime("");
      model.restGetMeetingDeadLine(Result("4054", "DeadLine", body, n, 1000));
      model.changeQueryMeetingAgendaState();
      break;
    default: {
      auto agenda = std::make_shared<orb::MeetingAgendaData>();
      orb::OrbModel::setLoginPlatformApiSuccess(true);
      model.getShareConfLinkStringBySelectAgenda(agenda);
      orb::OrbModel::setLoginPlatformApiSuccess(false);
      model.getShareConfLinkResponse(Result("4159", "StringStruct", body, n, 1000));
      (void)agenda->shareConfLinkStringText().size();
      break;
    }
  }
  (void)mtc::platform::DispatchQueue::drainAll();
  for (const auto& a : model.meetingAgendaListArray()) (void)a->startTimeText().size();
  if (model.participantCount() > 512) model.removeAllAgendaArray();
  if (model.meetingRoomDictionary().size() > 512) model.removeAllData();
  return 0;
}
