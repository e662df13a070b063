// ContactsModel: the roster registration, the roster load (groups, members,
// presence, one group at a time), presence pushes, the roster events, the
// user's roster requests, the IM disconnect and the logout.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/contactsmodel.h"

namespace orb {

using contactsinternal::copyText;
using contactsinternal::fieldText;
using contactsinternal::hasText;
using contactsinternal::readRecord;
using contactsinternal::sameText;

namespace {

// Looked up anew on each use instead of being cached, so callers test for null and drop the
// request when there is no adapter.
CImCtrl* rosterImCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }

// A handler's name to the console and the program log.
void rosterLog(std::string_view name) {
  ConsoleLog(name);
  OrbModel::saveLog(name);
}

// Ties a client API event id to its handler. One table feeds both observedEvents and the
// registration loop, so an event added there is listed and observed alike. Handlers share one
// signature and take what they need from the note's records.
struct RosterEvent {
  uint32_t id;
  void (ContactsModel::*handler)(const ContactsModel::Note&);
};
// Registration order.
const RosterEvent kRosterEvents[] = {
    {5104, &ContactsModel::imMembersDataReady},
    {5141, &ContactsModel::imConfigDataReady},
    {5038, &ContactsModel::imQueryGroupInfoByGroupSn},
    {5039, &ContactsModel::imQueryGroupInfoByGroupSnFinish},
    {5037, &ContactsModel::imQueryGroupInfoByGroupSnFail},
    {5044, &ContactsModel::imQueryMemberInfoByGroupSn},
    {5045, &ContactsModel::imQueryMemberInfoByGroupFinish},
    {5043, &ContactsModel::imQueryMemberInfoByGroupSnFail},
    {5052, &ContactsModel::imMemberOnlineStateChange},
    {5054, &ContactsModel::imQueryOnlineStateByGroupSn},
    {5055, &ContactsModel::imQueryOnlineStateByGroupFinish},
    {5053, &ContactsModel::imQueryOnlineStateByGroupSnFail},
    {5057, &ContactsModel::imQueryOnlineStateByGroupSnEx},
    {5058, &ContactsModel::imQueryOnlineStateByGroupSnExFinish},
    {5056, &ContactsModel::imQueryOnlineStateByGroupSnExFail},
    {5046, &ContactsModel::imAddMemberInfoResult},
    {5047, &ContactsModel::imQueryAddMemberResult},
    {5091, &ContactsModel::imMemberAddResult},
    {5040, &ContactsModel::imAddGroupInfoResponse},
    {5088, &ContactsModel::imGroupAddInfoResult},
    {5089, &ContactsModel::imGroupDeleteResult},
    {5090, &ContactsModel::imGroupModifyResult},
    {5049, &ContactsModel::imDelMemberInfoResponse},
    {5092, &ContactsModel::imMemberDeleted},
    {5093, &ContactsModel::imMemberModifyNotify},
    {5042, &ContactsModel::imModifyGroupInfoResponse},
    {6088, &ContactsModel::restUserListByStrResponse},
    {6082, &ContactsModel::restConditionResponse},
};

// The counterpart of RosterEvent for notifications known by name. These go to the default
// notification center and do not appear in observedEvents, which lists numeric ids.
struct RosterNotification {
  const char* name;
  void (ContactsModel::*handler)(const ContactsModel::Note&);
};
// The two differ in effect: ImLogout empties the roster, while ImDisconnect keeps every group and
// member and marks them offline.
const RosterNotification kRosterNotifications[] = {
    {"ImLogout", &ContactsModel::removeAllContacts},
    {"ImDisconnect", &ContactsModel::contactsChangeWhenImDisconnect},
};


// The platform details the base filled into a detached copy, merged into a
// roster copy of the same person (its roster fields stay).
void rosterMergeDetails(const ContactData& filled, ContactData& target) {
  // The snapshot has to come before the whole-record assignment, which overwrites the roster's
  // fields; they are then put back one by one. A field not restored below ends up with the filled
  // copy's value, so a new field that belongs to the roster needs a line here.
  const ContactData keep = target;
  target = filled;
  target.jid = keep.jid;
  target.markName = keep.markName;
  target.memId = keep.memId;
  target.groupId = keep.groupId;
  target.deviceType = keep.deviceType;
  target.state = keep.state;
  target.bMaxAudio = keep.bMaxAudio;
  target.bMaxVideo = keep.bMaxVideo;
  target.hasHistory = keep.hasHistory;
  target.isFriend = keep.isFriend;
  // The sort keys survive just when the roster copy has a non-empty mark name. Without one, the
  // filled copy's keys stand together with the rest of its details.
  if (hasText(keep.markName)) {
    target.sort = keep.sort;
    target.sortNamePinyin = keep.sortNamePinyin;
    target.sortMarkNamePinyin = keep.sortMarkNamePinyin;
  }
}

}  // namespace

// ---------------------------------------------------------------- registration

const std::vector<uint32_t>& ContactsModel::observedEvents() {
  // Built from the table on the first call and kept for the life of the program, so the returned
  // reference stays valid. Initialisation of a local static is thread-safe.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const RosterEvent& e : kRosterEvents) v.push_back(e.id);
    return v;
  }();
  return ids;
}

// Subscribes one observer per table row. Each holds a weak pointer, so a subscription does not
// keep the model alive and an event that arrives after its end does nothing. A live model gets the
// handler and a copy of the note through perform.
void ContactsModel::registerNotificationsInContactsModel() {
  std::weak_ptr<ContactsModel> weak = weakContacts();
  for (const RosterEvent& e : kRosterEvents) {
    auto handler = e.handler;
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) {
        // The callback receives the base type while the table's handlers belong to ContactsModel,
        // hence the cast. The note is captured by value because the work may outlast this observer
        // call.
        self->perform([handler, note](UserInformationModel& m) { (static_cast<ContactsModel&>(m).*handler)(note); });
      }
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  for (const RosterNotification& n : kRosterNotifications) {
    auto handler = n.handler;
    center.addObserver(this, n.name, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) {
        self->perform([handler, note](UserInformationModel& m) { (static_cast<ContactsModel&>(m).*handler)(note); });
      }
    });
  }
  // Set after both loops, so whoever reads true finds all observers in place.
  registered_.store(true);
}

// ---------------------------------------------------------------- helpers

void ContactsModel::raiseContactsUpdate() {
  // The flag is read under the lock, but the block is raised after its release: a subscriber that
  // calls back into the model would otherwise block on a mutex its own thread holds. For the same
  // reason callers must not hold contactsCondition_ here.
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    empty = st_.contactGroupArray.empty();
  }
  raiseContactsUpdate(empty);
}

// Takes the flag from the caller without locking or looking at the groups. The paths that have
// just cleared the roster pass true.
void ContactsModel::raiseContactsUpdate(bool groupsEmpty) { contactsUpdateBlock.raise(groupsEmpty); }

namespace {
// The serial of the group at index (nothing: past the groups).
std::optional<std::string> rosterGroupSnAt(const std::vector<ContactGroupDataPtr>& groups, size_t index) {
  // Nothing means there is no such group; an empty string means the group exists but has no
  // serial. The caller must hold contactsCondition_, and since the result is a copy it can be used
  // after the unlock.
  if (index >= groups.size()) return std::nullopt;
  return groups[index]->groupSn.value_or(std::string());
}

// Sends any request whose sole argument is a serial; the member pointer picks which. The call's
// return value is dropped, and without an adapter nothing is sent, so callers learn the outcome
// from later events.
void rosterSendSn(uint32_t (CImCtrl::*request)(uint32_t, const TImSn_Api*), const std::string& sn) {
  CImCtrl* im = rosterImCtrl();
  if (im == nullptr) return;
  TImSn_Api req{};
  copyText(req.achSn, sn, 20);
  (void)(im->*request)(OrbModel::getImHandle(), &req);
}
}  // namespace

// Asks for the members of one group. The serial is copied under the lock and sent after its
// release, so the mutex is not held during the adapter call. An index past the groups sends
// nothing. imQueryMemberInfoByGroupFinish uses this to step to the next group.
void ContactsModel::sendMemberQuery(size_t groupIndex) {
  std::optional<std::string> sn;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    sn = rosterGroupSnAt(st_.contactGroupArray, groupIndex);
  }
  if (sn) rosterSendSn(&CImCtrl::ImQueryMemberInfoByGroupSnReq, *sn);
}

// Asks for one group's presence in the extended form, whose records also carry the audio and video
// limits. The load begins here and imQueryOnlineStateByGroupSnExFinish repeats it group by group.
void ContactsModel::sendPresenceQuery(size_t groupIndex) {
  std::optional<std::string> sn;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    sn = rosterGroupSnAt(st_.contactGroupArray, groupIndex);
  }
  if (sn) rosterSendSn(&CImCtrl::ImQueryOnlineStateByGroupSnExReq, *sn);
}

// The plain form of the presence request, repeated by imQueryOnlineStateByGroupFinish. Both forms
// walk the groups with the same cursor, queryGroupMembersStateIndex.
void ContactsModel::sendPlainPresenceQuery(size_t groupIndex) {
  std::optional<std::string> sn;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    sn = rosterGroupSnAt(st_.contactGroupArray, groupIndex);
  }
  if (sn) rosterSendSn(&CImCtrl::ImQueryOnlineStateByGroupSnReq, *sn);
}

// Runs on the queue when the presence timer fires and starts at the cursor, which
// imMembersDataReady set to 0. With no groups, 0 < 0 fails and nothing is sent.
void ContactsModel::startPresenceLoad() {
  size_t index = 0, count = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // The cursor is a signed int; a negative value turned straight into size_t would become a huge
    // index, so it is raised to 0 first.
    index = size_t(std::max(0, st_.queryGroupMembersStateIndex));
    count = st_.contactGroupArray.size();
  }
  if (index < count) sendPresenceQuery(index);
}

// Posts a presence notification with the state record under kNoteObjectKey. A null state posts it
// with no user info at all, as the disconnect does, so observers have to cope with its absence.
void ContactsModel::postPresenceNote(const std::string& name, const TDeviceOnlineState_Api* state) {
  std::shared_ptr<mtc::platform::UserInfo> info;
  if (state != nullptr) {
    info = std::make_shared<mtc::platform::UserInfo>();
    info->set(std::string(HistoryModel::kNoteObjectKey), mtc::platform::Box::of(*state, "TDeviceOnlineState_Api"));
  }
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

// ---------------------------------------------------------------- the roster load

void ContactsModel::imMembersDataReady(const Note&) {
  rosterLog("imMembersDataReady");
  // A timer left from an earlier load would otherwise fire in the middle of this one and ask for
  // presence before the members are in.
  if (presenceStartTimer_) presenceStartTimer_->cancel();
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // While this is false, imMemberOnlineStateChange drops pushes about other people; the end of
    // the extended presence load turns it on again.
    st_.queryContactStateFinish = false;
    st_.contactGroupArray.clear();
    st_.contactsDictionary.clear();
    st_.allContactsArray.clear();
    st_.sectionStringArray.clear();
    st_.contactsSectionsDictionary.clear();
  }
  // Tells subscribers that the roster is empty before it refills. The false that follows marks the
  // load as running, and imQueryMemberInfoByGroupFinish raises the matching true.
  raiseContactsUpdate(true);
  contactsLoadFinishBlock.raise(false);
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // Both cursors and the finish flag are reset before the request goes out, so that its answers
    // meet a fresh state.
    st_.queryGroupIndex = 0;
    st_.queryGroupMembersStateIndex = 0;
    st_.queryGroupInfoFinish = false;
    st_.needQueryContactInfo = false;
  }
  // The load starts from serial "0", the value createContactGroup and modifyContactGroupName send
  // as the parent group.
  rosterSendSn(&CImCtrl::ImQueryGroupInfoByGroupSnReq, "0");
}

void ContactsModel::imConfigDataReady(const Note&) { rosterLog("imConfigDataReady"); }

void ContactsModel::imQueryGroupInfoByGroupSn(const Note& note) {
  rosterLog("imQueryGroupInfoByGroupSn");
  auto list = std::make_unique<TImGroupList_Api>();
  if (!readRecord(note, "TImGroupList_Api", list.get())) return;
  // The record's own count is capped by the array's capacity, so a larger number cannot lead the
  // loop past the end.
  const size_t count = std::min<size_t>(list->dwArrayNum, std::size(list->atArray));
  bool sendNext = false;
  size_t next = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    for (size_t i = 0; i < count; ++i) {
      auto group = std::make_shared<ContactGroupData>();
      translateGroupInfo(list->atArray[i], group.get());
      // The online count starts at zero for each group received. The presence load adds to it, so
      // a count left from an earlier load would be counted on top.
      st_.contactsOnlineNumberDictionary[group->groupSn.value_or(std::string())] = 0;
      st_.contactGroupArray.push_back(std::move(group));
    }
    // Until the finish event has come, the groups are just collected. Afterwards a late group has
    // to restart the member load itself: with three groups done the cursor is 3, a fourth makes
    // the size 4, and 3 < 4 asks for its members.
    next = size_t(std::max(0, st_.queryGroupIndex));
    sendNext = st_.queryGroupInfoFinish && next < st_.contactGroupArray.size();
  }
  if (sendNext) sendMemberQuery(next);
}

void ContactsModel::imQueryGroupInfoByGroupSnFinish(const Note&) {
  rosterLog("imQueryGroupInfoByGroupSnFinish");
  // Subscribers can show the groups already, though no member has been asked for yet.
  raiseContactsUpdate();
  bool sendNext = false;
  size_t next = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // From here on the group list counts as complete, and the member load starts with the group at
    // the cursor. The remaining groups follow one at a time, each on the finish event of the one
    // before.
    st_.queryGroupInfoFinish = true;
    next = size_t(std::max(0, st_.queryGroupIndex));
    sendNext = next < st_.contactGroupArray.size();
  }
  if (sendNext) sendMemberQuery(next);
}

void ContactsModel::imQueryGroupInfoByGroupSnFail(const Note& note) {
  rosterLog("imQueryGroupInfoByGroupSnFail");
  TImComm_Api comm{};
  TImSn_Api sn{};
  (void)readRecord(note, "TImComm_Api", &comm);
  (void)readRecord(note, "TImSn_Api", &sn);
}

void ContactsModel::imQueryMemberInfoByGroupSn(const Note& note) {
  rosterLog("imQueryMemberInfoByGroupSn");
  auto list = std::make_unique<TImMemberList_Api>();
  if (!readRecord(note, "TImMemberList_Api", list.get())) return;
  const size_t count = std::min<size_t>(list->dwArrayNum, std::size(list->atArray));
  for (size_t i = 0; i < count; ++i) {
    const TImMemberInfo_Api& m = list->atArray[i];
    const std::string groupSn = fieldText(m.achGroupsn);
    const std::string jid = fieldText(m.achMemberno);
    // A person already stored brings the known details along, which spares a detail query. An
    // empty jid cannot be looked up and counts as not stored.
    std::optional<ContactData> stored = jid.empty() ? std::nullopt : storedContact(jid);
    auto contact = std::make_shared<ContactData>();
    if (stored) {
      *contact = std::move(*stored);
      contact->isFriend = true;
    } else {
      // Above 5 is not online in this model, so 6 shows a new member as offline until the presence
      // load reports otherwise.
      contact->state = 6;
      contact->isFriend = true;
    }
    // Runs after the stored details are copied in, so what the roster record supplies wins over
    // the older copy.
    translateMemberInfo(m, contact.get());
    // Details are asked for just when the person is neither a telephone contact nor already
    // stored.
    const bool queue = !contact->isTelephoneContact() && !stored;
    // Copied before the contact enters the shared lists, because from then on its fields belong
    // under the lock.
    ContactPtr detached = queue ? std::make_shared<ContactData>(*contact) : nullptr;
    {
      std::lock_guard<std::mutex> guard(contactsCondition_);
      // Both lists share one object, so a change through either is seen in the other. A person in
      // two groups gets two objects, however, and updates by jid must therefore visit every match.
      st_.allContactsArray.push_back(contact);
      st_.contactsDictionary[groupSn].push_back(contact);
      if (queue) st_.needQueryContactInfo = true;
    }
    // The base fills a copy of its own; the answer is merged into the roster's
    // copies on the queue (queryContactsWeiboInfoByJidResult).
    if (queue) addContactNeedQueryByJid(detached, true);
  }
}

void ContactsModel::imQueryMemberInfoByGroupFinish(const Note&) {
  rosterLog("imQueryMemberInfoByGroupFinish");
  size_t index = 0, count = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // One finish event moves the cursor by one group. With three groups it goes to 1 and 2, each
    // sending the next request, then to 3, where 3 < 3 fails and the member load is complete.
    st_.queryGroupIndex += 1;
    index = size_t(std::max(0, st_.queryGroupIndex));
    count = st_.contactGroupArray.size();
  }
  if (index < count) {
    sendMemberQuery(index);
    return;
  }
  // Every member is in: the presence load starts a second later.
  std::weak_ptr<ContactsModel> weak = weakContacts();
  // Replaces a timer that is still waiting, so that the presence load starts once.
  if (presenceStartTimer_) presenceStartTimer_->cancel();
  // The timer holds a weak pointer, so waiting does not keep the model alive, and it passes the
  // work on to the queue instead of doing it in its own callback.
  presenceStartTimer_ = MainTimer::once(Clock::Ms(kPresenceStartMs), [weak] {
    if (auto self = weak.lock()) self->onQueue([](ContactsModel& m) { m.startPresenceLoad(); });
  });
  // Sorting comes before the update, so subscribers read the sections in their new order. The load
  // is reported as finished last.
  sortAllContactsByPinyinHead();
  raiseContactsUpdate();
  contactsLoadFinishBlock.raise(true);
}

void ContactsModel::imQueryMemberInfoByGroupSnFail(const Note&) { rosterLog("imQueryMemberInfoByGroupSnFail"); }

void ContactsModel::imQueryOnlineStateByGroupSnEx(const Note& note) {
  rosterLog("imQueryOnlineStateByGroupSnEx");
  auto list = std::make_unique<TImUserStateListEx_Api>();
  if (!readRecord(note, "TImUserStateListEx_Api", list.get())) return;
  const size_t count = std::min<size_t>(list->dwArrayNum, std::size(list->atArray));
  // Log lines are gathered here and written after the lock is released, which keeps console and
  // file output out of the locked section.
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // The answer is matched to a group by the cursor and not by anything read from the record. The
    // cursor must therefore stay put until the group's finish event, or the states would be looked
    // up among another group's members.
    const size_t index = size_t(std::max(0, st_.queryGroupMembersStateIndex));
    std::optional<std::string> sn = rosterGroupSnAt(st_.contactGroupArray, index);
    auto it = sn ? st_.contactsDictionary.find(*sn) : st_.contactsDictionary.end();
    if (it != st_.contactsDictionary.end()) {
      for (size_t i = 0; i < count; ++i) {
        const TImUserStateEx_Api& e = list->atArray[i];
        const std::string jid = fieldText(e.achNo);
        // There is no early exit, so if the group lists a jid more than once, every entry gets the
        // state.
        for (const ContactDataPtr& c : it->second) {
          if (!(c->jid && *c->jid == jid)) continue;
          const int32_t state = NovadeskFunction::translateContactState(e.emState);
          c->state = state;
          char line[40];
          // The buffer is large enough: 14 characters of text, at most 11 for a 32-bit number with
          // its sign, and the terminator make 26 of 40 bytes.
          std::snprintf(line, sizeof line, "contact.state=%d", state);
          lines.emplace_back(line);
          c->bMaxAudio = e.bMaxaudio;
          c->bMaxVideo = e.bMaxvideo;
          // States up to 5 count as online: a 3 adds one to the group's count, a 6 leaves it
          // alone. The count is changed here with contactsCondition_ already held.
          if (state <= 5) calculateOnlineNumberLocked(1, c->groupId.value_or(std::string()));
        }
      }
    }
  }
  for (const std::string& line : lines) rosterLog(line);
}

// The shared step of both presence loads: sorts the group just answered, moves the cursor and
// tells whether a group is left. With two groups the first call sorts group 0 and gives next 1 and
// true; the second sorts group 1 and gives 2 and false.
bool ContactsModel::advanceGroupStateQuery(size_t& next) {
  size_t index = 0, count = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    index = size_t(std::max(0, st_.queryGroupMembersStateIndex));
  }
  // Uses the old cursor, so it must come before the increment. The lock is released around the
  // sort and taken again for the step.
  sortContactsByGroupIndex(index);
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    st_.queryGroupMembersStateIndex += 1;
    next = size_t(std::max(0, st_.queryGroupMembersStateIndex));
    count = st_.contactGroupArray.size();
  }
  return next < count;
}

void ContactsModel::imQueryOnlineStateByGroupSnExFinish(const Note&) {
  rosterLog("imQueryOnlineStateByGroupSnExFinish");
  size_t next = 0;
  if (advanceGroupStateQuery(next)) {
    sendPresenceQuery(next);
    return;
  }
  rosterLog("查询所有联系人状态结束");
  // The detail query for the contacts queued during the member load waits until all presence
  // answers are in. Its results come back through queryContactsWeiboInfoByJidResult.
  queryContactsWeiboInfoByJid();
  mtc::platform::NotificationCenter::defaultCenter().post("ContactsStateQueryFinish");
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    // Opens the gate for presence pushes, which imMemberOnlineStateChange has dropped since the
    // load began.
    st_.queryContactStateFinish = true;
  }
  raiseContactsUpdate();
}

void ContactsModel::imQueryOnlineStateByGroupSnExFail(const Note&) { rosterLog("imQueryOnlineStateByGroupSnExFail"); }

void ContactsModel::imQueryOnlineStateByGroupSn(const Note& note) {
  rosterLog("imQueryOnlineStateByGroupSn");
  auto list = std::make_unique<TImUserStateList_Api>();
  if (!readRecord(note, "TImUserStateList_Api", list.get())) return;
  const size_t count = std::min<size_t>(list->dwArrayNum, std::size(list->atArray));
  // Held for the whole merge, which is possible because nothing below logs or raises a block. This
  // form sets just the state; the online counts and the audio and video limits stay as they were.
  std::lock_guard<std::mutex> guard(contactsCondition_);
  const size_t index = size_t(std::max(0, st_.queryGroupMembersStateIndex));
  std::optional<std::string> sn = rosterGroupSnAt(st_.contactGroupArray, index);
  auto it = sn ? st_.contactsDictionary.find(*sn) : st_.contactsDictionary.end();
  if (it == st_.contactsDictionary.end()) return;
  for (size_t i = 0; i < count; ++i) {
    const std::string jid = fieldText(list->atArray[i].achNo);
    for (const ContactDataPtr& c : it->second)
      if (c->jid && *c->jid == jid) c->state = NovadeskFunction::translateContactState(list->atArray[i].emState);
  }
}

void ContactsModel::imQueryOnlineStateByGroupFinish(const Note&) {
  rosterLog("imQueryOnlineStateByGroupFinish");
  size_t next = 0;
  if (advanceGroupStateQuery(next)) {
    sendPlainPresenceQuery(next);
    return;
  }
  rosterLog("查询所有联系人状态结束");
  // The plain load ends with an update alone. Setting queryContactStateFinish and posting
  // ContactsStateQueryFinish are left to the extended load.
  raiseContactsUpdate();
}

void ContactsModel::imQueryOnlineStateByGroupSnFail(const Note&) { rosterLog("imQueryOnlineStateByGroupSnFail"); }

// ---------------------------------------------------------------- presence pushes

void ContactsModel::imMemberOnlineStateChange(const Note& note) {
  rosterLog("imMemberOnlineStateChange");
  TDeviceOnlineState_Api s{};
  if (!readRecord(note, "TDeviceOnlineState_Api", &s)) return;
  const int32_t a = NovadeskFunction::translateContactState(s.emState);
  const int32_t d = NovadeskFunction::translateDeviceType(s.emDevicetype);
  // A push about the user's own account concerns its other devices and ends here without touching
  // the roster.
  if (s.bSelf != 0) {
    if (s.bFirst != 0) {
      // A device that was logged in before this one is not recorded as a new login, but the flag
      // and the block still report it.
      if (s.bLoginbeforeme == 0) saveLoginAtOtherDeviceWithDeviceType(d, "Online");
      OrbModel::setIsLoginAtOtherDeviceBeforeMe(s.bLoginbeforeme != 0);
      selfOnlineStateChangedBlock.raise(d, true);
    } else if (a > 5) {
      saveLoginAtOtherDeviceWithDeviceType(d, "Offline");
      OrbModel::setIsLoginAtOtherDeviceBeforeMe(false);
      selfOnlineStateChangedBlock.raise(d, false);
    }
    return;
  }
  bool finished = false;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    finished = st_.queryContactStateFinish;
  }
  // Pushes that arrive during the load are dropped, since the presence load asks for the states of
  // each group itself.
  if (!finished) return;
  bool isFriend = false;
  // Updates the roster and answers two questions: through isFriend whether the person is in it,
  // and through the result whether ContactOfflineChanged is due. Someone outside the roster is
  // announced as a stranger on every push.
  const bool crossed = updateContactState(s, &isFriend);
  if (!isFriend) {
    postPresenceNote("StrangerStateChanged", &s);
  } else if (crossed) {
    postPresenceNote("ContactOfflineChanged", &s);
  }
  raiseContactsUpdate();
}

// ---------------------------------------------------------------- roster edits coming back

void ContactsModel::imAddMemberInfoResult(const Note& note) {
  rosterLog("imAddMemberInfoResult");
  TImComm_Api comm{};
  (void)readRecord(note, "TImComm_Api", &comm);
  if (comm.dwErrID != 0) {
    addContactResultBlock.raise(false, comm.dwErrID);
    return;
  }
  auto full = std::make_unique<TImMemberFullInfo_Api>();
  if (!readRecord(note, "TImMemberFullInfo_Api", full.get())) return;
  auto contact = std::make_shared<ContactData>();
  contact->isFriend = true;
  translateMemberFullInfo(*full, contact.get());
  addNewContact(contact);
  // A copy of its own is handed over, so later changes to the roster's object do not show in it.
  saveContactInOperation(std::make_shared<ContactData>(*contact));
  rosterLog("添加联系人成功");
  raiseContactsUpdate();
  // Raised last, so a subscriber that reads the roster on success already finds the new contact.
  addContactResultBlock.raise(true, 0u);
}

void ContactsModel::imQueryAddMemberResult(const Note& note) {
  rosterLog("imQueryAddMemberResult");
  TRestErrorInfo_Api rest{};
  (void)readRecord(note, "TRestErrorInfo_Api", &rest);
  // This handler reports failures alone; success is raised by imAddMemberInfoResult.
  addContactResultBlock.raise(false, rest.dwErrorid);
}

void ContactsModel::imMemberAddResult(const Note& note) {
  rosterLog("imMemberAddResult");
  auto m = std::make_unique<TImMemberInfo_Api>();
  if (!readRecord(note, "TImMemberInfo_Api", m.get())) return;
  const std::string groupSn = fieldText(m->achGroupsn);
  const std::string jid = fieldText(m->achMemberno);
  ContactDataPtr updated;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    auto it = st_.contactsDictionary.find(groupSn);
    if (!jid.empty() && it != st_.contactsDictionary.end()) {
      for (const ContactDataPtr& c : it->second) {
        // A member already in the named group is updated in place instead of being added twice.
        // The snapshot is taken under the lock so that the notification can go out without it.
        if (c->jid && *c->jid == jid) {
          translateMemberInfo(*m, c.get());
          updated = std::make_shared<ContactData>(*c);
          break;
        }
      }
    }
  }
  if (updated) {
    HistoryModel::postContactNotification("ContactAddToUpdateHistory", *updated);
    return;
  }
  auto added = std::make_shared<ContactData>();
  // The person may be known from elsewhere. If so, the new entry starts from those details and the
  // history is told at once; if not, its state is set to unknown and a single detail query is
  // sent.
  std::shared_ptr<ContactData> other = jid.empty() ? nullptr : selectContactByJid(jid);
  if (other) {
    *added = *other;
    translateMemberInfo(*m, added.get());
  } else {
    translateMemberInfo(*m, added.get());
    // Set after the translation, so it replaces whatever state the contact held until then.
    added->state = kUnknownState;
  }
  added->isFriend = true;
  addNewContact(added);
  raiseContactsUpdate();
  if (other) {
    // The entry is shared through the roster by now, so the history gets a copy and not the live
    // object.
    HistoryModel::postContactNotification("ContactAddToUpdateHistory", *copyOf(added));
  } else {
    querySingleContactWeiboInfo(std::make_shared<ContactData>(*added));
  }
}

void ContactsModel::imAddGroupInfoResponse(const Note& note) {
  rosterLog("imAddGroupInfoResponse");
  TImComm_Api comm{};
  (void)readRecord(note, "TImComm_Api", &comm);
  // The answer to the request is just logged; the group enters the roster in imGroupAddInfoResult.
  rosterLog(comm.dwErrID == 0 ? "添加联系人组成功" : "添加联系人组失败");
}

void ContactsModel::imGroupAddInfoResult(const Note& note) {
  rosterLog("imGroupAddInfoResult");
  TImGroupInfo_Api info{};
  if (!readRecord(note, "TImGroupInfo_Api", &info)) return;
  auto group = std::make_shared<ContactGroupData>();
  translateGroupInfo(info, group.get());
  // The position is kept because the notification below carries it as NewContactGroupIndex; it is
  // boxed as a 64-bit unsigned value.
  const uint64_t index = addNewContactGroup(group);
  auto userInfo = std::make_shared<mtc::platform::UserInfo>();
  userInfo->set("NewContactGroupIndex", mtc::platform::Box::of(index, "Q"));
  mtc::platform::NotificationCenter::defaultCenter().post("AddGroupToReloadSelectGroupView", std::move(userInfo));
  rosterLog("添加联系人组成功");
  raiseContactsUpdate();
}

void ContactsModel::imGroupDeleteResult(const Note& note) {
  rosterLog("imGroupDeleteResult");
  TImComm_Api comm{};
  TImSn_Api sn{};
  (void)readRecord(note, "TImComm_Api", &comm);
  (void)readRecord(note, "TImSn_Api", &sn);
  // A refused deletion leaves the roster as it is and raises nothing.
  if (comm.dwErrID != 0) return;
  const std::string groupSn = fieldText(sn.achSn);
  // The group is removed first, so subscribers of the two blocks below no longer find it.
  deleteContactGroupBySn(groupSn);
  contactOrGroupDeletedBlock.raise(0, groupSn);
  raiseContactsUpdate(false);
}

void ContactsModel::imGroupModifyResult(const Note& note) {
  rosterLog("imGroupModifyResult");
  TImGroupInfo_Api info{};
  if (!readRecord(note, "TImGroupInfo_Api", &info)) return;
  modifyContactGroupByGroupInfo(info);
  raiseContactsUpdate(false);
}

void ContactsModel::imDelMemberInfoResponse(const Note& note) {
  rosterLog("imDelMemberInfoResponse");
  TImComm_Api comm{};
  (void)readRecord(note, "TImComm_Api", &comm);
  // The block gets true for error id 0. The contact itself leaves the roster in imMemberDeleted.
  // When raise reports that no one took the result, that is logged.
  if (!deleteContactResultBlock.raise(comm.dwErrID == 0)) rosterLog("没有提示删除联系人结果的block");
}

void ContactsModel::imMemberDeleted(const Note& note) {
  rosterLog("imMemberDeleted");
  TImSn_Api sn{};
  if (!readRecord(note, "TImSn_Api", &sn)) return;
  // The serial here names the member's roster entry, the same kind of value deleteContact sends
  // from memId, and not a jid.
  ContactDataPtr removed = deleteContactBySn(fieldText(sn.achSn));
  OptText jid;
  bool hasHistory = false;
  if (removed) {
    // Others may still hold the removed object, so its fields are changed and read under the lock.
    // The jid and history flag are copied out for use after the release.
    std::lock_guard<std::mutex> guard(contactsCondition_);
    removed->isFriend = false;
    jid = removed->jid;
    hasHistory = removed->hasHistory;
  }
  raiseContactsUpdate();
  // The history is told just about contacts that have some, and the jid is what identifies them to
  // it.
  if (hasHistory && jid) {
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set(std::string(HistoryModel::kNoteObjectKey), mtc::platform::Box::copy(jid->data(), jid->size(), "string"));
    mtc::platform::NotificationCenter::defaultCenter().post("ContactDeleteToUpdateHistory", std::move(info));
  }
}

void ContactsModel::imMemberModifyNotify(const Note& note) {
  rosterLog("imMemberModifyNotify");
  auto m = std::make_unique<TImMemberInfo_Api>();
  if (!readRecord(note, "TImMemberInfo_Api", m.get())) return;
  updateContactInfo(*m);
  raiseContactsUpdate(false);
}

void ContactsModel::imModifyGroupInfoResponse(const Note& note) {
  rosterLog("imModifyGroupInfoResponse");
  TImComm_Api comm{};
  (void)readRecord(note, "TImComm_Api", &comm);
  // Raised on failure alone; a successful change arrives through imGroupModifyResult.
  if (comm.dwErrID != 0) modifyGroupInfoBlock.raise();
}

// ---------------------------------------------------------------- disconnect and logout

void ContactsModel::contactsChangeWhenImDisconnect(const Note&) {
  rosterLog("contactsChangeWhenImDisconnect");
  setAllContactsStateOffline();
  // The contacts are sorted again once their states have changed, and before any subscriber is
  // told.
  sortAllContacts();
  // No record goes along, because the change concerns the whole roster and not one device.
  postPresenceNote("ContactOfflineChanged", nullptr);
  raiseContactsUpdate();
}

void ContactsModel::removeAllContacts(const Note&) {
  rosterLog("removeAllContacts");
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    st_.contactGroupArray.clear();
    st_.contactsDictionary.clear();
    // Unlike the reload in imMembersDataReady, the logout also drops the online counts. A presence
    // timer still waiting then finds no groups and sends nothing.
    st_.contactsOnlineNumberDictionary.clear();
    st_.allContactsArray.clear();
    st_.sectionStringArray.clear();
    st_.contactsSectionsDictionary.clear();
    st_.needQueryContactInfo = false;
  }
  // Drops the contacts still waiting for a detail query, outside the lock.
  removeQueryContacts();
  OrbModel::setIsLoginAtOtherDeviceBeforeMe(false);
  raiseContactsUpdate(true);
}

// ---------------------------------------------------------------- requests

void ContactsModel::queryState() {
  // Asks for the first group alone, at index 0. The serial is copied under the lock and the
  // request sent after its release.
  onQueue([](ContactsModel& m) {
    std::optional<std::string> sn;
    {
      std::lock_guard<std::mutex> guard(m.contactsCondition_);
      sn = rosterGroupSnAt(m.st_.contactGroupArray, 0);
    }
    // Without a group there is nothing to ask for.
    if (!sn) {
      rosterLog("queryState: no contact group");
      return;
    }
    rosterSendSn(&CImCtrl::ImQueryOnlineStateByGroupSnExReq, *sn);
  });
}

void ContactsModel::createContactGroup(const std::string& name) {
  // The name is captured by value, because the work may run on the queue after the caller's string
  // is gone. The outcome arrives as an event.
  onQueue([name](ContactsModel&) {
    CImCtrl* im = rosterImCtrl();
    if (im == nullptr) return;
    TImGroupInfo_Api req{};
    // At most 64 bytes of the name go out, without splitting a character. Of a name in three-byte
    // Chinese characters at most 21 fit, as 21 take 63 bytes and a 22nd would need 66.
    copyText(req.achGroupname, name, 64);
    copyText(req.achParentgroupSn, "0", 20);
    (void)im->ImAddGroupInfoReq(OrbModel::getImHandle(), &req);
  });
}

void ContactsModel::modifyContactGroupName(const OptText& name, const OptText& groupSn) {
  // Both values are needed; if either is missing, nothing is queued. The lambda then takes plain
  // strings, so it has no optional left to test.
  if (!name || !groupSn) return;
  onQueue([name = *name, sn = *groupSn](ContactsModel&) {
    CImCtrl* im = rosterImCtrl();
    if (im == nullptr) return;
    TImGroupInfo_Api req{};
    copyText(req.achGroupsn, sn, 20);
    copyText(req.achGroupname, name, 64);
    copyText(req.achParentgroupSn, "0", 20);
    (void)im->ImModifyGroupInfoReq(OrbModel::getImHandle(), &req);
  });
}

void ContactsModel::deleteContactGroup(const ContactGroupData& group) {
  if (!group.groupSn) return;
  // This sends the request and changes nothing locally; the group leaves the roster when
  // imGroupDeleteResult reports success.
  onQueue([sn = *group.groupSn](ContactsModel&) {
    CImCtrl* im = rosterImCtrl();
    if (im == nullptr) return;
    TImSn_Api req{};
    copyText(req.achSn, sn, 20);
    (void)im->ImDelGroupInfoReq(OrbModel::getImHandle(), &req, 1);
  });
}

void ContactsModel::deleteContact(const ContactData& contact) {
  // Without a member serial there is nothing the request could name. The roster stays unchanged
  // until imMemberDeleted.
  if (!contact.memId) return;
  onQueue([sn = *contact.memId](ContactsModel&) { rosterSendSn(&CImCtrl::ImDelMemberInfoReq, sn); });
}

void ContactsModel::addContactToDefaultContactGroupWithContactData(const ContactData& contact) {
  onQueue([jid = contact.jid.value_or(std::string())](ContactsModel& m) {
    // Looked up when the task runs and not when it is queued, so it reflects the groups of that
    // moment. Without a default group nothing is sent.
    ContactGroupDataPtr group = m.getDefaultGroupData();
    CImCtrl* im = rosterImCtrl();
    if (!group || im == nullptr) return;
    auto req = std::make_unique<TImMemberInfo_Api>();
    // Every byte is cleared, so the fields not set below go out as zero.
    std::memset(static_cast<void*>(req.get()), 0, sizeof *req);
    copyText(req->achGroupsn, group->groupSn.value_or(std::string()), 20);
    copyText(req->achMemberno, jid, 64);
    req->emMembertype = 1;
    (void)im->ImAddMemberInfoReq(OrbModel::getImHandle(), req.get());
  });
}

// ---------------------------------------------------------------- the account's other devices

std::string ContactsModel::deviceNameOf(int32_t deviceType) {
  // Types 2 and 6 share one text, and any code not listed reads like 7. The text is also the key
  // by which saveLoginAtOtherDeviceWithDeviceType removes a login.
  switch (deviceType) {
    case 1: return "PC";
    case 2: return "Android";
    case 3: return "iPad";
    case 4: return "Lumasens";
    case 5: return "iPhone";
    case 6: return "Android";
    case 7: return "Unknown";
    case 8: return "TV盒子";
    default: return "Unknown";
  }
}

void ContactsModel::saveLoginAtOtherDeviceWithDeviceType(int32_t deviceType, const std::string& stateString) {
  const std::string name = deviceNameOf(deviceType);
  // The state texts are compared exactly, and any other text does nothing. Storing and removing
  // use the same name from deviceNameOf, which is how an Offline finds the entry its Online made.
  if (stateString == "Online") {
    OrbModel::setLoginAtOtherDeviceWithDictionary({{"DeviceName", name}, {"LoginState", stateString}});
  } else if (stateString == "Offline") {
    OrbModel::removeLoginAtOtherDeviceDictionaryByDeviceName(name);
  }
}

// ---------------------------------------------------------------- the base's hooks

void ContactsModel::queryContactsWeiboInfoByJidResult(const ContactPtr& contact) {
  // Answers are matched to roster entries by jid, so one without a jid cannot be used.
  if (!contact || !contact->jid) return;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // Every group is visited, because a person in several groups has an object in each. The answer's
  // own object is skipped in case it is itself part of the roster.
  for (auto& [sn, list] : st_.contactsDictionary)
    for (const ContactDataPtr& c : list)
      if (c.get() != contact.get() && sameText(c->jid, contact->jid)) rosterMergeDetails(*contact, *c);
  // Many of these objects are shared with the groups and get merged a second time. That changes
  // nothing, since the merge gives the same result when repeated with the same details.
  for (const ContactDataPtr& c : st_.allContactsArray)
    if (c.get() != contact.get() && sameText(c->jid, contact->jid)) rosterMergeDetails(*contact, *c);
}

void ContactsModel::queryContactsWeiboInfoByJidFinish(int64_t) {
  // Nothing is left to merge here, as each contact's details were taken in when its own result
  // came.
  rosterLog("ContactsModel queryContactsWeiboInfoByJidFinish");
}

void ContactsModel::querySingleContactWeiboInfoFinish(const ContactPtr& contact) {
  rosterLog("ContactsModel querySingleContactWeiboInfoFinish");
  // A single query ends in the same merge as the bulk one. It takes contactsCondition_ itself, so
  // the lock must not be held here.
  queryContactsWeiboInfoByJidResult(contact);
}

}  // namespace orb
