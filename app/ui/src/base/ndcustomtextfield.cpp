#include "base/ndcustomtextfield.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>

#include <string>

#include "orb/verifyutil.h"

namespace orbui {

namespace ndtextfield_detail {
std::string utf8(const QString& text) { return text.toStdString(); }

// The part of `text` from `from` to `to` (UTF-16 units) holds an emoji.
bool rangeHasEmoji(const QString& text, int from, int to) {
  return NDCustomTextField::containsEmoji(text.mid(from, to - from));
}

// Moves a cut back off the second half of a surrogate pair.
int unitBoundary(const QString& text, int at) {
  if (at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) return at - 1;
  return at;
}

// The selection text the tests stand in for the platform's.
std::optional<QString>& selectionOverride() {
  static std::optional<QString> text;
  return text;
}

// The X11 selection's text; nullopt where the platform keeps none.
std::optional<QString> selectionText() {
  if (selectionOverride()) return selectionOverride();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr || !clipboard->supportsSelection()) return std::nullopt;
  return clipboard->text(QClipboard::Selection);
}
}  // namespace ndtextfield_detail

NDCustomTextField::Rule NDCustomTextField::accountRule() {
  Rule rule;
  rule.maxLength = 40;
  rule.removeEmoji = true;
  rule.typed = Rule::kRemoveTyped;
  return rule;
}

NDCustomTextField::Rule NDCustomTextField::passwordRule() {
  Rule rule;
  rule.maxLength = 32;
  rule.allowed = [](const QString& c) { return orb::NDVerifyUtil::isPasswordCharacter(ndtextfield_detail::utf8(c)); };
  rule.typed = Rule::kRestorePrevious;
  return rule;
}

NDCustomTextField::NDCustomTextField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { applyRule(); });
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Text set by the program is taken as it is.
    if (!applying_ && rule_ && !breaksRule(text)) accepted_ = text;
  });
}

NDCustomTextField::~NDCustomTextField() = default;

void NDCustomTextField::setRule(Rule rule) {
  rule_ = std::move(rule);
  accepted_ = breaksRule(text()) ? QString() : text();
}

void NDCustomTextField::clearRule() { rule_.reset(); }

QString NDCustomTextField::allowedPart(const QString& text) const {
  QString out = text;
  if (rule_->removeEmoji && containsEmoji(out)) out = filterEmoji(out);
  if (rule_->allowed) {
    QString kept;
    for (char32_t u : out.toUcs4()) {
      const QString one = QString::fromUcs4(&u, 1);
      if (rule_->allowed(one)) kept += one;
    }
    out = kept;
  }
  return out;
}

bool NDCustomTextField::breaksRule(const QString& text) const {
  if (!rule_) return false;
  if (rule_->maxLength > 0 && text.size() > rule_->maxLength) return true;
  if (rule_->removeEmoji && containsEmoji(text)) return true;
  return rule_->allowed && allowedPart(text).size() != text.size();
}

void NDCustomTextField::applyRule() {
  if (!rule_ || applying_) return;
  applying_ = true;
  const std::optional<Paste> paste = currentPaste();
  // The field takes its paste: the changes it makes are its own.
  pasting_ = false;
  if (paste && !paste->text.isEmpty()) {
    const QString now = text();
    const QString& pasted = paste->text;
    QString kept = allowedPart(pasted);
    const int max = rule_->maxLength;
    const int length = int(now.size() - pasted.size() + kept.size());
    if (max > 0 && length > max) {
      const int keep = std::max(0, int(kept.size()) - (length - max));
      kept = kept.left(ndtextfield_detail::unitBoundary(kept, keep));
    }
    const int start = paste->start;
    if (kept != pasted) {
      setText(now.left(start) + kept + now.mid(start + pasted.size()));
      setCursorPosition(start + int(kept.size()));
    }
  }
  // Typed text, or what a paste left breaking the rule (text after the
  // cursor already over the cap).
  if (breaksRule(text())) applyTypedRule();
  if (!breaksRule(text())) accepted_ = text();
  applying_ = false;
}

std::optional<NDCustomTextField::Paste> NDCustomTextField::currentPaste() const {
  if (!pasting_) return std::nullopt;
  const QString now = text();
  const QString& before = pasteBefore_;
  if (pasteStart_ >= 0) {
    const qsizetype length = now.size() - (before.size() - pasteRemoved_);
    if (length < 0 || pasteStart_ + length > now.size()) return std::nullopt;
    return Paste{pasteStart_, now.mid(pasteStart_, length)};
  }
  // A drop: the part between what the text shares with the text before at
  // its start and at its end.
  int head = 0;
  while (head < now.size() && head < before.size() && now[head] == before[head]) ++head;
  int tail = 0;
  while (tail < now.size() - head && tail < before.size() - head &&
         now[now.size() - 1 - tail] == before[before.size() - 1 - tail]) {
    ++tail;
  }
  return Paste{head, now.mid(head, now.size() - head - tail)};
}

void NDCustomTextField::beginPaste(int start, int removed) {
  pasting_ = true;
  pasteBefore_ = text();
  pasteStart_ = start;
  pasteRemoved_ = removed;
}

void NDCustomTextField::endPaste() {
  pasting_ = false;
  pasteBefore_.clear();
  pasteStart_ = -1;
  pasteRemoved_ = 0;
}

void NDCustomTextField::pasteFromClipboard(bool selection) {
  if (isReadOnly()) return;
  QString clip;
  if (selection) {
    const std::optional<QString> text = ndtextfield_detail::selectionText();
    if (!text) return;
    clip = *text;
  } else {
    clip = clipboardText();
  }
  if (clip.isEmpty() && !hasSelectedText()) return;
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int removed = hasSelectedText() ? int(selectedText().size()) : 0;
  beginPaste(start, removed);
  insert(clip);
  endPaste();
}

void NDCustomTextField::setSelectionTextForTesting(std::optional<QString> text) {
  ndtextfield_detail::selectionOverride() = std::move(text);
}

void NDCustomTextField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    // Shift+Ctrl+Insert pastes the selection where X11's keys are used.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           ndtextfield_detail::selectionText().has_value();
    pasteFromClipboard(selection);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void NDCustomTextField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !isReadOnly() && ndtextfield_detail::selectionText()) {
    // The selection's paste at the cursor the press put there.
    deselect();
    pasteFromClipboard(true);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void NDCustomTextField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (menu == nullptr) return;
  menu->setObjectName(QStringLiteral("textFieldContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu's "Paste" is the one its field's paste slot hangs on: it
  // pastes through the field instead.
  for (QAction* action : menu->actions()) {
    const bool paste = QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
                       QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
    if (!paste) continue;
    action->setObjectName(QStringLiteral("edit-paste"));
    QPointer<NDCustomTextField> self(this);
    connect(action, &QAction::triggered, this, [self] {
      if (self) self->pasteFromClipboard(false);
    });
  }
  // Shown without a nested event loop.
  menu->popup(event->globalPos());
  event->accept();
}

void NDCustomTextField::dropEvent(QDropEvent* event) {
  const bool text = event->mimeData() != nullptr && event->mimeData()->hasText() && !isReadOnly();
  if (text) beginPaste(-1, 0);
  QLineEdit::dropEvent(event);
  if (text) endPaste();
}

void NDCustomTextField::applyTypedRule() {
  // What the edit put in: the text between the part it shares with the last
  // text that kept the rule at its start and the part at its end (the
  // cursor alone cannot tell: an input method moves it after the change).
  const QString now = text();
  const QString& before = accepted_;
  int head = 0;
  while (head < now.size() && head < before.size() && now[head] == before[head]) ++head;
  if (head > 0 && head < now.size() && now[head].isLowSurrogate()) --head;
  int tail = 0;
  while (tail < now.size() - head && tail < before.size() - head &&
         now[now.size() - 1 - tail] == before[before.size() - 1 - tail]) {
    ++tail;
  }
  if (tail > 0 && now.size() - tail < now.size() && now[now.size() - tail].isLowSurrogate()) --tail;
  const QString inserted = now.mid(head, now.size() - head - tail);
  if (rule_->typed == Rule::kRestorePrevious) {
    setText(before);
    setCursorPosition(std::min(head, int(before.size())));
    return;
  }
  QString kept = inserted;
  // An emoji goes with what was typed after it.
  while (rule_->removeEmoji && containsEmoji(kept)) {
    int n = int(kept.size()) - 1;
    while (n > 0 && !containsEmoji(kept.mid(n))) --n;
    kept = kept.left(ndtextfield_detail::unitBoundary(kept, n));
  }
  if (rule_->allowed) kept = allowedPart(kept);
  // What exceeds the cap goes, the last typed first.
  const int room = rule_->maxLength > 0 ? rule_->maxLength - int(now.size() - inserted.size()) : int(kept.size());
  if (kept.size() > room) kept = kept.left(ndtextfield_detail::unitBoundary(kept, std::max(0, room)));
  if (kept == inserted) return;
  setText(now.left(head) + kept + now.mid(now.size() - tail));
  setCursorPosition(head + int(kept.size()));
}

void NDCustomTextField::verifyTextWithMaxLength(QLineEdit* field, qsizetype maxLength,
                                                const std::function<QString(const QString&)>& block) {
  if (field == nullptr || !block) return;
  const QString text = field->text();
  const qsizetype c = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
  QString p = block(text.left(c));
  const qsizetype after = text.size() - c;
  if (p.size() + after > maxLength && after <= maxLength) p = p.left(maxLength - after);
  if (p.size() == c) return;
  field->setText(p + text.mid(c));
  field->setCursorPosition(int(p.size()));
}

bool NDCustomTextField::isPaste(const QString& text, int cursor, const QString& pasted) {
  if (pasted.isEmpty() || cursor < pasted.size() || cursor > text.size()) return false;
  return QStringView(text).mid(cursor - pasted.size(), pasted.size()) == pasted;
}

QString NDCustomTextField::clipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text() : QString();
}

QString NDCustomTextField::filterEmoji(const QString& text) {
  return QString::fromStdString(orb::NDVerifyUtil::filterEmoji(ndtextfield_detail::utf8(text)));
}

bool NDCustomTextField::containsEmoji(const QString& text) {
  return orb::NDVerifyUtil::stringContainsEmoji(ndtextfield_detail::utf8(text));
}

void NDCustomTextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (customDelegate_ != nullptr) customDelegate_->ndCustomTextFieldDrawRect(this, event->rect());
}

void NDCustomTextField::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (customDelegate_ != nullptr) customDelegate_->ndCustomTextFieldMouseDown(this, event);
}

void NDCustomTextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (customDelegate_ != nullptr && hasFocus()) customDelegate_->ndCustomTextFieldBecomFirstResponder(this);
}

NDCustomTintColorTextField::NDCustomTintColorTextField(QWidget* parent) : QLineEdit(parent) {
  // Qt draws the cursor in the text colour: the accent goes to the selection.
  QPalette p = palette();
  p.setColor(QPalette::Highlight, QColor(30, 148, 218));
  setPalette(p);
}

NDCustomTintColorSecureTextField::NDCustomTintColorSecureTextField(QWidget* parent)
    : NDCustomTintColorTextField(parent) {
  setEchoMode(QLineEdit::Password);
}

}  // namespace orbui

#include "moc_ndcustomtextfield.cpp"
