#pragma once
// The scheduling form's date picker shown on its own (offscreen, TZ=UTC) and
// given back to the form after each test; the platform's time saved and put
// back; the grid's items and the hour and minute rows clicked.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <optional>

#include "gui_fixture.h"
#include "magcal_picker_host.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetinglist/meetingagendacalendarviewcontroller.h"
#include "orb/orbmodel.h"

namespace magcal_fixture {

// Seconds of a platform time written at +08:00.
inline uint32_t magcalPlatformTime(const char* isoAtPlus8) {
  return static_cast<uint32_t>(QDateTime::fromString(QString::fromLatin1(isoAtPlus8), Qt::ISODate).toSecsSinceEpoch());
}

class MagcalPickerFixture : public orbuitest::GuiTest {
 protected:
  // `startServerTime`: the platform's time the picker is taken under (none:
  // the one the last test left).
  explicit MagcalPickerFixture(std::optional<uint32_t> startServerTime = std::nullopt)
      : startServerTime_(startServerTime) {}

  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    savedServerTime_ = orb::OrbModel::getServerTime();
    if (startServerTime_) orb::OrbModel::setServerTime(*startServerTime_);
    picker = orbui::OrbViewController::shareInstance<orbui::MeetingAgendaCalendarViewController>();
    pickerHost_.take(picker);
    drain();
  }
  void TearDown() override {
    orb::OrbModel::setServerTime(savedServerTime_);
    pickerHost_.giveBack();
    orbuitest::GuiTest::TearDown();
  }

  orbui::MeetingAgendaCalendarCollectionViewItem* item(int index) const {
    return picker->calendarCollectionView->itemAtIndex(index);
  }
  // The grid's item that stands for the day ("yyyy 年 MM 月 dd 日"); -1 when none.
  int indexOf(const QString& dateString) const {
    for (int i = 0; i < picker->calendarCollectionView->numberOfItems(); ++i)
      if (item(i)->dateString == dateString) return i;
    return -1;
  }
  bool clickItem(int index) {
    const bool ok = orbuitest::clickWidget(item(index));
    drain();
    return ok;
  }
  bool clickRow(orbui::MeetingAgendaCalendarTimeTableView* table, int row) {
    orbui::CreatAgendaMeetingTimeTableCellView* cell = table->cellAtRow(row);
    if (cell == nullptr) return false;
    QScrollArea* scroll = table == picker->meetingHourTableView ? picker->meetingHourScrollView
                                                                : picker->meetingMinuteScrollView;
    scroll->ensureWidgetVisible(cell, 0, 0);
    const bool ok = orbuitest::clickWidget(cell);
    drain();
    return ok;
  }

  orbui::MeetingAgendaCalendarViewController* picker = nullptr;

 private:
  std::optional<uint32_t> startServerTime_;
  uint32_t savedServerTime_ = 0;
  orbuitest::PickerOnItsOwn pickerHost_;
};

}  // namespace magcal_fixture
