#pragma once
// The data conference's three dialogs. The first two are panels laid over
// the caller's view (their views centred in it, 395 x 164 and 395 x 136);
// the third is a small window of its own, above the others, that can only
// be closed.
//
// A button runs its stored callback (if any) while the panel is still
// shown, then clearView() removes the panel. Callbacks stay until replaced.
// Each exists once (shareInstance).
//
// SaveWhiteBoardFilePathAlertViewController's reveal runs no program: it
// asks the desktop's file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems with the file's URI); without one
// it logs so. Labels that show a path are plain text.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;

namespace orbui {

using WbAlertCallback = std::function<void()>;

class ManagerExitDataMeetingAlertViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 395;
  static constexpr int kHeight = 164;
  static ManagerExitDataMeetingAlertViewController* shareInstance() {
    return OrbViewController::shareInstance<ManagerExitDataMeetingAlertViewController>();
  }
  ManagerExitDataMeetingAlertViewController();
  ~ManagerExitDataMeetingAlertViewController() override;

  // The view's frame 395 x 164 centred in host, added over it.
  void showInView(QWidget* host);
  bool isShown() const { return parentWidget() != nullptr; }

  void initEndDataMeetingButtonTitle(const QString& title, WbAlertCallback callback);
  void initExitDataMeetingButtonTitle(const QString& title, WbAlertCallback callback);
  void initBackButtonTitle(const QString& title, WbAlertCallback callback);
  void endDataMeetingButtonClicked();
  void exitDataMeetingButtonClicked();
  void backButtonClicked();
  void clearView();

  QWidget* alertView = nullptr;
  QLabel* titleLabel = nullptr;
  QLabel* detailLabel = nullptr;
  QPushButton* endDataMeetingButton = nullptr;
  QPushButton* exitDataMeetingButton = nullptr;
  QPushButton* backButton = nullptr;
  WbAlertCallback endDataMeetingButtonClickedCallback;
  WbAlertCallback exitDataMeetingButtonClickedCallback;
  WbAlertCallback backButtonClickedCallback;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}  // fixed texts only
};

class SaveDataMeetingAlertViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 395;
  static constexpr int kHeight = 136;
  static SaveDataMeetingAlertViewController* shareInstance() {
    return OrbViewController::shareInstance<SaveDataMeetingAlertViewController>();
  }
  SaveDataMeetingAlertViewController();
  ~SaveDataMeetingAlertViewController() override;

  // The view's frame 395 x 136 centred in host, added over it.
  void showInView(QWidget* host);
  // The question's text for `boardCount` unsaved boards: the only board's
  // number (`onlyBoardId`), or all of them.
  static QString saveQuestion(size_t boardCount, uint32_t onlyBoardId);
  bool isShown() const { return parentWidget() != nullptr; }

  void initSaveButtonTitle(const QString& title, WbAlertCallback callback);
  void initDonotSaveButtonTitle(const QString& title, WbAlertCallback callback);
  void initBackButtonTitle(const QString& title, WbAlertCallback callback);
  void saveButtonClicked();
  void donotSaveButtonClicked();
  void backButtonClicked();
  void clearView();

  QWidget* alertView = nullptr;
  QPushButton* saveButton = nullptr;
  QPushButton* donotSaveButton = nullptr;
  QPushButton* backButton = nullptr;
  QLabel* titleLabel = nullptr;
  WbAlertCallback saveButtonClickedCallback;
  WbAlertCallback donotSaveButtonClickedCallback;
  WbAlertCallback backButtonClickedCallback;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}  // fixed texts only
};

class SaveWhiteBoardFilePathAlertViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static SaveWhiteBoardFilePathAlertViewController* shareInstance() {
    return OrbViewController::shareInstance<SaveWhiteBoardFilePathAlertViewController>();
  }
  SaveWhiteBoardFilePathAlertViewController();
  ~SaveWhiteBoardFilePathAlertViewController() override;

  void initAlertViewWithTitleString(const QString& title, const QString& detail);
  void lookPathButtonClicked();
  void cancelButtonClicked();
  // Asks the file manager to show detailString's file (see the header's top).
  void selectFileInFinder();
  // Closes the notice's window when the view is in one.
  void clearView();

  // The reveal's seam: a test sees the URI asked for instead of D-Bus.
  static void setRevealHandlerForTesting(std::function<void(const QString& uri)> handler);

  QWidget* alertView = nullptr;
  QLabel* titleLabel = nullptr;
  QLabel* detailLabel = nullptr;
  QPushButton* lookPathButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QString titleString;
  QString detailString;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}  // fixed texts only
  // With the keyboard (its window clicked or switched to): Return is "查看"
  // (or the focused button), Escape "取消".
  void keyPressEvent(QKeyEvent* event) override;
};

class SaveWhiteBoardFilePathAlertWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 395;
  static constexpr int kHeight = 164;
  static SaveWhiteBoardFilePathAlertWindowController* shareInstance() {
    return OrbMacWindowController::shareInstance<SaveWhiteBoardFilePathAlertWindowController>();
  }
  SaveWhiteBoardFilePathAlertWindowController();
  ~SaveWhiteBoardFilePathAlertWindowController() override;

  // The notice's origin centred over the reference window (395 x 164), then front.
  void showCenteredOver(QWidget* reference, bool makeKey = true);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};

}  // namespace orbui
