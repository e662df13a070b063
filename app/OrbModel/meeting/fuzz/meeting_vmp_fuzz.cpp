// The video-mix events as the meeting model reads them: any bytes, of any
// length, as the conference's composition, what the terminal sees, the
// custom layout's results, the view the conference orders and its custom
// layout; then now and then a window's request on the composed members.
//
// Input: byte 0 picks the event, byte 1 the meeting's state (port mode, a
// custom view running, the dual stream played, audience admitted, RTC or
// not) and now and then a request, bytes 2-3 (little-endian) the length of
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

// The conference adapter's posting queues deliver the events.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace meeting_vmp_fuzz_local {

using Handler = void (orb::MeetingModel::*)(const mtc::platform::Notification&);

struct VmpTarget {
  uint32_t event;
  const char* first;
  const char* second;  // null: one record
  Handler handler;
};
const VmpTarget kVmpTargets[] = {
    {2108, "TMtVmpParam_Api", nullptr, &orb::MeetingModel::getConfVMPResult},
    {2078, "TMTChanVidSrcList_Api", nullptr, &orb::MeetingModel::youAreSeeing_Ntf},
    {2105, "int", nullptr, &orb::MeetingModel::startCustomVMPResult_Ntf},
    {2106, "int", nullptr, &orb::MeetingModel::stopCustomVMPResult_Ntf},
    {2129, "BOOL32", "TViewTerParam_Api", &orb::MeetingModel::viewMtParamNotify},
    {2109, "TMtCustomVmpParam_Api", nullptr, &orb::MeetingModel::getCustomVMPResultNotify},
};

orb::MeetingModel* gVmpModel = nullptr;

// A played video of terminal (1, ter); the composed picture when composed.
void addVmpFuzzStream(orb::MeetingModel& model, uint32_t ter, bool composed) {
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setStreamId((composed ? "vmp-" : "cam-") + std::to_string(ter));
  video->setMcuId(1);
  video->setTerminalId(ter);
  video->setIsConfVmp(composed);
  if (composed) model.setVmpConfVideoData(video);
  model.addPlayedRtcStreamInfoData(video);
}

// The meeting: the local terminal (1, 1) with its stream, participants
// (1, 2) to (1, 5), two of them with the same number, cameras of (1, 2)
// and (1, 3) and the composed picture played. Called again after each
// input, so the lists stay small.
void setUpVmpFuzzMeeting(orb::MeetingModel& model) {
  model.clearMeetingModel();
  model.setMyMeetingMemberId(TMtId_Api{1, 1});
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setMcuId(1);
  local->setTerminalId(1);
  local->setName("me");
  model.setLocalRtcStreamData(local);
  for (uint32_t ter = 2; ter <= 5; ++ter) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(ter);
    m->setE164(std::to_string(2000 + std::min<uint32_t>(ter, 4)));
    m->setName("M" + std::to_string(ter));
    model.addMeetingMember(m);
  }
  addVmpFuzzStream(model, 2, false);
  addVmpFuzzStream(model, 3, false);
  addVmpFuzzStream(model, 200, true);
}

void setVmpFuzzState(orb::MeetingModel& model, uint8_t state) {
  auto detail = model.meetingDetailData();
  detail->setIsPortMode((state & 1) != 0);
  detail->setIsVMPViewMember((state & 2) != 0);
  detail->setIsbEnableAudience((state & 4) != 0);
  model.setIsRtcPlayAssistantStream((state & 8) != 0);
  orb::OrbModel::setRegisterProtocol((state & 16) != 0 ? 1 : 2);
}

// What the window does afterwards (the upper bits of the state byte).
void runVmpFuzzRequest(orb::MeetingModel& model, uint8_t state) {
  switch (state >> 5) {
    case 1:
      model.startCustomVMPWithIndex(int64_t(state & 3) - 1);
      break;
    case 2:
      model.getVmpMembersContactInfo();
      (void)model.selectVmpMemberByMcuId(1, 2);
      break;
    case 3:
      model.addVmpStreamDataToRtcStreamsArray();
      (void)model.getIndexByConfVmpData();
      break;
    case 4:
      (void)model.addVmpStreamDataToForceArray();
      (void)model.isExistVmpMemberInEnableAudience();
      break;
    case 5:
      model.removeConfVmpData();
      (void)model.getIndexByAllMemberListConfVmpData();
      break;
    case 6:
      model.setMultiImageComposingState((state & 1) != 0);
      break;
    default:
      break;
  }
}

}  // namespace meeting_vmp_fuzz_local

namespace mvf = meeting_vmp_fuzz_local;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Blocks for the pool and the main queue wait to be drained after each input.
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  orb::MeetingModel::Deps deps;
  // The delayed steps (one second, half a second) at once: within the input.
  deps.mainAfter = [](orb::Clock::Ms, orb::MeetingModel::Task task) { task(); };
  mvf::gVmpModel = new orb::MeetingModel(std::move(deps));
  mvf::setUpVmpFuzzMeeting(*mvf::gVmpModel);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const mvf::VmpTarget& t = mvf::kVmpTargets[data[0] % std::size(mvf::kVmpTargets)];
  const uint8_t state = data[1];
  const size_t firstLength = std::min<size_t>(size_t(data[2]) | (size_t(data[3]) << 8), size - 4);
  const uint8_t* first = data + 4;
  const uint8_t* second = first + firstLength;
  const size_t secondLength = size - 4 - firstLength;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set(t.first, mtc::platform::Box::copy(first, firstLength, t.first));
  if (t.second != nullptr) info->set(t.second, mtc::platform::Box::copy(second, secondLength, t.second));
  mvf::setVmpFuzzState(*mvf::gVmpModel, state);
  const mtc::platform::Notification note{std::to_string(t.event), info};
  (mvf::gVmpModel->*t.handler)(note);
  mvf::runVmpFuzzRequest(*mvf::gVmpModel, state);
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  mvf::setUpVmpFuzzMeeting(*mvf::gVmpModel);
  return 0;
}
