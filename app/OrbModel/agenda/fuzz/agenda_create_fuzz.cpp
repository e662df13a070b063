// What the two scheduling models read of the platform's answers: the name
// check (4158) of the instant meeting, the booking (4164) and the older add
// (4034), and the personal and public templates (4087, 4096) that the
// booking page reads while it is shown; each record boxed at its own size
// under its key as the meeting-management adapter boxes it, the bytes from
// the input (the first byte picks the answer and whether its error record
// reads as a success; the rest fill the record, zero beyond). The queues run
// by hand after each input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' dispatch queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace agendacreatefuzz {

std::shared_ptr<orb::CreateMeetingModel>* g_meeting = nullptr;
std::shared_ptr<orb::CreateAgendaModel>* g_agenda = nullptr;

// The record of `size` bytes: the input's bytes, zero beyond.
void Put(mtc::platform::UserInfo& info, const char* key, size_t size, const uint8_t* data, size_t n) {
  std::vector<uint8_t> record(size, 0);
  std::memcpy(record.data(), data, std::min(n, size));
  info.set(key, mtc::platform::Box::copy(record.data(), record.size(), "?"));
}

// The error record from the input; its id reads as a success when asked so.
void PutError(mtc::platform::UserInfo& info, bool ok, const uint8_t* data, size_t n) {
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  if (data != nullptr) std::memcpy(&error, data, std::min(n, sizeof error));
  if (ok) error.dwErrorid = 1000;
  info.set("TRestErrorInfo_Api", mtc::platform::Box::copy(&error, sizeof error, "?"));
}

}  // namespace agendacreatefuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  orb::OrbModel::setServerTime(1772503200);
  agendacreatefuzz::g_meeting = new std::shared_ptr<orb::CreateMeetingModel>(orb::CreateMeetingModel::create());
  agendacreatefuzz::g_agenda = new std::shared_ptr<orb::CreateAgendaModel>(orb::CreateAgendaModel::create());
  (*agendacreatefuzz::g_agenda)->setViewControllerIsFirstResponse(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using agendacreatefuzz::Put;
  using agendacreatefuzz::PutError;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 5;
  const bool ok = (data[0] / 5) % 2 == 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  orb::CreateMeetingModel& meeting = **agendacreatefuzz::g_meeting;
  orb::CreateAgendaModel& agenda = **agendacreatefuzz::g_agenda;
  auto info = std::make_shared<mtc::platform::UserInfo>();
  auto note = [&info](const char* name) { return mtc::platform::Notification{name, info}; };
  switch (kind) {
    case 0:
      PutError(*info, ok, body, n);
      meeting.getConfNameVerifyResponse(note("4158"));
      break;
    case 1:
      PutError(*info, ok, body, n);
      agenda.restCreateBookConferenceResponse(note("4164"));
      break;
    case 2:
      Put(*info, "TMgErrKeyPair_Api", sizeof(TMgErrKeyPair_Api), body, n);
      agenda.restAddMeetingResponse(note("4034"));
      break;
    case 3:
      PutError(*info, ok, nullptr, 0);
      Put(*info, "TMTPerTemplateInfo_Api", sizeof(TMTPerTemplateInfo_Api), body, n);
      agenda.restGetPersonalTemplateById(note("4087"));
      break;
    default:
      PutError(*info, ok, nullptr, 0);
      Put(*info, "TMTPubTemplateInfo_Api", sizeof(TMTPubTemplateInfo_Api), body, n);
      agenda.restGetPublicTemplateById(note("4096"));
      break;
  }
  for (int i = 0; i < 4; ++i) {
    const size_t ran = mtc::platform::DispatchQueue::drainAll() + mtc::platform::MainQueue::drain();
    if (ran == 0) break;
  }
  return 0;
}
