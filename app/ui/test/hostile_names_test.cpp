// Names and texts that come from others (a room's or a contact's name, a
// department, a meeting's name, a speaker, a message, a notice, an alert)
// shown as text and never as markup: every window and panel that shows one,
// built over the real models, with names that carry HTML (a picture read
// from a FIFO, bold, a link, a 300-pixel font), 100,000 characters and a
// right-to-left override. Every label that shows the name must draw it as
// plain text, and nothing may load a resource for it: the FIFO never gets a
// reader, QTextDocument never asks for a picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/historymanageviewcontroller.h"
#include "chat/historysearchviewcontroller.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chatview_fixture.h"
#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "orb/chat/chatrecords.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactoperation.h"
#include "orgsearch_fixture.h"
#include "shell/ringplayer.h"

namespace hostilenames_test {

// ---- what must never happen

// A FIFO named like a picture, in a folder of its own, and a watcher: a
// label that draws `<img src="file://...">` opens it for reading, and that
// open blocks until a writer comes. The watcher is that writer: it opens the
// other end without blocking (which succeeds only while a reader waits),
// counts the reader and closes at once, so the reader reads the end of the
// file and the window goes on: the test fails instead of hanging.
class HostileFifo {
 public:
  HostileFifo() {
    if (!dir_.isValid()) return;
    path_ = dir_.filePath(QStringLiteral("portrait.png")).toStdString();
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (made_) watcher_ = std::thread([this] { watch(); });
  }
  ~HostileFifo() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }
  HostileFifo(const HostileFifo&) = delete;
  HostileFifo& operator=(const HostileFifo&) = delete;

  bool made() const { return made_; }
  QString url() const { return QUrl::fromLocalFile(QString::fromStdString(path_)).toString(); }
  int readers() const { return readers_.load(); }

 private:
  // A FIFO's open blocks before anything tells of it, so the watcher looks
  // every 2 ms; with no reader the open fails (ENXIO) and nothing happens.
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++readers_;
        ::close(fd);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stop_; });
    }
  }

  QTemporaryDir dir_;
  std::string path_;
  bool made_ = false;
  std::atomic<int> readers_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread watcher_;
};

// Every resource a QTextDocument asks for and does not find itself (a
// picture of a missing file, of another scheme) comes here: counted, and
// nothing given.
class HostileResourceLoads {
 public:
  HostileResourceLoads() {
    QTextDocument::setDefaultResourceProvider([this](const QUrl& url) {
      urls_ << url.toString();
      return QVariant();
    });
  }
  ~HostileResourceLoads() { QTextDocument::setDefaultResourceProvider(nullptr); }
  const QStringList& urls() const { return urls_; }

 private:
  QStringList urls_;
};

// ---- the names

struct HostileCase {
  const char* what;
  // The name; %1 is the FIFO's URL.
  QString (*make)(const QString& fifoUrl);
  // The markup the name carries: a label drawing rich text must not hold it.
  const char* markup;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

const HostileCase kHostileCases[] = {
    {"a picture from a FIFO",
     [](const QString& fifo) {
       return QStringLiteral("<span style=\"font-size:300px\">R2</span><img src=\"%1\" width=300 height=300>"
                             "<img src=\"file:///nonexistent-orb-test/picture.png\">")
           .arg(fifo);
     },
     "<img"},
    {"bold, a link and a font",
     [](const QString&) {
       return QStringLiteral(
           "<b>Boss</b> <a href=\"https://example.invalid/\">click</a> <font color=\"red\" size=\"7\">urgent</font>");
     },
     "<b>"},
    {"100,000 characters",
     [](const QString&) { return QStringLiteral("<i>") + QString(99'993, QLatin1Char('W')) + QStringLiteral("</i>"); },
     "<i>"},
    {"a right-to-left override", [](const QString&) { return QStringLiteral("\u202Eevil<u>gpj.exe</u>"); }, "<u>"},
};

// What QLabel does with its text.
bool HostileDrawsRich(const QLabel* label) {
  switch (label->textFormat()) {
    case Qt::PlainText:
      return false;
    case Qt::AutoText:
      return Qt::mightBeRichText(label->text());
    default:
      return true;
  }
}

// The per-test part: the FIFO, the resource count, the name of the case.
class HostileNames {
 public:
  explicit HostileNames(const HostileCase& c) : case_(c) { name_ = c.make(fifo_.url()); }

  const QString& name() const { return name_; }
  std::string nameUtf8() const { return name_.toStdString(); }
  bool ready() const { return fifo_.made(); }

  // Every shown window laid out and painted (a rich label loads its pictures
  // then; a cell drawn by its table is painted with the table), then every
  // widget of the application walked: the labels that show the name draw it
  // as text, no label draws the name's markup, no tool tip carries it as
  // markup; at least `shown` labels show the name (the window got it).
  // A table draws its rows with one cell widget, filled row by row: `fill`
  // fills it again with the row of the name after the tables were painted,
  // and the cell is painted then too.
  void expectShownAsText(const char* where, int shown = 1, const std::function<QWidget*()>& fill = nullptr) {
    SCOPED_TRACE(where);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) Paint(top);
    }
    if (fill) {
      if (QWidget* cell = fill()) Paint(cell);
    }
    const QString probe = name_.left(5);
    const QLatin1String markup(case_.markup);
    int showing = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.contains(probe)) ++showing;
        EXPECT_FALSE(HostileDrawsRich(label) && text.contains(markup))
            << "label " << label->objectName().toStdString() << " of "
            << (label->parentWidget() ? label->parentWidget()->metaObject()->className() : "no parent")
            << " draws the name as markup";
      }
      const QString tip = widget->toolTip();
      EXPECT_FALSE(Qt::mightBeRichText(tip) && tip.contains(markup))
          << "the tool tip of " << widget->objectName().toStdString() << " is markup";
    }
    EXPECT_GE(showing, shown) << "labels showing the name";
    EXPECT_EQ(fifo_.readers(), 0) << "the FIFO was opened";
    EXPECT_EQ(loads_.urls().size(), 0) << "resources asked for, the first "
                                       << (loads_.urls().isEmpty() ? std::string() : loads_.urls().front().toStdString());
  }

  // The widget painted into a picture of at most 4096 points a side (a
  // window that a long name widens would take gigabytes).
  static void Paint(QWidget* widget) {
    QImage picture(widget->size().boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    widget->render(&picture);
  }

 private:
  const HostileCase& case_;
  HostileFifo fifo_;
  HostileResourceLoads loads_;
  QString name_;
};

// ---- the messages screens: the chat header, the member card, the search
// popup, the message manager and its records, the toast, the alert, the sheet

class HostileChatNamesTest : public orbuitest::ChatViewTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    orbuitest::ChatViewTest::SetUp();
    if (HasFatalFailure()) return;
    names_ = std::make_unique<HostileNames>(GetParam());
    ASSERT_TRUE(names_->ready());
  }
  void TearDown() override {
    OrbMacWindowController::shareInstance<orbui::HistorySuspendWindowController>()->hide();
    dismissToast();
    names_.reset();
    orbuitest::ChatViewTest::TearDown();
  }
  using OrbMacWindowController = orbui::OrbMacWindowController;
  using OrbViewController = orbui::OrbViewController;

  void StoreConversation(const std::string& peer, const std::string& type, const std::string& name) {
    auto op = orb::HistoryOperation::create();
    op->operationType = orb::HistoryOperation::insertHistoryType;
    op->historyData.strPeerString = peer;
    op->historyData.strType = type;
    op->historyData.strName = name;
    op->historyData.strMsg = name;
    op->historyData.strTime = std::string("2026-12-31 10:00:00");
    op->startOperation();
    drain();
  }
  void StoreRecord(const std::string& chatJid, const std::string& name, const std::string& text, int64_t context) {
    orb::ChatData c;
    c.strChatJid = chatJid;
    c.strSourceJid = chatJid;
    c.strType = "Chat";
    c.strMsgInfo = text;
    c.strLocalTime = "2026-12-30 09:0" + std::to_string(context) + ":00";
    c.nContextID = context;
    c.strName = name;
    c.strMsgDirection = std::string("Receive");
    c.nSendResult = 2;
    auto op = orb::ChatOperation::create();
    op->operationType = orb::ChatOperation::insertChatType;
    op->chatData = c;
    op->startOperation();
    drain();
  }

  std::unique_ptr<HostileNames> names_;
};

TEST_P(HostileChatNamesTest, TheChatHeaderAndTheMemberCard) {
  openRoom(makeRoom("hostile-room@conference.orb.test", names_->nameUtf8(), false));
  names_->expectShownAsText("the header of a room");

  // A peer of its own per case: the card is the run's shared one and keeps
  // the details it fetched for a JID.
  static int serial = 0;
  auto peer = Peer("mallory" + std::to_string(++serial) + "@orb.test", names_->nameUtf8(), "0512200");
  peer->state = 2;
  peer->department = names_->nameUtf8();
  peer->email = std::string("mallory@example.test");
  page->initP2pChat(peer, true);
  drain();
  names_->expectShownAsText("the header of a peer");
  ASSERT_TRUE(click(QStringLiteral("chatTitleLabel")));
  ASSERT_TRUE(OrbMacWindowController::shareInstance<orbui::HistorySuspendWindowController>()->isVisible());
  names_->expectShownAsText("the member card", 2);
}

TEST_P(HostileChatNamesTest, TheSearchPopup) {
  QWidget host;
  host.resize(900, 700);
  host.show();
  auto* popup = OrbViewController::newInstance<orbui::HistorySearchViewController>();
  auto user = std::make_shared<orb::OrganizationUserData>();
  user->jid = std::string("mallory@orb.test");
  user->name = names_->nameUtf8();
  user->e164 = std::string("0512300");
  user->niid = std::string("niid-mallory");
  user->defaultField = names_->nameUtf8();
  user->departmentId = 7;
  user->userDomainNiid = std::string("d1");
  user->state = 2;
  auto userItem = std::make_shared<orb::GlobalSearchData>();
  userItem->type = orb::GlobalSearchData::kOrganizationUser;
  userItem->data = user;
  auto room = std::make_shared<orb::ChatroomData>();
  room->roomId = std::string("hostile-room@conference.orb.test");
  room->chatName = names_->nameUtf8();
  room->isPersistent = true;
  room->chatroomType = 1;
  auto roomItem = std::make_shared<orb::GlobalSearchData>();
  roomItem->type = orb::GlobalSearchData::kChatroom;
  roomItem->data = room;
  popup->setSearchString(QStringLiteral("W"));
  const QSize size = popup->setSearchDataWithContactsArray({userItem}, {roomItem});
  popup->setParent(&host);
  popup->setGeometry(84, 70, size.width(), size.height());
  popup->show();
  drain();
  names_->expectShownAsText("a contact found", 2,
                            [&] { return popup->tableViewViewForRow(popup->contactsTableView, 0); });
  names_->expectShownAsText("a room found", 1,
                            [&] { return popup->tableViewViewForRow(popup->chatroomsTableView, 0); });
  popup->clearViewController();
  popup->setParent(nullptr);
}

TEST_P(HostileChatNamesTest, TheMessageManagerAndItsRecords) {
  constexpr const char* kPeer = "mallory@orb.test";
  StoreConversation(kPeer, "P2PChat", names_->nameUtf8());
  StoreRecord(kPeer, names_->nameUtf8(), "plan " + names_->nameUtf8(), 1);
  StoreRecord(kPeer, names_->nameUtf8(), "plan B", 2);
  auto* manager = OrbViewController::newInstance<orbui::HistoryManageViewController>();
  manager->resize(680, 526);
  manager->show();
  manager->initHistoryManageViewWithSearchString(QStringLiteral("plan"));
  drain();
  auto* left = manager->historyManageTableView;
  ASSERT_EQ(left->numberOfRows(), 3);
  names_->expectShownAsText("a conversation of the manager", 1,
                            [&] { return manager->tableViewViewForRow(left, 0); });
  names_->expectShownAsText("a match of the manager", 1, [&] { return manager->tableViewViewForRow(left, 1); });
  manager->tableViewShouldSelectRow(left, 1);
  ASSERT_TRUE(waitFor([&] { return manager->chatRecordTableView->numberOfRows() == 2; }));
  names_->expectShownAsText("a record", 2,
                            [&] { return manager->tableViewViewForRow(manager->chatRecordTableView, 0); });
  manager->hide();
}

TEST_P(HostileChatNamesTest, TheToastTheAlertAndTheSheet) {
  auto* toast = OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  toast->showMessageWithString(names_->name());
  drain();
  names_->expectShownAsText("the toast");
  toast->dismissNow();

  auto* alert = OrbViewController::shareInstance<orbui::NDAlertViewController>();
  alert->showInView(page);
  alert->initWithAlertTitleString(names_->name(), QStringLiteral("确定"), QStringLiteral("取消"), [] {});
  drain();
  names_->expectShownAsText("the alert");
  alert->disminssNDAlertViewController();
  drain();

  int answer = -2;
  orbui::NDAlertViewController::showSheet(page, names_->name(), names_->name(), {QStringLiteral("好")},
                                          [&answer](int index) { answer = index; });
  drain();
  auto* sheet = find<QMessageBox>(QStringLiteral("NDAlertSheet"));
  ASSERT_NE(sheet, nullptr);
  names_->expectShownAsText("the sheet", 2);
  sheet->reject();
  drain();
  EXPECT_EQ(answer, -1);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileChatNamesTest, ::testing::ValuesIn(kHostileCases));

// ---- the contacts tab: the details pane, the search results, and the
// members panel of a room whose member is a stored user

class HostileContactNamesTest : public orgsearchtest::OrgSearchGuiTest,
                                public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    orgsearchtest::OrgSearchGuiTest::SetUp();
    if (HasFatalFailure()) return;
    names_ = std::make_unique<HostileNames>(GetParam());
    ASSERT_TRUE(names_->ready());
    auto u = User("mallory@orb.test", names_->nameUtf8(), 10, "G");
    u.sortNamePinyin = "mallory";
    u.sortNamePinyinHead = "ml";
    u.e164 = "0512300";
    u.state = 2;
    u.defaultField = names_->nameUtf8();
    mallory_ = u;
    StoreUsers({u});
    drain();
  }
  void TearDown() override {
    names_.reset();
    orgsearchtest::OrgSearchGuiTest::TearDown();
  }

  std::unique_ptr<HostileNames> names_;
  orb::OrganizationUserData mallory_;
};

TEST_P(HostileContactNamesTest, TheDetailsTheSearchAndTheMembers) {
  pane->resize(600, 560);
  pane->show();
  pane->initContactInfoViewWithOrganizationData(UserEntry(mallory_));
  drain();
  names_->expectShownAsText("the details of a user", 2);

  QTest::keyClicks(column->searchTextField, QStringLiteral("mallory"));
  QTest::keyClick(column->searchTextField, Qt::Key_Return);
  drain();
  ASSERT_GE(column->searchTableView->numberOfRows(), 1);
  names_->expectShownAsText("a user found", 1, [&] {
    return column->searchTableSource()->tableViewViewForRow(column->searchTableView, 0);
  });

  auto* panel = orbui::OrbViewController::newInstance<orbui::ChatroomMembersViewController>();
  panel->resize(orbui::ChatroomMembersViewController::kWidth, 400);
  panel->show();
  auto room = ChatRoom("hostile-room@conference.orb.test", names_->nameUtf8());
  orb::ChatMembers members;
  members["mallory@orb.test"] = Member("mallory@orb.test", "hostile-room@conference.orb.test");
  panel->initWithChatroom(room, members);
  drain();
  names_->expectShownAsText("the members panel");
  panel->hide();
}

INSTANTIATE_TEST_SUITE_P(Names, HostileContactNamesTest, ::testing::ValuesIn(kHostileCases));

// ---- the calling window

class HostileCallingPorts : public orbui::MeetingCallingPorts {
 public:
  bool isCameraCapturerRunning() override { return false; }
  void startCameraCapturerDevice() override {}
  void stopCameraCapturerDevice() override {}
  QWidget* cameraCapturerPreviewLayer() override { return nullptr; }
  void bringMainWindowToFront() override {}
};

class HostileSilentOutput : public orbui::SoundOutput {
 public:
  bool start(std::shared_ptr<const orbui::SoundClip>, bool) override { return true; }
  void stop() override {}
  bool playToEnd(const orbui::SoundClip&) override { return true; }
};

class HostileCallingNamesTest : public orbuitest::GuiTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    orbuitest::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    names_ = std::make_unique<HostileNames>(GetParam());
    ASSERT_TRUE(names_->ready());
    view = orbui::OrbViewController::newInstance<orbui::MeetingCallingViewController>();
    window = orbui::OrbMacWindowController::newInstance<orbui::MeetingCallingWidonwController>();
    view->setPorts(std::make_shared<HostileCallingPorts>());
    orbui::ShellSoundPlayer::setOutput(std::make_shared<HostileSilentOutput>());
    drain();
  }
  void TearDown() override {
    if (view != nullptr) view->closeMeetingCallingView();
    if (window != nullptr) window->hide();
    orbui::OrbViewController::releaseInstance<orbui::MeetingCallingViewController>();
    orbui::OrbMacWindowController::releaseInstance<orbui::MeetingCallingWidonwController>();
    drain();
    orbui::ShellSoundPlayer::setOutput(nullptr);
    names_.reset();
    orbuitest::GuiTest::TearDown();
  }

  std::unique_ptr<HostileNames> names_;
  orbui::MeetingCallingViewController* view = nullptr;
  orbui::MeetingCallingWidonwController* window = nullptr;
};

TEST_P(HostileCallingNamesTest, TheCalledName) {
  for (const bool audience : {false, true}) {
    SCOPED_TRACE(audience ? "a large meeting" : "a call");
    window->showCentred();
    view->initMeetingCallingViewWithMeetingName(names_->nameUtf8(), audience);
    drain();
    names_->expectShownAsText("the calling window");
  }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileCallingNamesTest, ::testing::ValuesIn(kHostileCases));

// ---- the meeting window: the speaker's line

class HostileMeetingNamesTest : public orbuitest::MeetingWindowFixture,
                                public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    names_ = std::make_unique<HostileNames>(GetParam());
    ASSERT_TRUE(names_->ready());
  }
  void TearDown() override {
    names_.reset();
    TearDownMeetingPage();
  }

  std::unique_ptr<HostileNames> names_;
};

TEST_P(HostileMeetingNamesTest, TheSpeakersLine) {
  OpenMeeting();
  model->meetingDetailData()->setSpeakerName(names_->nameUtf8());
  view->updateSpeakerLabelName();
  drain();
  names_->expectShownAsText("the speaker's line");
}

INSTANTIATE_TEST_SUITE_P(Names, HostileMeetingNamesTest, ::testing::ValuesIn(kHostileCases));

}  // namespace hostilenames_test
