// ContactInfoModel: one person's detail page.

#include "orb/contacts/contactinfomodel.h"

#include "contactsmodel_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/versionutil.h"

namespace orb {

namespace {

// Most bytes of the member serial that deleteContact copies into its request; a longer serial is
// cut there.
constexpr size_t kMemberSerialChars = 20;
constexpr int32_t kAddrE164 = 1;  // emAddrE164
constexpr int32_t kOpenMode = 1;  // emMt_OPEN

// A text of at most `bytes` bytes (cut at a character boundary) into a
// zero-filled field; an absent text stays empty.
template <size_t N>
void ciPut(char (&field)[N], const OptText& text, size_t bytes) {
  contactsinternal::copyText(field, text ? std::string_view(*text) : std::string_view(), bytes);
}

// The person a stored organization user stands for.
ContactData ciContactOf(const OrganizationUserData& user) {
  // Fields not set below, such as memId and groupId, stay absent, because an organization user
  // carries no roster serials.
  ContactData c;
  c.niid = user.niid;
  c.jid = user.jid;
  c.name = user.name;
  c.e164 = user.e164;
  c.sort = user.sort;
  c.portrait64 = user.portrait64;
  c.state = static_cast<int64_t>(user.state);
  c.department = user.defaultField;
  return c;
}

}  // namespace

ContactInfoModel::ContactInfoModel(Deps deps) : deps_(std::move(deps)) {}

// The model has to be owned by a shared_ptr: the meeting timer and the store callback reach it
// through weak_from_this.
std::shared_ptr<ContactInfoModel> ContactInfoModel::create(Deps deps) {
  return std::make_shared<ContactInfoModel>(std::move(deps));
}

// Stops meetings that are still waiting. A callback that runs after this finds its weak pointer
// expired and does nothing.
ContactInfoModel::~ContactInfoModel() {
  for (const auto& timer : meetingTimers_) timer->cancel();
}

// Returns the stored pointer, not a copy. The lock covers the pointer alone, so a caller who edits
// the contact's fields changes what other holders see.
ContactDataPtr ContactInfoModel::contactInfoData() const {
  std::lock_guard<std::mutex> g(lock_);
  return contactInfoData_;
}

// Takes effect when the queue runs it, so a caller on another thread may still read the old
// contact just after this returns.
void ContactInfoModel::setContactInfoData(ContactDataPtr contact) {
  onQueue([contact = std::move(contact)](ContactInfoModel& m) {
    std::lock_guard<std::mutex> g(m.lock_);
    m.contactInfoData_ = contact;
  });
}

bool ContactInfoModel::isFriend() const {
  std::lock_guard<std::mutex> g(lock_);
  return isFriend_;
}

void ContactInfoModel::setIsFriend(bool v) {
  onQueue([v](ContactInfoModel& m) {
    std::lock_guard<std::mutex> g(m.lock_);
    m.isFriend_ = v;
  });
}

// Runs fn at once on the model queue and posts it otherwise. Do not call it with lock_ held: fn
// may run inline and take that lock again.
void ContactInfoModel::onQueue(std::function<void(ContactInfoModel&)> fn) {
  if (isOnModelQueue()) {
    fn(*this);
    return;
  }
  // The cast relies on perform passing this same model back under its base type.
  perform([fn = std::move(fn)](UserInformationModel& m) { fn(static_cast<ContactInfoModel&>(m)); });
}

void ContactInfoModel::initContactInfoModel(ContactDataPtr contact, bool isFriend) {
  onQueue([contact = std::move(contact), isFriend](ContactInfoModel& m) {
    {
      // The inner braces end the lock before the query below, so readers are not held up while the
      // request is made.
      std::lock_guard<std::mutex> g(m.lock_);
      m.contactInfoData_ = contact;
      m.isFriend_ = isFriend;
    }
    // A value in deps_ overrides the edition check. The details query is left out for the H323
    // edition and for a null contact.
    const bool h323 = m.deps_.h323Edition.value_or(NDVersionUtil::versionIsOrbH323());
    if (!h323 && contact) m.querySingleContactWeiboInfo(contact);
  });
}

void ContactInfoModel::querySingleContactWeiboInfoFinish(const ContactPtr&) {
  ConsoleLog("ContactInfoModel querySingleContactWeiboInfoFinish");
}

// Asks the server to remove the shown person by roster serial. Nothing changes in this object, and
// a contact without memId is logged and left alone.
void ContactInfoModel::deleteContact() {
  onQueue([](ContactInfoModel& m) {
    const ContactDataPtr contact = m.contactInfoData();
    if (!contact || !contact->memId || contact->memId->empty()) {
      ConsoleLog("ContactInfoModel deleteContact: no roster member serial");
      return;
    }
    // Zeroed first, so the bytes behind a short serial are defined when the structure is handed
    // over.
    TImSn_Api sn;
    std::memset(&sn, 0, sizeof sn);
    ciPut(sn.achSn, contact->memId, kMemberSerialChars);
    if (CImCtrl* im = contactsinternal::imCtrl()) im->ImDelMemberInfoReq(OrbModel::getImHandle(), &sn);
  });
}

void ContactInfoModel::createRtcMeetingWithOrganizationUserData(const OrganizationUserData& user) {
  // The two texts are copied into the task because the caller's user may be gone before the queue
  // runs it.
  onQueue([e164 = user.e164, name = user.name](ContactInfoModel& m) {
    // These views point into the strings the task holds, so they are valid for the length of this
    // call only. An absent text gives an empty optional.
    std::optional<std::string_view> number, shown;
    if (e164) number = *e164;
    if (name) shown = *name;
    m.makeP2pCall(0, number, shown);
  });
}

void ContactInfoModel::createChatroomMeetingWithChatroomData(ChatroomDataCPtr room,
                                                             std::vector<ContactDataPtr> members) {
  // Schedules the meeting instead of sending it now: timer, then chatroomMeetingDue, then the
  // store read, then sendChatroomMeeting.
  onQueue([room = std::move(room), members = std::move(members)](ContactInfoModel& m) mutable {
    std::weak_ptr<UserInformationModel> weak = m.weak_from_this();
    // The timer holds a weak pointer, so a waiting meeting does not keep the model alive.
    auto due = [weak, room, members] {
      if (auto self = weak.lock()) {
        static_cast<ContactInfoModel&>(*self).onQueue(
            [room, members](ContactInfoModel& model) { model.chatroomMeetingDue(room, members); });
      }
    };
    // Finished timers are dropped before a new one is added, so the list does not grow with each
    // meeting. It has no lock; additions and removals stay on the model queue.
    m.meetingTimers_.erase(std::remove_if(m.meetingTimers_.begin(), m.meetingTimers_.end(),
                                          [](const std::shared_ptr<MainTimer>& t) { return !t->active(); }),
                           m.meetingTimers_.end());
    m.meetingTimers_.push_back(MainTimer::once(Clock::Ms(kMeetingDelayMs), std::move(due)));
  });
}

void ContactInfoModel::chatroomMeetingDue(ChatroomDataCPtr room, std::vector<ContactDataPtr> members) {
  // Tested when the delay ends, not when the meeting was asked for, so closing the calling view in
  // between drops the meeting.
  if (OrbModel::getCallingViewClosed()) return;
  if (!room) return;
  // Each member's record: the login user's own, else the stored organization
  // user with that JID (read on the store's read queue).
  std::vector<OptText> jids;
  jids.reserve(members.size());
  // A null member keeps its place as an absent JID, so the results line up with the members.
  for (const ContactDataPtr& member : members) jids.push_back(member ? member->jid : std::nullopt);
  std::shared_ptr<const ContactData> login = OrbModel::getLoginUserContactData();
  std::weak_ptr<UserInformationModel> weak = weak_from_this();
  store::StoreHub::shared().readAsync<std::vector<std::optional<ContactData>>>(
      [jids = std::move(jids), login](store::Context* ctx) {
        std::vector<std::optional<ContactData>> people;
        people.reserve(jids.size());
        for (const OptText& jid : jids) {
          // The test on jid matters: two absent JIDs compare equal, and a member without one would
          // otherwise pass for the login user.
          if (login && jid && login->jid == jid) {
            people.emplace_back(*login);
          } else if (auto user = OrganizationUserEntityController::selectOrganizationUserByJid(jid, ctx)) {
            people.emplace_back(ciContactOf(*user));
          } else {
            // An unknown person becomes an empty record, which has no e164 and is therefore
            // skipped by sendChatroomMeeting.
            people.emplace_back(ContactData{});
          }
        }
        return people;
      },
      [weak, room](std::vector<std::optional<ContactData>> people) {
        // The read result arrives outside the model's control, so the model is looked up again and
        // the work goes back through onQueue.
        if (auto self = weak.lock()) {
          static_cast<ContactInfoModel&>(*self).onQueue(
              [room, people = std::move(people)](ContactInfoModel& m) { m.sendChatroomMeeting(room, people); });
        }
      });
}

void ContactInfoModel::sendChatroomMeeting(const ChatroomDataCPtr& room,
                                           const std::vector<std::optional<ContactData>>& people) {
  auto r = std::make_unique<TMTInstantConference_Api>();
  std::memset(r.get(), 0, sizeof *r);
  r->emSafeConf = kOpenMode;
  ciPut(r->achName, room->chatName, 128);
  uint32_t count = 0;
  for (const std::optional<ContactData>& person : people) {
    // The cap counts filled places, not people looked at, so members without a number do not use
    // up places.
    if (count >= kMaxInvitees) break;
    // With numbers 101, none and 103, the invitees are 101 and 103 at places 0 and 1, and count
    // ends at 2.
    if (!person || !person->e164) continue;
    TMTInviteMember_Api& invitee = r->atInviteMembers[count];
    ciPut(invitee.achName, person->sort, 128);
    ciPut(invitee.achAccount, person->e164, 64);
    invitee.emAccountType = kAddrE164;
    ++count;
  }
  r->dwInviteMemberNum = count;
  // A function in deps_ takes the place of the real call and receives the same arguments.
  if (deps_.createMeeting) {
    deps_.createMeeting(0, *r);
  } else {
    OrbModel::createMeeting(0, *r);
  }
}

}  // namespace orb
