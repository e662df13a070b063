// Cost of 1,000 incoming one-to-one messages through the messages screens
// against the least the store's file does with the same rows.
//
// - BM_ChatIncomingOnScreen: 1,000 text messages from bob, each delivered to
//   the real IM adapter as the client API delivers it (5061), through the
//   real chat model (the store's chat rows) and the real conversation model
//   (bob's conversation upserted), into the main window shown on its
//   messages tab (offscreen): the conversation list and the chat page open
//   on bob, as a user reading the conversation sees them (no new-message
//   popup, which is for a hidden main window), each message until its row is laid out
//   in the chat table (its visual rectangle known after the layout's
//   events). Twenty messages go first, untimed: the first messages of a
//   fresh page pay what is made once (statements prepared, glyphs drawn the
//   first time, the page's widgets polished: 2.6 ms for the first, up to
//   0.7 ms for the next ones), as the floor's table and statements are made
//   outside its timing. Items: messages shown. Counters: cost_100 and
//   cost_1000 (the 100th and the 1,000th timed message, in microseconds,
//   each the mean of the ten messages around it) and their ratio.
// - BM_SqliteFloor: bare SQLite on a file of its own (a fresh temporary
//   folder) in the same run: 1,000 inserts of the same chat rows (the fields the store keeps)
//   and 1,000 upserts of one conversation row, each in its own statement as
//   the store does, with the store's journal (WAL) and sync (NORMAL), after
//   twenty untimed ones (the file's log made, as the screens' warm-up).
//   Items: messages written (a chat row and a conversation upsert each).
// Targets: the screens' rate at least 0.2 of the floor's; the 1,000th
// message costs at most twice the 100th (cost_ratio at most 2).
//
// Timing: each case runs nine times (the screens one pass of 1,000
// messages on a fresh sandbox a time, the floor three passes of 1,000 on a
// fresh file a time), the eighteen runs in a random order of turns, and the
// aims compare the medians: the screens and their floor then measure the
// same minutes of a shared machine (timed once each, one after the other,
// the ratio moved between 0.13 and 0.25 from one run to the next). The
// cost ratio's aim is judged on the median of the screens' nine. Each
// screens run builds the main window's pages afresh and deletes them with
// its sandbox (pages left behind took every later run's messages as well,
// each run slower than the one before).
//
// Not part of CI. Run on one quiet core:
//   taskset -c 13 build/bin/orbui_chat_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "base/orbviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chat_receive_fixture.h"
#include "base/orbmacwindowcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "chatui_fixture.h"
#include "orb/modeldata.h"
#include "zurtest/bench_aim.h"
#include "zurtest/temp_dir.h"

namespace chatbench {

constexpr int kMessages = 1000;
constexpr int kWarmUp = 20;  // untimed messages first, on both sides
constexpr int kTurns = 9;    // runs of each case, in a random order of turns
const zurtest::bench::RateAim kScreensAim("BM_ChatIncomingOnScreen", "BM_SqliteFloor", 0.2);

QApplication& App() { return orbuibench::BenchApp("orbui_chat_bench"); }

// The screens' cost ratio (the 1,000th message over the 100th) of each of
// their runs; main judges the median once every run is done.
std::vector<double>& CostRatios() {
  static std::vector<double> ratios;
  return ratios;
}

// The view tests' chat sandbox (real adapters and client API over the bus
// harness, the store of "alice", manual clock), used outside a test.
class Screens : public orbuitest::ChatGuiTest {
 public:
  void TestBody() override {}
  // The program has one chat model, the chat page's own (ChatViewController
  // makes it): the sandbox's model goes before the page makes its, so each
  // message is stored and its conversation saved once, as in the program.
  void Up() {
    SetUp();
    model.reset();
    DrainAll();
  }
  void Down() { TearDown(); }
  void Drain() { drain(); }
  void Receive(int n) {
    PostEvent(5061, orbchattest::ImComm(0),
              orbchattest::P2pMessage(kLoginJid, kBob,
                                      0, orbchattest::ReceiveBody("numbered " + std::to_string(n) + " hello")));
  }
  std::string Folder() const { return Home(); }
  static constexpr const char* kBob = "bob@orb.test";
};

// Takes the main page out of the window and deletes it with the pages it
// hosts (and any of them it did not take).
void DropPages(orbui::MasterWindowController* window, orbui::MasterViewController* master,
               orbui::HistoryViewController* list, orbui::ChatViewController* chat) {
  const QPointer<QWidget> pages[] = {master, list, chat};
  window->setContentViewController(nullptr);
  for (const QPointer<QWidget>& page : pages) delete page.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ChatIncomingOnScreen(benchmark::State& state) {
  App();
  for (auto _ : state) {
    state.PauseTiming();
    Screens screens;
    screens.Up();
    // The main window on the messages tab, as a user reading the
    // conversation sees it: the conversation list and the chat page are the
    // main page's own (it hosts the classes' instances when it is built).
    auto* list = orbui::OrbViewController::newInstance<orbui::HistoryViewController>();
    auto* chat = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
    auto* master = orbui::OrbViewController::newInstance<orbui::MasterViewController>();
    auto* window = orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    window->setContentViewController(master);
    window->showCentredAndActivate();
    master->historyButtonClicked();
    auto bob = std::make_shared<orb::ContactData>();
    bob->jid = Screens::kBob;
    bob->name = "Bob";
    bob->state = 2;
    chat->initP2pChat(bob, true);
    screens.Drain();
    for (int n = 1; n <= kWarmUp; ++n) {
      screens.Receive(-n);
      screens.Drain();
    }
    QListView* table = chat->chatTableView;
    if (!window->isVisible() || !list->isVisible() || !chat->isVisible() || !table->isVisible() ||
        chat->window() != window || list->window() != window) {
      state.SkipWithError("the messages tab is not on the main window");
      DropPages(window, master, list, chat);
      screens.Down();
      return;
    }
    const int before = table->model() != nullptr ? table->model()->rowCount() : 0;
    double cost100 = 0;
    double cost1000 = 0;
    bool shown = true;
    state.ResumeTiming();
    for (int n = 1; n <= kMessages && shown; ++n) {
      QElapsedTimer one;
      one.start();
      screens.Receive(n);
      screens.Drain();
      // Laid out: the new last row has its place in the table.
      const int rows = table->model()->rowCount();
      shown = rows == before + n && table->visualRect(table->model()->index(rows - 1, 0)).isValid();
      // Each cost the mean of ten messages: the 96th to the 105th, the 991st to the 1,000th.
      const double us = static_cast<double>(one.nsecsElapsed()) / 1000.0;
      if (n >= 96 && n <= 105) cost100 += us / 10;
      if (n > kMessages - 10) cost1000 += us / 10;
    }
    state.PauseTiming();
    if (!shown) state.SkipWithError("a message did not reach the chat table");
    state.counters["cost_100"] = cost100;
    state.counters["cost_1000"] = cost1000;
    state.counters["cost_ratio"] = cost100 > 0 ? cost1000 / cost100 : 0;
    if (shown && cost100 > 0) CostRatios().push_back(cost1000 / cost100);
    window->hide();
    // The turn's pages go with its sandbox: the next turn builds its own, as
    // the first did (a page left behind would still take every message).
    DropPages(window, master, list, chat);
    screens.Down();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ChatIncomingOnScreen)->Iterations(1)->Repetitions(kTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void BM_SqliteFloor(benchmark::State& state) {
  // A file of its own, in a fresh folder of the temporary directory.
  const zurtest::TempDir folder("orbui_chat_bench_floor");
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = folder.path() + "/floor.sqlite";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    // The store's own journal and sync settings.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || !Exec(db, "PRAGMA journal_mode=WAL") ||
        !Exec(db, "PRAGMA synchronous=NORMAL") ||
        !Exec(db,
              "CREATE TABLE chat (id INTEGER PRIMARY KEY, chatJid TEXT, sourceJid TEXT, groupId TEXT, name TEXT, "
              "msgInfo TEXT, direction TEXT, localTime TEXT, remoteTime TEXT, type TEXT, contextId INTEGER, "
              "sendResult INTEGER, hasAt INTEGER, width REAL, height REAL, visibleTime INTEGER)") ||
        !Exec(db,
              "CREATE TABLE history (peer TEXT PRIMARY KEY, e164 TEXT, name TEXT, msg TEXT, sendName TEXT, "
              "sourceJid TEXT, time TEXT, type TEXT, contextId INTEGER, sendResult INTEGER, unread INTEGER)")) {
      state.SkipWithError("no SQLite file");
      sqlite3_close(db);
      return;
    }
    sqlite3_stmt* chat = nullptr;
    sqlite3_stmt* history = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO chat (chatJid, sourceJid, groupId, name, msgInfo, direction, localTime, "
                       "remoteTime, type, contextId, sendResult, hasAt, width, height, visibleTime) VALUES "
                       "(?1, ?1, '', 'Bob', ?2, 'Receive', ?3, ?3, 'Text', 0, 2, 0, 120.0, 20.0, 1)",
                       -1, &chat, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO history (peer, e164, name, msg, sendName, sourceJid, time, type, contextId, "
                       "sendResult, unread) VALUES (?1, '', 'Bob', ?2, 'Bob', ?1, ?3, 'P2PChat', 0, 2, 1) "
                       "ON CONFLICT(peer) DO UPDATE SET msg = excluded.msg, time = excluded.time, "
                       "unread = unread + 1",
                       -1, &history, nullptr);
    auto write = [&](int n) {
      const std::string text = "numbered " + std::to_string(n) + " hello";
      for (sqlite3_stmt* s : {chat, history}) {
        sqlite3_bind_text(s, 1, Screens::kBob, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, "2026-12-31 10:00:00", -1, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("a row was not written");
        sqlite3_reset(s);
      }
    };
    for (int n = 1; n <= kWarmUp; ++n) write(-n);
    state.ResumeTiming();
    for (int n = 1; n <= kMessages; ++n) write(n);
    state.PauseTiming();
    sqlite3_finalize(chat);
    sqlite3_finalize(history);
    sqlite3_close(db);
    std::remove(path.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_SqliteFloor)->Iterations(3)->Repetitions(kTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace chatbench

int main(int argc, char** argv) {
  zurtest::bench::RunBenchmarksInterleaved(argc, argv);
  const double median = zurtest::bench::Median(chatbench::CostRatios());
  if (median > 0) zurtest::bench::CheckRatio("the 1,000th message over the 100th (at most 2)", 2.0 / median, 1.0);
  return zurtest::bench::ExitCode();
}
