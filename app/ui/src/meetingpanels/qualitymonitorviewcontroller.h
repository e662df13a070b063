#pragma once
// The call quality monitor: the meeting's kind, bit rates and encryption,
// a send table (one row per encoding of the main stream, then the sharing
// stream), a receive table (one row per received stream), the two total
// bit rates, and the processor and memory use of the machine and of the
// application (read from the kernel's /proc files only). The meeting view
// shows it in its extension panel (984 wide) and hands it every statistics
// batch; the panel sizes the window that holds it (410 … 544 high) and
// scrolls as a whole.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ndcontrols.h"
#include "base/orbmacwindowcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpresenters/qualitypresenter.h"

class QLabel;
class QPushButton;

namespace orb {
class MeetingDetailData;
class RtcStatsDetailData;
}  // namespace orb

namespace orbui {

class MeetingViewController;
class StatisTableCell;

// ---- the /proc files the monitor reads (nothing else is read or run)
namespace qualityproc {
enum class File { kStat, kSelfStat, kMeminfo };
// What the monitor reads in place of the kernel (tests). Not owned.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::string read(File file) = 0;
  virtual uint64_t pageSize() = 0;
  // The stat lines of this process's children (none by default).
  virtual std::vector<std::string> childStats() { return {}; }
};
// The file's first meetingpresenters::kProcReadLimit bytes ("" when it
// cannot be read), from the test's source when one is set.
std::string read(File file);
// The /proc/<pid>/stat lines of this process's children (the media bridge
// runs as one: the application's load is its processes' load), at most
// kMaxChildren of them.
inline constexpr size_t kMaxChildren = 32;
std::vector<std::string> childStats();
uint64_t pageSize();
void setSourceForTesting(Source* source);
}  // namespace qualityproc

class QualityMonitorViewController : public MeetingPanel, public NDBaseScrollViewDelegate {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(QualityMonitorViewController)

 public:
  using StatsList = std::vector<std::shared_ptr<orb::RtcStatsDetailData>>;

  QualityMonitorViewController();
  ~QualityMonitorViewController() override;
  void setDelegate(MeetingViewController* delegate);
  // Prepares the panel for showing: the close image, the window's style and
  // the meeting's figures.
  void initQualityMonitorViewWithMeetingData(const std::shared_ptr<orb::MeetingDetailData>& meetingData);
  void setWindowHeight(int32_t height);
  int32_t windowHeight() const { return windowHeight_; }
  // A batch of the type (0 main send, 1 receive, 2 sharing send, 3 main
  // RTP, 4 sharing RTP).
  void updateViewWithDataArray(const StatsList& rows, int32_t type);
  // Both row counts 0, the five lists empty (the tables keep their rows).
  void clearQualityMonitorData();
  // The refresh: row counts, heights, totals, the machine, the tables; the
  // window takes the rows' height unless `keepWindowHeight`.
  void updateStatsTableView(bool keepWindowHeight = false);
  void setQualityMonitorViewWindow();
  void closeButtonClicked();
  // The pointer at that point of the title bar.
  void mouseMoved(const QPoint& pointInTitle);

  // ---- the tables
  uint64_t numberOfRowsInTableView(const QWidget* table) const;
  double tableViewHeightOfRow(const QWidget* table, int64_t row) const;
  StatisTableCell* tableViewViewForRow(QWidget* table, int64_t row);

  // ---- NDBaseScrollViewDelegate: the inner tables hand the wheel on
  bool baseScrollViewWheel(NDBaseScrollView* view, QWheelEvent* event) override;

  // ---- what the panel holds
  const StatsList& mainSendStatsDataArray() const { return mainSendStatsDataArray_; }
  const StatsList& receiveStatsDataArray() const { return receiveStatsDataArray_; }
  const StatsList& secondSendStatsDataArray() const { return secondSendStatsDataArray_; }
  const StatsList& mainSendRtpStatsDataArray() const { return mainSendRtpStatsDataArray_; }
  const StatsList& secondSendRtpStatsDataArray() const { return secondSendRtpStatsDataArray_; }
  uint64_t sendStatsNumber() const { return sendStatsNumber_; }
  uint64_t recvStatsNumber() const { return recvStatsNumber_; }
  const std::string& mainSendVideoProtocal() const { return mainSendVideoProtocal_; }
  const std::string& mainSendAudioProtocal() const { return mainSendAudioProtocal_; }
  // The document view (everything below the title) and its height.
  QWidget* documentView() const { return documentView_; }

  // ---- outlets
  QWidget* titleView = nullptr;
  QPushButton* closeViewButton = nullptr;
  NDBanTableScrollView* scrollView = nullptr;
  int scrollViewHeightConstraint = 0;
  int scrollViewCenterXConstraint = 0;
  CustomScroller* customScorller = nullptr;
  QLabel* meetingTypeLabel = nullptr;
  QLabel* meetingBitrateLabel = nullptr;
  QLabel* encrtyptionModeLabel = nullptr;
  QLabel* ternimalBitrateLabel = nullptr;
  QLabel* sendTotalBitrateLabel = nullptr;
  NDBanTableScrollView* sendStatisScrollView = nullptr;
  QWidget* sendStatsTableView = nullptr;
  int sendStatsTableViewHeightConstraint = 0;
  QLabel* recvTotalBitrateLabel = nullptr;
  NDBanTableScrollView* recvStatisScrollView = nullptr;
  QWidget* recvStatsTableView = nullptr;
  int recvStatsTableViewHeightConstraint = 0;
  QLabel* totalCpuConsumptionLabel = nullptr;
  QLabel* orbCpuConsumptionLabel = nullptr;
  QLabel* totalMemoryLabel = nullptr;
  QLabel* remainMemoryLabel = nullptr;
  QLabel* orbConsumeMemoryLabel = nullptr;
  QLabel* backgroundTitleLabel = nullptr;
  QLabel* backgroundDataLabel = nullptr;

 protected:
  void loadView() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPanel();
  void layoutDocument();
  void reloadTable(QWidget* table);
  void showMachineFigures();
  void applyWindowHeight();
  // The window whose content the panel is (null when none).
  QWidget* holdingWindow() const;
  std::vector<meetingpresenters::QualityStats> statsOf(const StatsList& list) const;
  // The rows a table shows of a list: none until one of its streams has a
  // figure (a stream's first report has no rate yet), all of them from then on.
  const StatsList& shownRows(const StatsList& list, bool& figured) const;

  QPointer<MeetingViewController> delegate_;
  int32_t windowHeight_ = 544;
  StatsList mainSendStatsDataArray_;
  StatsList receiveStatsDataArray_;
  StatsList secondSendStatsDataArray_;
  StatsList mainSendRtpStatsDataArray_;
  StatsList secondSendRtpStatsDataArray_;
  // Whether the lists' streams have shown figures yet (main, shared, received).
  mutable bool mainSendRtpFigured_ = false;
  mutable bool secondSendRtpFigured_ = false;
  mutable bool receiveFigured_ = false;
  uint64_t sendStatsNumber_ = 0;
  uint64_t recvStatsNumber_ = 0;
  std::string mainSendVideoProtocal_;
  std::string mainSendAudioProtocal_;
  QWidget* documentView_ = nullptr;
  // The application's last load sample (its ticks and the machine's).
};

// The quality monitor's own window class: it only loads its window (the
// meeting view shows the panel in its extension panel).
class QualityMonitorWindowController : public OrbMacWindowController {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(QualityMonitorWindowController)

 public:
  explicit QualityMonitorWindowController(QWidget* parent = nullptr);
};

}  // namespace orbui
