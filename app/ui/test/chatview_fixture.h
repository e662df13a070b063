#pragma once
// The chat view's tests: a fresh chat view (and with it a fresh chat model)
// per test, shown offscreen so that its monitors are in, over the chat
// screens' fixture (the real chat and contact models over the bus harness,
// the logged-in "alice").

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chatui_fixture.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbuitest {

class ChatViewTest : public ChatGuiTest {
 protected:
  void SetUp() override {
    ChatGuiTest::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    // The main window first: building it puts the chat view of that moment
    // into its messages tab; the page of the test stays a window of its own.
    orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
    // One chat model in the process, as in the application: every chat model
    // files the messages the IM service delivers. The fixture's own model
    // and the chat views of earlier tests (the main window's too, which the
    // registry does not own) go.
    model.reset();
    page = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
    std::vector<QPointer<orbui::ChatViewController>> earlier;
    for (QWidget* widget : QApplication::allWidgets()) {
      if (auto* chat = qobject_cast<orbui::ChatViewController*>(widget); chat != nullptr && chat != page) {
        earlier.emplace_back(chat);
      }
    }
    for (const QPointer<orbui::ChatViewController>& chat : earlier) delete chat.data();
    page->resize(900, 640);
    page->show();
    drain();
  }
  void TearDown() override {
    if (page != nullptr) page->hide();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::setMeetingChatroomId("");
    orbui::ChatViewController::setRtcConfigSink({});
    chatrooms()->setChatroomsArray({});
    ChatGuiTest::TearDown();
  }

  // The text the transient message window shows (empty: none).
  static QString toastText() {
    auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return toast->isShowMessage() ? toast->messageText() : QString();
  }
  static void dismissToast() {
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  }
  static std::shared_ptr<orb::ChatroomsModel> chatrooms() {
    return orbui::OrbViewController::shareInstance<orbui::ChatroomsViewController>()->chatroomsModel();
  }
  static std::shared_ptr<orb::ChatroomData> makeRoom(const std::string& id, const std::string& name, bool creator,
                                                     int32_t type = 1) {
    auto room = Room(id, name, 41);
    room->isCreator = creator;
    room->chatroomType = type;
    room->isPersistent = true;
    return room;
  }
  void openRoom(const std::shared_ptr<orb::ChatroomData>& room) {
    page->initMultiChat(room, {}, true);
    drain();
  }
  void openPeer(const std::string& jid, const std::string& name, int64_t state = 2) {
    auto peer = Peer(jid, name, "0512200");
    peer->state = state;
    page->initP2pChat(peer, true);
    drain();
  }
  // A prompt line of the open room through the model.
  void prompt(const std::string& type, const std::string& memberJid, const std::string& text) {
    const std::string roomId = page->openChatroom()->roomId.value_or(std::string());
    page->createChatroomPromptMessage(QString::fromStdString(text), QString::fromStdString(type),
                                      QString::fromStdString(roomId), QString::fromStdString(memberJid), false);
    drain();
  }

  orbui::ChatViewController* page = nullptr;
};

}  // namespace orbuitest
