#pragma once
// The new-message popup: a small window near the bottom right of the main
// screen, above all others, listing the conversations with unread messages
// while the main window is hidden. Clicking one opens it in the main window.
//
// ChatMessageAlertWindowController: the window (made at start, loaded on
// first use). ChatMessageAlertViewController: its content, one shared
// instance; its rows are the conversation list's entries (shared records:
// each row shows the conversation's state at the last redraw).
// ChatMessageAlertTableCellView: the painter of one row.
//
//   list->showChatMessageAlertView();  // collects the unread rows, shows it

#include <QStyledItemDelegate>

#include <cstdint>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "orb/chat/chatrecords.h"

class QLabel;
class QListView;
class QPushButton;

namespace orbui {

class ChatMessageAlertListModel;

// One row of the popup: portrait, name, last message and the unread badge
// (a button with the badge image and the count as its title).
class ChatMessageAlertTableCellView : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ChatMessageAlertTableCellView(QObject* parent = nullptr);
  ~ChatMessageAlertTableCellView() override;

  // What a row shows (the texts and the picture's source).
  struct Content {
    QString name;
    QString message;
    QString portraitImageName;  // a named image, or "" when portraitData is used
    QByteArray portraitData;
    QString badgeImageName;
    QString badgeTitle;
  };
  static Content contentOf(const orb::HistoryDetailData& row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ChatMessageAlertViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 56;
  static constexpr int64_t kNoSelectRow = 999;

  explicit ChatMessageAlertViewController(QWidget* parent = nullptr);
  ~ChatMessageAlertViewController() override;

  // Adds the row at the end, or, when a row of the same conversation is in
  // already, shows the row's new state in its place.
  void appendMessageAlertRow(const orb::HistoryDetailData& row);
  const std::vector<orb::HistoryDetailData>& messageAlertArray() const { return messageAlertArray_; }
  // Sizes, places and shows the window.
  void initChatMessageAlertView();
  void closeChatMessageAlertView();
  void cancelButtonClicked();
  // A click on row r (always accepted).
  bool shouldSelectRow(int64_t row);
  int64_t selectRow() const { return selectRow_; }
  QColor rowBackgroundColor(int64_t row) const;
  // The table's height: 56 a row up to 5 rows, 356 from 6 on.
  int tableHeight() const { return tableHeight_; }
  static int tableHeightForRowCount(size_t rows);

  // ---- outlets
  QListView* chatMessageAlertTableView = nullptr;
  QPushButton* cancelButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

 private:
  void closeAndForget();

  std::vector<orb::HistoryDetailData> messageAlertArray_;
  ChatMessageAlertListModel* listModel_ = nullptr;
  int64_t selectRow_ = kNoSelectRow;
  int tableHeight_ = 0;
};

class ChatMessageAlertWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 262;
  explicit ChatMessageAlertWindowController(QWidget* parent = nullptr);
  ~ChatMessageAlertWindowController() override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};

}  // namespace orbui
