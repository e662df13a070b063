#include "chat/historymanageviewcontroller.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "chat/historymanagerooms.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/historymanagemodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace historymanage_local {

constexpr int kLeftWidth = 240;
constexpr int kTopBarHeight = 50;

QString manageText(const orb::OptText& text) { return text ? QString::fromStdString(*text) : QString(); }

bool manageRecordIs(const orb::ChatData& chat, const char* type) { return chat.strType && *chat.strType == type; }

// The name a conversation row shows.
QString conversationName(const orb::HistoryManageData& item) {
  if (const orb::HistoryData* history = item.historyData()) return manageText(history->strName);
  if (const orb::OrganizationUserData* user = item.organizationUserData()) return manageText(user->name);
  if (const orb::ChatroomData* room = item.chatroomData()) return manageText(room->chatName);
  return QString();
}

// Whether two rows stand for the same conversation or message.
bool sameManageItem(const orb::HistoryManageData& a, const orb::HistoryManageData& b) {
  if (a.dataType != b.dataType) return false;
  if (a.dataType == 3) {
    const orb::ChatData* x = a.chatData();
    const orb::ChatData* y = b.chatData();
    if (!x || !y) return x == y;
    return x->strChatJid == y->strChatJid && x->strLocalTime == y->strLocalTime && x->strMsgInfo == y->strMsgInfo &&
           x->nContextID == y->nContextID;
  }
  return a.conversationKey() == b.conversationKey();
}

}  // namespace historymanage_local

// ---- the left row

HistoryManageTableCellView::HistoryManageTableCellView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HistoryManageTableCellView"));
  chatObjectView = new QWidget(this);
  chatObjectView->setObjectName(QStringLiteral("chatObjectView"));
  portraitImgView = makeTextLabel(chatObjectView);
  portraitImgView->setObjectName(QStringLiteral("portraitImgView"));
  portraitImgView->setScaledContents(true);
  portraitImgView->setPixmap(chatImage(QStringLiteral("默认头像")));
  chatObjectNameLabel = makeTextLabel(chatObjectView);
  chatObjectNameLabel->setObjectName(QStringLiteral("chatObjectNameLabel"));
  chatRecordNumberLabel = makeTextLabel(chatObjectView);
  chatRecordNumberLabel->setObjectName(QStringLiteral("chatRecordNumberLabel"));
  chatRecordNumberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  expandImageView = makeTextLabel(chatObjectView);
  expandImageView->setObjectName(QStringLiteral("expandImageView"));
  expandImageView->setScaledContents(true);
  chatRecordContentLabel = new RecordTextLabel(this);
  chatRecordContentLabel->setObjectName(QStringLiteral("chatRecordContentLabel"));
  QPalette grey = chatRecordContentLabel->palette();
  grey.setColor(QPalette::WindowText, QColor(102, 102, 102));
  chatRecordContentLabel->setPalette(grey);
  QPalette count = chatRecordNumberLabel->palette();
  count.setColor(QPalette::WindowText, QColor(153, 153, 153));
  chatRecordNumberLabel->setPalette(count);
  layoutParts();
}

void HistoryManageTableCellView::layoutParts() {
  const int w = width();
  const int h = std::max(height(), 32);
  chatObjectView->setGeometry(0, 0, w, h);
  portraitImgView->setGeometry(10, (h - 24) / 2, 24, 24);
  chatObjectNameLabel->setGeometry(42, 0, std::max(0, w - 42 - chatObjectNameLabelTrailConstraint), h);
  chatRecordNumberLabel->setGeometry(std::max(0, w - 65), 0, 36, h);
  expandImageView->setGeometry(std::max(0, w - 24), (h - 12) / 2, 12, 12);
  chatRecordContentLabel->setGeometry(42, 0, std::max(0, w - 52), h);
}

void HistoryManageTableCellView::resizeEvent(QResizeEvent*) { layoutParts(); }

// ---- the manager's view

HistoryManageViewController::HistoryManageViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("HistoryManageViewController"));
  historyManageModel_ = orb::HistoryManageModel::create(historyManageChatroomsModel());
}

HistoryManageViewController::~HistoryManageViewController() {
  delete cell_;
  delete recordCell_;
}

void HistoryManageViewController::loadView() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(680, 526);
  const RecordSearchControls search = makeRecordSearchControls(this);
  searchTextField = search.searchTextField;
  clearSearchButton = search.clearSearchButton;
  noSearchResultLabel = search.noSearchResultLabel;
  historyManageTableView = named(new RecordTableView(this, this), "historyManageTableView");
  chatRecordTableView = named(new RecordTableView(this, this), "chatRecordTableView");
  noSearchResultLabel->raise();
  noChatRecordImageView = named(makeTextLabel(this), "noChatRecordImageView");
  noChatRecordImageView->setAlignment(Qt::AlignCenter);
  noChatRecordImageView->setText(QStringLiteral("暂无聊天记录"));
  cell_ = new HistoryManageTableCellView();
  recordCell_ = new ChatRecordTableCellView();
  connect(searchTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  connect(searchTextField, &QLineEdit::returnPressed, this, [this] { searchFieldReturnPressed(); });
  connect(clearSearchButton, &QPushButton::clicked, this, [this] { clearButtonClicked(); });
}

void HistoryManageViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

void HistoryManageViewController::resizeEvent(QResizeEvent* event) {
  using namespace historymanage_local;
  OrbMacViewController::resizeEvent(event);
  if (!isViewLoaded()) return;
  const int h = height();
  searchTextField->setGeometry(10, 10, kLeftWidth - 20, 30);
  clearSearchButton->setGeometry(kLeftWidth - 38, 13, 24, 24);
  historyManageTableView->setGeometry(0, kTopBarHeight, kLeftWidth, std::max(0, h - kTopBarHeight));
  noSearchResultLabel->setGeometry(0, kTopBarHeight + 40, kLeftWidth, 30);
  chatRecordTableView->setGeometry(kLeftWidth + 1, 0, std::max(0, width() - kLeftWidth - 1), h);
  noChatRecordImageView->setGeometry(kLeftWidth + 1, 0, std::max(0, width() - kLeftWidth - 1), h);
  clearSearchButton->raise();
}

void HistoryManageViewController::paintEvent(QPaintEvent* event) {
  OrbMacViewController::paintEvent(event);
}

void HistoryManageViewController::freshUIByLanguage() {}

void HistoryManageViewController::clearViewController() {}

void HistoryManageViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<HistoryManageViewController> self(this);
  historyManageModel_->setHistoryManageSearchUpdateBlock([self](bool empty) {
    mtc::platform::MainQueue::async([self, empty] {
      if (self) self->historyManageListChanged(empty);
    });
  });
  historyManageModel_->setChatRecordUpdateBlock([self](bool empty, uint64_t position) {
    mtc::platform::MainQueue::async([self, empty, position] {
      if (self) self->chatRecordListChanged(empty, position);
    });
  });
}

void HistoryManageViewController::historyManageListChanged(bool empty) {
  if (!isViewLoaded()) return;
  if (!searchTextField->text().isEmpty()) {
    noSearchResultLabel->setVisible(empty);
    if (empty) noSearchResultLabel->raise();
  } else {
    historyManageModel_->updateHistoryManageArrayWhenCancelSearch();
  }
  historyManageTableView->reloadData();
}

void HistoryManageViewController::chatRecordListChanged(bool empty, uint64_t position) {
  if (!isViewLoaded()) return;
  noChatRecordImageView->setVisible(empty);
  if (empty) noChatRecordImageView->raise();
  chatRecordTableView->reloadData();
  if (position < static_cast<uint64_t>(chatRecordTableView->numberOfRows()))
    chatRecordTableView->scrollRowToVisible(static_cast<int>(position));
}

// ---- opening and searching

void HistoryManageViewController::initHistoryManageViewWithSearchString(const QString& text) {
  loadViewIfNeeded();
  searchTextField->setText(text);
  searchString = text;
  selectRow = -1;
  historyManageTableView->clearRowBackgrounds();
  noChatRecordImageView->show();
  noChatRecordImageView->raise();
  historyManageModel_->selectAllHistory();
  historyManageModel_->searchChatRecordWithSearchString(text.toStdString());
}

bool HistoryManageViewController::searchFieldReturnPressed() {
  if (searchTextField->text().isEmpty()) return false;
  searchString = searchTextField->text();
  historyManageModel_->searchChatRecordWithSearchString(searchString.toStdString());
  return true;
}

void HistoryManageViewController::controlTextDidChange() {
  if (searchTextField->text().isEmpty()) {
    clearButtonClicked();
    return;
  }
  clearSearchButton->show();
  clearSearchButton->raise();
}

void HistoryManageViewController::clearButtonClicked() {
  searchTextField->clear();
  searchString.clear();
  selectRow = -1;
  historyManageTableView->clearRowBackgrounds();
  clearSearchButton->hide();
  noSearchResultLabel->hide();
  historyManageModel_->updateHistoryManageArrayWhenCancelSearch();
  historyManageTableView->reloadData();
  chatRecordTableView->reloadData();
  noChatRecordImageView->show();
  noChatRecordImageView->raise();
}

// ---- the rows

QImage HistoryManageViewController::pictureOf(const orb::ChatData& chat) {
  using namespace historymanage_local;
  if (chat.strMsgDirection && *chat.strMsgDirection == "Receive" && chat.nSendResult.value_or(0) != 2) return {};
  std::shared_ptr<const orb::ContactData> me = orb::OrbModel::getLoginUserContactData();
  const size_t myJidLength = me && me->jid ? me->jid->size() : 0;
  const bool p2p = chat.strChatJid && chat.strChatJid->size() == myJidLength;
  return RecordPictureCache::instance()->picture(p2p, manageText(chat.strMsgInfo), manageText(chat.strLocalTime));
}

int HistoryManageViewController::numberOfRowsInTableView(RecordTableView* table) {
  if (table == historyManageTableView) {
    leftRows_ = historyManageModel_->historyManageSearchArray();
    return static_cast<int>(leftRows_.size());
  }
  rightRows_ = historyManageModel_->chatRecordArray();
  return static_cast<int>(rightRows_.size());
}

QWidget* HistoryManageViewController::tableViewViewForRow(RecordTableView* table, int row) {
  using namespace historymanage_local;
  if (table == historyManageTableView) {
    if (row < 0 || static_cast<size_t>(row) >= leftRows_.size()) return cell_;
    const orb::HistoryManageData& item = leftRows_[static_cast<size_t>(row)];
    if (item.dataType == 3) {
      cell_->chatObjectView->hide();
      cell_->chatRecordContentLabel->show();
      const orb::ChatData* chat = item.chatData();
      cell_->chatRecordContentLabel->setRecordText(chat ? manageText(chat->strMsgInfo) : QString(), searchString,
                                                   RecordTextLabel::MarkKind::kForeground, chatcolors::accentBlue(),
                                                   true);
      return cell_;
    }
    cell_->chatObjectView->show();
    cell_->chatRecordContentLabel->hide();
    cell_->chatObjectNameLabel->setText(conversationName(item));
    const bool searching = !searchString.isEmpty();
    cell_->chatObjectNameLabelTrailConstraint = searching ? 65 : 20;
    cell_->chatRecordNumberLabel->setVisible(searching);
    cell_->expandImageView->setVisible(searching);
    if (searching) {
      const orb::OptText key = item.conversationKey();
      cell_->chatRecordNumberLabel->setText(
          QString::number(key ? historyManageModel_->getNumberOfChatRecordWithSourceJid(*key) : 0));
      if (item.isSelected) {
        cell_->expandImageName = QStringLiteral("三角箭头-normal");
        cell_->expandImageView->setPixmap(chatImage(QStringLiteral("三角箭头-normal")));
      } else {
        cell_->expandImageName = QStringLiteral("三角箭头-下-normal");
        cell_->expandImageView->setPixmap(chatImage(QStringLiteral("三角箭头-下-normal")));
      }
    } else {
      cell_->expandImageName.clear();
    }
    cell_->layoutParts();
    return cell_;
  }
  if (row < 0 || static_cast<size_t>(row) >= rightRows_.size()) return recordCell_;
  const orb::ChatData& chat = rightRows_[static_cast<size_t>(row)];
  const double width = table->width();
  recordCell_->setChatRecordSendName(manageText(chat.strName), manageText(chat.strLocalTime), width);
  if (manageRecordIs(chat, "Picture")) {
    recordCell_->showParts(true, false, true, false);
    recordCell_->setPicture(pictureOf(chat), width - 40);
    return recordCell_;
  }
  recordCell_->showParts(true, true, false, false);
  const QString text = manageText(chat.strMsgInfo);
  recordCell_->chatRecordContentHeightConstraint =
      static_cast<int>(ChatRecordTableCellView::getChatRecordContentHeight(text, width - 40));
  recordCell_->setContentText(text, searchString);
  recordCell_->layoutParts();
  return recordCell_;
}

int HistoryManageViewController::tableViewHeightOfRow(RecordTableView* table, int row) {
  using namespace historymanage_local;
  if (table == historyManageTableView) return 32;
  if (row < 0 || static_cast<size_t>(row) >= rightRows_.size()) return 58;
  const orb::ChatData& chat = rightRows_[static_cast<size_t>(row)];
  const double textWidth = table->width() - 40;
  if (manageRecordIs(chat, "Chat"))
    return static_cast<int>(ChatRecordTableCellView::getChatRecordContentHeight(manageText(chat.strMsgInfo), textWidth)) +
           43;
  if (manageRecordIs(chat, "Picture")) return ChatRecordTableCellView::pictureHeight(pictureOf(chat), textWidth) + 43;
  return 43;
}

bool HistoryManageViewController::tableViewShouldSelectRow(RecordTableView* table, int row) {
  if (table != historyManageTableView) return false;
  if (row < 0 || static_cast<size_t>(row) >= leftRows_.size()) return true;
  const orb::HistoryManageData& shown = leftRows_[static_cast<size_t>(row)];
  // The row index goes to the model: only while its list is the one shown.
  const std::vector<orb::HistoryManageData> current = historyManageModel_->historyManageSearchArray();
  if (static_cast<size_t>(row) >= current.size() ||
      !historymanage_local::sameManageItem(current[static_cast<size_t>(row)], shown)) {
    historyManageTableView->reloadData();
    return false;
  }
  const uint64_t index = static_cast<uint64_t>(row);
  if (!searchString.isEmpty() && shown.dataType != 3) {
    if (current[index].isSelected)
      historyManageModel_->deselectChatObjectWithArrayIndex(index);
    else
      historyManageModel_->selectChatObjectWithArrayIndex(index);
    return true;
  }
  historyManageModel_->selectHistoryManageDataWithArrayIndex(index);
  if (selectRow >= 0 && selectRow < table->numberOfRows()) table->setRowBackground(static_cast<int>(selectRow), Qt::white);
  table->setRowBackground(row, chatcolors::selectedRow());
  selectRow = row;
  return true;
}

QString HistoryManageViewController::tableViewAccessibleTextOfRow(RecordTableView* table, int row) {
  using namespace historymanage_local;
  if (table == historyManageTableView) {
    if (row < 0 || static_cast<size_t>(row) >= leftRows_.size()) return QString();
    const orb::HistoryManageData& item = leftRows_[static_cast<size_t>(row)];
    if (item.dataType == 3) return item.chatData() ? manageText(item.chatData()->strMsgInfo) : QString();
    return conversationName(item);
  }
  if (row < 0 || static_cast<size_t>(row) >= rightRows_.size()) return QString();
  const orb::ChatData& chat = rightRows_[static_cast<size_t>(row)];
  return QStringLiteral("%1 %2 %3")
      .arg(manageText(chat.strName), manageText(chat.strLocalTime),
           manageRecordIs(chat, "Picture") ? QStringLiteral("[图片]") : manageText(chat.strMsgInfo));
}

// ---- the window

HistoryManageWindowController::HistoryManageWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("HistoryManageWindowController"));
}

HistoryManageWindowController::~HistoryManageWindowController() = default;

void HistoryManageWindowController::loadWindow() {
  setWindowTitle(QStringLiteral("消息管理器"));
  resize(680, 526);
}

void HistoryManageWindowController::windowDidLoad() {
  auto* page = OrbViewController::shareInstance<HistoryManageViewController>();
  page->setGeometry(0, 0, width(), height());
  setContentViewController(page);
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  setFixedSize(680, 526);
}

}  // namespace orbui
