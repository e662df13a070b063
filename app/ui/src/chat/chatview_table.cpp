// The chat view's message table: its rows, cells and heights, the older
// pages, the split view's limits, the message menus, the input's menu and
// the pictures (open in our viewer, copy, save as PNG).
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "chat/chatinputdocument.h"
#include "chat/chatpictureviewer.h"
#include "chat/chattablecellview.h"
#include "chat/chatthumbnails.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/timeutil.h"

namespace orbui {

namespace chatviewtable_local {

// Connects the message list, the splitter and the input to the page, and carries out the menu
// actions on messages and pictures. setupChatTableView() builds the model, thumbnails and delegate
// and installs the event filters; later events come back through guarded pointers to the page. A
// right press stores a copy of the message in selectChatData, which the copy, open and save
// actions then use, while the input's menu stores a character index instead. Picture bytes for
// copying and saving are read on background queues, and the clipboard and panels are used back on
// the main thread.
inline constexpr double kSplitMin = 290;
inline constexpr double kSplitMax = 390;

// Compared as optionals, so a record without a type matches no kind at all. isOwn() treats a
// missing direction the same way.
bool isKind(const orb::ChatData& chat, const char* kind) { return chat.strType == std::optional<std::string>(kind); }
bool isOwn(const orb::ChatData& chat) { return chat.strMsgDirection == std::optional<std::string>("Send"); }

// A picture the menu and the double click act on: done, or own and failed.
bool pictureIsOpenable(const orb::ChatData& chat) {
  // A missing result counts as 0 and is not openable. State 3 passes for a message with direction
  // "Send" and fails for a received one.
  const int64_t state = chat.nSendResult.value_or(0);
  return state == 2 || (state == 3 && isOwn(chat));
}

// The message table's events: the right press (the message menu) and the
// double click's row.
class ChatTableEventFilter : public QObject {
 public:
  explicit ChatTableEventFilter(ChatViewController* owner) : QObject(owner), owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton && owner_ != nullptr) {
        // The press is consumed here, so the list does not handle it as well.
        owner_->rightMouseDown(mouse);
        return true;
      }
    } else if (event->type() == QEvent::ContextMenu) {
      return true;  // the right press shows the menu
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<ChatViewController> owner_;
};

// The input's double click on a picture.
class ChatInputPictureFilter : public QObject {
 public:
  ChatInputPictureFilter(ChatViewController* owner, QTextEdit* input) : QObject(owner), owner_(owner), input_(input) {}

 protected:
  // Consumes the double click only when it lands on a picture; elsewhere it goes on to the input,
  // which keeps its usual selection of a word.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && owner_ != nullptr && input_ != nullptr) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int64_t index = pictureIndexAt(mouse->position().toPoint());
      if (index >= 0) {
        owner_->textViewDoubleClickedOnCell(index);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // The position of the picture under the point of the viewport (-1: none).
  int64_t pictureIndexAt(const QPoint& pos) const {
    QTextDocument* document = input_->document();
    // hitTest() expects document coordinates while the point is relative to the viewport: a click
    // at y = 20 in an input scrolled down by 300 is tested at 320.
    const QPointF at(pos.x() + input_->horizontalScrollBar()->value(), pos.y() + input_->verticalScrollBar()->value());
    const int hit = document->documentLayout()->hitTest(at, Qt::FuzzyHit);
    if (hit < 0) return -1;
    // A fuzzy hit gives the nearest cursor position. For a picture at index 4 the left half gives
    // 4 and the right half gives 5, so the position before the hit is tried too.
    for (int candidate : {hit, hit - 1}) {
      if (candidate < 0 || !ChatInputDocument::isPictureAt(document, candidate)) continue;
      QTextCursor cursor(document);
      cursor.setPosition(candidate);
      // cursorRect() answers in viewport coordinates, so its edges are compared with pos and not
      // with the scrolled point.
      const QRect left = input_->cursorRect(cursor);
      cursor.setPosition(candidate + 1);
      const QRect right = input_->cursorRect(cursor);
      const int x0 = std::min(left.left(), right.left()), x1 = std::max(left.left(), right.left());
      // A fuzzy hit also answers for a click in the empty space beside a picture. Requiring x to
      // lie between the cursor places before and after it rules that out.
      if (pos.x() >= x0 && pos.x() <= x1) return candidate;
    }
    return -1;
  }

  QPointer<ChatViewController> owner_;
  QPointer<QTextEdit> input_;
};

// The picture of a file name of the input: a path, or a file URL text.
QString inputPictureLocalPath(const QString& fileName) {
  if (fileName.startsWith(QStringLiteral("file://"))) return QUrl(fileName).toLocalFile();
  return fileName;
}

// Writes the picture as PNG through a temporary file (whatever extension the
// name has); true when it is there.
bool writePng(const QImage& image, const QString& path) {
  if (image.isNull() || path.isEmpty()) return false;
  // QSaveFile replaces the target only in commit(), so a file that was already there survives a
  // failed write.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    // Without this the partly written data could still be committed; cancelling discards it.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace chatviewtable_local

// ---- the table

void ChatViewController::setupChatTableView() {
  using namespace chatviewtable_local;
  // The model, thumbnails and delegate are created even without a view, and the page owns them as
  // their parent. The model gets its thumbnails before it is attached to the view.
  chatThumbnails = new ChatThumbnails(this);
  chatTableModel = new ChatTableModel(this);
  chatTableModel->setThumbnails(chatThumbnails);
  chatTableDelegate = new ChatBubbleDelegate(chatTableModel, this);
  if (chatTableView != nullptr) {
    chatTableView->setModel(chatTableModel);
    chatTableView->setItemDelegate(chatTableDelegate);
    chatTableDelegate->setView(chatTableView);
    // The list keeps no selection; the row or message acted on is held in chatTableClickedRow or
    // selectChatData.
    chatTableView->setSelectionMode(QAbstractItemView::NoSelection);
    chatTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chatTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by pixels makes the bar's value a pixel count. The handler for older pages depends
    // on that when it adds row heights to the value.
    chatTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    chatTableView->setUniformItemSizes(false);
    chatTableView->setResizeMode(QListView::Adjust);
    chatTableView->setWordWrap(false);
    // The keyboard reads the messages from the newest back: Ctrl+C copies the
    // row's message, the menu key opens its menu, Return opens its picture.
    QPointer<ChatViewController> page(this);
    keyboardaccess::rowsByKeys(chatTableView, {[page](int row) {
                                                 if (!page) return;
                                                 // Return takes the same way as a double click: set
                                                 // the clicked row, then let the handler decide
                                                 // whether that row has an openable picture.
                                                 page->chatTableClickedRow = row;
                                                 page->chatTableViewPictureDoubleClicked();
                                               },
                                               [page](int row) {
                                                 if (!page || page->chatTableModel == nullptr) return;
                                                 QWidget* viewport = page->chatTableView->viewport();
                                                 const QPoint at =
                                                     page->chatTableView->visualRect(page->chatTableModel->index(row))
                                                         .center();
                                                 // The menu key is turned into a right press at the
                                                 // centre of the row, so rightMouseDown() is the one
                                                 // place that builds the message menu. It works from
                                                 // the global position, which is why that is filled
                                                 // in as well.
                                                 QMouseEvent press(QEvent::MouseButtonPress, at,
                                                                   viewport->mapToGlobal(at), Qt::RightButton,
                                                                   Qt::RightButton, Qt::NoModifier);
                                                 page->rightMouseDown(&press);
                                               },
                                               [page](int row, QKeyEvent* key) {
                                                 if (!page || !key->matches(QKeySequence::Copy)) return false;
                                                 if (auto chat = page->actionableChatAt(row)) {
                                                   page->selectChatData = std::move(chat);
                                                   page->copyChatMessage();
                                                 }
                                                 // The copy key counts as handled even when the row
                                                 // has nothing to copy, so it goes no further.
                                                 return true;
                                               },
                                               true});
    auto* scroller = new CustomScroller(Qt::Vertical, chatTableView);
    // Beside the rows, over the page's own background (the colour its
    // palette takes from the chat background view): filled with it, the bar
    // is opaque, and a repaint of the bar (its knob moves with each new
    // message) paints the bar alone rather than every view beneath it.
    scroller->setAttribute(Qt::WA_TranslucentBackground, false);
    scroller->setAttribute(Qt::WA_NoSystemBackground, false);
    scroller->setAutoFillBackground(true);
    // The bar is put in place before verticalScrollBar() is connected below.
    // setVerticalScrollBar() deletes the former bar, and a connection made to that one would go
    // with it.
    if (auto* table = qobject_cast<ChatTableView*>(chatTableView)) {
      table->setScrollBar(scroller);
    } else {
      chatTableView->setVerticalScrollBar(scroller);
    }
    chatTableView->viewport()->installEventFilter(new ChatTableEventFilter(this));
    QPointer<ChatViewController> self(this);
    QObject::connect(chatTableView, &QAbstractItemView::doubleClicked, this, [self](const QModelIndex& index) {
      if (!self) return;
      // An invalid index becomes -1, which the handler rejects as out of range instead of acting
      // on the row of an earlier click.
      self->chatTableClickedRow = index.isValid() ? index.row() : -1;
      self->chatTableViewPictureDoubleClicked();
    });
    QObject::connect(chatTableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [self](int value) {
      // While chatTableKeepingStill is set, the bar is being moved by the code and not by the
      // user, so the move does not count as scrolling to the top.
      if (!self || self->chatTableView == nullptr || self->chatTableKeepingStill) return;
      const QSize size = self->chatTableView->viewport()->size();
      self->baseScrollViewDidContentOffsetChange(QRectF(0, value, size.width(), size.height()));
    });
    // An older page above the rows: the rows on screen stay where they are.
    QObject::connect(chatTableModel, &ChatTableModel::rowsArrived, this, [self](int count, bool atTop) {
      if (!self || self->chatTableView == nullptr || !atTop || count <= 0) return;
      QScrollBar* bar = self->chatTableView->verticalScrollBar();
      const int before = bar->value();
      double added = 0;
      // The new rows are rows 0 to count - 1. Each height is rounded up by itself: 36.5 and 40.2
      // add 37 + 41 = 78, so a bar that stood at 0 goes to 78 and the old first row stays in
      // place.
      for (int64_t row = 0; row < count; ++row) added += std::ceil(self->chatTableModel->heightOfRow(row));
      // The layout has to run first: setValue() limits the value to the bar's range, which does
      // not yet include the new rows.
      self->chatTableView->doItemsLayout();
      // Moving down by the new rows is no request for another page.
      self->chatTableKeepingStill = true;
      bar->setValue(before + static_cast<int>(added));
      self->chatTableKeepingStill = false;
      self->chatTableView->viewport()->update();
    });
  }
  if (chatSplitView != nullptr) {
    QPointer<ChatViewController> self(this);
    QObject::connect(chatSplitView, &QSplitter::splitterMoved, this, [self](int pos, int index) {
      if (!self || self->chatSplitView == nullptr) return;
      // Divider 0 sits between widget 0 and 1 (QSplitter counts it as 1).
      const int divider = index - 1;
      // A divider dragged to 420 is held at 390. Dividers other than 0 get their own position back
      // as both limits, so they are never corrected here.
      const double kept = std::clamp(double(pos), self->splitViewConstrainMinCoordinate(pos, divider),
                                     self->splitViewConstrainMaxCoordinate(pos, divider));
      if (kept == pos) return;
      QList<int> sizes = self->chatSplitView->sizes();
      if (sizes.size() < 2) return;
      // The first two widgets share their old total: 420 and 380 become 390 and 410. Widgets after
      // them keep their sizes.
      const int total = sizes[0] + sizes[1];
      sizes[0] = static_cast<int>(kept);
      sizes[1] = total - sizes[0];
      self->chatSplitView->setSizes(sizes);
    });
  }
  if (chatTextView != nullptr) {
    chatTextView->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<ChatViewController> self(this);
    QObject::connect(chatTextView, &QWidget::customContextMenuRequested, this, [self](const QPoint& pos) {
      if (!self || self->chatTextView == nullptr) return;
      QMenu* menu = self->textViewMenuForEvent(pos);
      if (menu == nullptr) return;
      // A menu is deleted when it closes, but an empty one is never shown and so never closes; it
      // has to be disposed of here. It arises for a picture that has no file name.
      if (menu->actions().isEmpty()) {
        menu->deleteLater();
        return;
      }
      menu->popup(self->chatTextView->viewport()->mapToGlobal(pos));
    });
    chatTextView->viewport()->installEventFilter(new ChatInputPictureFilter(this, chatTextView));
  }
}

void ChatViewController::chatTableReloadData() {
  if (chatTableModel == nullptr || !chatModel_) return;
  // Only what changed since the rows' revision; every row when that does not
  // fit the rows held.
  const int32_t chatType = chatModel_->chatType();
  // takeRows() answers false when the partial change cannot be applied to the rows held; the
  // second call then asks without a known revision.
  if (!chatTableModel->takeRows(chatModel_->selectedChatArraySince(chatTableModel->revision()), chatType)) {
    chatTableModel->takeRows(chatModel_->selectedChatArraySince(orb::ChatRowsJournal::kUnknownRevision), chatType);
  }
}

void ChatViewController::chatTableReloadLastRow() {
  // The model's snapshot tells which rows changed: the last row's change
  // repaints that row only.
  chatTableReloadData();
}

void ChatViewController::setPhotoProgressTextAtRow(int64_t row, const QString& text) {
  if (chatTableModel == nullptr) return;
  chatTableModel->setPictureProgressText(row, text);
}

int64_t ChatViewController::numberOfRowsInTableView() const {
  return chatTableModel == nullptr ? 0 : chatTableModel->count();
}

// Fills either the prompt part or the message part, with isPrompt telling which one to read.
// Without a model the cell comes back with its defaults.
ChatTableRowCell ChatViewController::tableViewViewForRow(int64_t row) const {
  ChatTableRowCell cell;
  if (chatTableModel == nullptr) return cell;
  if (chatTableModel->isPromptRow(row)) {
    cell.isPrompt = true;
    chatTableModel->fillPromptCell(row, cell.prompt);
  } else {
    chatTableModel->fillMessageCell(row, cell.message);
  }
  return cell;
}

double ChatViewController::tableViewHeightOfRow(int64_t row) const {
  return chatTableModel == nullptr ? 36 : chatTableModel->heightOfRow(row);
}

void ChatViewController::divisionAttrStringFromString(int64_t row, ChatTableCellView& cell) const {
  if (chatTableModel != nullptr) chatTableModel->divisionAttrStringFromString(row, cell);
}

void ChatViewController::baseScrollViewDidContentOffsetChange(const QRectF& visible) {
  // The rectangle's y is the scroll bar's value, so 0 means the top has been reached and an older
  // page is requested. Its rows arrive through rowsArrived, which moves the bar down again without
  // causing another request.
  if (visible.y() != 0 || !chatModel_) return;
  chatModel_->selectMorePageChat();
}

double ChatViewController::splitViewConstrainMinCoordinate(double proposed, int dividerIndex) const {
  // Only divider 0 is limited; the others may go where they are proposed. The maximum below
  // follows the same rule.
  return dividerIndex == 0 ? chatviewtable_local::kSplitMin : proposed;
}

double ChatViewController::splitViewConstrainMaxCoordinate(double proposed, int dividerIndex) const {
  return dividerIndex == 0 ? chatviewtable_local::kSplitMax : proposed;
}

// ---- the message menu

std::shared_ptr<const orb::ChatData> ChatViewController::actionableChatAt(int64_t row) const {
  using namespace chatviewtable_local;
  // Returns a copy of the message, so a menu or a background read can go on using it after the
  // table's rows change. Null means there is nothing to act on: a row out of range, a prompt row,
  // or a picture that is neither done nor an own failed one.
  if (chatTableModel == nullptr || row < 0 || row >= chatTableModel->count()) return nullptr;
  const orb::ChatData& chat = chatTableModel->chats()[static_cast<size_t>(row)];
  if (ChatTableModel::isPromptKind(QString::fromStdString(chat.strType.value_or(std::string())))) return nullptr;
  if (isKind(chat, "Picture") && !pictureIsOpenable(chat)) return nullptr;
  return std::make_shared<const orb::ChatData>(chat);
}

void ChatViewController::rightMouseDown(QMouseEvent* event) {
  using namespace chatviewtable_local;
  if (event == nullptr || event->type() != QEvent::MouseButtonPress || event->button() != Qt::RightButton) return;
  if (chatTableView == nullptr || chatTableModel == nullptr) return;
  const QPoint global = event->globalPosition().toPoint();
  // The row is found from the global position, so it makes no difference to which widget the
  // event's local position refers.
  const QPoint at = chatTableView->viewport()->mapFromGlobal(global);
  const QModelIndex index = chatTableView->indexAt(at);
  std::shared_ptr<const orb::ChatData> chat = index.isValid() ? actionableChatAt(index.row()) : nullptr;
  if (!chat) return;
  // Read before the message is moved into selectChatData on the next line, after which chat is
  // empty.
  const bool picture = isKind(*chat, "Picture");
  selectChatData = std::move(chat);
  if (chatTableMenu) chatTableMenu->deleteLater();
  auto* menu = new QMenu(chatTableView);
  menu->setObjectName(QStringLiteral("chatTableMenu"));
  // The menu is shown without waiting and deletes itself on closing. Its actions read
  // selectChatData when they are chosen, so that is set before the menu opens.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<ChatViewController> self(this);
  QAction* copy = menu->addAction(QStringLiteral("复制"), this, [self] {
    if (self) self->copyChatMessage();
  });
  copy->setObjectName(QStringLiteral("copyChatMessage"));
  if (picture) {
    QAction* open = menu->addAction(QStringLiteral("打开图片"), this, [self] {
      if (self) self->openPictureMessage();
    });
    open->setObjectName(QStringLiteral("openPictureMessage"));
    QAction* save = menu->addAction(QStringLiteral("另存为..."), this, [self] {
      if (self) self->savePictureMessage();
    });
    save->setObjectName(QStringLiteral("savePictureMessage"));
  }
  chatTableMenu = menu;
  menu->popup(global);
}

void ChatViewController::copyChatMessage() {
  chatLog(QStringLiteral("copyChatMessage"));
  if (!selectChatData) return;
  // A copy for the background work: a later right press may replace selectChatData while the
  // picture is still being read.
  const orb::ChatData chat = *selectChatData;
  if (!chatviewtable_local::isKind(chat, "Picture")) {
    // A text, a file's row and any other record: its text.
    QGuiApplication::clipboard()->setText(QString::fromStdString(chat.strMsgInfo.value_or(std::string())));
    return;
  }
  const int32_t chatType = chatModel_ ? chatModel_->chatType() : 0;
  const QString path = chatPictureFilePath(chatModel_ ? chatModel_->chatType() : 0, chat);
  QPointer<ChatViewController> self(this);
  mtc::platform::DispatchQueue::concurrent("orbui.chat.copy")->async([self, chat, chatType, path] {
    const QImage image = readCheckedPictureData(readChatPictureBytes(chatType, chat));
    QByteArray tiff;
    // The TIFF form is made only when Qt's image plugins can write it; without it the picture is
    // still offered as image data.
    if (!image.isNull() && QImageWriter::supportedImageFormats().contains("tiff")) {
      QBuffer buffer(&tiff);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter(&buffer, "tiff").write(image);
    }
    // The clipboard belongs to the main thread, so the finished image and bytes are handed back
    // there before it is touched.
    mtc::platform::MainQueue::async([self, image, tiff, path] {
      if (!self || image.isNull()) return;  // nothing there: the pasteboard keeps what it had
      auto* data = new QMimeData();
      data->setImageData(image);
      if (!tiff.isEmpty()) data->setData(QStringLiteral("image/tiff"), tiff);
      // The file's plain path, as the picture's file type says.
      data->setData(QStringLiteral("text/uri-list"), path.toUtf8());
      // The clipboard takes ownership of the data object, so it is not deleted here.
      QGuiApplication::clipboard()->setMimeData(data);
    });
  });
}

void ChatViewController::openPictureMessage() {
  chatLog(QStringLiteral("openPictureMessage"));
  if (!selectChatData) return;
  const QString path = chatPictureFilePath(chatModel_ ? chatModel_->chatType() : 0, *selectChatData);
  if (path.isEmpty()) return;
  ChatPictureViewer::shareViewer()->openPictureFile(path);
}

namespace chatviewtable_local {

// The save panel: a window-modal file dialog on the page's window, named
// "savePanel"; done(path) with the chosen path, or an empty text on Cancel.
void showSavePanel(QWidget* page, const QString& proposedName, std::function<void(QString)> done) {
  // Returns at once: open() does not wait, and done is called later from finished. It must
  // therefore hold whatever it needs by value or through guarded pointers.
  auto* panel = new QFileDialog(page != nullptr ? page->window() : nullptr);
  panel->setObjectName(QStringLiteral("savePanel"));
  panel->setOption(QFileDialog::DontUseNativeDialog, true);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setWindowTitle(QString());
  panel->setLabelText(QFileDialog::Accept, QStringLiteral("存储"));
  panel->setNameFilters({QStringLiteral("图片 (*.png *.jpg *.bmp)")});
  // Added when the typed name has no extension: "photo" becomes "photo.png".
  panel->setDefaultSuffix(QStringLiteral("png"));
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The desktop folder is created if it is missing, so that the panel has an existing folder to
  // start in.
  QDir().mkpath(desktop);
  panel->setDirectory(desktop);
  panel->selectFile(proposedName);
  panel->setWindowModality(Qt::WindowModal);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
    QString path;
    if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty()) path = panel->selectedFiles().first();
    done(result == QDialog::Accepted ? path : QString());
  });
  panel->open();
}

// The current time is appended to the page's picture name, so saves made at different times are
// offered different names.
QString proposedPictureName(const ChatViewController* page) {
  return page->getSavePictureName() + QString::fromStdString(orb::TimeUtil::getCurrentLocalTime(13));
}

}  // namespace chatviewtable_local

void ChatViewController::savePictureMessage() {
  chatLog(QStringLiteral("savePictureMessage"));
  if (!selectChatData) return;
  // The message and chat type are fixed before the panel opens, so the picture saved is the one
  // the menu was opened on, whatever is selected while the user picks a name.
  const orb::ChatData chat = *selectChatData;
  const int32_t chatType = chatModel_ ? chatModel_->chatType() : 0;
  QPointer<ChatViewController> self(this);
  chatviewtable_local::showSavePanel(
      this, chatviewtable_local::proposedPictureName(this), [self, chat, chatType](QString path) {
        if (path.isEmpty()) {
          chatLog(QStringLiteral("savePictureMessage :Click cancle"));
          return;
        }
        chatLog(QStringLiteral("savePictureMessage:Click OK Choose files : %1").arg(path));
        mtc::platform::DispatchQueue::concurrent("orbui.chat.save")->async([self, chat, chatType, path] {
          // The picture is read only after a path has been chosen. If it cannot be read the image
          // is null, writePng() returns false without creating a file, and the failure is logged.
          const QImage image = readCheckedPictureData(readChatPictureBytes(chatType, chat));
          const bool ok = chatviewtable_local::writePng(image, path);
          mtc::platform::MainQueue::async([ok] {
            chatLog(ok ? QStringLiteral("savePictureMessage:success") : QStringLiteral("savePictureMessage:fail"));
          });
        });
      });
}

void ChatViewController::chatTableViewPictureDoubleClicked() {
  using namespace chatviewtable_local;
  chatLog(QStringLiteral("chatTableViewPictureDoubleClicked"));
  if (chatTableModel == nullptr) return;
  // Serves both the mouse and the Return key, and works from the clicked row, not from
  // selectChatData. The row is checked against the current count because it was stored separately
  // from the rows.
  const int64_t row = chatTableClickedRow;
  if (row < 0 || row >= chatTableModel->count()) return;
  const orb::ChatData& chat = chatTableModel->chats()[static_cast<size_t>(row)];
  if (!isKind(chat, "Picture") || !pictureIsOpenable(chat)) return;
  const QString path = chatPictureFilePath(chatModel_ ? chatModel_->chatType() : 0, chat);
  if (path.isEmpty()) return;
  ChatPictureViewer::shareViewer()->openPictureFile(path);
}

QString ChatViewController::previewPanelPreviewItemAtIndex(int) const {
  // The index is ignored, since there is at most one picture to preview: the selected message's,
  // given as a file URL text, or an empty text when there is none.
  if (!selectChatData) return QString();
  const QString path = chatPictureFilePath(chatModel_ ? chatModel_->chatType() : 0, *selectChatData);
  return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

// ---- the input's menu and pictures

QMenu* ChatViewController::textViewMenuForEvent(const QPoint& pos, int64_t charIndex) {
  // Builds the menu and leaves showing it to the caller. A negative charIndex means that the
  // character is to be found from pos; otherwise the given index is used.
  if (chatTextView == nullptr) return nullptr;
  if (chatTextViewMenu) chatTextViewMenu->deleteLater();
  auto* menu = new QMenu(chatTextView);
  menu->setObjectName(QStringLiteral("chatTextViewMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  chatTextViewMenu = menu;
  QTextDocument* document = chatTextView->document();
  const QPointF docPoint(pos.x() + chatTextView->horizontalScrollBar()->value(),
                         pos.y() + chatTextView->verticalScrollBar()->value());
  const QSizeF used = document->documentLayout()->documentSize();
  const bool hasText = !document->isEmpty();
  // A fuzzy hit finds a character even for a click far below the text, so a picture counts only if
  // the point lies within the laid-out document.
  const bool inside =
      docPoint.x() >= 0 && docPoint.y() >= 0 && docPoint.x() <= used.width() && docPoint.y() <= used.height();
  if (charIndex < 0) {
    const int hit = document->documentLayout()->hitTest(docPoint, Qt::FuzzyHit);
    charIndex = hit;
    // The picture under the pointer is the one left of the cursor spot when
    // the pointer is on its right half.
    if (hit > 0 && !ChatInputDocument::isPictureAt(document, hit) &&
        ChatInputDocument::isPictureAt(document, hit - 1)) {
      charIndex = hit - 1;
    }
  }
  // characterCount() includes the closing paragraph mark, so the last real character is at
  // characterCount() - 2: "hello" counts 6 and has the indexes 0 to 4.
  if (inside && hasText && charIndex >= 0 && charIndex < document->characterCount() - 1 &&
      ChatInputDocument::isPictureAt(document, static_cast<int>(charIndex))) {
    if (!ChatInputDocument::pictureFileNameAt(document, static_cast<int>(charIndex)).isEmpty()) {
      // Remembered for the open and save actions, which run only after this method has returned
      // and look the picture up again by this index.
      rightMousePictureIndex = static_cast<uint64_t>(charIndex);
      createPictureRightMenuItemWithIsPicture(true, menu);
    }
    // A picture without file name: no menu.
    return menu;
  }
  createPictureRightMenuItemWithIsPicture(false, menu);
  return menu;
}

void ChatViewController::createPictureRightMenuItemWithIsPicture(bool isPicture, QMenu* menu) {
  if (menu == nullptr) return;
  QPointer<ChatViewController> self(this);
  // Taken once, while the menu is being built: cut and copy are enabled according to the selection
  // at that moment.
  const bool selection = chatTextView != nullptr && chatTextView->textCursor().hasSelection();
  auto add = [&](const QString& text, const char* name, void (ChatViewController::*action)(), bool enabled) {
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    item->setEnabled(enabled);
    // An item that is disabled is not connected at all. An enabled one calls the given method
    // through the guarded pointer, so a menu that outlives the page does nothing.
    if (enabled) {
      QObject::connect(item, &QAction::triggered, this, [self, action] {
        if (self) (self.data()->*action)();
      });
    }
  };
  if (isPicture) {
    add(QStringLiteral("剪切"), "cutChatTextView", &ChatViewController::cutChatTextView, true);
    add(QStringLiteral("复制"), "copyChatTextView", &ChatViewController::copyChatTextView, true);
    add(QStringLiteral("粘贴"), "pasteChatTextView", &ChatViewController::pasteChatTextView, true);
    add(QStringLiteral("打开图片"), "openChatTextViewPicture", &ChatViewController::openChatTextViewPicture, true);
    add(QStringLiteral("另存为..."), "saveChatTextViewPicture", &ChatViewController::saveChatTextViewPicture, true);
    // Tells chosenInputPicture() to use rightMousePictureIndex instead of the selection.
    isRightMousePicture = true;
    return;
  }
  add(QStringLiteral("剪切"), "cutChatTextView", &ChatViewController::cutChatTextView, selection);
  add(QStringLiteral("复制"), "copyChatTextView", &ChatViewController::copyChatTextView, selection);
  add(QStringLiteral("粘贴"), "pasteChatTextView", &ChatViewController::pasteChatTextView, true);
  // The menu was not opened on a picture, so the index of an earlier one must no longer be used.
  isRightMousePicture = false;
}

namespace chatviewtable_local {

// The file name of the input's picture the picture actions work on: the one
// the menu opened on, else the one at the selection's start; empty when
// there is none (or it has no file name).
QString chosenInputPicture(const ChatViewController* page) {
  if (page->chatTextView == nullptr) return QString();
  const QTextCursor cursor = page->chatTextView->textCursor();
  if (!cursor.hasSelection() && !page->isRightMousePicture) return QString();
  // The index from the menu has priority over the selection. With a selection from 3 to 8 and a
  // menu opened on a picture at 6, the picture at 6 is used.
  const int64_t at = page->isRightMousePicture ? static_cast<int64_t>(page->rightMousePictureIndex)
                                               : static_cast<int64_t>(cursor.selectionStart());
  const QTextDocument* document = page->chatTextView->document();
  // The index may be older than the text, which can have been edited since the menu opened; range
  // and picture are therefore checked again before the name is read.
  if (at < 0 || at >= document->characterCount() - 1) return QString();
  if (!ChatInputDocument::isPictureAt(document, static_cast<int>(at))) return QString();
  return ChatInputDocument::pictureFileNameAt(document, static_cast<int>(at));
}

}  // namespace chatviewtable_local

void ChatViewController::openChatTextViewPicture() {
  chatLog(QStringLiteral("openChatTextViewPicture"));
  const QString name = chatviewtable_local::chosenInputPicture(this);
  if (name.isEmpty()) return;
  ChatPictureViewer::shareViewer()->openPictureFile(name);
}

void ChatViewController::saveChatTextViewPicture() {
  chatLog(QStringLiteral("saveChatTextViewPicture"));
  const QString name = chatviewtable_local::chosenInputPicture(this);
  if (name.isEmpty()) return;
  const QString path = chatviewtable_local::inputPictureLocalPath(name);
  QPointer<ChatViewController> self(this);
  // Works in three steps: the picture is read in the background, the panel is shown on the main
  // thread, and the PNG is written in the background. The decoded image is carried through, so the
  // source file may change or disappear while the panel is open.
  mtc::platform::DispatchQueue::concurrent("orbui.chat.save")->async([self, path] {
    const QImage image = readCheckedPictureFile(path);
    mtc::platform::MainQueue::async([self, image] {
      if (!self || image.isNull()) return;  // a picture that does not load: no panel
      chatviewtable_local::showSavePanel(self, chatviewtable_local::proposedPictureName(self), [image](QString target) {
        // An empty target is how the panel reports Cancel; nothing is written then.
        if (target.isEmpty()) {
          chatLog(QStringLiteral("openChatTextViewPicture:Click cancle"));
          return;
        }
        chatLog(QStringLiteral("openChatTextViewPicture:Click OK Choose files : %1").arg(target));
        mtc::platform::DispatchQueue::concurrent("orbui.chat.save")->async([image, target] {
          const bool ok = chatviewtable_local::writePng(image, target);
          mtc::platform::MainQueue::async([ok] {
            chatLog(ok ? QStringLiteral("savePictureMessage:success") : QStringLiteral("savePictureMessage:fail"));
          });
        });
      });
    });
  });
}

void ChatViewController::textViewDoubleClickedOnCell(int64_t charIndex) {
  if (chatTextView == nullptr) return;
  const QTextDocument* document = chatTextView->document();
  // The index comes from the input's event filter but is checked here too, since the method can be
  // called with any number. A picture without a file name has nothing to open and is passed over.
  if (charIndex < 0 || charIndex >= document->characterCount() - 1) return;
  if (!ChatInputDocument::isPictureAt(document, static_cast<int>(charIndex))) return;
  const QString name = ChatInputDocument::pictureFileNameAt(document, static_cast<int>(charIndex));
  if (name.isEmpty()) return;
  ChatPictureViewer::shareViewer()->openPictureFile(name);
}

}  // namespace orbui
