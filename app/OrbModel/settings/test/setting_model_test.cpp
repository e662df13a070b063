// The general settings' model: the three switches of the system setting
// file on disk, the chat-record size summed by the store on the chat
// operations' queue, and the clearing of every chat record as the real chat
// and conversation models carry it out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/settings/settingmodel.h"
#include "orb/store/chatrecordsize.h"
#include "orb/store/chatstore.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "setting_fixture.h"

namespace settingstest {
namespace settingmodeltest {

struct SwitchRow {
  const char* key;
  bool (orb::SettingModel::*read)() const;
  void (orb::SettingModel::*change)();
};

const SwitchRow kSwitches[] = {
    {"MeetingPoll", &orb::SettingModel::isMeetingPoll, &orb::SettingModel::changeIsMeetingPoll},
    {"VideoConferenceBell", &orb::SettingModel::isVideoConferenceBell, &orb::SettingModel::changeIsVideoConferenceBell},
    {"chatMessageReminder", &orb::SettingModel::isChatMessageReminder, &orb::SettingModel::changeIsChatMessageReminder},
};

orb::ChatData ChatRecord(const char* type, std::optional<std::string> body, int32_t contextId) {
  orb::ChatData chat;
  chat.strChatJid = std::string("bob@orb.test");
  chat.strSourceJid = std::string("alice@orb.test");
  chat.strType = std::string(type);
  chat.strMsgInfo = std::move(body);
  chat.strLocalTime = "2027-01-01 10:00:0" + std::to_string(contextId);
  chat.nContextID = contextId;
  return chat;
}

class SettingModelTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    if (HasFatalFailure()) return;
    // As the application makes it at start.
    orb::ConfigFileController::createSystemSettingConfigFile();
  }
  void TearDown() override {
    model_.reset();
    Drain();
    orb::store::StoreHub::shared().closeForTest();
    SettingsModelTest::TearDown();
  }

  // The size the model reports, with whether the block ran off the main thread.
  std::optional<uint64_t> MeasuredSize() {
    auto sizes = std::make_shared<Collected<uint64_t>>();
    auto offMain = std::make_shared<std::atomic<bool>>(true);
    model_->setGetChatRecordSizeResultBlock([sizes, offMain](uint64_t bytes) {
      if (mtc::platform::MainQueue::isMainThread()) offMain->store(false);
      sizes->add(bytes);
    });
    model_->getChatRecordSize();
    Drain();
    EXPECT_TRUE(offMain->load());
    const std::vector<uint64_t> got = sizes->values();
    EXPECT_LE(got.size(), 1u);
    if (got.empty()) return std::nullopt;
    return got.front();
  }

  // The system setting file rewritten without the key.
  static void DropKey(const char* key) {
    const std::string path = orb::ConfigFileController::getSystemSettingPath();
    std::optional<orb::PlistValue> file = orb::ReadPlistFile(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_NE(file->dictionary(), nullptr);
    file->dictionary()->erase(key);
    ASSERT_TRUE(orb::WritePlistFile(path, *file));
  }

  void Insert(const std::vector<orb::ChatData>& records) {
    for (const orb::ChatData& chat : records) orb::ChatEntityController::insertChat(chat);
  }

  std::shared_ptr<orb::SettingModel> model_;
};

TEST_F(SettingModelTest, AMissingKeyReadsYesAndIsWrittenYesAStoredOneIsKept) {
  for (const SwitchRow& row : kSwitches) {
    SCOPED_TRACE(row.key);
    // The file holds the two other keys as NO and lacks this one.
    orb::ConfigFileController::createSystemSettingConfigFile();
    for (const SwitchRow& other : kSwitches) {
      if (&other != &row)
        orb::ConfigFileController::modifySystemSettingPathValueOnKey(other.key, orb::PlistValue(false));
    }
    DropKey(row.key);
    ASSERT_FALSE(SettingOnDisk(row.key).has_value());
    model_ = orb::SettingModel::create();
    EXPECT_TRUE(((*model_).*row.read)());
    ASSERT_TRUE(model_->waitIdle());
    const std::optional<orb::PlistValue> written = SettingOnDisk(row.key);
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->isBool());
    EXPECT_TRUE(written->boolValue());
    for (const SwitchRow& other : kSwitches) {
      if (&other == &row) continue;
      EXPECT_FALSE(((*model_).*other.read)()) << other.key;
      EXPECT_FALSE(SettingOnDisk(other.key)->boolValue()) << other.key;
    }
    model_.reset();
    ASSERT_EQ(::unlink(orb::ConfigFileController::getSystemSettingPath().c_str()), 0);
  }
}

TEST_F(SettingModelTest, AFileWithoutTheThreeKeysGetsThreeYes) {
  for (const SwitchRow& row : kSwitches) DropKey(row.key);
  model_ = orb::SettingModel::create();
  ASSERT_TRUE(model_->waitIdle());
  for (const SwitchRow& row : kSwitches) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(((*model_).*row.read)());
    ASSERT_TRUE(SettingOnDisk(row.key).has_value());
    EXPECT_TRUE(SettingOnDisk(row.key)->boolValue());
  }
}

TEST_F(SettingModelTest, EachChangeInvertsItsSwitchAndTwiceGivesTheFirstValueBack) {
  model_ = orb::SettingModel::create();
  ASSERT_TRUE(model_->waitIdle());
  for (const SwitchRow& row : kSwitches) {
    SCOPED_TRACE(row.key);
    ((*model_).*row.change)();
    EXPECT_FALSE(((*model_).*row.read)());
    ASSERT_TRUE(model_->waitIdle());
    EXPECT_FALSE(SettingOnDisk(row.key)->boolValue());
    // Only this key changed.
    for (const SwitchRow& other : kSwitches) {
      if (&other != &row) EXPECT_EQ(((*model_).*other.read)(), SettingOnDisk(other.key)->boolValue()) << other.key;
    }
    ((*model_).*row.change)();
    EXPECT_TRUE(((*model_).*row.read)());
    ASSERT_TRUE(model_->waitIdle());
    EXPECT_TRUE(SettingOnDisk(row.key)->boolValue());
  }
}

TEST_F(SettingModelTest, QuickChangesLandInTheirOrderAndANewModelReadsTheLast) {
  model_ = orb::SettingModel::create();
  for (int i = 0; i < 5; ++i) model_->changeIsVideoConferenceBell();
  EXPECT_FALSE(model_->isVideoConferenceBell());
  ASSERT_TRUE(model_->waitIdle());
  EXPECT_FALSE(SettingOnDisk("VideoConferenceBell")->boolValue());
  EXPECT_FALSE(orb::ConfigFileController::isMeetingSoundSupport());
  model_ = orb::SettingModel::create();
  EXPECT_FALSE(model_->isVideoConferenceBell());
}

TEST_F(SettingModelTest, ReadFromLocalConfigTakesTheFileAgain) {
  model_ = orb::SettingModel::create();
  ASSERT_TRUE(model_->waitIdle());
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MeetingPoll", orb::PlistValue(false));
  EXPECT_TRUE(model_->isMeetingPoll());
  model_->readFromLocalConfig();
  ASSERT_TRUE(model_->waitIdle());
  EXPECT_FALSE(model_->isMeetingPoll());
  EXPECT_TRUE(model_->isChatMessageReminder());
}

TEST_F(SettingModelTest, TheSizeCountsTheChatTextsInUtf16BytesAndNothingElse) {
  struct Row {
    const char* what;
    std::vector<orb::ChatData> records;
    uint64_t bytes;
  };
  const std::vector<Row> rows = {
      {"an empty store", {}, 0},
      {"ab, xyz and a picture",
       {ChatRecord("Chat", "ab", 1), ChatRecord("Chat", "xyz", 2), ChatRecord("Picture", "a1b2c3.png", 3)},
       10},
      {"Chinese, an emoji (two units) and a body-less record",
       {ChatRecord("Chat", "中文", 1), ChatRecord("Chat", "\xF0\x9F\x98\x80", 2), ChatRecord("Chat", std::nullopt, 3)},
       8},
      {"files, calls and other kinds are not counted",
       {ChatRecord("File", "report.pdf", 1), ChatRecord("P2PCall", "通话时长 00:10", 2), ChatRecord("chat", "ab", 3),
        ChatRecord("Chat", "", 4)},
       0},
  };
  int account = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::store::StoreHub::shared().open("alice" + std::to_string(++account) + "@orb.test");
    Insert(row.records);
    model_ = orb::SettingModel::create();
    EXPECT_EQ(MeasuredSize(), std::optional<uint64_t>(row.bytes));
    EXPECT_EQ(orb::ChatRecordSize::selectChatTextBytes(), std::optional<uint64_t>(row.bytes));
  }
}

TEST_F(SettingModelTest, WithoutAStoreTheSizeIsZeroAndAGoneModelGetsNothing) {
  model_ = orb::SettingModel::create();
  EXPECT_EQ(MeasuredSize(), std::optional<uint64_t>(0));

  orb::store::StoreHub::shared().open("alice@orb.test");
  Insert({ChatRecord("Chat", "ab", 1)});
  auto calls = std::make_shared<std::atomic<int>>(0);
  model_->setGetChatRecordSizeResultBlock([calls](uint64_t) { calls->fetch_add(1); });
  model_->getChatRecordSize();
  model_.reset();
  Drain();
  EXPECT_EQ(calls->load(), 0);
}

TEST_F(SettingModelTest, Utf16BytesFollowTheDecodingOfTheText) {
  struct Row {
    const char* what;
    std::string text;
    uint64_t bytes;
  };
  const Row rows[] = {
      {"empty", "", 0},
      {"ASCII", "hello", 10},
      {"CJK", "张三丰", 6},
      {"beyond U+FFFF: a surrogate pair", "\xF0\x9F\x98\x80", 4},
      {"a mixed text", "a中\xF0\x9F\x98\x80", 8},
      {"a stray continuation byte", "\x80", 2},
      {"a cut sequence: one unit a byte", "\xE4\xB8", 4},
      {"an overlong form", "\xC0\xAF", 4},
      {"an encoded surrogate", "\xED\xA0\x80", 6},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 8},
      {"a zero byte inside", std::string("a\0b", 3), 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(orb::ChatRecordSize::utf16Bytes(row.text.data(), row.text.size()), row.bytes);
  }
}

TEST_F(SettingModelTest, ClearingAllChatRecordsEmptiesTheStoreThroughTheChatModels) {
  orb::store::StoreHub::shared().open("alice@orb.test");
  Insert({ChatRecord("Chat", "ab", 1), ChatRecord("Picture", "x.png", 2)});
  orb::HistoryData conversation;
  conversation.strPeerString = std::string("bob@orb.test");
  conversation.strType = std::string("P2PChat");
  conversation.strMsg = std::string("ab");
  orb::HistoryEntityController::insertHistory(conversation);
  std::shared_ptr<orb::ChatModel> chat = orb::ChatModel::create();
  std::shared_ptr<orb::HistoryModel> history = orb::HistoryModel::create();
  Drain();
  model_ = orb::SettingModel::create();
  model_->clearAllChatRecord();
  Drain();
  orb::HistoryArray left;
  uint64_t unread = 0;
  orb::HistoryEntityController::selectAllHistory(left, unread);
  EXPECT_TRUE(left.empty());
  const std::optional<orb::ChatArray> chats = orb::ChatEntityController::selectAllChat(true);
  ASSERT_TRUE(chats.has_value());
  EXPECT_TRUE(chats->empty());
  EXPECT_EQ(MeasuredSize(), std::optional<uint64_t>(0));
  EXPECT_EQ(CountLog("clearAllChatRecord"), 1u);
  chat.reset();
  history.reset();
  Drain();
}

}  // namespace settingmodeltest
}  // namespace settingstest
