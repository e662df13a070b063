// PersonModel: the account update of the user's own page and the
// platform's answer (6092).

#include "orb/contacts/personmodel.h"

#include "contactsmodel_internal.h"

#include <cstring>
#include <string>
#include <utility>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/secretbuffer.h"

namespace orb {

namespace {

constexpr uint32_t kPersonSession = 1;
constexpr uint32_t kUpdateAccountInfoRsp = 6092;

// A text of at most `bytes` bytes (cut at a character boundary) into a
// zero-filled field; an absent text stays empty.
template <size_t N>
void pmPut(char (&field)[N], const OptText& text, size_t bytes) {
  contactsinternal::copyText(field, text ? std::string_view(*text) : std::string_view(), bytes);
}

}  // namespace

PersonModel::PersonModel(Deps) : queue_(std::make_unique<ModelQueue>("com.quorvan.orb.PersonModelQueue")) {}

std::shared_ptr<PersonModel> PersonModel::create(Deps deps) {
  auto model = std::make_shared<PersonModel>(std::move(deps));
  std::weak_ptr<PersonModel> weak = model;
  RegisterEventObserver(kUpdateAccountInfoRsp, model.get(), [weak](const mtc::platform::Notification& note) {
    if (auto self = weak.lock()) self->onQueue([note](PersonModel& m) { m.restUpdateAccountInfoResponse(note); });
  });
  model->registered_ = true;
  return model;
}

PersonModel::~PersonModel() {
  if (registered_) UnregisterEventObserver(kUpdateAccountInfoRsp, this);
  if (answerTimer_) answerTimer_->cancel();
}

std::shared_ptr<const ContactData> PersonModel::personalData() const {
  std::lock_guard<std::mutex> g(lock_);
  return personalData_;
}

void PersonModel::setPersonalData(std::shared_ptr<const ContactData> data) {
  onQueue([data = std::move(data)](PersonModel& m) mutable { m.writePersonalData(std::move(data)); });
}

void PersonModel::writePersonalData(std::shared_ptr<const ContactData> data) {
  std::lock_guard<std::mutex> g(lock_);
  personalData_ = std::move(data);
}

bool PersonModel::isReceived() const {
  std::lock_guard<std::mutex> g(lock_);
  return isReceived_;
}

void PersonModel::setIsReceived(bool v) {
  onQueue([v](PersonModel& m) { m.writeIsReceived(v); });
}

void PersonModel::writeIsReceived(bool v) {
  std::lock_guard<std::mutex> g(lock_);
  isReceived_ = v;
}

bool PersonModel::waitIdle() const { return queue_->waitIdle(); }

void PersonModel::onQueue(std::function<void(PersonModel&)> fn) {
  if (queue_->isCurrent()) {
    fn(*this);
    return;
  }
  std::weak_ptr<PersonModel> weak = weak_from_this();
  queue_->run([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

void PersonModel::initPersonalModel() {
  onQueue([](PersonModel& m) { m.writePersonalData(OrbModel::getLoginUserContactData()); });
}

void PersonModel::updateSelfInformation(std::shared_ptr<const ContactData> edited) {
  onQueue([edited = std::move(edited)](PersonModel& m) mutable { m.sendUpdate(std::move(edited)); });
}

void PersonModel::sendUpdate(std::shared_ptr<const ContactData> edited) {
  if (isReceived()) return;  // one update at a time: this one is dropped whole
  if (!edited) return;
  {
    std::lock_guard<std::mutex> g(lock_);
    isReceived_ = true;
    personalData_ = edited;
  }
  const uint64_t request = ++request_;

  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(aps.get(), 0, sizeof *aps);
  if (CConfigCtrl* config = contactsinternal::configCtrl()) config->GetUserInfoFromAps(aps.get(), kPersonSession);

  auto r = std::make_unique<TMTAccountManagerSystem_Api>();
  std::memset(r.get(), 0, sizeof *r);
  pmPut(r->achUsername, OptText(OrbModel::getLoginUserE164()), 64);
  std::memcpy(r->achPassword, aps->achXmppPwd, strnlen(aps->achXmppPwd, 64));
  WipeBytes(aps.get(), sizeof *aps);
  pmPut(r->achMobilenum, edited->phoneNo, 32);
  pmPut(r->achExtnum, edited->extNum, 64);
  pmPut(r->achSeat, edited->seat, 64);
  pmPut(r->achBrief, edited->brief, 220);
  pmPut(r->achName, edited->name, 64);
  pmPut(r->achEmail, edited->email, 50);
  // The platform echoes the context id in a success answer: it tells this
  // update's answer from a late answer to an update that already timed out.
  r->dwContextid = static_cast<uint32_t>(request);
  if (CRmtContactCtrl* rmt = contactsinternal::rmtCtrl()) rmt->RestUpdateAccountInfoReq(r.get(), kPersonSession);
  WipeBytes(r.get(), sizeof *r);

  // The answer may never come: after the limit the update counts as failed.
  std::weak_ptr<PersonModel> weak = weak_from_this();
  if (answerTimer_) answerTimer_->cancel();
  answerTimer_ = MainTimer::once(Clock::Ms(kAnswerLimitMs), [weak, request] {
    if (auto self = weak.lock()) self->onQueue([request](PersonModel& m) { m.answerTimedOut(request); });
  });
}

void PersonModel::answerTimedOut(uint64_t request) {
  if (request != request_ || !isReceived()) return;
  ConsoleLog("restUpdateAccountInfoResponse: no answer within 30 s");
  finish(kResultFailed, false);
}

int32_t PersonModel::resultCodeForErrorId(uint32_t errorId) {
  switch (errorId) {
    case 20019:
    case 20021: return 1;
    case 20108: return 3;
    case 20101:
    case 20267: return 5;
    default: return kResultFailed;
  }
}

void PersonModel::restUpdateAccountInfoResponse(const mtc::platform::Notification& note) {
  ConsoleLog("restUpdateAccountInfoResponse");
  TRestErrorInfo_Api rest;
  (void)contactsinternal::readRecord(note, "TRestErrorInfo_Api", &rest);
  uint32_t number = 0;
  (void)contactsinternal::readRecord(note, "uint32_t", &number);
  ConsoleLog("restUpdateAccountInfoResponse: errorId==" + std::to_string(static_cast<int32_t>(rest.dwErrorid)));
  // An answer after the time limit belongs to an update already reported as
  // failed: it is dropped, whether the model is idle or waits for a newer one
  // (a success answer names its update; an error answer carries no number).
  const bool success = rest.dwErrorid == contactsinternal::kRestSuccess;
  const bool ours = isReceived() && (!success || number == static_cast<uint32_t>(request_));
  if (!ours) {
    ConsoleLog("restUpdateAccountInfoResponse: late answer dropped");
    return;
  }
  writeIsReceived(false);
  if (answerTimer_) {
    answerTimer_->cancel();
    answerTimer_.reset();
  }
  if (!success) {
    finish(resultCodeForErrorId(rest.dwErrorid), false);
    return;
  }
  const std::shared_ptr<const ContactData> personal = personalData();
  if (std::shared_ptr<const ContactData> login = OrbModel::getLoginUserContactData(); login && personal) {
    auto updated = std::make_shared<ContactData>(*login);
    if (updated->name != personal->name) {
      updated->name = personal->name;
      TMtTerminalName_Api terminal;
      std::memset(&terminal, 0, sizeof terminal);
      pmPut(terminal.achE164, personal->e164, 32);
      pmPut(terminal.achAlias, personal->name, 128);
      if (CConfigCtrl* config = contactsinternal::configCtrl()) config->SetTerminalNameCfgCmd(&terminal, kPersonSession);
    }
    updated->extNum = personal->extNum;
    updated->phoneNo = personal->phoneNo;
    OrbModel::setLoginUserContactData(std::move(updated));
  }
  finish(static_cast<int32_t>(number), true);
}

void PersonModel::finish(int32_t result, bool success) {
  writeIsReceived(false);
  (void)updateSelfInformationBlock_.raise(result, success);
}

}  // namespace orb
