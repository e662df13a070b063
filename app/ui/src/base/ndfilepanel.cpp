/*
 * Asks the user for a path through a Qt file dialog, or replays an answer queued beforehand, and
 * hands the outcome to a callback. Both routes first count the call and store the request in one
 * static state, which the other seam methods read, fill or clear. run() itself returns without a
 * result, so callers continue in the callback.
 */
#include "base/ndfilepanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QStandardPaths>
#include <QWidget>

#include <deque>
#include <memory>

namespace orbui {

namespace ndfilepanel_local {

struct PanelSeam {
  // An empty queue means the real dialog opens, while a queued nullopt is an answer in itself:
  // cancelled.
  std::deque<std::optional<QString>> answers;
  std::optional<NDFilePanel::Request> last;
  int shown = 0;
};

PanelSeam& panelSeam() {
  static PanelSeam seam;
  return seam;
}

}  // namespace ndfilepanel_local

using ndfilepanel_local::panelSeam;
using ndfilepanel_local::PanelSeam;

QString NDFilePanel::desktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // Qt may name a desktop folder that isn't on disk, hence the existence check.
  if (!desktop.isEmpty() && QDir(desktop).exists()) return desktop;
  return QDir::homePath();
}

void NDFilePanel::run(QWidget* parent, const Request& request, Done done) {
  PanelSeam& seam = panelSeam();
  ++seam.shown;
  seam.last = request;
  if (!seam.answers.empty()) {
    std::optional<QString> answer = seam.answers.front();
    // Taken off before the callback runs, so a callback that opens another panel gets the next
    // answer.
    seam.answers.pop_front();
    QMetaObject::invokeMethod(
        qApp, [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
    return;
  }
  QWidget* host = parent != nullptr ? parent->window() : nullptr;
  auto* dialog = new QFileDialog(host);
  dialog->setObjectName(request.objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Qt wants this option set before the dialog's other properties, so it precedes the directory,
  // modes and filters.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  if (host != nullptr) dialog->setWindowModality(Qt::WindowModal);
  dialog->setDirectory(request.directory.isEmpty() ? desktopFolder() : request.directory);
  switch (request.kind) {
    case Kind::Open:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::ExistingFile);
      dialog->setOption(QFileDialog::ReadOnly, true);
      break;
    case Kind::Save:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
      if (!request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(request.defaultSuffix);
      if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
      break;
    case Kind::Folder:
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
  // Both handlers outlive this call and share one callback and one flag; whichever signal comes
  // first sets the flag, and a later one finds it set and returns.
  auto shared = std::make_shared<Done>(std::move(done));
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [shared, answered](const QString& path) {
    if (*answered) return;
    *answered = true;
    (*shared)(path);
  });
  QObject::connect(dialog, &QDialog::rejected, dialog, [shared, answered] {
    if (*answered) return;
    *answered = true;
    (*shared)(std::nullopt);
  });
  dialog->open();
}

void NDFilePanel::setNextFileName(std::optional<QString> path) { panelSeam().answers.push_back(std::move(path)); }

int NDFilePanel::pendingAnswers() { return static_cast<int>(panelSeam().answers.size()); }

// Drops the queued answers only; the last request and the count stay until resetSeam().
void NDFilePanel::clearAnswers() { panelSeam().answers.clear(); }

std::optional<NDFilePanel::Request> NDFilePanel::lastRequest() { return panelSeam().last; }

int NDFilePanel::shownCount() { return panelSeam().shown; }

void NDFilePanel::resetSeam() { panelSeam() = PanelSeam{}; }

}  // namespace orbui
