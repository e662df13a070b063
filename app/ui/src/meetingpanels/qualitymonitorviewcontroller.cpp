/*
 * Shows a call's statistics in a panel: facts about the meeting, a send table, a receive table and
 * the machine's load. Batches of rows come in through updateViewWithDataArray, which files them by
 * type and, when the batch rule asks for it, calls updateStatsTableView. That method turns the
 * stored lists into row counts and heights, lays out the panel and its document, writes the
 * totals, starts a CPU measurement and reloads both tables. The lists and their "figured" flags
 * are the state these steps share. The widgets exist only after loadView, so the entry points that
 * fill them call loadViewIfNeeded first.
 */
#include "meetingpanels/qualitymonitorviewcontroller.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <charconv>
#include <map>
#include <optional>

#include "base/textlabel.h"
#include "base/uitimer.h"
#include "chat/chatimages.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/statistablecell.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace qualitymonitor_local {

namespace mp = meetingpresenters;

constexpr int kTitleHeight = 44;
constexpr int kCloseSize = 24;
constexpr int kScrollWidth = 968;
constexpr int kSectionMargin = 20;
// The document's sections around the two tables (300 in all): the meeting
// 80, the send title 30, the receive title 40, the machine 150.
constexpr int kMeetingSectionHeight = 80;
constexpr int kSendTitleHeight = 30;
constexpr int kRecvTitleHeight = 40;
constexpr int kMachineSectionHeight = 150;
constexpr int kCpuDelayMs = 1000;

const QString kCloseImage = QStringLiteral("弹框面板-关闭");
const QString kCloseHoverImage = QStringLiteral("弹框面板-关闭-hover");

// A null `name` leaves the label unnamed, for captions whose name is set right after the call.
// layoutDocument looks captions up by that name, so a caption without one would stay unplaced.
QLabel* textLabel(QWidget* parent, const char* name, const QString& text = QString(), int size = 13) {
  auto* label = makeTextLabel(text, parent);
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  label->setStyleSheet(
      QStringLiteral("color: rgb(51,51,51); font-size: %1px; background: transparent;").arg(QString::number(size)));
  return label;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Mouse moves over the title end here, so the name kept on the button spares loading the icon
// again while the picture stays the same. Property and icon have to change together: with the
// property alone, later calls would return early and the wrong picture would stay.
void setCloseImage(QPushButton* button, const QString& name) {
  if (button->property("imageName").toString() == name) return;
  button->setProperty("imageName", name);
  button->setIcon(QIcon(chatImage(name)));
}

// The CPU counters of the application's processes by process id (this
// process under 0); empty when its own cannot be read.
using AppTicks = std::map<int, meetingpresenters::ProcessTicks>;
AppTicks applicationTicks() {
  AppTicks ticks;
  const std::optional<meetingpresenters::ProcessTicks> own =
      meetingpresenters::parseProcSelfStat(qualityproc::read(qualityproc::File::kSelfStat));
  // Without the process's own counters the children's are not read either, and showMachineFigures
  // takes the empty map as "no measurement".
  if (!own) return ticks;
  ticks.emplace(0, *own);
  for (const std::string& stat : qualityproc::childStats()) {
    int pid = 0;
    // A stat text begins with the process id, so "4321 (name) S ..." gives 4321. Texts without a
    // positive number in front are passed over, which also keeps a child from taking key 0, the
    // place of this process.
    const auto [end, error] = std::from_chars(stat.data(), stat.data() + stat.size(), pid);
    (void)end;
    if (error != std::errc() || pid <= 0) continue;
    if (const auto child = meetingpresenters::parseProcSelfStat(stat)) ticks.emplace(pid, *child);
  }
  return ticks;
}

}  // namespace qualitymonitor_local

// ---- set-up

QualityMonitorViewController::QualityMonitorViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("QualityMonitorViewController"));
  resize(meetingpresenters::kQualityPanelWidth, 544);
}

QualityMonitorViewController::~QualityMonitorViewController() = default;

// Builds the whole view and ends with a first layout for tables of one row each, the header ({1,
// 1}). The layout comes last because layoutDocument uses the total labels and the tables directly,
// without testing for null.
void QualityMonitorViewController::loadView() {
  using namespace qualitymonitor_local;
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#QualityMonitorViewController { background-color: white; border-radius: 4px; }"));
  // The shadow (blur 10) is the holding panel's: the window system draws it
  // around the extension panel, which sits flush on this view.

  titleView = named(new QWidget(this), "titleView");
  titleView->setAttribute(Qt::WA_StyledBackground, true);
  titleView->setStyleSheet(QStringLiteral("#titleView { background-color: rgba(230,230,230,128); }"));
  // Without mouse tracking Qt sends moves only while a mouse button is held, and the hover picture
  // would not follow the pointer. The close button needs tracking and the filter as well, since
  // moves over it go to it and not to the title.
  titleView->setMouseTracking(true);
  titleView->installEventFilter(this);
  auto* title = textLabel(titleView, "qualityMonitorTitleLabel", QStringLiteral("通话统计"), 14);
  title->setGeometry(20, 0, 300, kTitleHeight);
  closeViewButton = named(new QPushButton(titleView), "closeViewButton");
  closeViewButton->setFlat(true);
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setToolTip(QStringLiteral("关闭"));
  closeViewButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  closeViewButton->setIconSize(QSize(kCloseSize, kCloseSize));
  closeViewButton->setMouseTracking(true);
  closeViewButton->installEventFilter(this);
  setCloseImage(closeViewButton, kCloseImage);
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeButtonClicked(); });

  scrollView = named(new NDBanTableScrollView(this), "scrollView");
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  customScorller = named(new CustomScroller(Qt::Vertical), "customScorller");
  // The scroll area takes ownership of the bar and deletes its default one, so the custom bar is
  // made without a parent.
  scrollView->setVerticalScrollBar(customScorller);
  // With resizing off the scroll area leaves the document's size alone, so the height set by
  // updateStatsTableView stands and gives the scroll range.
  scrollView->setWidgetResizable(false);
  scrollView->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
  scrollView->setDelegate(this);

  documentView_ = named(new QWidget(), "qualityMonitorDocumentView");
  documentView_->setAttribute(Qt::WA_StyledBackground, true);
  documentView_->setStyleSheet(QStringLiteral("#qualityMonitorDocumentView { background: white; }"));
  QWidget* doc = documentView_;

  // The meeting.
  backgroundTitleLabel = textLabel(doc, "backgroundTitleLabel", QStringLiteral("会议信息"), 14);
  textLabel(doc, nullptr, QStringLiteral("会议类型："))->setObjectName(QStringLiteral("meetingTypeCaption"));
  meetingTypeLabel = textLabel(doc, "meetingTypeLabel");
  textLabel(doc, nullptr, QStringLiteral("会议码率(kbps)："))->setObjectName(QStringLiteral("meetingBitrateCaption"));
  meetingBitrateLabel = textLabel(doc, "meetingBitrateLabel");
  textLabel(doc, nullptr, QStringLiteral("加密方式："))->setObjectName(QStringLiteral("encrtyptionModeCaption"));
  encrtyptionModeLabel = textLabel(doc, "encrtyptionModeLabel");
  textLabel(doc, nullptr, QStringLiteral("终端码率(kbps)："))->setObjectName(QStringLiteral("ternimalBitrateCaption"));
  ternimalBitrateLabel = textLabel(doc, "ternimalBitrateLabel");

  // The two tables.
  sendTotalBitrateLabel = textLabel(doc, "sendTotalBitrateLabel", qs(mp::sendTotalText(0)), 14);
  sendStatisScrollView = named(new NDBanTableScrollView(doc), "sendStatisScrollView");
  recvTotalBitrateLabel = textLabel(doc, "recvTotalBitrateLabel", qs(mp::receiveTotalText(0)), 14);
  recvStatisScrollView = named(new NDBanTableScrollView(doc), "recvStatisScrollView");
  sendStatsTableView = named(new QWidget(), "sendStatsTableView");
  recvStatsTableView = named(new QWidget(), "recvStatsTableView");
  // Both tables lie at full height in areas without scroll bars, so only the outer view scrolls.
  // The areas report to this panel as their delegate, which lets baseScrollViewWheel pass their
  // wheel events to the outer view. setWidget also gives each area the ownership of its table,
  // made without a parent above.
  for (auto [area, table] :
       {std::pair{sendStatisScrollView, sendStatsTableView}, std::pair{recvStatisScrollView, recvStatsTableView}}) {
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setWidget(table);
    area->setDelegate(this);
  }

  // The machine.
  backgroundDataLabel = textLabel(doc, "backgroundDataLabel", QStringLiteral("系统信息"), 14);
  const std::pair<const char*, QString> machine[] = {
      {"totalCpuConsumptionLabel", QStringLiteral("系统CPU占用：")},
      {"orbCpuConsumptionLabel", QStringLiteral("应用CPU占用：")},
      {"totalMemoryLabel", QStringLiteral("物理内存(MB)：")},
      {"remainMemoryLabel", QStringLiteral("可用内存(MB)：")},
      {"orbConsumeMemoryLabel", QStringLiteral("应用内存(MB)：")},
  };
  // The same order as machine[]: entry i receives the label made from entry i there. A new figure
  // needs a place in both lists and in layoutDocument, or its value ends up beside another
  // caption.
  QLabel** values[] = {&totalCpuConsumptionLabel, &orbCpuConsumptionLabel, &totalMemoryLabel, &remainMemoryLabel,
                       &orbConsumeMemoryLabel};
  for (size_t i = 0; i < std::size(machine); ++i) {
    textLabel(doc, nullptr, machine[i].second)->setObjectName(QString::fromLatin1(machine[i].first) + "Caption");
    *values[i] = textLabel(doc, machine[i].first);
  }

  scrollView->setWidget(documentView_);
  // The height the constructor gave the panel. updateStatsTableView compares the rows' height with
  // this field, so the two numbers have to agree until a real height is known.
  windowHeight_ = 544;
  documentView_->resize(mp::kQualityDocumentWidth, mp::qualityHeights({1, 1}).content);
  layoutDocument();
  layoutPanel();
}

void QualityMonitorViewController::setDelegate(MeetingViewController* delegate) {
  logCall("setDelegate");
  delegate_ = delegate;
}

// ---- layout

void QualityMonitorViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutPanel();
}

void QualityMonitorViewController::layoutPanel() {
  using namespace qualitymonitor_local;
  // A resize can come before loadView has built the widgets; there is nothing to place then, and
  // loadView runs this layout itself at its end.
  if (titleView == nullptr) return;
  const int w = width();
  titleView->setGeometry(0, 0, w, kTitleHeight);
  closeViewButton->setGeometry(w - 16 - kCloseSize, (kTitleHeight - kCloseSize) / 2, kCloseSize, kCloseSize);
  // Until statistics have set the constraint, the height is that of two tables with their header
  // rows only.
  const int scrollHeight =
      scrollViewHeightConstraint > 0 ? scrollViewHeightConstraint : mp::qualityHeights({1, 1}).scroll;
  // Centred, then shifted by the constraint: a panel 988 wide leaves 20 over, so with a shift of 0
  // the view starts at x = 10.
  scrollView->setGeometry((w - kScrollWidth) / 2 + scrollViewCenterXConstraint, kTitleHeight, kScrollWidth,
                          scrollHeight);
}

// Places everything in the document from top to bottom. It reads the document's width and the two
// table heights, so updateStatsTableView sets those before it calls this.
void QualityMonitorViewController::layoutDocument() {
  using namespace qualitymonitor_local;
  QWidget* doc = documentView_;
  const int w = doc->width();
  const int columnWidth = (w - 2 * kSectionMargin) / 4;
  // A name that matches no direct child is passed over in silence, so a label renamed in loadView
  // simply stops being placed. The names here have to follow the ones given there.
  auto place = [doc](const QString& name, int x, int y, int width, int height) {
    if (auto* widget = doc->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
      widget->setGeometry(x, y, width, height);
    }
  };
  // The meeting: two pairs on each of two lines.
  place(QStringLiteral("backgroundTitleLabel"), kSectionMargin, 6, 200, 22);
  const QString meetingNames[][2] = {
      {QStringLiteral("meetingTypeCaption"), QStringLiteral("meetingTypeLabel")},
      {QStringLiteral("meetingBitrateCaption"), QStringLiteral("meetingBitrateLabel")},
      {QStringLiteral("encrtyptionModeCaption"), QStringLiteral("encrtyptionModeLabel")},
      {QStringLiteral("ternimalBitrateCaption"), QStringLiteral("ternimalBitrateLabel")},
  };
  // i % 2 picks the half and i / 2 the line. With a column width of 240, i = 3 lands at x = 20 +
  // 480 = 500 and y = 30 + 24 = 54. The value starts 120 after its caption and ends 10 short of
  // the next pair.
  for (int i = 0; i < 4; ++i) {
    const int x = kSectionMargin + (i % 2) * 2 * columnWidth;
    const int y = 30 + (i / 2) * 24;
    place(meetingNames[i][0], x, y, 120, 22);
    place(meetingNames[i][1], x + 120, y, 2 * columnWidth - 130, 22);
  }
  // The tables, each as high as its rows.
  int y = kMeetingSectionHeight;
  // From here y runs down the document. With a send table 90 high and a receive table 60 high, the
  // send title is at 84, its table at 110 to 200, the receive title at 214, its table at 240 to
  // 300, and the machine's title at 314.
  sendTotalBitrateLabel->setGeometry(kSectionMargin, y + 4, w - 2 * kSectionMargin, 22);
  y += kSendTitleHeight;
  sendStatisScrollView->setGeometry(0, y, w, sendStatsTableViewHeightConstraint);
  sendStatsTableView->resize(w, sendStatsTableViewHeightConstraint);
  y += sendStatsTableViewHeightConstraint;
  recvTotalBitrateLabel->setGeometry(kSectionMargin, y + 14, w - 2 * kSectionMargin, 22);
  y += kRecvTitleHeight;
  recvStatisScrollView->setGeometry(0, y, w, recvStatsTableViewHeightConstraint);
  recvStatsTableView->resize(w, recvStatsTableViewHeightConstraint);
  y += recvStatsTableViewHeightConstraint;
  // The machine: the title, then three pairs and two pairs.
  place(QStringLiteral("backgroundDataLabel"), kSectionMargin, y + 14, 200, 22);
  const char* machine[] = {"totalCpuConsumptionLabel", "orbCpuConsumptionLabel", "totalMemoryLabel",
                           "remainMemoryLabel", "orbConsumeMemoryLabel"};
  const int thirds = (w - 2 * kSectionMargin) / 3;
  // The first two pairs share a line and the other three the next, counted from the left again: i
  // = 4 becomes place 2, at x = 20 + 2 * thirds. The second line ends at y + 46 + 34 + 22 = y +
  // 102, inside the 150 kept for this section.
  for (int i = 0; i < 5; ++i) {
    const int x = kSectionMargin + (i < 2 ? i : i - 2) * thirds;
    const int lineY = y + 46 + (i < 2 ? 0 : 34);
    const QString name = QString::fromLatin1(machine[i]);
    place(name + QStringLiteral("Caption"), x, lineY, 120, 22);
    place(name, x + 120, lineY, thirds - 130, 22);
  }
}

// ---- showing

void QualityMonitorViewController::initQualityMonitorViewWithMeetingData(
    const std::shared_ptr<orb::MeetingDetailData>& meetingData) {
  logCall("initQualityMonitorViewWithMeetingData");
  loadViewIfNeeded();
  // A panel closed by a click had the pointer on the button and so may still carry the hover
  // picture; showing it again starts from the plain one.
  qualitymonitor_local::setCloseImage(closeViewButton, qualitymonitor_local::kCloseImage);
  setQualityMonitorViewWindow();
  // Without meeting data the four labels keep what they showed before.
  if (meetingData == nullptr) return;
  meetingTypeLabel->setText(meetingData->memberNumberType() == 1 ? QStringLiteral("点对点会议")
                                                                 : QStringLiteral("多点会议"));
  meetingBitrateLabel->setText(QString::number(static_cast<qulonglong>(meetingData->meetingBitRate())));
  encrtyptionModeLabel->setText(QString::fromStdString(meetingData->meetingEncryptStringText()));
  ternimalBitrateLabel->setText(QString::number(static_cast<qulonglong>(meetingData->terminalRate())));
}

void QualityMonitorViewController::setQualityMonitorViewWindow() {
  // The panel draws its own title; the window's frame shows the product's.
  if (QWidget* holder = holdingWindow()) holder->setWindowTitle(OrbMacWindowController::productName());
}

// Only notes the height and resizes nothing, so the caller gives the window its size.
// updateStatsTableView compares with this value: if 600 is noted and the rows need 600, the next
// refresh leaves the window alone.
void QualityMonitorViewController::setWindowHeight(int32_t height) {
  windowHeight_ = height;
  logCall("setWindowHeight", QString::number(height));
}

void QualityMonitorViewController::showEvent(QShowEvent* event) {
  MeetingPanel::showEvent(event);
  // The window shows at the height its opener gave it: resized while the
  // window manager maps it, it could be left where the window system last
  // reported it (the screen's corner). The window takes the rows' height at
  // the next statistics.
  updateStatsTableView(true);
}

// ---- statistics

void QualityMonitorViewController::updateViewWithDataArray(const StatsList& rows, int32_t type) {
  logCall("updateViewWithDataArray", QStringLiteral("%1 %2").arg(QString::number(rows.size()), QString::number(type)));
  // The batch's type and its size decide which list it replaces and whether the tables are drawn
  // again. A batch can thus be stored without a refresh and show at the next one.
  const meetingpresenters::QualityBatchRule rule = meetingpresenters::qualityBatchRule(type, rows.size());
  switch (rule.list) {
    case meetingpresenters::QualityList::kMainSend: {
      mainSendStatsDataArray_ = rows;
      const meetingpresenters::QualityCodecs codecs = meetingpresenters::mainSendCodecs(statsOf(rows));
      // A codec is taken over only when this batch names it, so a batch without video or audio
      // rows leaves the last known one for the send table.
      if (codecs.video) mainSendVideoProtocal_ = *codecs.video;
      if (codecs.audio) mainSendAudioProtocal_ = *codecs.audio;
      break;
    }
    case meetingpresenters::QualityList::kReceive:
      receiveStatsDataArray_ = rows;
      break;
    case meetingpresenters::QualityList::kSecondSend:
      secondSendStatsDataArray_ = rows;
      break;
    case meetingpresenters::QualityList::kMainSendRtp:
      mainSendRtpStatsDataArray_ = rows;
      break;
    case meetingpresenters::QualityList::kSecondSendRtp:
      secondSendRtpStatsDataArray_ = rows;
      break;
    case meetingpresenters::QualityList::kNone:
      break;
  }
  if (rule.refresh) updateStatsTableView();
}

// The flags go with the lists: one left true would let the next call's rows show before any of
// them carries a bitrate. Nothing is redrawn here; the tables follow at the next
// updateStatsTableView.
void QualityMonitorViewController::clearQualityMonitorData() {
  logCall("clearQualityMonitorData");
  sendStatsNumber_ = 0;
  recvStatsNumber_ = 0;
  mainSendStatsDataArray_.clear();
  receiveStatsDataArray_.clear();
  secondSendStatsDataArray_.clear();
  mainSendRtpStatsDataArray_.clear();
  secondSendRtpStatsDataArray_.clear();
  mainSendRtpFigured_ = false;
  secondSendRtpFigured_ = false;
  receiveFigured_ = false;
}

// Holds a list back until one of its entries has a bitrate above 0, then shows it whole. The
// caller's flag remembers this: bitrates 0, 0 give no rows, a later 0, 350 gives both, and 0, 0
// after that still gives both, so rows do not vanish when the traffic pauses. Only
// clearQualityMonitorData sets the flags back.
const QualityMonitorViewController::StatsList& QualityMonitorViewController::shownRows(const StatsList& list,
                                                                                      bool& figured) const {
  // Static because the method returns a reference, which has to outlive the call.
  static const StatsList kNone;
  if (!figured) {
    for (const std::shared_ptr<orb::RtcStatsDetailData>& entry : list) {
      const std::shared_ptr<const mtrtcmphost::RtcStatsData> data = entry ? entry->rtcStatsData() : nullptr;
      if (data != nullptr && data->bitrate > 0) figured = true;
    }
  }
  return figured ? list : kNone;
}

// Gives one element for each entry, also for a null entry or one without data, which keeps its
// default figures. The result is therefore as long as the list, and the row counts taken from the
// lists' sizes fit the rows built from it.
std::vector<meetingpresenters::QualityStats> QualityMonitorViewController::statsOf(const StatsList& list) const {
  std::vector<meetingpresenters::QualityStats> out;
  out.reserve(list.size());
  for (const std::shared_ptr<orb::RtcStatsDetailData>& entry : list) {
    meetingpresenters::QualityStats s;
    if (entry != nullptr) {
      s.name = entry->nameText();
      if (const std::shared_ptr<const mtrtcmphost::RtcStatsData> data = entry->rtcStatsData()) {
        s.mediaType = data->mediaType;
        s.protocol = data->protocol;
        s.bitrate = data->bitrate;
        s.frameWidth = data->frameWidth;
        s.frameHeight = data->frameHeigth;
        s.frameRate = data->frameRate;
        s.frameCount = data->frameCount;
        s.lossFraction = data->realTimePackageLostPercent;
        s.roundTripTime = data->roundTripTime;
        s.jitter = data->jitter;
        s.packageLost = data->packageLost;
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// With `keepWindowHeight` the window and windowHeight_ both stay as they are, so the difference is
// still there for the next ordinary refresh, which then resizes. The counts come first because the
// heights, the layout and the reload at the end all depend on them.
void QualityMonitorViewController::updateStatsTableView(bool keepWindowHeight) {
  namespace mp = meetingpresenters;
  loadViewIfNeeded();
  const mp::QualityRowCounts counts =
      mp::qualityRowCounts(shownRows(mainSendRtpStatsDataArray_, mainSendRtpFigured_).size(),
                           shownRows(secondSendRtpStatsDataArray_, secondSendRtpFigured_).size(),
                           shownRows(receiveStatsDataArray_, receiveFigured_).size());
  sendStatsNumber_ = counts.send;
  recvStatsNumber_ = counts.receive;
  const mp::QualityHeights heights = mp::qualityHeights(counts);
  sendStatsTableViewHeightConstraint = heights.sendTable;
  recvStatsTableViewHeightConstraint = heights.receiveTable;
  scrollViewHeightConstraint = heights.scroll;
  // The window only when the height changes; the document (back to its
  // top) only when its height does.
  if (!keepWindowHeight && heights.panel != windowHeight_) {
    // Noted before the resize, since applyWindowHeight takes the height from this field.
    windowHeight_ = heights.panel;
    applyWindowHeight();
  }
  layoutPanel();
  if (documentView_->height() != heights.content) {
    documentView_->setGeometry(0, 0, mp::kQualityDocumentWidth, heights.content);
    scrollView->verticalScrollBar()->setValue(0);
  }
  layoutDocument();

  // The totals add up the full lists, not what shownRows lets through. The send total uses the
  // main and second send lists, while the send table's rows come from the two Rtp lists, so the
  // two need not match.
  sendTotalBitrateLabel->setText(QString::fromStdString(
      mp::sendTotalText(mp::totalBitrate(statsOf(mainSendStatsDataArray_), statsOf(secondSendStatsDataArray_)))));
  recvTotalBitrateLabel->setText(
      QString::fromStdString(mp::receiveTotalText(mp::totalBitrate(statsOf(receiveStatsDataArray_)))));
  showMachineFigures();
  reloadTable(sendStatsTableView);
  reloadTable(recvStatsTableView);
}

// Null unless the window is a controller with this very panel as its content. Callers thereby
// leave the title and size of a window alone that merely has the panel somewhere inside it.
QWidget* QualityMonitorViewController::holdingWindow() const {
  auto* holder = qobject_cast<OrbMacWindowController*>(window());
  return holder != nullptr && holder->contentViewController() == this ? holder : nullptr;
}

void QualityMonitorViewController::applyWindowHeight() {
  const int width = meetingpresenters::kQualityPanelWidth;
  // Only a window the panel is the content of (the extension panel): a
  // view that holds it among others keeps its size.
  if (QWidget* holder = holdingWindow()) {
    holder->resize(width, windowHeight_);
  } else {
    resize(width, windowHeight_);
  }
}

// ---- the machine

void QualityMonitorViewController::showMachineFigures() {
  namespace mp = meetingpresenters;
  using qualitymonitor_local::applicationTicks;
  // The machine's load and the application's (this process and the ones it
  // started: the media bridge) over the same next second; a refresh that
  // follows another at once measures a second of its own.
  const std::optional<mp::CpuTicks> before = mp::parseProcStat(qualityproc::read(qualityproc::File::kStat));
  const qualitymonitor_local::AppTicks appBefore = applicationTicks();
  // The first readings are captured by value, so measurements that overlap each compare with their
  // own start.
  uitimer::after(qualitymonitor_local::kCpuDelayMs, this, [this, before, appBefore] {
    const std::optional<mp::CpuTicks> now = mp::parseProcStat(qualityproc::read(qualityproc::File::kStat));
    if (!now) return;
    totalCpuConsumptionLabel->setText(QString::fromStdString(mp::percentText(mp::busyShare(before, *now))));
    const qualitymonitor_local::AppTicks appNow = applicationTicks();
    // The machine's share is already written at this point; the application's needs both ends of
    // the second, for the machine and for its own processes.
    if (!before || appBefore.empty() || appNow.empty()) return;
    double share = 0;
    for (const auto& [pid, ticks] : appNow) {
      const auto earlier = appBefore.find(pid);
      // Only processes present at both ends count. One started during the second has no earlier
      // figure and adds nothing, and one that has ended is missing from appNow.
      if (earlier != appBefore.end()) share += mp::processShare(earlier->second, before, ticks, *now);
    }
    orbCpuConsumptionLabel->setText(QString::fromStdString(mp::percentText(share)));
  });
  // Until the first second is measured: the process's own over its life.
  const std::optional<mp::ProcessTicks> own = mp::parseProcSelfStat(qualityproc::read(qualityproc::File::kSelfStat));
  // Only while the label is still empty: a measured second is newer than the average over the
  // process's life and should not be overwritten by it.
  if (own && before && orbCpuConsumptionLabel->text().isEmpty()) {
    orbCpuConsumptionLabel->setText(
        QString::fromStdString(mp::percentText(mp::processShare(std::nullopt, std::nullopt, *own, *before))));
  }
  if (const std::optional<mp::MemoryInfo> memory = mp::parseMeminfo(qualityproc::read(qualityproc::File::kMeminfo))) {
    totalMemoryLabel->setText(QString::fromStdString(mp::mebibytesText(memory->totalKiB * 1024)));
    remainMemoryLabel->setText(QString::fromStdString(mp::mebibytesText(memory->availableKiB * 1024)));
  }
  if (own) {
    // The resident size is in pages: 25600 pages of 4096 bytes are 104857600 bytes, or 100 MiB.
    // Unlike the CPU share, this counts this process alone, without its children.
    orbConsumeMemoryLabel->setText(QString::fromStdString(mp::mebibytesText(own->rssPages * qualityproc::pageSize())));
  }
}

// ---- the tables

uint64_t QualityMonitorViewController::numberOfRowsInTableView(const QWidget* table) const {
  // The count includes the header, which is row 0. A table other than the send table is taken as
  // the receive table.
  return table == sendStatsTableView ? sendStatsNumber_ : recvStatsNumber_;
}

double QualityMonitorViewController::tableViewHeightOfRow(const QWidget* /*table*/, int64_t row) const {
  return row == 0 ? meetingpresenters::kQualityHeaderRowHeight : meetingpresenters::kQualityDataRowHeight;
}

// Finds the row's cell by its name or makes it, then fills it anew, so a refresh reuses the
// widgets. The name and the "row" property carry the same number: the name serves this lookup, the
// property tells reloadTable which cells are beyond the count.
StatisTableCell* QualityMonitorViewController::tableViewViewForRow(QWidget* table, int64_t row) {
  namespace mp = meetingpresenters;
  if (table == nullptr || row < 0) return nullptr;
  const QString name = QStringLiteral("StatisTableCell%1").arg(QString::number(row));
  auto* cell = table->findChild<StatisTableCell*>(name, Qt::FindDirectChildrenOnly);
  if (cell == nullptr) {
    cell = new StatisTableCell(table);
    cell->setProperty("row", QVariant::fromValue<qlonglong>(row));
    cell->setObjectName(name);
  }
  const bool send = table == sendStatsTableView;
  const uint64_t r = static_cast<uint64_t>(row);
  // The lists pass through shownRows with the same flags as in updateStatsTableView, so the row
  // numbers here fit the counts made there.
  const mp::QualityRowTexts texts =
      send ? mp::sendRowTexts(r, statsOf(shownRows(mainSendRtpStatsDataArray_, mainSendRtpFigured_)),
                              statsOf(shownRows(secondSendRtpStatsDataArray_, secondSendRtpFigured_)),
                              mainSendVideoProtocal_, mainSendAudioProtocal_)
           : mp::receiveRowTexts(r, statsOf(shownRows(receiveStatsDataArray_, receiveFigured_)));
  cell->setRow(send, row == 0, texts);
  return cell;
}

// Stacks the cells from the top, each below the heights summed so far, then removes what is left
// over. When a table shrinks from 5 rows to 3, the cells 0 to 2 are filled again and 3 and 4 go.
void QualityMonitorViewController::reloadTable(QWidget* table) {
  const uint64_t rows = numberOfRowsInTableView(table);
  int y = 0;
  for (uint64_t row = 0; row < rows; ++row) {
    StatisTableCell* cell = tableViewViewForRow(table, static_cast<int64_t>(row));
    const int h = static_cast<int>(tableViewHeightOfRow(table, static_cast<int64_t>(row)));
    cell->setGeometry(0, y, table->width(), h);
    // A child made after its parent became visible stays hidden until it is shown.
    cell->show();
    y += h;
  }
  // Rows beyond the count go.
  for (StatisTableCell* cell : table->findChildren<StatisTableCell*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (cell->property("row").toULongLong() >= rows) {
      // Out of the name lookup at once: a refresh before the deletion
      // makes a fresh row.
      cell->setObjectName(QString());
      // deleteLater waits for the event loop, so the cell is hidden now or it would stay on screen
      // until then.
      cell->hide();
      cell->deleteLater();
    }
  }
}

// ---- scrolling and the close button

bool QualityMonitorViewController::baseScrollViewWheel(NDBaseScrollView* view, QWheelEvent* event) {
  // The outer view's own events are not forwarded, so a forwarded event that comes back through
  // here ends at this test and does not go round in a circle.
  if (view == scrollView) return true;
  // The panel scrolls as a whole, wherever the pointer is.
  if (scrollView != nullptr && event != nullptr) QApplication::sendEvent(scrollView->viewport(), event);
  return false;
}

void QualityMonitorViewController::mouseMoved(const QPoint& pointInTitle) {
  // The button's geometry is in the title's coordinates, so callers have to convert their point
  // first.
  const bool over = closeViewButton->geometry().contains(pointInTitle);
  qualitymonitor_local::setCloseImage(
      closeViewButton, over ? qualitymonitor_local::kCloseHoverImage : qualitymonitor_local::kCloseImage);
}

bool QualityMonitorViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == titleView || watched == closeViewButton) {
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
      // An Enter is answered from the cursor's present place, which updates the picture even when
      // no move follows.
      const QPoint at = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                                           : widget->mapFromGlobal(QCursor::pos());
      // A point on the button is moved into the title: with the button at (900, 10), its point (5,
      // 5) becomes (905, 15). For a Leave of the button below, (-1, -1) stands for a point outside
      // it and brings back the plain picture.
      mouseMoved(widget == titleView ? at : widget->mapTo(titleView, at));
    } else if (event->type() == QEvent::Leave) {
      // Leaving the button for the bar, or the bar altogether.
      mouseMoved(watched == closeViewButton ? QPoint(-1, -1) : titleView->mapFromGlobal(QCursor::pos()));
    }
  }
  // The event is only watched here; whether it goes on is left to the base class.
  return MeetingPanel::eventFilter(watched, event);
}

void QualityMonitorViewController::closeButtonClicked() {
  orb::OrbModel::saveLog("QualityMonitorViewController closeButtonClicked");
  // The panel does not close itself but asks its delegate; without one the click is only logged.
  if (delegate_ != nullptr) delegate_->closeQualityMonitorView();
}

// ---- the window

QualityMonitorWindowController::QualityMonitorWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("QualityMonitorWindowController"));
}

}  // namespace orbui
