// The chair, speaker and floor events as the meeting model reads them: any
// bytes, of any length, as the payload of an application, an answer, an
// audio-status list, a failed invitation or a drawing-right application.
//
// Input: byte 0 picks the event, byte 1 what the window does afterwards
// (answer the applications or not), the rest is the payload's box (for the
// failed invitation its last four bytes are the disconnect reason).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/meeting/meetingmodel.h"
#include "zurtest/task_stack.h"

// The adapters' queues deliver the events.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace meeting_floor_fuzz {

struct FloorTarget {
  uint32_t event;
  const char* key;
  void (orb::MeetingModel::*handler)(const mtc::platform::Notification&);
};
const FloorTarget kFloorTargets[] = {
    {2080, "TMtId_Api", &orb::MeetingModel::applyChairNotify},
    {2069, "TMtId_Api", &orb::MeetingModel::applySpeakNotify},
    {2082, "int", &orb::MeetingModel::applyChairResponse},
    {2081, "TMtId_Api", &orb::MeetingModel::releaseChairResponse},
    {2070, "TMtId_Api", &orb::MeetingModel::releaseSpeakResponse},
    {2160, "int", &orb::MeetingModel::muteNotify},
    {2161, "int", &orb::MeetingModel::quietNotify},
    {2297, "TerAudStatusList_Api", &orb::MeetingModel::getMtListAudStatusNotify},
    {2283, "BOOL32", &orb::MeetingModel::makeTerMuteNotify},
    {2063, "TMtAddr_Api", &orb::MeetingModel::chairInviteMtFailedResult},
    {8061, "TDCSUserInfo_Api", &orb::MeetingModel::dcsUserApplyOperNotify},
};

orb::MeetingModel* gFloorModel = nullptr;

}  // namespace meeting_floor_fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  using meeting_floor_fuzz::gFloorModel;
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  orb::MeetingModel::Deps deps;
  // The delayed steps at once: the refreshes end within the input.
  deps.mainAfter = [](orb::Clock::Ms, orb::MeetingModel::Task task) { task(); };
  gFloorModel = new orb::MeetingModel(std::move(deps));
  gFloorModel->setMyMeetingMemberId(TMtId_Api{1, 1});
  for (uint32_t ter = 1; ter <= 4; ++ter) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setE164(std::to_string(1000 + ter));
    if (ter % 2 == 0) m->setName("member");
    gFloorModel->addMeetingMember(m);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using meeting_floor_fuzz::gFloorModel;
  using meeting_floor_fuzz::kFloorTargets;
  if (size < 2) return 0;
  const auto& t = kFloorTargets[data[0] % (sizeof kFloorTargets / sizeof kFloorTargets[0])];
  const uint8_t action = data[1];
  const uint8_t* payload = data + 2;
  size_t bytes = size - 2;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  if (t.event == 2063 && bytes >= 4) {
    bytes -= 4;
    info->set("EmMtCallDisReason_Api", mtc::platform::Box::copy(payload + bytes, 4, "i"));
  }
  info->set(t.key, mtc::platform::Box::copy(payload, bytes, t.key));
  if (t.event == 2063) gFloorModel->meetingDetailData()->setIsManager((action & 1) != 0);
  const mtc::platform::Notification note{std::to_string(t.event), info};
  (gFloorModel->*t.handler)(note);

  // The window answers now and then.
  switch (action % 8) {
    case 1:
      gFloorModel->acceptApplyChairAtIndex(action >> 4);
      break;
    case 2:
      gFloorModel->acceptApplySpeakAtIndex(action >> 4);
      break;
    case 3:
      gFloorModel->acceptApplyCooperationWithIndexArray({uint64_t(action >> 4), 0, 200});
      break;
    case 4:
      gFloorModel->acceptAllApplyCooperation();
      break;
    case 5:
      (void)gFloorModel->getFirstMembertNameWithNotMute();
      gFloorModel->rejectApplyChair();
      gFloorModel->rejectAllApplySpeak();
      break;
    default:
      break;
  }
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  if (gFloorModel->applyCooperationMemberArray().size() > 1024) gFloorModel->rejectAllApplyCooperation();
  return 0;
}
