#pragma once
// ChatHistoryViewController: the chat-record browser, the history panel at
// the right of the open conversation (280 wide). It shows the stored text and
// picture records of that conversation, oldest at the top, grouped by day
// under a date header; reaching the top loads older pages without moving the
// rows on screen; a calendar jumps to a day that has records; a search finds
// the conversation's text records, and choosing a result scrolls the chat
// view to that message. One instance (shareInstance).
//
//   auto* browser = OrbViewController::shareInstance<ChatHistoryViewController>();
//   browser->initChatHistoryViewWithChatModel(chat->chatModel());
//   rightView->layout()->addWidget(browser);

#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include <QImage>

#include "base/ndcalendarviewcontroller.h"
#include "base/orbviewcontroller.h"
#include "chat/chatrecordtablecellview.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QObject;
class QEvent;

#include "orb/store/records.h"

namespace orb {
class ChatHistoryModel;
class ChatModel;
}  // namespace orb

namespace orbui {

class NDCustomTextField;

class ChatHistoryViewController : public OrbMacViewController,
                                  public RecordTableSource,
                                  public NDCalenderViewControllerDelegate {
  Q_OBJECT

 public:
  explicit ChatHistoryViewController(QWidget* parent = nullptr);
  ~ChatHistoryViewController() override;

  // ---- called by the chat view
  // Aims the model at the chat model's conversation and loads its newest
  // page (each time the panel opens).
  void initChatHistoryViewWithChatModel(std::shared_ptr<orb::ChatModel> chatModel);
  // A new message of the conversation while the panel is shown (null: just
  // reload).
  void updateChatHistoryTableViewWithNewMessage(std::shared_ptr<const orb::ChatData> chat);

  // ---- calendar delegate
  bool setSelectableWithCalendarDate(const QString& dayKey) override;
  void selectCalendarWithDate(const QString& dayKey) override;
  void updateCalendarWithMonth(const QString& monthKey) override;

  void closeCalendarView();
  void showChatHistorySearchResult(bool empty);

  // ---- actions
  void calendarButtonClicked();
  void clearSearchButtonClicked();
  void showNewestHistoryButtonClicked();
  void controlTextDidChange();
  // Return in the search field (the field goes on with its own handling).
  void searchFieldReturnPressed();
  void baseScrollViewDidContentOffsetChange(const QRect& visible);

  // ---- table source
  int numberOfRowsInTableView(RecordTableView* table) override;
  QWidget* tableViewViewForRow(RecordTableView* table, int row) override;
  int tableViewHeightOfRow(RecordTableView* table, int row) override;
  bool tableViewShouldSelectRow(RecordTableView* table, int row) override;
  QString tableViewAccessibleTextOfRow(RecordTableView* table, int row) override;

  void setModelCallback() override;
  void clearViewController() override;
  void freshUIByLanguage() override;

  std::shared_ptr<orb::ChatHistoryModel> chatHistoryModel() const { return chatHistoryModel_; }
  NDCalendarViewController* calendarViewController() const { return calendarViewController_; }
  bool hasMouseDownMonitor() const { return mouseDownMonitor_ != nullptr; }

  // ---- state
  QString searchString;
  uint64_t chatHistoryCount = 0;
  int64_t selectSearchRow = -1;

  // ---- outlets
  QFrame* chatHistoryTableScrollView = nullptr;
  RecordTableView* chatHistoryTableView = nullptr;
  QPushButton* calendarButton = nullptr;
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QPushButton* showNewestHistoryButton = nullptr;
  QLabel* noSearchResultLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class MouseDownMonitor;
  bool isSearching() const { return !searchString.isEmpty(); }
  // Empties the search: field, text, clear button, no-result label, marks.
  void resetSearch();
  void browseListChanged(bool pageUp, bool noScroll, bool toTop);
  // The record's picture (null: not downloaded, missing or still loading).
  QImage pictureOf(const orb::ChatData& chat);
  std::vector<orb::ChatData> activeRows_;

  std::shared_ptr<orb::ChatHistoryModel> chatHistoryModel_;
  NDCalendarViewController* calendarViewController_ = nullptr;
  MouseDownMonitor* mouseDownMonitor_ = nullptr;
  ChatRecordTableCellView* cell_ = nullptr;
};

}  // namespace orbui
