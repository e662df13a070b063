// The block registry, the block guard and the library start.

#include <cstring>
#include <thread>
#include <vector>

#include "mtblock/mtblock.h"
#include "mtblock_test_util.h"
#include "zur/shell.h"

namespace {

using mtblock_test::OutputFixture;

class RegistryTest : public OutputFixture {};

TEST_F(RegistryTest, FullRegistryRefusesAndFreedSlotsAreReusedLowestFirst) {
  CBlockManage reg;
  for (int i = 0; i < kMtBlockSlotNum; ++i) ASSERT_EQ(reg.RegBlockInfo(100 + i, "wait"), i);
  EXPECT_EQ(reg.RegBlockInfo(7, "one too many"), -1);
  EXPECT_NE(TakeTelnet().find("[CBlockManage::RegBlockInfo]no free node, reg failed!\n"), std::string::npos);
  EXPECT_EQ(reg.UnRegBlockInfo(30), 1);
  EXPECT_EQ(reg.UnRegBlockInfo(4), 1);
  EXPECT_EQ(reg.RegBlockInfo(1, "a"), 4);
  EXPECT_EQ(reg.RegBlockInfo(2, "b"), 30);
  for (int bad : {-1, 50, 1000}) {
    EXPECT_EQ(reg.UnRegBlockInfo(bad), 0);
    EXPECT_NE(TakeTelnet().find("[CBlockManage::UnRegBlockInfo]dataID is invalid, unreg failed!\n"),
              std::string::npos);
  }
}

TEST_F(RegistryTest, ShowPrintsSlotsInUseWithTaskNames) {
  CBlockManage reg(&mtblock_test::Print);
  reg.RegTskIdName(0x1234, "MtSysCtrl");
  reg.RegBlockInfo(0xABCD, "skipped");
  reg.RegBlockInfo(0x1234, "a.cpp:10--->Peer::Accept()");
  reg.UnRegBlockInfo(0);
  reg.RegBlockInfo(0x99, std::string(300, 'd').c_str());  // takes the freed slot 0
  reg.ShowBlockInfo();
  const std::string expected = "TaskID:00000099\nTaskName:\nDescription->" + std::string(256, 'd') +
                               "\n\n"
                               "TaskID:00001234\nTaskName:MtSysCtrl\nDescription->a.cpp:10--->Peer::Accept()\n\n";
  EXPECT_EQ(TakePrinted(), expected);

  // Into a text: appended as far as there is room; the smaller of the
  // lines' total length and the size.
  char text[40] = "old:";
  EXPECT_EQ(reg.ShowBlockInfo(text, sizeof text), 40);
  EXPECT_EQ(std::string(text), ("old:" + expected).substr(0, 39));
  char big[1024] = "";
  EXPECT_EQ(reg.ShowBlockInfo(big, sizeof big), static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(big), expected);
}

TEST_F(RegistryTest, TaskNamesAreReplacedCutAndLimited) {
  CBlockManage reg(&mtblock_test::Print);
  EXPECT_EQ(reg.RegTskIdName(1, "first"), 1);
  EXPECT_EQ(reg.RegTskIdName(1, "renamed"), 1);
  EXPECT_EQ(reg.GetTskNameById(1), "renamed");
  EXPECT_EQ(reg.GetTskNameById(2), "");
  EXPECT_EQ(reg.RegTskIdName(2, std::string(100, 'n').c_str()), 1);
  EXPECT_EQ(reg.GetTskNameById(2), std::string(64, 'n'));
  for (uint32_t id = 3; id <= kMtTskNameNum; ++id) ASSERT_EQ(reg.RegTskIdName(id, "t"), 1);
  EXPECT_EQ(reg.RegTskIdName(9999, "full"), 0);
  EXPECT_EQ(reg.RegTskIdName(5, "still replaceable"), 1);
  TakePrinted();
  reg.ShowAllTskIdName();
  const std::string shown = TakePrinted();
  EXPECT_EQ(shown.rfind("Num of Items:512\nItem0\n    tskId:00000001\n    tskName:renamed\n", 0), 0u);
}

// The guard over the process-wide registry: 50 tasks may block at once; the
// 51st registration fails and latches until the guard is unregistered.
TEST_F(RegistryTest, GuardLatchesWhenTheRegistryIsFull) {
  std::vector<TMtBlockGuard> held(kMtBlockSlotNum);
  int registered = 0;
  for (auto& g : held) {
    mtBlockGuardInit(&g);
    registered += mtBlockGuardReg(&g, "%s:%d--->Call()", "f.cpp", 1);
  }
  // Other tests of this process may hold slots of the shared registry.
  TMtBlockGuard extra;
  mtBlockGuardInit(&extra);
  while (mtBlockGuardReg(&extra, "more") == 1) {
    held.push_back(extra);
    mtBlockGuardInit(&extra);
  }
  EXPECT_EQ(extra.nFailed, 1);
  EXPECT_EQ(extra.nIndex, -1);
  // Latched: no new attempt even after a slot became free.
  mtBlockGuardUnReg(&held[0]);
  EXPECT_EQ(mtBlockGuardReg(&extra, "again"), 0);
  // Unregistering the failed guard prints the invalid index and clears the latch.
  TakeTelnet();
  EXPECT_EQ(mtBlockGuardUnReg(&extra), 1);
  EXPECT_NE(TakeTelnet().find("dataID is invalid, unreg failed!"), std::string::npos);
  EXPECT_EQ(extra.nFailed, 0);
  EXPECT_EQ(mtBlockGuardReg(&extra, "after clear"), 1);
  EXPECT_EQ(mtBlockGuardUnReg(&extra), 0);
  EXPECT_EQ(mtBlockGuardReg(&extra, nullptr), 1);  // no format: nothing to do
  for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(mtBlockGuardUnReg(&held[i]), 0);
  EXPECT_GT(registered, 0);
}

TEST_F(RegistryTest, GuardRecordsTheCallingThread) {
  ASSERT_EQ(mtUtilsInit(&mtblock_test::Print), 1);
  TMtBlockGuard g;
  mtBlockGuardInit(&g);
  uint32_t tid = 0;
  std::thread t([&] {
    tid = mtGetTid();
    mtRegTskIdName(tid, "blocker");
    ASSERT_EQ(mtBlockGuardReg(&g, "%s:%d--->LibX::Accept()", "x.cpp", 42), 1);
  });
  t.join();
  TakePrinted();
  mtShowBlock();
  char id[16];
  std::snprintf(id, sizeof id, "%08X", tid);
  const std::string shown = TakePrinted();
  EXPECT_NE(shown.find(std::string("TaskID:") + id + "\nTaskName:blocker\nDescription->x.cpp:42--->LibX::Accept()\n"),
            std::string::npos)
      << shown;
  char text[512] = "";
  int count = 0;
  EXPECT_EQ(mtGetBlockInfo(text, sizeof text, &count), 0);
  EXPECT_GT(count, 0);
  EXPECT_EQ(mtBlockGuardUnReg(&g), 0);
}

TEST_F(RegistryTest, InitRegistersTheDebugCommandsOnce) {
  mtUtilsInit(&mtblock_test::Print);
  EXPECT_EQ(mtUtilsInit(&mtblock_test::Print), 1);
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtutilsver", &result), 0);
  ASSERT_EQ(ZurShellRunLine("mtutilshelp", &result), 0);
  ASSERT_EQ(ZurShellRunLine("mtshowblock", &result), 0);
  const std::string text = TakeTelnet();
  EXPECT_NE(text.find("version: mtutils-1.1.20140513   compile time: "), std::string::npos);
  EXPECT_NE(text.find("mtshowblock():print block info\nmtutilsver():print version of mtutils\n"), std::string::npos);
}

}  // namespace
