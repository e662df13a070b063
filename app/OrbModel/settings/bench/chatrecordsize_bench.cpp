// The chat-record size of the general settings page against a bare SQLite
// sum over the same table, in the same run (not CI: it needs a quiet machine
// to mean anything).
//
// The store of the account "bench@orb" under temporary folders holds 100,000
// chat records made once from a fixed seed: nine in ten of type "Chat", the
// others pictures and files; bodies of 4 to 120 characters mixing ASCII,
// Chinese characters of the basic block and one emoji in twenty.
//
// BM_FloorChatTextLength: SELECT sum(length(strMsgInfo)) FROM "Chat" on a
//   connection of its own to the store's file (no condition, SQLite's own
//   character count).
// BM_StoreChatRecordSize: ChatRecordSize::selectChatTextBytes, the one sum
//   of orb_utf16_bytes over the "Chat" records, on the bench thread's own
//   connection. Aim: at least 0.5 of the floor's rate.
// BM_ModelChatRecordSize: SettingModel::getChatRecordSize, the request to
//   the chat operations' queue and the block's call (the store's sum
//   included). Aim: at least 0.5 of the floor's rate.
//
// The store's sum is checked against the one computed here over the
// generated bodies; a difference fails the case.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "orb/settings/settingmodel.h"
#include "orb/store/chatrecordsize.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/records.h"
#include "orb/store/storehub.h"
#include "zurtest/bench_aim.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr size_t kChats = 100000;

const zurtest::bench::RateAim kStoreAim("BM_StoreChatRecordSize", "BM_FloorChatTextLength", 0.5);
const zurtest::bench::RateAim kModelAim("BM_ModelChatRecordSize", "BM_FloorChatTextLength", 0.5);

// One code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

struct Corpus {
  std::vector<orb::ChatData> chats;
  uint64_t chatUtf16Bytes = 0;  // the expected sum

  static const Corpus& Get() {
    static const Corpus corpus;
    return corpus;
  }

 private:
  Corpus() {
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<int> length(4, 120);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<uint32_t> han(0x4E00, 0x9FA5);
    std::uniform_int_distribution<uint32_t> ascii(0x20, 0x7E);
    chats.reserve(kChats);
    for (size_t i = 0; i < kChats; ++i) {
      const int k = kind(rng);
      const char* type = k < 90 ? "Chat" : (k < 95 ? "Picture" : "File");
      std::string body;
      uint64_t units = 0;
      const int n = length(rng);
      for (int c = 0; c < n; ++c) {
        const int pick = kind(rng);
        if (pick < 5 && c == 0) {
          AppendUtf8(body, 0x1F600 + static_cast<uint32_t>(pick));
          units += 2;
        } else if (pick < 55) {
          AppendUtf8(body, han(rng));
          ++units;
        } else {
          AppendUtf8(body, ascii(rng));
          ++units;
        }
      }
      if (std::string(type) == "Chat") chatUtf16Bytes += units * 2;
      orb::ChatData chat;
      chat.strChatJid = "peer" + std::to_string(i % 200) + "@orb.bench";
      chat.strSourceJid = std::string("bench@orb");
      chat.strType = std::string(type);
      chat.strMsgInfo = std::move(body);
      chat.strLocalTime = "2027-01-01 10:" + std::to_string(i % 60) + ":" + std::to_string(i % 59);
      chat.nContextID = static_cast<int64_t>(i + 1);
      chats.push_back(std::move(chat));
    }
  }
};

// The store under temporary folders of its own, filled once; the bench
// thread's connection and a bare connection of the floor to the same file.
class Store {
 public:
  static Store& Get() {
    static Store store;
    return store;
  }
  orb::store::Context* ctx() const { return ctx_.get(); }
  sqlite3* floor() const { return floor_; }

 private:
  Store()
      : dir_("chatrecordsize_bench_store"),
        env_({{"HOME", dir_.path()},
              {"XDG_DATA_HOME", dir_.path() + "/data"},
              {"XDG_CACHE_HOME", dir_.path() + "/cache"},
              {"XDG_STATE_HOME", dir_.path() + "/state"}}) {
    orb::store::StoreHub::shared().open("bench@orb");
    ctx_ = orb::store::StoreHub::shared().threadContext("chatrecordsize_bench");
    if (!ctx_) {
      std::fprintf(stderr, "chatrecordsize_bench: the store did not open\n");
      std::exit(1);
    }
    if (!orb::store::InsertAll(*ctx_, orb::store::kChat, Corpus::Get().chats)) {
      std::fprintf(stderr, "chatrecordsize_bench: filling the store failed: %s\n", ctx_->lastError().c_str());
      std::exit(1);
    }
    if (sqlite3_open_v2(ctx_->path().c_str(), &floor_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      std::fprintf(stderr, "chatrecordsize_bench: the floor's connection did not open\n");
      std::exit(1);
    }
  }
  ~Store() {
    sqlite3_close_v2(floor_);
    ctx_.reset();
  }

  zurtest::TempDir dir_;
  zurtest::ScopedEnv env_;
  orb::store::ContextPtr ctx_;
  sqlite3* floor_ = nullptr;
};

void BM_FloorChatTextLength(benchmark::State& state) {
  sqlite3* db = Store::Get().floor();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT sum(length(strMsgInfo)) FROM \"Chat\"", -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError("the floor's statement did not prepare");
    return;
  }
  int64_t sum = 0;
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW) {
      state.SkipWithError("the floor's sum failed");
      break;
    }
    sum = sqlite3_column_int64(stmt, 0);
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_StoreChatRecordSize(benchmark::State& state) {
  orb::store::Context* ctx = Store::Get().ctx();
  std::optional<uint64_t> bytes;
  for (auto _ : state) {
    bytes = orb::ChatRecordSize::selectChatTextBytes(ctx);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  if (!bytes || *bytes != Corpus::Get().chatUtf16Bytes) {
    zurtest::bench::CaseFailed("BM_StoreChatRecordSize: " + (bytes ? std::to_string(*bytes) : std::string("none")) +
                               " bytes, " + std::to_string(Corpus::Get().chatUtf16Bytes) + " expected");
  }
}

void BM_ModelChatRecordSize(benchmark::State& state) {
  (void)Store::Get();
  std::shared_ptr<orb::SettingModel> model = orb::SettingModel::create();
  struct Wait {
    std::mutex lock;
    std::condition_variable done;
    bool arrived = false;
    uint64_t bytes = 0;
  };
  auto wait = std::make_shared<Wait>();
  model->setGetChatRecordSizeResultBlock([wait](uint64_t bytes) {
    std::lock_guard<std::mutex> hold(wait->lock);
    wait->arrived = true;
    wait->bytes = bytes;
    wait->done.notify_all();
  });
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> hold(wait->lock);
      wait->arrived = false;
    }
    model->getChatRecordSize();
    std::unique_lock<std::mutex> hold(wait->lock);
    if (!wait->done.wait_for(hold, std::chrono::seconds(30), [&] { return wait->arrived; })) {
      state.SkipWithError("the size did not arrive");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  std::lock_guard<std::mutex> hold(wait->lock);
  if (wait->bytes != Corpus::Get().chatUtf16Bytes) {
    zurtest::bench::CaseFailed("BM_ModelChatRecordSize: " + std::to_string(wait->bytes) + " bytes, " +
                               std::to_string(Corpus::Get().chatUtf16Bytes) + " expected");
  }
}

}  // namespace

BENCHMARK(BM_FloorChatTextLength)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreChatRecordSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelChatRecordSize)->Unit(benchmark::kMillisecond)->UseRealTime();
