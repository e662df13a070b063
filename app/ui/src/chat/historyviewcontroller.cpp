/*
 * Runs the conversation list page: the search box, the connection banner, the table, and the
 * opening of a chat from a row. Reports of the history model are passed to the main queue, where
 * reloadRows copies the model's rows, finds the open conversation among them and hands rows and
 * marks to the list model together. Opening a row notes its peer in pendingOpenPeer_, which holds
 * the mark until the chat view shows that peer, and raises openRequest_, which makes the answer of
 * an earlier contact lookup void. The unread total is stored first and then told to the observers,
 * who are called without arguments.
 */
#include "chat/historyviewcontroller.h"

#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <unordered_map>
#include <utility>

#include "base/keyboardaccess.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chat/historytablecellview.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/contacts/contactswiring.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/timeutil.h"

namespace orbui {

namespace historyvc_local {

constexpr int kBannerHeight = 32;
constexpr int kTableGap = 12;

// A row without a record or a peer gives an empty string, which is why reloadRows looks for the
// open peer only when that is not empty.
std::string historyPeerOf(const orb::HistoryDetailData& row) {
  return row.historyData ? row.historyData->strPeerString.value_or("") : std::string();
}

void setLayerBackground(QWidget* view, const QColor& colour) {
  // Without this the palette's Window colour would not be painted on a plain child widget.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
}

// A contact record of an organization user (the fields a chat needs).
orb::ContactData historyContactOfUser(const orb::OrganizationUserData& user) {
  // Only the fields below are taken over; the others keep the defaults of ContactData, and the
  // caller sets isFriend and hasHistory itself.
  orb::ContactData contact;
  contact.niid = user.niid;
  contact.jid = user.jid;
  contact.name = user.name;
  contact.e164 = user.e164;
  contact.sort = user.sort;
  contact.portrait64 = user.portrait64;
  contact.state = int64_t(user.state);
  contact.email = user.email;
  contact.phoneNo = user.phoneNo;
  contact.department = user.defaultField;
  return contact;
}

}  // namespace historyvc_local

HistoryViewController::HistoryViewController(QWidget* parent)
    : OrbMacViewController(parent), alive_(std::make_shared<bool>(true)) {
  setObjectName(QStringLiteral("HistoryViewController"));
  // The chat-rooms model is handed over in viewDidLoad (the room list's
  // init asks for this model).
  historyModel_ = orb::HistoryModel::create(orb::historyModelDepsWithContacts({}));
}

// The shared flag is cleared before anything else is torn down, so that holders of a copy can tell
// the controller is going; the mouse monitor is then switched off.
HistoryViewController::~HistoryViewController() {
  *alive_ = false;
  leftMouseUpMonitor(false);
}

// ---- the view

void HistoryViewController::loadView() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  historyvc_local::setLayerBackground(this, chatcolors::listBackground());

  // The search box.
  auto* searchRow = new QWidget(this);
  auto* searchLayout = new QHBoxLayout(searchRow);
  searchLayout->setContentsMargins(12, 12, 12, 0);
  searchLayout->setSpacing(0);
  searchTextField = named(new NDCustomTextField(searchRow), "searchTextField");
  searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  searchTextField->setFixedHeight(28);
  clearSearchButton = named(new QPushButton(searchRow), "clearSearchButton");
  clearSearchButton->setText(QStringLiteral("×"));
  clearSearchButton->setFixedSize(24, 28);
  clearSearchButton->setFlat(true);
  clearSearchButton->hide();
  searchLayout->addWidget(searchTextField);
  searchLayout->addWidget(clearSearchButton);
  root->addWidget(searchRow);

  // The server-state banner: the disconnected text, covered by the
  // connecting or the login-failed content.
  disconnectServerView = named(new QWidget(this), "disconnectServerView");
  auto* banner = new QGridLayout(disconnectServerView);
  banner->setContentsMargins(0, 0, 0, 0);
  auto* disconnectedLabel = makeTextLabel(QStringLiteral("网络连接已断开"), disconnectServerView);
  disconnectedLabel->setObjectName(QStringLiteral("disconnectedLabel"));
  disconnectedLabel->setAlignment(Qt::AlignCenter);
  connectingView = named(makeTextLabel(QStringLiteral("正在连接…"), disconnectServerView), "connectingView");
  static_cast<QLabel*>(connectingView)->setAlignment(Qt::AlignCenter);
  connectFailView = named(makeTextLabel(QStringLiteral("登录失败"), disconnectServerView), "connectFailView");
  static_cast<QLabel*>(connectFailView)->setAlignment(Qt::AlignCenter);
  // All three texts share one grid cell, so which of them shows is decided by visibility alone, in
  // applyBannerLook and its callers.
  banner->addWidget(disconnectedLabel, 0, 0);
  banner->addWidget(connectingView, 0, 0);
  banner->addWidget(connectFailView, 0, 0);
  connectingView->hide();
  connectFailView->hide();
  disconnectServerView->setFixedHeight(0);
  root->addWidget(disconnectServerView);

  // The table with the empty-list label over it.
  auto* tableArea = new QWidget(this);
  tableArea->setObjectName(QStringLiteral("historyTableArea"));
  auto* tableLayout = new QGridLayout(tableArea);
  tableLayout->setContentsMargins(0, historyvc_local::kTableGap, 0, 0);
  historyScrollerView = named(new QWidget(tableArea), "historyScrollerView");
  auto* scrollerLayout = new QVBoxLayout(historyScrollerView);
  scrollerLayout->setContentsMargins(0, 0, 0, 0);
  historyTableView = named(new HistoryTableView(historyScrollerView), "historyTableView");
  scrollerLayout->addWidget(historyTableView);
  historyTableView->setFrameShape(QFrame::NoFrame);
  historyTableView->setSelectionMode(QAbstractItemView::NoSelection);
  historyTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // HistoryTableView repaints single rows only with this set; without it each change goes to
  // QListView and a layout of all rows.
  historyTableView->setUniformItemSizes(true);
  historyTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  historyTableView->setMouseTracking(false);
  historyTableView->setContextMenuPolicy(Qt::NoContextMenu);
  // The keyboard's road to the rows: Return opens one as a click does, the
  // menu key opens its menu.
  keyboardaccess::rowsByKeys(
      historyTableView,
      {[this](int row) { chooseRow(row); },
       [this](int row) {
         // The row's centre stands in for the mouse: the handler gets the point once in viewport
         // and once in screen coordinates. listModel_ is created further down, which works because
         // it is read when the key is pressed and not when this is set up.
         const QPoint at = historyTableView->visualRect(listModel_->index(row, 0)).center();
         rightMouseDownAtViewportPoint(at, historyTableView->viewport()->mapToGlobal(at));
       },
       {}});
  historyTableView->viewport()->setAutoFillBackground(true);
  {
    QPalette palette = historyTableView->viewport()->palette();
    palette.setColor(QPalette::Base, chatcolors::listBackground());
    palette.setColor(QPalette::Window, chatcolors::listBackground());
    historyTableView->viewport()->setPalette(palette);
  }
  listModel_ = new HistoryListModel(this);
  // setItemDelegate does not take ownership, so the delegate is given this controller as its
  // parent.
  cellDelegate_ = new HistoryTableCellView(this);
  historyTableView->setModel(listModel_);
  historyTableView->setItemDelegate(cellDelegate_);
  noHistoryLabel = named(makeTextLabel(QStringLiteral("暂无消息"), tableArea), "noHistoryLabel");
  noHistoryLabel->setAlignment(Qt::AlignCenter);
  {
    QPalette palette = noHistoryLabel->palette();
    palette.setColor(QPalette::WindowText, chatcolors::offlineGrey());
    noHistoryLabel->setPalette(palette);
  }
  // The label lies over the table in the same cell; without this it would catch the clicks meant
  // for the table while it shows.
  noHistoryLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  tableLayout->addWidget(historyScrollerView, 0, 0);
  tableLayout->addWidget(noHistoryLabel, 0, 0);
  root->addWidget(tableArea, 1);
  tableLayout_ = tableLayout;

  historyMenu_ = named(new QMenu(this), "historyMenu");

  // The mouse of the list, the box's keys and edits.
  historyTableView->viewport()->installEventFilter(this);
  searchTextField->installEventFilter(this);
  // textEdited comes only from the user's typing, whereas textChanged also follows a text set by
  // code, so clearing the box from code runs the second handler but not the first.
  connect(searchTextField, &QLineEdit::textEdited, this, [this] { searchTextDidBeginEditing(); });
  connect(searchTextField, &QLineEdit::textChanged, this, [this] { searchTextDidChange(); });
  connect(clearSearchButton, &QPushButton::clicked, this, [this] { clearSearchButtonClicked(); });
  historyTableViewTop_ = historyvc_local::kTableGap;
  applyBannerLook();
}

void HistoryViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The global search covers the chat rooms too.
  std::shared_ptr<orb::ChatroomsModel> rooms =
      OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
  // Without a rooms model both steps are skipped, and the history model stays without chat rooms.
  // The contacts model gets them only if the object behind the pointer really is a ContactsModel.
  if (rooms) {
    historyModel_->initWithChatroomsModel(rooms);
    if (auto contacts = std::dynamic_pointer_cast<orb::ContactsModel>(historyModel_->contactsModel())) {
      contacts->setChatroomsModel(rooms);
    }
  }
  // The shared card window takes its look from here.
  OrbMacWindowController::shareInstance<HistorySuspendWindowController>();
  // -1 stands for no row. The marks have to be reset before reloadRows at the end, which reads
  // them.
  leftSelectTableRow_ = -1;
  rightSelectTableRow_ = -1;
  dragSelectTableRow_ = -1;
  historyvc_local::setLayerBackground(disconnectServerView, QColor(237, 209, 210));
  historyvc_local::setLayerBackground(connectFailView, QColor(237, 209, 210));
  historyvc_local::setLayerBackground(connectingView, QColor(220, 233, 253));
  reloadRows();
}

void HistoryViewController::freshUIByLanguage() {
  searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  noHistoryLabel->setText(QStringLiteral("暂无消息"));
}

void HistoryViewController::clearViewController() { clearSearchView(); }

void HistoryViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // Spontaneous events come from the window system, for instance when the window is restored; they
  // must not clear a search the user has open. hideEvent makes the same test, so the mouse monitor
  // is switched on and off in pairs.
  if (event->spontaneous()) return;
  noHistoryLabel->setVisible(rows_.empty());
  clearSearchView();
  leftMouseUpMonitor(true);
}

void HistoryViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  if (event->spontaneous()) return;
  leftMouseUpMonitor(false);
}

// ---- model reports

void HistoryViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The blocks hold a QPointer, which turns null when the controller is destroyed. It is tested
  // inside the queued call, since the controller may go away between the posting and the running.
  QPointer<HistoryViewController> self(this);
  historyModel_->setHistoryUpdateBlock([self](bool flag, uint64_t number) {
    mtc::platform::MainQueue::async([self, flag, number] {
      if (self) self->historyUpdated(flag, number);
    });
  });
  historyModel_->setGlobalSearchResultBlock([self](bool) {
    mtc::platform::MainQueue::async([self] {
      if (self) self->globalSearchFinished();
    });
  });
  historyModel_->setSaveHistoryUpdateBlock([self] {
    mtc::platform::MainQueue::async([self] {
      if (self) self->historySaved();
    });
  });
}

// Refreshes the list after a report of the model and, when flag is false, brings the chat view in
// line with it: another row is opened, or the chat is hidden when no rows are left. The unread
// total is announced in either case, and last.
void HistoryViewController::historyUpdated(bool flag, uint64_t number) {
  reloadRows();
  const uint64_t count = rows_.size();
  if (!flag && count > 0) {
    const uint64_t left = uint64_t(leftSelectTableRow_);  // -1 is never below the count
    // reloadRows has already moved the selection to the open peer if it is still listed. With rows
    // A, B, C and B open at 1, a report without B leaves 1 pointing at C, whose peer differs, so C
    // is opened. If B was the last row, 1 is no longer below the count and nothing opens.
    if (left < count && (historyvc_local::historyPeerOf(rows_[left]) != openPeerString() || number == 1)) {
      showChatViewWithSelectRow(left);
    }
  } else if (!flag) {
    ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
    if (chat->chatBackgroundView) chat->chatBackgroundView->hide();
    // Both marks are dropped along with the chat, so that rows arriving later do not come up
    // coloured or get opened by an old number.
    leftSelectTableRow_ = -1;
    dragSelectTableRow_ = -1;
  }
  announceUnreadHistoryNumber();
}

void HistoryViewController::globalSearchFinished() {
  leftMouseUpMonitor(false);
  showSearchView();
}

void HistoryViewController::historySaved() {
  announceUnreadHistoryNumber();
  QWidget* master = OrbMacWindowController::shareInstance<MasterWindowController>();
  // Qt still calls a minimized window visible, so that state is asked for separately; the popup is
  // wanted in both cases.
  const bool masterVisible = master->isVisible() && !master->isMinimized();
  if (!masterVisible && historyModel_->historyCount() > 0) showChatMessageAlertView();
}

void HistoryViewController::reloadRows() {
  // The copy is taken even while there is no list model yet. viewDidLoad calls this again, and
  // that call fills the table.
  rows_ = historyModel_->selectedHistoryArray();
  if (listModel_ == nullptr) return;
  noHistoryLabel->setVisible(rows_.empty());
  // The open conversation's row is marked wherever the model moved it;
  // without one open, the rows the mouse marked keep their mark. The
  // snapshot is shown together with its marks: a marked row that stays as
  // it was is not painted again.
  const std::string open = openPeerString();
  if (!open.empty()) {
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (historyvc_local::historyPeerOf(rows_[r]) != open) continue;
      // The search goes on after a match, so if two rows had the same peer the later one would
      // carry the mark.
      leftSelectTableRow_ = int64_t(r);
      dragSelectTableRow_ = int64_t(r);
    }
  }
  // Keyed by row, so the selected and the dragged row give one entry when they are the same; -1
  // and numbers past the end are left out.
  std::unordered_map<int64_t, QColor> marked;
  for (int64_t r : {leftSelectTableRow_, dragSelectTableRow_}) {
    if (r >= 0 && r < int64_t(rows_.size())) marked[r] = chatcolors::selectedRow();
  }
  listModel_->setRows(rows_, marked);
  for (const auto& [r, colour] : marked) setRowBackgroundColor(r, colour);
}

// Answers the peer whose row is to be marked: the one being opened while the chat model still
// shows something else, and the shown one after that. It is empty when the chat area is hidden,
// whatever the model holds.
std::string HistoryViewController::openPeerString() const {
  ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
  // isHidden asks whether the chat area itself was hidden; isVisible would also be false when only
  // a parent or the window is not showing, and the mark would be lost.
  if (chat->chatBackgroundView == nullptr || chat->chatBackgroundView->isHidden()) return {};
  std::string shown;
  if (std::shared_ptr<orb::ChatModel> model = chat->chatModel()) {
    // Type 1 is a chat with one person, known by the contact's jid; the others are known by their
    // room id. These have to match strPeerString of the row for the mark to be found.
    if (model->chatType() == 1) {
      std::shared_ptr<const orb::ContactData> contact = model->p2pContactData();
      shown = contact ? contact->jid.value_or("") : std::string();
    } else {
      std::shared_ptr<const orb::ChatroomData> room = model->chatroomData();
      shown = room ? room->roomId.value_or("") : std::string();
    }
  }
  // With A shown and B being opened, B is answered until the model shows B. The pending peer is
  // then cleared, and from there on the model alone decides. Without this a reload in between
  // would put the mark back on A.
  if (!pendingOpenPeer_.empty()) {
    if (shown != pendingOpenPeer_) return pendingOpenPeer_;
    pendingOpenPeer_.clear();
  }
  return shown;
}

QColor HistoryViewController::rowBackgroundColor(int64_t row) const {
  return listModel_ ? listModel_->rowBackground(row) : chatcolors::listBackground();
}

void HistoryViewController::setRowBackgroundColor(int64_t row, const QColor& colour) {
  if (listModel_) listModel_->setRowBackground(row, colour);
}

// ---- the unread total

void HistoryViewController::addObserverForUnreadHistoryNumber(MasterViewController* observer) {
  addObserverForUnreadHistoryNumber(observer->unreadHistoryNumberObserver());
}

void HistoryViewController::addObserverForUnreadHistoryNumber(std::function<void()> observer) {
  std::lock_guard<std::mutex> guard(observersLock_);
  observers_.push_back(std::move(observer));
}

uint64_t HistoryViewController::getUnreadHistoryNumber() const { return announcedUnread_.load(); }

// Tells the observers every time, even if the number is the same, unlike
// announceUnreadHistoryNumber, which stays silent when the total has not changed.
void HistoryViewController::setUnreadHistoryNumber(uint64_t count) {
  historyModel_->setUnreadHistoryNumber(count);
  // Stored before the observers run: they get no argument and can read the number from
  // getUnreadHistoryNumber.
  announcedUnread_.store(count);
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard<std::mutex> guard(observersLock_);
    // The list is copied under the lock and called outside it, so an observer may register another
    // one without locking a mutex its own thread already holds.
    observers = observers_;
  }
  for (const std::function<void()>& o : observers) o();
}

void HistoryViewController::announceUnreadHistoryNumber() {
  const uint64_t total = historyModel_->unreadHistoryNumber();
  // Reports of the model may come often with the same total; comparing it with the last one
  // announced keeps the observers from being called for nothing.
  if (total == announcedUnread_.load()) return;
  announcedUnread_.store(total);
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers = observers_;
  }
  for (const std::function<void()>& o : observers) o();
}

// ---- opening conversations

void HistoryViewController::showChatViewWithSelectRow(uint64_t row) {
  chatLog(QStringLiteral("%1 showChatViewWithSelectRow:%2").arg(className()).arg(row));
  ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
  // The row is checked against the model's present count, not against rows_, which is a copy that
  // may be older.
  const uint64_t count = historyModel_->historyCount();
  std::optional<orb::HistoryDetailData> found = row < count ? historyModel_->historyAtIndex(row) : std::nullopt;
  if (!found || !found->historyData) {
    if (chat->chatBackgroundView) chat->chatBackgroundView->hide();
    // With rows remaining, the marks are kept, since only the requested row could not be opened.
    if (count == 0) {
      leftSelectTableRow_ = -1;
      dragSelectTableRow_ = -1;
    }
    return;
  }
  // Raised for every conversation that opens, rooms included, so that choosing a room also voids a
  // contact lookup still under way.
  ++openRequest_;
  // The record is held here by value, so the references taken from it stay valid while the model
  // marks the row as read and the observers run.
  const orb::HistoryDetailData detail = std::move(*found);
  const orb::HistoryData& data = *detail.historyData;
  const std::string peer = data.strPeerString.value_or("");
  // The row is marked as the open one from now on, whatever the chat
  // model shows until it has taken the conversation.
  pendingOpenPeer_ = peer;
  // The row is read in the model first, and the number that call returns becomes the new unread
  // total.
  setUnreadHistoryNumber(historyModel_->readHistoryByIndex(row));

  if (data.strType.value_or("") == "P2PChat") {
    // A contact record without a jid is treated like a missing one and goes on to the lookup.
    if (detail.contactData && detail.contactData->jid) {
      const bool isFriend = detail.contactData->isFriend;
      auto contact = std::make_shared<orb::ContactData>(*detail.contactData);
      // A stranger's state comes from the row and not from the contact record. It is written to a
      // fresh copy, so the row's own contact stays as it was.
      if (!isFriend) contact->state = int64_t(detail.strangerState);
      pendingOpenPeer_ = peer;
      chat->initP2pChat(contact, isFriend);
      return;
    }
    // The first opening without a contact record: the directory, then the
    // stored contacts, looked up off the main thread.
    const uint64_t request = openRequest_;
    QPointer<HistoryViewController> self(this);
    // data refers to a local of this function, which is gone by the time the answer comes, so the
    // callback takes a copy of its own.
    orb::HistoryData rowData = data;
    orb::store::StoreHub::shared().readAsync<std::optional<orb::ContactData>>(
        [peer](orb::store::Context* context) -> std::optional<orb::ContactData> {
          // Without a database context the lookup counts as finding nothing, and the chat still
          // opens from the row's own fields.
          if (context == nullptr) return std::nullopt;
          if (auto user = orb::OrganizationUserEntityController::selectOrganizationUserByJid(peer, context)) {
            return historyvc_local::historyContactOfUser(*user);
          }
          return orb::ContactEntityController::selectContactByJid(peer, context);
        },
        [self, request, rowData](std::optional<orb::ContactData> stored) {
          // If A is opened as request 7 and B as 8 before A's lookup ends, A's answer finds 8 and
          // stops, so it cannot replace B in the chat view.
          if (!self || request != self->openRequest_) return;
          ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
          auto contact = std::make_shared<orb::ContactData>();
          bool ask = false;
          if (stored) {
            *contact = std::move(*stored);
          } else {
            // Neither store knows the peer: a contact is made from what the row holds, and ask
            // makes the chat model query the rest for the same shared object.
            contact->jid = rowData.strPeerString;
            contact->e164 = rowData.strPeerE164;
            contact->name = rowData.strName;
            ask = true;
          }
          // Set for the looked-up and the made contact alike, in step with the true passed to
          // initP2pChat below.
          contact->isFriend = true;
          contact->hasHistory = true;
          // The row keeps it: later openings look nothing up.
          self->historyModel_->setHistoryContactData(rowData.strPeerString.value_or(""), *contact);
          if (ask && chat->chatModel()) chat->chatModel()->querySingleContactWeiboInfo(contact);
          self->pendingOpenPeer_ = rowData.strPeerString.value_or("");
          chat->initP2pChat(contact, true);
        });
    return;
  }

  // A chat room.
  std::shared_ptr<orb::ChatroomsModel> rooms =
      OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
  // The 0 used without a rooms model is not a valid index by itself; the test of rooms below keeps
  // it from being used.
  const uint64_t index = rooms ? rooms->selectIndexByRoomId(peer) : 0;
  const orb::ChatroomList roomList = rooms ? rooms->chatroomsArray() : orb::ChatroomList{};
  // An index past the end or an empty slot means the room is not in the list, and the meeting room
  // or a room made from the row is tried instead.
  if (rooms && index < roomList.size() && roomList[index]) {
    pendingOpenPeer_ = peer;
    chat->initMultiChat(roomList[index], rooms->selectMembersByChatroomIndex(index).value_or(orb::ChatMembers{}), true);
  } else {
    const std::string meetingRoomId = orb::OrbModel::getMeetingChatroomId();
    if (!meetingRoomId.empty() && meetingRoomId == peer) {
      std::shared_ptr<const orb::ChatroomData> room = orb::OrbModel::getMeetingChatroomData();
      // The id and the data of the meeting room are fetched by two calls, so the data is checked
      // against the peer again before it is opened.
      if (room && room->roomId.value_or("") == peer) {
        chat->initMultiChat(room, rooms ? rooms->selectMembersByChatroomId(peer) : orb::ChatMembers{}, false);
      } else {
        // If the pending peer stayed set, openPeerString would go on answering a conversation that
        // never opens.
        pendingOpenPeer_.clear();  // nothing opens
      }
    } else {
      // A room known only from its row is opened with its id and name and with no members.
      auto room = std::make_shared<orb::ChatroomData>();
      room->roomId = data.strPeerString;
      room->chatName = data.strName;
      pendingOpenPeer_ = peer;
      chat->initMultiChat(room, orb::ChatMembers{}, false);
    }
  }
  // The last sender's name was never resolved: the model looks it up.
  if (data.strSourceJid && data.strSendName == data.strSourceJid) historyModel_->updateChatroomHistoryByIndex(row);
}

void HistoryViewController::updateHistoryWhenSendMessage(orb::HistoryData data) {
  // The time of sending replaces whatever time the caller put in the record.
  data.strTime = orb::TimeUtil::getCurrentLocalTime();
  // The caller has pointed the chat view at it already.
  pendingOpenPeer_ = data.strPeerString.value_or("");
  // The marks go to the top row ahead of the model's update. When the update is reported,
  // reloadRows looks the pending peer up and moves them to the row where it really is.
  leftSelectTableRow_ = 0;
  dragSelectTableRow_ = 0;
  historyModel_->updateHistoryListWhenSendMessage(std::move(data));
}

// ---- the server-state banner

void HistoryViewController::showDisconnectServerView(bool disconnected, bool isLoginFail) {
  if (disconnected) {
    disconnectServerViewHeight_ = historyvc_local::kBannerHeight;
    // The gap above the table gives way to the banner: 32 + 0 with it against 0 + 12 without, so
    // the table moves down by 20 and not by 32.
    historyTableViewTop_ = 0;
    connectingView->hide();
    connectFailView->setVisible(isLoginFail);
  } else {
    connectFailView->hide();
    disconnectServerViewHeight_ = 0;
    historyTableViewTop_ = historyvc_local::kTableGap;
  }
  applyBannerLook();
}

void HistoryViewController::showConnectingView() {
  disconnectServerViewHeight_ = historyvc_local::kBannerHeight;
  historyTableViewTop_ = 0;
  connectingView->show();
  connectFailView->hide();
  applyBannerLook();
}

void HistoryViewController::applyBannerLook() {
  // The disconnected text gives way to the connecting or the login-failed
  // text: never two texts drawn over each other.
  if (auto* label = disconnectServerView->findChild<QWidget*>(QStringLiteral("disconnectedLabel"))) {
    // isHidden is asked because the children of a hidden banner are not visible whatever their own
    // state, and the banner is shown only two steps later.
    label->setVisible(connectingView->isHidden() && connectFailView->isHidden());
  }
  disconnectServerView->setFixedHeight(disconnectServerViewHeight_);
  disconnectServerView->setVisible(disconnectServerViewHeight_ > 0);
  if (tableLayout_) tableLayout_->setContentsMargins(0, historyTableViewTop_, 0, 0);
}

// ---- the new-message popup

void HistoryViewController::showChatMessageAlertView() {
  auto* alert = OrbViewController::shareInstance<ChatMessageAlertViewController>();
  for (const orb::HistoryDetailData& row : historyModel_->selectedHistoryArray()) {
    if (!row.historyData) continue;
    const std::string peer = historyvc_local::historyPeerOf(row);
    bool listed = false;
    // The popup's list is read anew for each row, so rows added earlier in this loop count as
    // listed as well.
    for (const orb::HistoryDetailData& shown : alert->messageAlertArray()) {
      if (historyvc_local::historyPeerOf(shown) == peer) listed = true;
    }
    // A listed row shows its new state; a new one comes when it has unread
    // messages.
    if (listed || row.historyData->nUnread.value_or(0) > 0) alert->appendMessageAlertRow(row);
  }
  // With nothing listed and nothing unread the popup is not brought up at all.
  if (!alert->messageAlertArray().empty()) alert->initChatMessageAlertView();
}

}  // namespace orbui

#include "moc_historyviewcontroller.cpp"
