// Read-modify-write of one key against a real server: the change is stored,
// a change that declines stores nothing, the re-initialising flag refuses,
// a key that holds nothing reads as an empty record, and no write of the
// process (another update or a plain write) lands between an update's read
// and its write.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dsc_store_fixture.h"
#include "mtdsc/mtdsc.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

class DscUpdateTest : public DscStoreTest {
 protected:
  DscUpdateTest() : DscStoreTest("mtdsc_update_test") {}
  static uint32_t ReadU32(const std::string& key) {
    mt::TU32 got;
    EXPECT_EQ(mtDscGetData(key, &got), 0);
    return got.value();
  }
};

TEST_F(DscUpdateTest, ChangeIsStoredAndSeenByTheCaller) {
  mt::TTerminalInfo info;
  info.set_model_name("Quorvan X1");
  info.set_software_ver("V5.0.1");
  ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);

  mt::TTerminalInfo rec;
  rec.set_model_name("left over by the caller");
  std::string seenModel;
  ASSERT_EQ(mtDscUpdate("emMt_Rt_TerlInfo", &rec, [&](mt::TTerminalInfo& r) {
              seenModel = r.model_name();
              r.set_software_ver("V5.0.2");
              return true;
            }),
            0);
  EXPECT_EQ(seenModel, "Quorvan X1");  // the stored value, not the caller's
  EXPECT_EQ(rec.software_ver(), "V5.0.2");

  mt::TTerminalInfo back;
  ASSERT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &back), 0);
  EXPECT_EQ(back.model_name(), "Quorvan X1");
  EXPECT_EQ(back.software_ver(), "V5.0.2");
}

TEST_F(DscUpdateTest, DecliningChangeStoresNothing) {
  mt::TU32 n;
  n.set_value(5);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Count", &n), 0);
  mt::TU32 rec;
  EXPECT_EQ(mtDscUpdate("emMt_Rt_Count", &rec, [](mt::TU32& r) {
              r.set_value(r.value() + 100);
              return false;
            }),
            0);
  EXPECT_EQ(ReadU32("emMt_Rt_Count"), 5u);
}

TEST_F(DscUpdateTest, KeysThatHoldNothingReadAsEmptyRecords) {
  struct Case {
    const char* name;
    const char* key;
    bool storeZeroLength;  // the key exists with a zero-length value
  };
  const Case cases[] = {
      {"missing key", "emMt_Rt_NeverSet", false},
      {"zero-length value", "emMt_Rt_Emptied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storeZeroLength) {
      mt::TU32 n;
      n.set_value(1);
      ASSERT_EQ(mtDscSetData(c.key, &n), 0);
      ASSERT_EQ(mtDscSet(c.key, nullptr, 0), 0);
    }
    mt::TU32 rec;
    rec.set_value(77);  // the caller's leftovers do not count as the stored value
    bool wasEmpty = false;
    ASSERT_EQ(mtDscUpdate(c.key, &rec, [&](mt::TU32& r) {
                wasEmpty = !r.has_value();
                r.set_value(r.value() + 1);
                return true;
              }),
              0);
    EXPECT_TRUE(wasEmpty);
    EXPECT_EQ(ReadU32(c.key), 1u);
  }
  // An empty result under a missing key: nothing to store, no failure.
  mt::TU32 rec;
  EXPECT_EQ(mtDscUpdate("emMt_Rt_StillNothing", &rec, [](mt::TU32&) { return true; }), 0);
  mt::TU32 got;
  EXPECT_EQ(mtDscGetData("emMt_Rt_StillNothing", &got), 1);
}

TEST_F(DscUpdateTest, RefusesWithoutWritingWhenReadOrParseOrSetupFails) {
  // A value that is not the record: the record stays as it was, nothing written.
  const uint8_t broken[] = {0x0A, 0x05, 'a', 'b'};
  ASSERT_EQ(mtDscSet("emMt_Rt_TerlInfo", broken, sizeof broken), 0);
  mt::TTerminalInfo rec;
  rec.set_model_name("mine");
  bool called = false;
  EXPECT_EQ(mtDscUpdate("emMt_Rt_TerlInfo", &rec, [&](mt::TTerminalInfo&) { return called = true; }), 1);
  EXPECT_FALSE(called);
  EXPECT_EQ(rec.model_name(), "mine");
  uint8_t buf[16];
  uint32_t size = sizeof buf;
  ASSERT_EQ(mtDscGet("emMt_Rt_TerlInfo", buf, &size), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size),
            std::string(reinterpret_cast<const char*>(broken), sizeof broken));

  // Re-initialising: refused, the change never runs, the value stays.
  mt::TU32 n;
  n.set_value(9);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Flag", &n), 0);
  mtDscSetReInit(1);
  mt::TU32 counter;
  EXPECT_EQ(mtDscUpdate("emMt_Rt_Flag", &counter, [&](mt::TU32& r) {
              called = true;
              r.set_value(0);
              return true;
            }),
            1);
  EXPECT_FALSE(called);
  mtDscSetReInit(0);
  EXPECT_EQ(ReadU32("emMt_Rt_Flag"), 9u);

  // A null record, and clients that are closed.
  EXPECT_EQ(mtDscUpdateData("emMt_Rt_Flag", nullptr, [](google::protobuf::MessageLite&) { return true; }), 1);
  mtDscQuit();
  EXPECT_EQ(mtDscUpdate("emMt_Rt_Flag", &counter, [&](mt::TU32&) { return called = true; }), 1);
  EXPECT_FALSE(called);
}

TEST_F(DscUpdateTest, ParallelIncrementsAreNeverLost) {
  constexpr int kThreads = 2;
  constexpr int kPerThread = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        mt::TU32 rec;
        if (mtDscUpdate("emMt_Rt_Counter", &rec, [](mt::TU32& r) {
              r.set_value(r.value() + 1);
              return true;
            }) != 0)
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(ReadU32("emMt_Rt_Counter"), static_cast<uint32_t>(kThreads * kPerThread));
}

// values[0]: the number of the plain write the value descends from;
// values[1]: updates since that write.
// A plain write that landed between an update's read and write would be
// overwritten by a value that descends from an older plain write: every
// update checks that what it reads descends from the last plain write that
// had completed when it looked.
TEST_F(DscUpdateTest, PlainWritesNeverLandBetweenAnUpdatesReadAndWrite) {
  constexpr uint32_t kPlainWrites = 150;
  constexpr int kUpdatesPerThread = 150;
  const std::string key = "emMt_Rt_Pair";
  mt::TMultiU32 start;
  start.add_values(0);
  start.add_values(0);
  ASSERT_EQ(mtDscSetData(key, &start), 0);

  std::atomic<uint32_t> plainDone{0};
  std::atomic<int> failures{0};
  std::atomic<int> stale{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (uint32_t i = 1; i <= kPlainWrites; ++i) {
      mt::TMultiU32 v;
      v.add_values(i);
      v.add_values(0);
      if (mtDscSetData(key, &v) != 0) ++failures;
      plainDone.store(i);
    }
  });
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kUpdatesPerThread; ++i) {
        mt::TMultiU32 rec;
        const int rc = mtDscUpdate(key, &rec, [&](mt::TMultiU32& r) {
          if (r.values_size() != 2) {
            ++stale;
            return false;
          }
          if (r.values(0) < plainDone.load()) ++stale;
          r.set_values(1, r.values(1) + 1);
          return true;
        });
        if (rc != 0) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(stale.load(), 0);
  mt::TMultiU32 last;
  ASSERT_EQ(mtDscGetData(key, &last), 0);
  ASSERT_EQ(last.values_size(), 2);
  EXPECT_EQ(last.values(0), kPlainWrites);  // the last plain write was not lost
}

}  // namespace
