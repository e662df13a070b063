/*
 * Edits the chat input's rich-text document in place, reads it back for a send, and puts user
 * edits to a gate before they happen. Reading goes through one walk that yields text and pictures
 * in order; plain text, picture counts and send pieces are built on it. Writing goes through
 * cursors carrying the input's own format. The event filter turns keys, input-method commits and
 * pastes into a range plus replacement, asks the gate, and only then edits. Picture files are
 * resolved, measured and decoded in that order, and the open panel takes a queued answer before it
 * shows a dialog.
 */
#include "chat/chatinputdocument.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

#include "base/ndfilepanel.h"
#include "chat/chatthumbnails.h"
#include "chat/chatui.h"

namespace orbui {

namespace chatinputdocument_local {

// The picture's file name, beside the format's name (the resource key).
constexpr int kPictureFileNameProperty = QTextFormat::UserProperty + 416;
// The resource names of pictures without file name.
const char kBarePictureScheme[] = "orb-input-picture";

// Shared by all documents in the process and raised before use, so the first bare picture is named
// "orb-input-picture:1" and no two get the same resource key. Without that, a second bare picture
// in a document would replace the image of the first.
std::atomic<uint64_t> barePictureSerial{0};

// characterCount() also counts the closing paragraph separator, so that position passes the range
// check and is then turned down because it holds no object character.
std::optional<QTextImageFormat> imageFormatAt(const QTextDocument* document, int position) {
  if (document == nullptr || position < 0 || position >= document->characterCount()) return std::nullopt;
  if (document->characterAt(position) != QChar::ObjectReplacementCharacter) return std::nullopt;
  // QTextCursor takes only a non-const document; the cursor here just moves and reads.
  QTextCursor cursor(const_cast<QTextDocument*>(document));
  cursor.setPosition(position);
  // charFormat() reports the character before the cursor, so the cursor has to end up one past the
  // picture to read the picture's own format.
  cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
  const QTextCharFormat format = cursor.charFormat();
  if (!format.isImageFormat()) return std::nullopt;
  return format.toImageFormat();
}

// Walks the document's characters in order: text (paragraph breaks as
// "\n") and pictures. onText(text), onPicture(format).
template <class OnText, class OnPicture>
void walkDocument(const QTextDocument* document, OnText&& onText, OnPicture&& onPicture) {
  if (document == nullptr) return;
  bool firstBlock = true;
  // A block's text leaves out its separator, so the break is reported before every block but the
  // first: two paragraphs "a" and "b" give "a", "\n", "b". In a document of plain paragraphs each
  // position therefore yields one UTF-16 unit, and an index into plainText() is also a cursor
  // position.
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (!firstBlock) onText(QStringLiteral("\n"));
    firstBlock = false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QString text = fragment.text();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) {
        // One picture per object character (equal pictures side by side
        // can share one fragment).
        for (QChar c : text) {
          if (c == QChar::ObjectReplacementCharacter) {
            onPicture(format.toImageFormat());
          } else {
            onText(QString(c));
          }
        }
      } else {
        onText(text);
      }
    }
  }
}

}  // namespace chatinputdocument_local

// ---- the input's look

QFont ChatInputDocument::inputFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  return font;
}

QTextCharFormat ChatInputDocument::inputCharFormat() {
  QTextCharFormat format;
  format.setFont(inputFont());
  format.setForeground(chatcolors::bodyText());
  return format;
}

// Merging sets only font and colour properties, so a picture keeps its name, size and file name;
// replacing the format outright would turn it into plain text. The default font covers text that
// later arrives without a font of its own.
void ChatInputDocument::applyInputFormat(QTextDocument* document) {
  if (document == nullptr) return;
  document->setDefaultFont(inputFont());
  QTextCursor cursor(document);
  cursor.select(QTextCursor::Document);
  cursor.mergeCharFormat(inputCharFormat());
}

// ---- text and bytes

QString ChatInputDocument::plainText(const QTextDocument* document) {
  QString out;
  chatinputdocument_local::walkDocument(
      document, [&](const QString& text) { out += text; },
      [&](const QTextImageFormat&) { out += QChar(QChar::ObjectReplacementCharacter); });
  return out;
}

int ChatInputDocument::utf8Length(const QString& text) { return static_cast<int>(text.toUtf8().size()); }

// With "a中b" and limit 4 the running sum is 1, then 4, so the result is "a中". If the limit is
// reached on the first half of a surrogate pair, the end moves one unit further to take in the
// second half.
QString ChatInputDocument::subStringByByte(const QString& text, int limit) {
  int sum = 0;
  for (int i = 0; i < text.size(); ++i) {
    sum += text.at(i).unicode() < 0x100 ? 1 : 3;
    if (sum >= limit) {
      int end = i + 1;
      // A surrogate pair stays whole.
      if (text.at(i).isHighSurrogate() && end < text.size() && text.at(end).isLowSurrogate()) ++end;
      return text.left(end);
    }
  }
  return QString();
}

// ---- pictures

QImage ChatInputDocument::scaledPicture(const QImage& image, int height) {
  const int h = std::max(1, height);
  int w = 1;
  if (!image.isNull() && image.height() > 0) {
    // The product is formed in 64 bits, since width times height can pass the int range. A 300 ×
    // 200 picture at height 100 becomes 150 wide; a 1 × 1000 one comes to 0 and is raised to 1.
    w = static_cast<int>(static_cast<int64_t>(image.width()) * h / image.height());
    w = std::max(1, w);
  }
  // A null image still gives a transparent picture 1 wide and h high, so callers always have
  // something to insert.
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (!image.isNull()) {
    QPainter painter(&out);
    // Source mode copies the picture's pixels, alpha included, instead of blending them over the
    // transparent fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), image);
  }
  return out;
}

void ChatInputDocument::insertPicture(QTextCursor& cursor, const QImage& image, const QString& fileName, int height) {
  QTextDocument* document = cursor.document();
  if (document == nullptr) return;
  const QImage shown = scaledPicture(image, height);
  QString name = fileName;
  if (name.isEmpty()) {
    name = QStringLiteral("%1:%2")
               .arg(QLatin1String(chatinputdocument_local::kBarePictureScheme))
               .arg(++chatinputdocument_local::barePictureSerial);
  }
  // The resource is registered before the image is inserted, so the document finds it by name at
  // layout and need not try to load the name itself. Pictures with the same file name share one
  // resource, and the latest image added under that name is the one kept.
  document->addResource(QTextDocument::ImageResource, QUrl(name), shown);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(shown.width());
  format.setHeight(shown.height());
  // Stores the caller's fileName and not the generated name: an empty value here is what marks a
  // bare picture for namedPictureCount() and pieces().
  format.setProperty(chatinputdocument_local::kPictureFileNameProperty, fileName);
  // Inserting replaces the cursor's selection, if it has one, and leaves the cursor just after the
  // picture.
  cursor.insertImage(format);
}

void ChatInputDocument::appendPicture(QTextDocument* document, const QImage& image, const QString& fileName,
                                      int height) {
  if (document == nullptr) return;
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  insertPicture(cursor, image, fileName, height);
}

bool ChatInputDocument::containsPictures(const QTextDocument* document) {
  bool found = false;
  chatinputdocument_local::walkDocument(
      document, [](const QString&) {}, [&](const QTextImageFormat&) { found = true; });
  return found;
}

int ChatInputDocument::namedPictureCount(const QTextDocument* document) {
  int count = 0;
  chatinputdocument_local::walkDocument(
      document, [](const QString&) {},
      [&](const QTextImageFormat& format) {
        if (!format.property(chatinputdocument_local::kPictureFileNameProperty).toString().isEmpty()) ++count;
      });
  return count;
}

bool ChatInputDocument::judgeSendPictureCount(const QTextDocument* document) {
  if (!containsPictures(document)) return true;
  // Three named pictures pass and a fourth fails. Bare pictures are not counted, so five of them
  // with no named one still pass, in line with pieces(), which leaves them out.
  return namedPictureCount(document) < kMaxSendPictures + 1;
}

// Neighbouring text counts as one run even across paragraph breaks or format changes; only a
// picture ends it. "ab", a break, "cd", a picture and "x" make 3 runs, and two pictures side by
// side make 2.
int ChatInputDocument::attributeRunCount(const QTextDocument* document) {
  int runs = 0;
  bool inText = false;
  chatinputdocument_local::walkDocument(
      document,
      [&](const QString& text) {
        if (!text.isEmpty() && !inText) {
          ++runs;
          inText = true;
        }
      },
      [&](const QTextImageFormat&) {
        ++runs;
        inText = false;
      });
  return runs;
}

bool ChatInputDocument::isPictureAt(const QTextDocument* document, int position) {
  return chatinputdocument_local::imageFormatAt(document, position).has_value();
}

QString ChatInputDocument::pictureFileNameAt(const QTextDocument* document, int position) {
  const auto format = chatinputdocument_local::imageFormatAt(document, position);
  if (!format) return QString();
  return format->property(chatinputdocument_local::kPictureFileNameProperty).toString();
}

// Gives back the scaled copy that insertPicture() registered, not the image at its original size.
// The key must be built from the name the same way as there, or the lookup misses.
QImage ChatInputDocument::pictureImageAt(const QTextDocument* document, int position) {
  const auto format = chatinputdocument_local::imageFormatAt(document, position);
  if (!format) return {};
  return document->resource(QTextDocument::ImageResource, QUrl(format->name())).value<QImage>();
}

// ---- the send

std::vector<ChatInputPiece> ChatInputDocument::pieces(const QTextDocument* document) {
  std::vector<ChatInputPiece> out;
  QString pending;
  chatinputdocument_local::walkDocument(
      document, [&](const QString& text) { pending += text; },
      [&](const QTextImageFormat& format) {
        // Text is flushed before the picture's name is looked at, so "hi", a bare picture and "yo"
        // give two text pieces, "hi" and "yo", and not one "hiyo".
        if (!pending.isEmpty()) {
          out.push_back({false, pending, QString()});
          pending.clear();
        }
        const QString path = format.property(chatinputdocument_local::kPictureFileNameProperty).toString();
        if (!path.isEmpty()) out.push_back({true, QString(), path});
      });
  if (!pending.isEmpty()) out.push_back({false, pending, QString()});
  return out;
}

// ---- in-place edits

void ChatInputDocument::appendText(QTextDocument* document, const QString& text) {
  if (document == nullptr || text.isEmpty()) return;
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // The format is passed explicitly; without it the text would take on the format of what stands
  // before it, which may be a picture.
  cursor.insertText(text, inputCharFormat());
}

void ChatInputDocument::insertText(QTextDocument* document, int position, const QString& text) {
  if (document == nullptr || text.isEmpty()) return;
  QTextCursor cursor(document);
  // The last valid cursor position is characterCount() - 1, before the closing separator. For
  // "abc" that count is 4, so position 9 is clamped to 3; setPosition() would ignore an
  // out-of-range value and leave the cursor at the start.
  cursor.setPosition(std::clamp(position, 0, std::max(0, document->characterCount() - 1)));
  cursor.insertText(text, inputCharFormat());
}

// An empty from returns 0 at once, as there is nothing to search for; an empty to deletes each
// occurrence.
int ChatInputDocument::replaceAll(QTextDocument* document, const QString& from, const QString& to) {
  if (document == nullptr || from.isEmpty()) return 0;
  int count = 0;
  QTextCursor at(document);
  at.movePosition(QTextCursor::Start);
  for (;;) {
    QTextCursor found = document->find(from, at, QTextDocument::FindCaseSensitively);
    if (found.isNull()) break;
    found.insertText(to, inputCharFormat());
    ++count;
    // Going on after the written text is what ends the loop when to contains from: replacing "a"
    // by "aa" in "aba" gives "aabaa" with count 2, where searching from the start again would
    // never finish.
    at = found;  // just after what was written
  }
  return count;
}

// ---- picture files

QString ChatInputDocument::localPathOf(const QString& pathOrUrl) {
  if (pathOrUrl.isEmpty()) return QString();
  // Plain absolute paths are returned before any URL parsing, so a "#" or "%" in a file name stays
  // literal. A relative path has no scheme and ends up as "".
  if (pathOrUrl.startsWith(QLatin1Char('/'))) return pathOrUrl;
  const QUrl url(pathOrUrl);
  if (url.isValid() && url.scheme() == QLatin1String("file")) {
    // A file URL naming another machine is not a local file and gives "".
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return QString();
    return url.toLocalFile();
  }
  return QString();
}

// Each check returns with its own result, the cheap ones first. path is filled in for every result
// but kNotLocal, size is set once the file proved readable, and image is set for kOk alone.
ChatInputPictureFile ChatInputDocument::readPictureFile(const QString& pathOrUrl, int64_t limit) {
  ChatInputPictureFile out;
  out.path = localPathOf(pathOrUrl);
  if (out.path.isEmpty()) {
    out.result = ChatInputPictureFile::Result::kNotLocal;
    return out;
  }
  const QFileInfo info(out.path);
  if (!info.exists() || !info.isFile() || !info.isReadable()) {
    out.result = ChatInputPictureFile::Result::kUnreadable;
    return out;
  }
  out.size = info.size();
  if (out.size > limit) {
    out.result = ChatInputPictureFile::Result::kTooLarge;
    return out;
  }
  // Decoded by content, within the chat pictures' limits.
  QImage image = readCheckedPictureFile(out.path);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    out.result = ChatInputPictureFile::Result::kNotPicture;
    return out;
  }
  out.image = std::move(image);
  out.result = ChatInputPictureFile::Result::kOk;
  return out;
}

// ---- the edit filter

ChatInputEditFilter::ChatInputEditFilter(QTextEdit* view, Gate gate)
    : QObject(view), view_(view), gate_(std::move(gate)) {
  setObjectName(QStringLiteral("chatInputEditFilter"));
  // Undo is a setting of the document, not of the view, so a document set on the view later would
  // need it turned off again. The view must not be null; as the filter's parent it also destroys
  // the filter.
  view_->document()->setUndoRedoEnabled(false);
  view_->setAcceptRichText(false);
  view_->installEventFilter(this);
  viewport_ = view_->viewport();
  // Key and input-method events arrive at the view, mouse and drop events at its viewport, so both
  // have to be watched.
  if (viewport_ != nullptr) viewport_->installEventFilter(this);
}

QString ChatInputEditFilter::clipboardPlainText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return QString();
  QString text = data->text();
  // The pairs go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb", with an
  // extra empty line.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// Keeps the order of pasteFromClipboard(), text before picture data, so a caller can learn the
// replacement without pasting. The two have to change together.
QString ChatInputEditFilter::ownPasteReplacement() {
  const QString text = clipboardPlainText();
  if (!text.isEmpty()) return text;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data != nullptr && data->hasImage()) return QString(QChar::ObjectReplacementCharacter);
  return QString();
}

bool ChatInputEditFilter::eventFilter(QObject* watched, QEvent* event) {
  // The viewport as it was at installation: the view may be on its way out
  // (its destructor's events come here too).
  if (watched != view_ && watched != viewport_) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // The edit keys stay with the view (never a window's shortcut).
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
          key->matches(QKeySequence::Redo)) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which then
        // reaches filterKeyPress().
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress:
      if (watched != view_) return false;
      return filterKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
      if (watched != view_) return false;
      if (keyUp_) return keyUp_(static_cast<QKeyEvent*>(event));
      return false;
    case QEvent::InputMethod:
      if (watched != view_) return false;
      return filterInputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
      // Returning true ends the event here for view and viewport alike, so dropped content never
      // gets into the document past the gate.
      return true;  // the input takes no drops
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      // The middle button's paste of the selection passes the gate too.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (watched != view_->viewport() || mouse->button() != Qt::MiddleButton) return false;
      // The paste happens on release, yet press and double click are swallowed as well, so the
      // view does nothing of its own with the middle button. In a read-only view the button has no
      // effect.
      if (event->type() == QEvent::MouseButtonRelease && !view_->isReadOnly()) {
        pasteSelectionAt(mouse->position().toPoint());
      }
      return true;
    }
    default:
      return false;
  }
}

bool ChatInputEditFilter::filterKeyPress(QKeyEvent* event) {
  // A read-only view handles its own keys, such as copying and scrolling.
  if (view_->isReadOnly()) return false;
  QTextCursor cursor = view_->textCursor();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (event->matches(QKeySequence::Paste)) {
    // The hook runs before the clipboard is read, so the paste sees whatever the clipboard and the
    // view's cursor are after it.
    if (pasteHook_) pasteHook_();
    pasteFromClipboard();
    return true;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (!cursor.hasSelection()) return true;
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    const QString selected = cursor.selection().toPlainText();
    // The clipboard is written only once the gate agrees; a refused cut leaves both clipboard and
    // document as they were.
    if (gate_(start, length, QString(), false)) {
      QGuiApplication::clipboard()->setText(selected);
      QTextCursor cut(view_->document());
      cut.setPosition(start);
      cut.setPosition(start + length, QTextCursor::KeepAnchor);
      cut.removeSelectedText();
    }
    return true;
  }
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) return true;
  if (event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine)) {
    // The probe is a copy, so measuring the range does not move the view's caret. Moves stop
    // before the paragraph break, which therefore stays. With the caret already at the line's end
    // the length is 0: the gate is asked and nothing is deleted.
    QTextCursor probe = cursor;
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
      probe.movePosition(QTextCursor::StartOfLine);
      probe.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    } else if (!probe.hasSelection()) {
      probe.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    }
    deleteRange(probe.selectionStart(), probe.selectionEnd() - probe.selectionStart());
    return true;
  }
  const int key = event->key();
  // Tab moves the keyboard on where the view says so.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && view_->tabChangesFocus()) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Ctrl+Return is the send key's, never a line break.
    if (mods & Qt::ControlModifier) return true;
    // Shift+Return comes through here too, so the break is a paragraph break that walkDocument()
    // reports as "\n", not the line separator the view itself would insert.
    replaceSelection(QStringLiteral("\n"));
    return true;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    if (cursor.hasSelection()) {
      deleteRange(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
      return true;
    }
    // The cursor move decides how much goes: a character stored as a surrogate pair gives length
    // 2, and with Ctrl the range runs to the word boundary.
    QTextCursor probe = cursor;
    const bool word = (mods & Qt::ControlModifier) != 0;
    if (key == Qt::Key_Backspace) {
      if (!probe.movePosition(word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter,
                              QTextCursor::KeepAnchor)) {
        // Nothing before the caret: still a change the gate may refuse.
        deleteRange(cursor.position(), 0);
        return true;
      }
    } else {
      if (!probe.movePosition(word ? QTextCursor::NextWord : QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) {
        deleteRange(cursor.position(), 0);
        return true;
      }
    }
    deleteRange(probe.selectionStart(), probe.selectionEnd() - probe.selectionStart());
    return true;
  }
  const QString text = event->text();
  if (!text.isEmpty() && !(mods & (Qt::ControlModifier | Qt::MetaModifier))) {
    bool printable = true;
    for (QChar c : text) {
      // Half of a surrogate pair is not printable by itself and has to be let through, or
      // characters outside the basic plane could not be typed. Tab is let through by name as it is
      // a control character; Escape is not, and goes on to the view.
      if (!c.isPrint() && c != QLatin1Char('\t') && !c.isSurrogate()) printable = false;
    }
    if (printable) {
      replaceSelection(text);
      return true;
    }
  }
  return false;
}

bool ChatInputEditFilter::filterInputMethod(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  // A composition still in progress only changes the preedit text, not the document, so the view
  // handles it and the gate is not asked.
  if (commit.isEmpty()) return false;
  QTextCursor cursor = view_->textCursor();
  const int start = cursor.selectionStart();
  const int length = cursor.selectionEnd() - start;
  if (gate_(start, length, commit, false)) {
    QTextCursor edit(view_->document());
    edit.setPosition(start);
    edit.setPosition(start + length, QTextCursor::KeepAnchor);
    edit.insertText(commit, ChatInputDocument::inputCharFormat());
    view_->setTextCursor(edit);
  }
  // The composition (if any goes on) without the commit.
  QInputMethodEvent rest(event->preeditString(), event->attributes());
  // The event passes through this filter again, but its commit string is empty, so it falls
  // through to the view. It is sent even after a refusal, so that the view's preedit text stays in
  // step with the input method.
  QCoreApplication::sendEvent(view_, &rest);
  return true;
}

void ChatInputEditFilter::pasteFromClipboard() {
  const QString text = clipboardPlainText();
  if (!text.isEmpty()) {
    replaceSelection(text);
    return;
  }
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage()) return;  // nothing to paste
  const QImage image = qvariant_cast<QImage>(data->imageData());
  // A side of 16384 is still taken and 16385 is not. This comes before the gate, so a picture that
  // will not be pasted raises no question.
  if (image.isNull() || image.width() > ChatInputDocument::kMaxPictureSide ||
      image.height() > ChatInputDocument::kMaxPictureSide) {
    return;
  }
  // Picture data alone: a picture without file name.
  QTextCursor cursor = view_->textCursor();
  const int start = cursor.selectionStart();
  const int length = cursor.selectionEnd() - start;
  if (!gate_(start, length, QString(QChar::ObjectReplacementCharacter), false)) return;
  QTextDocument* document = view_->document();
  // The gate may have shortened the document, so the range is clamped again, as in
  // replaceSelection().
  const int last = std::max(0, document->characterCount() - 1);
  QTextCursor edit(document);
  edit.setPosition(std::min(start, last));
  edit.setPosition(std::min(start + length, last), QTextCursor::KeepAnchor);
  edit.removeSelectedText();
  ChatInputDocument::insertPicture(edit, image, QString(), std::max(1, view_->height()));
  view_->setTextCursor(edit);
}

void ChatInputEditFilter::pasteSelectionAt(const QPoint& viewportPos) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Only some window systems keep a selection apart from the clipboard; elsewhere the middle
  // button pastes nothing.
  if (!clipboard->supportsSelection()) return;
  QString text = clipboard->text(QClipboard::Selection);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.isEmpty()) return;
  // The caret is moved first because replaceSelection() works on the view's cursor. This also
  // drops any selection, so the text is inserted at the click and replaces nothing.
  view_->setTextCursor(view_->cursorForPosition(viewportPos));
  replaceSelection(text);
}

void ChatInputEditFilter::replaceSelection(const QString& text) {
  QTextCursor cursor = view_->textCursor();
  const int start = cursor.selectionStart();
  const int length = cursor.selectionEnd() - start;
  if (!gate_(start, length, text, false)) return;
  if (text.isEmpty() && length == 0) return;
  // The gate may have edited the document: the range is taken again.
  QTextDocument* document = view_->document();
  // If the range started at 10 and the gate's code cut the text to 4 characters, last is 4 and the
  // text goes in there; an unclamped position would be ignored by the cursor.
  const int last = std::max(0, document->characterCount() - 1);
  QTextCursor edit(document);
  edit.setPosition(std::min(start, last));
  edit.setPosition(std::min(start + length, last), QTextCursor::KeepAnchor);
  edit.insertText(text, ChatInputDocument::inputCharFormat());
  view_->setTextCursor(edit);
  view_->ensureCursorVisible();
}

void ChatInputEditFilter::deleteRange(int position, int length) {
  if (!gate_(position, length, QString(), false)) return;
  // Checked after the gate, so that Backspace at the very start still asks its question with
  // length 0.
  if (length <= 0) return;
  QTextDocument* document = view_->document();
  const int last = std::max(0, document->characterCount() - 1);
  QTextCursor edit(document);
  edit.setPosition(std::min(position, last));
  edit.setPosition(std::min(position + length, last), QTextCursor::KeepAnchor);
  edit.removeSelectedText();
  view_->setTextCursor(edit);
}

// ---- the picture file panel

namespace chatinputpanel_local {
std::mutex answersLock;
// An entry holding nullopt stands for a cancelled panel, which differs from having no entry.
// answersLock guards this queue; the counter is atomic and needs no lock.
std::deque<std::optional<QString>> answers;
std::atomic<int> shown{0};
}  // namespace chatinputpanel_local

void ChatPictureOpenPanel::setNextChoice(std::optional<QString> path) {
  std::lock_guard<std::mutex> guard(chatinputpanel_local::answersLock);
  chatinputpanel_local::answers.push_back(std::move(path));
}

void ChatPictureOpenPanel::clearChoices() {
  std::lock_guard<std::mutex> guard(chatinputpanel_local::answersLock);
  chatinputpanel_local::answers.clear();
}

// Counts calls of open(), including those answered from the queue without a dialog. clearChoices()
// does not reset it.
int ChatPictureOpenPanel::shownCount() { return chatinputpanel_local::shown.load(); }

void ChatPictureOpenPanel::open(QWidget* parent, Done done) {
  ++chatinputpanel_local::shown;
  // The outer optional tells whether an answer was queued, the inner one whether that answer is a
  // path or a cancel.
  std::optional<std::optional<QString>> answer;
  {
    // The lock covers only taking the answer, so it is no longer held when the panel runs or done
    // is called, and done may itself queue another choice.
    std::lock_guard<std::mutex> guard(chatinputpanel_local::answersLock);
    if (!chatinputpanel_local::answers.empty()) {
      answer = chatinputpanel_local::answers.front();
      chatinputpanel_local::answers.pop_front();
    }
  }
  if (answer) {
    QMetaObject::invokeMethod(
        qApp, [done = std::move(done), path = *answer] { done(path); }, Qt::QueuedConnection);
    return;
  }
  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Open;
  request.objectName = QStringLiteral("chatPictureOpenPanel");
  request.nameFilters = QStringList{QStringLiteral("(*.png *.jpg *.bmp)")};
  request.directory = NDFilePanel::desktopFolder();
  // Only a path comes back; the file is neither opened nor checked here, which is the job of
  // ChatInputDocument::readPictureFile().
  NDFilePanel::run(parent, request, std::move(done));
}

}  // namespace orbui

#include "moc_chatinputdocument.cpp"
