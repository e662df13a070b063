// PersonalMeetingRoomSettingModel: the settings page's copy of the user's
// room, the template sent to the platform and the change's result (4161).
#include "orb/meeting/personalroommodel.h"

#include <cstring>
#include <string>
#include <utility>

#include "meetingtext.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"
#include "orb/modelhelpers.h"
#include "orb/secretbuffer.h"

namespace orb {

namespace proomsetting {

constexpr uint32_t kRestSuccess = 1000;
constexpr size_t kTextMost = 128;

CMeetingCtrl* meetingCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetMeetingCtrl() : nullptr; }

// A zeroed template on the heap.
std::unique_ptr<TMTPeronalTemplate_Api> newTemplate() {
  auto t = std::make_unique<TMTPeronalTemplate_Api>();
  std::memset(static_cast<void*>(t.get()), 0, sizeof *t);
  return t;
}

// Frees a template with its password wiped first.
void dropTemplate(std::unique_ptr<TMTPeronalTemplate_Api>& t) {
  if (t) WipeField(t->achPassword);
  t.reset();
}

}  // namespace proomsetting

std::shared_ptr<PersonalMeetingRoomSettingModel> PersonalMeetingRoomSettingModel::create() {
  std::shared_ptr<PersonalMeetingRoomSettingModel> model(new PersonalMeetingRoomSettingModel());
  model->init();
  return model;
}

void PersonalMeetingRoomSettingModel::init() {
  std::weak_ptr<PersonalMeetingRoomSettingModel> weak = weak_from_this();
  RegisterEventObserver(kModifyResultEvent, this, [weak](const Note& note) {
    if (auto self = weak.lock()) self->modifyPersonalMeetingRoomResultNotify(note);
  });
}

PersonalMeetingRoomSettingModel::~PersonalMeetingRoomSettingModel() {
  UnregisterEventObserver(kModifyResultEvent, this);
  std::lock_guard<std::mutex> guard(lock_);
  proomsetting::dropTemplate(roomTemplate_);
}

void PersonalMeetingRoomSettingModel::copyUserRoomLocked() {
  if (!roomData_) roomData_ = std::make_unique<PersonalMeetingRoomData>();
  if (const std::shared_ptr<const PersonalMeetingRoomData> user = OrbModel::getPersonalMeetingRoom()) {
    NovadeskFunction::copyObject(*user, *roomData_);
  }
}

void PersonalMeetingRoomSettingModel::initPersonalMeetingRoom() {
  ConsoleLog("initPersonalMeetingRoom");
  std::string roomId;
  {
    std::lock_guard<std::mutex> guard(lock_);
    copyUserRoomLocked();
    roomId = roomData_->roomId.value_or(std::string());
  }
  if (roomId.empty()) return;
  if (CMeetingCtrl* mc = proomsetting::meetingCtrl()) (void)mc->RestGetPersonalMeetingRoomReq(roomId.c_str());
}

void PersonalMeetingRoomSettingModel::updatePersonalMeetingRoomData() {
  std::lock_guard<std::mutex> guard(lock_);
  copyUserRoomLocked();
}

void PersonalMeetingRoomSettingModel::modifyPersonalMeetingRoom() {
  ConsoleLog("modifyPersonalMeetingRoom");
  std::unique_ptr<TMTPeronalTemplate_Api> sent = proomsetting::newTemplate();
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!roomData_) copyUserRoomLocked();
    if (!roomTemplate_) {
      roomTemplate_ = proomsetting::newTemplate();
      if (const auto user = OrbModel::getLoginUserPersonalMeetingRoomTemplate()) *roomTemplate_ = *user;
    }
    PersonalMeetingRoomData& room = *roomData_;
    TMTPeronalTemplate_Api& t = *roomTemplate_;
    meetingtext::setField(t.achName, room.name.value_or(std::string()), proomsetting::kTextMost);
    t.emMeetingType = int32_t(room.meetingProtocolType.value_or(0));
    t.bInitMute = room.isInitMute ? 1 : 0;
    t.dwAnonymousMt = room.isAllowAnonymousJoin ? 1 : 0;
    t.bJoinConfBeforeOwner = room.isAllowJoinBeforeOwner ? 1 : 0;
    if (room.hasPassword) {
      meetingtext::setField(t.achPassword, room.password.reveal(), proomsetting::kTextMost);
    } else {
      WipeField(t.achPassword);
      room.password.clear();
    }
    t.bWaterMark = room.isVideoWaterMark ? 1 : 0;
    t.emDualMode = int32_t(room.meetingDualMode.value_or(0));
    meetingtext::setField(t.achTemplateID, room.roomId.value_or(std::string()), proomsetting::kTextMost);
    *sent = t;
  }
  // The adapter converts the record during the call; the copy's password is
  // wiped as soon as it returned.
  if (CMeetingCtrl* mc = proomsetting::meetingCtrl()) (void)mc->RestModifyPersonalMeetingRoomReq(sent.get());
  proomsetting::dropTemplate(sent);
}

void PersonalMeetingRoomSettingModel::clearPersonalMeetingRoom() {
  std::lock_guard<std::mutex> guard(lock_);
  roomData_.reset();
  proomsetting::dropTemplate(roomTemplate_);
}

void PersonalMeetingRoomSettingModel::modifyPersonalMeetingRoomResultNotify(const Note& note) {
  ConsoleLog("modifyPersonalMeetingRoomResultNotify");
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  if (note.userInfo) {
    if (const mtc::platform::Box* box = note.userInfo->find("TRestErrorInfo_Api")) (void)box->get(&error);
  }
  const bool ok = error.dwErrorid == proomsetting::kRestSuccess;
  if (ok) {
    std::shared_ptr<PersonalMeetingRoomData> room;
    std::shared_ptr<TMTPeronalTemplate_Api> copy;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (roomData_) {
        room = std::make_shared<PersonalMeetingRoomData>();
        if (const auto user = OrbModel::getPersonalMeetingRoom()) *room = *user;
        NovadeskFunction::copyObject(*roomData_, *room);
      }
      if (roomTemplate_) copy = std::make_shared<TMTPeronalTemplate_Api>(*roomTemplate_);
    }
    if (room) OrbModel::setPersonalMeetingRoom(std::move(room));
    if (copy) OrbModel::setLoginUserPersonalMeetingRoomTemplate(std::move(copy));
  } else {
    ConsoleLog("modifyPersonalMeetingRoomResultNotify fail=" + std::to_string(error.dwErrorid));
  }
  if (ResultBlock block = modifyPersonalMeetingRoomResultBlock()) block(ok);
}

std::optional<PersonalMeetingRoomData> PersonalMeetingRoomSettingModel::roomData() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!roomData_) return std::nullopt;
  return *roomData_;
}

void PersonalMeetingRoomSettingModel::setRoomData(const PersonalMeetingRoomData& data) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!roomData_) roomData_ = std::make_unique<PersonalMeetingRoomData>();
  *roomData_ = data;
}

std::shared_ptr<const TMTPeronalTemplate_Api> PersonalMeetingRoomSettingModel::roomTemplate() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!roomTemplate_) return nullptr;
  // The copy's password is wiped when its last holder lets it go.
  auto copy = proomsetting::newTemplate();
  *copy = *roomTemplate_;
  return std::shared_ptr<const TMTPeronalTemplate_Api>(copy.release(), [](const TMTPeronalTemplate_Api* t) {
    std::unique_ptr<TMTPeronalTemplate_Api> owned(const_cast<TMTPeronalTemplate_Api*>(t));
    proomsetting::dropTemplate(owned);
  });
}

void PersonalMeetingRoomSettingModel::setModifyPersonalMeetingRoomResultBlock(ResultBlock block) {
  std::lock_guard<std::mutex> guard(lock_);
  modifyPersonalMeetingRoomResultBlock_ = std::move(block);
}

PersonalMeetingRoomSettingModel::ResultBlock PersonalMeetingRoomSettingModel::modifyPersonalMeetingRoomResultBlock()
    const {
  std::lock_guard<std::mutex> guard(lock_);
  return modifyPersonalMeetingRoomResultBlock_;
}

}  // namespace orb
