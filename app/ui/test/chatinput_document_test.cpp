// The chat input's document: the byte cut, the pieces of a send in order,
// the pictures that stay through in-place edits, the picture files taken
// (local only, the size before the decoding, the content decides), and the
// edit filter's questions.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <vector>

#include "chat/chatinputdocument.h"

namespace chatinputdoctest {

using orbui::ChatInputDocument;
using orbui::ChatInputPictureFile;
using orbui::ChatInputPiece;

// The fill is uniform, so any pixel can be checked after scaling: an interpolated pixel between
// equal neighbours still has the same colour.
QImage colouredPicture(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// A PNG file padded with zeros to exactly size bytes (a PNG reader stops at
// its end chunk).
QString writePaddedPng(const QString& path, int64_t size) {
  // The PNG is encoded into memory first because its length has to be known before the padding can
  // be worked out.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  colouredPicture(8, 4, Qt::red).save(&buffer, "PNG");
  // A size below the encoded length leaves the PNG as it is, so passing 0 gives the plain,
  // unpadded file. The content stays a decodable 8 by 4 picture whatever the padding, which lets a
  // test vary the file size alone.
  if (size > bytes.size()) bytes.append(QByteArray(static_cast<int>(size - bytes.size()), '\0'));
  QFile file(path);
  // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and can't be
  // used in a function that returns a QString. The data reaches the disk when the local QFile is
  // destroyed on return, so callers can read the path at once.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(ChatInputDocumentCut, WeighsUnitsAndKeepsPairs) {
  struct Case {
    QString text;
    int limit;
    QString expected;
  };
  // The rows fit a weight of 3 for each of the wide characters and 1 for the narrow ones. The cut
  // comes after the unit whose running sum reaches the limit: with limit 5 the sums are 3, then 6,
  // so two characters are kept; "a一b" with limit 4 gives 1, then 4, and stops before the b. A text
  // whose whole sum stays under the limit gives an empty string, not the text itself, so a caller
  // can't use the result as "the text, shortened if needed".
  const std::vector<Case> cases = {
      {QStringLiteral("一二三四"), 6, QStringLiteral("一二")},  // 4090 + 12: the first two
      {QStringLiteral("一二三四"), 5, QStringLiteral("一二")},  // the unit that passes is kept
      {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
      {QStringLiteral("a一b"), 4, QStringLiteral("a一")},
      {QStringLiteral("abc"), 5, QString()},           // weighs less than the limit: nothing
      {QStringLiteral("éé"), 1, QStringLiteral("é")},  // below U+0100 weighs 1
      {QString::fromUtf8("\xF0\x9F\x98\x80z"), 2, QString::fromUtf8("\xF0\x9F\x98\x80")},  // a pair stays whole
      {QString(), 4, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatInputDocument::subStringByByte(c.text, c.limit), c.expected)
        << c.text.toStdString() << " / " << c.limit;
  }
}

TEST(ChatInputDocumentPieces, TextPictureTextInOrder) {
  QTextDocument document;
  ChatInputDocument::appendText(&document, QStringLiteral("first\n"));
  ChatInputDocument::appendPicture(&document, colouredPicture(40, 20, Qt::blue), QStringLiteral("/tmp/a.png"), 30);
  ChatInputDocument::appendText(&document, QStringLiteral(" second "));
  // With no file name this picture yields no piece of its own, yet it still separates the text
  // around it: " second " and "third" come out as two pieces rather than one.
  ChatInputDocument::appendPicture(&document, colouredPicture(10, 10, Qt::green), QString(), 30);  // bare data
  ChatInputDocument::appendText(&document, QStringLiteral("third"));

  const std::vector<ChatInputPiece> expected = {
      {false, QStringLiteral("first\n"), QString()},
      {true, QString(), QStringLiteral("/tmp/a.png")},
      {false, QStringLiteral(" second "), QString()},
      {false, QStringLiteral("third"), QString()},
  };
  EXPECT_EQ(ChatInputDocument::pieces(&document), expected);
  // Each picture, named or bare, takes exactly one character in the document, the object
  // replacement character U+FFFC. Positions passed to the picture queries count it like any other
  // character.
  EXPECT_EQ(ChatInputDocument::plainText(&document), QStringLiteral("first\n\uFFFC second \uFFFCthird"));
  EXPECT_TRUE(ChatInputDocument::containsPictures(&document));
  EXPECT_EQ(ChatInputDocument::namedPictureCount(&document), 1);
  // Three texts and two pictures give five runs. The bare picture counts here, though it is absent
  // from the pieces and from the named count.
  EXPECT_EQ(ChatInputDocument::attributeRunCount(&document), 5);
}

TEST(ChatInputDocumentPieces, PictureScaledToTheInputHeight) {
  QTextDocument document;
  ChatInputDocument::appendPicture(&document, colouredPicture(200, 100, Qt::red), QStringLiteral("/p/x.png"), 50);
  ASSERT_TRUE(ChatInputDocument::isPictureAt(&document, 0));
  EXPECT_EQ(ChatInputDocument::pictureFileNameAt(&document, 0), QStringLiteral("/p/x.png"));
  const QImage shown = ChatInputDocument::pictureImageAt(&document, 0);
  // Height 100 is brought down to the input height of 50, and the width follows by the same
  // factor, 200 to 100, so the proportions are kept.
  EXPECT_EQ(shown.size(), QSize(100, 50));
  EXPECT_EQ(QColor(shown.pixel(50, 25)), QColor(Qt::red));
  // The picture is the only character, at position 0, so position 1 is already past the content;
  // the query must answer false there.
  EXPECT_FALSE(ChatInputDocument::isPictureAt(&document, 1));
}

TEST(ChatInputDocumentPieces, PictureCountGate) {
  struct Case {
    int named;
    int bare;
    bool ok;
  };
  // Only named pictures count against the gate: three pass and four fail, while bare ones add
  // nothing, as 3 + 2 and 0 + 5 both pass.
  const std::vector<Case> cases = {{0, 0, true}, {3, 0, true}, {4, 0, false}, {3, 2, true}, {0, 5, true}};
  for (const Case& c : cases) {
    QTextDocument document;
    for (int i = 0; i < c.named; ++i) {
      ChatInputDocument::appendPicture(&document, colouredPicture(4, 4, Qt::red), QStringLiteral("/p/%1.png").arg(i),
                                       20);
    }
    for (int i = 0; i < c.bare; ++i)
      ChatInputDocument::appendPicture(&document, colouredPicture(4, 4, Qt::red), {}, 20);
    EXPECT_EQ(ChatInputDocument::judgeSendPictureCount(&document), c.ok) << c.named << " + " << c.bare;
  }
}

TEST(ChatInputDocumentEdits, PicturesStayThroughAppendAndReplace) {
  QTextDocument document;
  ChatInputDocument::appendText(&document, QStringLiteral("hi @bo "));
  ChatInputDocument::appendPicture(&document, colouredPicture(8, 8, Qt::red), QStringLiteral("/p/1.png"), 20);
  ChatInputDocument::appendText(&document, QStringLiteral(" and @bo"));

  // The return value is the number of replacements made, one on each side of the picture. The edit
  // has to happen inside the document: setting the whole text anew would lose the picture and its
  // file name.
  EXPECT_EQ(ChatInputDocument::replaceAll(&document, QStringLiteral("@bo"), QStringLiteral("@bob")), 2);
  ChatInputDocument::appendText(&document, QStringLiteral("!"));
  EXPECT_EQ(ChatInputDocument::plainText(&document), QStringLiteral("hi @bob \uFFFC and @bob!"));
  EXPECT_EQ(ChatInputDocument::namedPictureCount(&document), 1);
  // The picture began at position 7, after the seven characters of "hi @bo ". The first
  // replacement is one character longer, so it moves to 8 and keeps its file name.
  EXPECT_EQ(ChatInputDocument::pictureFileNameAt(&document, 8), QStringLiteral("/p/1.png"));
  // A replacement that holds what it replaces is not replaced again.
  EXPECT_EQ(ChatInputDocument::replaceAll(&document, QStringLiteral("@bob"), QStringLiteral("@bob@bob")), 2);
  EXPECT_EQ(ChatInputDocument::plainText(&document), QStringLiteral("hi @bob@bob \uFFFC and @bob@bob!"));
}

TEST(ChatInputDocumentEdits, InsertedTextTakesTheInputFormat) {
  QTextDocument document;
  ChatInputDocument::insertText(&document, 0, QStringLiteral("abc"));
  QTextCursor cursor(&document);
  // QTextCursor::charFormat reports the character before the cursor, so position 1 reads the
  // format of the inserted "a".
  cursor.setPosition(1);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(51, 51, 51));
  EXPECT_EQ(cursor.charFormat().font().pixelSize(), 14);
}

// gtest builds a new fixture for each test, so each one gets its own temporary directory, which
// QTemporaryDir removes along with its files when the fixture is destroyed.
class ChatInputPictureFileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path(const QString& name) const { return dir_.filePath(name); }
};

TEST_F(ChatInputPictureFileTest, SizeLimitsBeforeDecoding) {
  struct Case {
    int64_t size;
    int64_t limit;
    ChatInputPictureFile::Result result;
  };
  // The limit is inclusive: a file of exactly the limit is read, and one byte more is refused.
  const std::vector<Case> cases = {
      {ChatInputDocument::kP2pPictureLimit, ChatInputDocument::kP2pPictureLimit, ChatInputPictureFile::Result::kOk},
      {ChatInputDocument::kP2pPictureLimit + 1, ChatInputDocument::kP2pPictureLimit,
       ChatInputPictureFile::Result::kTooLarge},
      {ChatInputDocument::kRoomPictureLimit, ChatInputDocument::kRoomPictureLimit, ChatInputPictureFile::Result::kOk},
      {5'000'000, ChatInputDocument::kRoomPictureLimit, ChatInputPictureFile::Result::kTooLarge},
  };
  for (const Case& c : cases) {
    const QString file = writePaddedPng(path(QStringLiteral("p%1.png").arg(c.size)), c.size);
    const ChatInputPictureFile read = ChatInputDocument::readPictureFile(file, c.limit);
    EXPECT_EQ(read.result, c.result) << c.size;
    // The size is reported for a refused file as well, while the image is filled only on kOk.
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.image.isNull(), c.result != ChatInputPictureFile::Result::kOk);
    QFile::remove(file);
  }
}

TEST_F(ChatInputPictureFileTest, ContentDecidesAndOnlyLocalFiles) {
  const QString png = writePaddedPng(path(QStringLiteral("real.txt")), 0);  // a picture under another name
  QFile text(path(QStringLiteral("fake.png")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is no picture at all");
  // Closing flushes the text to disk; readPictureFile opens the file by name and would otherwise
  // find it possibly still empty.
  text.close();
  const int64_t limit = ChatInputDocument::kP2pPictureLimit;

  // A plain absolute path and a file URL for the same file are both accepted. A web address, a
  // file URL naming another host and a relative path are all kNotLocal, whereas a local path that
  // is missing or is a directory gives kUnreadable.
  EXPECT_EQ(ChatInputDocument::readPictureFile(png, limit).result, ChatInputPictureFile::Result::kOk);
  EXPECT_EQ(ChatInputDocument::readPictureFile(QUrl::fromLocalFile(png).toString(), limit).result,
            ChatInputPictureFile::Result::kOk);
  EXPECT_EQ(ChatInputDocument::readPictureFile(text.fileName(), limit).result,
            ChatInputPictureFile::Result::kNotPicture);
  EXPECT_EQ(ChatInputDocument::readPictureFile(QStringLiteral("https://example.org/a.png"), limit).result,
            ChatInputPictureFile::Result::kNotLocal);
  EXPECT_EQ(ChatInputDocument::readPictureFile(QStringLiteral("file://otherhost/a.png"), limit).result,
            ChatInputPictureFile::Result::kNotLocal);
  EXPECT_EQ(ChatInputDocument::readPictureFile(QStringLiteral("relative/a.png"), limit).result,
            ChatInputPictureFile::Result::kNotLocal);
  EXPECT_EQ(ChatInputDocument::readPictureFile(path(QStringLiteral("missing.png")), limit).result,
            ChatInputPictureFile::Result::kUnreadable);
  EXPECT_EQ(ChatInputDocument::readPictureFile(dir_.path(), limit).result, ChatInputPictureFile::Result::kUnreadable);
}

// ---- the edit filter's questions
struct GateCall {
  int position;
  int length;
  QString replacement;
  bool operator==(const GateCall& o) const {
    return position == o.position && length == o.length && replacement == o.replacement;
  }
};

class ChatInputEditFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_ = std::make_unique<QTextEdit>();
    // The gate records the question before answering, so refused edits are logged too. Its fourth
    // argument is ignored here, and allow_ is read at each call, so a test can change the answer
    // midway.
    filter_ = new orbui::ChatInputEditFilter(view_.get(), [this](int p, int l, const QString& r, bool) {
      calls_.push_back({p, l, r});
      return allow_;
    });
    view_->show();
    view_->setFocus();
  }
  std::unique_ptr<QTextEdit> view_;
  orbui::ChatInputEditFilter* filter_ = nullptr;
  std::vector<GateCall> calls_;
  bool allow_ = true;
};

TEST_F(ChatInputEditFilterTest, TypingDeletingPastingAsk) {
  QTest::keyClicks(view_.get(), QStringLiteral("ab"));
  QTest::keyClick(view_.get(), Qt::Key_Backspace);
  QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
  QTest::keyClick(view_.get(), Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view_.get(), Qt::Key_Return);
  // Each position depends on the edits before it having gone through: "ab" puts the cursor at 2,
  // Backspace asks for the one character at 1, the paste goes in at 1, and Return follows "axy" at
  // 3.
  const std::vector<GateCall> expected = {{0, 0, QStringLiteral("a")},
                                          {1, 0, QStringLiteral("b")},
                                          {1, 1, QString()},
                                          {1, 0, QStringLiteral("xy")},
                                          {3, 0, QStringLiteral("\n")}};
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(view_->toPlainText(), QStringLiteral("axy\n"));
}

TEST_F(ChatInputEditFilterTest, RefusedEditsDoNotHappen) {
  // Text appended straight to the document bypasses the gate: no call for "keep" appears in the
  // expected list.
  ChatInputDocument::appendText(view_->document(), QStringLiteral("keep"));
  view_->moveCursor(QTextCursor::End);
  allow_ = false;
  QTest::keyClicks(view_.get(), QStringLiteral("z"));
  QTest::keyClick(view_.get(), Qt::Key_Backspace);
  view_->selectAll();
  QTest::keyClick(view_.get(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(view_.get(), Qt::Key_Return, Qt::ControlModifier);  // the send key: no question
  // The middle button's paste of the selection goes through the gate too.
  QGuiApplication::clipboard()->setText(QStringLiteral("sel"), QClipboard::Selection);
  QTest::mouseClick(view_->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
  // Not every platform has a selection clipboard, so the paste is checked only where there is one.
  // Its position depends on where the click lands, so only the replacement is compared; the call
  // is then dropped so that the list below holds on both kinds of platform.
  if (QGuiApplication::clipboard()->supportsSelection()) {
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.back().replacement, QStringLiteral("sel"));
    calls_.pop_back();
  }
  EXPECT_EQ(view_->toPlainText(), QStringLiteral("keep"));
  // Since nothing is carried out, the text stays four characters long: the typed z asks at the
  // end, Backspace asks for the last character, and the cut asks to replace all four with nothing.
  const std::vector<GateCall> expected = {{4, 0, QStringLiteral("z")}, {3, 1, QString()}, {0, 4, QString()}};
  EXPECT_EQ(calls_, expected);
}

}  // namespace chatinputdoctest
