/*
 * Runs the feedback form: the user types a text, chooses whether logs go with it, and submits both
 * to the feedback model. Each edit reaches controlTextDidChange, which filters emoji, enforces
 * kMaxFeedbackLength in UTF-16 units and refreshes the counter and the submit button. Submitting
 * raises a waiting overlay, and the overlay's visibility is the state of the request: the model's
 * answer and the time-out both end in showFeedbackResult, where the first to arrive takes the
 * overlay down and a later one is dropped. editing_ mutes the edit handler while the page itself
 * changes the text.
 */
#include "settings/feedbackviewcontroller.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextCursor>

#include <string>

#include "base/keyboardaccess.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "meetinglist/pageonmain.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/settings/modifypasswordmodel.h"
#include "settings/loginsettingviewcontroller.h"

namespace orbui {

namespace feedback_local {

const char* const kChecked = "勾选框_已勾选";
const char* const kUnchecked = "勾选框_未勾选";
const char* const kWaitingMoviePath = ":/chatimages/登录中.gif";
const char* const kNoNetwork = "网络异常，请检查网络设置";
const char* const kFailed = "反馈提交失败，请稍后再试";
const char* const kDone = "提交成功";

// The first `n` UTF-16 units of `s`, not splitting a surrogate pair.
QString feedbackLeft(const QString& s, qsizetype n) {
  if (n <= 0) return QString();
  // For "a" followed by one surrogate pair (3 units) and n = 2, the cut would fall between the
  // halves, so n drops to 1 and only "a" is returned. The size test comes first because s[n] does
  // not exist when n equals the length.
  if (n < s.size() && s[n].isLowSurrogate() && s[n - 1].isHighSurrogate()) --n;
  return s.left(n);
}

}  // namespace feedback_local

// ---- the text view

FeedbackTextView::FeedbackTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // A paste reports once it is in.
    if (!pasting_) emit textDidChange();
  });
}

// Finds out what a paste really put in by comparing the text before and after, since the inserted
// text can differ from the clipboard's, for instance in its line breaks. Pasting "xyz" over the
// selected "bc" of "abcd" gives start 1, removed 2 and a new size of 5, so length is 5 - (4 - 2) =
// 3 and paste_ holds {1, "xyz"}.
void FeedbackTextView::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || source == nullptr || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const QString before = toPlainText();
  const QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  const int removed = cursor.selectionEnd() - start;
  pasting_ = true;
  QPlainTextEdit::insertFromMimeData(source);
  pasting_ = false;
  const QString now = toPlainText();
  const qsizetype length = now.size() - (before.size() - removed);
  if (length >= 0 && start + length <= now.size()) paste_ = Paste{start, now.mid(start, length)};
  emit textDidChange();
  // The record lives only while textDidChange is being handled; left in place, the next keystroke
  // would be treated as a paste.
  paste_.reset();
}

void FeedbackTextView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return: a line break in place; Shift+Return: nothing.
    if (event->modifiers() & Qt::ShiftModifier) {
      event->accept();
      return;
    }
    if (!isReadOnly()) insertPlainText(QStringLiteral("\n"));
    // Accepting the event, here and for Shift+Return, keeps the key from travelling on to the
    // page's keyPressEvent, which offers it to a button first.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// ---- the page

FeedbackViewController::FeedbackViewController(QWidget* parent)
    : OrbMacViewController(parent), feedbackModel_(orb::FeedbackModel::create()), alive_(std::make_shared<bool>(true)) {}

FeedbackViewController::~FeedbackViewController() {
  alive_.reset();
  // The model's block refers to this page, so it is taken away before the members are destroyed.
  if (feedbackModel_) feedbackModel_->setFeedbackResultBlock(nullptr);
}

void FeedbackViewController::keyPressEvent(QKeyEvent* event) {
  if (keyboardaccess::returnPressesButtonIn(this, event)) return;
  OrbMacViewController::keyPressEvent(event);
}

void FeedbackViewController::loadView() {
  resize(560, 460);
  auto* title = named(makeTextLabel(this), "feedbackTitleLabel");
  title->setGeometry(30, 24, 300, 20);
  feedbackTextField = named(new FeedbackTextView(this), "feedbackTextField");
  // Within the 503-point column, 30 points from each side.
  feedbackTextField->setGeometry(30, 54, 443, 220);
  feedbackTextField->setAccessibleName(QStringLiteral("反馈内容"));
  remainingWordsLabel = named(makeTextLabel(this), "remainingWordsLabel");
  remainingWordsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  remainingWordsLabel->setGeometry(373, 278, 100, 18);
  remainingWordsLabel->setStyleSheet(QStringLiteral("color:rgb(153,153,153);font-size:12px;"));
  uploadButton = named(new QPushButton(this), "uploadButton");
  uploadButton->setGeometry(30, 306, 16, 16);
  uploadButton->setCheckable(true);
  // A control of its own: Tab reaches it and the space bar turns it.
  uploadButton->setFocusPolicy(Qt::StrongFocus);
  uploadLabel = named(makeTextLabel(this), "uploadLabel");
  uploadLabel->setGeometry(52, 304, 200, 20);
  submitButton = named(new QPushButton(this), "submitButton");
  submitButton->setGeometry(30, 346, 120, 34);
  // After the box in the Tab order; a click leaves the keyboard in the text.
  submitButton->setFocusPolicy(Qt::TabFocus);
  submitButton->setStyleSheet(QStringLiteral("QPushButton{background:rgb(30,148,218);color:white;border:none;"
                                             "border-radius:2px;}QPushButton:disabled{background:rgb(165,212,240);}"));
  // Matches the empty text; controlTextDidChange enables it as soon as there is at least one unit.
  submitButton->setEnabled(false);

  waitingView = named(new QWidget(this), "waitingView");
  waitingView->setAttribute(Qt::WA_StyledBackground);
  waitingImageView = named(makeTextLabel(waitingView), "waitingImageView");
  waitingImageView->setAlignment(Qt::AlignCenter);
  waitingImageView->setAccessibleName(QStringLiteral("正在提交"));
  waitingView->hide();

  connect(feedbackTextField, &FeedbackTextView::textDidChange, this, [this] { controlTextDidChange(); });
  // However the box turns (a click, the space bar, its accessible toggle
  // action), its state is what goes.
  connect(uploadButton, &QPushButton::toggled, this, [this](bool checked) {
    isUploadLogs_ = checked;
    setUploadImage();
  });
  connect(submitButton, &QPushButton::clicked, this, [this] { onClickSubmit(); });
}

void FeedbackViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  waitingView->setStyleSheet(QStringLiteral("#waitingView{background:rgba(255,255,255,191);}"));
  hasChatImage(QString());  // registers the images' resource (the animation among them)
  if (QFile::exists(QString::fromUtf8(feedback_local::kWaitingMoviePath))) {
    // The label owns the movie, which stands still until a submit starts it. Without the file the
    // label has no movie, hence the null tests wherever movie() is used.
    auto* movie = new QMovie(QString::fromUtf8(feedback_local::kWaitingMoviePath), QByteArray("gif"), waitingImageView);
    movie->setObjectName(QStringLiteral("waitingMovie"));
    waitingImageView->setMovie(movie);
  } else {
    waitingImageView->setProperty("imageName", QStringLiteral("登录中"));
  }
  setUploadImage();
  remainingWordsLabel->setText(QString::number(kMaxFeedbackLength));
}

void FeedbackViewController::freshUIByLanguage() {
  // The title has no member of its own and is looked up by the object name loadView gave it, so
  // the two names must stay equal.
  findChild<QLabel*>(QStringLiteral("feedbackTitleLabel"))->setText(QStringLiteral("意见反馈"));
  feedbackTextField->setPlaceholderText(QStringLiteral("请输入您的意见或建议"));
  uploadLabel->setText(QStringLiteral("上传日志"));
  uploadButton->setAccessibleName(QStringLiteral("上传日志"));
  submitButton->setText(QStringLiteral("提交"));
}

void FeedbackViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The block holds the page weakly and leaves the hop to the main queue to runOnMainForPage, so
  // an answer can come from another thread or after the page has gone.
  QPointer<FeedbackViewController> page(this);
  feedbackModel_->setFeedbackResultBlock([alive = alive_, page](bool success) {
    runOnMainForPage(alive, page, [success](FeedbackViewController* p) { p->showFeedbackResult(success); });
  });
}

void FeedbackViewController::clearViewController() {
  // The text stays for the next visit; a wait in progress ends with its answer.
}

void FeedbackViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  // A resize can arrive before loadView has made the overlay.
  if (waitingView == nullptr) return;
  waitingView->setGeometry(rect());
  waitingImageView->setGeometry(waitingView->rect());
}

void FeedbackViewController::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, such as restoring a minimised window;
  // skipping them keeps the user's choice in the upload box.
  if (!event->spontaneous()) viewWillAppear();
  OrbMacViewController::showEvent(event);
}

void FeedbackViewController::viewWillAppear() {
  loadViewIfNeeded();
  // Each new appearance ticks the box again, while the typed text is kept.
  isUploadLogs_ = true;
  setUploadImage();
}

void FeedbackViewController::setUploadImage() {
  // toggled fires only on a real change, so when its handler calls this method the state already
  // agrees and the recursion ends here.
  uploadButton->setChecked(isUploadLogs_);
  // The picture is the box with its mark.
  setNamedImage(uploadButton,
                QString::fromUtf8(isUploadLogs_ ? feedback_local::kChecked : feedback_local::kUnchecked));
  // Its focus shows as a frame round the box.
  uploadButton->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"
                                             "QPushButton:focus{border:1px solid rgb(30,148,218);}"));
}

void FeedbackViewController::onCheckUpload() { uploadButton->toggle(); }

// isHidden looks at the overlay's own flag, not at whether it is on screen, so a wait goes on
// while the page or its window is hidden and its answer is still taken.
bool FeedbackViewController::isWaiting() const { return waitingView != nullptr && !waitingView->isHidden(); }

void FeedbackViewController::showMessage(const QString& text, bool withImage) {
  lastMessage_ = Message{text, withImage};
  OrbViewController::shareInstance<LoginSettingViewController>()->showMessageWithString(text, withImage);
}

void FeedbackViewController::onClickSubmit() {
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    showMessage(QString::fromUtf8(feedback_local::kNoNetwork), true);
    return;
  }
  waitingView->setGeometry(rect());
  waitingImageView->setGeometry(waitingView->rect());
  // The overlay has to be up before the model is called, because showFeedbackResult ignores an
  // answer that finds it hidden.
  waitingView->show();
  waitingView->raise();
  if (QMovie* movie = waitingImageView->movie()) movie->start();
  orb::OrbModel::saveLog("FeedbackViewController onClickSubmit isUploadLogs = " + std::to_string(isUploadLogs_));
  // The model packs the logs on its own queue; the overlay shows meanwhile,
  // never longer than the answer's time-out.
  feedbackModel_->createTerminalFeedback(feedbackTextField->toPlainText().toStdString(), isUploadLogs_);
  answerTimer_.startOnce(kAnswerTimeoutMs, this, [this] {
    if (!isWaiting()) return;
    orb::OrbModel::saveLog("FeedbackViewController: no answer in time");
    showFeedbackResult(false);
  });
}

void FeedbackViewController::showFeedbackResult(bool success) {
  // An answer after the time-out: the user was told already.
  if (!isWaiting()) return;
  answerTimer_.stop();
  if (QMovie* movie = waitingImageView->movie()) movie->stop();
  waitingView->hide();
  if (!success) {
    // The text stays in place after a failure, so the user can submit it again.
    showMessage(QString::fromUtf8(feedback_local::kFailed), true);
    return;
  }
  // With the edit handler muted, the button and the counter have to be reset by hand below.
  editing_ = true;
  feedbackTextField->clear();
  editing_ = false;
  submitButton->setEnabled(false);
  remainingWordsLabel->setText(QString::asprintf("%d", kMaxFeedbackLength));
  showMessage(QString::fromUtf8(feedback_local::kDone), false);
}

// Replaces the whole text without re-entering controlTextDidChange. setPlainText sends the caret
// to the start and drops the undo history, so the caret is put back here and the callers come only
// when the text really differs.
void FeedbackViewController::setText(const QString& text, int caret) {
  editing_ = true;
  feedbackTextField->setPlainText(text);
  QTextCursor cursor = feedbackTextField->textCursor();
  cursor.setPosition(std::clamp(caret, 0, int(text.size())));
  feedbackTextField->setTextCursor(cursor);
  editing_ = false;
}

void FeedbackViewController::controlTextDidChange() {
  if (editing_) return;
  const int c = feedbackTextField->textCursor().position();
  const QString t = feedbackTextField->toPlainText();
  // A paste is filtered and shortened within itself, leaving the text around it untouched. With a
  // limit of 10, pasting 5 plain units into 8 gives n = 13, so the pasted part is cut to 5 - 3 = 2
  // units and the caret lands behind them.
  if (const auto& paste = feedbackTextField->currentPaste(); paste && !paste->text.isEmpty()) {
    const QString& s = paste->text;
    QString f = NDCustomTextField::containsEmoji(s) ? NDCustomTextField::filterEmoji(s) : s;
    const qsizetype n = t.size() - s.size() + f.size();
    if (n > kMaxFeedbackLength) f = feedback_local::feedbackLeft(f, f.size() - (n - kMaxFeedbackLength));
    const int end = paste->start + int(s.size());
    if (f != s) setText(t.left(paste->start) + f + t.mid(end), paste->start + int(f.size()));
  } else {
    QString now = t;
    int caret = c;
    if (NDCustomTextField::containsEmoji(now)) {
      const QString filtered = NDCustomTextField::filterEmoji(now);
      // The caret moves by the change in length.
      caret = std::max(0, c - int(now.size() - filtered.size()));
      now = filtered;
    }
    if (now.size() > kMaxFeedbackLength) {
      // The x surplus units are taken from just before the caret, where typing put them, not from
      // the end. With a limit of 10, 11 units and the caret at 4, x is 1, unit 3 goes and the
      // caret moves to 3.
      const int x = int(now.size()) - kMaxFeedbackLength;
      if (caret >= x) {
        int from = caret - x;
        // Steps back one unit when the cut would leave half a surrogate pair behind.
        if (from > 0 && now[from].isLowSurrogate() && now[from - 1].isHighSurrogate()) --from;
        now = now.left(from) + now.mid(caret);
        caret = from;
      } else {
        // Fewer than x units stand before the caret, so the end of the text is cut instead.
        now = feedback_local::feedbackLeft(now, kMaxFeedbackLength);
        caret = std::min(caret, int(now.size()));
      }
    }
    if (now != t) setText(now, caret);
  }
  // Read again because setText may have shortened it; the length must not exceed the limit here,
  // since the difference is cast to unsigned.
  const qsizetype length = feedbackTextField->toPlainText().size();
  remainingWordsLabel->setText(QString::asprintf("%lu", static_cast<unsigned long>(kMaxFeedbackLength - length)));
  submitButton->setEnabled(length > 0);
}

}  // namespace orbui
