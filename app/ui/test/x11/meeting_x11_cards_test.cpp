// The incoming-call card and the meeting message window on the real X
// server: where they stand (their bottom 25 above the available area's
// bottom, 22 and 20 from the right edge), and what the window system is
// told of them (a utility window kept above, never given the input focus;
// the message window also outside the window manager's care).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/mainqueueexecutor.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "calling/meetingcalledviewcontroller.h"
#include "calling/meetingcalledwindowcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting_x11_fixture.h"

namespace meetingx11cards {

// What the X server holds of one top-level window.
struct CardsX11Window {
  // The defaults are what remains when a reply fails: not viewable and an empty frame, so a window
  // that could not be read never passes for a shown one.
  bool viewable = false;
  bool overrideRedirect = false;
  QRect frame;
  bool acceptsInput = true;  // WM_HINTS' input field (true when absent)
  std::vector<xcb_atom_t> types;
  std::vector<xcb_atom_t> states;
};

class MeetingX11CardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(meetingx11::gDisplay, nullptr);
    orbui::installMainQueueExecutor();
    // A connection of the test's own, apart from Qt's, so the checks see what the server holds and
    // not what Qt believes it asked for; a null name takes the display from DISPLAY.
    connection_ = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at its first assertion, and then no connection was
    // made.
    if (connection_ != nullptr) xcb_disconnect(connection_);
    orbui::removeMainQueueExecutor();
  }

  // Asks the server for the atom's number, creating the atom when it is new, and waits for the
  // answer; a failed request gives XCB_ATOM_NONE.
  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }
  // The property's 32-bit values, at most 64 of them; a property that is absent or of another type
  // gives an empty list.
  std::vector<uint32_t> Property32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    std::vector<uint32_t> out;
    auto* reply =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, w, property, type, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32) {
      const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      // The length comes in bytes: two atoms are 8 bytes, and 8 / 4 gives 2 values.
      out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
  }
  // Each part is its own round trip to the server, so a window still changing can give a mixed
  // picture; the tests wait for the frame first and then read again.
  CardsX11Window Read(const QWidget* widget) {
    CardsX11Window out;
    const auto w = static_cast<xcb_window_t>(widget->winId());
    auto* attrs = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr);
    if (attrs != nullptr) {
      out.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
      out.overrideRedirect = attrs->override_redirect != 0;
    }
    std::free(attrs);
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr);
    // xcb_get_geometry places a window relative to its parent, which a window manager may have put
    // between it and the root, so the window's own corner is translated to root coordinates
    // instead.
    auto* at =
        xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, w, root_, 0, 0), nullptr);
    if (geometry != nullptr && at != nullptr)
      out.frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(at);
    const std::vector<uint32_t> hints = Property32(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    // flags, then input (InputHint = 1).
    if (hints.size() >= 2 && (hints[0] & 1u) != 0) out.acceptsInput = hints[1] != 0;
    for (uint32_t a : Property32(w, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM)) out.types.push_back(a);
    for (uint32_t a : Property32(w, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) out.states.push_back(a);
    return out;
  }
  static bool Has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    for (xcb_atom_t a : atoms) {
      if (a == atom) return true;
    }
    return false;
  }
  // The X server shows the window at the frame.
  bool WaitShownAt(const QWidget* widget, const QRect& frame) {
    return meetingx11::waitFor([&] {
      const CardsX11Window x = Read(widget);
      return x.viewable && x.frame == frame;
    });
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

TEST_F(MeetingX11CardsTest, TheCardStandsAtTheLowerRight) {
  auto* card = orbui::OrbViewController::shareInstance<orbui::MeetingCalledViewController>();
  card->initMeetingCalledViewWithName(QStringLiteral("全员大会"));
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::MeetingCalledWindowController>();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect s = screen->geometry();
  const QRect a = screen->availableGeometry();
  ASSERT_EQ(s.width(), meetingx11::kScreenWidth);
  // 350 is the card's 328 plus the 22 margin, so on a 1280 wide screen x is 930; with an available
  // area ending at 800, y is 800 - 25 - 180 = 595.
  const QRect expected(s.width() - 350, a.y() + a.height() - 25 - 180, 328, 180);
  ASSERT_TRUE(WaitShownAt(window, expected)) << "at " << Read(window).frame.x() << "," << Read(window).frame.y();
  ASSERT_TRUE(meetingx11::waitFor([&] { return card->meetingNameLabel->text() == QStringLiteral("全员大会"); }));
  const CardsX11Window x = Read(window);
  // QRect::right() is the last column inside, x + width - 1, hence the + 1: 930 + 328 = 1258 =
  // 1280 - 22.
  EXPECT_EQ(x.frame.right() + 1, s.width() - 22);
  // Also holds when the window sets no input hint, as Read leaves the field true then.
  EXPECT_TRUE(x.acceptsInput) << "the keyboard cannot answer the card";
  EXPECT_TRUE(Has(x.types, Atom("_NET_WM_WINDOW_TYPE_UTILITY")));
  EXPECT_TRUE(Has(x.states, Atom("_NET_WM_STATE_ABOVE")));
  EXPECT_FALSE(x.overrideRedirect);
  // A long name takes two lines there as well.
  card->initMeetingCalledViewWithName(QStringLiteral("第三季度产品规划与市场推广策略联合评审会议（全体成员参加）"));
  ASSERT_TRUE(meetingx11::waitFor([&] { return card->meetingNameLabelHeightConstraint == 43; }));
  EXPECT_EQ(card->meetingNameLabel->geometry().top(), 20);
  card->closeMeetingCalledView();
  ASSERT_TRUE(meetingx11::waitFor([&] { return !Read(window).viewable; }));
}

TEST_F(MeetingX11CardsTest, TheMessageWindowStandsAtTheLowerRight) {
  auto* message = orbui::MeetingMessageViewController::shareInstance();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect s = screen->geometry();
  const QRect a = screen->availableGeometry();
  struct Row {
    bool offer;
    int height;
  };
  // Small, tall, small: the window has to grow for the offer and shrink back after it.
  const Row rows[] = {{false, 126}, {true, 200}, {false, 126}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.height);
    message->initMessageViewIsDelayMeeting(row.offer, row.offer
                                                          ? QStringLiteral("当前会议将在23:40结束，是否延长会议？")
                                                          : QStringLiteral("您即将被轮询"));
    auto* window = orbui::OrbMacWindowController::shareInstance<orbui::MeetingMessageWindowController>();
    // 412 is 392 plus the 20 margin, so x is 868 at 1280 wide. The bottom edge stays put while the
    // height changes: with the area ending at 800, y is 649 for 126 and 575 for 200.
    const QRect expected(s.width() - 412, a.y() + a.height() - 25 - row.height, 392, row.height);
    ASSERT_TRUE(WaitShownAt(window, expected))
        << "at " << Read(window).frame.x() << "," << Read(window).frame.y() << " " << Read(window).frame.height();
    const CardsX11Window x = Read(window);
    EXPECT_EQ(x.frame.right() + 1, s.width() - 20);
    EXPECT_TRUE(x.overrideRedirect);
    EXPECT_FALSE(x.acceptsInput);
    EXPECT_TRUE(Has(x.types, Atom("_NET_WM_WINDOW_TYPE_UTILITY")));
    message->hideMessageWindow();
    // The next row starts from an unmapped window, so its wait cannot be met by this row's
    // showing.
    ASSERT_TRUE(meetingx11::waitFor([&] { return !Read(window).viewable; }));
  }
}

}  // namespace meetingx11cards
