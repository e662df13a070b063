// The login's wiring into the messages screens: once the account's store is
// set, the conversation list reads the stored conversations and their
// unread total drives the main window's badge; the directory model of the
// contacts tab holds the room list's model and the login's.
#include <gtest/gtest.h>

#include <QPushButton>

#include "base/orbviewcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chatui_fixture.h"
#include "login/loginpeers.h"
#include "login/loginviewcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/loginmodel.h"
#include "orb/modeldata.h"
#include "orb/store/chatstore.h"

namespace roadlogintest {

using orbui::OrbViewController;

// Runs the login and logout steps on the shared controllers and reads the outcome from the screens
// and their models. StoredConversation supplies store rows that differ in peer, name and unread
// count; chatScreensAfterLogin then connects the list, the badge and the directory model. Results
// may come through queued work, so the tests drain or wait before they look.
orb::HistoryData StoredConversation(const std::string& peer, const std::string& name, int64_t unread) {
  orb::HistoryData h;
  h.strPeerString = peer;
  h.strName = name;
  h.strMsg = "hello";
  h.strSendName = name;
  h.strSourceJid = peer;
  h.strTime = "2026-12-31 10:00:00";
  h.strType = "P2PChat";
  h.nContextID = 0;
  h.nSendResult = 2;
  h.nUnread = unread;
  h.noDisturbnUnread = 0;
  h.messageType = 0;
  return h;
}

class RoadLoginTest : public orbuitest::ChatGuiTest {};

TEST_F(RoadLoginTest, AfterTheLoginTheStoredConversationsShowAndTheirUnreadDrivesTheBadge) {
  auto* master = OrbViewController::shareInstance<orbui::MasterViewController>();
  auto* list = OrbViewController::shareInstance<orbui::HistoryViewController>();
  drain();
  // The rows are stored before the login step, so the list has to pick up conversations that were
  // there already.
  orb::HistoryEntityController::insertHistory(StoredConversation("bob@orb.test", "Bob", 3));
  orb::HistoryEntityController::insertHistory(StoredConversation("carol@orb.test", "Carol", 2));
  drain();

  orbui::loginpeers::chatScreensAfterLogin();
  // The waits follow the chain from the store to the badge: two rows, then their total, then the
  // visible button. The first link that fails ends the test and shows where the chain broke.
  ASSERT_TRUE(waitFor([&] { return list->historyModel()->historyCount() == 2; }))
      << "the list holds " << list->historyModel()->historyCount();
  // 3 unread from Bob and 2 from Carol make 5, the number the badge must show as text.
  ASSERT_TRUE(waitFor([&] { return list->getUnreadHistoryNumber() == 5; })) << list->getUnreadHistoryNumber();
  ASSERT_TRUE(waitFor([&] { return !master->unReadMessageButton->isHidden(); }));
  EXPECT_EQ(master->unReadMessageButton->text(), QStringLiteral("5"));
}

TEST_F(RoadLoginTest, TheDirectoryModelHoldsTheRoomListsAndTheLoginsModels) {
  auto* login = OrbViewController::shareInstance<orbui::LoginViewController>();
  auto* organization = OrbViewController::shareInstance<orbui::OrganizationViewController>();
  auto* rooms = OrbViewController::shareInstance<orbui::ChatroomsViewController>();
  drain();
  // Held across the login step on purpose: the later check on loginModel reads this same object,
  // so the step has to fill the existing model and not swap in another.
  const std::shared_ptr<orb::OrganizationModel> model = organization->organizationModel();
  ASSERT_NE(model, nullptr);
  // One model for the page's life.
  EXPECT_EQ(organization->organizationModel(), model);
  // The cast gives both sides one pointer type, and the comparison is by address: the directory
  // must share the room list's own model, not hold an equal one. This link is there before the
  // login step.
  EXPECT_EQ(model->chatroomsModel(), std::static_pointer_cast<orb::ChatroomsLookup>(rooms->chatroomsModel()));

  orbui::loginpeers::chatScreensAfterLogin();
  drain();
  EXPECT_EQ(model->loginModel(), login->loginModel());
}

TEST_F(RoadLoginTest, TheLogoutHidesTheChatEmptiesItsModelAndClosesThePopup) {
  auto* master = OrbViewController::shareInstance<orbui::MasterViewController>();
  auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
  auto* popup = orbui::OrbMacWindowController::shareInstance<orbui::ChatMessageAlertWindowController>();
  drain();
  auto bob = std::make_shared<orb::ContactData>();
  bob->jid = "bob@orb.test";
  bob->name = "Bob";
  bob->state = 2;
  // Opens a chat with Bob, so the logout has a conversation to clear from the model.
  chat->initP2pChat(bob, true);
  drain();
  ASSERT_NE(chat->chatBackgroundView, nullptr);
  // View and popup are shown explicitly because isHidden tells whether a widget itself was hidden,
  // not whether it can be seen. What it reports after the logout is then the logout's doing.
  chat->chatBackgroundView->show();
  popup->show();
  drain();

  master->logoutButtonClicked();
  drain();
  EXPECT_TRUE(chat->chatBackgroundView->isHidden());
  EXPECT_TRUE(chat->chatModel()->selectedChatArray().empty());
  EXPECT_TRUE(popup->isHidden()) << "the new-message popup stays after the logout";
  EXPECT_TRUE(OrbViewController::shareInstance<orbui::OrganizationViewController>()
                  ->organizationModel()
                  ->searchString()
                  .empty());
}

}  // namespace roadlogintest
