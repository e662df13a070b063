/*
 * Builds three dialogs whose widgets are created on the first loadViewIfNeeded() rather than in
 * their constructors: loadView() makes the card, labels and buttons, then viewDidLoad() styles
 * them. Two of them are panels that placeOver() parents to a host widget and detach() takes out
 * again; the third is a view inside a small window that stays on top. In the panels a click goes
 * through runThenClose(), which calls the stored callback and then clearView(). In the third
 * dialog the click sends the file's URI to the desktop's file manager and closes the window, and
 * the reply arrives later and is logged only when it is an error.
 */
#include "whiteboard/window/whiteboardalerts.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

#include "base/keyboardaccess.h"
#include "base/textlabel.h"
#include "orb/orbmodel.h"

namespace orbui {

// ---- the panels' common look
namespace wbalerts_local {

constexpr int kCornerRadius = 4;
constexpr int kShadowBlur = 10;
constexpr int kButtonHeight = 30;

// The panel's white rounded card (alertView) filling the controller's view,
// with the view's shadow.
QWidget* makeAlertCard(QWidget* view) {
  auto* card = new QWidget(view);
  // The "#alertView" selector in applyAlertLook() matches this object name; under another name the
  // card would lose its white fill and rounded corners.
  card->setObjectName(QStringLiteral("alertView"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  return card;
}

// Called from viewDidLoad(), because the card is dereferenced here and exists only after
// loadView() has run.
void applyAlertLook(QWidget* view, QWidget* card) {
  view->setAttribute(Qt::WA_TranslucentBackground, true);
  // Over the board the drawing tool's pointer gives way to the arrow.
  view->setCursor(Qt::ArrowCursor);
  // The QLabel rule reaches the labels through inheritance, as they are children of the card. The
  // radius is filled in as a number, giving "border-radius: 4px".
  card->setStyleSheet(QStringLiteral("#alertView { background-color: white; border-radius: %1px; }"
                                     "QLabel { color: #333333; }")
                          .arg(kCornerRadius));
  // The shadow on the view itself, so that it falls outside the panel onto the host.
  auto* shadow = new QGraphicsDropShadowEffect(view);
  shadow->setBlurRadius(kShadowBlur);
  // With no offset the blur spreads evenly on all four sides instead of falling to one.
  shadow->setOffset(0, 0);
  // The view takes ownership of the effect, so nothing here has to delete it.
  view->setGraphicsEffect(shadow);
}

// The size is in pixels, not points, so the text keeps its proportion to the fixed panel sizes
// whatever the screen's DPI. The name is read as Latin-1 and should stay plain ASCII.
QLabel* makeLabel(QWidget* parent, const char* name, int pixelSize) {
  auto* label = makeTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& title) {
  auto* button = new QPushButton(title, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedHeight(kButtonHeight);
  // Three buttons need at least 3 x 90 plus two gaps of 10, which is 290, and the card offers 395
  // - 2 x 20 = 355.
  button->setMinimumWidth(90);
  button->setAutoDefault(false);
  return button;
}

// The card filling the view, and its column (margins 20, top, 20, 16).
QVBoxLayout* makeCardColumn(QWidget* view, QWidget** card, int top) {
  *card = makeAlertCard(view);
  // Constructing the layout with the view installs it there, and a widget holds one layout at a
  // time, so this is meant to run once per view. The zero margins keep the card exactly as large
  // as the view. The card pointer is set before returning, since callers use it as the parent of
  // their labels and buttons.
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(*card);
  auto* column = new QVBoxLayout(*card);
  column->setContentsMargins(20, top, 20, 16);
  column->setSpacing(8);
  return column;
}

// A button's title and what its click runs.
void setButton(QPushButton* button, WbAlertCallback* slot, const QString& title, WbAlertCallback callback) {
  // Title and callback are replaced together. An empty callback is allowed and leaves a button
  // that just closes the panel.
  button->setText(title);
  *slot = std::move(callback);
}

// Takes the panel out of the view it was shown in.
void detach(QWidget* view) {
  // A panel without a parent is already out, so a second clearView() does nothing.
  if (view->parentWidget() == nullptr) return;
  view->hide();
  // Dropping the parent makes isShown() false and also ends the host's ownership: a host destroyed
  // later does not take the shared panel with it.
  view->setParent(nullptr);
}

// Puts the panel's view, of size w x h, centred in host, over its children.
void placeOver(QWidget* view, QWidget* host, int w, int h) {
  // Changing the parent hides a widget in Qt, so show() has to come after this. When the host is
  // unchanged the step is skipped and the panel is just repositioned.
  if (view->parentWidget() != host) view->setParent(host);
  // The position is worked out from the host's size at this moment. A 395 x 164 panel in an 800 x
  // 600 host lands at (202, 218), halves being cut off; in a host narrower than the panel x turns
  // negative and both sides are clipped.
  view->setGeometry((host->width() - w) / 2, (host->height() - h) / 2, w, h);
  view->show();
  view->raise();
}

// Runs a copy of the callback (it may replace itself), then closes.
template <class Panel>
void runThenClose(Panel* panel, const WbAlertCallback& callback) {
  // The callback may delete the panel; the guarded pointer then becomes null and the close below
  // is skipped.
  QPointer<Panel> self(panel);
  if (callback) {
    // The parameter refers to the panel's own member, so setting a new callback from inside the
    // running one would destroy its captures in mid-call. The copy keeps them alive until it
    // returns.
    WbAlertCallback copy = callback;
    copy();
  }
  // This runs whatever the callback did, so a callback that shows the same panel again will find
  // it removed afterwards.
  if (self) self->clearView();
}

// The mutex guards the handler, which is written by setRevealHandlerForTesting() and read by
// selectFileInFinder().
struct RevealSeam {
  std::mutex mutex;
  std::function<void(const QString&)> handler;
};
// A function-local static is created on first use, and its initialisation is thread-safe in C++.
RevealSeam& revealSeam() {
  static RevealSeam seam;
  return seam;
}

// saveLog also prints the line on the console.
void logLine(const QString& text) { orb::OrbModel::saveLog(text.toStdString()); }

}  // namespace wbalerts_local

// ---- ManagerExitDataMeetingAlertViewController

ManagerExitDataMeetingAlertViewController::ManagerExitDataMeetingAlertViewController() {
  setObjectName(QStringLiteral("ManagerExitDataMeetingAlertViewController"));
}
ManagerExitDataMeetingAlertViewController::~ManagerExitDataMeetingAlertViewController() = default;

// Until this has run the widget pointers are null, which is why the public methods that touch them
// call loadViewIfNeeded() first.
void ManagerExitDataMeetingAlertViewController::loadView() {
  using namespace wbalerts_local;
  resize(kWidth, kHeight);
  // Has to come before the labels and buttons, because it sets alertView, their parent.
  QVBoxLayout* column = makeCardColumn(this, &alertView, 16);
  titleLabel = makeLabel(alertView, "titleLabel", 16);
  titleLabel->setText(QStringLiteral("结束数据协作"));
  detailLabel = makeLabel(alertView, "detailLabel", 13);
  detailLabel->setText(QStringLiteral("您可以为所有人结束数据协作，或仅自己退出"));
  column->addWidget(titleLabel);
  column->addWidget(detailLabel);
  // The stretch takes the spare height and keeps the button row at the bottom of the card.
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  endDataMeetingButton = makeButton(alertView, "endDataMeetingButton", QStringLiteral("结束协作"));
  exitDataMeetingButton = makeButton(alertView, "exitDataMeetingButton", QStringLiteral("退出协作"));
  backButton = makeButton(alertView, "backButton", QStringLiteral("返回"));
  row->addWidget(endDataMeetingButton);
  row->addWidget(exitDataMeetingButton);
  row->addWidget(backButton);
  column->addLayout(row);
  // Passing this as the context object ends the connection when the controller is destroyed, so
  // the lambda cannot run on a dead panel.
  connect(endDataMeetingButton, &QPushButton::clicked, this, [this] { endDataMeetingButtonClicked(); });
  connect(exitDataMeetingButton, &QPushButton::clicked, this, [this] { exitDataMeetingButtonClicked(); });
  connect(backButton, &QPushButton::clicked, this, [this] { backButtonClicked(); });
}

void ManagerExitDataMeetingAlertViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  wbalerts_local::applyAlertLook(this, alertView);
}

void ManagerExitDataMeetingAlertViewController::showInView(QWidget* host) {
  loadViewIfNeeded();
  // The view is loaded even for a null host; it is simply not shown.
  if (host == nullptr) return;
  wbalerts_local::placeOver(this, host, kWidth, kHeight);
}

void ManagerExitDataMeetingAlertViewController::initEndDataMeetingButtonTitle(const QString& title,
                                                                              WbAlertCallback callback) {
  // The title is written straight into the button, which does not exist before the view is loaded.
  // This lets callers set up the buttons before the first showInView().
  loadViewIfNeeded();
  wbalerts_local::setButton(endDataMeetingButton, &endDataMeetingButtonClickedCallback, title, std::move(callback));
}

void ManagerExitDataMeetingAlertViewController::initExitDataMeetingButtonTitle(const QString& title,
                                                                               WbAlertCallback callback) {
  loadViewIfNeeded();
  wbalerts_local::setButton(exitDataMeetingButton, &exitDataMeetingButtonClickedCallback, title, std::move(callback));
}

void ManagerExitDataMeetingAlertViewController::initBackButtonTitle(const QString& title, WbAlertCallback callback) {
  loadViewIfNeeded();
  wbalerts_local::setButton(backButton, &backButtonClickedCallback, title, std::move(callback));
}

// Public, so code can trigger the same path as a click: the callback first, then the close.
void ManagerExitDataMeetingAlertViewController::endDataMeetingButtonClicked() {
  wbalerts_local::runThenClose(this, endDataMeetingButtonClickedCallback);
}

void ManagerExitDataMeetingAlertViewController::exitDataMeetingButtonClicked() {
  wbalerts_local::runThenClose(this, exitDataMeetingButtonClickedCallback);
}

void ManagerExitDataMeetingAlertViewController::backButtonClicked() {
  wbalerts_local::runThenClose(this, backButtonClickedCallback);
}

// Only the parent link is undone. The widgets and callbacks stay for the next showInView(), and
// whatever the callbacks captured stays alive with them.
void ManagerExitDataMeetingAlertViewController::clearView() { wbalerts_local::detach(this); }

// ---- SaveDataMeetingAlertViewController

SaveDataMeetingAlertViewController::SaveDataMeetingAlertViewController() {
  setObjectName(QStringLiteral("SaveDataMeetingAlertViewController"));
}
SaveDataMeetingAlertViewController::~SaveDataMeetingAlertViewController() = default;

void SaveDataMeetingAlertViewController::loadView() {
  using namespace wbalerts_local;
  resize(kWidth, kHeight);
  QVBoxLayout* column = makeCardColumn(this, &alertView, 20);
  // Left without text here: saveQuestion() returns the wording but does not put it in the label.
  // The label is null until the view is loaded, so it can be filled only after that.
  titleLabel = makeLabel(alertView, "titleLabel", 16);
  column->addWidget(titleLabel);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  saveButton = makeButton(alertView, "saveButton", QStringLiteral("保存"));
  donotSaveButton = makeButton(alertView, "donotSaveButton", QStringLiteral("不保存"));
  backButton = makeButton(alertView, "backButton", QStringLiteral("返回"));
  row->addWidget(saveButton);
  row->addWidget(donotSaveButton);
  row->addWidget(backButton);
  column->addLayout(row);
  connect(saveButton, &QPushButton::clicked, this, [this] { saveButtonClicked(); });
  connect(donotSaveButton, &QPushButton::clicked, this, [this] { donotSaveButtonClicked(); });
  connect(backButton, &QPushButton::clicked, this, [this] { backButtonClicked(); });
}

void SaveDataMeetingAlertViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  wbalerts_local::applyAlertLook(this, alertView);
}

QString SaveDataMeetingAlertViewController::saveQuestion(size_t boardCount, uint32_t onlyBoardId) {
  // A count of 1 with id 3 gives "是否保存白板3?". Any other count, 0 included, gets the general
  // question and ignores the id.
  if (boardCount == 1) return QStringLiteral("是否保存白板%1?").arg(onlyBoardId);
  return QStringLiteral("是否保存所有白板?");
}

void SaveDataMeetingAlertViewController::showInView(QWidget* host) {
  loadViewIfNeeded();
  if (host == nullptr) return;
  wbalerts_local::placeOver(this, host, kWidth, kHeight);
}

void SaveDataMeetingAlertViewController::initSaveButtonTitle(const QString& title, WbAlertCallback callback) {
  loadViewIfNeeded();
  wbalerts_local::setButton(saveButton, &saveButtonClickedCallback, title, std::move(callback));
}

void SaveDataMeetingAlertViewController::initDonotSaveButtonTitle(const QString& title, WbAlertCallback callback) {
  loadViewIfNeeded();
  wbalerts_local::setButton(donotSaveButton, &donotSaveButtonClickedCallback, title, std::move(callback));
}

void SaveDataMeetingAlertViewController::initBackButtonTitle(const QString& title, WbAlertCallback callback) {
  loadViewIfNeeded();
  wbalerts_local::setButton(backButton, &backButtonClickedCallback, title, std::move(callback));
}

// The callback returns nothing, so it has no way to keep the panel open: the panel closes whether
// or not the saving worked.
void SaveDataMeetingAlertViewController::saveButtonClicked() {
  wbalerts_local::runThenClose(this, saveButtonClickedCallback);
}

void SaveDataMeetingAlertViewController::donotSaveButtonClicked() {
  wbalerts_local::runThenClose(this, donotSaveButtonClickedCallback);
}

void SaveDataMeetingAlertViewController::backButtonClicked() {
  wbalerts_local::runThenClose(this, backButtonClickedCallback);
}

void SaveDataMeetingAlertViewController::clearView() { wbalerts_local::detach(this); }

// ---- SaveWhiteBoardFilePathAlertViewController

SaveWhiteBoardFilePathAlertViewController::SaveWhiteBoardFilePathAlertViewController() {
  setObjectName(QStringLiteral("SaveWhiteBoardFilePathAlertViewController"));
}
SaveWhiteBoardFilePathAlertViewController::~SaveWhiteBoardFilePathAlertViewController() = default;

void SaveWhiteBoardFilePathAlertViewController::loadView() {
  using namespace wbalerts_local;
  // The size comes from the window controller's constants, so the view and the window around it
  // stay equal when one is changed.
  resize(SaveWhiteBoardFilePathAlertWindowController::kWidth, SaveWhiteBoardFilePathAlertWindowController::kHeight);
  QVBoxLayout* column = makeCardColumn(this, &alertView, 16);
  titleLabel = makeLabel(alertView, "titleLabel", 16);
  detailLabel = makeLabel(alertView, "detailLabel", 12);
  // Lets the user select the shown path with the mouse and copy it.
  detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(titleLabel);
  column->addWidget(detailLabel);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  lookPathButton = makeButton(alertView, "lookPathButton", QStringLiteral("查看"));
  cancelButton = makeButton(alertView, "cancelButton", QStringLiteral("取消"));
  // Equal stretches at both ends of the row keep the two buttons centred.
  row->addStretch(1);
  row->addWidget(lookPathButton);
  row->addWidget(cancelButton);
  row->addStretch(1);
  column->addLayout(row);
  connect(lookPathButton, &QPushButton::clicked, this, [this] { lookPathButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
}

void SaveWhiteBoardFilePathAlertViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  wbalerts_local::applyAlertLook(this, alertView);
  // Texts given before the view was loaded.
  titleLabel->setText(titleString);
  detailLabel->setText(detailString);
}

void SaveWhiteBoardFilePathAlertViewController::initAlertViewWithTitleString(const QString& title,
                                                                             const QString& detail) {
  // Works before or after loading: the labels are touched only once they exist, while the strings
  // are stored in both cases and viewDidLoad() copies them into the labels.
  if (isViewLoaded()) {
    titleLabel->setText(title);
    detailLabel->setText(detail);
  }
  titleString = title;
  // This is more than display text: selectFileInFinder() turns it into the URI, so the detail has
  // to be a local file path.
  detailString = detail;
  wbalerts_local::logLine(QStringLiteral("detailString=%1").arg(detail));
}

void SaveWhiteBoardFilePathAlertViewController::lookPathButtonClicked() {
  // The request is sent without waiting for an answer, so closing the window right after it is not
  // held up by the file manager.
  selectFileInFinder();
  clearView();
}

void SaveWhiteBoardFilePathAlertViewController::cancelButtonClicked() { clearView(); }

void SaveWhiteBoardFilePathAlertViewController::keyPressEvent(QKeyEvent* event) {
  if (keyboardaccess::isReturnKey(event)) {
    // Return follows the focus only for the cancel button; in every other case, including no
    // focused button, it means "查看".
    if (cancelButton->hasFocus()) {
      cancelButtonClicked();
    } else {
      lookPathButtonClicked();
    }
    return;
  }
  // Escape combined with a modifier is not a cancel and goes on to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cancelButtonClicked();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

void SaveWhiteBoardFilePathAlertViewController::selectFileInFinder() {
  const QString uri = QUrl::fromLocalFile(detailString).toString(QUrl::FullyEncoded);
  std::function<void(const QString&)> handler;
  {
    auto& seam = wbalerts_local::revealSeam();
    std::lock_guard<std::mutex> lock(seam.mutex);
    // Copied under the lock but called after it is released, so a handler that installs another
    // handler does not deadlock on the non-recursive mutex.
    handler = seam.handler;
  }
  if (handler) {
    handler(uri);
    return;
  }
  static const QString kService = QStringLiteral("org.freedesktop.FileManager1");
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus the request ends in a log line, and lookPathButtonClicked() still closes
  // the window.
  if (!bus.isConnected()) {
    wbalerts_local::logLine(QStringLiteral("selectFileInFinder: no file manager on the session bus"));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                     kService, QStringLiteral("ShowItems"));
  // ShowItems takes an array of URIs and a startup id, so even a single file has to be wrapped in
  // a list for the signature to match.
  call << QStringList{uri} << QString();
  // Asynchronous, nothing waits on the bus: the bus starts a file manager
  // that is only activatable, and a missing one comes back as an error.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* finished) {
    if (finished->isError()) {
      wbalerts_local::logLine(
          QStringLiteral("selectFileInFinder: the file manager was not reached: %1").arg(finished->error().name()));
    }
    // The watcher is still emitting its signal here, so it is deleted from the event loop rather
    // than at once. If the view goes first, the watcher goes with it as its child.
    finished->deleteLater();
  });
}

// Unlike the panels' clearView(), this closes the whole top-level window that holds the view. A
// view without a parent is its own window() and is left alone.
void SaveWhiteBoardFilePathAlertViewController::clearView() {
  QWidget* top = window();
  if (top == this || top == nullptr) return;  // not in a window of its own
  top->close();
}

void SaveWhiteBoardFilePathAlertViewController::setRevealHandlerForTesting(
    std::function<void(const QString& uri)> handler) {
  // The handler is shared by the whole process and stays until replaced; setting an empty one
  // brings the D-Bus call back.
  auto& seam = wbalerts_local::revealSeam();
  std::lock_guard<std::mutex> lock(seam.mutex);
  seam.handler = std::move(handler);
}

// ---- SaveWhiteBoardFilePathAlertWindowController

SaveWhiteBoardFilePathAlertWindowController::SaveWhiteBoardFilePathAlertWindowController() {
  // Only a close button; always above the ordinary windows.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setObjectName(QStringLiteral("SaveWhiteBoardFilePathAlertWindowController"));
}
SaveWhiteBoardFilePathAlertWindowController::~SaveWhiteBoardFilePathAlertWindowController() = default;

// There is nothing to create, as the controller is itself the window; its look and content are set
// in windowDidLoad().
void SaveWhiteBoardFilePathAlertWindowController::loadWindow() {}

void SaveWhiteBoardFilePathAlertWindowController::windowDidLoad() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setMovableByWindowBackground(false);
  // This fixes the content area; the title bar and borders come on top of it.
  setFixedSize(kWidth, kHeight);
  setContentViewController(SaveWhiteBoardFilePathAlertViewController::shareInstance());
}

void SaveWhiteBoardFilePathAlertWindowController::showCenteredOver(QWidget* reference, bool makeKey) {
  loadWindowIfNeeded();
  setContentViewController(SaveWhiteBoardFilePathAlertViewController::shareInstance());
  if (reference != nullptr) {
    // The reference may be any widget inside a window: window() climbs to the top level, whose
    // frame is in screen coordinates as move() expects. With a null reference the window stays
    // where it was.
    const QRect frame = reference->window()->frameGeometry();
    // For a frame at (100, 50) of 1000 x 700 the notice goes to x = 100 + 302 = 402 and y = 50 +
    // 268 = 318.
    move(frame.x() + (frame.width() - kWidth) / 2, frame.y() + (frame.height() - kHeight) / 2);
  }
  // Has to be set before show(), which reads it to decide whether the window takes the focus. It
  // is written on each call, since the shared window keeps the value of the previous one.
  setAttribute(Qt::WA_ShowWithoutActivating, !makeKey);
  show();
  raise();
  if (makeKey) activateWindow();
}

}  // namespace orbui

#include "moc_whiteboardalerts.cpp"
