/*
 * Keeps the popup's conversations in messageAlertArray_ and hands a copy to the list model, from
 * which the delegate paints. Rows are collected through appendMessageAlertRow first; the view gets
 * them when initChatMessageAlertView sizes the window and passes the array on. Conversations are
 * matched by peer string, both when a row is added and when a click looks up its entry in the
 * history list, since the two lists number their rows independently. The ways to close the popup
 * here meet in closeAndForget, so the next one starts empty.
 */
#include "chat/chatmessagealertviewcontroller.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "base/textlabel.h"
#include "chat/chatlistcommon.h"
#include "chat/chatui.h"
#include "chat/historytablecellview.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "orb/chat/historymodel.h"

namespace orbui {

namespace chatalert_local {

// Above the table: the title bar with the cancel button; below it a margin.
constexpr int kAlertTopHeight = 44;
constexpr int kAlertBottomHeight = 32;
// Measured from the screen's right edge to the window's left edge, so a larger kWidth would eat
// into the margin: 310 - 262 leaves 48.
constexpr int kAlertRightGap = 310;
constexpr int kAlertBottomGap = 88;
constexpr int kAlertPortraitSide = 32;

// The key a conversation is matched by. Records without history data or a peer give "", so they
// equal one another in appendMessageAlertRow, while shouldSelectRow skips them.
std::string alertPeerOf(const orb::HistoryDetailData& row) {
  return row.historyData ? row.historyData->strPeerString.value_or("") : std::string();
}

}  // namespace chatalert_local

// ---- the rows

class ChatMessageAlertListModel : public QAbstractListModel {
 public:
  explicit ChatMessageAlertListModel(QObject* parent) : QAbstractListModel(parent) {}

  // Turns a change in length into one insert or remove at the end, so the view is not reset. Qt
  // wants the begin call before rows_ changes and the end call after it. From 3 rows to 5, rows 3
  // and 4 are inserted; from 5 to 3 they are removed.
  void setRows(const std::vector<orb::HistoryDetailData>& rows) {
    const int before = int(rows_.size());
    const int after = int(rows.size());
    if (after < before) {
      beginRemoveRows(QModelIndex(), after, before - 1);
      rows_ = rows;
      endRemoveRows();
    } else if (after > before) {
      beginInsertRows(QModelIndex(), before, after - 1);
      rows_ = rows;
      endInsertRows();
    } else {
      rows_ = rows;
    }
    // The rows that stay may hold newer state, so they are announced too: from 3 rows to 5, rows 0
    // to 2. Without a common row there is no valid index to name.
    if (std::min(before, after) > 0) emit dataChanged(index(0), index(std::min(before, after) - 1));
  }
  // The pointer goes into rows_ and holds until the next setRows. An invalid index has row -1 and
  // gives null, which data and paint rely on.
  const orb::HistoryDetailData* rowAt(int64_t row) const {
    return row >= 0 && row < int64_t(rows_.size()) ? &rows_[size_t(row)] : nullptr;
  }
  void setBackground(int64_t row, const QColor& colour) {
    if (row < 0 || row >= int64_t(rows_.size())) return;
    backgrounds_[row] = colour;
    emit dataChanged(index(int(row)), index(int(row)));
  }
  // Sends no dataChanged: closeAndForget empties the list right after it.
  void clearBackgrounds() { backgrounds_.clear(); }
  QColor background(int64_t row) const {
    auto it = backgrounds_.find(row);
    return it == backgrounds_.end() ? QColor(Qt::white) : it->second;
  }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const orb::HistoryDetailData* row = rowAt(index.row());
    if (row == nullptr) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      const ChatMessageAlertTableCellView::Content c = ChatMessageAlertTableCellView::contentOf(*row);
      return QStringLiteral("%1 %2 %3").arg(c.name, c.message, c.badgeTitle).trimmed();
    }
    if (role == Qt::SizeHintRole) return QSize(0, ChatMessageAlertViewController::kRowHeight);
    return {};
  }

 private:
  std::vector<orb::HistoryDetailData> rows_;
  // Keyed by row number, not by conversation, and left alone by setRows; a row without an entry is
  // white.
  std::unordered_map<int64_t, QColor> backgrounds_;
};

// ---- the cell

ChatMessageAlertTableCellView::ChatMessageAlertTableCellView(QObject* parent) : QStyledItemDelegate(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertTableCellView"));
}

ChatMessageAlertTableCellView::~ChatMessageAlertTableCellView() = default;

ChatMessageAlertTableCellView::Content ChatMessageAlertTableCellView::contentOf(const orb::HistoryDetailData& row) {
  Content c;
  if (!row.historyData) return c;
  const orb::HistoryData& data = *row.historyData;
  c.message = historyLastMessageText(data);
  const std::string type = data.strType.value_or("");
  if (type == "P2PChat") {
    // The contact's portrait wins over the one in the history record, and an empty one counts as
    // missing. The pointer refers into row; the QByteArray below takes its own copy.
    const orb::OptBytes* bytes = nullptr;
    if (row.contactData && row.contactData->portrait64 && !row.contactData->portrait64->empty()) {
      bytes = &row.contactData->portrait64;
    } else if (data.portrait && !data.portrait->empty()) {
      bytes = &data.portrait;
    }
    if (bytes != nullptr) {
      c.portraitData = QByteArray(reinterpret_cast<const char*>((*bytes)->data()), qsizetype((*bytes)->size()));
    } else {
      c.portraitImageName = QStringLiteral("默认头像");
    }
  } else if (type == "IsPersistent") {
    c.portraitImageName = QStringLiteral("讨论组头像64");
  } else {
    c.portraitImageName = QStringLiteral("临时讨论组");
  }
  c.name = data.strName ? QString::fromStdString(*data.strName) : QString();
  // The badge shows in every row, whatever the count and do-not-disturb.
  const int64_t unread = data.nUnread.value_or(0);
  // 99 unread shows "99", 100 shows "99+" with the other image, and a record without a count shows
  // "0".
  if (unread < 100) {
    c.badgeImageName = QStringLiteral("消息提示");
    c.badgeTitle = QString::number(unread);
  } else {
    c.badgeImageName = QStringLiteral("消息提示99+");
    c.badgeTitle = QStringLiteral("99+");
  }
  return c;
}

void ChatMessageAlertTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  using namespace chatalert_local;
  // The cast is unchecked: the view's model must be a ChatMessageAlertListModel itself, not a
  // proxy over one.
  const auto* model = static_cast<const ChatMessageAlertListModel*>(index.model());
  const orb::HistoryDetailData* row = model ? model->rowAt(index.row()) : nullptr;
  if (row == nullptr) return;
  const Content c = contentOf(*row);
  const QRect r = option.rect;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillRect(r, model->background(index.row()));
  const QRect portraitRect(r.left() + 12, r.top() + (r.height() - kAlertPortraitSide) / 2, kAlertPortraitSide,
                           kAlertPortraitSide);
  QPixmap portrait;
  if (!c.portraitData.isEmpty()) portrait.loadFromData(c.portraitData);
  if (portrait.isNull() && !c.portraitImageName.isEmpty()) portrait = historyRowImage(c.portraitImageName);
  drawCircularPortrait(painter, portraitRect, portrait);
  QFont nameFont = option.font;
  nameFont.setPixelSize(14);
  QFont smallFont = option.font;
  smallFont.setPixelSize(12);
  const QFontMetrics smallMetrics(smallFont);
  // At least as wide as it is high, so one digit sits in a circle; longer text widens the badge to
  // the text plus 10.
  const int badgeWidth = std::max(18, smallMetrics.horizontalAdvance(c.badgeTitle) + 10);
  const QRect badge(r.right() - 12 - badgeWidth, r.top() + (r.height() - 18) / 2, badgeWidth, 18);
  const QPixmap badgeImage = historyRowImage(c.badgeImageName);
  if (!badgeImage.isNull()) {
    painter->drawPixmap(badge, badgeImage);
  } else {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(244, 67, 54));
    painter->drawRoundedRect(badge, 9, 9);
  }
  painter->setPen(Qt::white);
  painter->setFont(smallFont);
  painter->drawText(badge, Qt::AlignCenter, c.badgeTitle);
  const int textLeft = portraitRect.right() + 10;
  // The room between portrait and badge. In a row 262 wide from x 0 with an 18 wide badge, the
  // badge starts at 231 and the text at 53, so 231 - 8 - 53 = 170 is left.
  const int textWidth = std::max(0, badge.left() - 8 - textLeft);
  painter->setFont(nameFont);
  painter->setPen(chatcolors::bodyText());
  painter->drawText(QRect(textLeft, r.top() + 8, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(c.name, Qt::ElideRight, textWidth));
  painter->setFont(smallFont);
  painter->setPen(chatcolors::offlineGrey());
  // simplified() turns line breaks into spaces, so a message of several lines fits this single
  // one.
  painter->drawText(QRect(textLeft, r.top() + 30, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(c.message.simplified(), Qt::ElideRight, textWidth));
  painter->restore();
}

// Without a width in the option the window's width stands in. The height has to stay kRowHeight,
// which tableHeightForRowCount multiplies.
QSize ChatMessageAlertTableCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width() > 0 ? option.rect.width() : ChatMessageAlertWindowController::kWidth,
               ChatMessageAlertViewController::kRowHeight);
}

// ---- the content

ChatMessageAlertViewController::ChatMessageAlertViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertViewController"));
}

ChatMessageAlertViewController::~ChatMessageAlertViewController() = default;

// Makes the outlets and the model, which are null until this has run. The top bar and bottom
// margin use the constants that initChatMessageAlertView adds to the table's height, so the parts
// fill the window exactly.
void ChatMessageAlertViewController::loadView() {
  using namespace chatalert_local;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* top = new QWidget(this);
  top->setFixedHeight(kAlertTopHeight);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(12, 0, 8, 0);
  auto* title = makeTextLabel(QStringLiteral("新消息"), top);
  title->setObjectName(QStringLiteral("chatMessageAlertTitleLabel"));
  cancelButton = named(new QPushButton(QStringLiteral("×"), top), "cancelButton");
  cancelButton->setFlat(true);
  cancelButton->setFixedSize(24, 24);
  topLayout->addWidget(title, 1);
  topLayout->addWidget(cancelButton);
  root->addWidget(top);
  chatMessageAlertTableView = named(new QListView(this), "chatMessageAlertTableView");
  chatMessageAlertTableView->setFrameShape(QFrame::NoFrame);
  // The view still sends clicked; the highlight comes from the model's background colours, set in
  // shouldSelectRow.
  chatMessageAlertTableView->setSelectionMode(QAbstractItemView::NoSelection);
  chatMessageAlertTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  chatMessageAlertTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chatMessageAlertTableView->setUniformItemSizes(true);
  chatMessageAlertTableView->setFixedHeight(0);
  listModel_ = new ChatMessageAlertListModel(this);
  chatMessageAlertTableView->setModel(listModel_);
  chatMessageAlertTableView->setItemDelegate(new ChatMessageAlertTableCellView(this));
  root->addWidget(chatMessageAlertTableView);
  root->addSpacing(kAlertBottomHeight);
  root->addStretch(1);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(chatMessageAlertTableView, &QListView::clicked, this,
          [this](const QModelIndex& index) { shouldSelectRow(index.row()); });
}

void ChatMessageAlertViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void ChatMessageAlertViewController::freshUIByLanguage() {}

void ChatMessageAlertViewController::clearViewController() { closeAndForget(); }

// Changes the array alone; the view follows at the next initChatMessageAlertView. A known
// conversation keeps its place, so the other row numbers and selectRow_ stay right.
void ChatMessageAlertViewController::appendMessageAlertRow(const orb::HistoryDetailData& row) {
  const std::string peer = chatalert_local::alertPeerOf(row);
  for (orb::HistoryDetailData& shown : messageAlertArray_) {
    if (chatalert_local::alertPeerOf(shown) == peer) {
      shown = row;
      return;
    }
  }
  messageAlertArray_.push_back(row);
}

// Five rows give 280. Six need 336 and still fit in 356; seven need 392, so from there on the list
// scrolls.
int ChatMessageAlertViewController::tableHeightForRowCount(size_t rows) {
  return rows <= 5 ? int(rows) * kRowHeight : 356;
}

// Needs a loaded view, as it writes to the table and the model. It can run again while the popup
// is shown: the bottom edge stays where it is, so more rows make the window grow upward.
void ChatMessageAlertViewController::initChatMessageAlertView() {
  using namespace chatalert_local;
  tableHeight_ = tableHeightForRowCount(messageAlertArray_.size());
  chatMessageAlertTableView->setFixedHeight(tableHeight_);
  auto* window = OrbMacWindowController::shareInstance<ChatMessageAlertWindowController>();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect frame = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  // With 3 rows this is 168 + 44 + 32 = 244; on a 1280 x 800 screen starting at 0, 0 the window
  // then goes to x 970, y 468.
  const int height = tableHeight_ + kAlertTopHeight + kAlertBottomHeight;
  // The right edge 48 from the screen's right, the bottom 88 above its bottom.
  const QRect geometry(frame.left() + frame.width() - kAlertRightGap,
                       frame.top() + frame.height() - kAlertBottomGap - height,
                       ChatMessageAlertWindowController::kWidth, height);
  if (window->contentViewController() != this) window->setContentViewController(this);
  // Comes before setGeometry, as the fixed size of an earlier call would otherwise hold the window
  // at its old height.
  window->setFixedSize(geometry.size());
  window->setGeometry(geometry);
  window->show();
  window->raise();
  listModel_->setRows(messageAlertArray_);
}

// Marks the row, then opens its conversation if the history list has it. On a match the popup is
// closed and emptied, mark included; without one it stays open with the row marked.
bool ChatMessageAlertViewController::shouldSelectRow(int64_t row) {
  if (row < 0 || row >= int64_t(messageAlertArray_.size())) return true;
  if (selectRow_ != kNoSelectRow) listModel_->setBackground(selectRow_, Qt::white);
  selectRow_ = row;
  listModel_->setBackground(row, chatcolors::selectedRow());
  const std::string peer = chatalert_local::alertPeerOf(messageAlertArray_[size_t(row)]);
  auto* history = OrbViewController::shareInstance<HistoryViewController>();
  const std::vector<orb::HistoryDetailData> rows = history->historyModel()->selectedHistoryArray();
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row 0 of the popup may be row 4 of the history list, so the number handed on is i, not row.
    if (peer.empty() || chatalert_local::alertPeerOf(rows[i]) != peer) continue;
    history->showChatViewWithSelectRow(i);
    OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
    cancelButtonClicked();
    OrbViewController::shareInstance<MasterViewController>()->showChatView();
    break;
  }
  return true;
}

QColor ChatMessageAlertViewController::rowBackgroundColor(int64_t row) const {
  return listModel_ ? listModel_->background(row) : QColor(Qt::white);
}

void ChatMessageAlertViewController::closeAndForget() {
  // window() is this widget itself while it sits in no window; then there is nothing to close.
  if (QWidget* top = window(); top != nullptr && top != this) top->close();
  // The selection and the colours are kept as row numbers, so left over they would mark some other
  // conversation in the next popup.
  selectRow_ = kNoSelectRow;
  messageAlertArray_.clear();
  // The model exists from loadView on; before that the array and selectRow_ are all there is to
  // reset.
  if (listModel_) {
    listModel_->clearBackgrounds();
    listModel_->setRows(messageAlertArray_);
  }
}

void ChatMessageAlertViewController::closeChatMessageAlertView() { closeAndForget(); }

// Also called by shouldSelectRow once a conversation has opened, so its log line does not prove
// that the button was pressed.
void ChatMessageAlertViewController::cancelButtonClicked() {
  chatLog(QStringLiteral("cancelButtonClicked"));
  closeAndForget();
}

// ---- the window

ChatMessageAlertWindowController::ChatMessageAlertWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertWindowController"));
}

ChatMessageAlertWindowController::~ChatMessageAlertWindowController() = default;

void ChatMessageAlertWindowController::loadWindow() {
  // Above every other window, without a frame to drag or resize.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("新消息"));
}

void ChatMessageAlertWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  // The content is the shared instance, so rows appended through it are the ones this window
  // shows.
  setContentViewController(OrbViewController::shareInstance<ChatMessageAlertViewController>());
  // Frameless: no zoom button, nothing to resize.
  setMovableByWindowBackground(false);
}

}  // namespace orbui

#include "moc_chatmessagealertviewcontroller.cpp"
