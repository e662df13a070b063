/*
 * Checks that the primary screen Qt reports has the width and height the other X11 tests calculate
 * with.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "meeting_x11_fixture.h"

TEST(MeetingX11Server, TheScreenHasTheTestsSize) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->geometry().width(), meetingx11::kScreenWidth);
  EXPECT_EQ(screen->geometry().height(), meetingx11::kScreenHeight);
}
