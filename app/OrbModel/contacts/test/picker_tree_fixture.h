#pragma once
// Test support of the picker model's tree, searches and directory data: the
// organization model's sandbox (orgtreetest::OrgTreeTest: the real store on
// a temporary file written through its own operations, the account's
// settings, the real adapters over the bus harness) with a picker made
// around it, the picker's blocks recorded (with the thread they came on),
// and helpers that act as the window does: they pass the rows of the
// snapshot (copies) and their index.
//
//   class PickerTreeDemoTest : public pickertreetest::PickerTreeTest {};
//   TEST_F(PickerTreeDemoTest, Top) {
//     SeedDirectory();
//     picker->getOrganizationData();
//     DrainAll();
//     EXPECT_EQ(PickerShown(), (Rows{"0:G", "2:D"}));
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orb/plist.h"
#include "orb/store/contactoperation.h"
#include "org_tree_fixture.h"

namespace pickertreetest {

using Rows = std::vector<std::string>;

// The picker with two doors for tests: running queue-side work on its
// queue, and putting roster entries into its section lists as the roster
// set-ups leave them.
class PickerProbe : public orb::SelectContactModel {
 public:
  explicit PickerProbe(Deps deps) : orb::SelectContactModel(std::move(deps)) {}
  void run(std::function<void(orb::SelectContactModel&)> fn) { onPickerQueue(std::move(fn)); }
  void seedSections(std::vector<std::pair<std::string, std::vector<orb::SelectedContactDataPtr>>> sections) {
    onPickerQueue([sections = std::move(sections)](orb::SelectContactModel& m) {
      auto& probe = static_cast<PickerProbe&>(m);
      std::lock_guard<std::mutex> guard(probe.contactsCondition_);
      probe.st_.sectionStringArray.clear();
      probe.pk_.contactsSectionsDictionary.clear();
      for (const auto& [letter, entries] : sections) {
        probe.st_.sectionStringArray.push_back(letter);
        probe.pk_.contactsSectionsDictionary[letter] = entries;
      }
    });
  }
  void selectInDictionary(const std::string& niid) {
    onPickerQueue([niid](orb::SelectContactModel& m) {
      static_cast<PickerProbe&>(m).pk_.selectedContactDictionary[niid] = std::make_shared<orb::SelectedContactData>();
    });
  }
  // Entries appended to the search list, as the platform's pages leave them.
  void appendSearchEntries(size_t n) {
    onPickerQueue([n](orb::SelectContactModel& m) {
      for (size_t i = 0; i < n; ++i)
        static_cast<PickerProbe&>(m).pk_.searchedContactsArray.push_back(
            {nullptr, std::make_shared<orb::SelectedContactData>()});
      static_cast<PickerProbe&>(m).publish();
    });
  }
  void clearScratch() {
    onPickerQueue([](orb::SelectContactModel& m) {
      auto& probe = static_cast<PickerProbe&>(m);
      probe.pk_.departmentIdArray.clear();
      probe.pk_.publicGroupNiidArray.clear();
    });
  }
  void setExistInMeetingMemberCount(uint64_t n) {
    onPickerQueue([n](orb::SelectContactModel& m) { static_cast<PickerProbe&>(m).pk_.existInMeetingMemberCount = n; });
  }
};

// One call of a block: its name and flags.
struct PickerCall {
  std::string name;
  bool a = false;
  bool b = false;
  bool operator==(const PickerCall& o) const { return name == o.name && a == o.a && b == o.b; }
};

class PickerTreeTest : public orgtreetest::OrgTreeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orgtreetest::OrgTreeTest::SetUp());
    picker = std::make_shared<PickerProbe>(orb::ContactsModel::Deps{});
    auto rec = rec_;
    picker->setContactsUpdateBlock([rec](bool empty) { rec->add("update", empty, false); });
    picker->setSearchContactsEndBlock([rec] { rec->add("searchEnd", false, false); });
    picker->setSearchUsersBlock([rec](bool notEmpty, bool last) { rec->add("searchUsers", notEmpty, last); });
    picker->setGetOrganizationDataFailBlock([rec](bool flag) { rec->add("fail", flag, false); });
    picker->setSelectedContactUpdateBlock([rec](bool a, bool b) { rec->add("selected", a, b); });
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    picker.reset();
    DrainAll();
    orgtreetest::OrgTreeTest::TearDown();
  }

  // ---- the blocks
  using Call = PickerCall;
  struct Recorder {
    void add(std::string name, bool a, bool b) {
      std::lock_guard<std::mutex> g(lock);
      calls.push_back({std::move(name), a, b});
    }
    std::vector<Call> get() {
      std::lock_guard<std::mutex> g(lock);
      return calls;
    }
    std::vector<Call> named(const std::string& name) {
      std::lock_guard<std::mutex> g(lock);
      std::vector<Call> out;
      for (const Call& c : calls)
        if (c.name == name) out.push_back(c);
      return out;
    }
    void clear() {
      std::lock_guard<std::mutex> g(lock);
      calls.clear();
    }
    std::mutex lock;
    std::vector<Call> calls;
  };

  // ---- the directory of the account
  // The store: public groups G (users g1, g2; sub-groups G1 (user g1a), G2)
  // and H; user domain D (sub-domains DA (department e1 with user e1u), DB;
  // top departments d1 (users u1, u2; sub-departments d11 (user u3; its
  // sub-department d111 with user u4) and d12 (its sub-department d121 with
  // user u5)), d2, d3). The account's cache lists G, H and D (plus "gone",
  // a domain the store does not have).
  void SeedDirectory() {
    StoreGroup(Group("G", "G", "", 1, 2));
    StoreGroup(Group("G1", "G1", "G", 2, 1));
    StoreGroup(Group("G2", "G2", "G", 3, 0));
    StoreGroup(Group("H", "H", "", 4, 0));
    StoreUsers({User("g1@orb", "g1", 5, "G"), User("g2@orb", "g2", 6, "G"), User("g1a@orb", "g1a", 7, "G1")});
    StoreDomain(Domain("D", "D", "", 8, 10));
    StoreDomain(Domain("DA", "DA", "D", 9, 2));
    StoreDomain(Domain("DB", "DB", "D", 10, 3));
    StoreDepartments({Department("D", 1, 0, "d1", 11, 4), Department("D", 2, 0, "d2", 12, 1),
                      Department("D", 3, 0, "d3", 13), Department("D", 11, 1, "d11", 14, 2),
                      Department("D", 12, 1, "d12", 15), Department("D", 111, 11, "d111", 16, 1),
                      Department("D", 121, 12, "d121", 17, 1), Department("DA", 5, 0, "e1", 18, 1)});
    StoreUsers({User("u1@orb", "u1", 18, "", "D", 1), User("u2@orb", "u2", 19, "", "D", 1),
                User("u3@orb", "u3", 20, "", "D", 11), User("u4@orb", "u4", 21, "", "D", 111),
                User("u5@orb", "u5", 22, "", "D", 121), User("e1u@orb", "e1u", 23, "", "DA", 5)});
    SetCache({"G", "H"}, {"D", "gone"});
  }
  void SetCache(const std::vector<std::string>& groups, const std::vector<std::string>& domains, bool cached = true) {
    SetPersonalSetting("OrganizationCache", orb::PlistValue(cached));
    orb::PlistArray g, d;
    for (const auto& s : groups) g.emplace_back(s);
    for (const auto& s : domains) d.emplace_back(s);
    SetOrgSetting("PublicGroupArray", orb::PlistValue(std::move(g)));
    SetOrgSetting("UserDomainArray", orb::PlistValue(std::move(d)));
  }
  // Every directory record out of the store (what the picker shows from
  // then on comes from its cache).
  void EmptyTheStore() {
    for (int32_t type : {orb::kDeleteAllPublicGroup, orb::kDeleteAllUserDomain, orb::kDeleteAllDepartment,
                         orb::kDeleteAllOrganizationUser})
      Store(type, std::monostate{});
  }
  void LoadTop() {
    picker->getOrganizationData();
    DrainAll();
  }

  // ---- acting as the window: the snapshot's row and its index
  std::vector<std::string> PickerShown() { return Names(picker->currentDataArray()); }
  int64_t IndexOf(const std::string& name) {
    const Rows shown = PickerShown();
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto colon = shown[i].find(':');
      if (colon != std::string::npos && shown[i].substr(colon + 1) == name) return static_cast<int64_t>(i);
    }
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  void Expand(const std::string& name) {
    const int64_t at = IndexOf(name);
    if (at < 0) return;
    picker->selectOrganizationData(picker->currentDataArray()[static_cast<size_t>(at)], at);
    DrainAll();
  }
  void Collapse(const std::string& name) {
    const int64_t at = IndexOf(name);
    if (at < 0) return;
    picker->deselectOrganizationData(picker->currentDataArray()[static_cast<size_t>(at)], at);
    DrainAll();
  }
  // The depth of each shown row, in order.
  std::vector<uint64_t> Depths() {
    std::vector<uint64_t> out;
    for (const auto& r : picker->currentDataArray()) {
      uint64_t n = 0;
      if (auto g = r->publicGroup()) n = g->leadingNumber;
      if (auto d = r->userDomain()) n = d->leadingNumber;
      if (auto d = r->department()) n = d->leadingNumber;
      if (auto u = r->user()) n = u->leadingNumber;
      out.push_back(n);
    }
    return out;
  }
  // The queue's state, once the queue is idle.
  const orb::SelectContactModel::PickerState& State() {
    DrainAll();
    return picker->stateForTest();
  }

  std::shared_ptr<Recorder> rec_ = std::make_shared<Recorder>();
  std::shared_ptr<PickerProbe> picker;
};

}  // namespace pickertreetest
