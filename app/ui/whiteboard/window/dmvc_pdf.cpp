// PDF pages as pictures for the picture insertion: each page rendered on
// white at the screen's pixel ratio, its point size the page's (a page
// turned by a quarter keeps its turned size).
//
// The insertion reads, renders and PNG-encodes the document on its own
// serial queue, one page at a time; each page goes onto the board from the
// main queue as soon as it is encoded, and the worker waits while two pages
// are still on their way, so the memory held is a page or two, never the
// document. The window shows the progress with a cancel.
//
// Qt PDF lives in a module of its own (orbpdfpages.so, whiteboard/pdf),
// loaded from the program's folder on the first document read, once: the
// program's start never maps Qt PDF and pdfium. A module that cannot be
// loaded refuses the document as an unreadable one does, with a log line
// naming the module.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "mtc/platform/dispatch.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wbqt/boardsurface.h"
#include "whiteboard/pdf/pdfpages.h"
#include "whiteboard/pdf/pdfpagesfolder.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

// The program's own folder. (A test program links a definition of its own:
// its module lies beside orb, not beside the tests; orb has only this one.)
__attribute__((weak)) QString pdfPagesFolder() { return QCoreApplication::applicationDirPath(); }

namespace dmvc_pdf_local {

constexpr int kMaxPixelSide = 4096;
constexpr qint64 kHeaderWindow = 1024;
// The largest document read; a bigger file is refused.
constexpr qint64 kMaxPdfBytes = qint64(128) * 1024 * 1024;

// The chosen file's bytes, opened once: never blocking on a FIFO or a device
// (only a regular file is read), at most kMaxPdfBytes, and only when its
// header (within the first kilobyte) names a PDF. Empty otherwise.
QByteArray readPdfFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty() || name.contains('\0')) return {};
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  QByteArray bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPdfBytes) {
    const qint64 size = st.st_size;
    bytes.resize(size);
    qint64 got = 0;
    while (got < size) {
      const ssize_t r = ::read(fd, bytes.data() + got, static_cast<size_t>(size - got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (!bytes.left(kHeaderWindow).contains("%PDF-")) return {};
  return bytes;
}

void pdfLog(const std::string& text) { orb::OrbModel::saveLog(text); }

// The module, loaded once per folder (the program's folder never changes:
// once) and never unloaded. Any thread; the PDF worker in the program.
struct PdfModule {
  std::mutex mutex;
  bool tried = false;
  QString folder;  // the folder of the last try
  QString file;    // the module's path there
  orbpdf::PdfPages* pages = nullptr;
  std::string why;  // why it is not loaded
};

orbpdf::PdfPages* pdfPages() {
  static PdfModule module;
  const QString folder = pdfPagesFolder();
  std::lock_guard<std::mutex> lock(module.mutex);
  if (!module.tried || module.folder != folder) {
    module.tried = true;
    module.folder = folder;
    module.pages = nullptr;
    module.why.clear();
    // An absolute path: the loader searches nowhere else.
    module.file =
        folder.isEmpty() ? QString() : QDir(folder).absoluteFilePath(QString::fromLatin1(orbpdf::kPdfPagesFile));
    const QByteArray name = QFile::encodeName(module.file);
    void* handle = nullptr;
    if (name.isEmpty() || !name.startsWith('/')) {
      module.why = "the program's folder is unknown";
    } else if ((handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL)) == nullptr) {
      const char* error = ::dlerror();
      module.why = error != nullptr ? error : "it cannot be loaded";
    } else if (auto entry = reinterpret_cast<orbpdf::PdfPagesEntryFunction>(::dlsym(handle, orbpdf::kPdfPagesEntry));
               entry == nullptr) {
      module.why = std::string("it has no ") + orbpdf::kPdfPagesEntry;
    } else if (orbpdf::PdfPages* pages = entry(); pages == nullptr || pages->version() != orbpdf::kPdfPagesVersion) {
      module.why = "it is of another build (version " + std::to_string(pages ? pages->version() : -1) + ", not " +
                   std::to_string(orbpdf::kPdfPagesVersion) + ")";
    } else {
      module.pages = pages;
    }
    // A handle refused stays loaded: it is the same file every time.
  }
  if (module.pages == nullptr) {
    pdfLog("pdfPages: the PDF pages module " + module.file.toStdString() + " is not loaded (" + module.why +
           "); the document is not opened");
  }
  return module.pages;
}

struct PdfDocumentCloser {
  orbpdf::PdfPages* pages = nullptr;
  void operator()(orbpdf::PdfDocument* document) const {
    if (document != nullptr) pages->close(document);
  }
};
using PdfDocumentPtr = std::unique_ptr<orbpdf::PdfDocument, PdfDocumentCloser>;

// The document in the bytes through the module, or null.
PdfDocumentPtr openPdf(const QByteArray& bytes) {
  orbpdf::PdfPages* pages = pdfPages();
  if (pages == nullptr) return PdfDocumentPtr(nullptr, PdfDocumentCloser{});
  QString error;
  return PdfDocumentPtr(pages->open(bytes, &error), PdfDocumentCloser{pages});
}

double screenRatio(double ratio) {
  if (ratio > 0) return ratio;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
  return 1.0;
}

// Page `index` (0-based) of an open document, or nullopt.
std::optional<QImage> renderPage(orbpdf::PdfDocument& document, int index, double ratio) {
  if (index < 0 || index >= document.pageCount()) return std::nullopt;
  // The point size as shown: pdfium turns the media box by the page's
  // rotation already (a /Rotate 90 page of 612 x 792 is 792 x 612 here).
  const QSizeF points = document.pagePointSize(index);
  if (!(points.width() > 0) || !(points.height() > 0)) return std::nullopt;
  double scale = screenRatio(ratio);
  const double longest = std::max(points.width(), points.height()) * scale;
  if (longest > kMaxPixelSide) scale *= kMaxPixelSide / longest;
  const QSize pixels(std::max(1, int(std::lround(points.width() * scale))),
                     std::max(1, int(std::lround(points.height() * scale))));
  const QImage page = document.render(index, pixels);
  if (page.isNull()) return std::nullopt;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), page);
  }
  image.setDevicePixelRatio(double(pixels.width()) / points.width());
  return image;
}

// Pages encoded and not yet on the board before the worker waits.
constexpr int kPagesInFlight = 2;
constexpr int kPdfPageGap = 10;
constexpr double kPdfOrigin = 100;

const std::shared_ptr<mtc::platform::DispatchQueue>& pdfQueue() {
  static const std::shared_ptr<mtc::platform::DispatchQueue> queue =
      mtc::platform::DispatchQueue::serial("orb.whiteboard.pdf");
  return queue;
}

std::atomic<int>& alive() {
  static std::atomic<int> count{0};
  return count;
}

struct LastStats {
  std::mutex mutex;
  DataMeetingViewController::PdfInsertionStats stats;
};
LastStats& lastStats() {
  static LastStats last;
  return last;
}

}  // namespace dmvc_pdf_local

struct DataMeetingViewController::PdfInsertion {
  PdfInsertion() { ++dmvc_pdf_local::alive(); }
  ~PdfInsertion() { --dmvc_pdf_local::alive(); }
  PdfInsertion(const PdfInsertion&) = delete;
  PdfInsertion& operator=(const PdfInsertion&) = delete;

  // Set on start, read anywhere.
  QString path;
  double ratio = 0;
  std::string tabId;  // the board the pages go to
  std::atomic<bool> cancelled{false};

  // The main thread's.
  int total = -1;  // the pages to insert, once the document is open
  int taken = 0;   // pages that came back (with a picture or not)
  int placed = 0;  // pages with a picture: the next one's place
  int inserted = 0;
  bool ended = false;

  // Between the two.
  std::mutex mutex;
  int inFlight = 0;     // encoded, not yet taken
  bool parked = false;  // the worker waits for room
  int64_t bytesInFlight = 0;
  int64_t peakBytes = 0;
  int64_t peakPage = 0;
  int rendered = 0;

  // The worker's (made, used and dropped on the queue only).
  QByteArray bytes;
  dmvc_pdf_local::PdfDocumentPtr document;
  int next = 0;
  int pages = 0;

  void dropDocument() {
    document.reset();
    bytes = QByteArray();
  }
  void count(int64_t delta) {
    std::lock_guard<std::mutex> lock(mutex);
    bytesInFlight += delta;
    peakBytes = std::max(peakBytes, bytesInFlight);
  }
};

// One turn of the worker: the document opened (first turn), then one page
// rendered, encoded and handed to the main queue.
void DataMeetingViewController::pdfWork(const std::shared_ptr<PdfInsertion>& job,
                                        const QPointer<DataMeetingViewController>& page) {
  using mtc::platform::MainQueue;
  using namespace dmvc_pdf_local;
  if (job->cancelled) {
    job->dropDocument();
    return;
  }
  if (!job->document) {
    job->bytes = readPdfFile(job->path);
    bool opened = false;
    int count = 0;
    if (!job->bytes.isEmpty()) {
      job->document = openPdf(job->bytes);
      opened = job->document != nullptr;
      if (opened) count = job->document->pageCount();
    }
    if (!opened) job->dropDocument();
    job->pages = count;
    MainQueue::async([job, page, opened, count] {
      if (page) page->pdfOpened(job, opened, count);
    });
    if (!opened || job->pages == 0) {
      job->dropDocument();
      return;
    }
  }
  const int index = job->next++;
  std::vector<uint8_t> png;
  QSizeF size;
  int64_t pageBytes = 0;
  if (std::optional<QImage> image = renderPage(*job->document, index, job->ratio)) {
    const int64_t pixels = image->sizeInBytes();
    job->count(pixels);
    png = wb::BoardSurface::encodePng(*image);
    size = image->deviceIndependentSize();
    image.reset();
    pageBytes = pixels + int64_t(png.size());
    job->count(int64_t(png.size()) - pixels);
  }
  const bool last = job->next >= job->pages;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    ++job->inFlight;
    ++job->rendered;
    job->peakPage = std::max(job->peakPage, pageBytes);
  }
  MainQueue::async([job, page, png = std::move(png), size]() mutable {
    if (page) {
      page->takePdfPage(job, std::move(png), size);
    } else {
      job->count(-int64_t(png.size()));
    }
  });
  if (last) {
    job->dropDocument();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (job->inFlight >= kPagesInFlight) {
      job->parked = true;
      return;
    }
  }
  pdfQueue()->async([job, page] { pdfWork(job, page); });
}

// ---- inserting a document

void DataMeetingViewController::startPdfInsertion(const QString& path, double ratio) {
  auto job = std::make_shared<PdfInsertion>();
  job->path = path;
  job->ratio = dmvc_pdf_local::screenRatio(ratio);
  job->tabId = dataMeetingModel ? dataMeetingModel->currentTabId() : std::string();
  pdfInsertion_ = job;
  {
    auto& last = dmvc_pdf_local::lastStats();
    std::lock_guard<std::mutex> lock(last.mutex);
    last.stats = PdfInsertionStats{};
  }
  showPdfProgress(0, -1);
  QPointer<DataMeetingViewController> self(this);
  dmvc_pdf_local::pdfQueue()->async([job, self] { pdfWork(job, self); });
}

void DataMeetingViewController::pdfOpened(const std::shared_ptr<PdfInsertion>& job, bool opened, int count) {
  if (job != pdfInsertion_ || job->ended) return;
  if (!opened) {
    endPdfInsertion(job, "the document could not be opened", true);
    return;
  }
  orb::OrbModel::saveLog(QStringLiteral("pageNumber=%1").arg(count).toStdString());
  job->total = count;
  if (job->total == 0) {
    endPdfInsertion(job, "the document has no page that could be shown", false);
    return;
  }
  showPdfProgress(0, job->total);
}

void DataMeetingViewController::takePdfPage(const std::shared_ptr<PdfInsertion>& job, std::vector<uint8_t> png,
                                            QSizeF size) {
  using namespace dmvc_pdf_local;
  if (job != pdfInsertion_ || job->ended) {
    // Cancelled: the page is dropped.
    job->count(-int64_t(png.size()));
    return;
  }
  if (!dataMeetingModel || dataMeetingModel->currentTabId() != job->tabId) {
    // The pages belong to the board the document was inserted on.
    job->count(-int64_t(png.size()));
    endPdfInsertion(job, "the board changed, the rest of the document is not inserted", false);
    return;
  }
  std::optional<orb::DataMeetingModel::PictureFile> file;
  orb::BoardPoint point;
  if (size.isValid() && !size.isEmpty()) {
    const int place = job->placed++;
    point = {kPdfOrigin, (size.height() + kPdfPageGap) * static_cast<double>(place) + kPdfOrigin};
    if (!png.empty()) file = dataMeetingModel->newPictureFile();
  }
  if (!file) {
    job->count(-int64_t(png.size()));
    settlePdfPage(job);
    return;
  }
  // The file is written on the worker's queue (in order, with its fsync),
  // the page inserted back here once it is there.
  QPointer<DataMeetingViewController> self(this);
  pdfQueue()->async([job, self, file = *file, png = std::move(png), point, size] {
    const std::string path = orb::DataMeetingModel::writePictureFile(file, png);
    job->count(-int64_t(png.size()));
    mtc::platform::MainQueue::async([job, self, file, path, point, size] {
      if (self) {
        self->insertPdfPageFile(job, file, path, point, size);
      } else if (!path.empty()) {
        QFile::remove(QString::fromStdString(path));
      }
    });
  });
}

void DataMeetingViewController::insertPdfPageFile(const std::shared_ptr<PdfInsertion>& job,
                                                  const orb::DataMeetingModel::PictureFile& file,
                                                  const std::string& path, orb::BoardPoint point, QSizeF size) {
  if (job != pdfInsertion_ || job->ended || !dataMeetingModel) {
    // Cancelled after its file was written: the file goes, nothing is sent.
    if (!path.empty()) QFile::remove(QString::fromStdString(path));
    return;
  }
  if (path.empty()) {
    dmvc_pdf_local::pdfLog("insertPictureOperate: the picture file could not be written, nothing sent");
  } else {
    dataMeetingModel->insertPictureFileOperate(file, path, point, size.width(), size.height());
    ++job->inserted;
  }
  settlePdfPage(job);
}

void DataMeetingViewController::settlePdfPage(const std::shared_ptr<PdfInsertion>& job) {
  bool resume = false;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    --job->inFlight;
    if (job->parked && job->inFlight < dmvc_pdf_local::kPagesInFlight && !job->cancelled) {
      job->parked = false;
      resume = true;
    }
  }
  ++job->taken;
  if (job->taken >= job->total) {
    endPdfInsertion(job, "the document has no page that could be shown", false);
    return;
  }
  showPdfProgress(job->taken, job->total);
  if (resume) {
    QPointer<DataMeetingViewController> self(this);
    dmvc_pdf_local::pdfQueue()->async([job, self] { pdfWork(job, self); });
  }
}

void DataMeetingViewController::cancelPdfInsertion() {
  const std::shared_ptr<PdfInsertion> job = pdfInsertion_;
  if (!job) return;
  endPdfInsertion(job, "the insertion was cancelled", false, true);
}

void DataMeetingViewController::stopPdfWork() {
  const std::shared_ptr<PdfInsertion> job = std::move(pdfInsertion_);
  if (!job) return;
  job->cancelled = true;
  job->ended = true;
  // The document goes on the worker's queue, after the page it may be making.
  dmvc_pdf_local::pdfQueue()->async([job] { job->dropDocument(); });
}

void DataMeetingViewController::endPdfInsertion(const std::shared_ptr<PdfInsertion>& job, const std::string& why,
                                                bool failed, bool cancelled) {
  if (job != pdfInsertion_ || job->ended) return;
  stopPdfWork();
  hidePdfProgress();
  {
    auto& last = dmvc_pdf_local::lastStats();
    std::lock_guard<std::mutex> lock(last.mutex), jobLock(job->mutex);
    last.stats.pages = std::max(job->total, 0);
    last.stats.rendered = job->rendered;
    last.stats.inserted = job->inserted;
    last.stats.cancelled = cancelled;
    last.stats.failed = failed;
    last.stats.peakBytesInFlight = job->peakBytes;
    last.stats.peakPageBytes = job->peakPage;
  }
  dmvc_pdf_local::pdfLog("insertImageButton: document pages inserted " + std::to_string(job->inserted) + " of " +
                         std::to_string(std::max(job->total, 0)) + (cancelled ? " (cancelled)" : ""));
  if (failed) showHintViewWithHintString(QStringLiteral("文档无法打开"));
  if (job->inserted > 0) {
    finishPictureInsertion();
  } else {
    abandonPictureInsertion(why);
  }
}

DataMeetingViewController::PdfInsertionStats DataMeetingViewController::lastPdfInsertionStats() {
  auto& last = dmvc_pdf_local::lastStats();
  std::lock_guard<std::mutex> lock(last.mutex);
  return last.stats;
}

int DataMeetingViewController::pdfInsertionsAlive() { return dmvc_pdf_local::alive().load(); }

// ---- the progress panel

void DataMeetingViewController::showPdfProgress(int done, int total) {
  if (pdfProgressView_ == nullptr) {
    pdfProgressView_ = new QWidget(this);
    pdfProgressView_->setObjectName(QStringLiteral("pdfProgressView"));
    pdfProgressView_->setAttribute(Qt::WA_StyledBackground, true);
    pdfProgressView_->setStyleSheet(
        QStringLiteral("#pdfProgressView { background: rgba(0, 0, 0, 170); border-radius: 4px; }"
                       "QLabel { color: white; }"));
    auto* layout = new QHBoxLayout(pdfProgressView_);
    layout->setContentsMargins(12, 6, 8, 6);
    layout->setSpacing(10);
    pdfProgressLabel_ = new QLabel(pdfProgressView_);
    pdfProgressLabel_->setObjectName(QStringLiteral("pdfProgressLabel"));
    pdfProgressLabel_->setTextFormat(Qt::PlainText);
    pdfCancelButton_ = new QPushButton(QStringLiteral("取消"), pdfProgressView_);
    pdfCancelButton_->setObjectName(QStringLiteral("pdfCancelButton"));
    pdfCancelButton_->setAccessibleName(QStringLiteral("取消"));
    layout->addWidget(pdfProgressLabel_);
    layout->addWidget(pdfCancelButton_);
    QPointer<DataMeetingViewController> self(this);
    connect(pdfCancelButton_, &QPushButton::clicked, this, [self] {
      if (self) self->cancelPdfInsertion();
    });
  }
  pdfProgressLabel_->setText(total < 0 ? QStringLiteral("正在打开文档…")
                                       : QStringLiteral("正在插入文档：%1/%2 页").arg(done).arg(total));
  pdfProgressView_->adjustSize();
  const QSize size = pdfProgressView_->sizeHint().expandedTo(QSize(240, 0));
  pdfProgressView_->setGeometry((width() - size.width()) / 2, 60, size.width(), size.height());
  pdfProgressView_->raise();
  pdfProgressView_->show();
}

void DataMeetingViewController::hidePdfProgress() {
  if (pdfProgressView_ != nullptr) pdfProgressView_->hide();
}

std::optional<QImage> DataMeetingViewController::pdfImageWithPath(const QString& path, int pageNumber, double ratio) {
  if (pageNumber < 1) return std::nullopt;
  const QByteArray bytes = dmvc_pdf_local::readPdfFile(path);
  if (bytes.isEmpty()) return std::nullopt;
  const dmvc_pdf_local::PdfDocumentPtr document = dmvc_pdf_local::openPdf(bytes);
  if (!document) return std::nullopt;
  return dmvc_pdf_local::renderPage(*document, pageNumber - 1, ratio);
}

std::vector<QImage> DataMeetingViewController::getPdfImageWithPath(const QString& path, double ratio) {
  std::vector<QImage> images;
  const QByteArray bytes = dmvc_pdf_local::readPdfFile(path);
  if (bytes.isEmpty()) return images;
  const dmvc_pdf_local::PdfDocumentPtr document = dmvc_pdf_local::openPdf(bytes);
  if (!document) return images;
  const int count = document->pageCount();
  orb::OrbModel::saveLog(QStringLiteral("pageNumber=%1").arg(count).toStdString());
  for (int i = 0; i < count; ++i) {
    if (std::optional<QImage> image = dmvc_pdf_local::renderPage(*document, i, ratio)) {
      images.push_back(std::move(*image));
    }
  }
  return images;
}

}  // namespace orbui
