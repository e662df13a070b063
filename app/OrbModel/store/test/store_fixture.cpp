// Test support of the object store (see store_fixture.h).
#include "store_fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/store/query.h"

namespace orbstoretest {

using mtc::platform::DispatchQueue;
using mtc::platform::MainQueue;

void StoreTest::SetUp() {
  ASSERT_TRUE(box_.SetUp());
  orb::store::StoreHub::shared().closeForTest();
  orb::store::SetLogSinkForTest([this](std::string_view line) {
    std::lock_guard g(logLock_);
    log_.emplace_back(line);
  });
  if (mode_ == Queues::Manual) {
    DispatchQueue::setManual(true);
  } else {
    MainQueue::setExecutor([this](MainQueue::Block block) {
      {
        std::lock_guard g(mainLock_);
        mainBlocks_.push_back(std::move(block));
      }
      mainCv_.notify_all();
    });
  }
}

void StoreTest::TearDown() {
  if (mode_ == Queues::Manual) {
    (void)Drain();
    DispatchQueue::setManual(false);
  } else {
    (void)RunMainBlocks();
    MainQueue::setExecutor({});
  }
  (void)MainQueue::drain();
  orb::store::StoreHub::shared().closeForTest();
  orb::store::SetLogSinkForTest(nullptr);
  box_.TearDown();
}

void StoreTest::OpenStore(std::string_view name) { orb::store::StoreHub::shared().open(name); }

orb::store::ContextPtr StoreTest::CtxPtr() { return orb::store::StoreHub::shared().threadContext("test"); }

orb::store::Context& StoreTest::Ctx() {
  orb::store::ContextPtr ctx = CtxPtr();
  if (!ctx) {
    ADD_FAILURE() << "no store is open";
    std::abort();
  }
  // The thread's list keeps the connection while its file is open.
  return *ctx;
}

size_t StoreTest::RunMainBlocks() {
  size_t ran = 0;
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard g(mainLock_);
      if (mainBlocks_.empty()) return ran;
      block = std::move(mainBlocks_.front());
      mainBlocks_.pop_front();
    }
    block();
    ++ran;
  }
}

size_t StoreTest::Drain() {
  if (mode_ == Queues::Pool) return RunMainBlocks();
  return orbtest::DrainModelQueues();
}

bool StoreTest::WaitFor(const std::function<bool()>& done, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (mode_ == Queues::Manual) {
      const size_t ran = Drain();
      if (done()) return true;
      if (ran == 0) return false;  // nothing left that could make it true
      continue;
    }
    (void)RunMainBlocks();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Woken by a main-queue block; the condition may also turn true on a
    // worker, so it is looked at again every few milliseconds.
    std::unique_lock lock(mainLock_);
    mainCv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !mainBlocks_.empty(); });
  }
}

bool StoreTest::Run(const std::shared_ptr<orb::OrbOperation>& op, std::function<void()> then,
                    std::chrono::seconds bound) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  op->setCompletionBlock([ran, then = std::move(then)] {
    if (then) then();
    ran->store(true);
  });
  op->startOperation();
  const bool ok = WaitFor([&] { return ran->load(); }, bound);
  EXPECT_TRUE(ok) << "the operation's completion did not run";
  return ok;
}

std::vector<std::string> StoreTest::LogLines() const {
  std::lock_guard g(logLock_);
  return log_;
}

size_t StoreTest::CountLog(std::string_view part) const {
  std::lock_guard g(logLock_);
  size_t n = 0;
  for (const std::string& line : log_)
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

void StoreTest::ClearLog() {
  std::lock_guard g(logLock_);
  log_.clear();
}

std::string StoreTest::CoreDataPath() const { return orb::ConfigFileController::getCoreDataPath(); }

std::string StoreTest::StorePath(std::string_view name) const {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (const char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    hex += digits[b >> 4];
    hex += digits[b & 0x0F];
  }
  return CoreDataPath() + "/" + hex + ".sqlite";
}

std::vector<std::string> StoreTest::BrokenStoreFiles() const {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(CoreDataPath()))
    if (e.path().filename().string().find(".sqlite.broken-") != std::string::npos)
      out.push_back(e.path().filename().string());
  return out;
}

void StoreTest::WriteOneChatAndClose(std::string_view name, const std::string& jid) {
  OpenStore(name);
  orb::ChatData c;
  c.strChatJid = jid;
  ASSERT_TRUE(orb::store::Insert(Ctx(), orb::store::kChat, c));
  orb::store::StoreHub::shared().closeForTest();
}

}  // namespace orbstoretest
