#pragma once
// CreatAgendaMeetingTimeTableCellView: one row of the duration and start-time
// lists (a time text, "04" or "45"): blue with white text while selected,
// white with dark text otherwise. 30 high.

#include <QString>
#include <QWidget>

class QLabel;

namespace orbui {

class CreatAgendaMeetingTimeTableCellView : public QWidget {
  Q_OBJECT

 public:
  // The identifier both lists make their rows under.
  static constexpr const char* kIdentifier = "AgendaMeetingTimeCell";
  static constexpr int kRowHeight = 30;

  explicit CreatAgendaMeetingTimeTableCellView(QWidget* parent = nullptr);

  QLabel* timeLabel = nullptr;

  void setTimeText(const QString& text);
  QString timeText() const;
  // Selected: background RGB 30, 148, 218 and white text; otherwise white
  // and RGB 26, 26, 26.
  void setSelectedColors(bool selected);
  bool isShownSelected() const { return selected_; }

 private:
  bool selected_ = false;
};

}  // namespace orbui
