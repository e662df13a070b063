#pragma once
// Test support of the conversation-list and message-manager models: the
// desktop models' sandbox with the real adapters (orbtest::ModelTest), a
// temporary store of the test account open, the login JID set, the fake
// roster of chat_fakes.h, and a HistoryModel whose blocks are written down
// as texts ("update YES 0", "saved", "search NO").
//
// The test thread is not the main thread: it reads and fills the store
// directly (the model's store work runs when Drain() runs the queues).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_fakes.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orbmodel_fixture.h"

namespace historytest {

inline constexpr const char* kSelf = "me@orb.test";

// The block calls of a model, as texts, in order.
class Reports {
 public:
  void add(std::string line) {
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(std::move(line));
  }
  // The lines since the last take.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

inline const char* yesNo(bool v) { return v ? "YES" : "NO"; }

// A conversation record with the fields the tests vary.
inline orb::HistoryData Conversation(const std::string& peer, const std::string& type, std::optional<std::string> msg,
                                     int64_t unread = 0, std::optional<std::string> e164 = std::nullopt,
                                     std::string time = "2026-12-31 10:00:00") {
  orb::HistoryData r;
  r.strPeerString = peer;
  r.strType = type;
  r.strMsg = std::move(msg);
  r.nUnread = unread;
  r.strPeerE164 = std::move(e164);
  r.strTime = std::move(time);
  r.strName = peer;
  return r;
}

inline orb::ChatData Message(const std::string& chatJid, const std::string& type, const std::string& text,
                             const std::string& time, int64_t contextId = 0, const std::string& source = "") {
  orb::ChatData c;
  c.strChatJid = chatJid;
  c.strType = type;
  c.strMsgInfo = text;
  c.strLocalTime = time;
  c.nContextID = contextId;
  c.strSourceJid = source.empty() ? chatJid : source;
  c.strMsgDirection = std::string("Receive");
  return c;
}

inline orb::OrganizationUserData OrgUser(const std::string& jid, const std::string& name, orb::Bytes portrait = {}) {
  orb::OrganizationUserData u;
  u.jid = jid;
  u.name = name;
  u.e164 = "0512" + std::to_string(jid.size());
  u.niid = "niid-" + jid;
  u.defaultField = std::string("dept");
  if (!portrait.empty()) u.portrait64 = portrait;
  return u;
}

inline void SetLoginJid(const std::string& jid) {
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  std::strncpy(aps->achJid, jid.c_str(), sizeof aps->achJid - 1);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
}

// A named notification with a text object (a JID).
inline void PostText(const std::string& name, const std::string& text) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("object", mtc::platform::Box::copy(text.data(), text.size(), "string"));
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

template <class T>
void PostRecord(const std::string& name, const std::string& key, const T& record) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set(key, mtc::platform::Box::of(record, key));
  mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

class HistoryTestBase : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    orbtest::ModelTest::SetUp();
    orb::store::StoreHub::shared().open(kSelf);
    SetLoginJid(kSelf);
  }
  void TearDown() override {
    Drain();
    orb::store::StoreHub::shared().closeForTest();
    orbtest::ModelTest::TearDown();
  }

  // The stored conversations, newest first.
  static std::vector<orb::HistoryData> Stored() {
    std::vector<orb::HistoryData> out;
    uint64_t unread = 0;
    orb::HistoryEntityController::selectAllHistory(out, unread);
    return out;
  }
  static std::optional<orb::HistoryData> StoredOf(const std::string& peer) {
    for (const orb::HistoryData& r : Stored())
      if (r.strPeerString == peer) return r;
    return std::nullopt;
  }
};

class HistoryModelTest : public HistoryTestBase {
 protected:
  void SetUp() override {
    HistoryTestBase::SetUp();
    MakeModel(false);
  }
  void TearDown() override {
    model.reset();
    HistoryTestBase::TearDown();
  }

  void MakeModel(bool h323) {
    model.reset();
    orb::HistoryModel::Deps deps;
    auto roster = contacts;
    deps.contactsFactory = [roster] { return roster; };
    deps.h323Edition = h323;
    model = orb::HistoryModel::create(std::move(deps));
    auto r = reports;
    model->setHistoryUpdateBlock(
        [r](bool inside, uint64_t index) { r->add(std::string("update ") + yesNo(inside) + " " + std::to_string(index)); });
    model->setSaveHistoryUpdateBlock([r] { r->add("saved"); });
    model->setGlobalSearchResultBlock([r](bool empty) { r->add(std::string("search ") + yesNo(empty)); });
  }

  // Saves the record through the model and runs the queues.
  void Save(const orb::HistoryData& r, std::optional<std::string> at = std::nullopt) {
    model->saveHistory(r, std::move(at));
    Drain();
  }
  // The list's peers, top first.
  std::vector<std::string> Peers() const {
    std::vector<std::string> out;
    for (const orb::HistoryDetailData& e : model->selectedHistoryArray())
      out.push_back(e.historyData->strPeerString.value_or("?"));
    return out;
  }
  orb::HistoryData At(uint64_t i) const {
    std::optional<orb::HistoryDetailData> e = model->historyAtIndex(i);
    EXPECT_TRUE(e.has_value()) << "no entry " << i;
    return e ? *e->historyData : orb::HistoryData{};
  }

  std::shared_ptr<orbchattest::FakeContactsLookup> contacts = std::make_shared<orbchattest::FakeContactsLookup>();
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<orb::HistoryModel> model;
};

}  // namespace historytest
