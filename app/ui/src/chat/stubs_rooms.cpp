// Placeholders of the room list, the members panel and the member card.

#include <QListView>
#include <QMenu>

#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroommembertablecellview.h"
#include "chat/chatroomstablecellview.h"
#include "chat/chatroomsviewcontroller.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"

namespace orbui {

// ---- the room list
ChatroomsViewController::ChatroomsViewController(QWidget* parent) : OrbMacViewController(parent) {
  chatroomsModel_ = orb::ChatroomsModel::create();
}
ChatroomsViewController::~ChatroomsViewController() = default;
std::shared_ptr<orb::ChatroomsModel> ChatroomsViewController::chatroomsModel() const { return chatroomsModel_; }
void ChatroomsViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ChatroomsViewController::freshUIByLanguage() {}
void ChatroomsViewController::clearViewController() {}
void ChatroomsViewController::initWithBaseScrollViewDelegate(NDBaseScrollViewDelegate*) {}
void ChatroomsViewController::refreshChatroomList() {}
uint64_t ChatroomsViewController::selectChatroomMemberCountByRoomId(const std::string& roomId) const {
  return chatroomsModel_->selectChatroomMemberCountByRoomId(roomId);
}
void ChatroomsViewController::chatroomPromptMessageWithMembersJid(const QString& jid, std::function<void(QString)> done) {
  if (done) done(jid);
}
int ChatroomsViewController::numberOfRowsInTableView() const { return int(rooms_.size()) + 1; }
bool ChatroomsViewController::tableViewShouldSelectRow(int) { return true; }
void ChatroomsViewController::reloadChatroomsTable() {}
void ChatroomsViewController::rightMouseDown(const QPoint&, bool) {}
void ChatroomsViewController::chatroomsTableDoubleClicked(const QModelIndex&) {}
void ChatroomsViewController::modifyChatroomName() {}
void ChatroomsViewController::destroyChatroom() {}
void ChatroomsViewController::quitChatroom() {}
void ChatroomsViewController::controlTextDidChange(NDCustomTextField*) {}
void ChatroomsViewController::commitModifyChatroomName() {}
void ChatroomsViewController::setPaneHooks(PaneHooks) {}
void ChatroomsViewController::loadView() {}
void ChatroomsViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
bool ChatroomsViewController::eventFilter(QObject* w, QEvent* e) { return OrbMacViewController::eventFilter(w, e); }

ChatroomsTableCellView::ChatroomsTableCellView(QWidget* parent) : QWidget(parent) {}
ChatroomsTableCellView::~ChatroomsTableCellView() = default;
void ChatroomsTableCellView::setBackgroundColor(const QColor& c) { background_ = c; }
QColor ChatroomsTableCellView::backgroundColor() const { return background_; }
void ChatroomsTableCellView::paintEvent(QPaintEvent*) {}
void ChatroomsTableCellView::resizeEvent(QResizeEvent*) {}
ChatroomsTableModel::ChatroomsTableModel(ChatroomsViewController* owner) : owner_(owner) {}
int ChatroomsTableModel::rowCount(const QModelIndex&) const { return 0; }
QVariant ChatroomsTableModel::data(const QModelIndex&, int) const { return {}; }
void ChatroomsTableModel::reload() {}

// ---- the members panel
ChatroomMembersViewController::ChatroomMembersViewController(QWidget* parent) : OrbMacViewController(parent) {
  chatroomInfoModel_ = orb::ChatroomInfoModel::create();
}
ChatroomMembersViewController::~ChatroomMembersViewController() = default;
std::shared_ptr<orb::ChatroomInfoModel> ChatroomMembersViewController::chatroomInfoModel() const {
  return chatroomInfoModel_;
}
void ChatroomMembersViewController::initWithChatroom(std::shared_ptr<const orb::ChatroomData> room,
                                                     orb::ChatMembers members) {
  chatroomInfoModel_->initWithChatroom(std::move(room), std::move(members));
}
void ChatroomMembersViewController::initChatroomMemberView() {}
void ChatroomMembersViewController::showMemberInfoViewWithTableRow(int64_t) {}
void ChatroomMembersViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ChatroomMembersViewController::freshUIByLanguage() {}
void ChatroomMembersViewController::clearViewController() {}
int ChatroomMembersViewController::numberOfRowsInTableView() const { return int(members_.size()); }
bool ChatroomMembersViewController::tableViewShouldSelectRow(int) { return true; }
void ChatroomMembersViewController::reloadMembersTable() {}
void ChatroomMembersViewController::mouseMoved(const QPoint&) {}
void ChatroomMembersViewController::mouseExited() {}
void ChatroomMembersViewController::rightMouseDown(const QPoint&, bool) {}
void ChatroomMembersViewController::memberDoubleClicked(const QModelIndex&) {}
void ChatroomMembersViewController::sendMessage() {}
void ChatroomMembersViewController::checkPersonalInformation() {}
void ChatroomMembersViewController::deleteMember() {}
void ChatroomMembersViewController::loadView() {}
void ChatroomMembersViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
bool ChatroomMembersViewController::eventFilter(QObject* w, QEvent* e) {
  return OrbMacViewController::eventFilter(w, e);
}

ChatroomMembersTableCellView::ChatroomMembersTableCellView(QWidget* parent) : QWidget(parent) {}
ChatroomMembersTableCellView::~ChatroomMembersTableCellView() = default;
void ChatroomMembersTableCellView::setCellStyleByIsCreator(bool, const QString&) {}
int ChatroomMembersTableCellView::creatorNameWidth(const QString&) { return 0; }
void ChatroomMembersTableCellView::setBackgroundColor(const QColor& c) { background_ = c; }
QColor ChatroomMembersTableCellView::backgroundColor() const { return background_; }
void ChatroomMembersTableCellView::paintEvent(QPaintEvent*) {}
void ChatroomMembersTableCellView::resizeEvent(QResizeEvent*) {}
ChatroomMembersTableModel::ChatroomMembersTableModel(ChatroomMembersViewController* owner) : owner_(owner) {}
int ChatroomMembersTableModel::rowCount(const QModelIndex&) const { return 0; }
QVariant ChatroomMembersTableModel::data(const QModelIndex&, int) const { return {}; }
void ChatroomMembersTableModel::reload() {}

// ---- the member card
ChatroomMemberInfoViewController::ChatroomMemberInfoViewController(QWidget* parent) : OrbMacViewController(parent) {
  chatroomMemberInfoModel_ = orb::ChatroomMemberInfoModel::create();
}
ChatroomMemberInfoViewController::~ChatroomMemberInfoViewController() = default;
std::shared_ptr<orb::ChatroomMemberInfoModel> ChatroomMemberInfoViewController::chatroomMemberInfoModel() const {
  return chatroomMemberInfoModel_;
}
void ChatroomMemberInfoViewController::initChatroomMemberInfoViewWithContactData(
    std::shared_ptr<const orb::ContactData>) {}
void ChatroomMemberInfoViewController::updateChatroomMemberInfoView() {}
void ChatroomMemberInfoViewController::closeChatroomMemberInfoView() {}
void ChatroomMemberInfoViewController::callButtonClicked() {}
void ChatroomMemberInfoViewController::sendMessageButtonClicked() {}
void ChatroomMemberInfoViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ChatroomMemberInfoViewController::freshUIByLanguage() {}
void ChatroomMemberInfoViewController::clearViewController() {}
bool ChatroomMemberInfoViewController::isShown() const { return parentWidget() != nullptr; }
void ChatroomMemberInfoViewController::viewDidAppear() {}
void ChatroomMemberInfoViewController::setMakeP2pCallHook(std::function<void(const orb::ContactData&)>) {}
void ChatroomMemberInfoViewController::loadView() {}
void ChatroomMemberInfoViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
bool ChatroomMemberInfoViewController::event(QEvent* e) { return OrbMacViewController::event(e); }
bool ChatroomMemberInfoViewController::eventFilter(QObject* w, QEvent* e) {
  return OrbMacViewController::eventFilter(w, e);
}

}  // namespace orbui

#include "moc_chatroommemberinfoviewcontroller.cpp"
#include "moc_chatroommembersviewcontroller.cpp"
#include "moc_chatroommembertablecellview.cpp"
#include "moc_chatroomstablecellview.cpp"
#include "moc_chatroomsviewcontroller.cpp"
