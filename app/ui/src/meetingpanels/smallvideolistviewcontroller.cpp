/*
 * Builds the column of small meeting videos and turns clicks and wheel turns on it into calls on
 * the meeting view. A reload takes one path: readState snapshots the model, the meetingpresenters
 * functions decide the row count and each row's source, and fillRow puts streams, marks, captions
 * and pictures into reused SmallVideoTableCell rows. The page, the 64 kbit/s flag and the
 * local-stream flag are only stored by their setters and take effect at a later fill, so they have
 * to be set before the reload that should show them. User actions go out through delegate_ and are
 * dropped while it is null.
 */
#include "meetingpanels/smallvideolistviewcontroller.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "base/uitimer.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpresenters/pagingpresenter.h"
#include "meetingpresenters/videolistpresenter.h"
#include "orb/logindata.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "video/staticpicture.h"

namespace orbui {

namespace smallvideolist_local {

// With all the bars visible the fixed heights add up to 28 + 24 + 2 × 28 = 108 pixels; the scroll
// view has the layout's only stretch and gets whatever is left.
constexpr int kPageAreaHeight = 28;
constexpr int kTopViewHeight = 28;
constexpr int kSpeakerViewHeight = 24;

void listLog(const QString& text) { meetingLog(text); }

// Sets Button as well as Window so that one helper serves the push button and the plain widgets. A
// colour with alpha 0 switches the automatic background off, which lets the parent show through.
void fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Button, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(colour.alpha() != 0);
}

// A chevron pointing up or down (the page arrows), or a cross (hide).
QIcon drawnIcon(int kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 200, 200), 1.6));
  if (kind == 0) {
    p.drawLine(QPointF(3, 11), QPointF(8, 5));
    p.drawLine(QPointF(8, 5), QPointF(13, 11));
  } else if (kind == 1) {
    p.drawLine(QPointF(3, 5), QPointF(8, 11));
    p.drawLine(QPointF(8, 11), QPointF(13, 5));
  } else {
    // Any kind other than 0 and 1 ends here and gives a single horizontal bar; the hide button
    // passes 2.
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
  }
  return QIcon(pixmap);
}

QPushButton* flatButton(QWidget* parent, const char* name, const QString& accessibleName, int icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFlat(true);
  // Tab reaches it (a click leaves the keyboard where it is); the meeting
  // window's Return presses it.
  button->setFocusPolicy(Qt::TabFocus);
  button->setAccessibleName(accessibleName);
  button->setIcon(drawnIcon(icon));
  return button;
}

// One handler for the whole process, created at the first call and shared by all lists. It may be
// empty, so a caller has to test it before calling it.
std::function<void()>& keepCameraHandler() {
  static std::function<void()> handler;
  return handler;
}

// Takes the first name found: the stream's own, then the logged-in user's contact name, then the
// login's user name. The result is empty when there is none of these; a null stream just skips the
// first step.
QString localName(const orb::RtcStreamData* stream) {
  if (stream != nullptr && !stream->nameText().empty()) return QString::fromStdString(stream->nameText());
  const std::shared_ptr<const orb::ContactData> user = orb::OrbModel::getLoginUserContactData();
  if (user && user->name && !user->name->empty()) return QString::fromStdString(*user->name);
  const std::shared_ptr<const orb::LoginData> login = orb::OrbModel::getLoginData();
  return login ? QString::fromStdString(login->userName()) : QString();
}

}  // namespace smallvideolist_local

// ---------------------------------------------------------------- the scroll view

MySmallViewListScrollView::MySmallViewListScrollView(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("mySmallViewListScroll"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The table keeps the size reloadData gives it. If this were true, the scroll area would resize
  // the table itself to fit the viewport.
  setWidgetResizable(false);
}

void MySmallViewListScrollView::wheelEvent(QWheelEvent* event) {
  QScrollArea::wheelEvent(event);
  // The delegate is told before the event travels on to the parent, so its wheelPassedOn_ is
  // already set when the same event reaches the list's own wheelEvent.
  if (delegate != nullptr) delegate->smallViewListScrollView(this, event);
  // On to the list itself (which knows it was passed on already).
  event->ignore();
}

// ---------------------------------------------------------------- the view

SmallVideoListViewController::SmallVideoListViewController() : MeetingPanel() {
  using smallvideolist_local::fill;
  using smallvideolist_local::flatButton;
  // The style sheet in isShowListViewBorderColor selects the widget by this name; changing one
  // without the other loses the border.
  setObjectName(QStringLiteral("SmallVideoListViewController"));
  // Needed for the style sheet border: a plain QWidget subclass does not paint one without this
  // attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  topView = new QWidget(this);
  topView->setObjectName(QStringLiteral("topView"));
  topView->setFixedHeight(smallvideolist_local::kTopViewHeight);
  auto* topLayout = new QHBoxLayout(topView);
  topLayout->setContentsMargins(4, 0, 4, 0);
  topLayout->addStretch(1);
  hideTableViewButton = flatButton(topView, "hideTableViewButton", QStringLiteral("隐藏"), 2);
  hideButton = hideTableViewButton;
  topLayout->addWidget(hideTableViewButton);

  speakerView = new QWidget(this);
  speakerView->setObjectName(QStringLiteral("speakerView"));
  speakerView->setFixedHeight(smallvideolist_local::kSpeakerViewHeight);
  auto* speakerLayout = new QHBoxLayout(speakerView);
  speakerLayout->setContentsMargins(6, 0, 6, 0);
  speakerLabel = makeTextLabel(QStringLiteral("当前发言: "), speakerView);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
  QPalette white = speakerLabel->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  speakerLabel->setPalette(white);
  speakerLayout->addWidget(speakerLabel);

  topPageControlView = new QWidget(this);
  topPageControlView->setObjectName(QStringLiteral("topPageControlView"));
  topPageControlView->setFixedHeight(smallvideolist_local::kPageAreaHeight);
  auto* topPageLayout = new QHBoxLayout(topPageControlView);
  topPageLayout->setContentsMargins(0, 0, 0, 0);
  topPageControlButton = flatButton(topPageControlView, "topPageControlButton", QStringLiteral("向上翻页"), 0);
  setNamedImage(topPageControlButton, QStringLiteral("向上翻页-normal"));
  topPageLayout->addWidget(topPageControlButton, 0, Qt::AlignCenter);

  mySmallViewListScroll = new MySmallViewListScrollView(this);
  mySmallViewListScroll->delegate = this;
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  // Its height starts at 0 and grows with the first reloadData.
  smallVideoTableView = new QWidget();
  smallVideoTableView->setObjectName(QStringLiteral("smallVideoTableView"));
  smallVideoTableView->resize(meetingpresenters::kVideoListWidth, 0);
  mySmallViewListScroll->setWidget(smallVideoTableView);

  bottomPageControlView = new QWidget(this);
  bottomPageControlView->setObjectName(QStringLiteral("bottomPageControlView"));
  bottomPageControlView->setFixedHeight(smallvideolist_local::kPageAreaHeight);
  auto* bottomPageLayout = new QHBoxLayout(bottomPageControlView);
  bottomPageLayout->setContentsMargins(0, 0, 0, 0);
  bottomPageControlButton = flatButton(bottomPageControlView, "bottomPageControlButton", QStringLiteral("向下翻页"), 1);
  setNamedImage(bottomPageControlButton, QStringLiteral("向下翻页-normal"));
  bottomPageLayout->addWidget(bottomPageControlButton, 0, Qt::AlignCenter);

  layout->addWidget(topView);
  layout->addWidget(speakerView);
  layout->addWidget(topPageControlView);
  layout->addWidget(mySmallViewListScroll, 1);
  layout->addWidget(bottomPageControlView);

  // The bars and the table on (36, 36, 36); the page areas clear.
  // (The scroll view itself is clear: the table is only as high as its rows.)
  for (QWidget* w : {topView, static_cast<QWidget*>(hideTableViewButton), smallVideoTableView, speakerView}) {
    fill(w, QColor(36, 36, 36));
  }
  for (QWidget* w : {topPageControlView, bottomPageControlView, static_cast<QWidget*>(mySmallViewListScroll),
                     mySmallViewListScroll->viewport()}) {
    fill(w, Qt::transparent);
  }
  isDoubleClicked = false;
  smallListViewHeight = 0;

  connect(hideTableViewButton, &QPushButton::clicked, this, [this] { hideTableViewButtonClicked(); });
  connect(topPageControlButton, &QPushButton::clicked, this, [this] { topPageControlButtonClicked(); });
  connect(bottomPageControlButton, &QPushButton::clicked, this, [this] { bottomPageControlButtonClicked(); });
}

SmallVideoListViewController::~SmallVideoListViewController() = default;

void SmallVideoListViewController::setDelegate(MeetingViewController* delegate) {
  logCall("setDelegate");
  delegate_ = delegate;
}

// With a delegate set, its model is the one used, even when that is null; testModel_ counts only
// while there is no delegate. Callers have to expect null either way.
std::shared_ptr<orb::MeetingModel> SmallVideoListViewController::meetingModel() const {
  if (delegate_ != nullptr) return delegate_->meetingModel();
  return testModel_;
}

void SmallVideoListViewController::setKeepCameraInSharingViewHandler(std::function<void()> handler) {
  smallvideolist_local::keepCameraHandler() = std::move(handler);
}

// ---------------------------------------------------------------- the meeting's state

meetingpresenters::VideoListState SmallVideoListViewController::readState() const {
  // Without a model the defaults go back untouched, so page and localOnBigVideo are then not those
  // of this list either.
  meetingpresenters::VideoListState s;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return s;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  s.vmpPublish = detail->isVmpPublish();
  s.vmpModeNone = detail->isVmpModeNone();
  s.forced = detail->isForceBroadcast();
  s.sharing = detail->isSharing();
  s.audience = detail->isAudience();
  s.assistantPlaying = model->isRtcPlayAssistantStream();
  // The counts are widened to int64_t so that the presenters can compare them with signed row
  // numbers.
  s.forcedCount = static_cast<int64_t>(model->forceBroadcastRtcStreamsArray().size());
  s.playedCount = static_cast<int64_t>(model->playedRtcStreamsArray().size());
  s.memberCount = static_cast<int64_t>(model->meetingMemberArray().size());
  s.page = currentShowPage;
  s.localOnBigVideo = isChangeLocalStreamToLeftBigVideo;
  return s;
}

// ---------------------------------------------------------------- the table

int64_t SmallVideoListViewController::numberOfRowsInTableView() {
  const meetingpresenters::VideoListState s = readState();
  // The log gives the number of played streams, which need not be the row count returned: that one
  // is worked out from the whole state.
  smallvideolist_local::listLog(
      QStringLiteral("numberOfRowsInTableView count = %1").arg(QString::number(s.playedCount)));
  return meetingpresenters::videoListRowCount(s);
}

// Looks up without creating or filling. The row returned may be a hidden one that still has the
// contents of an earlier page.
SmallVideoTableCell* SmallVideoListViewController::existingRow(int64_t row) const {
  if (row < 0 || row >= static_cast<int64_t>(cells_.size())) return nullptr;
  return cells_[static_cast<size_t>(row)];
}

SmallVideoTableCell* SmallVideoListViewController::makeRow(int64_t row) {
  // Creates all missing rows up to the wanted one, since a row's place in cells_ is its row
  // number. With 2 rows present, asking for row 4 makes rows 2, 3 and 4.
  while (static_cast<int64_t>(cells_.size()) <= row) {
    const int64_t index = static_cast<int64_t>(cells_.size());
    auto* cell = new SmallVideoTableCell(smallVideoTableView);
    // The table's identifier of its rows.
    cell->setProperty("identifier", QStringLiteral("SmallVideoCell"));
    // The position is set once, from the index: row 3 starts at 3 × kVideoListRowPitch. Rows are
    // not moved later, so an entry of cells_ must not change its place.
    cell->setGeometry(0, static_cast<int>(index) * meetingpresenters::kVideoListRowPitch,
                      meetingpresenters::kVideoListWidth, heightOfRow());
    // A new row stays hidden until reloadData shows it; viewForRow alone fills a row but does not
    // make it visible.
    cell->hide();
    // The index is captured by value and stays right for the row's whole life, as rows are reused
    // in place.
    connect(cell, &SmallVideoTableCell::pressed, this, [this, index] { rowPressed(index); });
    cells_.push_back(cell);
  }
  return cells_[static_cast<size_t>(row)];
}

SmallVideoTableCell* SmallVideoListViewController::viewForRow(int64_t row) {
  if (row < 0) return nullptr;
  SmallVideoTableCell* cell = makeRow(row);
  fillRow(cell, row);
  return cell;
}

void SmallVideoListViewController::reloadData() {
  const int64_t n = numberOfRowsInTableView();
  // Remembered for reloadLocalCellState, which must not touch row 0 while the list is empty.
  shownRows_ = n;
  for (int64_t r = 0; r < n; ++r) {
    SmallVideoTableCell* cell = viewForRow(r);
    cell->show();
  }
  // Surplus rows are hidden and kept for reuse. Going from 5 rows to 3 fills and shows rows 0 to 2
  // and hides rows 3 and 4, whose contents stay until they are filled again.
  for (size_t r = static_cast<size_t>(n); r < cells_.size(); ++r) cells_[r]->hide();
  smallVideoTableView->resize(meetingpresenters::kVideoListWidth,
                              static_cast<int>(n) * meetingpresenters::kVideoListRowPitch);
}

void SmallVideoListViewController::fillRow(SmallVideoTableCell* cell, int64_t row) {
  using meetingpresenters::VideoListSource;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  // Without a model the row keeps what it showed before.
  if (!model) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  const meetingpresenters::VideoListState s = readState();
  // 2. The mark is hidden while the row is filled.
  cell->logoImageView->hide();

  // 3. The stream.
  const meetingpresenters::VideoListRowStream source = meetingpresenters::videoListRowStream(
      s, row, s.compositeOn() && s.sharing && !s.forced ? model->getIndexByConfVmpData() : 0);
  // Stays null for kNone and whenever the model returns no stream for the index; the steps below
  // have to work with that.
  std::shared_ptr<orb::RtcStreamData> stream;
  bool local = false;
  switch (source.source) {
    case VideoListSource::kLocal:
      stream = model->localRtcStreamData();
      local = true;
      break;
    case VideoListSource::kPage:
      stream = model->selectPlayedRtcStreamData(static_cast<uint64_t>(source.index));
      break;
    case VideoListSource::kForced:
      stream = model->selectForceBroadCastStreamData(static_cast<uint64_t>(source.index));
      // A forced stream can be the user's own. Where the presenter asks for it, the stream's two
      // ids are compared with the local terminal's, and a match makes this a local row with the
      // local microphone and picture.
      local = source.localByIds && stream && model->isLocalTerMinalByMcuId(stream->mcuId(), stream->terminalId());
      break;
    case VideoListSource::kNone:
      break;
  }
  const std::shared_ptr<orb::RtcStreamAudioData> audio = stream ? stream->audioData() : nullptr;
  const std::shared_ptr<orb::RtcStreamVideoData> video = stream ? stream->videoData() : nullptr;

  // 4.-5. The microphone.
  bool heard = false;
  bool muted = false;
  // Kept on the row because reloadLocalCellState and the camera check in
  // reloadVideoListWithCurrentPage read it later, without filling the row again.
  cell->isShowLocalData = local;
  if (local) {
    // The local mark is decided from the number of audio devices and the meeting's mute state as
    // well as the sound, whereas a remote row looks up the member's mute state by its ids.
    const meetingpresenters::VideoListMic mic = meetingpresenters::videoListLocalMic(
        rtcDevices().audioDevicesNumber(0), detail->isMute(), audio != nullptr && audio->canBeHeard());
    heard = mic.heard;
    muted = mic.muted;
  } else {
    heard = audio != nullptr && audio->canBeHeard();
    muted = stream ? model->getMemberIsMuteByMcuId(stream->mcuId(), stream->terminalId()) : false;
    smallvideolist_local::listLog(
        QStringLiteral("data.name = %1 isMute = %2 canBeHeared = %3")
            .arg(stream ? QString::fromStdString(stream->nameText()) : QStringLiteral("(null)"),
                 QString::number(muted ? 1 : 0), QString::number(heard ? 1 : 0)));
  }
  // 6.-7.
  if (!heard) cell->clearLocalViewBorder();
  cell->setCellCanBeHeard(heard, muted, local);
  // 8. The video.
  cell->setEaglVideoView(video ? stream : nullptr, local, detail->isStaticPicture(), is64BitRate_);
  // 9.
  cell->logoImageView->setVisible(cell->logoImageViewWidthConstraint > 0);

  // 10. The caption.
  if (stream && stream->isAssistant()) {
    // An assistant stream is tested before local, so it gets this caption on a local row too. A
    // stream named A reads "A的共享".
    const QString text = QStringLiteral("%1的共享").arg(QString::fromStdString(stream->nameText()));
    // changeLogoWidth does nothing for the text already shown, so it has to run before setText.
    // The other way round the bar would keep the widths of the previous name.
    cell->changeLogoWidth(text, true);
    cell->logoNameLabel->setText(text);
    cell->logoView->show();
  } else if (!local) {
    if (!stream || (video && video->isConfVmp())) {
      // A composite picture carries its own names; a row without a stream
      // has none.
      cell->logoView->hide();
    } else {
      QString name = QString::fromStdString(stream->nameText());
      if (name.isEmpty()) {
        // Only a stream without a name of its own is looked up in the member list, by the same two
        // ids.
        name = QString::fromStdString(model->getMeetingMemberNameByMcuId(stream->mcuId(), stream->terminalId()));
      }
      cell->changeLogoWidth(name, false);
      cell->logoNameLabel->setText(name);
      cell->logoView->show();
    }
  } else {
    const QString name = smallvideolist_local::localName(stream.get());
    cell->changeLogoWidth(name, false);
    cell->logoNameLabel->setText(name);
    cell->logoView->show();
  }
  // Repeated because changeLogoWidth may have set another mark width since step 9; a width of 0
  // keeps the mark hidden.
  cell->logoImageView->setVisible(cell->logoImageViewWidthConstraint > 0);

  // 11. The picture.
  if (local) {
    // Rows are reused, so a remote stream's overlay or picture may still be there from an earlier
    // fill. Both go before the local picture is decided, and the return keeps the remote rules
    // below from bringing them back.
    cell->videoLoadingView->hide();
    cell->noStreamImageView->hide();
    cell->showStaticImageByisCameraOff(detail->isStaticPicture(), is64BitRate_, staticPicturePixmap());
    return;
  }
  meetingpresenters::VideoListRemoteFacts facts;
  // The facts are safe to collect for a row without a stream: phone, hasVideo, hasAudio and
  // hasFrame all come out false.
  facts.phone = stream && model->isPhoneTypeByRtcData(*stream);
  facts.is64BitRate = is64BitRate_;
  facts.hasVideo = video != nullptr;
  facts.hasAudio = audio != nullptr;
  // Having video data and having a frame are separate facts: a stream can have the first while no
  // picture has arrived yet.
  facts.hasFrame = video != nullptr && video->hasFrame();
  const meetingpresenters::VideoListRemoteShow show = meetingpresenters::videoListRemoteShow(facts);
  cell->showStaticImageByIsAudio(show.audio, show.phone, stream && stream->isAssistant());
  cell->showIsLoadingVideoView(show.loading);
}

// ---------------------------------------------------------------- reload, height, local row

void SmallVideoListViewController::reloadVideoListWithCurrentPage(int32_t page) {
  logCall("reloadVideoListWithCurrentPage", QString::number(page));
  // Stored before the early returns, so a reload skipped now still leaves the new page for the
  // next one.
  currentShowPage = page;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  const bool minimised = delegate_ != nullptr && delegate_->isMeetingWindowMinimize;
  // While the window is minimised, the camera is to be kept and it is not replaced by the static
  // picture, the rows are left exactly as they are.
  if (orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize() && minimised && !detail->isStaticPicture()) return;
  reloadData();
  if (detail->isSharing() && !detail->isStaticPicture()) {
    SmallVideoTableCell* first = existingRow(0);
    // A hidden or missing row 0 says nothing current about the local stream, so it is filled first
    // to bring isShowLocalData up to date. It is not shown by this.
    if (first == nullptr || first->isHidden()) first = viewForRow(0);
    if (first != nullptr && !first->isShowLocalData) {
      // During sharing with the camera in use, a first row that is not the local one means the
      // list shows no local preview there; the handler is then called, if one is set.
      const std::function<void()>& keep = smallvideolist_local::keepCameraHandler();
      if (keep) keep();
    }
  }
}

void SmallVideoListViewController::changeTableViewHeight() {
  logCall("changeTableViewHeight");
  const QRect old = geometry();
  const meetingpresenters::VideoListState s = readState();
  const int t = meetingpresenters::videoListTableHeight(s);
  // Only a new height moves the column. With an equal one the rest is skipped, including the call
  // to the meeting view; the height starts at 0, so a first result of 0 also changes nothing.
  if (t == smallListViewHeight) return;
  tableViewHeightConstraint = t;
  smallListViewHeight = t;

  meetingpresenters::VideoListPlace place = meetingpresenters::VideoListPlace::kWindow;
  const bool fullScreen = delegate_ != nullptr && delegate_->getMeetingWindowIsFullScreen();
  if (fullScreen) {
    // Full screen is tested first and wins over sharing when both hold.
    place = meetingpresenters::VideoListPlace::kFullScreen;
  } else if (s.sharing) {
    place = meetingpresenters::VideoListPlace::kSharing;
  }
  const QWidget* parent = parentWidget();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenHeight = screen != nullptr ? screen->geometry().height() : 0;
  const int parentWidth = parent != nullptr ? parent->width() : meetingpresenters::kVideoListWidth;
  const int parentHeight = parent != nullptr ? parent->height() : screenHeight;
  const meetingpresenters::VideoListFrame frame = meetingpresenters::videoListColumnFrame(
      place, t, meetingpresenters::VideoListFrame{old.x(), old.y(), old.width(), old.height()}, parentWidth,
      parentHeight, screenHeight);
  setGeometry(frame.x, frame.y, frame.width, frame.height);
  // In the window the meeting view keeps the column clear of the
  // participants column.
  if (place == meetingpresenters::VideoListPlace::kWindow && delegate_ != nullptr && parent != nullptr) {
    delegate_->refreshSmallVideoListViewFrame();
  }
}

void SmallVideoListViewController::reloadLocalCellState() {
  logCall("reloadLocalCellState");
  // An empty list stops here; otherwise viewForRow(0) below could create and fill a row that
  // nobody sees.
  if (shownRows_ < 1) return;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  SmallVideoTableCell* first = existingRow(0);
  if (first == nullptr) first = viewForRow(0);
  // The local user's microphone belongs on the local row only.
  if (first == nullptr || !first->isShowLocalData) return;
  smallvideolist_local::listLog(QStringLiteral("firstCell IsLocalCell"));
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  const bool muted = detail->isMute();
  const std::shared_ptr<orb::RtcStreamData> localStream = model->localRtcStreamData();
  const std::shared_ptr<orb::RtcStreamAudioData> audio = localStream ? localStream->audioData() : nullptr;
  // Mute wins: a muted user is not marked as heard even if the audio data still says so.
  const bool heard = muted ? false : audio != nullptr && audio->canBeHeard();
  // Updates the mark alone, leaving video, caption and picture as the last fill set them, which
  // makes it cheaper than a reload.
  first->setCellCanBeHeard(heard, muted, true);
}

void SmallVideoListViewController::changeLocaStreamToLeftBigVideo(bool toLeft) {
  logCall("changeLocaStreamToLeftBigVideo", QString::number(toLeft));
  isChangeLocalStreamToLeftBigVideo = toLeft;
}

void SmallVideoListViewController::getCurrentMeetingIs64BitRate(bool is64) {
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
  is64BitRate_ = is64;
}

void SmallVideoListViewController::isShowListViewBorderColor(bool show) {
  logCall("isShowListViewBorderColor", QString::number(show));
  showsBorder_ = show;
  setStyleSheet(show ? QStringLiteral("#SmallVideoListViewController { border: 1px solid rgba(255,255,255,0.12); }")
                     : QString());
}

void SmallVideoListViewController::clearViewController() {
  logCall("clearViewController");
  // Stops the animated marks on all rows, hidden ones included. The rows themselves stay in cells_
  // for the next meeting state.
  for (SmallVideoTableCell* cell : cells_) cell->deallocGifView();
  currentShowPage = 0;
  isChangeLocalStreamToLeftBigVideo = false;
}

// ---------------------------------------------------------------- clicks

bool SmallVideoListViewController::shouldSelectRow(int64_t row) {
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  meetingpresenters::VideoListClick click;
  click.row = row;
  click.page = currentShowPage;
  if (delegate_ != nullptr) {
    // Without a delegate these three flags keep the defaults of VideoListClick.
    click.overDisabledPageButton = !delegate_->getPageButtonIsEnable();
    click.overStyleChooser = delegate_->getIsMoseInSelectStyleView();
    click.talkKeyHeld = delegate_->getIsKeyDownState();
  }
  if (model) {
    const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
    click.viewMt = detail->isViewMt();
    click.compositeOn = detail->isVmpPublish() && !detail->isVmpModeNone();
    click.sharing = detail->isSharing();
  }
  // A refused click returns before any state changes, so a click already waiting for its delay is
  // not disturbed.
  if (!meetingpresenters::videoListClickTaken(click)) return false;
  isDoubleClicked = false;
  pendingClickRow_ = row;
  // Numbers the click so that its timer can tell whether a newer one has come. If row 1 is click 5
  // and row 3 becomes click 6 within the delay, timer 5 leaves pendingClickRow_ at 3 and timer 6
  // resets it.
  const uint64_t clickId = ++clickSerial_;
  uitimer::after(meetingpresenters::kVideoListClickDelayMs, this, [this, row, clickId] {
    if (clickId == clickSerial_) pendingClickRow_ = -1;
    // The row is passed on only after the delay, so that isDoubleClicked set in the meantime can
    // still cancel the single click.
    if (isDoubleClicked) return;
    if (delegate_ != nullptr) delegate_->changeSmallVideoToBigVideoWithRow(row);
  });
  return true;
}

void SmallVideoListViewController::rowPressed(int64_t row) {
  // The second press of a double click on the row whose click is pending
  // is not a click of its own.
  if (row == pendingClickRow_) return;
  shouldSelectRow(row);
}

// ---------------------------------------------------------------- buttons and the wheel

void SmallVideoListViewController::topPageControlButtonClicked() {
  smallvideolist_local::listLog(QStringLiteral("topPageControlButtonClicked"));
  if (delegate_ != nullptr) delegate_->topPageUpButtonClickAction();
}

void SmallVideoListViewController::bottomPageControlButtonClicked() {
  smallvideolist_local::listLog(QStringLiteral("bottomPageControlButtonClicked"));
  if (delegate_ != nullptr) delegate_->bottomPageDownButtonClickAction();
}

void SmallVideoListViewController::hideTableViewButtonClicked() {
  smallvideolist_local::listLog(QStringLiteral("hideTableViewButtonClicked"));
  if (delegate_ != nullptr) delegate_->hideSmallVideoListTableView();
}

void SmallVideoListViewController::pageByWheel(double deltaY) {
  // Positive: away from the user, the next page (not up); negative: up.
  switch (meetingpresenters::wheelDirectionOfDelta(deltaY)) {
    case meetingpresenters::WheelDirection::kNext:
      if (delegate_ != nullptr) delegate_->isScrollWheelPageUp(false);
      break;
    case meetingpresenters::WheelDirection::kPrevious:
      if (delegate_ != nullptr) delegate_->isScrollWheelPageUp(true);
      break;
    case meetingpresenters::WheelDirection::kNone:
      break;
  }
}

void SmallVideoListViewController::smallViewListScrollView(QScrollArea* /*scrollView*/, QWheelEvent* wheel) {
  // Marks the event as handled before it goes on to wheelEvent; without the mark one wheel turn
  // over the table would turn two pages.
  wheelPassedOn_ = true;
  // Cleared once the event is through, whoever took it.
  QMetaObject::invokeMethod(
      this, [this] { wheelPassedOn_ = false; }, Qt::QueuedConnection);
  pageByWheel(wheel->angleDelta().y());
}

void SmallVideoListViewController::wheelEvent(QWheelEvent* event) {
  // Accepted in both cases, so the wheel does not travel on to the widgets behind the list.
  event->accept();
  // The table's scroll view turned the page for this event already.
  if (wheelPassedOn_) {
    wheelPassedOn_ = false;
    return;
  }
  // Reached when the wheel turns over the bars or page areas, outside the table's scroll view.
  pageByWheel(event->angleDelta().y());
}

}  // namespace orbui
