#pragma once
// MeetingAgendaTableCellView: one row of the scheduled-meeting list, either
// a day header ("今天  05-07") or a meeting (time, "[进行中]", subject and the
// join and more buttons, which show only while the pointer is over the row).
// The two buttons are image-only (drawn in code; "imageName" names the image
// shown) with the accessible names "加入会议" and "更多"; under the pointer
// they change to their hover images (the join button only while enabled).

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QEvent;
class QLabel;
class QPushButton;
class QResizeEvent;

namespace orbui {

class MeetingAgendaTableCellView : public QWidget {
  Q_OBJECT

 public:
  // The row's identifier (the cells are made for it).
  static constexpr const char* kIdentifier = "MeetingAgendaCell";
  // The join and more buttons' pictures, drawn here (grey, accent under
  // the pointer); null for another name.
  static QStringList drawnImageNames();
  static QPixmap drawnImage(const QString& name);
  static constexpr const char* kJoinButtonKey = "MeetingAgendaCellJoinMeetingButton";
  static constexpr const char* kMoreButtonKey = "MeetingAgendaCellMoreButton";

  explicit MeetingAgendaTableCellView(QWidget* parent = nullptr);
  ~MeetingAgendaTableCellView() override;

  // The buttons' actions: called with the button's tag (the row index).
  void setMoreButtonWithTarget(QObject* target, std::function<void(int)> action);
  void setJoinMeetingButtonWithTarget(QObject* target, std::function<void(int)> action);
  // Both buttons' tag.
  void setButtonTag(int tag);
  int buttonTag() const { return tag_; }

  // Shows the header part or the meeting part.
  void showHeaderPart(bool header);
  bool isHeaderPartShown() const;
  // The meeting part's background: white, or the hover colour.
  void setHoverBackground(bool hovered);
  QColor backgroundColor() const;
  // Places the parts after a change of the constraints below.
  void layoutParts();

  // The hover images of the buttons, by the key the button carries.
  void mouseEntered(const QString& hoverButtonKey);
  void mouseExited(const QString& hoverButtonKey);

  // ---- outlets (objectName = the outlet's name)
  QWidget* agendaHeaderView = nullptr;
  QLabel* agendaHeaderLabel = nullptr;
  int agendaHeaderLabelTopConstraint = 0;
  QWidget* agendaBackgroundView = nullptr;
  QLabel* meetingAgendaStatusLabel = nullptr;
  QLabel* meetingAgendaNameLabel = nullptr;
  int meetingAgendaNameLabelLeadingConstraint = 15;
  QLabel* meetingAgendaTimeLabel = nullptr;
  int meetingAgendaTimeLabelWidthConstraint = 84;
  QPushButton* moreButton = nullptr;
  QPushButton* joinMeetingButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setButtonImage(QPushButton* button, const char* imageName);

  int tag_ = -1;
  std::function<void(int)> moreAction_;
  std::function<void(int)> joinAction_;
};

}  // namespace orbui
