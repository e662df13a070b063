#pragma once
// The file panels (open a file, save a file, choose a folder) behind one
// seam that tests answer in advance.
//
// A panel is Qt's own file dialog (never a platform dialog), window-modal
// on the window of `parent` (a sheet), opened with QDialog::open(). The
// answer goes to `done` once: the chosen path, or nullopt when the panel
// was cancelled or closed.
//
// The seam: setNextFileName(path) queues an answer (nullopt: cancel); the
// next panel takes the first queued answer and answers with it on the main
// queue, right after the caller's code, without opening. Without a queued
// answer it opens for the user. lastRequest() is what the last panel was
// asked to show.
//
//   NDFilePanel::Request r;
//   r.kind = NDFilePanel::Kind::Save;
//   r.objectName = "whiteBoardSavePanel";
//   r.suggestedName = "白板720240501093000";
//   r.defaultSuffix = "png";
//   NDFilePanel::run(window, r, [](std::optional<QString> path) { ... });

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace orbui {

class NDFilePanel {
 public:
  enum class Kind { Open, Save, Folder };
  struct Request {
    Kind kind = Kind::Open;
    QString objectName;     // the dialog's object name
    QString directory;      // where it opens ("" : desktopFolder())
    QString suggestedName;  // Save: the proposed file name
    QStringList nameFilters;  // e.g. "PNG (*.png)"; empty: all files
    QString defaultSuffix;    // Save: appended when the name has none
    QString acceptLabel;      // the accept button's text ("" : Qt's)
  };
  using Done = std::function<void(std::optional<QString> path)>;

  // Opens the panel (or answers from the seam).
  static void run(QWidget* parent, const Request& request, Done done);

  // The user's Desktop folder when it exists, else the home folder.
  static QString desktopFolder();

  // ---- the seam
  static void setNextFileName(std::optional<QString> path);
  static int pendingAnswers();
  static void clearAnswers();
  static std::optional<Request> lastRequest();
  static int shownCount();
  // Back to the start: no answers, nothing shown.
  static void resetSeam();
};

}  // namespace orbui
