// The change-message table and the command index built from it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "cfg_keytable.h"
#include "mtmsg/msgnames.h"

namespace {

class KeyTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCfgTables();
    BuildCfgKeyMsgTable();
    BuildCfgCmdTable();
  }
  void TearDown() override { ClearCfgTables(); }
};

// The naming rule: the part after the second "_" between the prefix and "Cfg".
// Each family's prefix is read off one of its names (emMt_Cfg_Aec ->
// Ev_MT_SetAecCfg_Cmd, emHD_Cfg_ShortMsg -> Ev_HD_SetShortMsgCfg_Cmd).
std::string RuleName(const std::string& key, const char* ending) {
  const size_t first = key.find('_');
  const size_t second = key.find('_', first + 1);
  const bool hd = key.compare(0, 4, "emHD") == 0;
  const std::string_view model = hd ? ev::Ev_HD_SetShortMsgCfg_Cmd : ev::Ev_MT_SetAecCfg_Cmd;
  const std::string_view prefix = model.substr(0, model.find(hd ? "ShortMsgCfg_" : "AecCfg_"));
  return std::string(prefix) + key.substr(second + 1) + "Cfg_" + ending;
}

TEST_F(KeyTable, HoldsEveryPersistentKeyWithUniqueNames) {
  EXPECT_EQ(CfgKeyMsgRows().size(), 264u);
  EXPECT_EQ(CfgKeyMsgTable().size(), 264u);
  EXPECT_EQ(CfgCmdTable().size(), 264u);
  std::set<std::string> cmds;
  std::set<std::string> ntfs;
  for (const auto& [key, names] : CfgKeyMsgTable()) {
    EXPECT_TRUE(cmds.insert(names.strSetCmd).second) << names.strSetCmd;
    EXPECT_TRUE(ntfs.insert(names.strNtf).second) << names.strNtf;
  }
  size_t hd = 0;
  for (const auto& [key, names] : CfgKeyMsgTable()) hd += key.compare(0, 4, "emHD") == 0 ? 1 : 0;
  EXPECT_EQ(hd, 103u);
}

TEST_F(KeyTable, RowsFollowTheNamingRuleButTwo) {
  const std::set<std::string> exceptions = {"emMt_Cfg_ImageSequenceNumberType", "emMt_Cfg_SipCallPort"};
  for (const auto& row : CfgKeyMsgRows()) {
    if (exceptions.count(row.key) != 0) continue;
    EXPECT_EQ(row.setCmd, RuleName(row.key, "Cmd")) << row.key;
    EXPECT_EQ(row.ntf, RuleName(row.key, "Ntf")) << row.key;
  }
  struct Case {
    const char* key;
    const char* cmd;
    const char* ntf;
  };
  const Case cases[] = {
      {"emMt_Cfg_ImageSequenceNumberType", ev::Ev_HD_SetImageSequenceNumberTypeCfg_Cmd,
       ev::Ev_HD_SetImageSequenceNumberTypeCfg_Ntf},
      {"emMt_Cfg_SipCallPort", ev::Ev_MT_SetTSipCallPortCfg_Cmd, ev::Ev_MT_SetTSipCallPortCfg_Ntf},
      {"emMt_cfg_CodecVideoSrc", ev::Ev_MT_SetCodecVideoSrcCfg_Cmd, ev::Ev_MT_SetCodecVideoSrcCfg_Ntf},
      {"emHD_CFG_CameraHeadStand", ev::Ev_HD_SetCameraHeadStandCfg_Cmd, ev::Ev_HD_SetCameraHeadStandCfg_Ntf},
      {"emMt_Cfg_TRegTimeout", ev::Ev_MT_SetTRegTimeoutCfg_Cmd, ev::Ev_MT_SetTRegTimeoutCfg_Ntf},
      {"emHD_Cfg_ShortMsg", ev::Ev_HD_SetShortMsgCfg_Cmd, ev::Ev_HD_SetShortMsgCfg_Ntf},
  };
  for (const Case& c : cases) {
    const TCfgKeyMsgNames* names = FindCfgKeyMsg(c.key);
    ASSERT_NE(names, nullptr) << c.key;
    EXPECT_EQ(names->strSetCmd, c.cmd);
    EXPECT_EQ(names->strNtf, c.ntf);
    const CfgCmdEntry* entry = FindCfgCmd(c.cmd);
    ASSERT_NE(entry, nullptr) << c.cmd;
    EXPECT_EQ(entry->strNtf, c.ntf);
    EXPECT_EQ(entry->dwKeyCount, 1u);
    EXPECT_EQ(entry->astrKey[0], c.key);
  }
  // The plain rule's name for the SIP call port reaches nothing.
  EXPECT_EQ(FindCfgCmd(ev::Ev_MT_SetSipCallPortCfg_Cmd), nullptr);
}

TEST_F(KeyTable, WalksInByteWiseKeyOrder) {
  EXPECT_EQ(CfgKeyMsgTable().begin()->first, "emHD_CFG_CameraHeadStand");
  EXPECT_EQ(CfgKeyMsgTable().rbegin()->first, "emMt_cfg_CodecVideoSrc");
  EXPECT_EQ(std::string(CfgKeyMsgRows().front().key), "emMt_Cfg_IPQoS");  // the add order differs
  EXPECT_EQ(std::string(CfgKeyMsgRows().back().key), "emMt_Cfg_TIgnoreMultiCap");
}

TEST_F(KeyTable, TheFirstRowOfAKeyStays) {
  EXPECT_FALSE(AddCfgChangeMsg("emMt_Cfg_Aec", ev::Ev_MT_SetOtherCfg_Cmd, ev::Ev_MT_SetOtherCfg_Ntf));
  EXPECT_EQ(FindCfgKeyMsg("emMt_Cfg_Aec")->strSetCmd, ev::Ev_MT_SetAecCfg_Cmd);
  EXPECT_FALSE(AddCfgChangeMsg(nullptr, "a", "b"));
  EXPECT_EQ(FindCfgKeyMsg("emMt_Rt_TerlInfo"), nullptr);  // run-time keys have no row
}

TEST_F(KeyTable, TheFirstKeyOfASetCommandWins) {
  ASSERT_TRUE(AddCfgChangeMsg("emMt_Cfg_ZSecondAec", ev::Ev_MT_SetAecCfg_Cmd, ev::Ev_MT_SetAecCfg_Ntf));
  BuildCfgCmdTable();
  EXPECT_EQ(CfgCmdTable().size(), 264u);
  EXPECT_EQ(FindCfgCmd(ev::Ev_MT_SetAecCfg_Cmd)->astrKey[0], "emMt_Cfg_Aec");
}

}  // namespace
