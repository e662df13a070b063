// The lists the conference adapter posts on the client API's callback thread
// (2273-2276 stream-info entries, 2051 / 2290 / 2305 terminal entries) as
// the meeting model reads them: any count with any bytes as the entries.
//
// Input: byte 0 picks the event, bytes 1-4 the count (little-endian), the
// rest is the entries' box.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/apistruct_structconf.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/meeting/meetingmodel.h"
#include "zurtest/task_stack.h"

// The client API's application delivers the events.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

struct Target {
  uint32_t event;
  bool streams;
  void (orb::MeetingModel::*handler)(const mtc::platform::Notification&);
};
const Target kTargets[] = {
    {2273, true, &orb::MeetingModel::rtcStreamListNotify},
    {2274, true, &orb::MeetingModel::rtcStreamAddNotify},
    {2275, true, &orb::MeetingModel::rtcStreamLeftNotify},
    {2276, true, &orb::MeetingModel::rtcMixStreamChangeNotify},
    {2290, false, &orb::MeetingModel::onMianConfTerminalInfo},
    {2305, false, &orb::MeetingModel::onConfOffTerminalInfoResponse},
    {2051, false, &orb::MeetingModel::confOnlineTerminalNotify},
};

orb::MeetingModel* g_model = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Blocks for the pool and the main queue wait to be drained after each input.
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  g_model = new orb::MeetingModel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const Target& t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
  uint32_t count = 0;
  std::memcpy(&count, data + 1, sizeof count);
  const uint8_t* entries = data + 5;
  const size_t bytes = size - 5;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  if (t.streams) {
    info->set("u32", mtc::platform::Box::of(count, "I"));
    info->set("u64", mtc::platform::Box::copy(entries, bytes, "[TRtcStreamInfo_Api]"));
  } else {
    info->set("uint64_t", mtc::platform::Box::copy(entries, bytes, "[TMTEntityInfo_Api]"));
    info->set("uint32_t", mtc::platform::Box::of(count, "I"));
  }
  const mtc::platform::Notification note{std::to_string(t.event), info};
  // The readers and the records they fill.
  if (t.streams) {
    for (const TRtcStreamInfo_Api& e : orb::MeetingModel::streamEntries(note)) {
      auto video = std::make_shared<orb::RtcStreamVideoData>();
      g_model->translateTRtcStreamInfo(e, *video);
      auto audio = std::make_shared<orb::RtcStreamAudioData>();
      g_model->translateTRtcStreamInfo(e, *audio);
    }
  } else {
    (void)orb::MeetingModel::entityEntries(note);
  }
  // The model's handler, as the notification reaches it.
  (g_model->*t.handler)(note);
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  if (g_model->meetingMemberArray().size() > 4096) g_model->clearMeetingModel();
  return 0;
}
