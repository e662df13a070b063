#pragma once
// The application's one alert and its sheets, behind one seam that tests
// answer in advance.
//
// The alert (NDAlertViewController, through shareInstance): a panel a page
// lays over its own view, with a title, a confirm and a cancel button and a
// confirm block. Callers put it over a host (showInView: the whole host, or
// the 328 × 144 panel centred), then fill it (initWithAlertTitleString).
// Confirm runs the block once, then closes; cancel only closes;
// disminssNDAlertViewController closes without the block. Closing gives the
// host window its zoom, close and minimise buttons back. A confirm block
// that fills the alert anew (the next question) keeps it up with the new
// texts.
//
// Sheets (showSheet): a question with buttons on a window, as a window-modal
// QMessageBox opened with QDialog::open(); the answer (the button's index,
// 0 for the first) goes to the callback.
//
// The seam: setNextAnswer(i) queues an answer; the next alert or sheet
// shown takes the first queued answer and is answered with it on the main
// queue, right after the caller's code (kConfirm / index 0 = the confirm or
// first button, kCancel / 1 = the cancel or second). Without a queued
// answer it stays up for the user (or the test's click). lastShownText()
// is the title of the last alert or sheet shown.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "base/orbviewcontroller.h"

class QLabel;
class QPushButton;
class QWidget;

namespace orbui {

class NDAlertViewController : public OrbViewController {
  Q_OBJECT

 public:
  static constexpr int kConfirm = 0;
  static constexpr int kCancel = 1;
  // The centred panel's size.
  static constexpr int kPanelWidth = 328;
  static constexpr int kPanelHeight = 144;

  NDAlertViewController();
  ~NDAlertViewController() override;

  // Lays the alert over the host: its whole bounds (dimming it) or the
  // centred panel. Shown again over a new host, it moves there.
  void showInView(QWidget* host, bool wholeBounds = false);
  // Fills the title, the two button titles and the confirm block (replacing
  // the earlier one). Call after showInView.
  void initWithAlertTitleString(const QString& title, const QString& confirmTitle, const QString& cancelTitle,
                                std::function<void()> confirmButtonClickedCallback);
  void confirmButtonClicked();
  void cancelButtonClicked();
  void disminssNDAlertViewController();
  // Shown: laid over a host.
  bool isShown() const { return parentWidget() != nullptr; }

  QWidget* alertView() const { return alertView_; }
  QLabel* alertTitleLabel() const { return alertTitleLabel_; }
  QPushButton* confirmButton() const { return confirmButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  // A sheet on the window of `parent`: title, informative text, buttons
  // (the first is the default). answered(index) runs once, with the index
  // of the button chosen (-1 when the sheet was closed otherwise).
  static void showSheet(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                        std::function<void(int)> answered);

  // ---- the seam
  static void setNextAnswer(int button);
  static void clearAnswers();
  static int pendingAnswers();
  static QString lastShownText();
  static int shownCount();
  // Back to the start: no answers, nothing shown, the alert closed.
  static void resetSeam();

 protected:
  void loadView() override;
  void freshUIByLanguage() override;
  void clearViewController() override;
  void resizeEvent(QResizeEvent* event) override;
  // Return and Enter confirm, Escape cancels.
  void keyPressEvent(QKeyEvent* event) override;
  // The host's resizes move the alert with it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void close(bool runBlock);
  void placePanel();
  void placeInHost();
  static void noteShown(const QString& text);
  // The first queued answer (or -1: none).
  static int takeAnswer();

  QPointer<QWidget> host_;
  QWidget* alertView_ = nullptr;
  QLabel* alertTitleLabel_ = nullptr;
  QPushButton* confirmButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  std::function<void()> confirmButtonClickedCallback_;
  bool wholeBounds_ = false;
  unsigned showing_ = 0;  // counts fillings: a queued answer is for its own
};

}  // namespace orbui
