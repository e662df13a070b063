#pragma once
// The chat view's input tests: a fresh chat view over the real chat model
// (the real adapters and client API on the bus harness), shown; the
// conversations opened as the other screens open them; the requests the
// model posts checked as the IM service receives them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTextDocument>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ndcontrols.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatinputdocument.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chatui_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/store/orgstore.h"

namespace chatinputtest {

class ChatInputViewTest : public orbuitest::ChatGuiTest {
 protected:
  static constexpr const char* kBob = "bob@orb.test";
  static constexpr const char* kRoomId = "team@conference.orb.test";

  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    if (HasFatalFailure()) return;
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orbui::ChatPictureOpenPanel::clearChoices();
    page = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
    page->resize(800, 600);
    page->show();
    drain();
  }
  void TearDown() override {
    if (page != nullptr) page->hide();
    orbui::ChatPictureOpenPanel::clearChoices();
    orbuitest::ChatGuiTest::TearDown();
  }

  orb::ChatModel& chat() { return *page->chatModel(); }
  QTextDocument* input() { return page->chatTextView->document(); }
  QString inputText() { return orbui::ChatInputDocument::plainText(input()); }
  QString toast() {
    auto* window = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return window->isShowMessage() ? window->messageText() : QString();
  }
  void dismissToast() {
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  }

  void OpenBob() {
    page->initP2pChat(Peer(kBob, "Bob", "0512200"), true);
    drain();
    ClearPosted();
  }
  static orb::ChatMembers Members(const std::vector<std::string>& jids) {
    orb::ChatMembers out;
    for (const std::string& jid : jids) {
      auto member = std::make_shared<orb::MemberData>();
      member->jid = jid;
      member->roomId = std::string(kRoomId);
      member->state = 2;
      out[jid] = member;
    }
    return out;
  }
  // Organization users (name, pinyin) the members' names and the mention
  // search come from; written on the model's queue.
  void StoreUsers(const std::vector<std::pair<std::string, std::string>>& jidAndName) {
    std::vector<orb::OrganizationUserData> users;
    for (const auto& [jid, name] : jidAndName) {
      orb::OrganizationUserData u;
      u.jid = jid;
      u.name = name;
      u.sort = name;
      std::string pinyin;
      for (char ch : name) pinyin += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      u.sortNamePinyin = pinyin;
      u.sortNamePinyinHead = pinyin.substr(0, 1);
      users.push_back(std::move(u));
    }
    chat().perform([users = std::move(users)](orb::UserInformationModel&) mutable {
      orb::OrganizationUserEntityController::insertUserArray(users);
    });
    drain();
  }
  // A room of the user and the others.
  void OpenRoom(std::vector<std::string> others) {
    others.push_back(kLoginJid);
    page->initMultiChat(Room(kRoomId, "Team", 9), Members(others), true);
    drain();
    ClearPosted();
  }

  // Keystrokes into the input, as the user types them.
  void Type(const QString& text) {
    page->chatTextView->setFocus();
    QTest::keyClicks(page->chatTextView, text);
    drain();
  }
  // One key pressed and released with the modifiers held (no separate
  // press of the modifier keys).
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    page->chatTextView->setFocus();
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      text = QStringLiteral("\r");
    } else if (key == Qt::Key_Backspace) {
      text = QStringLiteral("\b");
    } else if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
      text = QString(QChar(0x16));
    }
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(page->chatTextView, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(page->chatTextView, &release);
    drain();
  }

  // A picture file of that size (a PNG padded with zeros; 0: as it is).
  QString PictureFile(const std::string& name, int64_t size = 0, QColor colour = Qt::red) {
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (size > bytes.size()) bytes.append(QByteArray(static_cast<int>(size - bytes.size()), '\0'));
    const QString path = QString::fromStdString(Home() + "/" + name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  void AppendPicture(const QString& path) { orbui::ChatInputDocument::appendPicture(input(), QImage(path), path, 40); }

  // ---- what the IM service receives
  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }
  static std::string Escaped(const uint8_t* data, size_t n) {
    std::string out;
    char buf[5];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "\\%03o", data[i]);
      out += buf;
    }
    return out;
  }
  // The message body of a text as the model sends it.
  std::string BodyText(const std::string& text) {
    orb::TImChatContent body;
    body.msgheader = chat().getUserNickName();
    body.content = text;
    std::vector<uint8_t> raw(orb::kChatContentSize);
    orb::encodeChatContent(body, raw.data());
    return "msglen: 2520 mgsbody: '" + Escaped(raw.data(), raw.size()) + "'";
  }
  bool ExpectText(const std::string& text) {
    return ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req,
                        {Handle(), {"mt.TImP2PChatMessage", "messagebuf { " + BodyText(text) + " }"}});
  }
  // A picture message (its placeholder body and picture entry) and its file.
  bool ExpectPicture() {
    const bool message =
        ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req, {Handle(), {"mt.TImP2PChatMessage", "dstno: 'bob@orb.test'"}});
    const bool file =
        ExpectPosted(ev::Ev_MT_BLL_ImSendFile_Req, {Handle(), {"mt.TImFileShareReq", "destno: 'bob@orb.test'"}});
    return message && file;
  }

  // The account's personal settings file, with the key set.
  void WritePersonalFlag(const char* key, bool on) {
    const std::string account = orb::OrbModel::getLoginUserNiid();
    orb::ConfigFileController::createPersonalSettingFile(account.c_str());
    orb::ConfigFileController::modifyPersonalSettingValueOnKey(key, orb::PlistValue(on), account.c_str());
  }
  std::optional<bool> PersonalFlag(const char* key) {
    const auto value =
        orb::ConfigFileController::getPersonalSettingValueWithKey(key, orb::OrbModel::getLoginUserNiid());
    if (!value) return std::nullopt;
    return value->boolValue();
  }

  orbui::ChatViewController* page = nullptr;
};

}  // namespace chatinputtest
