// The participant panel's own width: the column is 300 wide, the floating
// panel 400; a panel that leaves its window gives the wide frame back.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "meetingpanels/meetingmemberviewcontroller.h"



TEST(ReviewMemPanelWidthTest, LeavingAWindowGivesBackTheColumnsWidth) {
  QWidget floating;
  floating.resize(400, 610);
  auto panel = std::make_unique<orbui::MeetingMemberViewController>();
  EXPECT_EQ(panel->width(), 300);
  panel->setParent(&floating);
  panel->setGeometry(floating.rect());
  EXPECT_EQ(panel->size(), QSize(400, 610));
  // Moved from one holder to another it keeps the frame its holder gave it.
  QWidget other;
  panel->setParent(&other);
  EXPECT_EQ(panel->size(), QSize(400, 610));
  panel->setParent(nullptr);
  EXPECT_EQ(panel->size(), QSize(300, 610));
}


