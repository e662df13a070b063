#pragma once
// The chat input's document, edited in place: its text with the pictures
// between (each picture one object character, a QTextImageFormat named by
// the picture's file path, the path also kept as the picture's file name;
// a picture pasted as bare data has no file name), the byte budget of the
// input, and the pieces a send takes from it in order (text, picture, text).
//
// Every edit here goes through a QTextCursor on the document, so the
// pictures already in the input stay where they are when text is appended,
// cut to the budget or rewritten by a mention.
//
//   ChatInputDocument::appendPicture(view->document(), image, path, view->height());
//   for (const ChatInputPiece& piece : ChatInputDocument::pieces(view->document())) { ... }
//
// ChatInputEditFilter turns the edits a user makes in a QTextEdit (typed
// text, an input method's commit, Backspace and Delete, cut, paste, undo)
// into one question each, asked before the edit: (position, length,
// replacement). A refused edit does not happen. The middle button's paste
// of the selection asks too.

#include <QImage>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QFont;
class QInputMethodEvent;
class QKeyEvent;
class QPoint;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace orbui {

// One piece of a send: a text, or a picture with its file name.
struct ChatInputPiece {
  bool isPicture = false;
  QString text;  // a text piece
  QString path;  // a picture piece: its file name ("" for bare data)

  bool operator==(const ChatInputPiece& other) const {
    return isPicture == other.isPicture && text == other.text && path == other.path;
  }
};

// What reading a picture file for the input found.
struct ChatInputPictureFile {
  enum class Result { kOk, kNotLocal, kUnreadable, kTooLarge, kNotPicture };
  Result result = Result::kUnreadable;
  QImage image;      // kOk: the decoded picture
  QString path;      // the local path (a file: URL resolved)
  int64_t size = 0;  // the file's size in bytes (when it was read)
};

class ChatInputDocument {
 public:
  ChatInputDocument() = delete;

  // The input's byte budget (UTF-8 bytes of its whole text).
  static constexpr int kMaxInputBytes = 4096;
  // Pictures a send takes at most.
  static constexpr int kMaxSendPictures = 3;
  // Largest picture file: a one-to-one chat, a chat room (a file of exactly
  // the limit is taken).
  static constexpr int64_t kP2pPictureLimit = 0x1000000;
  static constexpr int64_t kRoomPictureLimit = 0x400000;
  // The largest side of a picture in the input.
  static constexpr int kMaxPictureSide = 16384;

  // ---- the input's look
  // The system font of 14 points and the body colour (51, 51, 51).
  static QFont inputFont();
  static QTextCharFormat inputCharFormat();
  // Gives the whole text the input's font and colour (pictures keep their
  // own format apart from that).
  static void applyInputFormat(QTextDocument* document);

  // ---- text and bytes
  // The text as the user sees it: paragraphs joined by "\n", one U+FFFC
  // where each picture stands.
  static QString plainText(const QTextDocument* document);
  static int utf8Length(const QString& text);
  // The prefix of text whose weight (1 for a UTF-16 unit below U+0100, 3
  // for any other) first reaches or passes limit, the unit that reaches it
  // included (a surrogate pair is never split). A text whose whole weight
  // stays below the limit gives "": the callers ask only after the UTF-8
  // count overflowed, and nothing is the part of it that surely fits.
  static QString subStringByByte(const QString& text, int limit);

  // ---- pictures
  // The picture drawn whole into a new height-high copy (width scaled to
  // keep the aspect; at least 1 × 1).
  static QImage scaledPicture(const QImage& image, int height);
  // Inserts a picture at the cursor (the image is the one shown; it is
  // scaled to height). fileName "" makes a picture without file name.
  static void insertPicture(QTextCursor& cursor, const QImage& image, const QString& fileName, int height);
  // The same at the end of the document.
  static void appendPicture(QTextDocument* document, const QImage& image, const QString& fileName, int height);
  // Whether the document holds a picture at all (with or without name).
  static bool containsPictures(const QTextDocument* document);
  // Pictures with a file name.
  static int namedPictureCount(const QTextDocument* document);
  // YES when the document holds no picture, or fewer than 4 named ones.
  static bool judgeSendPictureCount(const QTextDocument* document);
  // The number of runs of equal format (a picture is a run of its own), as
  // the send logs it.
  static int attributeRunCount(const QTextDocument* document);
  // At that character position: is a picture there, its file name, its
  // image (null when no picture is there).
  static bool isPictureAt(const QTextDocument* document, int position);
  static QString pictureFileNameAt(const QTextDocument* document, int position);
  static QImage pictureImageAt(const QTextDocument* document, int position);

  // ---- the send
  // Text and named pictures in the order they stand: texts as they stand
  // (not trimmed, line breaks kept), no empty text piece, a picture without
  // file name left out (it ends the text before it all the same).
  static std::vector<ChatInputPiece> pieces(const QTextDocument* document);

  // ---- in-place edits
  // Appends text with the input's format at the end.
  static void appendText(QTextDocument* document, const QString& text);
  // Inserts text with the input's format at position (no selection is
  // replaced).
  static void insertText(QTextDocument* document, int position, const QString& text);
  // Replaces every occurrence of from (searched left to right, never inside
  // what was just written) by to; the number replaced. Pictures outside the
  // occurrences stay.
  static int replaceAll(QTextDocument* document, const QString& from, const QString& to);

  // ---- picture files (pasted or chosen)
  // A local file path or a file: URL ("file:///p", "file:/p"; any other
  // scheme: kNotLocal). The size is checked against limit before anything
  // is decoded (above it: kTooLarge); the picture is decoded by its content,
  // not its name, within the reader's bounds.
  static ChatInputPictureFile readPictureFile(const QString& pathOrUrl, int64_t limit);
  // The local path of a path or file: URL ("" for another scheme).
  static QString localPathOf(const QString& pathOrUrl);
};

// ---- the edit filter
class ChatInputEditFilter : public QObject {
  Q_OBJECT

 public:
  // (position, length, replacement, hasMarkedText) -> whether the edit may
  // happen; hasMarkedText: an input method is composing.
  using Gate = std::function<bool(int position, int length, const QString& replacement, bool hasMarkedText)>;
  // A key press the view gets (after the gate's own handling): false lets
  // the view handle it.
  using KeyHook = std::function<bool(QKeyEvent* event)>;

  // Installs itself on the view (and its viewport) and turns the view's
  // undo off (an undo would bypass the gate). Edits made by the program
  // through the document are not asked about.
  ChatInputEditFilter(QTextEdit* view, Gate gate);

  // Called for key releases reaching the view.
  void setKeyUpHook(KeyHook hook) { keyUp_ = std::move(hook); }
  // Called on the paste key before the view's own paste.
  void setPasteHook(std::function<void()> hook) { pasteHook_ = std::move(hook); }
  QTextEdit* view() const { return view_; }

  // The pasteboard's text as the view's own paste inserts it (plain, line
  // breaks as "\n").
  static QString clipboardPlainText();
  // What the view's own paste asks the gate to insert: that text, else one
  // U+FFFC for picture data, else "" (then it asks nothing).
  static QString ownPasteReplacement();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool filterKeyPress(QKeyEvent* event);
  bool filterInputMethod(QInputMethodEvent* event);
  // Asks the gate for replacing the selection by text; when it agrees,
  // makes the edit with the input's format. Always handled.
  void replaceSelection(const QString& text);
  // The view's own paste: the pasteboard's text, else its picture data
  // (a picture without file name), else nothing (no question asked).
  void pasteFromClipboard();
  // The window system's selection pasted at that point of the viewport
  // (the middle button).
  void pasteSelectionAt(const QPoint& viewportPos);
  // Asks the gate for deleting [position, position + length) and deletes.
  void deleteRange(int position, int length);

  QTextEdit* view_;
  QWidget* viewport_ = nullptr;  // the view's viewport when the filter was installed
  Gate gate_;
  KeyHook keyUp_;
  std::function<void()> pasteHook_;
};

// ---- the picture file panel
// The chat input's picture file panel: an NDFilePanel open panel on the
// parent's window: no folders, one existing file, the types "png", "jpg" and
// "bmp", starting in the Desktop folder. done gets the chosen path, or nothing
// when the user cancelled.
//
// The seam: setNextChoice(path) queues an answer (nullopt: cancel); the next
// panel takes the first queued answer on the main queue, right after the
// caller's code, and shows no dialog. Without a queued choice the panel goes
// to NDFilePanel::run (whose own seam may answer in turn).
class ChatPictureOpenPanel {
 public:
  using Done = std::function<void(std::optional<QString> path)>;

  ChatPictureOpenPanel() = delete;
  static void open(QWidget* parent, Done done);

  static void setNextChoice(std::optional<QString> path);
  static void clearChoices();
  static int shownCount();
};

}  // namespace orbui
