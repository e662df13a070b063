// The data store's clients against a real server on an ephemeral loopback
// port: records by key, raw bytes, the size limit, the re-initialising
// flag, a value that does not parse, and parallel reads and writes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "dsc_store_fixture.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

class DscClientTest : public DscStoreTest {
 protected:
  DscClientTest() : DscStoreTest("mtdsc_test") {}
};

TEST_F(DscClientTest, RecordRoundTripByKey) {
  mt::TTerminalInfo info;
  info.set_model_name("Quorvan X1");
  info.set_software_ver("V5.0.1.20260101");
  ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);

  mt::TTerminalInfo back;
  ASSERT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &back), 0);
  EXPECT_EQ(back.model_name(), "Quorvan X1");
  EXPECT_EQ(back.software_ver(), "V5.0.1.20260101");

  // Overwrite with another value of the same key.
  mt::TU32 n;
  n.set_value(7);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_N", &n), 0);
  n.set_value(4000000000u);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_N", &n), 0);
  mt::TU32 got;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_N", &got), 0);
  EXPECT_EQ(got.value(), 4000000000u);
}

TEST_F(DscClientTest, EmptyRecordIsStoredForAnExistingKeyOnly) {
  mt::TU32 empty;  // encodes to zero bytes
  EXPECT_EQ(mtDscSetData("emMt_Rt_New", &empty), 1);  // no node for an empty new value
  mt::TU32 n;
  n.set_value(3);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Old", &n), 0);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Old", &empty), 0);
  mt::TU32 got;
  got.set_value(99);
  ASSERT_EQ(mtDscGetData("emMt_Rt_Old", &got), 0);
  EXPECT_FALSE(got.has_value());
}

TEST_F(DscClientTest, MissingKeyAndNullRecordFail) {
  mt::TU32 got;
  EXPECT_EQ(mtDscGetData("emMt_Rt_Nothing", &got), 1);
  EXPECT_EQ(mtDscSetData("emMt_Rt_Nothing", nullptr), 1);
  EXPECT_EQ(mtDscGetData("emMt_Rt_Nothing", nullptr), 1);
  uint8_t buf[4];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Nothing", buf, &size), 1u);
}

TEST_F(DscClientTest, ValueThatDoesNotParseIsAFailedRead) {
  // A length-delimited field that claims more bytes than follow.
  const uint8_t broken[] = {0x0A, 0x05, 'a', 'b'};
  ASSERT_EQ(mtDscSet("emMt_Rt_TerlInfo", broken, sizeof broken), 0);
  mt::TTerminalInfo info;
  info.set_model_name("stale");
  EXPECT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &info), 1);
  EXPECT_FALSE(info.has_model_name());  // nothing half-parsed is left
}

struct SizeCase {
  const char* name;
  int length;
  int setResult;
};

TEST_F(DscClientTest, RawValuesUpToTheLimit) {
  const SizeCase cases[] = {
      {"one byte", 1, 0},
      {"1024 bytes", 1024, 0},
      {"16384 bytes (the limit)", 16384, 0},
      {"16385 bytes", 16385, 1},
      {"20481 bytes", 20481, 1},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("emMt_Rt_Size") + std::to_string(c.length);
    std::vector<uint8_t> value(static_cast<size_t>(c.length));
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 31 + 1);
    EXPECT_EQ(mtDscSet(key, value.data(), c.length), c.setResult);
    std::vector<uint8_t> buf(kMtDscMaxValueLen);
    uint32_t size = kMtDscMaxValueLen;
    const uint32_t rc = mtDscGet(key, buf.data(), &size);
    if (c.setResult == 0) {
      ASSERT_EQ(rc, 0u);
      buf.resize(size);
      EXPECT_EQ(buf, value);
    } else {
      EXPECT_EQ(rc, 1u);
    }
  }
}

TEST_F(DscClientTest, SmallBufferReportsTheNeededSize) {
  const std::vector<uint8_t> value(300, 0xAB);
  ASSERT_EQ(mtDscSet("emMt_Rt_Long", value.data(), 300), 0);
  uint8_t buf[100];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Long", buf, &size), 2u);
  EXPECT_EQ(size, 300u);
}

TEST_F(DscClientTest, ReInitFlagRefusesRecordCallsWithoutTheWire) {
  mt::TU32 n;
  n.set_value(1);
  ASSERT_EQ(mtDscSetData("emMt_Rt_Flag", &n), 0);

  mtDscSetReInit(1);
  EXPECT_EQ(mtDscIsReInit(), 1);
  n.set_value(2);
  EXPECT_EQ(mtDscSetData("emMt_Rt_Flag", &n), 1);
  mt::TU32 got;
  EXPECT_EQ(mtDscGetData("emMt_Rt_Flag", &got), 1);
  // The raw calls are not gated.
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_Flag", buf, &size), 0u);

  mtDscSetReInit(0);
  ASSERT_EQ(mtDscGetData("emMt_Rt_Flag", &got), 0);
  EXPECT_EQ(got.value(), 1u);  // the refused write never reached the store
}

TEST_F(DscClientTest, CallsFailWhenNotSetUpOrServerGone) {
  mtDscQuit();
  uint8_t buf[8];
  uint32_t size = sizeof buf;
  const uint8_t v[1] = {1};
  EXPECT_EQ(mtDscGet("k", buf, &size), 1u);
  EXPECT_EQ(mtDscSet("k", v, 1), 1);

  // Set up again, then the server stops: calls fail, nothing hangs.
  InitMtDsc(DssPort());
  ASSERT_EQ(mtDscSet("k", v, 1), 0);
  QuitDSS();
  EXPECT_EQ(mtDscSet("k", v, 1), 1);
  size = sizeof buf;
  EXPECT_EQ(mtDscGet("k", buf, &size), 1u);
}

TEST_F(DscClientTest, ReadsAndWritesFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      const std::string key = "emMt_Rt_Thread" + std::to_string(t);
      for (uint32_t i = 1; i <= 50; ++i) {
        mt::TU32 n;
        n.set_value(i * 10 + static_cast<uint32_t>(t));
        if (mtDscSetData(key, &n) != 0) ++failures;
        mt::TU32 got;
        if (mtDscGetData(key, &got) != 0 || got.value() != n.value()) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(DscClientTest, WaitTerlInfoReturnsOnceTheKeyExists) {
  std::thread writer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Longer than the waiter's 1024-byte buffer: the key is there all the same.
    const std::vector<uint8_t> v(2000, 1);
    (void)mtDscSet("emMt_Rt_TerlInfo", v.data(), 2000);
  });
  mtDscWaitTerlInfo();
  writer.join();
  uint8_t buf[4];
  uint32_t size = sizeof buf;
  EXPECT_EQ(mtDscGet("emMt_Rt_TerlInfo", buf, &size), 2u);
}

}  // namespace
