// Received chat messages through the chat model's real handlers against
// bare SQLite writes of the same rows, in the same file and the same run
// (not CI: it needs a quiet machine to mean anything).
//
// The account's store is a temporary one (StoreHub, under a temporary
// HOME), the login state as after an IM login (handle, JID, contact). The
// chat view's models are made as the chat view makes them (the conversation
// list, then the chat model with it), the one-to-one chat with bob open and
// the window in front.
//
// BM_ModelReceive1000: 1,000 messages from bob, each posted as the IM
//   adapter posts 5061 (TImComm_Api and TImP2PChatMessage_Api boxed with
//   their encodings, one after the other on one thread): the model splits
//   each body, translates it, stores its entry and merges bob's
//   conversation; an iteration ends when the 1,000 entries are in the file
//   and bob's conversation shows the last of them.
// BM_FloorWrite1000: on a connection of its own to the same file (the
//   store's pragmas: WAL, synchronous=NORMAL), 1,000 inserts of the same
//   chat rows into a table of the chat table's columns (one prepared
//   statement, every column bound per row, each row its own transaction as
//   each store operation is), plus 1,000 upserts of one conversation row
//   into a table of the conversation table's columns.
// Aim: the model's rate at least 0.3 of the floor's (the ratio is printed).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_account.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "zurtest/bench_aim.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr int kMessages = 1000;
constexpr char kUser[] = "alice@localhost";
constexpr char kPeer[] = "bob@localhost";
constexpr char kPeerFull[] = "bob@localhost/pc";

const zurtest::bench::RateAim kReceiveAim("BM_ModelReceive1000", "BM_FloorWrite1000", 0.3);

// The text of message i: a sentence with some Chinese in it.
std::string MessageText(int i) {
  return "message " + std::to_string(i) + " from bob: \xE4\xBD\xA0\xE5\xA5\xBD, see you at ten";
}

// The run's account: a temporary HOME, the store open, the IM login up.
class Account {
 public:
  Account() {
    orb::OrbModel::resetProcessStateForTest();
    TMTUserInfoFromAps_Api aps{};
    std::snprintf(aps.achJid, sizeof aps.achJid, "%s", kUser);
    std::snprintf(aps.achNiid, sizeof aps.achNiid, "%s", "bench-niid");
    std::snprintf(aps.achE164, sizeof aps.achE164, "%s", "0512110000001");
    orb::OrbModel::setLoginUserInfoFromAps(aps);
    auto self = std::make_shared<orb::ContactData>();
    self->jid = kUser;
    self->name = "Alice";
    orb::OrbModel::setLoginUserContactData(self);
    orb::OrbModel::setImHandle(1);
    orb::OrbModel::setLoginImSuccess(true);
    orb::store::StoreHub::shared().open(kUser);
    path_ = orb::store::StoreHub::shared().current() ? orbbench::StorePath("chat_bench") : std::string();
  }
  ~Account() {
    orb::store::StoreHub::shared().closeForTest();
    orb::OrbModel::resetProcessStateForTest();
  }
  const std::string& path() const { return path_; }

 private:
  orbbench::BenchHome home_{"orbchat_bench"};
  std::string path_;
};

Account& TheAccount() {
  static Account account;
  return account;
}

// One value of a query on its own connection.
int64_t QueryInt(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  int64_t out = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    out = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return out;
}

sqlite3* OpenSide(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  return db;
}

// 5061 as the IM adapter posts it.
void PostReceived(int i, const TImComm_Api& comm, TImP2PChatMessage_Api& message) {
  orb::TImChatContent content;
  content.msgheader = "Bob";
  content.content = MessageText(i);
  orb::encodeChatContent(content, message.tMessagebuf);
  message.dwContextid = static_cast<uint32_t>(i + 1);
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("TImComm_Api", mtc::platform::Box::of(comm, mtc::ctrl::TypeEncoding("TImComm_Api")));
  info->set("TImP2PChatMessage_Api",
            mtc::platform::Box::of(message, mtc::ctrl::TypeEncoding("TImP2PChatMessage_Api")));
  mtc::platform::NotificationCenter::defaultCenter().post("5061", std::move(info));
}

void BM_ModelReceive1000(benchmark::State& state) {
  Account& account = TheAccount();
  if (account.path().empty()) {
    state.SkipWithError("no store");
    return;
  }
  sqlite3* side = OpenSide(account.path());
  if (side == nullptr) {
    state.SkipWithError("no side connection");
    return;
  }
  std::shared_ptr<orb::HistoryModel> history = orb::HistoryModel::create();
  std::shared_ptr<orb::ChatModel> chat = orb::ChatModel::create();
  chat->initWithHistoryModel(history, std::make_shared<orb::NullChatroomsLookup>());
  auto peer = std::make_shared<orb::ContactData>();
  peer->jid = kPeer;
  peer->name = "Bob";
  chat->initP2pChatModel(peer, nullptr, true);
  chat->setViewControllerIsFirstResponse(true);
  (void)chat->waitIdle();

  TImComm_Api comm{};
  auto message = std::make_unique<TImP2PChatMessage_Api>();
  std::memset(message.get(), 0, sizeof *message);
  std::snprintf(message->achSrcno, sizeof message->achSrcno, "%s", kPeerFull);
  std::snprintf(message->achDstno, sizeof message->achDstno, "%s", kUser);
  message->emMttype = 1;
  int64_t base = QueryInt(side, "SELECT COUNT(*) FROM Chat");
  bool lost = false;
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) PostReceived(i, comm, *message);
    const std::string last = MessageText(kMessages - 1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      (void)mtc::platform::MainQueue::drain();
      if (QueryInt(side, "SELECT COUNT(*) FROM Chat") >= base + kMessages &&
          QueryInt(side, "SELECT COUNT(*) FROM History WHERE strPeerString LIKE 'bob@localhost%' AND strMsg = '" +
                             last + "'") >= 1) {
        break;
      }
      if (std::chrono::steady_clock::now() > limit) {
        lost = true;
        break;
      }
      std::this_thread::yield();
    }
    if (lost) break;
    state.PauseTiming();
    base += kMessages;
    sqlite3_exec(side, "UPDATE History SET strMsg = ''", nullptr, nullptr, nullptr);
    chat->clearModel();
    chat->initP2pChatModel(peer, nullptr, true);
    (void)chat->waitIdle();
    state.ResumeTiming();
  }
  if (lost) {
    zurtest::bench::CaseFailed("BM_ModelReceive1000: the entries or the conversation did not all arrive");
    state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  chat.reset();
  history.reset();
  sqlite3_close(side);
}

// The columns of a table of the store, in order.
std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  return out;
}

void BM_FloorWrite1000(benchmark::State& state) {
  Account& account = TheAccount();
  if (account.path().empty()) {
    state.SkipWithError("no store");
    return;
  }
  sqlite3* db = OpenSide(account.path());
  if (db == nullptr) {
    state.SkipWithError("no connection");
    return;
  }
  const std::vector<std::string> chatColumns = Columns(db, "Chat");
  const std::vector<std::string> historyColumns = Columns(db, "History");
  if (chatColumns.empty() || historyColumns.empty()) {
    state.SkipWithError("the store has no chat tables");
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db,
               "DROP TABLE IF EXISTS FloorChat; DROP TABLE IF EXISTS FloorHistory;"
               "CREATE TABLE FloorChat AS SELECT * FROM Chat WHERE 0;"
               "CREATE TABLE FloorHistory AS SELECT * FROM History WHERE 0;"
               "CREATE INDEX FloorChatJid ON FloorChat(strChatJid, strLocalTime);"
               "CREATE INDEX FloorChatContext ON FloorChat(nContextID);"
               "CREATE INDEX FloorHistoryPeer ON FloorHistory(strPeerString);",
               nullptr, nullptr, nullptr);
  auto placeholders = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
    return out;
  };
  auto names = [](const std::vector<std::string>& cols) {
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) out += (i ? "," : "") + cols[i];
    return out;
  };
  sqlite3_stmt* insertChat = nullptr;
  sqlite3_stmt* updateHistory = nullptr;
  sqlite3_stmt* insertHistory = nullptr;
  sqlite3_prepare_v2(db,
                     ("INSERT INTO FloorChat(" + names(chatColumns) + ") VALUES(" + placeholders(chatColumns.size()) +
                      ")")
                         .c_str(),
                     -1, &insertChat, nullptr);
  std::string set;
  for (size_t i = 0; i < historyColumns.size(); ++i) set += (i ? "," : "") + historyColumns[i] + "=?";
  sqlite3_prepare_v2(db, ("UPDATE FloorHistory SET " + set + " WHERE strPeerString=?").c_str(), -1, &updateHistory,
                     nullptr);
  sqlite3_prepare_v2(db,
                     ("INSERT INTO FloorHistory(" + names(historyColumns) + ") VALUES(" +
                      placeholders(historyColumns.size()) + ")")
                         .c_str(),
                     -1, &insertHistory, nullptr);
  if (insertChat == nullptr || updateHistory == nullptr || insertHistory == nullptr) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  // Every column bound: texts for the text columns, numbers for the rest.
  auto bindRow = [](sqlite3_stmt* stmt, const std::vector<std::string>& cols, int i) {
    for (size_t c = 0; c < cols.size(); ++c) {
      const std::string& col = cols[c];
      const int at = static_cast<int>(c) + 1;
      if (col == "strMsgInfo" || col == "strMsg") {
        const std::string text = MessageText(i);
        sqlite3_bind_text(stmt, at, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      } else if (col == "strChatJid" || col == "strPeerString" || col == "strSourceJid") {
        sqlite3_bind_text(stmt, at, kPeer, -1, SQLITE_STATIC);
      } else if (col.rfind("str", 0) == 0) {
        sqlite3_bind_text(stmt, at, "2026-12-31 12:00:00", -1, SQLITE_STATIC);
      } else if (col == "portrait") {
        sqlite3_bind_null(stmt, at);
      } else {
        sqlite3_bind_int64(stmt, at, i);
      }
    }
  };
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      bindRow(insertChat, chatColumns, i);
      sqlite3_step(insertChat);
      sqlite3_reset(insertChat);
      bindRow(updateHistory, historyColumns, i);
      sqlite3_bind_text(updateHistory, static_cast<int>(historyColumns.size()) + 1, kPeer, -1, SQLITE_STATIC);
      sqlite3_step(updateHistory);
      sqlite3_reset(updateHistory);
      if (sqlite3_changes(db) == 0) {
        bindRow(insertHistory, historyColumns, i);
        sqlite3_step(insertHistory);
        sqlite3_reset(insertHistory);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  sqlite3_finalize(insertChat);
  sqlite3_finalize(updateHistory);
  sqlite3_finalize(insertHistory);
  sqlite3_exec(db, "DROP TABLE IF EXISTS FloorChat; DROP TABLE IF EXISTS FloorHistory;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

BENCHMARK(BM_FloorWrite1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ModelReceive1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
