#pragma once
// The feedback page: the text, the log switch, the submit.
//
// The text holds at most 200 UTF-16 units, without emoji: a paste (caught
// where the view pastes: the paste keys, the context menu, the middle
// button, a drop) is filtered and cut to fit; typing beyond the cap is taken
// out again before the caret. Return inserts a line break, Shift+Return
// nothing. The counter shows what is left; submit is enabled while there is
// text. A submit without network shows "网络异常，请检查网络设置" and sends
// nothing; otherwise the waiting overlay shows while the model packs the logs
// (on its queue) and sends; its answer ends the wait with "提交成功" (the text
// emptied) or "反馈提交失败，请稍后再试" (the text kept), on the settings
// window's banner. Each time the page is about to show, the logs go again.

#include <QPlainTextEdit>
#include <QString>

#include <memory>
#include <optional>

#include "base/uitimer.h"
#include "base/orbviewcontroller.h"

class QKeyEvent;
class QLabel;
class QMimeData;
class QPushButton;
class QShowEvent;
class QWidget;

namespace orb {
class FeedbackModel;
}

namespace orbui {

// The feedback's text view: tells a paste from typing where it pastes.
class FeedbackTextView : public QPlainTextEdit {
  Q_OBJECT

 public:
  struct Paste {
    int start = 0;
    QString text;
  };
  explicit FeedbackTextView(QWidget* parent = nullptr);
  // Inside textDidChange after a paste: where it went in and what it put
  // there (as the text now holds it); nullopt for any other change.
  const std::optional<Paste>& currentPaste() const { return paste_; }

 signals:
  // The user changed the text (typing, deleting, a paste, an input method).
  void textDidChange();

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool pasting_ = false;
  std::optional<Paste> paste_;
};

class FeedbackViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kMaxFeedbackLength = 200;
  // A submission without an answer in this time has failed (the page says
  // so; a later answer is dropped).
  static constexpr int kAnswerTimeoutMs = 60000;

  explicit FeedbackViewController(QWidget* parent = nullptr);
  ~FeedbackViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- actions
  void onCheckUpload();
  void onClickSubmit();
  void showFeedbackResult(bool success);
  void controlTextDidChange();
  // Each time the page is about to show.
  void viewWillAppear();

  bool isUploadLogs() const { return isUploadLogs_; }
  bool isWaiting() const;
  orb::FeedbackModel* feedbackModel() const { return feedbackModel_.get(); }
  // The last text the page put on the settings window's banner, and whether
  // with the image.
  struct Message {
    QString text;
    bool withImage = false;
  };
  const std::optional<Message>& lastMessage() const { return lastMessage_; }

  // ---- outlets (objectName = the outlet's name)
  FeedbackTextView* feedbackTextField = nullptr;
  QLabel* remainingWordsLabel = nullptr;
  QPushButton* uploadButton = nullptr;
  QLabel* uploadLabel = nullptr;
  QPushButton* submitButton = nullptr;
  QWidget* waitingView = nullptr;
  QLabel* waitingImageView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Return on the focused button presses it (as the space bar does).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showMessage(const QString& text, bool withImage);
  void setUploadImage();
  void setText(const QString& text, int caret);

  std::shared_ptr<orb::FeedbackModel> feedbackModel_;
  std::shared_ptr<bool> alive_;
  bool isUploadLogs_ = true;
  bool editing_ = false;
  std::optional<Message> lastMessage_;
  UiTimer answerTimer_;
};

}  // namespace orbui
