#pragma once
// ChatViewController: the one chat view of the messages tab (a one-to-one
// chat or a chat room).

#include <QString>

#include <memory>

#include "base/orbviewcontroller.h"
#include "orb/chat/chatlookups.h"

class QImage;

namespace orb {
class ChatData;
class ChatModel;
class ChatroomData;
class ContactData;
}  // namespace orb

namespace orbui {

class ChatViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit ChatViewController(QWidget* parent = nullptr);
  ~ChatViewController() override;

  // ---- called by the other screens
  void initP2pChat(std::shared_ptr<const orb::ContactData> contact, bool isFriend);
  void initMultiChat(std::shared_ptr<const orb::ChatroomData> room, orb::ChatMembers members, bool isExist);
  void updateChatViewWhenChatroomNameChanged();
  bool multiChatIsCanSendMessage();
  void setIsSearchChatRecord(const QString& searchString);
  void jumpShowChatRecord(std::shared_ptr<const orb::ChatData> chat);
  void createChatroomPromptMessage(const QString& text, const QString& strType, const QString& roomId,
                                   const QString& memberJid, bool isNewChatroom);
  void updateChatroomMembersInformationArray(bool add, std::shared_ptr<const orb::ContactData> member);
  void updateChatMessageStateWhenTerminate();
  void inputImage(const QImage& image, const QString& imagePath);
  // The model of the conversation on screen (made with the page, never replaced).
  std::shared_ptr<orb::ChatModel> chatModel() const;

  QWidget* chatBackgroundView = nullptr;
  // Empties the chat model.
  void clearModel();
};

}  // namespace orbui
