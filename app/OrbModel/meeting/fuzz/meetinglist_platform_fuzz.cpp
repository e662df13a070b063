// What the meeting list and the personal room settings read of the
// meeting-management and configuration adapters' payloads: the platform's
// list pages (ongoing meetings, booked meetings, virtual rooms), the current
// meeting's details and share link, the creation answers, the dynamic
// password results and the personal room's change result, from boxes of any
// size and content. The first byte picks the handler, the second the
// registration (RTC or not), the rest are the record's bytes; the answers
// that need a success carry one, so the records behind it are read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/personalroommodel.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' dispatch queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace mlplatformfuzz {

std::shared_ptr<orb::MeetingListModel>* g_list = nullptr;
std::shared_ptr<orb::PersonalMeetingRoomSettingModel>* g_room = nullptr;

std::shared_ptr<mtc::platform::UserInfo> Success() {
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  error.dwErrorid = 1000;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("TRestErrorInfo_Api", mtc::platform::Box::of(error, "TRestErrorInfo_Api"));
  return info;
}

mtc::platform::Notification With(std::shared_ptr<mtc::platform::UserInfo> info, const char* key, const uint8_t* data,
                                 size_t size) {
  info->set(key, mtc::platform::Box::copy(data, size, "?"));
  return mtc::platform::Notification{"fuzz", std::move(info)};
}

mtc::platform::Notification Alone(const char* key, const uint8_t* data, size_t size) {
  return With(std::make_shared<mtc::platform::UserInfo>(), key, data, size);
}

}  // namespace mlplatformfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  orb::MeetingListModel::Deps deps;
  deps.globalQueue = [](orb::MeetingListModel::Task task) { task(); };  // pages added at once
  deps.now = [] { return 1772704800.0; };
  mlplatformfuzz::g_list = new std::shared_ptr<orb::MeetingListModel>(orb::MeetingListModel::create(deps));
  mlplatformfuzz::g_room =
      new std::shared_ptr<orb::PersonalMeetingRoomSettingModel>(orb::PersonalMeetingRoomSettingModel::create());
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("1001");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mlplatformfuzz;
  if (size < 2) return 0;
  const uint8_t kind = data[0] % 9;
  orb::OrbModel::setRegisterProtocol((data[1] & 1) ? 2 : 1);
  const uint8_t* body = data + 2;
  const size_t n = size - 2;
  orb::MeetingListModel& list = **g_list;
  switch (kind) {
    case 0:
      list.restGetConferenceList(With(Success(), "TMTInstantConferenceList_Api", body, n));
      break;
    case 1:
      list.restGetBookConferenceList(With(Success(), "TMTBookConferenceList_Api", body, n));
      break;
    case 2: {
      TMTVConfResult_Api result;
      std::memset(&result, 0, sizeof result);
      result.bSuccess = 1;
      auto info = std::make_shared<mtc::platform::UserInfo>();
      info->set("TMTVConfResult_Api", mtc::platform::Box::of(result, "TMTVConfResult_Api"));
      list.restGetVConfListResponse(With(std::move(info), "TMTVConfList_Api", body, n));
      break;
    }
    case 3:
      list.getInstantConfInfoByIDResponse(With(Success(), "TMTInstantConferenceInfo_Api", body, n));
      break;
    case 4:
      list.getShareConfLinkResponse(With(Success(), "StringStruct", body, n));
      break;
    case 5: {
      // The error record and the ids from the input.
      const size_t head = n < sizeof(TRestErrorInfo_Api) ? n : sizeof(TRestErrorInfo_Api);
      auto info = std::make_shared<mtc::platform::UserInfo>();
      info->set("TRestErrorInfo_Api", mtc::platform::Box::copy(body, head, "?"));
      orb::OrbModel::setMeetingAgendaId("agenda-1");
      list.createConfResultResponse(With(std::move(info), "TRestConfInfo_Api", body + head, n - head));
      list.createPersonalMeetingRoomConfResponse(Alone("TRestErrorInfo_Api", body, head));
      break;
    }
    case 6:
      list.verifyDynamicPwdNotify(Alone("TMTSecDynPwdCerRet_Api", body, n));
      break;
    case 7:
      list.strongAuthEndNotify(Alone("EmMtCancelAuth_Api", body, n));
      break;
    default:
      (*g_room)->modifyPersonalMeetingRoomResultNotify(Alone("TRestErrorInfo_Api", body, n));
      break;
  }
  if (list.meetingListArray().size() > 64) list.removeAllMeetings();
  return 0;
}
