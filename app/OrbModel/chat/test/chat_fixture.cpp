/*
 * Brings up a logged-in chat environment around each test and supplies the builders the tests use.
 * SetUp opens the store and fills the login state before it creates the model, so the model never
 * starts without them. TearDown goes the other way, and both rely on DrainAll to settle queued
 * work between steps.
 */
#include "chat_fixture.h"

#include <cstring>

#include "mtapi/apistruct_structcfg.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"

namespace orbchattest {

void ChatModelTest::SetUp() {
  // A fatal failure in the base set-up returns here, leaving `model` null.
  ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
  orb::store::StoreHub::shared().closeForTest();
  orb::store::StoreHub::shared().open(kAccount);

  orb::OrbModel::setImHandle(kImHandle);
  orb::OrbModel::setLoginImSuccess(true);
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  TMTUserInfoFromAps_Api aps{};
  // Copying one byte less than the array keeps the last zero from `aps{}`, so a cut value still
  // ends properly.
  std::strncpy(aps.achJid, kLoginJid, sizeof aps.achJid - 1);
  std::strncpy(aps.achE164, kLoginE164, sizeof aps.achE164 - 1);
  std::strncpy(aps.achNiid, "niid-alice", sizeof aps.achNiid - 1);
  std::strncpy(aps.achEmail, "alice@mail.test", sizeof aps.achEmail - 1);
  orb::OrbModel::setLoginUserInfoFromAps(aps);
  auto self = std::make_shared<orb::ContactData>();
  self->jid = kLoginJid;
  self->e164 = kLoginE164;
  self->name = kLoginName;
  self->sort = kLoginName;
  self->email = "alice@mail.test";
  orb::OrbModel::setLoginUserContactData(self);

  model = MakeModel();
  DrainAll();
  ClearPosted();
}

void ChatModelTest::TearDown() {
  model.reset();
  // Blocks the model left queued run here, while the store is still open.
  DrainAll();
  orbtest::ModelTest::TearDown();
  orb::store::StoreHub::shared().closeForTest();
}

orb::ChatModel::Deps ChatModelTest::FakeDeps() {
  orb::ChatModel::Deps deps;
  deps.textMeasure = measure_;
  deps.pictureCodec = codec_;
  deps.contactsLookup = contacts_;
  // The lambda shares ownership of the counter, not the fixture.
  std::shared_ptr<std::atomic<int>> count = reminders_;
  deps.playReminder = [count] { count->fetch_add(1); };
  return deps;
}

std::shared_ptr<orb::ChatModel> ChatModelTest::MakeModel() {
  auto m = orb::ChatModel::create(FakeDeps());
  DrainAll();
  // Also drops requests posted before the call, so check those first.
  ClearPosted();
  return m;
}

void ChatModelTest::PostNote(std::string name, std::shared_ptr<const mtc::platform::UserInfo> info) {
  mtc::platform::NotificationCenter::defaultCenter().post(std::move(name), std::move(info));
}

size_t ChatModelTest::DrainAll() {
  size_t total = 0;
  // A block may queue others, hence rounds until one runs nothing: 3, 1, 0 returns 4. The cap ends
  // endless reposting.
  for (int round = 0; round < 1000; ++round) {
    const size_t n = Drain();
    if (n == 0) break;
    total += n;
  }
  return total;
}

std::shared_ptr<orb::ContactData> ChatModelTest::Peer(std::string jid, std::string name, std::string e164) {
  auto c = std::make_shared<orb::ContactData>();
  if (!jid.empty()) c->jid = std::move(jid);
  if (!name.empty()) {
    // Copied first, because the next line moves `name` away.
    c->name = name;
    c->sort = std::move(name);
  }
  if (!e164.empty()) c->e164 = std::move(e164);
  return c;
}

std::shared_ptr<orb::ChatroomData> ChatModelTest::Room(std::string roomId, std::string name, uint32_t sessionId) {
  auto r = std::make_shared<orb::ChatroomData>();
  r->roomId = std::move(roomId);
  if (!name.empty()) r->chatName = std::move(name);
  r->sessionId = sessionId;
  r->chatroomType = 1;
  return r;
}

}  // namespace orbchattest
