#pragma once
// Test support of the organization model's records, tree, presence and
// search: the contact models' sandbox (real adapters over the bus harness,
// the account's store on a temporary file, a logged-in IM state, the
// account's settings under the temporary home) with an
// OrganizationModel made on a fake room list and a portrait fetcher that
// serves given bytes per URL; helpers that write directory records into
// the store through the store's own operations, build rows, and count the
// view's blocks.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contacts_fixture.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/store/contactoperation.h"

namespace orgtreetest {

class OrgTreeTest : public orbcontactstest::ContactsTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbcontactstest::ContactsTest::SetUp());
    org = MakeOrg();
  }
  void TearDown() override {
    org.reset();
    DrainAll();
    orbcontactstest::ContactsTest::TearDown();
  }

  std::shared_ptr<orb::OrganizationModel> MakeOrg() {
    orb::OrganizationModel::Deps deps;
    deps.chatroomsLookup = rooms_;
    auto portraits = portraits_;
    deps.portraitFetcher = [portraits](const std::string& url) -> std::optional<orb::Bytes> {
      return portraits->fetch(url);
    };
    auto m = orb::OrganizationModel::create(deps);
    auto updates = updates_;
    auto searches = searches_;
    m->setOrganizationUpdateBlock([updates] { updates->fetch_add(1); });
    m->setSearchOrganizationUserBlock([searches](bool selected) { searches->add(selected); });
    DrainAll();
    ClearPosted();
    return m;
  }

  // ---- the store, through its operations
  void Store(int32_t type, orb::OrganizationRecord record) {
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = type;
    op->organizationData = std::move(record);
    op->startOperation();
    DrainAll();
  }
  void StoreGroup(const orb::PublicGroupData& g) { Store(orb::kInsertPublicGroup, g); }
  void StoreDomain(const orb::UserDomainData& d) { Store(orb::kInsertUserDomain, d); }
  void StoreDepartments(std::vector<orb::DepartmentData> list) {
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = orb::kInsertDepartmentArray;
    op->organizationInsertArray = std::move(list);
    op->startOperation();
    DrainAll();
  }
  void StoreUsers(std::vector<orb::OrganizationUserData> list) {
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = orb::kInsertOrganizationUserArray;
    op->organizationInsertArray = std::move(list);
    op->startOperation();
    DrainAll();
  }
  // The stored users with the JID (through a store select in the store's
  // own queue).
  std::vector<orb::OrganizationUserData> StoredUsersOfGroup(const std::string& groupNiid) {
    orb::PublicGroupData g;
    g.niid = groupNiid;
    return Select<orb::OrganizationUserData>(orb::kSelectUserByGroupNiid, g);
  }
  template <class R>
  std::vector<R> Select(int32_t type, orb::OrganizationRecord parent) {
    auto op = std::make_shared<orb::ContactOperation>();
    op->operationType = type;
    op->organizationData = std::move(parent);
    auto out = std::make_shared<std::vector<R>>();
    op->setCompletionBlock([op, out] {
      if (const auto* list = op->selected<R>()) *out = *list;
    });
    op->startOperation();
    DrainAll();
    return *out;
  }

  // ---- records
  static orb::PublicGroupData Group(std::string niid, std::string name, std::string parent, uint64_t order,
                                    uint64_t users = 0) {
    return orbcontactstest::MakeGroupRecord(std::move(niid), std::move(name), std::move(parent), order, users);
  }
  static orb::UserDomainData Domain(std::string niid, std::string name, std::string parent, uint64_t order,
                                    uint64_t users = 0) {
    return orbcontactstest::MakeDomainRecord(std::move(niid), std::move(name), std::move(parent), order, users);
  }
  static orb::DepartmentData Department(std::string domain, uint64_t id, uint64_t parent, std::string name,
                                        uint64_t order, uint64_t users = 0) {
    return orbcontactstest::MakeDepartmentRecord(std::move(domain), id, parent, std::move(name), order, users);
  }
  // A user of a public group (domain empty) or of a department.
  static orb::OrganizationUserData User(std::string jid, std::string name, uint64_t order, std::string group = {},
                                        std::string domain = {}, uint64_t department = 0) {
    return orbcontactstest::MakeUserRecord(jid, name, order, std::move(group), std::move(domain), department);
  }

  // ---- rows
  static orb::OrganizationDataPtr GroupRow(const orb::PublicGroupData& g) {
    return orb::OrganizationData::make(std::make_shared<orb::PublicGroupData>(g));
  }
  static orb::OrganizationDataPtr DomainRow(const orb::UserDomainData& d) {
    return orb::OrganizationData::make(std::make_shared<orb::UserDomainData>(d));
  }
  static orb::OrganizationDataPtr DepartmentRow(const orb::DepartmentData& d) {
    return orb::OrganizationData::make(std::make_shared<orb::DepartmentData>(d));
  }
  static orb::OrganizationDataPtr UserRow(const orb::OrganizationUserData& u, bool underGroup) {
    return orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(u), underGroup);
  }

  // The top level shown: the rows and their copy under "Default".
  void ShowTop(const orb::OrganizationRows& rows) {
    orb::OrganizationRowMap kept = org->organizationDictionary();
    kept[orb::OrganizationModel::kDefaultKey] = rows;
    org->setOrganizationDictionary(kept);
    org->setCurrentDataArray(rows);
    DrainAll();
  }

  // The shown rows as "type:name" texts (users by name, chat rooms by name,
  // the marker as "6").
  static std::vector<std::string> Names(const orb::OrganizationRows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      std::string name;
      if (auto g = r->publicGroup()) name = g->name.value_or("");
      if (auto d = r->userDomain()) name = d->name.value_or("");
      if (auto d = r->department()) name = d->name.value_or("");
      if (auto u = r->user()) name = u->name.value_or("");
      if (auto c = r->chatroom()) name = c->chatName.value_or("");
      out.push_back(std::to_string(r->type) + (name.empty() ? "" : ":" + name));
    }
    return out;
  }
  std::vector<std::string> Shown() { return Names(org->currentDataArray()); }

  // The portraits the fake serves, and the URLs asked for.
  struct Portraits {
    std::optional<orb::Bytes> fetch(const std::string& url) {
      std::lock_guard<std::mutex> g(lock);
      asked.push_back(url);
      if (onFetch) onFetch(url);
      auto it = bodies.find(url);
      if (it == bodies.end()) return std::nullopt;
      return it->second;
    }
    std::mutex lock;
    std::map<std::string, orb::Bytes> bodies;
    std::vector<std::string> asked;
    std::function<void(const std::string&)> onFetch;
  };
  // The search block's arguments, in order.
  struct Searches {
    void add(bool v) {
      std::lock_guard<std::mutex> g(lock);
      calls.push_back(v);
    }
    std::vector<bool> get() {
      std::lock_guard<std::mutex> g(lock);
      return calls;
    }
    void clear() {
      std::lock_guard<std::mutex> g(lock);
      calls.clear();
    }
    std::mutex lock;
    std::vector<bool> calls;
  };

  std::shared_ptr<Portraits> portraits_ = std::make_shared<Portraits>();
  std::shared_ptr<std::atomic<int>> updates_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<Searches> searches_ = std::make_shared<Searches>();
  std::shared_ptr<orb::OrganizationModel> org;
};

}  // namespace orgtreetest
