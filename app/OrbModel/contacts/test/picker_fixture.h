#pragma once
// Test support of the contact picker's model: the organization fixture's
// sandbox (real adapters and client API over the bus harness, the account's
// store on a temporary file, a logged-in "alice", the manual clock, the
// account's settings under the temporary home) with
// - `picker`: a SelectContactModel made by create(), every block recorded
//   (the arguments, and whether the block ran on the main queue);
// - fakes of the two scheduling ports, recording what they were handed;
// - a MeetingModel with given members and capacity, a ChatroomInfoModel
//   with given members, a roster model with given groups and contacts;
// - a seeded directory in the store (two public groups and an empty one,
//   a user domain with a sub-domain, departments three levels deep, users
//   with every field) with the account's "OrganizationCache",
//   "PublicGroupArray" and "UserDomainArray" settings;
// - OnPicker(fn): runs a queue-side operation on the model's queue and
//   waits; EditPicker(fn): changes the state there and publishes.
//
//   class PickerModesTest : public pickertest::PickerTest {};
//   TEST_F(PickerModesTest, MeetingLimit) {
//     auto meeting = MakeMeeting({{"A", "100"}, {"B", "101"}});
//     picker->initForMeetingWithType(2, meeting);
//     DrainAll();
//     EXPECT_EQ(picker->maxSelectContactCount(), 190u);
//   }

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb/chat/chatroominfomodel.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "org_tree_fixture.h"

namespace pickertest {

// ---- what the picker's blocks reported

struct PickerBlockCall {
  std::string block;  // "contactsUpdate", "selectedUpdate", "searchUsers", "fail", "message", "finish",
                      // "searchContactsEnd"
  bool first = false;
  bool second = false;
  std::string text;  // "message" only
  bool onMain = false;
};

class PickerRecorder {
 public:
  void add(PickerBlockCall call);
  std::vector<PickerBlockCall> all() const;
  // The calls of one block.
  std::vector<PickerBlockCall> of(const std::string& block) const;
  // The flags of one block's calls, in order.
  std::vector<std::pair<bool, bool>> flags(const std::string& block) const;
  std::vector<std::string> messages() const;
  size_t count(const std::string& block) const { return of(block).size(); }
  void clear();

 private:
  mutable std::mutex lock_;
  std::vector<PickerBlockCall> calls_;
};

// ---- the scheduling ports

class FakeCreateMeetingPort : public orb::CreateMeetingPort {
 public:
  std::vector<orb::SelectedContactDataPtr> createMeetingSelectedMemberArray() const override;
  void addMeetingMembers(std::vector<orb::SelectedContactDataPtr> entries) override;
  void createMulitMeeting(std::vector<orb::SelectedContactDataPtr> entries) override;

  // What createMeetingSelectedMemberArray answers.
  void setSelected(std::vector<orb::SelectedContactDataPtr> entries);
  // The lists handed over, per call.
  std::vector<std::vector<orb::SelectedContactDataPtr>> addCalls() const;
  std::vector<std::vector<orb::SelectedContactDataPtr>> createCalls() const;

 private:
  mutable std::mutex lock_;
  std::vector<orb::SelectedContactDataPtr> selected_;
  std::vector<std::vector<orb::SelectedContactDataPtr>> addCalls_;
  std::vector<std::vector<orb::SelectedContactDataPtr>> createCalls_;
};

class FakeCreateAgendaPort : public orb::CreateAgendaPort {
 public:
  std::vector<orb::ParticipantDataPtr> participantArray() const override;
  void addMembers(std::vector<orb::ContactDataPtr> contacts) override;

  void setParticipants(std::vector<orb::ParticipantDataPtr> participants);
  std::vector<std::vector<orb::ContactDataPtr>> addCalls() const;

 private:
  mutable std::mutex lock_;
  std::vector<orb::ParticipantDataPtr> participants_;
  std::vector<std::vector<orb::ContactDataPtr>> addCalls_;
};

// A meeting member for MakeMeeting: a name and an E.164 number (nothing:
// a member without one).
struct PickerMeetingMember {
  std::string name;
  std::optional<std::string> e164;
};

class PickerTest : public orgtreetest::OrgTreeTest {
 protected:
  // ---- the seeded directory (SeedDirectory)
  // Public groups: "pg1" "Sales Group" (3 users) with the sub-group "pg2"
  // "Sales East" (2 users), "pg0" "Empty Group" (no users).
  // User domains: "d1" "Head Office" with the sub-domain "d2" "Branch".
  // Departments of d1: 1 "R&D" (top) > 2 "Platform" > 5 "Kernel";
  // 1 > 3 "Client"; 7 "Sales" (top); 12 "Support" (top). Of d2: 1 "Office".
  // Users (jid "<key>@orb.test", niid "niid-<key>", every field filled):
  //   d1/1: zhang ("张三", state 2), li ("Li Lei", 3)
  //   d1/2: lin ("Lin Tao", 2), abby ("Abby", 6)
  //   d1/5: kim ("Kim", 5)
  //   d1/3: wang ("Wang Wu", 4)
  //   d1/7: sam ("Sam", 2)
  //   d2/1: bob ("Bob", 2)
  //   pg1: pgu1 ("Pat", 2), pgu2 ("Quinn", 6), alice (the logged-in user, 2)
  //   pg2: pgu3 ("Rita", 2), pgu4 ("Sven", 3)
  static constexpr const char* kDomain = "d1";
  static constexpr const char* kSubDomain = "d2";
  static constexpr const char* kGroup = "pg1";
  static constexpr const char* kSubGroup = "pg2";
  static constexpr const char* kEmptyGroup = "pg0";

  void SetUp() override;
  void TearDown() override;

  // Writes the directory above into the store and the account's settings
  // ("OrganizationCache" true, "PublicGroupArray" [pg1, pg0],
  // "UserDomainArray" [d1]).
  void SeedDirectory();
  // The account's cache settings alone (the cache flag and the top lists).
  void SeedCacheSettings(bool cached, const std::vector<std::string>& groups, const std::vector<std::string>& domains);

  // A directory user with every field filled: jid "<key>@orb.test", niid
  // "niid-<key>", E.164 "0512<n>", under the department (domain given) or the
  // public group (domain empty).
  static orb::OrganizationUserData DirUser(const std::string& key, const std::string& name, uint64_t state,
                                           const std::string& domain, uint64_t department,
                                           const std::string& group = {}, uint64_t order = 0);
  // The seeded users, as the store holds them (by key: "zhang", "pgu1", ...).
  orb::OrganizationUserData SeededUser(const std::string& key) const;
  // Rows for the picker's lists.
  static orb::OrganizationDataPtr UserRowOf(const orb::OrganizationUserData& u);  // type 4 or 1 by domain
  // An entry as the picker's lists hold it.
  static orb::SelectedContactDataPtr Entry(const orb::ContactDataPtr& contact, bool selected = false,
                                           const orb::OrganizationUserDataPtr& user = nullptr);
  static orb::ContactDataPtr RosterContact(const std::string& jid, const std::string& name, int64_t state,
                                           const std::string& groupSn, const std::string& e164 = {},
                                           bool telephone = false);
  static orb::ParticipantDataPtr Participant(const std::string& niid, const std::string& name);

  // ---- the other models
  // A meeting with the members (terminals 1..n of MCU 1) and the capacity.
  std::shared_ptr<orb::MeetingModel> MakeMeeting(const std::vector<PickerMeetingMember>& members,
                                                 int32_t maxJoinMt = 192);
  // A room's details model with the members (JIDs; an empty text: a member
  // without a JID).
  std::shared_ptr<orb::ChatroomInfoModel> MakeRoomInfo(const std::string& roomId,
                                                       const std::vector<std::string>& memberJids);
  // A roster model with the groups (serial, name) and contacts (their
  // groupId names the group), filed by group and by section.
  std::shared_ptr<orb::ContactsModel> MakeRoster(const std::vector<std::pair<std::string, std::string>>& groups,
                                                 const std::vector<orb::ContactDataPtr>& contacts);

  // ---- the picker
  // A new picker with every block recorded into rec (the fixture's is made
  // by SetUp).
  std::shared_ptr<orb::SelectContactModel> MakePicker();
  void RecordBlocks(orb::SelectContactModel& m);
  // Runs fn on the picker's queue and waits.
  void OnPicker(std::function<void(orb::SelectContactModel&)> fn);
  // Changes the picker's state on its queue, publishes, and waits.
  void EditPicker(std::function<void(orb::SelectContactModel::PickerState&)> fn);
  // The state (the queue drained first).
  const orb::SelectContactModel::PickerState& State();
  // Shows the rows as the organization list and its "Default" top level.
  void ShowPickerRows(const std::vector<orb::OrganizationDataPtr>& rows, bool asTopLevel = true);
  // Fills the picker with n chosen entries without organization users
  // (jid "filler<i>@orb.test").
  void FillSelected(size_t n);
  // The names of the entries' contacts.
  static std::vector<std::string> EntryNames(const std::vector<orb::SelectedContactDataPtr>& entries);

  std::shared_ptr<PickerRecorder> rec = std::make_shared<PickerRecorder>();
  std::shared_ptr<FakeCreateMeetingPort> createMeeting = std::make_shared<FakeCreateMeetingPort>();
  std::shared_ptr<FakeCreateAgendaPort> createAgenda = std::make_shared<FakeCreateAgendaPort>();
  std::shared_ptr<orb::SelectContactModel> picker;

 private:
  std::vector<std::shared_ptr<void>> keep_;  // the meeting models' bridge fakes
  std::vector<std::pair<std::string, orb::OrganizationUserData>> seeded_;
};

}  // namespace pickertest
