/*
 * Lays one reusable question over a host widget and opens message-box sheets, both of which can be
 * answered from a queue. showInView reparents the alert to the host and follows its resizes;
 * initWithAlertTitleString fills it; the buttons, the keys and a queued answer end in close, which
 * may run the confirm block before it takes the alert off its host. The counter showing_ changes
 * at each filling and closing, so a late answer can be told from a current one. The static seam
 * keeps the queue and a record of what was shown under one mutex.
 */
#include "base/ndalertviewcontroller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>
#include <mutex>

#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "mtc/platform/dispatch.h"

namespace orbui {

namespace ndalert_detail {
struct Seam {
  std::mutex mutex;
  std::deque<int> answers;
  QString lastText;
  int shown = 0;
};
Seam& seam() {
  // Made on first use and not deleted, so it outlives static objects that may still use it at
  // exit.
  static auto* s = new Seam();
  return *s;
}
}  // namespace ndalert_detail

NDAlertViewController::NDAlertViewController() : OrbViewController(nullptr) {}

NDAlertViewController::~NDAlertViewController() = default;

void NDAlertViewController::loadView() {
  setObjectName(QStringLiteral("NDAlertViewController"));
  // A QWidget subclass paints its style sheet background only with this attribute; the sheet's
  // type selector spells the namespace's "::" as "--".
  setAttribute(Qt::WA_StyledBackground, true);
  // The dimmed backdrop, the white panel with the title and the buttons.
  setStyleSheet(QStringLiteral("orbui--NDAlertViewController { background-color: rgba(0, 0, 0, 77); border-radius: 4px; }"
                               "#alertView { background-color: white; border-radius: 4px; }"));
  alertView_ = named(new QWidget(this), "alertView");
  alertView_->setAttribute(Qt::WA_StyledBackground, true);
  alertView_->setFixedSize(kPanelWidth, kPanelHeight);
  auto* column = new QVBoxLayout(alertView_);
  column->setContentsMargins(20, 24, 20, 20);
  alertTitleLabel_ = named(makeTextLabel(alertView_), "alertTitleLabel");
  alertTitleLabel_->setAlignment(Qt::AlignCenter);
  alertTitleLabel_->setWordWrap(true);
  column->addWidget(alertTitleLabel_, 1);
  auto* row = new QHBoxLayout();
  row->setSpacing(16);
  cancelButton_ = named(new QPushButton(alertView_), "cancelButton");
  confirmButton_ = named(new QPushButton(alertView_), "confirmButton");
  confirmButton_->setDefault(true);
  row->addStretch(1);
  row->addWidget(cancelButton_);
  row->addWidget(confirmButton_);
  row->addStretch(1);
  column->addLayout(row);
  connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmButtonClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  hide();
}

void NDAlertViewController::freshUIByLanguage() {
  confirmButton_->setText(QStringLiteral("确定"));
  cancelButton_->setText(QStringLiteral("取消"));
}

void NDAlertViewController::clearViewController() { disminssNDAlertViewController(); }

void NDAlertViewController::showInView(QWidget* host, bool wholeBounds) {
  loadViewIfNeeded();
  if (host == nullptr) return;
  wholeBounds_ = wholeBounds;
  // A new parent hides the widget in Qt, hence the show and raise below; the filter leaves the old
  // host first, so only the current host's resizes place the alert.
  if (parentWidget() != host) {
    if (host_) host_->removeEventFilter(this);
    setParent(host);
    host_ = host;
    host->installEventFilter(this);
  }
  placeInHost();
  show();
  raise();
  // The keyboard is the alert's while it is up, as a dialog's: Return is its
  // default button, Escape its cancel one (keyPressEvent).
  confirmButton_->setFocus(Qt::OtherFocusReason);
}

void NDAlertViewController::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The keypad's Enter carries KeypadModifier, so it is let through with the unmodified keys;
  // Ctrl+Return and the like go on to the base class.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      event->accept();
      // A focused "取消" takes Return itself.
      if (cancelButton_->hasFocus()) {
        cancelButtonClicked();
      } else {
        confirmButtonClicked();
      }
      return;
    }
    if (key == Qt::Key_Escape) {
      event->accept();
      cancelButtonClicked();
      return;
    }
  }
  OrbViewController::keyPressEvent(event);
}

void NDAlertViewController::placeInHost() {
  QWidget* host = parentWidget();
  if (host == nullptr) return;
  if (wholeBounds_) {
    setGeometry(host->rect());
  } else {
    // In the host's coordinates: in an 800 × 600 host the panel lands at (236, 228).
    setGeometry((host->width() - kPanelWidth) / 2, (host->height() - kPanelHeight) / 2, kPanelWidth, kPanelHeight);
  }
  // Called directly as well, since setGeometry with an unchanged size brings no resizeEvent.
  placePanel();
}

bool NDAlertViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) placeInHost();
  return OrbViewController::eventFilter(watched, event);
}

void NDAlertViewController::initWithAlertTitleString(const QString& title, const QString& confirmTitle,
                                                     const QString& cancelTitle,
                                                     std::function<void()> confirmButtonClickedCallback) {
  loadViewIfNeeded();
  alertTitleLabel_->setText(title);
  confirmButton_->setText(confirmTitle);
  cancelButton_->setText(cancelTitle);
  confirmButtonClickedCallback_ = std::move(confirmButtonClickedCallback);
  const unsigned showing = ++showing_;
  noteShown(title);
  // Taken now, so that the queue follows the order of showing, but played later on the main queue,
  // after the caller's own steps. Only 0 confirms, and a higher index such as 2 cancels; a
  // negative value is used up yet reads as no answer.
  const int answer = takeAnswer();
  if (answer < 0) return;
  QPointer<NDAlertViewController> self(this);
  mtc::platform::MainQueue::async([self, showing, answer] {
    if (!self || self->showing_ != showing) return;  // closed or filled anew since
    if (answer == kConfirm) {
      self->confirmButtonClicked();
    } else {
      self->cancelButtonClicked();
    }
  });
}

void NDAlertViewController::confirmButtonClicked() { close(true); }

void NDAlertViewController::cancelButtonClicked() { close(false); }

void NDAlertViewController::disminssNDAlertViewController() { close(false); }

void NDAlertViewController::close(bool runBlock) {
  // Example: filled at 1, closing makes it 2; a block that fills the alert again makes it 3, and 3
  // != 2 keeps the alert up. The step also voids a queued answer still waiting for the old
  // filling.
  const unsigned closing = ++showing_;
  if (runBlock && confirmButtonClickedCallback_) {
    // A copy: the block may fill the alert anew.
    auto block = confirmButtonClickedCallback_;
    block();
    // It asked the next question with the alert: that one stays up.
    if (showing_ != closing) return;
  }
  // Read after the block, which runs even when the alert is on no host and may itself have changed
  // the parent.
  QWidget* host = parentWidget();
  if (host == nullptr) return;
  OrbMacWindowController::setStandardButtonsEnabled(host->window(), true, true, true);
  hide();
  host->removeEventFilter(this);
  host_ = nullptr;
  // Without a parent the alert is not deleted with the host's children, and isShown turns false.
  setParent(nullptr);
}

void NDAlertViewController::resizeEvent(QResizeEvent* event) {
  OrbViewController::resizeEvent(event);
  placePanel();
}

void NDAlertViewController::placePanel() {
  if (alertView_ == nullptr) return;
  alertView_->move((width() - kPanelWidth) / 2, (height() - kPanelHeight) / 2);
}

void NDAlertViewController::showSheet(QWidget* parent, const QString& title, const QString& text,
                                      const QStringList& buttons, std::function<void(int)> answered) {
  auto* box = new QMessageBox(parent != nullptr ? parent->window() : nullptr);
  box->setObjectName(QStringLiteral("NDAlertSheet"));
  box->setAttribute(Qt::WA_DeleteOnClose, true);
  box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box->setText(title);
  box->setInformativeText(text);
  // Both lines may carry names: plain text (the box's own format does not
  // reach its informative line).
  box->setTextFormat(Qt::PlainText);
  if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    informative->setTextFormat(Qt::PlainText);
  }
  // Kept in the caller's order, because QMessageBox lays its buttons out by role and platform; the
  // index in this list is the answer.
  QList<QAbstractButton*> made;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    auto* button = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    button->setObjectName(QStringLiteral("NDAlertSheetButton%1").arg(i));
    made.push_back(button);
    if (i == 0) box->setDefaultButton(button);
  }
  // Shared by the click and destroyed handlers, whichever comes first. The function is emptied
  // before it is called, so the destroyed signal after a click, or a callback that closes the box,
  // finds nothing left to run.
  auto once = std::make_shared<std::function<void(int)>>(std::move(answered));
  auto answer = [once](int index) {
    if (!*once) return;
    auto fn = std::move(*once);
    *once = nullptr;
    fn(index);
  };
  QObject::connect(box, &QMessageBox::buttonClicked, box, [made, answer](QAbstractButton* button) {
    answer(int(made.indexOf(button)));
  });
  QObject::connect(box, &QObject::destroyed, [answer] { answer(-1); });
  noteShown(title);
  const int queued = takeAnswer();
  box->open();
  if (queued < 0) return;
  QPointer<QMessageBox> weak(box);
  mtc::platform::MainQueue::async([weak, made, queued] {
    if (!weak) return;
    // With two buttons, 1 clicks the second, while 5 rejects the box and leads to -1. The raw
    // button pointers are valid only while the box lives, hence the weak check before.
    if (queued < made.size()) {
      made[queued]->click();
    } else {
      weak->reject();
    }
    if (weak) weak->close();
  });
}

void NDAlertViewController::setNextAnswer(int button) {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.push_back(button);
}

void NDAlertViewController::clearAnswers() {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.answers.clear();
}

int NDAlertViewController::pendingAnswers() {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  return int(s.answers.size());
}

QString NDAlertViewController::lastShownText() {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.lastText;
}

int NDAlertViewController::shownCount() {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.shown;
}

void NDAlertViewController::resetSeam() {
  {
    auto& s = ndalert_detail::seam();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.clear();
    s.lastText.clear();
    s.shown = 0;
  }
  // The lock is released by now, so no alert code runs while the seam is held.
  if (auto* alert = registeredInstance<NDAlertViewController>()) alert->disminssNDAlertViewController();
}

void NDAlertViewController::noteShown(const QString& text) {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.lastText = text;
  ++s.shown;
}

int NDAlertViewController::takeAnswer() {
  auto& s = ndalert_detail::seam();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.answers.empty()) return -1;
  const int answer = s.answers.front();
  s.answers.pop_front();
  return answer;
}

}  // namespace orbui

#include "moc_ndalertviewcontroller.cpp"
