// The recording, data-meeting and notice events as the meeting model reads
// them: any bytes, of any length, as each event's records (the platform's
// record answers, the data conference's results and user lists, the short
// messages and the small notices).
//
// Input: byte 0 picks the event, bytes 1-2 (little-endian) the length of
// the first record's box (at most what follows), the rest is the second
// record's box when the event has two.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' posting threads; the client API's
// application's stack is the smallest of those.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace meeting_record_notices_fuzz_local {

using Handler = void (orb::MeetingModel::*)(const mtc::platform::Notification&);

struct Target {
  uint32_t event;
  const char* first;
  const char* second;  // null: one record
  Handler handler;
};
const Target kTargets[] = {
    {4138, "TRestErrorInfo_Api", "RecordId", &orb::MeetingModel::restStartRecordResult},
    {4140, "TRestErrorInfo_Api", nullptr, &orb::MeetingModel::restStopRecordResult},
    {4142, "TRestErrorInfo_Api", "TMTRecordStateInfo_Api", &orb::MeetingModel::restGetRecordStateResult},
    {4143, "TRestErrorInfo_Api", nullptr, &orb::MeetingModel::restModifyRecordStateResult},
    {4144, "TRestErrorInfo_Api", "TMTRecordList_Api", &orb::MeetingModel::restGetRecordList},
    {8116, "TDCSConnectResult_Api", nullptr, &orb::MeetingModel::dcsConnectConfResult},
    {8034, "TDCSCreateConfResult_Api", nullptr, &orb::MeetingModel::dcsJoinDataMeetingResult},
    {8038, "TDCSResult_Api", nullptr, &orb::MeetingModel::dcsQuitDataMeetingResult},
    {8057, "TDCSResult_Api", nullptr, &orb::MeetingModel::dcsReleaseConf},
    {8047, "TDCSResult_Api", "TDCSGetUserList_Api", &orb::MeetingModel::dcsGetUserListResponse},
    {8055, "TDCSUserInfo_Api", nullptr, &orb::MeetingModel::dcsUserJoinConfNotify},
    {8056, "TDCSUserInfo_Api", nullptr, &orb::MeetingModel::dcsUserQuitConfNotify},
    {8044, "TDCSResult_Api", nullptr, &orb::MeetingModel::dcsDelOperatorResponse},
    {2060, "u32", nullptr, &orb::MeetingModel::meetingWillEndNotify},
    {2065, "u32", nullptr, &orb::MeetingModel::meetingDelayNotify},
    {2037, "BOOL32", nullptr, &orb::MeetingModel::callEncryptNotify},
    {2255, "EmSrtpCryptoType_Api", nullptr, &orb::MeetingModel::getEncryptTypeResponse},
    {2272, "EmSrtpCryptoType_Api", nullptr, &orb::MeetingModel::getEncryptTypeNotify},
    {2035, "EmMtConfType_Api", nullptr, &orb::MeetingModel::confTypeNotify},
    {2114, "TShortMsg_Api", nullptr, &orb::MeetingModel::smsNotify},
    {2277, "EmMeetingType_Api", nullptr, &orb::MeetingModel::meetingTypeNotify},
    {2068, "EmMtModifyConfInfoType_Api", "BOOL32", &orb::MeetingModel::modifyConfResultNotify},
    {1137, "BOOL32", nullptr, &orb::MeetingModel::setStaticPicturNotify},
};

orb::MeetingModel* g_recordModel = nullptr;

// The meeting: its number and name, the local terminal chair, audience
// admitted, and participants the user lists and user notices can name
// (those already listed stay).
void setUpFuzzMeeting(orb::MeetingModel& model) {
  auto detail = model.meetingDetailData();
  detail->setE164(std::string("7000"));
  detail->setName(std::string("Weekly"));
  detail->setIsManager(true);
  detail->setIsbEnableAudience(true);
  for (uint32_t ter = 2; ter < 6; ++ter) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setE164(std::to_string(2000 + ter));
    m->setName("M" + std::to_string(ter));
    model.addMeetingMember(m);
  }
}

}  // namespace meeting_record_notices_fuzz_local

namespace mrnf = meeting_record_notices_fuzz_local;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Blocks for the pool and the main queue wait to be drained after each input.
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  orb::OrbModel::setIsInMeeting(true);
  mrnf::g_recordModel = new orb::MeetingModel();
  mrnf::setUpFuzzMeeting(*mrnf::g_recordModel);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const mrnf::Target& t = mrnf::kTargets[data[0] % std::size(mrnf::kTargets)];
  const size_t firstLength = std::min<size_t>(size_t(data[1]) | (size_t(data[2]) << 8), size - 3);
  const uint8_t* first = data + 3;
  const uint8_t* second = first + firstLength;
  const size_t secondLength = size - 3 - firstLength;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set(t.first, mtc::platform::Box::copy(first, firstLength, t.first));
  if (t.second != nullptr) info->set(t.second, mtc::platform::Box::copy(second, secondLength, t.second));
  const mtc::platform::Notification note{std::to_string(t.event), info};
  (mrnf::g_recordModel->*t.handler)(note);
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  if (mrnf::g_recordModel->meetingHistoryArray().size() > 4096) mrnf::g_recordModel->clearMeetingModel();
  // Audience notices take composed members off the list: the meeting as it
  // was for the next input.
  mrnf::setUpFuzzMeeting(*mrnf::g_recordModel);
  return 0;
}
