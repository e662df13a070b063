/*
 * Turns JSON commands into calls on a data-meeting model and reports what the model does as JSON
 * lines on stdout. Free helpers check arguments, throwing CommandError for bad ones, and fill or
 * read fixed-width text fields; PeerBoard holds the session. A session starts with a join, whose
 * create request is answered by a notification; joined() then binds the model to the meeting, and
 * the model's callbacks make and fill the containers that render draws from. The containers, the
 * record of what was drawn in them and the current tab are touched only on the peer's thread.
 * Calls still queued when the board is destroyed find alive_ gone and end without touching it.
 */
#pragma once
// The whiteboard of wbpeer: the data-meeting model over the process's
// whiteboard adapter, one board container (wb::WhiteBoardView) per tab, and
// the commands of the peer's JSON lines.
//
// Threads: every method runs on the peer's thread (the Qt main thread). The
// model's callbacks come on the adapter's queues; each hops to the peer's
// thread (a queued call on the application) and there updates the
// containers first, then prints its event line, so that a command written
// after the line sees the update.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/notification.h"
#include "orb/apirecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/uuidtext.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "orb/whiteboard/dcsforwarders.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wb/drawnpages.h"

namespace wbpeer {

// ---- output

// One JSON object per line on stdout. The stack's log shares the stream:
// each line goes out in one write that starts on a line of its own.
inline void PrintLine(const QJsonObject& object) {
  // A static local of an inline function is one object for the whole program, so callers from
  // different source files and threads share this lock.
  static std::mutex lock;
  // The leading newline ends a log line that may stand unfinished on the stream. When none does, a
  // blank line results, so a reader of the stream has to skip blank lines.
  QByteArray text = "\n" + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
  std::lock_guard<std::mutex> g(lock);
  // The write below bypasses stdio's buffer. Text still held there is pushed out first, or it
  // would appear after this line although it was printed before it.
  std::fflush(stdout);
  const char* at = text.constData();
  size_t left = static_cast<size_t>(text.size());
  while (left > 0) {
    // write() may take only part of the bytes, so the loop goes on from where it stopped. An
    // interrupted call is tried again; on another error the rest of the line is dropped, since
    // there is no other channel to report it on.
    const ssize_t n = ::write(1, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A field filled to its last byte has no terminator, so the search for one stops at width. Callers
// pass sizeof the field.
inline std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Copies text into a fixed array, cut to fit and always terminated: a char[65] takes at most 64
// characters. Bytes after the terminator keep their old content, which is why the records built
// below are zeroed before their fields are set.
template <size_t N>
void SetField(char (&field)[N], const std::string& text, size_t limit = N - 1) {
  const size_t n = std::min({text.size(), limit, N - 1});
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// ---- command arguments

struct CommandError {
  // The reason for the refusal. The type has no base class, so a handler for std::exception does
  // not catch it; callers of handle() need one for CommandError itself.
  std::string text;
};

// Never refuses: a missing key and a value of another type both give the fallback. A number
// written as text, such as "5", therefore counts as absent.
inline double NumberOf(const QJsonObject& request, const char* key, double fallback) {
  const QJsonValue v = request.value(QLatin1String(key));
  return v.isDouble() ? v.toDouble() : fallback;
}

inline orb::BoardPoint PointOf(const QJsonValue& value) {
  // toArray() gives an empty array for a value that is no array or is missing, so the size check
  // refuses those too.
  const QJsonArray pair = value.toArray();
  if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) throw CommandError{"a point is [x, y]"};
  return {pair[0].toDouble(), pair[1].toDouble()};
}

inline std::vector<orb::BoardPoint> PointsOf(const QJsonObject& request) {
  const QJsonValue value = request.value(QLatin1String("points"));
  // The list returned is never empty; pencil() relies on that when it divides the points into
  // pieces.
  if (!value.isArray() || value.toArray().isEmpty()) throw CommandError{"\"points\" is a list of [x, y]"};
  std::vector<orb::BoardPoint> points;
  for (const QJsonValue& p : value.toArray()) points.push_back(PointOf(p));
  return points;
}

// "transform": [a, b, c, d, tx, ty]; the identity when absent.
inline orb::Affine TransformOf(const QJsonObject& request) {
  const QJsonValue value = request.value(QLatin1String("transform"));
  // An explicit null counts as absent. Anything else has to be six numbers, so a wrong transform
  // is refused and not silently replaced by the identity.
  if (value.isUndefined() || value.isNull()) return orb::Affine::Identity();
  const QJsonArray six = value.toArray();
  if (six.size() != 6) throw CommandError{"a transform is [a, b, c, d, tx, ty]"};
  double v[6];
  for (int i = 0; i < 6; ++i) {
    if (!six[i].isDouble()) throw CommandError{"a transform is [a, b, c, d, tx, ty]"};
    v[i] = six[i].toDouble();
  }
  return orb::Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// ---- the generated picture

// A 300 x 200 picture that is the same in every peer: four colour fields,
// a diagonal and a ring.
inline QImage PeerPicture(int width = 300, int height = 200) {
  QImage image(width, height, QImage::Format_ARGB32);
  // The fill is also the fourth field: the three rectangles below leave the lower right quarter in
  // this colour.
  image.fill(QColor(0xF0, 0xF0, 0xE0));
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height / 2, QColor(0xD0, 0x30, 0x30));
  // The right half takes what the left half leaves, so an odd size has no gap: a width of 301
  // gives 150 and 151. The height is divided the same way.
  p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0x30, 0xA0, 0x40));
  p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(0x30, 0x50, 0xD0));
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 6));
  p.drawLine(0, 0, width - 1, height - 1);
  p.setBrush(Qt::NoBrush);
  // The radii are a quarter of the height in both directions, so the ring stays round for any
  // width. At 300 x 200 it is centred on (150, 100) with radius 50.
  p.drawEllipse(QPoint(width / 2, height / 2), height / 4, height / 4);
  // The painter has to let go of the image before the image is handed out.
  p.end();
  return image;
}

// Writes bytes to a new file at path (its folder must exist); an existing
// file is replaced, a link is not followed.
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  // The mode counts only when this call creates the file. An existing file is emptied in place and
  // keeps its own mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // A short write is normal, so done moves on by what was taken and the next round writes the
    // remainder. Empty input skips the loop and leaves an empty file.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

// Gives 64 lower-case hex digits. The bytes are viewed in place, not copied, and the view is used
// only during the call.
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
      QCryptographicHash::Sha256);
  return digest.toHex().toStdString();
}

// ---- the board session

class PeerBoard {
 public:
  // The frame of a board whose record gives no size.
  static constexpr double kDefaultFrameWidth = 1080;
  static constexpr double kDefaultFrameHeight = 680;
  static constexpr int32_t kDcsConfTypeMcc = 1;
  static constexpr int32_t kDcsConfModeAuto = 2;
  static constexpr uint32_t kDcsQuitDataOnly = 1;
  static constexpr uint32_t kDcsErrConfExists = 25601;

  // `meeting`: the data conference's number (the demo's meeting).
  PeerBoard(QObject* thread, std::string meeting) : thread_(thread), meeting_(std::move(meeting)) {
    // One image store serves every container, including the temporary one that render() makes, so
    // they all resolve pictures from the same place.
    images_ = std::make_shared<wb::QtBoardImages>();
    // The model and this class share the forwarders: the model gets them here, while join, grant,
    // quit and release send their requests through them directly.
    forwarders_ = orb::makeCtrlDcsForwarders();
    model_ = orb::DataMeetingModel::create({forwarders_, nullptr, nullptr});
    // The callbacks are in place before the conference is observed, because a successful result
    // makes joined() start the model, whose reports come through them.
    setCallbacks();
    observeConference();
  }

  ~PeerBoard() {
    // With the last owner gone, the weak pointers held by queued calls no longer lock, and those
    // calls do nothing when their turn comes. They run on the thread that destroys the board, so
    // none of them can be halfway through here.
    alive_.reset();
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }

  // The callbacks and observers capture this. A copy would not be reached by them, and its
  // destructor would not detach those of the first object.
  PeerBoard(const PeerBoard&) = delete;
  PeerBoard& operator=(const PeerBoard&) = delete;

  orb::DataMeetingModel& model() { return *model_; }

  // One command; fills the reply (its "ok" set true before). Throws
  // CommandError for a refused one.
  void handle(const std::string& cmd, const QJsonObject& request, QJsonObject* reply) {
    // An accepted command is not yet a finished one: the requests to the conference service drop
    // their return values, and their outcome arrives later as event lines. The drawing branches
    // first ask for a current board and read their arguments, so a refusal leaves the model as it
    // was.
    orb::DataMeetingModel& m = *model_;
    if (cmd == "join") {
      join(request);
    } else if (cmd == "quit") {
      char number[65];
      SetField(number, meeting_);
      (void)forwarders_->DCSQuitConfReq(number, kDcsQuitDataOnly);
      // The boards go at once, without waiting for the dcsQuitConf event. A release, by contrast,
      // leaves them in place.
      leaveBoards();
    } else if (cmd == "release") {
      char number[65];
      SetField(number, meeting_);
      (void)forwarders_->DCSReleaseConfReq(number);
    } else if (cmd == "grant") {
      grant(request);
    } else if (cmd == "apply") {
      m.dcsApplyOperate();
    } else if (cmd == "newBoard") {
      m.newBoard();
    } else if (cmd == "deleteBoard") {
      // A missing index means 0, so this command without one addresses the board at index 0. The
      // same holds for switchBoard.
      m.deleteBoardByIndex(static_cast<uint64_t>(NumberOf(request, "index", 0)));
    } else if (cmd == "deleteAllBoard") {
      m.deleteAllBoard();
    } else if (cmd == "switchBoard") {
      m.switchBoardByIndex(static_cast<uint64_t>(NumberOf(request, "index", 0)));
    } else if (cmd == "line" || cmd == "circle" || cmd == "rectangle" || cmd == "rectangleErase") {
      needBoard();
      const orb::BoardPoint begin = PointOf(request.value(QLatin1String("begin")));
      const orb::BoardPoint end = PointOf(request.value(QLatin1String("end")));
      const orb::Affine t = TransformOf(request);
      if (cmd == "line") m.lineOperate(begin, end, t);
      if (cmd == "circle") m.circleOperate(begin, end, t);
      if (cmd == "rectangle") m.rectangleOperate(begin, end, t);
      if (cmd == "rectangleErase") m.rectangleEraseOperate(begin, end, t);
    } else if (cmd == "pencil") {
      pencil(request, reply);
    } else if (cmd == "colorPen") {
      needBoard();
      const std::vector<orb::BoardPoint> points = PointsOf(request);
      m.colorPenOperate(points);
    } else if (cmd == "regionErase") {
      needBoard();
      const std::vector<orb::BoardPoint> points = PointsOf(request);
      m.regionEraseOperate(points, NumberOf(request, "width", 20), NumberOf(request, "height", 20),
                           TransformOf(request), {}, {});
    } else if (cmd == "fullScreen") {
      needBoard();
      m.fullScreenOperate(TransformOf(request));
    } else if (cmd == "dragPicture") {
      needBoard();
      m.dragPictureOperate(request.value(QLatin1String("entity")).toString().toStdString(), TransformOf(request));
    } else if (cmd == "deletePicture") {
      needBoard();
      m.deletePictureOperate(request.value(QLatin1String("entity")).toString().toStdString());
    } else if (cmd == "clear") {
      needBoard();
      m.clearScreenOperate();
    } else if (cmd == "undo") {
      needBoard();
      (*reply)["canUndo"] = m.judgeCanUndoOperate();
      // canUndo was read before this call and so tells the state the undo met. The undo is passed
      // on even when it is false.
      m.undoOperate();
    } else if (cmd == "redo") {
      needBoard();
      m.redoOperate();
    } else if (cmd == "lineWidth") {
      m.setLineWidth(static_cast<uint32_t>(NumberOf(request, "width", 2)));
    } else if (cmd == "lineColor") {
      // JSON numbers are doubles, which hold every 32-bit value exactly, so no colour is rounded
      // on its way here.
      m.setLineColor(static_cast<uint32_t>(NumberOf(request, "argb", 0xFFFFFFFFu)));
    } else if (cmd == "picture") {
      needBoard();
      const int w = static_cast<int>(NumberOf(request, "pixelWidth", 300));
      const int h = static_cast<int>(NumberOf(request, "pixelHeight", 200));
      // Both sides are bounded before the image is allocated; at the upper limit its four bytes a
      // pixel make 64 MiB.
      if (w < 1 || h < 1 || w > 4096 || h > 4096) throw CommandError{"a picture of 1 to 4096 pixels a side"};
      const std::vector<uint8_t> png = wb::BoardSurface::encodePng(PeerPicture(w, h));
      const orb::BoardPoint at{NumberOf(request, "x", 100), NumberOf(request, "y", 80)};
      // The size on the board is separate from the pixel size and each side falls back alone: 600
      // x 400 pixels with only "width": 150 is inserted 150 wide and 400 high.
      m.insertPictureOperate(png, at, NumberOf(request, "width", w), NumberOf(request, "height", h));
      (*reply)["bytes"] = static_cast<qint64>(png.size());
    } else if (cmd == "redraw") {
      // The tab's container drawn again from the stored page, as the
      // board's refresh does.
      std::string tab = request.value(QLatin1String("tab")).toString().toStdString();
      if (tab.empty()) tab = currentTab_;
      const std::optional<orb::OperationList> ops = model_->getCurrentPageOperationArrayByTabId(tab);
      if (!ops) throw CommandError{"the tab is not in the store"};
      // view() makes the container if the tab has none yet, so a stored page can be drawn before
      // any event has created one.
      drawn_.drawAnew(view(tab), tab, *ops);
      (*reply)["ops"] = static_cast<qint64>(ops->size());
    } else if (cmd == "clearChoice") {
      // As a click beside the chosen picture: the outline goes.
      std::string tab = request.value(QLatin1String("tab")).toString().toStdString();
      if (tab.empty()) tab = currentTab_;
      // Uses find() and not view(): a tab without a container has nothing chosen, and asking must
      // not create one.
      const auto it = views_.find(tab);
      if (it == views_.end()) throw CommandError{"no container for that tab"};
      it->second->clearChosenOperation();
    } else if (cmd == "render") {
      render(request, reply);
    } else if (cmd == "state") {
      state(reply);
    } else if (cmd == "ops") {
      storedOperations(request, reply);
    } else {
      throw CommandError{"unknown command \"" + cmd + "\""};
    }
  }

 private:
  // ---- the conference

  void join(const QJsonObject& request) {
    // Without a usable "meeting" the number given to the constructor, or by an earlier join, stays
    // in force.
    const QJsonValue given = request.value(QLatin1String("meeting"));
    if (given.isString() && !given.toString().isEmpty()) meeting_ = given.toString().toStdString();
    if (meeting_.empty() || meeting_.find_first_not_of("0123456789") != std::string::npos) {
      throw CommandError{"the meeting is no number"};
    }
    // The ongoing meeting the model reads, as the meeting models leave it.
    const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
    meeting->setE164(meeting_);
    meeting->setName(meeting_);
    meeting->setMemberNumberType(0);
    auto create = std::make_unique<TDCSCreateConf_Api>();
    // Only three fields are set below; all others go out as zero. The zeroing also clears the tail
    // of the text field that SetField leaves alone.
    std::memset(create.get(), 0, sizeof *create);
    create->emConftype = kDcsConfTypeMcc;
    SetField(create->achConfe164, meeting_);
    create->emConfmode = kDcsConfModeAuto;
    (void)forwarders_->DCSCreateConfReq(create.get());
  }

  // Operator rights for the user of "e164" (default: this peer's user).
  void grant(const QJsonObject& request) {
    std::string who = request.value(QLatin1String("e164")).toString().toStdString();
    // userE164() is empty when there is no login information, so the check that follows refuses a
    // grant without "e164" in that case.
    if (who.empty()) who = userE164();
    if (who.empty() || who.find_first_not_of("0123456789") != std::string::npos) {
      throw CommandError{"\"e164\" is no number"};
    }
    auto oper = std::make_unique<TDCSOperator_Api>();
    std::memset(oper.get(), 0, sizeof *oper);
    SetField(oper->achConfe164, meeting_);
    // The count has to match the entries filled: one user, in slot 0.
    oper->dwUserlistNum = 1;
    SetField(oper->atUserlist[0].achE164, who);
    oper->atUserlist[0].bIsoper = 1;
    (void)forwarders_->DCSAddOperatorReq(oper.get());
  }

  // The model's end of the conference (as the view closes it).
  void leaveBoards() {
    // The four go together. A container, a drawing record or a tab name left behind would refer to
    // a board that the model no longer has.
    model_->clearModel();
    views_.clear();
    drawn_.forgetAll();
    currentTab_.clear();
  }

  void observeConference() {
    auto& center = mtc::platform::NotificationCenter::defaultCenter();
    // The observers hold only a weak pointer. A strong one would keep the token alive after the
    // board is gone, and the check in OnThread would then always pass.
    std::weak_ptr<char> alive = alive_;
    // The conference's results, printed as they come.
    center.addObserver(this, "8032", [thread = thread_, alive](const mtc::platform::Notification& note) {
      // The record is read during the notification and only the finished JSON line is queued, so
      // the later call does not depend on note. A record that cannot be read is reported as
      // success false with error 0.
      const auto r = orb::apirecords::readLargeRecord<TDCSResult_Api>(note, "TDCSResult_Api");
      QJsonObject line{{"event", "dcsLogin"},
                       {"success", r && r->bSuccess != 0},
                       {"error", static_cast<qint64>(r ? r->dwErrorcode : 0)}};
      OnThread(thread, alive, [line] { PrintLine(line); });
    });
    center.addObserver(this, "8034", [this, thread = thread_, alive](const mtc::platform::Notification& note) {
      // The fields are copied out as plain values here; the record itself does not travel to the
      // peer's thread.
      const auto r = orb::apirecords::readLargeRecord<TDCSCreateConfResult_Api>(note, "TDCSCreateConfResult_Api");
      const bool success = r && r->bSuccess != 0;
      const bool creator = r && r->bBcreator != 0;
      const uint32_t error = r ? r->dwErrorcode : 0;
      const std::string number = r ? FieldText(r->achConfe164, sizeof r->achConfe164) : std::string();
      OnThread(thread, alive, [this, success, creator, error, number] { joined(success, creator, error, number); });
    });
    // These three results share one record type and differ only in the event name. Each observer
    // owns its name as a string, since it outlives the loop.
    for (const auto& [name, what] : std::vector<std::pair<const char*, const char*>>{
             {"8038", "dcsQuitConf"}, {"8039", "dcsReleaseConf"}, {"8043", "dcsAddOperator"}}) {
      const std::string event = what;
      center.addObserver(this, name, [thread = thread_, alive, event](const mtc::platform::Notification& note) {
        const auto r = orb::apirecords::readLargeRecord<TDCSResult_Api>(note, "TDCSResult_Api");
        QJsonObject line{{"event", Q(event)},
                         {"success", r && r->bSuccess != 0},
                         {"error", static_cast<qint64>(r ? r->dwErrorcode : 0)}};
        OnThread(thread, alive, [line] { PrintLine(line); });
      });
    }
  }

  void joined(bool success, bool creator, uint32_t error, const std::string& number) {
    const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
    // The three meeting values are set before the model starts, so they are in place when it binds
    // to the meeting. After a failed result neither is touched, but the line is printed all the
    // same, with its error.
    if (success) {
      meeting->setIsDataMeetingJoined(true);
      meeting->setDcsMode(kDcsConfModeAuto);
      meeting->setIsDataMeetingCreator(creator);
      // The board view opens: the model binds to the meeting and asks for its boards.
      model_->initMeetingModel();
    }
    PrintLine(QJsonObject{{"event", "dcsCreateConf"},
                          {"success", success},
                          {"creator", creator},
                          {"error", static_cast<qint64>(error)},
                          {"meeting", Q(number)}});
  }

  // ---- the model's callbacks

  // Runs f on the peer's thread while the board lives. Called on the
  // adapter's queues: it reads nothing of the board there (f runs only
  // after the liveness check, on the thread that destroys the board).
  template <class F>
  static void OnThread(QObject* thread, const std::weak_ptr<char>& alive, F&& f) {
    // The connection is queued, so f never runs inside the caller, even if that is the peer's own
    // thread. Calls queued one after another run in that order, which keeps the event lines in the
    // order of the callbacks.
    QMetaObject::invokeMethod(
        thread,
        [alive, f = std::forward<F>(f)]() mutable {
          // The check and f run in one go on the thread that destroys the board, so the board
          // cannot vanish between them.
          if (alive.lock() != nullptr) f();
        },
        Qt::QueuedConnection);
  }

  void setCallbacks() {
    orb::DataMeetingModel& m = *model_;
    std::weak_ptr<char> alive = alive_;
    m.dataOperateBlock = [this, thread = thread_, alive](orb::OperationPtr op) {
      // A null operation is dropped without a line. For a tab with no container yet, view() makes
      // one of the default size, as no board record is at hand here.
      OnThread(thread, alive, [this, op] {
        if (!op) return;
        drawn_.drawLive(view(op->tabId), op->tabId, op);
        QJsonObject line{{"event", "dataOperate"},
                         {"tab", Q(op->tabId)},
                         {"type", op->operateType},
                         {"self", op->isSelfOperated},
                         {"seq", static_cast<qint64>(op->msgSequence)}};
        // Only line, curve and image operations carry an entity id; for others the key is left out
        // and not sent empty.
        if (const std::string id = EntityOf(op); !id.empty()) line["entity"] = Q(id);
        if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(op)) {
          line["finished"] = curve->isFinished;
          line["points"] = static_cast<qint64>(curve->pointsArray.size());
        }
        if (const auto* image = orb::OperationAs<orb::ImageOperateData>(op)) line["file"] = Q(image->imageName);
        PrintLine(line);
      });
    };
    // The page as it is now, on the model's queue: read later on the peer's
    // thread it could hold records whose own dataOperate comes after.
    orb::DataMeetingModel* model = model_.get();
    // The model pointer is raw because the model itself holds this callback: a shared pointer in
    // it would form a cycle and the model would never be freed.
    m.boardOperationsUpdateBlock = [this, model, thread = thread_, alive](bool full) {
      const orb::BoardPtr board = model->currentBoardData();
      std::string tab = board ? board->tabId : std::string();
      orb::OperationList ops = model->currentPageOperationArray();
      OnThread(thread, alive, [this, full, tab = std::move(tab), ops = std::move(ops)] {
        // A full update redraws the container from the list taken above. A partial one only
        // refreshes it, since the drawings themselves come by dataOperate; "ops" still gives the
        // length of the whole page.
        if (!tab.empty() && full) drawn_.drawAnew(view(tab), tab, ops);
        if (!tab.empty() && !full) view(tab).updateBoardView();
        PrintLine(QJsonObject{{"event", "boardOperationsUpdate"},
                              {"full", full},
                              {"tab", Q(tab)},
                              {"ops", static_cast<qint64>(ops.size())}});
      });
    };
    m.currentBoardInfoUpdateBlock = [this, thread = thread_, alive](orb::BoardPtr board) {
      OnThread(thread, alive, [this, board] {
        // Set even when there is no board: it becomes empty, and commands that default to the
        // current tab then have none.
        currentTab_ = board ? board->tabId : std::string();
        QJsonObject line{{"event", "currentBoardInfoUpdate"}, {"tab", Q(currentTab_)}};
        if (board) {
          // The board is drawn anew with the next full update (or after its download).
          view(board->tabId, board.get()).clearBoardView();
          // The container has just been emptied, so the note of what it held goes as well; if
          // kept, it would describe drawings that are no longer there.
          drawn_.forget(board->tabId);
          line["name"] = Q(board->name);
          line["undo"] = board->maxUndoCount;
          line["redo"] = board->maxRedoCount;
        }
        PrintLine(line);
      });
    };
    m.downloadingImageBlock = [thread = thread_, alive] {
      OnThread(thread, alive, [] { PrintLine(QJsonObject{{"event", "downloadingImage"}}); });
    };
    m.downloadFileFailedBlock = [thread = thread_, alive] {
      OnThread(thread, alive, [] { PrintLine(QJsonObject{{"event", "downloadFileFailed"}}); });
    };
    m.boardsArrayUpdateBlock = [this, thread = thread_, alive](bool all, bool added, const std::string& tab) {
      OnThread(thread, alive, [this, all, added, tab] {
        // Read when the queued call runs, not when the callback came. If two changes follow each
        // other quickly, both lines may give the count after the second.
        const orb::BoardList boards = model_->boardsArray();
        // Both flags false mean a removal: of every board when tab is empty, else of that one. In
        // the other cases no container is taken away.
        if (!all && !added) {
          if (tab.empty()) {
            views_.clear();
            drawn_.forgetAll();
          } else {
            views_.erase(tab);
            drawn_.forget(tab);
          }
        }
        for (const orb::BoardPtr& b : boards) {
          // Passing the board gives a new container its real size. Containers that exist already
          // are left as they are.
          if (b) (void)view(b->tabId, b.get());
        }
        PrintLine(QJsonObject{{"event", "boardsArrayUpdate"},
                              {"all", all},
                              {"added", added},
                              {"tab", Q(tab)},
                              {"count", static_cast<qint64>(boards.size())}});
      });
    };
    m.applyOperationResultBlock = [thread = thread_, alive](int code) {
      OnThread(thread, alive, [code] { PrintLine(QJsonObject{{"event", "applyOperationResult"}, {"code", code}}); });
    };
    m.switchBoardSaveImageBlock = [thread = thread_, alive](const std::string& tab) {
      OnThread(thread, alive, [tab] { PrintLine(QJsonObject{{"event", "switchBoardSaveImage"}, {"tab", Q(tab)}}); });
    };
    m.dcsOperatorStateChagedBlock = [thread = thread_, alive](const std::string& e164, bool isOperator) {
      OnThread(thread, alive, [e164, isOperator] {
        PrintLine(QJsonObject{{"event", "dcsOperatorStateChaged"}, {"e164", Q(e164)}, {"isOperator", isOperator}});
      });
    };
    m.downloadElementOperFinishBlock = [this, model, thread = thread_, alive](const std::string& tab) {
      // Read on the callback's queue, so the list is the page at the moment of the event. With no
      // stored page the line reports 0 operations and nothing is drawn.
      std::optional<orb::OperationList> ops = model->getCurrentPageOperationArrayByTabId(tab);
      OnThread(thread, alive, [this, tab, ops = std::move(ops)] {
        // A board that is not shown gets its drawings here; the current
        // one has had its full update already.
        if (ops && tab != currentTab_) drawn_.drawAnew(view(tab), tab, *ops);
        PrintLine(QJsonObject{{"event", "downloadElementOperFinish"},
                              {"tab", Q(tab)},
                              {"ops", static_cast<qint64>(ops ? ops->size() : 0)}});
      });
    };
  }

  static std::string EntityOf(const orb::OperationPtr& op) {
    if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) return line->entityId;
    if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(op)) return curve->entityId;
    if (const auto* image = orb::OperationAs<orb::ImageOperateData>(op)) return image->entityId;
    return {};
  }

  // ---- the containers

  // The tab's container, made on first use with the board's size.
  wb::WhiteBoardView& view(const std::string& tab, const orb::BoardInfoData* board = nullptr) {
    // The reference returned stays valid while other tabs are added, because each container has
    // its own allocation. It ends when the tab is erased or the map is cleared, so it must not be
    // kept across events.
    auto it = views_.find(tab);
    if (it == views_.end()) {
      auto v = std::make_unique<wb::WhiteBoardView>(images_);
      // Both sides have to be positive, or both defaults apply: a board of 1920 x 0 gets 1080 x
      // 680. The size is set only on creation; a later call with a board record does not change
      // it.
      const bool sized = board != nullptr && board->width > 0 && board->height > 0;
      v->setFrameSize({sized ? static_cast<double>(board->width) : kDefaultFrameWidth,
                       sized ? static_cast<double>(board->height) : kDefaultFrameHeight});
      it = views_.emplace(tab, std::move(v)).first;
    }
    return *it->second;
  }

  void needBoard() const {
    // Asks the model and not currentTab_, which follows only once the queued update has run and
    // may lag behind.
    if (!model_->currentBoardData()) throw CommandError{"no current board"};
  }

  static std::string userE164() {
    const auto info = orb::OrbModel::getLoginUserInfoFromAps();
    if (!info) return {};
    return FieldText(info->achE164, sizeof info->achE164);
  }

  // "render" {tab (default: the current board), width, height, path, from
  // ("live": the tab's container; "store": a fresh container drawn from the
  // model's stored page)}: the board on white as PNG, its SHA-256.
  void render(const QJsonObject& request, QJsonObject* reply) {
    std::string tab = request.value(QLatin1String("tab")).toString().toStdString();
    if (tab.empty()) tab = currentTab_;
    if (tab.empty()) throw CommandError{"no board to render"};
    const int width = static_cast<int>(NumberOf(request, "width", kDefaultFrameWidth));
    const int height = static_cast<int>(NumberOf(request, "height", kDefaultFrameHeight));
    if (width < 1 || height < 1 || width > 8192 || height > 8192) throw CommandError{"a render of 1 to 8192 a side"};
    const std::string path = request.value(QLatin1String("path")).toString().toStdString();
    // Any value other than "store", a missing one included, renders the live container.
    const bool fromStore = request.value(QLatin1String("from")).toString() == QLatin1String("store");
    std::vector<uint8_t> png;
    if (fromStore) {
      const std::optional<orb::OperationList> ops = model_->getCurrentPageOperationArrayByTabId(tab);
      if (!ops) throw CommandError{"the tab is not in the store"};
      // The fresh container is not entered in views_, so this render leaves the live one
      // untouched. Comparing the hashes of both kinds shows whether the live drawing agrees with
      // the store.
      wb::WhiteBoardView fresh(images_);
      const auto it = views_.find(tab);
      // Takes the live container's frame where there is one; with different frames the two renders
      // could not be compared.
      fresh.setFrameSize(it != views_.end() ? it->second->frameSize()
                                            : orb::BoardSize{kDefaultFrameWidth, kDefaultFrameHeight});
      fresh.drawOperations(*ops);
      png = wb::BoardSurface::renderPng(fresh, width, height, 1, true);
      (*reply)["ops"] = static_cast<qint64>(ops->size());
      (*reply)["frameWidth"] = fresh.frameSize().width;
      (*reply)["frameHeight"] = fresh.frameSize().height;
    } else {
      const auto it = views_.find(tab);
      if (it == views_.end()) throw CommandError{"no container for that tab"};
      png = wb::BoardSurface::renderPng(*it->second, width, height, 1, true);
      (*reply)["frameWidth"] = it->second->frameSize().width;
      (*reply)["frameHeight"] = it->second->frameSize().height;
    }
    if (png.empty()) throw CommandError{"the render gave no PNG"};
    std::string error;
    // Without a path nothing is written and the reply carries just the hash and sizes. Both are
    // taken from the PNG in memory, not from the file.
    if (!path.empty() && !WriteFileBytes(path, png, &error)) throw CommandError{error};
    (*reply)["tab"] = Q(tab);
    (*reply)["sha256"] = Q(Sha256Hex(png));
    (*reply)["bytes"] = static_cast<qint64>(png.size());
  }

  void state(QJsonObject* reply) {
    const orb::BoardList boards = model_->boardsArray();
    QJsonArray tabs;
    for (const orb::BoardPtr& b : boards) {
      if (b) tabs.append(Q(b->tabId));
    }
    (*reply)["tabs"] = tabs;
    // With no current board the reply has an empty "current" and zero undo and redo counts, so its
    // keys are the same in every state.
    const orb::BoardPtr current = model_->currentBoardData();
    (*reply)["current"] = Q(current ? current->tabId : std::string());
    (*reply)["undo"] = current ? current->maxUndoCount : 0;
    (*reply)["redo"] = current ? current->maxRedoCount : 0;
    (*reply)["ops"] = static_cast<qint64>(model_->currentPageOperationArray().size());
    (*reply)["operator"] = model_->isEnableOperate();
    (*reply)["downloading"] = model_->isDownloadElement();
    (*reply)["downloadPath"] = Q(model_->downloadPath());
    (*reply)["e164"] = Q(userE164());
  }

  // "ops" {tab?}: the stored records of the tab's page (kind, entity,
  // points of the strokes and shapes), to compare two peers' stores.
  void storedOperations(const QJsonObject& request, QJsonObject* reply) {
    std::string tab = request.value(QLatin1String("tab")).toString().toStdString();
    if (tab.empty()) tab = currentTab_;
    // An unknown tab is refused, while a known page without operations gives an empty list; a
    // comparison can tell the two apart.
    const std::optional<orb::OperationList> ops = model_->getCurrentPageOperationArrayByTabId(tab);
    if (!ops) throw CommandError{"the tab is not in the store"};
    QJsonArray list;
    for (const orb::OperationPtr& op : *ops) {
      if (!op) continue;
      QJsonObject o{{"type", op->operateType}, {"seq", static_cast<qint64>(op->msgSequence)}};
      if (const std::string id = EntityOf(op); !id.empty()) o["entity"] = Q(id);
      QJsonArray points;
      // The list belongs to one operation and is made anew in each round. Kinds that add nothing,
      // such as images, get no "points" key at all.
      auto add = [&points](orb::BoardPoint p) { points.append(QJsonArray{p.x, p.y}); };
      if (const auto* curve = orb::OperationAs<orb::CurveOperateData>(op)) {
        for (size_t i = 0; i < curve->pointsArray.size(); ++i) add(curve->pointsArray.data()[i]);
        o["width"] = static_cast<qint64>(curve->lineWidth);
        o["color"] = static_cast<qint64>(curve->color);
        o["finished"] = curve->isFinished;
      } else if (const auto* line = orb::OperationAs<orb::LineOperateData>(op)) {
        add(line->beginPoint);
        add(line->endPoint);
        o["width"] = static_cast<qint64>(line->lineWidth);
        o["color"] = static_cast<qint64>(line->color);
      }
      if (!points.isEmpty()) o["points"] = points;
      list.append(o);
    }
    (*reply)["tab"] = Q(tab);
    (*reply)["ops"] = list;
  }

  // The pencil stroke of "points" sent in "pieces" pieces (default 1) under
  // one entity id ("entity", default a new one), the last one finished
  // (unless "finished" is false).
  void pencil(const QJsonObject& request, QJsonObject* reply) {
    needBoard();
    const std::vector<orb::BoardPoint> points = PointsOf(request);
    const int pieces = static_cast<int>(NumberOf(request, "pieces", 1));
    // With no more pieces than points, each piece below gets at least one point.
    if (pieces < 1 || static_cast<size_t>(pieces) > points.size()) throw CommandError{"1 to the point count pieces"};
    std::string id = request.value(QLatin1String("entity")).toString().toStdString();
    if (id.empty()) id = orb::NewUuidText();
    // With "finished" false the stroke stays open, and a later command with the same "entity" can
    // send more pieces under that id.
    const bool finishLast = request.value(QLatin1String("finished")).toBool(true);
    const orb::Affine t = TransformOf(request);
    size_t from = 0;
    for (int i = 0; i < pieces; ++i) {
      // The bound is computed from the start each time, so rounding does not add up: 10 points in
      // 3 pieces end at 3, 6 and 10, giving 3, 3 and 4 points. The last bound is always the full
      // count, and neighbouring pieces share no point.
      const size_t to = points.size() * static_cast<size_t>(i + 1) / static_cast<size_t>(pieces);
      const std::span<const orb::BoardPoint> piece(points.data() + from, to - from);
      model_->pencilOperate(piece, t, id, i + 1 == pieces && finishLast);
      from = to;
    }
    (*reply)["entity"] = Q(id);
  }

  // Not owned. It receives the queued calls, so it has to outlive everything that may still call
  // back.
  QObject* thread_;
  std::string meeting_;
  // Its content means nothing; only its lifetime counts. The board is the one lasting owner, and
  // everything queued holds a weak pointer to it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::shared_ptr<wb::QtBoardImages> images_;
  std::shared_ptr<orb::DcsForwarders> forwarders_;
  std::shared_ptr<orb::DataMeetingModel> model_;
  std::map<std::string, std::unique_ptr<wb::WhiteBoardView>> views_;
  wb::DrawnPages drawn_;  // what the containers' full drawings held
  // Follows the currentBoardInfoUpdate events and is the default for commands that name no tab.
  // Empty when there is no current board.
  std::string currentTab_;
};

}  // namespace wbpeer
