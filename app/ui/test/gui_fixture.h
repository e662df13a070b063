#pragma once
// The view tests' fixture (one QApplication for the program, made in
// main_test.cpp, offscreen).
//
// orbuitest::GuiTestOn<Base> puts the window helpers on a models' fixture:
// - Base's sandbox: temporary HOME and XDG folders (and here also
//   XDG_RUNTIME_DIR), so every test starts with no settings file; a
//   ManualClock installed; the dispatch queues in manual mode and the main
//   queue without an executor;
// - drain(): the bus and queues of Base, the main queue and Qt's posted
//   events, until nothing is left; advance(ms): the clock, then drain();
// - the alert seam reset and the toast closed before every test (answer it
//   with NDAlertViewController::setNextAnswer before the code that shows it);
//   after every test its modal windows closed, the other windows hidden and
//   the main-window flag off;
// - find<T>(objectName) over every top-level widget, click(name) (to the
//   widget), clickAsUser(name) (through its window: fails when covered),
//   typeInto(name, text), triggerAction(name) (a QAction: menu entries),
//   waitFor(cond) (bounded: events and drains, never a sleep).
// The windows and pages are the registries' shared instances: built once and
// kept from test to test (a test that needs a fresh one calls newInstance).
//
//   orbuitest::GuiTest         : the real adapters and client API over the
//                                bus harness (orbtest::ModelTest);
//   orbuitest::PlainGuiTest    : the sandbox without the API
//                                (orbtest::PlainModelTest);
//   orbuitest::GuiTestOn<orbmeetingtest::MeetingModelTest>: a meeting model.
//
//   class LoginViewTest : public orbuitest::GuiTest {};
//   TEST_F(LoginViewTest, ...) {
//     auto* page = orbui::OrbViewController::shareInstance<orbui::LoginViewController>();
//     ASSERT_TRUE(typeInto("userNameTextField", "alice"));
//     ASSERT_TRUE(click("loginButton"));
//     advance(60'000);
//   }

#include <gtest/gtest.h>

#include <QAction>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orbmodel_fixture.h"

namespace orbuitest {

// ---- helpers without a fixture
// The widget named so, of type T, anywhere under the application's top-level
// widgets (a top-level one itself too); shown ones first; nullptr when none.
QWidget* findWidget(const QString& name, const QMetaObject& type);
template <class T = QWidget>
T* findNamed(const QString& name) {
  return static_cast<T*>(findWidget(name, T::staticMetaObject));
}
// Qt's posted events (deferred deletes too) and the window system's events;
// the number of rounds that did something.
size_t drainQtEvents();
// A left click in the middle of the widget (it must be visible and enabled;
// a test failure otherwise).
bool clickWidget(QWidget* widget);
// The same click delivered as the window system does: to the window, at the
// widget's middle, reaching whatever lies on top there; a test failure when
// another widget covers it (an overlay, an alert over the page).
bool clickWidgetAsUser(QWidget* widget);
// Focus and keystrokes, as the user types.
bool typeIntoWidget(QWidget* widget, const QString& text);
// The action named so (a menu entry, a shortcut) under any top-level widget;
// nullptr when none.
QAction* findAction(const QString& name);
// Triggers it as the user's menu choice does (it must be enabled; a test
// failure otherwise).
bool triggerActionNamed(const QString& name);
// Handles the window system's events, waiting at most ms for one.
void waitForQtEvents(int ms);

// The per-test part of the fixture (the seams, the runtime folder).
class GuiSandbox {
 public:
  void SetUp(const std::string& home);
  void TearDown();
  const std::string& RuntimeDir() const { return runtimeDir_; }

 private:
  std::string runtimeDir_;
  std::string oldRuntimeDir_;
  bool hadRuntimeDir_ = false;
};

template <class Base>
class GuiTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    gui_.SetUp(Base::Home());
    drain();
  }
  void TearDown() override {
    drain();
    gui_.TearDown();
    drain();
    Base::TearDown();
  }

  // Runs the models' queues, the main queue and Qt's events until none has
  // anything left; the number of rounds.
  size_t drain() {
    size_t rounds = 0;
    for (int i = 0; i < 1000; ++i) {
      const size_t n = Base::Drain() + drainQtEvents();
      if (n == 0) return rounds;
      ++rounds;
    }
    ADD_FAILURE() << "drain: still busy after 1000 rounds";
    return rounds;
  }
  // Moves the clock on by ms (the timers due fire in order) and drains.
  void advance(int64_t ms) {
    Base::Clock().advance(ms);
    drain();
  }
  orb::ManualClock& clock() { return Base::Clock(); }
  const std::string& runtimeDir() const { return gui_.RuntimeDir(); }

  template <class T = QWidget>
  T* find(const QString& name) {
    return findNamed<T>(name);
  }
  bool click(const QString& name) {
    QWidget* widget = findNamed<QWidget>(name);
    if (widget == nullptr) {
      ADD_FAILURE() << "click: no widget named " << name.toStdString();
      return false;
    }
    const bool ok = clickWidget(widget);
    drain();
    return ok;
  }
  bool clickAsUser(const QString& name) {
    QWidget* widget = findNamed<QWidget>(name);
    if (widget == nullptr) {
      ADD_FAILURE() << "clickAsUser: no widget named " << name.toStdString();
      return false;
    }
    const bool ok = clickWidgetAsUser(widget);
    drain();
    return ok;
  }
  bool triggerAction(const QString& name) {
    const bool ok = triggerActionNamed(name);
    drain();
    return ok;
  }
  bool typeInto(const QString& name, const QString& text) {
    QWidget* widget = findNamed<QWidget>(name);
    if (widget == nullptr) {
      ADD_FAILURE() << "typeInto: no widget named " << name.toStdString();
      return false;
    }
    const bool ok = typeIntoWidget(widget, text);
    drain();
    return ok;
  }
  // Drains and handles events until cond() holds or timeoutMs of real time
  // passed (the wait is for other threads and processes, never for timers:
  // those move with advance()).
  bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      drain();
      if (cond()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      waitForQtEvents(10);
    }
  }

 private:
  GuiSandbox gui_;
};

using GuiTest = GuiTestOn<orbtest::ModelTest>;
using PlainGuiTest = GuiTestOn<orbtest::PlainModelTest>;

}  // namespace orbuitest
