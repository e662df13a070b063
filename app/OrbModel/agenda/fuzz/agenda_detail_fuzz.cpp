// What the scheduled meeting's detail model reads of the platform's
// payloads: its fourteen events (4169, 4159, 4120, 4166, 4168, 4067,
// 4029-4031, 4035-4038, 4060), each record boxed at its own size under its
// key as the meeting-management adapter boxes it, the bytes from the input
// (the first byte picks the event and whether the error record reads as a
// success; the rest fill the record, zero beyond). The detail queue and the
// main queue run by hand after each input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/orbmodel.h"
#include "zurtest/task_stack.h"

// The handlers run on the adapters' dispatch queues (pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace agendadetailfuzz {

std::shared_ptr<orb::AgendaDetailModel>* g_model = nullptr;

// The record of `size` bytes: the input's bytes, zero beyond.
void Put(mtc::platform::UserInfo& info, const char* key, size_t size, const uint8_t* data, size_t n) {
  std::vector<uint8_t> record(size, 0);
  std::memcpy(record.data(), data, std::min(n, size));
  info.set(key, mtc::platform::Box::copy(record.data(), record.size(), "?"));
}

void PutError(mtc::platform::UserInfo& info, bool ok) {
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  error.dwErrorid = ok ? 1000 : 20001;
  info.set("TRestErrorInfo_Api", mtc::platform::Box::copy(&error, sizeof error, "?"));
}

// The pair from the input; its error id reads as a success when asked so.
void PutPair(mtc::platform::UserInfo& info, bool ok, const uint8_t* data, size_t n) {
  TMgErrKeyPair_Api pair;
  std::memset(&pair, 0, sizeof pair);
  std::memcpy(&pair, data, std::min(n, sizeof pair));
  if (ok) pair.tErrorInfo.dwErrorid = 1000;
  info.set("TMgErrKeyPair_Api", mtc::platform::Box::copy(&pair, sizeof pair, "?"));
}

}  // namespace agendadetailfuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  orb::OrbModel::setServerTime(1772503200);
  agendadetailfuzz::g_model = new std::shared_ptr<orb::AgendaDetailModel>(orb::AgendaDetailModel::create());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using agendadetailfuzz::Put;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 14;
  const bool ok = (data[0] / 14) % 2 == 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  orb::AgendaDetailModel& model = **agendadetailfuzz::g_model;
  if (kind < 6) {
    model.initWithAgendaMeetingIdByNewInterface("m-1");
  } else {
    model.initWithAgendaId(1, kind == 13 ? 7 : 0);
  }
  auto info = std::make_shared<mtc::platform::UserInfo>();
  auto note = [&info](const char* name) { return mtc::platform::Notification{name, info}; };
  switch (kind) {
    case 0:
      agendadetailfuzz::PutError(*info, ok);
      Put(*info, "TMTConferenceInfo_Api", sizeof(TMTConferenceInfo_Api), body, n);
      model.restGetConferenceInfoByIDResponse(note("4169"));
      break;
    case 1:
      agendadetailfuzz::PutError(*info, ok);
      Put(*info, "StringStruct", 256, body, n);
      model.getShareConfLinkResponse(note("4159"));
      break;
    case 2:
      agendadetailfuzz::PutError(*info, ok);
      Put(*info, "TMTBookConferenceInfo_Api", sizeof(TMTBookConferenceInfo_Api), body, n);
      model.restGetBookConferenceInfoByIDResponse(note("4120"));
      break;
    case 3:
      agendadetailfuzz::PutError(*info, ok);
      Put(*info, "StringStruct", 256, body, n);
      model.restUpdateBookConferenceResponse(note("4166"));
      break;
    case 4:
      agendadetailfuzz::PutError(*info, ok);
      model.restDeleteBookConferenceResponse(note("4168"));
      break;
    case 5:
      agendadetailfuzz::PutError(*info, ok);
      model.restStartMeetingNowResponse(note("4067"));
      break;
    case 6:
      agendadetailfuzz::PutError(*info, ok);
      Put(*info, "TMTConfInfoById_Api", sizeof(TMTConfInfoById_Api), body, n);
      model.restGetMeetingInfo(note("4029"));
      break;
    case 7:
      Put(*info, "TMTConfInfoParticipants_Api", sizeof(TMTConfInfoParticipants_Api), body, n);
      model.restGetParticipants(note("4030"));
      break;
    case 8:
      model.restGetParticipantsFinishResponse(mtc::platform::Notification{"4031", nullptr});
      break;
    case 9:
      agendadetailfuzz::PutPair(*info, ok, body, n);
      model.restModifyMeetingResponse(note("4035"));
      break;
    case 10:
      agendadetailfuzz::PutPair(*info, ok, body, n);
      model.deleteMeetingResponse(note("4036"));
      break;
    case 11:
      agendadetailfuzz::PutPair(*info, ok, body, n);
      model.restStartMeetingResponse(note("4037"));
      break;
    case 12:
      agendadetailfuzz::PutPair(*info, ok, body, n);
      model.restEndMeetingResponse(note("4038"));
      break;
    default:
      agendadetailfuzz::PutPair(*info, ok, body, n);
      Put(*info, "TMTRegularInfo_Api", sizeof(TMTRegularInfo_Api), body, n);
      model.restGetRegularResponse(note("4060"));
      break;
  }
  for (int i = 0; i < 4; ++i) {
    const size_t ran = mtc::platform::DispatchQueue::drainAll() + mtc::platform::MainQueue::drain();
    if (ran == 0) break;
  }
  if ((data[0] & 0x80) != 0) model.clearModel();
  return 0;
}
