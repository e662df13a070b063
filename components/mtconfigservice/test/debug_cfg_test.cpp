// The debug configuration loader against a real file under the
// configuration base and a real data store on an ephemeral loopback port.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "cfg_test_util.h"
#include "debug_cfg.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

namespace fs = std::filesystem;

// Record type and text form of each key's value without a file.
struct KeyDefault {
  const char* key;
  const char* type;  // TBOOL32, TU32, TString, TMultiU32, TDynamicPayload, TAudioEncParamList
  std::string text;  // short text form
};

const KeyDefault kDefaults[] = {
    {"emMt_Cfg_TAudioRemoveG719", "TBOOL32", "value: false"},
    {"emMt_Cfg_VidDecDynamicPayload", "TDynamicPayload", "mtKeyRmtActivePT: 0 mtKeyRealPT: 0"},
    {"emMt_Cfg_TForceRtpExStrip", "TBOOL32", "value: false"},
    {"emMt_Cfg_TAudioRemoveLCLD", "TBOOL32", "value: false"},
    {"emMt_Cfg_TEnableVidBitRateCtrl", "TBOOL32", "value: true"},
    {"emMt_Cfg_TVideoSliceCount", "TU32", "value: 0"},
    {"emMt_Cfg_TG711AudioDuration", "TU32", "value: 30"},
    {"emMt_Cfg_TAudioRemoveOPUS", "TBOOL32", "value: false"},
    {"emMt_Cfg_TRemoveMultAudFormats", "TMultiU32", "values: 0"},
    {"emMt_Cfg_TEnableBfcpTwice", "TBOOL32", "value: false"},
    {"emMt_Cfg_TEnableAudioEncParam", "TAudioEncParamList", ""},
    {"emMt_Cfg_QuorAacSampFreq32K", "TBOOL32", "value: true"},
    {"emMt_Cfg_TSetRoundTripType", "TU32", "value: 0"},
    {"emMt_Cfg_TSetQtLoginUser", "TString", std::string("value: \"") + kMtDbgCfgDefaultQtLoginUser + "\""},
    {"emMt_Cfg_TSetQtPeerUser", "TString", std::string("value: \"") + kMtDbgCfgDefaultQtPeerUser + "\""},
    {"emMt_Cfg_TRegTimeout", "TU32", "value: 5"},
    {"emMt_Cfg_AutoRas", "TBOOL32", "value: false"},
    {"emMt_Cfg_SipCallPort", "TMultiU32", "values: 5060"},
    {"emMt_Cfg_AudDecDynamicPayload", "TDynamicPayload", "mtKeyRmtActivePT: 0 mtKeyRealPT: 0"},
    {"emMt_Cfg_TIgnoreBitrateZero", "TBOOL32", "value: true"},
    {"emMt_Cfg_T323AdditionalConfig", "TMultiU32", "values: 0 values: 5"},
    {"emMt_Cfg_LoadAdaptiveVideo", "TBOOL32", "value: false"},
    {"emMt_Cfg_TIgnoreMultiCap", "TU32", ""},
};

std::unique_ptr<google::protobuf::Message> NewRecord(const std::string& type) {
  if (type == "TBOOL32") return std::make_unique<mt::TBOOL32>();
  if (type == "TU32") return std::make_unique<mt::TU32>();
  if (type == "TString") return std::make_unique<mt::TString>();
  if (type == "TMultiU32") return std::make_unique<mt::TMultiU32>();
  if (type == "TDynamicPayload") return std::make_unique<mt::TDynamicPayload>();
  if (type == "TAudioEncParamList") return std::make_unique<mt::TAudioEncParamList>();
  return nullptr;
}

// The configuration base of this process (the path tables are made once).
const std::string& ConfBase() {
  static cfg_test::TempDir* dir = new cfg_test::TempDir();  // lives until the process ends
  static const bool made = [] {
    MtSetSysPathPrefix(dir->path().c_str(), kMtSysPathConf);
    MtSetSysPathPrefix(dir->path().c_str(), kMtSysPathLog);
    return MtInitSysPaths() == 1;
  }();
  EXPECT_TRUE(made);
  return dir->path();
}

class DebugCfg : public cfg_test::PrintFixture {
 protected:
  void SetUp() override {
    cfg_test::PrintFixture::SetUp();
    ConfBase();
    char path[256] = {};
    ASSERT_EQ(MtGetSysFilePath(2, path, sizeof path, 0), 1);
    file_ = path;
    ASSERT_NE(file_.find("/conf/mtdbgcfg.json"), std::string::npos) << file_;
    fs::remove(file_);
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
    fs::remove(file_);
    cfg_test::PrintFixture::TearDown();
  }
  void WriteFile(const std::string& text) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Text form of the key's value in the data store; "<missing>" when unread.
  static std::string Value(const std::string& key) {
    for (const KeyDefault& d : kDefaults) {
      if (key != d.key) continue;
      auto rec = NewRecord(d.type);
      if (mtDscGetData(key, rec.get()) != 0) return "<missing>";
      return rec->ShortDebugString();
    }
    return "<unknown key>";
  }
  // Every key holds its default, except those in changed.
  static void ExpectDefaultsExcept(const std::map<std::string, std::string>& changed, const std::string& label) {
    for (const KeyDefault& d : kDefaults) {
      const auto it = changed.find(d.key);
      const std::string want = it != changed.end() ? it->second : d.text;
      const std::string got = Value(d.key);
      // The data store cannot hold an empty value yet (its write of 0 bytes
      // fails), so a record with no field set reads as missing.
      if (want.empty() && got == "<missing>") continue;
      EXPECT_EQ(got, want) << label << ": " << d.key;
    }
  }
  std::string file_;
};

TEST_F(DebugCfg, WithoutAFileEveryKeyGetsItsDefault) {
  LoadMtDbgCfg();
  ExpectDefaultsExcept({}, "no file");
  EXPECT_EQ(MtDbgCfgKeys().size(), 23u);
  for (size_t i = 0; i < MtDbgCfgKeys().size(); ++i) EXPECT_STREQ(MtDbgCfgKeys()[i], kDefaults[i].key);
}

using cfg_test::Logged;
using cfg_test::LogSince;
using cfg_test::LogSize;

// The log names the file that is missing or too large.
TEST_F(DebugCfg, LogsAMissingOrOversizedFile) {
  const uintmax_t mark = LogSize();
  LoadMtDbgCfg();
  EXPECT_TRUE(Logged(mark, "the file " + file_ + " dose not exist!"));
  WriteFile(std::string(5000, ' '));
  LoadMtDbgCfg();
  EXPECT_TRUE(Logged(mark, "the file " + file_ + " contents is too large!"));
}

// Two defaults are records with no field set, which a fresh data store does
// not take: that is no error. Over values the store holds, they are written.
TEST_F(DebugCfg, EmptyDefaultsLogNoError) {
  const uintmax_t mark = LogSize();
  LoadMtDbgCfg();  // a fresh data store
  LoadMtDbgCfg();  // the empty ones are still not there
  EXPECT_EQ(Value("emMt_Cfg_TIgnoreMultiCap"), "<missing>");
  EXPECT_EQ(Value("emMt_Cfg_TEnableAudioEncParam"), "<missing>");

  // Values from an earlier load: the file's (empty) records take their place.
  mt::TU32 policy;
  policy.set_value(3);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_TIgnoreMultiCap", &policy), 0);
  mt::TAudioEncParamList params;
  params.add_aud_enc_param()->set_aud_rate(48000);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_TEnableAudioEncParam", &params), 0);
  LoadMtDbgCfg();
  EXPECT_EQ(Value("emMt_Cfg_TIgnoreMultiCap"), "");
  EXPECT_EQ(Value("emMt_Cfg_TEnableAudioEncParam"), "");

  MT_LOG_WARN("MDL_CFG", "empty-defaults-marker\n");
  ASSERT_TRUE(Logged(mark, "empty-defaults-marker"));
  const std::string text = LogSince(mark);
  EXPECT_EQ(text.find(" ERROR "), std::string::npos) << text;
  EXPECT_EQ(text.find("[LoadMtDbgCfg]set"), std::string::npos) << text;
}

TEST_F(DebugCfg, SectionsSetTheirKeys) {
  struct Case {
    const char* name;
    const char* json;
    std::map<std::string, std::string> changed;
  };
  const Case cases[] = {
      {"bools",
       R"({"TAudioRemoveG719":{"bRemove":true},"TForceRtpExStrip":{"bEnable":true},"TAudioRemoveLCLD":{"bRemove":1},
           "TEnableVidBitRateCtrl":{"bEnable":false},"TAudioRemoveOPUS":{"bRemove":true},"TEnableBfcpTwice":{"bEnable":true},
           "TEnableQuorAacSampFreq32K":{"bEnable":false},"TAutoRas":{"bEnable":true},
           "TIsIgnoreSetBitrateZero":{"bIgnore":false},"TAdaptiveVideo":{"bAdapt":true}})",
       {{"emMt_Cfg_TAudioRemoveG719", "value: true"},
        {"emMt_Cfg_TForceRtpExStrip", "value: true"},
        {"emMt_Cfg_TAudioRemoveLCLD", "value: true"},
        {"emMt_Cfg_TEnableVidBitRateCtrl", "value: false"},
        {"emMt_Cfg_TAudioRemoveOPUS", "value: true"},
        {"emMt_Cfg_TEnableBfcpTwice", "value: true"},
        {"emMt_Cfg_QuorAacSampFreq32K", "value: false"},
        {"emMt_Cfg_AutoRas", "value: true"},
        {"emMt_Cfg_TIgnoreBitrateZero", "value: false"},
        {"emMt_Cfg_LoadAdaptiveVideo", "value: true"}}},
      {"numbers and texts",
       R"({"TVideoSliceCount":{"wSliceCount":4},"TG711AudioDuration":{"wDuration":20},
           "TSetRoundTripType":{"dwRoundTripType":2},"TSetQtLoginUser":{"tQtName":"alice@qt.example"},
           "TSetQtPeerUser":{"tPeerName":"bob@qt.example"},"TIgnoreMultiCap":{"dwPolicy":3}})",
       {{"emMt_Cfg_TVideoSliceCount", "value: 4"},
        {"emMt_Cfg_TG711AudioDuration", "value: 20"},
        {"emMt_Cfg_TSetRoundTripType", "value: 2"},
        {"emMt_Cfg_TSetQtLoginUser", "value: \"alice@qt.example\""},
        {"emMt_Cfg_TSetQtPeerUser", "value: \"bob@qt.example\""},
        {"emMt_Cfg_TIgnoreMultiCap", "value: 3"}}},
      {"dynamic payloads",
       R"({"mtSecVidDecDynamicPayload":{"mtKeyRmtActivePT":106,"mtKeyRealPT":96},
           "mtAudDecDynamicPayload":{"mtKeyRealPT":101}})",
       {{"emMt_Cfg_VidDecDynamicPayload", "mtKeyRmtActivePT: 106 mtKeyRealPT: 96"},
        {"emMt_Cfg_AudDecDynamicPayload", "mtKeyRmtActivePT: 0 mtKeyRealPT: 101"}}},
      {"sip ports both", R"({"TSipCallPort":{"callport":5070,"tlsport":5071}})",
       {{"emMt_Cfg_SipCallPort", "values: 5070 values: 5071"}}},
      {"sip tls port only", R"({"TSipCallPort":{"tlsport":5071}})", {{"emMt_Cfg_SipCallPort", "values: 5071"}}},
      {"sip empty section", R"({"TSipCallPort":{}})", {{"emMt_Cfg_SipCallPort", ""}}},
      {"h323 empty section", R"({"T323AdditionalConfig":{}})", {{"emMt_Cfg_T323AdditionalConfig", ""}}},
      {"h323 signed values", R"({"T323AdditionalConfig":{"emRrqAuthAlgType":-1,"emFacilityReason":7}})",
       {{"emMt_Cfg_T323AdditionalConfig", "values: 4294967295 values: 7"}}},
      {"audio formats enabled", R"({"TEnalbeRemoveMulAudFormats":{"bEnable":true,"emAuds":[5,7]}})",
       {{"emMt_Cfg_TRemoveMultAudFormats", "values: 1 values: 5 values: 7"}}},
      {"audio formats without flag", R"({"TEnalbeRemoveMulAudFormats":{"emAuds":[5]}})",
       {{"emMt_Cfg_TRemoveMultAudFormats", "values: 0 values: 5"}}},
      {"audio enc params off", R"({"TEnableAudioEncParam":{"bEnable":false,"emAudParamList":[{"emAud":5,"dwRate":64}]}})",
       {}},
      {"audio enc params on",
       R"({"TEnableAudioEncParam":{"bEnable":true,"emAudParamList":[{"emAud":5,"dwRate":64,"wHeadFlag":1,"wDuration":20},{"dwRate":32}]}})",
       {{"emMt_Cfg_TEnableAudioEncParam",
         "aud_enc_param { aud_format: emAG729 aud_rate: 64 head_flag: 1 aud_duration: 20 } aud_enc_param { aud_rate: 32 }"}}},
      {"sections without members keep defaults",
       R"({"TAudioRemoveG719":{},"TG711AudioDuration":{},"TSetQtLoginUser":{},"TRegTimeout":{},"TIgnoreMultiCap":{},
           "mtSecVidDecDynamicPayload":{},"TEnalbeRemoveMulAudFormats":{}})",
       {}},
      {"comments and unknown sections",
       "// expert settings\n{\"Unknown\":{\"x\":1},/* g711 */\"TG711AudioDuration\":{\"wDuration\":60,\"extra\":1}}",
       {{"emMt_Cfg_TG711AudioDuration", "value: 60"}}},
      {"text after the document", R"({"TG711AudioDuration":{"wDuration":40}} trailing words)",
       {{"emMt_Cfg_TG711AudioDuration", "value: 40"}}},
  };
  for (const Case& c : cases) {
    WriteFile(c.json);
    LoadMtDbgCfg();
    ExpectDefaultsExcept(c.changed, c.name);
  }
}

TEST_F(DebugCfg, RegistrationTimeoutIsLimited) {
  struct Case {
    const char* wTimeOut;
    const char* stored;
  };
  const Case cases[] = {
      {"0", "value: 5"},   {"4", "value: 5"},   {"5", "value: 5"},     {"12", "value: 12"},
      {"20", "value: 20"}, {"21", "value: 20"}, {"-3", "value: 5"},    {"1e12", "value: 20"},
      {"99999999999", "value: 20"}, {"true", "value: 5"}, {"\"12\"", "value: 5"},  // text: default
  };
  for (const Case& c : cases) {
    WriteFile(std::string(R"({"TRegTimeout":{"wTimeOut":)") + c.wTimeOut + "}}");
    LoadMtDbgCfg();
    EXPECT_EQ(Value("emMt_Cfg_TRegTimeout"), c.stored) << c.wTimeOut;
  }
}

// Values of the wrong JSON type keep their section's default; nothing throws.
TEST_F(DebugCfg, WrongTypesKeepTheDefaultOfTheirSection) {
  struct Case {
    const char* name;
    const char* json;
    std::map<std::string, std::string> changed;
  };
  const Case cases[] = {
      {"text for a bool", R"({"TAudioRemoveG719":{"bRemove":"yes"},"TAutoRas":{"bEnable":true}})",
       {{"emMt_Cfg_AutoRas", "value: true"}}},
      {"negative unsigned", R"({"TG711AudioDuration":{"wDuration":-5}})", {}},
      {"number for a text", R"({"TSetQtLoginUser":{"tQtName":42}})", {}},
      {"object for a number", R"({"TVideoSliceCount":{"wSliceCount":{"a":1}}})", {}},
      {"section not an object", R"({"TSipCallPort":5070,"T323AdditionalConfig":[1,2]})", {}},
      {"list not an array", R"({"TEnalbeRemoveMulAudFormats":{"bEnable":true,"emAuds":5}})", {}},
      {"text in a list", R"({"TEnalbeRemoveMulAudFormats":{"bEnable":true,"emAuds":[5,"x"]}})", {}},
      {"half a section", R"({"mtSecVidDecDynamicPayload":{"mtKeyRmtActivePT":106,"mtKeyRealPT":"96"}})", {}},
      {"top level array", R"([{"TAutoRas":{"bEnable":true}}])", {}},
      {"top level number", "17", {}},
      {"unknown audio format skipped",
       R"({"TEnableAudioEncParam":{"bEnable":true,"emAudParamList":[{"emAud":999,"dwRate":1},{"emAud":0,"dwRate":2}]}})",
       {{"emMt_Cfg_TEnableAudioEncParam", "aud_enc_param { aud_format: emAG711a aud_rate: 2 }"}}},
  };
  for (const Case& c : cases) {
    WriteFile(c.json);
    EXPECT_NO_THROW(LoadMtDbgCfg()) << c.name;
    ExpectDefaultsExcept(c.changed, c.name);
  }
}

// A malformed file keeps the sections read completely before the error.
TEST_F(DebugCfg, SyntaxErrorKeepsWhatCameBefore) {
  struct Case {
    const char* name;
    std::string json;
    std::map<std::string, std::string> changed;
  };
  const Case cases[] = {
      {"error after a section", R"({"TG711AudioDuration":{"wDuration":20}, oops "TAutoRas":{"bEnable":true}})",
       {{"emMt_Cfg_TG711AudioDuration", "value: 20"}}},
      {"error inside the second section",
       R"({"TG711AudioDuration":{"wDuration":20},"TEnalbeRemoveMulAudFormats":{"bEnable":true,"emAuds":[5, }})",
       {{"emMt_Cfg_TG711AudioDuration", "value: 20"}}},
      {"missing closing brace", R"({"TG711AudioDuration":{"wDuration":20},"TAutoRas":{"bEnable":true})",
       {{"emMt_Cfg_TG711AudioDuration", "value: 20"}, {"emMt_Cfg_AutoRas", "value: true"}}},
      {"cut in a section", R"({"TAutoRas":{"bEnable":true},"TSipCallPort":{"callport":5070,"tls)",
       {{"emMt_Cfg_AutoRas", "value: true"}}},
      {"nesting beyond the reader's limit", R"({"TAutoRas":{"bEnable":true},"Deep":)" + std::string(2000, '['),
       {{"emMt_Cfg_AutoRas", "value: true"}}},
      {"nested 1001 deep", R"({"TAutoRas":{"bEnable":true},"Deep":)" + std::string(1001, '[') +
                               std::string(1001, ']') + R"(,"TG711AudioDuration":{"wDuration":20}})",
       {{"emMt_Cfg_AutoRas", "value: true"}}},
      {"empty file", "", {}},
      {"text after a NUL byte is not read", std::string(R"({"TAutoRas":{"bEnable":true}})") + '\0' + "garbage",
       {{"emMt_Cfg_AutoRas", "value: true"}}},
  };
  for (const Case& c : cases) {
    WriteFile(c.json);
    EXPECT_NO_THROW(LoadMtDbgCfg()) << c.name;
    ExpectDefaultsExcept(c.changed, c.name);
  }
}

TEST_F(DebugCfg, FileSizeLimit) {
  const std::string body = R"({"TG711AudioDuration":{"wDuration":25}})";
  // Padded with blanks to exactly 4096 bytes: read.
  WriteFile(body + std::string(4096 - body.size(), ' '));
  ASSERT_EQ(fs::file_size(file_), 4096u);
  LoadMtDbgCfg();
  EXPECT_EQ(Value("emMt_Cfg_TG711AudioDuration"), "value: 25");
  // One byte more: refused, every key back to its default.
  WriteFile(body + std::string(4097 - body.size(), ' '));
  LoadMtDbgCfg();
  ExpectDefaultsExcept({}, "4097 bytes");
  // A removed file after a loaded one: the defaults again, not the old file's values.
  WriteFile(body);
  LoadMtDbgCfg();
  EXPECT_EQ(Value("emMt_Cfg_TG711AudioDuration"), "value: 25");
  fs::remove(file_);
  LoadMtDbgCfg();
  ExpectDefaultsExcept({}, "removed file");
}

// The records of a file's bytes (the reader's entry) are what the loader
// writes for that file: one per key in key order, the size limit and the
// text up to a NUL byte included.
TEST_F(DebugCfg, RecordsOfTheBytesAreWhatTheLoaderWrites) {
  const std::string doc = R"({"TG711AudioDuration":{"wDuration":25},"TSipCallPort":{"tlsport":5071},)"
                          R"("TSetQtPeerUser":{"tPeerName":"p@qkd.local"}, oops)";
  const std::string cases[] = {doc, doc + '\0' + "more", std::string(R"({"TAutoRas":{"bEnable":true}})") +
                                                               std::string(4097, ' ')};
  for (const std::string& bytes : cases) {
    WriteFile(bytes);
    LoadMtDbgCfg();
    const auto records = MtDbgCfgRecords(bytes);
    ASSERT_EQ(records.size(), MtDbgCfgKeys().size());
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_NE(records[i], nullptr);
      const std::string got = records[i]->ShortDebugString();
      const std::string stored = Value(MtDbgCfgKeys()[i]);
      if (got.empty() && stored == "<missing>") continue;  // an empty record the store does not hold
      EXPECT_EQ(got, stored) << MtDbgCfgKeys()[i] << " of " << bytes.size() << " bytes";
    }
  }
  EXPECT_EQ(MtDbgCfgRecords(doc)[6]->ShortDebugString(), "value: 25");
}

// The loader writes over what the database load put into the data store.
TEST_F(DebugCfg, OverridesEarlierDataStoreValues) {
  mt::TBOOL32 fromDb;
  fromDb.set_value(true);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_LoadAdaptiveVideo", &fromDb), 0);
  WriteFile(R"({"TAdaptiveVideo":{"bAdapt":false}})");
  LoadMtDbgCfg();
  EXPECT_EQ(Value("emMt_Cfg_LoadAdaptiveVideo"), "value: false");
}

}  // namespace
