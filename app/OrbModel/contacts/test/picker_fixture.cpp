/*
 * Builds the surroundings of the picker tests: a picker whose blocks are all recorded, fake ports
 * for meetings and agendas, a stored directory, and meeting, chat room and roster models. A test
 * changes the picker through OnPicker() or EditPicker(), which drain the queues before they
 * return, then reads State() or the recorder. The recorder and the ports guard their data with a
 * mutex and return copies. The fixture keeps the media helpers alive until TearDown(), because the
 * meeting models are given raw pointers to them.
 */
#include "picker_fixture.h"

#include <utility>

#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper_api.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"

namespace pickertest {

namespace picker_fixture_local {

// The media bridge of the fixture's meeting models: answers, does nothing.
class QuietRtcHelper : public mtrtcmphost::RtcHelperApi {
 public:
  void setDelegate(mtrtcmphost::RtcHelperDelegate* delegate) override { delegate_ = delegate; }
  mtrtcmphost::RtcHelperDelegate* delegate() const override { return delegate_; }
  // Reports the call as already ended, so a meeting model that asks has no running call to close.
  bool isWebRTCCallDisconnected() const override { return true; }
  void callDisconnected() override {}
  void initAssistantStreamId(const std::optional<std::string>&) override {}
  void restartMixAudioStatistic() override {}
  void turnOnCamera(bool) override {}
  void switchCamera() override {}
  void statisticRepeat(bool) override {}

 private:
  // Not owned; null until a model registers itself.
  mtrtcmphost::RtcHelperDelegate* delegate_ = nullptr;
};

// The bytes are the characters of the key, e.g. 7 bytes for "p40-kim". Portraits of different
// users and sizes therefore differ and can be compared without image data.
orb::Bytes pickerPortraitBytes(const std::string& key) { return orb::Bytes(key.begin(), key.end()); }

}  // namespace picker_fixture_local

// ---- PickerRecorder

void PickerRecorder::add(PickerBlockCall call) {
  std::lock_guard<std::mutex> g(lock_);
  calls_.push_back(std::move(call));
}
// Returns a copy made under the lock, so a test can go through the calls while blocks on other
// threads add more.
std::vector<PickerBlockCall> PickerRecorder::all() const {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}
std::vector<PickerBlockCall> PickerRecorder::of(const std::string& block) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<PickerBlockCall> out;
  for (const auto& c : calls_)
    if (c.block == block) out.push_back(c);
  return out;
}
// Takes no lock itself, because of() does; std::mutex isn't recursive, so locking here as well
// would block the thread on itself.
std::vector<std::pair<bool, bool>> PickerRecorder::flags(const std::string& block) const {
  std::vector<std::pair<bool, bool>> out;
  for (const auto& c : of(block)) out.emplace_back(c.first, c.second);
  return out;
}
// Texts in order of arrival; like flags() it leaves the locking to of().
std::vector<std::string> PickerRecorder::messages() const {
  std::vector<std::string> out;
  for (const auto& c : of("message")) out.push_back(c.text);
  return out;
}
// Tests call this just before the step they check, so that calls caused by the preparation don't
// count.
void PickerRecorder::clear() {
  std::lock_guard<std::mutex> g(lock_);
  calls_.clear();
}

// ---- the ports

std::vector<orb::SelectedContactDataPtr> FakeCreateMeetingPort::createMeetingSelectedMemberArray() const {
  std::lock_guard<std::mutex> g(lock_);
  return selected_;
}
void FakeCreateMeetingPort::addMeetingMembers(std::vector<orb::SelectedContactDataPtr> entries) {
  std::lock_guard<std::mutex> g(lock_);
  // The new list replaces the old one, it isn't appended. It is copied here before the next line
  // moves it away; in the other order selected_ would get what the move left behind.
  selected_ = entries;
  addCalls_.push_back(std::move(entries));
}
// Behaves like addMeetingMembers() but is logged separately, so a test can tell which of the two
// the picker called.
void FakeCreateMeetingPort::createMulitMeeting(std::vector<orb::SelectedContactDataPtr> entries) {
  std::lock_guard<std::mutex> g(lock_);
  selected_ = entries;
  createCalls_.push_back(std::move(entries));
}
// Sets the starting selection without logging a call, so addCalls() and createCalls() show only
// what the picker did.
void FakeCreateMeetingPort::setSelected(std::vector<orb::SelectedContactDataPtr> entries) {
  std::lock_guard<std::mutex> g(lock_);
  selected_ = std::move(entries);
}
// One inner list per call, so both the number of calls and the members passed in each can be
// checked.
std::vector<std::vector<orb::SelectedContactDataPtr>> FakeCreateMeetingPort::addCalls() const {
  std::lock_guard<std::mutex> g(lock_);
  return addCalls_;
}
std::vector<std::vector<orb::SelectedContactDataPtr>> FakeCreateMeetingPort::createCalls() const {
  std::lock_guard<std::mutex> g(lock_);
  return createCalls_;
}

std::vector<orb::ParticipantDataPtr> FakeCreateAgendaPort::participantArray() const {
  std::lock_guard<std::mutex> g(lock_);
  return participants_;
}
// Only logs the call. Unlike the meeting port, the participants stay as setParticipants() left
// them, so a test sees no change in participantArray() after adding.
void FakeCreateAgendaPort::addMembers(std::vector<orb::ContactDataPtr> contacts) {
  std::lock_guard<std::mutex> g(lock_);
  addCalls_.push_back(std::move(contacts));
}
void FakeCreateAgendaPort::setParticipants(std::vector<orb::ParticipantDataPtr> participants) {
  std::lock_guard<std::mutex> g(lock_);
  participants_ = std::move(participants);
}
std::vector<std::vector<orb::ContactDataPtr>> FakeCreateAgendaPort::addCalls() const {
  std::lock_guard<std::mutex> g(lock_);
  return addCalls_;
}

// ---- PickerTest

void PickerTest::SetUp() {
  // Returns at once if the base set-up failed fatally, so no picker is created on a half-prepared
  // model.
  ASSERT_NO_FATAL_FAILURE(orgtreetest::OrgTreeTest::SetUp());
  // The ongoing meeting's data is reached through a static getter and shared between tests, hence
  // the reset here and again in TearDown().
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  picker = MakePicker();
}

void PickerTest::TearDown() {
  // The order matters: the picker is released first, the drain lets queued work finish, and only
  // then are the kept helpers dropped, as that work may still use them. The base comes last
  // because it owns the surroundings the others run in.
  picker.reset();
  DrainAll();
  keep_.clear();
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  orgtreetest::OrgTreeTest::TearDown();
}

std::shared_ptr<orb::SelectContactModel> PickerTest::MakePicker() {
  auto m = orb::SelectContactModel::create();
  // The blocks are set before the drain, so calls made while the model starts are recorded as
  // well. ClearPosted() doesn't empty the recorder, so a test that counts calls clears it itself.
  RecordBlocks(*m);
  DrainAll();
  ClearPosted();
  return m;
}

void PickerTest::RecordBlocks(orb::SelectContactModel& m) {
  using mtc::platform::MainQueue;
  // The blocks hold their own reference to the recorder and not to the fixture, so a late call
  // still has somewhere to write.
  std::shared_ptr<PickerRecorder> r = rec;
  // A record holds the block's name, two flags, a text and whether the call came on the main
  // thread. Blocks with fewer arguments fill the rest with false or an empty text. The thread is
  // asked inside the block, since it is the calling thread that counts.
  m.setContactsUpdateBlock([r](bool empty) {
    r->add({"contactsUpdate", empty, false, {}, MainQueue::isMainThread()});
  });
  m.setSearchContactsEndBlock([r] { r->add({"searchContactsEnd", false, false, {}, MainQueue::isMainThread()}); });
  m.setSelectedContactUpdateBlock([r](bool a, bool b) {
    r->add({"selectedUpdate", a, b, {}, MainQueue::isMainThread()});
  });
  m.setSearchUsersBlock([r](bool a, bool b) { r->add({"searchUsers", a, b, {}, MainQueue::isMainThread()}); });
  m.setGetOrganizationDataFailBlock([r](bool a) { r->add({"fail", a, false, {}, MainQueue::isMainThread()}); });
  m.setSelecteContactShowMessageBlock([r](std::string text) {
    r->add({"message", false, false, std::move(text), MainQueue::isMainThread()});
  });
  m.setSelectContactFinishBlock([r] { r->add({"finish", false, false, {}, MainQueue::isMainThread()}); });
}

void PickerTest::OnPicker(std::function<void(orb::SelectContactModel&)> fn) {
  // perform() hands over the base type; the cast holds because the picker is created as a
  // SelectContactModel.
  picker->perform([fn = std::move(fn)](orb::UserInformationModel& m) { fn(static_cast<orb::SelectContactModel&>(m)); });
  // Tests capture local variables by reference and read them right after this call, which works
  // only because the block has run by then.
  DrainAll();
}

// Writes the state directly, past the model's own methods. Whoever uses it must keep arrays,
// dictionaries and counts in agreement, or leave them apart on purpose.
void PickerTest::EditPicker(std::function<void(orb::SelectContactModel::PickerState&)> fn) {
  picker->editStateForTest(std::move(fn));
  DrainAll();
}

const orb::SelectContactModel::PickerState& PickerTest::State() {
  // Lets work queued by earlier steps finish, so the returned state includes its results.
  DrainAll();
  return picker->stateForTest();
}

void PickerTest::ShowPickerRows(const std::vector<orb::OrganizationDataPtr>& rows, bool asTopLevel) {
  EditPicker([rows, asTopLevel](orb::SelectContactModel::PickerState& s) {
    s.currentDataArray = rows;
    // Top-level rows are stored a second time under "Default"; without the flag only the rows on
    // show change.
    if (asTopLevel) s.organizationDictionary["Default"] = rows;
  });
}

void PickerTest::FillSelected(size_t n) {
  EditPicker([n](orb::SelectContactModel::PickerState& s) {
    for (size_t i = 0; i < n; ++i) {
      auto c = std::make_shared<orb::ContactData>();
      // A different jid for each filler in one call; a second call starts at filler0 again. The
      // entries have no directory user, and no dictionary or count is updated for them.
      c->jid = "filler" + std::to_string(i) + "@orb.test";
      c->name = "Filler " + std::to_string(i);
      s.selectedContactArray.push_back(Entry(c, true));
    }
  });
}

std::vector<std::string> PickerTest::EntryNames(const std::vector<orb::SelectedContactDataPtr>& entries) {
  std::vector<std::string> out;
  // "?" marks a null entry or one without a contact, while a contact that merely has no name gives
  // an empty string.
  for (const auto& e : entries) out.push_back(e && e->contactData ? e->contactData->name.value_or("") : "?");
  return out;
}

// ---- records

orb::OrganizationUserData PickerTest::DirUser(const std::string& key, const std::string& name, uint64_t state,
                                              const std::string& domain, uint64_t department, const std::string& group,
                                              uint64_t order) {
  orb::OrganizationUserData u;
  u.account = key;
  u.niid = "niid-" + key;
  u.jid = key + "@orb.test";
  u.email = key + "@mail.test";
  u.e164 = "0512" + std::to_string(100 + order);
  u.phoneNo = "1390000" + std::to_string(1000 + order);
  u.deviceType = "PC";
  u.name = name;
  u.extNum = "8" + std::to_string(100 + order);
  u.seat = "Seat " + key;
  u.brief = "Brief of " + key;
  u.portrait40 = picker_fixture_local::pickerPortraitBytes("p40-" + key);
  u.portrait40URL = "http://portraits.test/40/" + key;
  u.portrait64 = picker_fixture_local::pickerPortraitBytes("p64-" + key);
  u.portrait64URL = "http://portraits.test/64/" + key;
  u.portrait128 = picker_fixture_local::pickerPortraitBytes("p128-" + key);
  u.portrait128URL = "http://portraits.test/128/" + key;
  u.sort = name;
  // The key serves as the romanized name, which lets a name in Chinese characters be found by
  // Latin letters; its first letter becomes the head, and an empty key gives an empty one.
  u.sortNamePinyin = key;
  u.sortNamePinyinHead = key.substr(0, 1);
  u.defaultField = "Default " + key;
  u.state = state;
  u.downloadOrderIndex = order;
  // A user belongs either to a department or to a group: with a domain the group argument is
  // ignored, without one the department is.
  if (!domain.empty()) {
    u.userDomainNiid = domain;
    u.departmentId = department;
  } else {
    u.groupNiid = group;
  }
  return u;
}

orb::OrganizationUserData PickerTest::SeededUser(const std::string& key) const {
  for (const auto& [k, u] : seeded_)
    if (k == key) return u;
  // The failure is not fatal, so the test goes on with an empty record and is still reported as
  // failed.
  ADD_FAILURE() << "no seeded user " << key;
  return {};
}

orb::OrganizationDataPtr PickerTest::UserRowOf(const orb::OrganizationUserData& u) {
  // A missing domain and an empty one both count as belonging to a group. The row gets its own
  // copy of the user, so changes to the row don't reach the caller's record.
  const bool underGroup = !u.userDomainNiid || u.userDomainNiid->empty();
  return orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(u), underGroup);
}

orb::SelectedContactDataPtr PickerTest::Entry(const orb::ContactDataPtr& contact, bool selected,
                                              const orb::OrganizationUserDataPtr& user) {
  // Contact and user are shared with the caller, not copied, so tests can compare them by pointer.
  auto e = std::make_shared<orb::SelectedContactData>();
  e->contactData = contact;
  e->organizationUserData = user;
  e->selected = selected;
  return e;
}

orb::ContactDataPtr PickerTest::RosterContact(const std::string& jid, const std::string& name, int64_t state,
                                              const std::string& groupSn, const std::string& e164, bool telephone) {
  auto c = std::make_shared<orb::ContactData>();
  c->jid = jid;
  c->name = name;
  c->sort = name;
  c->sortNamePinyin = name;
  c->state = state;
  c->groupId = groupSn;
  // Left unset when empty, so a contact without a number differs from one with an empty number.
  if (!e164.empty()) c->e164 = e164;
  c->deviceType = telephone ? "TEL" : "PC";
  c->memId = "m-" + jid + "-" + groupSn;
  return c;
}

orb::ParticipantDataPtr PickerTest::Participant(const std::string& niid, const std::string& name) {
  auto p = std::make_shared<orb::ParticipantData>();
  // An empty niid stays unset, which gives a participant who can't be matched by niid.
  if (!niid.empty()) p->setNiid(niid);
  p->setName(name);
  p->setEmail(name + "@mail.test");
  p->setPortrait64(std::make_shared<const orb::Bytes>(picker_fixture_local::pickerPortraitBytes("pp-" + name)));
  return p;
}

// ---- the directory

void PickerTest::SeedCacheSettings(bool cached, const std::vector<std::string>& groups,
                                   const std::vector<std::string>& domains) {
  // The flag tells the model whether the directory counts as cached; the two lists name the
  // top-level groups and domains in the order given.
  SetPersonalSetting("OrganizationCache", orb::PlistValue(cached));
  orb::PlistArray g;
  for (const auto& n : groups) g.emplace_back(n);
  orb::PlistArray d;
  for (const auto& n : domains) d.emplace_back(n);
  SetOrgSetting("PublicGroupArray", orb::PlistValue(std::move(g)));
  SetOrgSetting("UserDomainArray", orb::PlistValue(std::move(d)));
}

void PickerTest::SeedDirectory() {
  StoreGroup(Group(kGroup, "Sales Group", "", 0, 3));
  StoreGroup(Group(kSubGroup, "Sales East", kGroup, 1, 2));
  StoreGroup(Group(kEmptyGroup, "Empty Group", "", 2, 0));
  StoreDomain(Domain(kDomain, "Head Office", "", 0, 8));
  StoreDomain(Domain(kSubDomain, "Branch", kDomain, 1, 1));

  // Both domains have a department 1, so the niid includes the domain to stay unique. `leaf` is
  // true just for the departments with children, 1 and 2.
  auto dept = [](const std::string& domain, uint64_t id, uint64_t parent, const std::string& name, uint64_t order,
                 uint64_t users, bool leaf) {
    orb::DepartmentData d = Department(domain, id, parent, name, order, users);
    d.niid = domain + "-dep-" + std::to_string(id);
    d.hasLeaf = leaf;
    return d;
  };
  // The tree of the main domain is 0 > 1 > 2 > 5, with 3 also under 1, and 7 and 12 under the
  // root. 12 has no users, which gives an empty department to open.
  StoreDepartments({dept(kDomain, 1, 0, "R&D", 0, 5, true), dept(kDomain, 2, 1, "Platform", 1, 3, true),
                    dept(kDomain, 5, 2, "Kernel", 2, 1, false), dept(kDomain, 3, 1, "Client", 3, 1, false),
                    dept(kDomain, 7, 0, "Sales", 4, 1, false), dept(kDomain, 12, 0, "Support", 5, 0, false),
                    dept(kSubDomain, 1, 0, "Office", 6, 1, false)});

  // Without this a second call in the same test would list the users twice.
  seeded_.clear();
  uint64_t order = 0;
  auto add = [&](const std::string& key, const std::string& name, uint64_t state, const std::string& domain,
                 uint64_t department, const std::string& group = {}) {
    // The running order gives each user different numbers and a fixed place in the list: zhang
    // gets 0512100, bob, the eighth, 0512107.
    orb::OrganizationUserData u = DirUser(key, name, state, domain, department, group, order++);
    seeded_.emplace_back(key, u);
  };
  add("zhang", "张三", 2, kDomain, 1);
  add("li", "Li Lei", 3, kDomain, 1);
  add("lin", "Lin Tao", 2, kDomain, 2);
  add("abby", "Abby", 6, kDomain, 2);
  add("kim", "Kim", 5, kDomain, 5);
  add("wang", "Wang Wu", 4, kDomain, 3);
  add("sam", "Sam", 2, kDomain, 7);
  add("bob", "Bob", 2, kSubDomain, 1);
  add("pgu1", "Pat", 2, "", 0, kGroup);
  add("pgu2", "Quinn", 6, "", 0, kGroup);
  {
    // The logged-in user, listed in a group.
    orb::OrganizationUserData self = DirUser("alice", "Alice", 2, "", 0, kGroup, order++);
    // Takes over the identity of the signed-in account, so the picker recognises this row as the
    // user's own.
    self.niid = kLoginNiid;
    self.jid = kLoginJid;
    self.e164 = kLoginE164;
    seeded_.emplace_back("alice", self);
  }
  add("pgu3", "Rita", 2, "", 0, kSubGroup);
  add("pgu4", "Sven", 3, "", 0, kSubGroup);
  std::vector<orb::OrganizationUserData> users;
  for (const auto& [k, u] : seeded_) users.push_back(u);
  StoreUsers(std::move(users));

  // Only top-level nodes are listed. The sub-group and the sub-domain have to be reached through
  // their parents.
  SeedCacheSettings(true, {kGroup, kEmptyGroup}, {kDomain});
}

// ---- the other models

std::shared_ptr<orb::MeetingModel> PickerTest::MakeMeeting(const std::vector<PickerMeetingMember>& members,
                                                           int32_t maxJoinMt) {
  auto rtc = std::make_shared<picker_fixture_local::QuietRtcHelper>();
  // The model gets only a raw pointer below, so the fixture holds the helper until TearDown().
  keep_.push_back(rtc);
  orb::MeetingModel::Deps deps;
  deps.rtcHelper = rtc.get();
  auto meeting = std::make_shared<orb::MeetingModel>(deps);
  meeting->meetingDetailData()->setMaxJoinMt(maxJoinMt);
  // Terminal ids run from 1 on the same mcu, so members with equal names or no number can still be
  // told apart.
  uint32_t ter = 1;
  for (const auto& m : members) {
    auto member = std::make_shared<orb::MeetingMemberData>();
    member->setMcuId(1);
    member->setTerminalId(ter++);
    member->setName(m.name);
    if (m.e164) member->setE164(*m.e164);
    meeting->addMeetingMember(member);
  }
  // Adding members may post notifications; finishing and dropping them here keeps them out of the
  // test's own checks.
  DrainAll();
  ClearPosted();
  return meeting;
}

std::shared_ptr<orb::ChatroomInfoModel> PickerTest::MakeRoomInfo(const std::string& roomId,
                                                                 const std::vector<std::string>& memberJids) {
  auto info = orb::ChatroomInfoModel::create();
  orb::ChatMembers members;
  size_t i = 0;
  for (const auto& jid : memberJids) {
    auto m = std::make_shared<orb::MemberData>();
    if (!jid.empty()) m->jid = jid;
    m->roomId = roomId;
    m->state = 2;
    // Members are keyed by jid, so a repeated jid leaves one member. Those without a jid get a key
    // from their position: for {"a", "", ""} the keys are a, nojid-1 and nojid-2.
    members[jid.empty() ? "nojid-" + std::to_string(i) : jid] = m;
    ++i;
  }
  info->initWithChatroom(Room(roomId, "Room " + roomId, 7), std::move(members));
  DrainAll();
  ClearPosted();
  return info;
}

std::shared_ptr<orb::ContactsModel> PickerTest::MakeRoster(
    const std::vector<std::pair<std::string, std::string>>& groups, const std::vector<orb::ContactDataPtr>& contacts) {
  auto roster = orb::ContactsModel::create();
  std::vector<orb::ContactGroupDataPtr> list;
  for (const auto& [sn, name] : groups) {
    auto g = std::make_shared<orb::ContactGroupData>();
    g->groupSn = sn;
    g->groupName = name;
    list.push_back(g);
  }
  // The groups are set and the queues drained before contacts are added, so the groups a contact
  // names by groupId are already in place.
  roster->setContactGroupArray(list);
  DrainAll();
  // Copies the list into the block, so it doesn't depend on the caller's vector; the contacts
  // themselves stay shared with the test.
  roster->perform([contacts](orb::UserInformationModel& m) {
    auto& r = static_cast<orb::ContactsModel&>(m);
    for (const auto& c : contacts) r.addNewContact(c);
  });
  DrainAll();
  ClearPosted();
  return roster;
}

}  // namespace pickertest
