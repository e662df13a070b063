// Placeholders of the chat view's own operations (replaced file by file).
#include <QEvent>

#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "orb/chat/chatmodel.h"

namespace orbui {

void ChatViewController::clearModel() { chatLog(QStringLiteral("ChatViewController clearModel")); }
void ChatViewController::initP2pChat(std::shared_ptr<const orb::ContactData>, bool) {}
void ChatViewController::initMultiChat(std::shared_ptr<const orb::ChatroomData>, orb::ChatMembers, bool) {}
void ChatViewController::updateChatViewWhenChatroomNameChanged() {}
bool ChatViewController::multiChatIsCanSendMessage() { return false; }
void ChatViewController::setIsSearchChatRecord(const QString&) {}
void ChatViewController::jumpShowChatRecord(std::shared_ptr<const orb::ChatData>) {}
void ChatViewController::createChatroomPromptMessage(const QString&, const QString&, const QString&, const QString&,
                                                     bool) {}
void ChatViewController::updateChatroomMembersInformationArray(bool, std::shared_ptr<const orb::ContactData>) {}
void ChatViewController::updateChatMessageStateWhenTerminate() {}
void ChatViewController::updateChatView() {}
void ChatViewController::updateP2pChatViewState() {}
void ChatViewController::initChatView() {}
void ChatViewController::initChatTextView() {}
void ChatViewController::chatTextViewBecomeFirstResponder() {}
void ChatViewController::tableViewScrollToBottom() {}
QString ChatViewController::getFilePathWithChatData(const orb::ChatData&) const { return {}; }
QString ChatViewController::getSavePictureName() const { return QStringLiteral("QuorvanOrb通用版图片"); }
int ChatViewController::chatTitleWidthForText(const QString&) { return 0; }
void ChatViewController::clearViewController() {}
void ChatViewController::viewDidAppear() {}
void ChatViewController::viewWillDisappear() {}
void ChatViewController::commandKeyDownEventMonitor(bool) {}
void ChatViewController::modifyChatroomNameMonitor(bool) {}
void ChatViewController::mouseDownEventMonitor(bool) {}
void ChatViewController::otherApplicationEvent(int) {}
void ChatViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ChatViewController::modifyChatroomNameButtonClicked() {}
void ChatViewController::createChatroomButtonClicked() {}
void ChatViewController::videoButtonClicked() {}
void ChatViewController::historyButtonClicked() {}
void ChatViewController::modifyChatroomName() {}
void ChatViewController::showContactInfoView() {}
void ChatViewController::initMouseHoverButtonEvent() {}
void ChatViewController::mouseEntered(const QString&) {}
void ChatViewController::mouseExited(const QString&) {}
void ChatViewController::showChatButtonTipViewWithChatButtonType(int) {}
bool ChatViewController::eventFilter(QObject* watched, QEvent* event) {
  return OrbMacViewController::eventFilter(watched, event);
}
void ChatViewController::handleModifyChatroomNameMonitorEvent(QEvent*) {}
void ChatViewController::closeSmallWindowsForClickAt(const QPoint&, bool) {}

}  // namespace orbui
