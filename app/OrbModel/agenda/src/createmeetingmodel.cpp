// CreateMeetingModel: set-up, the members, the properties, templates and the
// name check.
#include "orb/agenda/createmeetingmodel.h"

#include <cstring>
#include <utility>

#include "agendashared.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/apirecords.h"
#include "orb/chat/chatlookups.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orb {

namespace createmeeting_local {

CMeetingCtrl* meetingCtrl() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetMeetingCtrl() : nullptr;
}

}  // namespace createmeeting_local

// Maps a template's rate to a picture quality index, where a higher rate gives a lower index. The
// match is exact: 1024 gives 1, but 768 falls to the default 4.
int32_t PictureQualityOfTemplateRate(int32_t bitRate) {
  switch (bitRate) {
    case 192:
      return 3;
    case 256:
      return 2;
    case 1024:
      return 1;
    case 2048:
      return 0;
    default:
      return 4;
  }
}

CreateMeetingModel::CreateMeetingModel() = default;

// Event and this pointer are the pair used at registration in init, so exactly that observer is
// removed.
CreateMeetingModel::~CreateMeetingModel() { UnregisterEventObserver(kConfNameVerifyEvent, this); }

// Set-up takes two steps because init calls shared_from_this, which works only once a shared_ptr
// owns the object and so not inside the constructor.
std::shared_ptr<CreateMeetingModel> CreateMeetingModel::create() {
  std::shared_ptr<CreateMeetingModel> model(new CreateMeetingModel());
  model->init();
  return model;
}

void CreateMeetingModel::init() {
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    meetingMemberArray_.clear();
    createMeetingSelectedMemberArray_.clear();
  }
  // The observer holds a weak pointer. A strong one would keep the model alive, and the destructor
  // that unregisters it would not run.
  std::weak_ptr<CreateMeetingModel> weak =
      std::static_pointer_cast<CreateMeetingModel>(UserInformationModel::shared_from_this());
  RegisterEventObserver(kConfNameVerifyEvent, this, [weak](const Note& note) {
    if (auto self = weak.lock()) self->getConfNameVerifyResponse(note);
  });
}

// ---- the picker's port

std::vector<SelectedContactDataPtr> CreateMeetingModel::createMeetingSelectedMemberArray() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return createMeetingSelectedMemberArray_;
}

// Replaces both lists with the picker's entries. Null entries are skipped, and an entry without
// contact data joins only the selected list, so the two may differ in length.
void CreateMeetingModel::addMeetingMembers(std::vector<SelectedContactDataPtr> entries) {
  std::lock_guard<std::mutex> guard(stateLock_);
  meetingMemberArray_.clear();
  createMeetingSelectedMemberArray_.clear();
  for (SelectedContactDataPtr& entry : entries) {
    if (!entry) continue;
    // The contact is taken before the entry is moved from on the next line, which leaves the
    // pointer empty.
    if (entry->contactData) meetingMemberArray_.push_back(entry->contactData);
    createMeetingSelectedMemberArray_.push_back(std::move(entry));
  }
}

// Stores the members and starts the name check. What follows depends on confNameVerifyBlock,
// raised when the answer is in.
void CreateMeetingModel::createMulitMeeting(std::vector<SelectedContactDataPtr> entries) {
  addMeetingMembers(std::move(entries));
  getConfNameVerify(meetingName());
}

// ---- the name check

void CreateMeetingModel::getConfNameVerify(std::optional<std::string> name) {
  ConsoleLog("getConfNameVerify start");
  TConfNameVerify_Api verify;
  // The record lives on the stack, so it is zeroed before use. A missing name is sent as empty
  // text.
  std::memset(static_cast<void*>(&verify), 0, sizeof verify);
  apirecords::copyField(verify.achConfName, name.value_or(std::string()));
  if (CMeetingCtrl* ctrl = createmeeting_local::meetingCtrl()) (void)ctrl->RestGetConfNameVerifyReq(&verify);
}

// Raises the block with true when the name cannot be used and false when it is accepted. The
// parameter count is tested before Params[0] is read, since an answer may carry none.
void CreateMeetingModel::getConfNameVerifyResponse(const Note& note) {
  TRestErrorInfo_Api error;
  const bool read = apirecords::readRecord(note, "TRestErrorInfo_Api", &error, "getConfNameVerifyResponse");
  // Accepted only with 1000 and the platform's check result 1; anything
  // else (a missing answer too) shows as a taken name.
  const bool accepted = read && error.dwErrorid == 1000 && error.dwParamsNum >= 1 && error.Params[0] == 1;
  ConsoleLog(apirecords::format("getConfNameVerifyResponse errorId=%u result=%u accepted=%d", error.dwErrorid,
                                error.dwParamsNum >= 1 ? error.Params[0] : 0u, accepted ? 1 : 0));
  confNameVerifyBlock.raise(!accepted);
}

// ---- members

OptText CreateMeetingModel::joinSortNames(const std::vector<ContactDataPtr>& members) {
  // A null member or one without a sort text still takes a place: "A", null, "C" give "A,,C". An
  // empty list gives empty text, not a missing value. No lock is taken here, so callers may hold
  // stateLock_.
  std::string text;
  bool first = true;
  for (const ContactDataPtr& m : members) {
    const std::string sort = m && m->sort ? *m->sort : std::string();
    if (!first) text += ",";
    text += sort;
    first = false;
  }
  return text;
}

void CreateMeetingModel::clearMeetingMember() {
  std::lock_guard<std::mutex> guard(stateLock_);
  meetingMemberArray_.clear();
  createMeetingSelectedMemberArray_.clear();
}

void CreateMeetingModel::setMeetingMemberArrayBySelecteArray(std::vector<ContactDataPtr> members) {
  std::lock_guard<std::mutex> guard(stateLock_);
  // The names are joined before the move, because afterwards the parameter no longer holds the
  // members.
  membersNameString_ = joinSortNames(members);
  meetingMemberArray_ = std::move(members);
}

// Removes one member and rebuilds the joined names. An index past the end changes nothing and
// raises no update.
void CreateMeetingModel::removeMemberByIndex(uint64_t index) {
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    if (index >= meetingMemberArray_.size()) return;
    meetingMemberArray_.erase(meetingMemberArray_.begin() + static_cast<std::ptrdiff_t>(index));
    membersNameString_ = joinSortNames(meetingMemberArray_);
  }
  createMeetingUpdateBlock.raise(1, 1);
}

std::vector<ContactDataPtr> CreateMeetingModel::meetingMemberArray() const {
  // The caller gets its own list, but the contacts in it are shared with the model.
  std::lock_guard<std::mutex> guard(stateLock_);
  return meetingMemberArray_;
}

// ---- templates and choices

void CreateMeetingModel::addMeetingTemplate(TemplateDataPtr t) {
  if (t) {
    {
      std::lock_guard<std::mutex> guard(stateLock_);
      selectedTemplate_ = t;
      // A public template takes the name kept in modifyMeetingName_, a personal one brings its
      // own. Any other type leaves the name as it was.
      if (t->templateType == 1) meetingName_ = modifyMeetingName_;
      if (t->templateType == 0) meetingName_ = t->name;
    }
    setPictureQuality(PictureQualityOfTemplateRate(t->bitRate));
    CMeetingCtrl* ctrl = createmeeting_local::meetingCtrl();
    if (t->templateType == 1) {
      ConsoleLog("addMeetingTemplate: public template");
      const std::string key = t->templateKey.value_or(std::string());
      if (ctrl != nullptr) (void)ctrl->RestGetCommonTemplateByIDReq(key.c_str());
    } else if (t->templateType == 0) {
      ConsoleLog("addMeetingTemplate: personal template");
      const std::string id = std::to_string(t->templateId);
      if (ctrl != nullptr) (void)ctrl->RestGetPerTemplateByIDReq(id.c_str());
    }
    // The override reads the template from selectedTemplate_ and not from its argument, so the
    // selection above has to come first.
    getContactsDataWithtemplateMembersArray();
    // Storing the same members again is what rebuilds the joined names, which the call before
    // leaves alone.
    setMeetingMemberArrayBySelecteArray(meetingMemberArray());
    createMeetingUpdateBlock.raise(0, 0);
    return;
  }
  {
    // Without a template the members, the name and the choices go back to their defaults; the
    // joined names become empty text.
    std::lock_guard<std::mutex> guard(stateLock_);
    selectedTemplate_.reset();
    meetingMemberArray_.clear();
    membersNameString_ = joinSortNames(meetingMemberArray_);
    meetingName_ = defaultMeetingName_;
  }
  const bool orbEdition = NDVersionUtil::versionIsOrb();
  setPictureQuality(orbEdition ? 0 : 1);
  setDuration(4);
  // Needs both the server's permission and the Orb edition; either one missing keeps port meetings
  // off.
  setPortMeetingOpen(serverPortMeetingEnable() && orbEdition);
  setMeetingHide(false);
  setDataMeetingOpen(false);
  createMeetingUpdateBlock.raise(1, 1);
}

void CreateMeetingModel::addMeetingDuration(int32_t value) {
  setDuration(value);
  createMeetingUpdateBlock.raise(1, 1);
}

void CreateMeetingModel::addMeetingQuality(int32_t value) {
  setPictureQuality(value);
  createMeetingUpdateBlock.raise(1, 1);
}

void CreateMeetingModel::getContactsDataWithtemplateMembersArray(const std::vector<TemplateMemberData>&) {
  const TemplateDataPtr t = selectedTemplate();
  const std::shared_ptr<ContactsLookup> contacts = contactsModel().lock();
  const std::string ownNiid = OrbModel::getLoginUserNiid();
  const std::string ownE164 = OrbModel::getLoginUserE164();
  const std::shared_ptr<const ContactData> me = OrbModel::getLoginUserContactData();
  std::vector<ContactDataPtr> members;
  std::vector<std::pair<ContactDataPtr, ContactDataPtr>> pending;
  bool queuedNiid = false;
  bool queuedE164 = false;
  if (t) {
    for (const TemplateMemberData& m : t->members) {
      // The limit counts members accepted so far, so skipped ones do not use it up.
      if (members.size() >= kMaxTemplateMembers) break;
      const std::string account = m.account.value_or(std::string());
      const bool byNiid = templatemembers::byNiid(m);
      if ((!byNiid && !templatemembers::byE164(m)) || account.empty()) continue;
      ContactDataPtr contact = templatemembers::knownContactOf(m, account, contacts, ownNiid, ownE164, me);
      if (!contact) {
        contact = templatemembers::standInContactOf(m, account);
        // The look-up fills its own copy; the member shown is replaced when
        // the information is there.
        auto queued = std::make_shared<ContactData>(*contact);
        pending.emplace_back(queued, contact);
        if (byNiid) {
          addContactNeedQueryByNiid(queued, true);
          queuedNiid = true;
        } else {
          addContactNeedQueryByE164(queued, true);
          queuedE164 = true;
        }
      }
      members.push_back(std::move(contact));
    }
  }
  {
    // Members and pending pairs are stored together and before the queries start. An answer that
    // came earlier would find no pair and be lost. Pairs of a former template are dropped here as
    // well.
    std::lock_guard<std::mutex> guard(stateLock_);
    meetingMemberArray_ = std::move(members);
    pendingTemplateContacts_ = std::move(pending);
  }
  if (queuedNiid) queryContactsWeiboInfoByNiid();
  if (queuedE164) queryContactsWeiboInfoByE164();
}

void CreateMeetingModel::queryContactsWeiboInfoByNiidResult(const ContactPtr& contact) {
  templateContactArrived(contact);
}

void CreateMeetingModel::queryContactsWeiboInfoByE164Result(const ContactPtr& contact) {
  templateContactArrived(contact);
}

void CreateMeetingModel::templateContactArrived(const ContactPtr& contact) {
  if (!contact) return;
  // On the base class's queue: the filled contact is read here only.
  auto filled = std::make_shared<ContactData>(*contact);
  std::lock_guard<std::mutex> guard(stateLock_);
  for (auto it = pendingTemplateContacts_.begin(); it != pendingTemplateContacts_.end(); ++it) {
    if (it->first != contact) continue;
    for (ContactDataPtr& member : meetingMemberArray_) {
      // If the member was removed in the meantime nothing is replaced, but the pair is still used
      // up.
      if (member == it->second) member = filled;
    }
    // Erasing invalidates the iterator, so the method returns without going on with the loop.
    pendingTemplateContacts_.erase(it);
    membersNameString_ = joinSortNames(meetingMemberArray_);
    return;
  }
}

// ---- properties

#define ORB_CREATE_MEETING_TEXT_ACCESSORS(name, Name) \
  OptText CreateMeetingModel::name() const {          \
    std::lock_guard<std::mutex> guard(stateLock_);    \
    return name##_;                                   \
  }                                                   \
  void CreateMeetingModel::set##Name(OptText v) {     \
    std::lock_guard<std::mutex> guard(stateLock_);    \
    name##_ = std::move(v);                           \
  }
// Each use makes a locked getter and setter for one field, here meetingName() and setMeetingName()
// on meetingName_. The setters raise no update block.
ORB_CREATE_MEETING_TEXT_ACCESSORS(meetingName, MeetingName)
ORB_CREATE_MEETING_TEXT_ACCESSORS(membersNameString, MembersNameString)
ORB_CREATE_MEETING_TEXT_ACCESSORS(defaultMeetingName, DefaultMeetingName)
ORB_CREATE_MEETING_TEXT_ACCESSORS(modifyMeetingName, ModifyMeetingName)
ORB_CREATE_MEETING_TEXT_ACCESSORS(virtualConfId, VirtualConfId)
#undef ORB_CREATE_MEETING_TEXT_ACCESSORS

std::string CreateMeetingModel::meetingPassword() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  // The text is copied while the lock is held, so the result does not refer to the guarded buffer.
  return std::string(meetingPassword_.reveal());
}

// No value clears the buffer, while an empty text is assigned like any other.
void CreateMeetingModel::setMeetingPassword(const std::optional<std::string>& v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (v) {
    meetingPassword_.assign(*v);
  } else {
    meetingPassword_.clear();
  }
}

TemplateDataPtr CreateMeetingModel::selectedTemplate() const {
  // Only the pointer is guarded by the lock; the template behind it is shared with the caller.
  std::lock_guard<std::mutex> guard(stateLock_);
  return selectedTemplate_;
}

void CreateMeetingModel::setSelectedTemplate(TemplateDataPtr v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  selectedTemplate_ = std::move(v);
}

std::weak_ptr<ContactsLookup> CreateMeetingModel::contactsModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return contactsModel_;
}

// Only a weak reference is kept, so the model does not prolong the look-up's life. Users lock it
// each time and may get null.
void CreateMeetingModel::setContactsModel(std::weak_ptr<ContactsLookup> v) {
  std::lock_guard<std::mutex> guard(stateLock_);
  contactsModel_ = std::move(v);
}

}  // namespace orb
