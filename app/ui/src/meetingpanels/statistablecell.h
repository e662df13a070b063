#pragma once
// A row of the quality monitor's two tables: a send layout and a receive
// layout on top of each other (the table shows one, hides the other), over
// a header background or a data background.

#include <QWidget>
#include <array>
#include <string>

class QLabel;

namespace orbui {

class StatisTableCell : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kIdentifier = "StatisTableCell";
  static constexpr int kColumns = 9;

  explicit StatisTableCell(QWidget* parent = nullptr);
  ~StatisTableCell() override;

  // Shows the send (or receive) layout with the nine texts, over the
  // header background (header) or the data one.
  void setRow(bool send, bool header, const std::array<std::string, kColumns>& texts);

  // ---- outlets
  QWidget* sendTableCellView = nullptr;
  QLabel* channelNumLabel = nullptr;
  QLabel* audioProcotolLabel = nullptr;
  QLabel* videoProcotolLabel = nullptr;
  QLabel* sendDpiLabel = nullptr;
  QLabel* sendFramerateLabel = nullptr;
  QLabel* sendBitrateLabel = nullptr;
  QLabel* sendPackageLostPercentLabel = nullptr;
  QLabel* sendDelayTimeLabel = nullptr;
  QLabel* sendNetworkShakeLabel = nullptr;
  QWidget* recvTableCellView = nullptr;
  QLabel* meetingMemberLabel = nullptr;
  QLabel* mediaTypeLabel = nullptr;
  QLabel* procotolLabel = nullptr;
  QLabel* recvDpiLabel = nullptr;
  QLabel* recvFramerateLabel = nullptr;
  QLabel* recvBitrateLabel = nullptr;
  QLabel* recvFrameCountLabel = nullptr;
  QLabel* paketLostPercentLabel = nullptr;
  QLabel* packageLostLabel = nullptr;
  QWidget* titleBackground = nullptr;
  QWidget* dataBackground = nullptr;

  // The labels of a layout, in column order.
  std::array<QLabel*, kColumns> sendLabels() const;
  std::array<QLabel*, kColumns> recvLabels() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCell();
};

}  // namespace orbui
