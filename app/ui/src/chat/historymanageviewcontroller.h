#pragma once
// The message manager: a window of its own that searches the chat records of
// every conversation. The left list holds every stored conversation, or,
// after a search, the conversations with matching text messages, each
// followed by its matches; the right list shows the text and picture records
// of the conversation or message chosen on the left. One window and one view
// (shareInstance of each).
//
//   auto* window = OrbMacWindowController::shareInstance<HistoryManageWindowController>();
//   window->showWindow();
//   OrbViewController::shareInstance<HistoryManageViewController>()->initHistoryManageViewWithSearchString(text);

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "chat/chatrecordtablecellview.h"

class QLabel;
class QPushButton;

#include "orb/chat/historymanagemodel.h"

namespace orbui {

class NDCustomTextField;

// The left list's row: a conversation (name, number of matches, arrow) or a
// matching message's line.
class HistoryManageTableCellView : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryManageTableCellView(QWidget* parent = nullptr);

  QWidget* chatObjectView = nullptr;
  QLabel* portraitImgView = nullptr;
  QLabel* chatObjectNameLabel = nullptr;
  QLabel* chatRecordNumberLabel = nullptr;
  QLabel* expandImageView = nullptr;
  int chatObjectNameLabelTrailConstraint = 20;
  RecordTextLabel* chatRecordContentLabel = nullptr;
  // The name of the arrow's image (empty: none).
  QString expandImageName;

  void layoutParts();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class HistoryManageViewController : public OrbMacViewController, public RecordTableSource {
  Q_OBJECT

 public:
  explicit HistoryManageViewController(QWidget* parent = nullptr);
  ~HistoryManageViewController() override;

  // The entry point: shows and searches the text.
  void initHistoryManageViewWithSearchString(const QString& text);
  void clearButtonClicked();
  void controlTextDidChange();
  // Return in the search field: true when consumed (a non-empty field).
  bool searchFieldReturnPressed();

  // ---- table source
  int numberOfRowsInTableView(RecordTableView* table) override;
  QWidget* tableViewViewForRow(RecordTableView* table, int row) override;
  int tableViewHeightOfRow(RecordTableView* table, int row) override;
  bool tableViewShouldSelectRow(RecordTableView* table, int row) override;
  QString tableViewAccessibleTextOfRow(RecordTableView* table, int row) override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  std::shared_ptr<orb::HistoryManageModel> historyManageModel() const { return historyManageModel_; }

  // ---- state
  QString searchString;
  int64_t selectRow = -1;

  // ---- outlets
  RecordTableView* historyManageTableView = nullptr;
  RecordTableView* chatRecordTableView = nullptr;
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QLabel* noSearchResultLabel = nullptr;
  QLabel* noChatRecordImageView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void historyManageListChanged(bool empty);
  void chatRecordListChanged(bool empty, uint64_t position);
  QImage pictureOf(const orb::ChatData& chat);
  // The snapshots the tables show until their next reload.
  std::vector<orb::HistoryManageData> leftRows_;
  std::vector<orb::ChatData> rightRows_;
  std::shared_ptr<orb::HistoryManageModel> historyManageModel_;
  HistoryManageTableCellView* cell_ = nullptr;
  ChatRecordTableCellView* recordCell_ = nullptr;
};

class HistoryManageWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit HistoryManageWindowController(QWidget* parent = nullptr);
  ~HistoryManageWindowController() override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};

}  // namespace orbui
