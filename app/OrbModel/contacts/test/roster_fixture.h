#pragma once
// Test support of the roster model: the chat models' sandbox (real adapters
// and client API over the bus harness, a temporary store, a logged-in IM
// state) with a roster model made by create(), helpers that build contacts,
// groups and the IM adapter's roster records, and a recorder of the named
// notifications the roster posts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/contacts/contactsmodel.h"

namespace rostertest {

// The named notifications of the roster, as they were posted (any thread).
class NoteLog {
 public:
  explicit NoteLog(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& n : names_) {
      mtc::platform::NotificationCenter::defaultCenter().addObserver(this, n, [this](const mtc::platform::Notification& note) {
        std::lock_guard<std::mutex> g(lock_);
        notes_.push_back(note);
      });
    }
  }
  ~NoteLog() { mtc::platform::NotificationCenter::defaultCenter().removeObserver(this); }
  NoteLog(const NoteLog&) = delete;
  NoteLog& operator=(const NoteLog&) = delete;
  std::vector<mtc::platform::Notification> of(const std::string& name) const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<mtc::platform::Notification> out;
    for (const auto& n : notes_)
      if (n.name == name) out.push_back(n);
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    notes_.clear();
  }

 private:
  std::vector<std::string> names_;
  mutable std::mutex lock_;
  std::vector<mtc::platform::Notification> notes_;
};

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

class RosterTest : public orbchattest::ChatModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbchattest::ChatModelTest::SetUp());
    roster = orb::ContactsModel::create();
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    roster.reset();
    DrainAll();
    orbchattest::ChatModelTest::TearDown();
  }

  // Runs fn on the roster's queue and waits for it.
  void OnQueue(std::function<void(orb::ContactsModel&)> fn) {
    roster->perform([fn = std::move(fn)](orb::UserInformationModel& m) { fn(static_cast<orb::ContactsModel&>(m)); });
    DrainAll();
  }

  // A roster contact of a group.
  static orb::ContactDataPtr Contact(std::string jid, std::string sort, int64_t state, std::string groupSn,
                                     std::string pinyin = {}, bool telephone = false) {
    auto c = std::make_shared<orb::ContactData>();
    c->jid = jid;
    c->name = sort;
    c->sort = sort;
    c->sortNamePinyin = pinyin.empty() ? sort : pinyin;
    c->state = state;
    c->groupId = std::move(groupSn);
    c->deviceType = telephone ? "TEL" : "";
    c->memId = "m-" + jid + "-" + *c->groupId;
    return c;
  }
  static orb::ContactGroupDataPtr Group(std::string sn, std::string name) {
    auto g = std::make_shared<orb::ContactGroupData>();
    g->groupSn = std::move(sn);
    g->groupName = std::move(name);
    return g;
  }
  // Fills the roster by hand (groups in this order, then their contacts).
  void Fill(const std::vector<orb::ContactGroupDataPtr>& groups, const std::vector<orb::ContactDataPtr>& contacts) {
    roster->setContactGroupArray(groups);
    DrainAll();
    for (const auto& c : contacts) roster->addNewContact(c);
  }
  static std::vector<std::string> Jids(const std::optional<std::vector<orb::ContactDataPtr>>& list) {
    std::vector<std::string> out;
    if (list)
      for (const auto& c : *list) out.push_back(c->jid.value_or("?"));
    return out;
  }
  std::vector<std::string> GroupNames() {
    std::vector<std::string> out;
    for (const auto& g : roster->contactGroupArray()) out.push_back(g->groupName.value_or("?"));
    return out;
  }

  // ---- the IM adapter's roster records
  static TImComm_Api Comm(uint32_t err = 0) {
    TImComm_Api c{};
    c.dwErrID = err;
    c.dwHandle = kImHandle;
    return c;
  }
  static TImSn_Api Sn(const std::string& sn) {
    TImSn_Api s{};
    Put(s.achSn, sn);
    return s;
  }
  static TImGroupInfo_Api GroupInfo(const std::string& sn, const std::string& name) {
    TImGroupInfo_Api g{};
    Put(g.achGroupsn, sn);
    Put(g.achGroupname, name);
    Put(g.achParentgroupSn, "0");
    g.wGrouplevel = 1;
    return g;
  }
  static void Member(TImMemberInfo_Api& m, const std::string& sn, const std::string& groupSn, const std::string& jid,
                     const std::string& markName, int32_t type = 1) {
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    Put(m.achMembersn, sn);
    Put(m.achGroupsn, groupSn);
    Put(m.achMemberno, jid);
    Put(m.achMarkname, markName);
    m.emMembertype = type;
    m.wBitrate = 2048;
  }
  static TDeviceOnlineState_Api Device(const std::string& jid, int32_t state, int32_t maxState, int32_t deviceType = 1) {
    TDeviceOnlineState_Api d{};
    Put(d.achNo, jid);
    d.emDevicetype = deviceType;
    d.emState = state;
    d.emMaxstate = maxState;
    d.bMaxaudio = 1;
    d.bMaxvideo = 0;
    return d;
  }

  std::shared_ptr<orb::ContactsModel> roster;
};

}  // namespace rostertest
