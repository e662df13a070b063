#pragma once
// The contacts tab's details pane and search tests: the view helpers of
// GuiTestOn over the organization records' sandbox (orgtreetest::OrgTreeTest:
// the real adapters and client API over the bus harness, the store of the
// logged-in "alice" on a temporary file, its helpers that write directory
// records through the store's own operations), a fresh details pane and a
// fresh contacts column per test, the room list's model emptied, the call
// settings and checks set back after each test.

#include <QColor>
#include <QLabel>
#include <QPalette>

#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "gui_fixture.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "org_tree_fixture.h"

namespace contactinfotest {

class ContactInfoModelBase : public orgtreetest::OrgTreeTest {
 protected:
  size_t Drain() { return DrainAll(); }
};

class ContactInfoGuiTest : public orbuitest::GuiTestOn<ContactInfoModelBase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbuitest::GuiTestOn<ContactInfoModelBase>::SetUp());
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    chatrooms()->setChatroomsArray({});
    chatrooms()->setChatroomMembersDictionary({});
    pane = orbui::OrbViewController::newInstance<orbui::ContactInfoViewController>();
    drain();
  }
  void TearDown() override {
    orbui::ContactInfoViewController::setRtcConfigSink({});
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orb::OrbModel::setRegisterMeetingServerSuccess(false);
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    chatrooms()->setChatroomsArray({});
    chatrooms()->setChatroomMembersDictionary({});
    pane->hide();
    orbuitest::GuiTestOn<ContactInfoModelBase>::TearDown();
  }

  static std::shared_ptr<orb::ChatroomsModel> chatrooms() {
    return orbui::OrbViewController::shareInstance<orbui::ChatroomsViewController>()->chatroomsModel();
  }
  // A user row of the details (type 4) with the fields the pane shows.
  static orb::OrganizationDataPtr UserEntry(const orb::OrganizationUserData& user) {
    return orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(user), false);
  }
  static orb::OrganizationUserData Person(const std::string& jid, const std::string& name, uint64_t state = 2) {
    orb::OrganizationUserData u = User(jid, name, 1, {}, "d1", 7);
    u.e164 = "0512" + std::to_string(jid.size());
    u.state = state;
    return u;
  }
  static std::shared_ptr<orb::ChatroomData> ChatRoom(const std::string& id, const std::string& name,
                                                     const std::string& pinyin = {}) {
    auto room = Room(id, name, 17);
    room->chatroomType = 1;
    room->isPersistent = true;
    room->chatNamePinYin = pinyin.empty() ? name : pinyin;
    return room;
  }
  static orb::MemberDataPtr Member(const std::string& jid, const std::string& roomId) {
    auto member = std::make_shared<orb::MemberData>();
    member->jid = jid;
    member->roomId = roomId;
    member->state = 2;
    return member;
  }

  static QString toastText() {
    auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return toast->isShowMessage() ? toast->messageText() : QString();
  }
  static void dismissToast() {
    orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  }
  static QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

  orbui::ContactInfoViewController* pane = nullptr;
};

}  // namespace contactinfotest
