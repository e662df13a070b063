// The contacts tab's column: creation, the view, the model's blocks, the
// loading overlay and failure view, the connection banner, the title strip
// and its refresh button's hover.
#include "contacts/organizationviewcontroller.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMovie>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariant>
#include <functional>
#include <string>

#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/netutil.h"

namespace orbui {

namespace orgview_local {

// initMouseHoverEvent stores this key and value on the refresh button and isRefreshHover reads
// them back. If the two stop matching, the button keeps its normal picture under the pointer.
constexpr const char* kHoverButtonKey = "HoverButtonKey";
constexpr const char* kRefreshHoverValue = "RefreshOrganizationButton";
// The animated loading image (a resource next to the named images).
constexpr const char* kRefreshingMoviePath = ":/chatimages/登录中.gif";

// A plain child widget does not paint its Window colour by itself, so both the auto-fill flag and
// the palette entry are needed.
void paintOrgBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

QLabel* makeOrgLabel(QWidget* parent, const char* name, const QString& text, int pixelSize) {
  auto* label = OrbViewController::named(makeTextLabel(text, parent), name);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, chatcolors::bodyText());
  label->setPalette(palette);
  return label;
}

QPushButton* makeOrgButton(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* button = OrbViewController::named(new QPushButton(text, parent), name);
  button->setFlat(true);
  // Tab reaches it; a click leaves the keyboard where it is.
  button->setFocusPolicy(Qt::TabFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QWidget* makeOrgView(QWidget* parent, const char* name) { return OrbViewController::named(new QWidget(parent), name); }

}  // namespace orgview_local

// ---- creation

OrganizationViewController::OrganizationViewController(QWidget* parent)
    : OrbMacViewController(parent), organizationModel_(orb::OrganizationModel::create()) {
  setObjectName(QStringLiteral("OrganizationViewController"));
  organizationModel_->initWithChatroomsModel(
      OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel());
  // The login page may not be registered when this page is created, so its model is passed on only
  // if there is one. The room list's model, in contrast, is always passed.
  if (LoginViewController* login = OrbViewController::registeredInstance<LoginViewController>()) {
    organizationModel_->initWithLoginModel(login->loginModel());
  }
}

OrganizationViewController::~OrganizationViewController() {
  // The room list's view is the room list's: it outlives this column.
  if (ChatroomsViewController* rooms = embeddedRooms_.data()) {
    // The filter is taken off so that events of the surviving list no longer come to this page.
    if (rooms->chatroomsTableView != nullptr) rooms->chatroomsTableView->viewport()->removeEventFilter(this);
    // The delegate is cleared only while it is still this page; one set by somebody else in the
    // meantime is kept.
    if (rooms->chatroomTableScrollView != nullptr && rooms->chatroomTableScrollView->delegate() == this) {
      rooms->chatroomTableScrollView->setDelegate(nullptr);
    }
    // Qt deletes child widgets with their parent. A room list still inside chatroomListView has to
    // be detached here, or it would be destroyed along with the column. One that has already moved
    // to another parent is left alone.
    if (chatroomListView != nullptr && rooms->parentWidget() == chatroomListView) {
      rooms->hide();
      rooms->setParent(nullptr);
    }
  }
  // No block of the model reaches this page any more.
  organizationModel_->setOrganizationUpdateBlock({});
  // Update, progress and result calls queued on the main queue before this point can still run
  // later. The weak pointer taken in setModelCallback turns them into no-ops.
  organizationModel_->setDownloadOrganizationProgressBlock({});
  organizationModel_->setDownloadResultBlock({});
  organizationModel_->setSearchOrganizationUserBlock({});
}

// ---- the view

void OrganizationViewController::loadView() {
  using namespace orgview_local;
  // The vertical layout stacks the banner, a spacer, the search bar and the column area, and only
  // the column area stretches. Inside the column area there is no layout: layoutOverlays gives the
  // tree, the search views and the overlays the same rectangle.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The connection banner: its strips lie over one another.
  disconnectServerView = makeOrgView(this, "disconnectServerView");
  auto* disconnectLabel =
      makeOrgLabel(disconnectServerView, "disconnectServerLabel", QStringLiteral("与服务器的连接已断开"), 12);
  disconnectLabel->setAlignment(Qt::AlignCenter);
  connectingView = makeOrgView(disconnectServerView, "connectingView");
  auto* connectingLabel = makeOrgLabel(connectingView, "connectingLabel", QStringLiteral("正在连接服务器…"), 12);
  connectingLabel->setAlignment(Qt::AlignCenter);
  connectFailView = makeOrgView(disconnectServerView, "connectFailView");
  auto* connectFailLabel = makeOrgLabel(connectFailView, "connectFailLabel", QStringLiteral("登录失败"), 12);
  connectFailLabel->setAlignment(Qt::AlignCenter);
  // Both strips are created after the disconnect label and so lie above it. Showing a strip covers
  // the label; hiding it brings the label back without any change of text.
  for (QWidget* strip : {connectingView, connectFailView}) {
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    // findChild picks the strip's label without knowing its name, which works because each strip
    // holds exactly one label by now.
    stripLayout->addWidget(strip->findChild<QLabel*>());
    strip->hide();
  }
  // The banner has no layout of its own. eventFilter stretches its label and strips whenever it is
  // resized.
  disconnectServerView->installEventFilter(this);
  // The height comes from a field that showDisconnectServerView and showConnectingView rewrite and
  // then apply again; the same goes for the spacer below.
  disconnectServerView->setFixedHeight(disconnectServerViewHeightConstraint);
  layout->addWidget(disconnectServerView);
  organizationScrollViewTopSpace = makeOrgView(this, "organizationScrollViewTopSpace");
  organizationScrollViewTopSpace->setFixedHeight(organizationScrollViewTopConstraint);
  layout->addWidget(organizationScrollViewTopSpace);

  // The search field (its behaviour: the search section).
  auto* searchBar = makeOrgView(this, "organizationSearchBar");
  auto* searchLayout = new QHBoxLayout(searchBar);
  searchLayout->setContentsMargins(12, 0, 12, 6);
  searchLayout->setSpacing(4);
  searchTextField = named(new NDCustomTextField(searchBar), "searchTextField");
  searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  searchTextField->setFixedHeight(26);
  searchLayout->addWidget(searchTextField);
  clearSearchButton = makeOrgButton(searchBar, "clearSearchButton", QStringLiteral("×"));
  clearSearchButton->setFixedSize(20, 20);
  clearSearchButton->setAccessibleName(QStringLiteral("清除搜索"));
  // Pressed by the keyboard, the button goes: the keyboard goes back to the field.
  connect(clearSearchButton, &QPushButton::clicked, this, [this] {
    // With tab focus only, a mouse click does not give the button the focus, so this test is true
    // just when the keyboard was used. Hiding a focused button would otherwise let Qt pass the
    // focus to some other widget.
    if (clearSearchButton->hasFocus()) searchTextField->setFocus(Qt::OtherFocusReason);
  });
  clearSearchButton->hide();
  searchLayout->addWidget(clearSearchButton);
  layout->addWidget(searchBar);

  // The column, with the overlays that cover it.
  columnArea_ = makeOrgView(this, "organizationColumnArea");
  // The column area changes size whenever the banner opens or closes, and the views inside it have
  // to follow.
  columnArea_->installEventFilter(this);
  layout->addWidget(columnArea_, 1);

  organizationScrollView = named(new NDBanTableScrollView(columnArea_), "organizationScrollView");
  organizationScrollView->setFrameShape(QFrame::NoFrame);
  // The document keeps the fixed size it is given instead of being stretched to the viewport,
  // which lets it be taller than the visible part and scroll.
  organizationScrollView->setWidgetResizable(false);
  organizationScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  organizationScrollView->setDelegate(this);
  // Created without a parent; organizationScrollView takes ownership in setWidget below, once the
  // contents exist.
  organizationDocumentView = makeOrgView(nullptr, "organizationDocumentView");
  organizationDocumentView->setFixedSize(kColumnWidth, kColumnMinimumHeight);

  // The fixed part: the title strip.
  organizationTitleView = makeOrgView(organizationDocumentView, "organizationTitleView");
  organizationTitleView->setGeometry(0, 0, kColumnWidth, kFixedPartHeight);
  organizationTitleLabel = makeOrgLabel(organizationTitleView, "organizationTitleLabel", QString(), 15);
  // The title ends at column width - 44 and the refresh button starts at column width - 36, so a
  // long name stops 8 short of the button.
  organizationTitleLabel->setGeometry(16, 12, kColumnWidth - 60, 25);
  refreshOrganizationButton = makeOrgButton(organizationTitleView, "refreshOrganizationButton");
  refreshOrganizationButton->setGeometry(kColumnWidth - 36, 14, 20, 20);
  refreshOrganizationButton->setIconSize(QSize(20, 20));
  refreshOrganizationButton->setAccessibleName(QStringLiteral("刷新"));
  // Stays hidden until organizationUpdated asks the model whether a refresh is needed.
  refreshOrganizationButton->hide();
  // The button passes itself as the sender so that the handler can hide it.
  // refreshOrganizationData takes the same path with no sender.
  connect(refreshOrganizationButton, &QPushButton::clicked, this,
          [this] { refreshOrganizationButtonClicked(refreshOrganizationButton); });

  // My groups: the header and the room list's place.
  chatroomView = makeOrgView(organizationDocumentView, "chatroomView");
  chatroomTitleView = makeOrgView(chatroomView, "chatroomTitleView");
  chatroomTitleView->setGeometry(0, 0, kColumnWidth, kChatroomTitleHeight);
  chatroomButton = makeOrgButton(chatroomTitleView, "chatroomButton", QStringLiteral("我的群组"));
  // Unchecked matches the room list, which starts hidden below. Qt toggles a checkable button
  // before it emits clicked, so the click handler already finds the new state.
  chatroomButton->setCheckable(true);
  chatroomButton->setChecked(false);
  // The header button ends 40 before the column's right edge, so it does not reach under the
  // refresh button, which starts at 36 from that edge.
  chatroomButton->setGeometry(0, 0, kColumnWidth - 40, kChatroomTitleHeight);
  chatroomButton->setIconSize(QSize(12, 12));
  chatroomButton->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding-left: 12px;"
                     " color: rgb(51, 51, 51); font-size: 14px; }"));
  connect(chatroomButton, &QPushButton::clicked, this, [this] { chatroomButtonClicked(); });
  refreshChatroomButton = makeOrgButton(chatroomTitleView, "refreshChatroomButton");
  refreshChatroomButton->setGeometry(kColumnWidth - 36, 6, 20, 20);
  refreshChatroomButton->setIcon(QIcon(chatImage(QStringLiteral("组织架构-刷新-normal"))));
  refreshChatroomButton->setIconSize(QSize(20, 20));
  refreshChatroomButton->setAccessibleName(QStringLiteral("刷新"));
  refreshChatroomButton->hide();
  connect(refreshChatroomButton, &QPushButton::clicked, this, [this] { refreshChatroomButtonClicked(); });
  chatroomListView = makeOrgView(chatroomView, "chatroomListView");
  chatroomListView->hide();
  chatroomViewBottomLine = makeOrgView(chatroomView, "chatroomViewBottomLine");

  // The tree.
  organizationTableScrollView =
      named(new NDBanTableScrollView(organizationDocumentView), "organizationTableScrollView");
  organizationTableScrollView->setFrameShape(QFrame::NoFrame);
  organizationTableScrollView->setWidgetResizable(true);
  organizationTableScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The vertical bar is switched off here and on the tree inside, while the outer
  // organizationScrollView keeps its own vertical policy.
  organizationTableScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  organizationTableView = named(new OrganizationTreeTableView(), "organizationTableView");
  organizationTableView->setFrameShape(QFrame::NoFrame);
  // The list may take one row's size for all rows, so the height the model reports has to be the
  // same for every row of the tree.
  organizationTableView->setUniformItemSizes(true);
  // Qt's own selection is off; the marked row is kept as a number in selectRow.
  organizationTableView->setSelectionMode(QAbstractItemView::NoSelection);
  organizationTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  organizationTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  organizationTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette treePalette = organizationTableView->palette();
  treePalette.setColor(QPalette::Base, chatcolors::listBackground());
  organizationTableView->setPalette(treePalette);
  // setModel does not take ownership. The model belongs to this page, which is also where it reads
  // its rows from.
  tableModel_ = new OrganizationTableModel(this);
  organizationTableView->setModel(tableModel_);
  // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there and
  // not on the list itself.
  organizationTableView->viewport()->installEventFilter(this);
  organizationTableScrollView->setWidget(organizationTableView);
  organizationScrollView->setWidget(organizationDocumentView);

  // The search results (their rows and behaviour: the search section).
  searchScrollView = makeOrgView(columnArea_, "searchScrollView");
  auto* searchResultLayout = new QVBoxLayout(searchScrollView);
  searchResultLayout->setContentsMargins(0, 0, 0, 0);
  searchTableView = named(new RecordTableView(searchTableSource(), searchScrollView), "searchTableView");
  searchTableView->setFrameShape(QFrame::NoFrame);
  searchTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  searchTableView->setPalette(treePalette);
  searchResultLayout->addWidget(searchTableView);
  searchScrollView->hide();
  searchIdleView = makeOrgView(columnArea_, "searchIdleView");
  auto* idleLayout = new QVBoxLayout(searchIdleView);
  auto* idleLabel = makeOrgLabel(searchIdleView, "searchIdleLabel", QStringLiteral("无搜索结果"), 13);
  idleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  idleLayout->setContentsMargins(0, 80, 0, 0);
  idleLayout->addWidget(idleLabel);
  idleLayout->addStretch(1);
  searchIdleView->hide();

  // The loading overlay and the failure view.
  refreshView = makeOrgView(columnArea_, "refreshView");
  auto* refreshLayout = new QVBoxLayout(refreshView);
  refreshLayout->setContentsMargins(0, 120, 0, 0);
  refreshLayout->setSpacing(8);
  refreshImageView = named(makeTextLabel(refreshView), "refreshImageView");
  refreshImageView->setAlignment(Qt::AlignCenter);
  refreshImageView->setFixedHeight(40);
  refreshLayout->addWidget(refreshImageView);
  loadProgressLabel = makeOrgLabel(refreshView, "loadProgressLabel", QStringLiteral("5%"), 13);
  loadProgressLabel->setAlignment(Qt::AlignCenter);
  refreshLayout->addWidget(loadProgressLabel);
  loadPromptLabel = makeOrgLabel(refreshView, "loadPromptLabel", QStringLiteral("正在加载组织架构，请稍候…"), 12);
  loadPromptLabel->setAlignment(Qt::AlignCenter);
  refreshLayout->addWidget(loadPromptLabel);
  refreshLayout->addStretch(1);
  // The hidden flag also serves as state: downloadProgress and queryOrganizationInfo read it to
  // learn whether a loading is on screen.
  refreshView->hide();
  loadFailedView = makeOrgView(columnArea_, "loadFailedView");
  auto* failedLayout = new QVBoxLayout(loadFailedView);
  failedLayout->setContentsMargins(0, 120, 0, 0);
  failedLayout->setSpacing(12);
  loadFailedLabel = makeOrgLabel(loadFailedView, "loadFailedLabel", QStringLiteral("组织架构加载失败"), 13);
  loadFailedLabel->setAlignment(Qt::AlignCenter);
  failedLayout->addWidget(loadFailedLabel);
  reDownloadButton = makeOrgButton(loadFailedView, "reDownloadButton", QStringLiteral("重新加载"));
  QPalette retryPalette = reDownloadButton->palette();
  retryPalette.setColor(QPalette::ButtonText, chatcolors::accentBlue());
  reDownloadButton->setPalette(retryPalette);
  failedLayout->addWidget(reDownloadButton, 0, Qt::AlignHCenter);
  failedLayout->addStretch(1);
  connect(reDownloadButton, &QPushButton::clicked, this, [this] { reDownloadButtonClicked(); });
  loadFailedView->hide();

  // Gives the views their stacking order now, without waiting for the first resize.
  layoutOverlays();
}

void OrganizationViewController::viewDidLoad() {
  // The base sets the model's blocks, then the texts.
  OrbMacViewController::viewDidLoad();
  const QColor background = chatcolors::listBackground();
  // These views lie over one another or over the window, so each needs an opaque background.
  // Otherwise the tree would show through the search results and the loading overlay.
  for (QWidget* view : {static_cast<QWidget*>(this), refreshView, loadFailedView, searchIdleView, organizationTitleView,
                        organizationDocumentView, searchScrollView}) {
    orgview_local::paintOrgBackground(view, background);
  }
  organizationTableScrollView->setDelegate(this);
  setRefreshingImage();
  selectRow = kNoRow;
  searchRow = kNoRow;
  initMouseHoverEvent();
  orgview_local::paintOrgBackground(chatroomView, background);
  orgview_local::paintOrgBackground(chatroomListView, background);
  orgview_local::paintOrgBackground(chatroomViewBottomLine, chatcolors::separatorGrey());
  orgview_local::paintOrgBackground(disconnectServerView, QColor(237, 209, 210));
  // The strips are filled as well, since a transparent one would let the disconnect text show
  // behind its own.
  orgview_local::paintOrgBackground(connectFailView, QColor(237, 209, 210));
  orgview_local::paintOrgBackground(connectingView, QColor(220, 233, 253));
  chatroomButton->setIcon(QIcon(chatImage(QStringLiteral("下拉三角-normal"))));
  updateOrganizationTitleLabel();
  updateScrollViewFrame();
  // The search section reaches the tree through these.
  QPointer<OrganizationViewController> self(this);
  // Both hooks hold a weak pointer. Called after the page is gone, the first does nothing and the
  // second answers kNoRow. They are set before installSearchSection so that the search section
  // finds them ready.
  reloadOrganizationTableHook = [self] {
    if (self) self->reloadOrganizationTable();
  };
  organizationSelectRowHook = [self]() -> int64_t { return self ? self->selectRow : kNoRow; };
  installSearchSection();
}

void OrganizationViewController::freshUIByLanguage() { updateOrganizationTitleLabel(); }

void OrganizationViewController::clearViewController() {}

bool OrganizationViewController::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the watched widget go on to handle its own resize; the filter only adds
  // the work for the children.
  if (watched == columnArea_ && event->type() == QEvent::Resize) {
    layoutOverlays();
    return false;
  }
  if (watched == disconnectServerView && event->type() == QEvent::Resize) {
    for (QWidget* strip : {connectingView, connectFailView}) strip->setGeometry(disconnectServerView->rect());
    // The label is looked up by its object name because no member keeps it. The name has to stay
    // the same as in loadView.
    if (QLabel* label = disconnectServerView->findChild<QLabel*>(QStringLiteral("disconnectServerLabel"))) {
      label->setGeometry(disconnectServerView->rect());
    }
    return false;
  }
  // Only enter and leave matter here, and the button still gets both, so its normal press and
  // focus handling is untouched.
  if (watched == refreshOrganizationButton) {
    if (event->type() == QEvent::Enter) mouseEntered(event);
    if (event->type() == QEvent::Leave) mouseExited(event);
    return false;
  }
  // The null test matters while loadView is running: the banner and the column area already have
  // this filter, and adding children to them sends events before the tree exists.
  if (organizationTableView != nullptr && watched == organizationTableView->viewport()) {
    return organizationTableMouse(organizationTableView, event);
  }
  // A wheel event that this call reports as handled stops here; everything else goes on to the
  // base class.
  if (roomListWheel(watched, event)) return true;
  return OrbMacViewController::eventFilter(watched, event);
}

void OrganizationViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutOverlays();
}

void OrganizationViewController::layoutOverlays() {
  // A resize can arrive before loadView has created the column area.
  if (columnArea_ == nullptr) return;
  const QRect area = columnArea_->rect();
  for (QWidget* view :
       {static_cast<QWidget*>(organizationScrollView), searchScrollView, searchIdleView, refreshView, loadFailedView}) {
    // The order of creation in loadView means that some of these may not exist yet, so missing
    // ones are skipped here and below.
    if (view != nullptr) view->setGeometry(area);
  }
  // Stacking: the tree, the search results over it, the overlays on top.
  if (searchScrollView != nullptr) searchScrollView->raise();
  // Each raise puts a view above the ones raised before it, so the failure view ends on top. The
  // tree is not raised and stays at the bottom.
  if (searchIdleView != nullptr) searchIdleView->raise();
  if (refreshView != nullptr) refreshView->raise();
  if (loadFailedView != nullptr) loadFailedView->raise();
}

// ---- the model's blocks

void OrganizationViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<OrganizationViewController> self(this);
  // Wraps each model callback so that it runs on the main queue, where widgets may be touched. The
  // weak pointer is tested inside the queued function, not when it is queued, because the page can
  // be destroyed between the two.
  auto onMain = [self](std::function<void(OrganizationViewController&)> fn) {
    mtc::platform::MainQueue::async([self, fn = std::move(fn)] {
      if (self) fn(*self);
    });
  };
  orb::OrganizationModel& m = *organizationModel_;
  m.setOrganizationUpdateBlock([onMain] { onMain([](OrganizationViewController& c) { c.organizationUpdated(); }); });
  m.setDownloadOrganizationProgressBlock(
      [onMain](int32_t percent) { onMain([percent](OrganizationViewController& c) { c.downloadProgress(percent); }); });
  m.setDownloadResultBlock(
      [onMain](bool success) { onMain([success](OrganizationViewController& c) { c.downloadResult(success); }); });
  setSearchModelCallback();
}

void OrganizationViewController::organizationUpdated() {
  // Ends the loading. A successful downloadResult leaves the overlay up, so the user goes from the
  // overlay straight to the new tree.
  refreshView->hide();
  loadFailedView->hide();
  // A click on the button hides it; this is where it comes back, if the model still sees a need
  // for it.
  refreshOrganizationButton->setVisible(organizationModel_->needRefreshOrganization());
  reloadOrganizationTable();
  updateScrollViewFrame();
  updateOrganizationTitleLabel();
}

void OrganizationViewController::downloadProgress(int32_t percent) {
  // A report after the overlay went away changes nothing.
  if (refreshView->isHidden()) return;
  // The second percent sign has no digit after it, so arg() leaves it as text: 42 becomes "42%".
  loadProgressLabel->setText(QStringLiteral("%1%").arg(percent));
}

void OrganizationViewController::downloadResult(bool success) {
  if (success) return;  // the update block follows
  // On failure the overlay makes way for the failure view, whose button leads to
  // reDownloadButtonClicked.
  refreshView->hide();
  loadFailedView->show();
}

// ---- loading

bool OrganizationViewController::getOrganizationCacheByLoginAccount() {
  return organizationModel_->getOrganizationCacheByLoginAccount();
}

void OrganizationViewController::startLoadingOverlay() {
  refreshView->show();
  loadFailedView->hide();
  // Put back to the starting text, or a second download would open with the last percentage of the
  // first.
  loadProgressLabel->setText(QStringLiteral("5%"));
  // The mark is a row number in the old list. After new data arrives the same number, say 7, may
  // stand for another person or department.
  selectRow = kNoRow;
  layoutOverlays();
}

void OrganizationViewController::queryOrganizationInfo() {
  // The page may be asked to load before it was ever shown, and the widgets used below do not
  // exist until then.
  loadViewIfNeeded();
  // Only while nothing is loaded yet.
  if (!organizationModel_->organizationDictionary().empty()) return;
  // A download that runs already keeps its overlay and its percentage.
  if (organizationModel_->downloadState() == 1 && !refreshView->isHidden()) return;
  // Reached also when a download runs but its overlay is hidden. The overlay goes up before the
  // query because downloadProgress drops every report that comes while it is hidden.
  startLoadingOverlay();
  organizationModel_->queryOrganizationInfo();
}

// The same path as a click, including the network check and its message. With no sender, the
// refresh button is left as it is.
void OrganizationViewController::refreshOrganizationData() { refreshOrganizationButtonClicked(nullptr); }

void OrganizationViewController::refreshOrganizationButtonClicked(QPushButton* sender) {
  loadViewIfNeeded();
  // Logged before the checks, so a click that is turned down is recorded too.
  chatLog(QStringLiteral("%1 refreshOrganizationButtonClicked").arg(className()));
  // Nothing is refreshed while the view for an empty search result is showing.
  if (!searchIdleView->isHidden()) return;
  // Tested before the overlay goes up, so without a network the tree stays visible and keeps its
  // marked row.
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    showOrganizationMessage(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  startLoadingOverlay();
  // Unlike queryOrganizationInfo, which returns when a tree is already loaded, this asks for new
  // data in any case.
  organizationModel_->downloadNewOrganizationData();
  if (sender != nullptr) sender->hide();
  // The marked row was dropped above, so the details pane goes back to its idle view and does not
  // keep showing someone from the old list.
  ContactInfoViewController* details = OrbViewController::shareInstance<ContactInfoViewController>();
  details->show();
  details->displayContactInfoIdleView();
}

void OrganizationViewController::reDownloadButtonClicked() {
  chatLog(QStringLiteral("%1 reDownloadButtonClicked").arg(className()));
  if (!searchIdleView->isHidden()) return;
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    showOrganizationMessage(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  queryOrganizationInfo();
}

void OrganizationViewController::showOrganizationMessage(const QString& text) {
  // The main page shows the message if it is registered; otherwise the separate message window
  // does, so the text is shown either way.
  if (MasterViewController* master = OrbViewController::registeredInstance<MasterViewController>()) {
    master->showMessageWithString(text);
  } else {
    OrbMacWindowController::shareInstance<NDShowMessageWindowController>()->showMessageWithString(text);
  }
}

void OrganizationViewController::setRefreshingImage() {
  // The named images' resource holds the animation too.
  hasChatImage(QStringLiteral("下拉三角-normal"));
  // The movie is created once and belongs to this page, so calling this again reuses it.
  if (refreshingMovie == nullptr) {
    refreshingMovie = new QMovie(QString::fromUtf8(orgview_local::kRefreshingMoviePath), QByteArray(), this);
    refreshingMovie->setObjectName(QStringLiteral("refreshingMovie"));
  }
  // An invalid movie means that the animation could not be found or read. The image label then
  // stays blank, while the percentage and the prompt still work.
  if (!refreshingMovie->isValid()) {
    chatLog(QStringLiteral("%1 setRefreshingImage: no animation \"登录中\"").arg(className()));
    return;
  }
  refreshImageView->setMovie(refreshingMovie);
  // The movie is started here and not in startLoadingOverlay, so it is already running when the
  // overlay appears.
  refreshingMovie->start();
}

void OrganizationViewController::updateOrganizationTitleLabel() {
  // The text refresh can run before the view is loaded, when there is no label yet.
  if (organizationTitleLabel == nullptr) return;
  const QString name = QString::fromStdString(organizationModel_->organizationName());
  // Until the model knows a name, the title falls back to the general heading.
  organizationTitleLabel->setText(name.isEmpty() ? QStringLiteral("组织架构") : name);
}

// ---- the connection banner

void OrganizationViewController::showDisconnectServerView(bool show, bool isLoginFail) {
  loadViewIfNeeded();
  if (show) {
    // The banner and the spacer take turns: with the banner open the spacer is 0; with it closed
    // the spacer leaves a gap of 12 above the search field.
    disconnectServerViewHeightConstraint = kRowHeight;
    organizationScrollViewTopConstraint = 0;
    connectingView->hide();
    // On a failed login its strip covers the banner; otherwise the plain disconnect text
    // underneath is what shows.
    connectFailView->setVisible(isLoginFail);
  } else {
    connectFailView->hide();
    // At height 0 nothing of the banner can be seen, so connectingView may keep its shown state;
    // the next opening of the banner sets it anew.
    disconnectServerViewHeightConstraint = 0;
    organizationScrollViewTopConstraint = 12;
  }
  // Changing these fixed heights makes the layout resize the column area, and eventFilter then
  // lays the overlays out again.
  disconnectServerView->setFixedHeight(disconnectServerViewHeightConstraint);
  organizationScrollViewTopSpace->setFixedHeight(organizationScrollViewTopConstraint);
}

void OrganizationViewController::showConnectingView() {
  loadViewIfNeeded();
  disconnectServerViewHeightConstraint = kRowHeight;
  organizationScrollViewTopConstraint = 0;
  // Connecting replaces the failure strip. A later call to showDisconnectServerView ends this
  // state, either by hiding the strip or by closing the banner.
  connectingView->show();
  connectFailView->hide();
  disconnectServerView->setFixedHeight(disconnectServerViewHeightConstraint);
  organizationScrollViewTopSpace->setFixedHeight(organizationScrollViewTopConstraint);
}

// ---- the refresh button's hover

void OrganizationViewController::initMouseHoverEvent() {
  // The set-up is done once; a repeated call changes neither the filter nor the current picture.
  if (hoverInstalled_) return;
  hoverInstalled_ = true;
  refreshOrganizationButton->setProperty(orgview_local::kHoverButtonKey,
                                         QString::fromLatin1(orgview_local::kRefreshHoverValue));
  refreshOrganizationButton->setAttribute(Qt::WA_Hover, true);
  refreshOrganizationButton->installEventFilter(this);
  // loadView gives the button no picture, so this is also what makes it visible as an icon.
  setRefreshButtonImage(false);
}

void OrganizationViewController::setRefreshButtonImage(bool hover) {
  refreshOrganizationButton->setIcon(QIcon(hover ? chatImage(QStringLiteral("组织架构-刷新-hover"))
                                                 : chatImage(QStringLiteral("组织架构-刷新-normal"))));
  // An icon does not tell which picture it was made from, so the state is kept on the button as
  // well.
  refreshOrganizationButton->setProperty("hoverImage", hover);
}

namespace orgview_local {
// The hover events of the refresh button only (the key and value it carries).
bool isRefreshHover(QObject* target) {
  // A widget without the property yields an empty string, which does not equal the value, so it
  // counts as no match.
  return target != nullptr && target->property(kHoverButtonKey).toString() == QString::fromLatin1(kRefreshHoverValue);
}
}  // namespace orgview_local

void OrganizationViewController::mouseEntered(QEvent*) {
  // The event itself is not examined, since eventFilter has already picked it by widget and type.
  // What is left to check is that the button carries its mark and is not hidden.
  if (!orgview_local::isRefreshHover(refreshOrganizationButton) || refreshOrganizationButton->isHidden()) return;
  setRefreshButtonImage(true);
}

void OrganizationViewController::mouseExited(QEvent*) {
  if (!orgview_local::isRefreshHover(refreshOrganizationButton) || refreshOrganizationButton->isHidden()) return;
  setRefreshButtonImage(false);
}

}  // namespace orbui
