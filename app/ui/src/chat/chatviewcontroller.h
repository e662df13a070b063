#pragma once
// ChatViewController: the one chat view of the messages tab (a one-to-one
// chat or a chat room). It drives the one ChatModel of the process: the
// header with the title and the room's rename, the message table, the tool
// row, the input with its send key, the @-member list and the right panel
// (the room's member list or the chat-record browser).
//
// One instance (shareInstance<ChatViewController>()). The other screens
// open a conversation with initP2pChat / initMultiChat. The model's blocks
// hold the controller through a QPointer and hop to the main queue; the
// views read the model's snapshots only.
//
// The class is written in four files: chatviewcontroller.cpp (frame, state,
// opening a conversation), chatview_monitors.cpp (the application-wide
// event filters and the model's blocks), chatview_header.cpp (the header
// and the tool-row actions), chatview_table.cpp (the message table, its
// menus and pictures), chatview_send.cpp and chatview_input.cpp (sending and
// the input).

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/orbviewcontroller.h"
#include "orb/chat/chatlookups.h"

class QEvent;
class QImage;
class QKeyEvent;
class QLabel;
class QListView;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSplitter;

namespace mtrtcmphost {
struct RtcConfigData;
}  // namespace mtrtcmphost

namespace orb {
struct ChatData;
class ChatModel;
struct ChatroomData;
struct ContactData;
}  // namespace orb

namespace orbui {

class ChatButtonTipWindowController;
class ChatEnterSendWindowController;
class ChatSetShotExcludeWindowController;
class NDCustomTextField;
class NDNoDragTextView;
class NDScreenCaptureViewController;

class ChatViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // init: makes the chat model. Loading the view hands it the conversation
  // list's and the room list's models (by then this page is the registered
  // one, so a list that asks for the chat view while it loads gets this).
  explicit ChatViewController(QWidget* parent = nullptr);
  ~ChatViewController() override;

  // ---- called by the other screens
  void initP2pChat(std::shared_ptr<const orb::ContactData> contact, bool isFriend);
  void initMultiChat(std::shared_ptr<const orb::ChatroomData> room, orb::ChatMembers members, bool isExist);
  void updateChatViewWhenChatroomNameChanged();
  // The room's can-send check (a one-to-one chat always can); a refusal
  // shows its text in the main window's transient message.
  bool multiChatIsCanSendMessage();
  // The record browser's search text (empty: no highlighting).
  void setIsSearchChatRecord(const QString& searchString);
  void jumpShowChatRecord(std::shared_ptr<const orb::ChatData> chat);
  void createChatroomPromptMessage(const QString& text, const QString& strType, const QString& roomId,
                                   const QString& memberJid, bool isNewChatroom);
  void updateChatroomMembersInformationArray(bool add, std::shared_ptr<const orb::ContactData> member);
  void updateChatMessageStateWhenTerminate();
  // The model of the conversation on screen (made with the page, never replaced).
  std::shared_ptr<orb::ChatModel> chatModel() const;
  // Empties the chat model (logout).
  void clearModel();

  // ---- the frame and the open conversation
  void updateChatView();
  void updateP2pChatViewState();
  void initChatView();
  void initChatTextView();
  // 0.1 s later (if the page still exists): the input takes the focus.
  void chatTextViewBecomeFirstResponder();
  void tableViewScrollToBottom();
  // The local file of a picture message.
  QString getFilePathWithChatData(const orb::ChatData& chat) const;
  QString getSavePictureName() const;
  // The title's label width: the text's width at the 20-point system font
  // plus 2, at most 420.
  static int chatTitleWidthForText(const QString& title);
  void clearViewController() override;
  void freshUIByLanguage() override;
  // Shown and hidden (called by showEvent / hideEvent; tests call them too).
  void viewDidAppear();
  void viewWillDisappear();

  // ---- the event monitors (application-wide event filters)
  void commandKeyDownEventMonitor(bool install);
  void modifyChatroomNameMonitor(bool install);
  void mouseDownEventMonitor(bool install);
  // An event of another application (the application lost the focus): a
  // left or right mouse-down (QEvent::MouseButtonPress), or a key-down
  // (QEvent::KeyPress).
  void otherApplicationEvent(int eventType);
  void setModelCallback() override;

  // ---- the header, the chat actions and the button tips
  void modifyChatroomNameButtonClicked();
  void createChatroomButtonClicked();
  void videoButtonClicked();
  void historyButtonClicked();
  void modifyChatroomName();
  void showContactInfoView();
  void initMouseHoverButtonEvent();
  // The pointer entered or left the button of that hover key
  // ("ScreenCaptureButton", ...).
  void mouseEntered(const QString& hoverButtonKey);
  void mouseExited(const QString& hoverButtonKey);
  void showChatButtonTipViewWithChatButtonType(int type);

  // The right panel's width: 0 (one-to-one chat), 150 (room members), 280
  // (record browser).
  void setRightViewWidthConstraint(int width);
  int rightViewWidthConstraint() const { return rightViewWidthConstraint_; }
  void setChatTitleLabelWidthConstraint(int width);
  int chatTitleLabelWidthConstraint() const { return chatTitleLabelWidthConstraint_; }
  // The conversation opened last (chat type 0 none, 1 one-to-one, 2 room),
  // as the view knows it while the model takes it over on its queue.
  int32_t openChatType() const { return openChatType_; }
  std::shared_ptr<const orb::ContactData> openP2pContact() const { return openContact_; }
  std::shared_ptr<const orb::ChatroomData> openChatroom() const { return openRoom_; }
  // Where a call started from the chat sends the media engine's start
  // configuration (empty: the process's RtcHelper).
  // The one sink of every outgoing call (setOutgoingCallRtcSink).
  static void setRtcConfigSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink);

  // ---- message table, cells, menus and pictures
  // Installs the table's model and delegate on chatTableView (viewDidLoad).
  void setupChatTableView();
  // Brings the table up to the model's messages (appends when only new
  // messages came).
  void chatTableReloadData();
  void chatTableReloadLastRow();
  // The progress text of a picture row whose cell is on screen.
  void setPhotoProgressTextAtRow(int64_t row, const QString& text);
  void rightMouseDown(QMouseEvent* event);
  // The table row's record that the message menu and the copy act on (none
  // for a prompt line or a picture that cannot open).
  std::shared_ptr<const orb::ChatData> actionableChatAt(int64_t row) const;
  void copyChatMessage();
  void openPictureMessage();
  void savePictureMessage();
  void chatTableViewPictureDoubleClicked();
  void openChatTextViewPicture();
  void saveChatTextViewPicture();
  // The data source and delegate of the message table (the @-member list
  // answers for itself): rows, the filled cell of a row, its height; rows
  // are never selected nor type-selected.
  int64_t numberOfRowsInTableView() const;
  class ChatTableRowCell tableViewViewForRow(int64_t row) const;
  double tableViewHeightOfRow(int64_t row) const;
  bool tableViewShouldSelectRow(int64_t) const { return false; }
  bool tableViewShouldTypeSelect() const { return false; }
  // Puts the row's text into the cell, the record browser's match
  // highlighted.
  void divisionAttrStringFromString(int64_t row, class ChatTableCellView& cell) const;
  // Every move of the message list's visible part: at the very top (y 0)
  // the model loads one more page of older messages.
  void baseScrollViewDidContentOffsetChange(const QRectF& visible);
  // The split view's limits: divider 0 between 290 and 390.
  double splitViewConstrainMinCoordinate(double proposed, int dividerIndex) const;
  double splitViewConstrainMaxCoordinate(double proposed, int dividerIndex) const;
  // The input's menu for a click at pos (the input's viewport) over the
  // character index (-1: the index under pos); the menu is shown by the
  // caller and deletes itself when closed. An empty menu shows nothing.
  QMenu* textViewMenuForEvent(const QPoint& pos, int64_t charIndex = -1);
  void createPictureRightMenuItemWithIsPicture(bool isPicture, QMenu* menu);
  // A double click on the input's picture at that character index.
  void textViewDoubleClickedOnCell(int64_t charIndex);
  // The preview's data source: one item, the selected message's picture
  // file (as a file URL text).
  int numberOfPreviewItemsInPreviewPanel() const { return 1; }
  QString previewPanelPreviewItemAtIndex(int index) const;
  // The table's parts (made by setupChatTableView).
  class ChatTableModel* chatTableModel = nullptr;
  class ChatBubbleDelegate* chatTableDelegate = nullptr;
  class ChatThumbnails* chatThumbnails = nullptr;
  // The last menus shown (the message menu, the input menu) and the row of
  // the last double click.
  QPointer<QMenu> chatTableMenu;
  QPointer<QMenu> chatTextViewMenu;
  int64_t chatTableClickedRow = -1;
  // Set while an older page's rows move the list down (no page asked then).
  bool chatTableKeepingStill = false;
  // ---- end of message table, cells, menus and pictures

  // ---- sending and the input
  // Installs the input's document handling (viewDidLoad).
  void setupChatInput();
  void sendButtonClicked();
  void photoButtonClicked();
  void screenCaptureButtonClicked();
  void screenCaptureDropdownButtonClicked();
  void setExcludeWindowButtonClicked();
  void sendChooseButtonClicked();
  void enterSendButtonClicked();
  void cmdEnterSendButtonClicked();
  bool judgeSendPictureCount();
  void inputImage(const QImage& image, const QString& imagePath);
  // Every key press of the application while the key-down monitor is in.
  void keyDown(QKeyEvent* event);
  void keyUp(QKeyEvent* event);
  void displayAtMemberTableViewWithIsSearch(bool isSearch, bool isStart);
  void pasteChatTextView();
  void cutChatTextView();
  void copyChatTextView();
  // A text field's text changed (the rename field).
  void textFieldTextDidChange(QObject* sender);
  // The gate every edit of the input passes (the selection [location,
  // location + length) replaced by replacement); false refuses the edit.
  bool textViewShouldChangeTextInRange(int location, int length, const QString& replacement, bool hasMarkedText);
  static QString subStringByByteWithString(const QString& text, int length);
  // The @-member list's rows ("@所有人" and the members, or the search
  // results) and the choice of one (false while the list is hidden).
  int numberOfAtMemberRows() const;
  QString atMemberRowName(int row) const;
  bool atMemberTableViewShouldSelectRow(int row);
  // A key of the input while the @-member list shows: Up and Down move the
  // list's row, Return chooses it, Escape closes the list (true: taken).
  bool atMemberListKey(QKeyEvent* event);
  void cutOrCopyChatTextView(bool cut);
  // Ctrl+V in the input (from keyDown), before the text view's own paste.
  void commandVPaste();
  // One-to-one chats always; a room while the user may write in it.
  bool chatInputAcceptsEdits();
  // The picture file limit of the open chat (16 MiB, 4 MiB in a room).
  int64_t pictureSizeLimit() const;
  // A picture file (path or file: URL) into the input at position (-1: the
  // end) under fileName; false (and the notice) when refused.
  // The check of place and size is done at once, the picture decoded off
  // the main thread and inserted when it is read (unless the conversation
  // changed meanwhile).
  bool addPictureFileToInput(const QString& pathOrUrl, const QString& fileName, int position);
  void insertReadPicture(const struct ChatInputPictureFile& file, const QString& fileName, int position);
  // The open conversation's peer JID or room id.
  QString openChatKeyForInput() const;
  void showPictureFileRefusal(int result);
  int inputPictureHeight() const;
  void enableSendButtonsAfterInsertion();
  void updateSetShotExcludeWindowButtonImage();
  // K of the send-key window's place (336 with the history panel, 56, 206).
  int sendChooseWindowRightInset() const;
  void atMemberGate(const QString& t, int location, int length, const QString& r, bool hasMarkedText);
  int glyphXInLine(int position) const;
  void layoutAtMemberView();
  void setAtMemberHighlight(int64_t row);
  void insertTextAtCaret(const QString& text, int position);
  void insertPastedText(const QString& text, bool cutWhenFull);
  // The window number handed to the screenshot tool (kept here: the tool
  // holds the reference).
  uint32_t screenCaptureExcludeWindowNumber = 0;
  class ChatInputEditFilter* chatInputEditFilter = nullptr;
  class AtMemberTableModel* atMemberTableModel = nullptr;
  // ---- end of sending and the input

  // ---- state
  bool isCommandEnter = false;
  bool isExcludeWindowShot = false;
  bool isModifyChatroomName = false;
  int64_t selectAtMemberRow = 999;
  QString atSearchString;
  bool isAtSearch = false;
  QString commandVString;
  bool isCommandVPicture = false;
  QString searchString;
  uint64_t searchCount = 0;
  std::shared_ptr<const orb::ChatData> selectChatData;
  uint64_t rightMousePictureIndex = 0;
  bool isRightMousePicture = false;
  // The monitors (null while not installed).
  QPointer<QObject> cmdEventMonitor;
  QPointer<QObject> modifyChatroomNameMonitorToken;
  QPointer<QObject> mouseEventMonitor;
  NDScreenCaptureViewController* screenCaptureViewController = nullptr;
  ChatEnterSendWindowController* chatEnterSendWindowController = nullptr;
  ChatButtonTipWindowController* chatButtonTipWindowController = nullptr;
  ChatSetShotExcludeWindowController* chatSetShotExcludeWindowController = nullptr;

  // ---- outlets
  // header
  QLabel* chatTitleLabel = nullptr;
  QLabel* stateLabel = nullptr;
  QPushButton* modifyChatroomNameButton = nullptr;
  NDCustomTextField* modifyChatroomNameTextField = nullptr;
  QPushButton* createChatroomButton = nullptr;
  QWidget* chatTitleBottomLine = nullptr;
  // body
  QWidget* chatBackgroundView = nullptr;
  QWidget* chatView = nullptr;
  QWidget* chatViewTopLine = nullptr;
  QSplitter* chatSplitView = nullptr;
  // The frame of the message list (chatTableView scrolls itself).
  QWidget* chatScrollView = nullptr;
  QListView* chatTableView = nullptr;
  QWidget* rightView = nullptr;
  QWidget* rightSplitLine = nullptr;
  // tool row (screenCaptureDropdownButton and historyButton are checkable)
  QPushButton* screenCaptureButton = nullptr;
  QPushButton* screenCaptureDropdownButton = nullptr;
  QPushButton* photoButton = nullptr;
  QPushButton* videoButton = nullptr;
  QPushButton* historyButton = nullptr;
  QWidget* setShotExcludeWindowView = nullptr;
  QPushButton* setShotExcludeWindowButton = nullptr;
  // input (sendChooseButton is checkable)
  NDNoDragTextView* chatTextView = nullptr;
  QPushButton* sendButton = nullptr;
  QPushButton* sendChooseButton = nullptr;
  QPushButton* enterSendButton = nullptr;
  QPushButton* cmdEnterSendButton = nullptr;
  QWidget* sendChooseView = nullptr;
  // @-member list (a child of chatView placed by its geometry)
  QWidget* atMemberView = nullptr;
  QListView* atMemberTableView = nullptr;
  int atMemberViewHeightConstraint = 0;
  int atMemberViewLeadingConstraint = 0;
  int atMemberViewBottomConstraint = 0;
  // tips
  QWidget* buttonTipView = nullptr;
  QLabel* buttonTipLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Return presses the focused button of the page (the space bar does too).
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The monitors' handlers.
  void handleModifyChatroomNameMonitorEvent(QEvent* event);
  void closeSmallWindowsForClickAt(const QPoint& globalPos, bool sendKeyTestWhenVisible);
  void sendChooseWindowClosed();
  void setShotExcludeWindowClosed();
  void showChatMessage(const QString& text);
  void showP2pPresence(const orb::ContactData& peer);
  void setTitleText(const QString& title);
  void placeRightPanel(QWidget* panel, int width);

  std::shared_ptr<orb::ChatModel> chatModel_;
  int rightViewWidthConstraint_ = 0;
  int chatTitleLabelWidthConstraint_ = 0;
  int32_t openChatType_ = 0;
  std::shared_ptr<const orb::ContactData> openContact_;
  std::shared_ptr<const orb::ChatroomData> openRoom_;
};

}  // namespace orbui
