// The configuration adapter's events: every one of its 202 numbers fed
// through the owner's callback as the client API delivers it, and the
// notification each one yields (its name, its keys in order, their encodings
// and their bytes), or none; the numbers it maps and that no other adapter
// maps; the events whose payload is more than one plain record.

#include <gtest/gtest.h>

#include <link.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtc/ctrl/configctrl.h"
#include "zurtest/task_stack.h"

namespace cfgev_events_test {

using ctrltest::BytesOf;
using ctrltest::Note;

// What a row expects of its event: kPost one notification with the row's items, kNone one
// notification whose info pointer is null, kDrop no notification although the handler still takes
// the event.
enum Variant { kPost, kNone, kDrop };

// One expected entry of the dictionary. The key doubles as the name CheckRow hands to TypeSize and
// TypeEncoding, so a new row needs a key that both of them know. src is used directly as an index
// into a payload array of three, whose slot 0 stays empty.
struct Item {
  const char* key;       // the dictionary key
  const char* encoding;  // the encoding; nullptr: the record's own, "{tag<key>=...}"
  int src;               // 1: the first data pointer, 2: the second
  size_t size;           // bytes boxed
};

// One event with what it must yield. The order of items is the order the keys must have in the
// notification; for kNone and kDrop the list stays empty, and the event is then fed with two empty
// payloads.
struct Row {
  uint32_t event;
  Variant variant;
  std::vector<Item> items;
};

// Ascending; the data share's notifications, then those of the other API
// objects. TMTSipConnection_Api is one 32-bit value, TGmAndRandomNumTest_Api
// a count, nine pairs and a result (80 bytes).
const std::vector<Row>& Rows() {
  // Built on the first call and shared by the tests from then on. Sizes written as sizeof follow
  // the API's declarations, while the literal ones (4, 50, 80) hold the layout fixed: a record
  // that grows makes its row fail. An explicit encoding stands where the tag is not simply "tag"
  // and the key, or where the value is no record at all.
  static const std::vector<Row> rows = {
    {1059, kPost, {{"TMTIPQoS_Api", nullptr, 1, sizeof(TMTIPQoS_Api)}}},
    {1060, kPost, {{"TMTIPQoS_Api", nullptr, 1, sizeof(TMTIPQoS_Api)}}},
    {1061, kPost, {{"u32", "I", 1, 4}}},
    {1062, kPost, {{"u32", "I", 1, 4}}},
    {1063, kPost, {{"TMTNat_Api", nullptr, 1, sizeof(TMTNat_Api)}}},
    {1064, kPost, {{"TMTNat_Api", nullptr, 1, sizeof(TMTNat_Api)}}},
    {1065, kPost, {{"TMtXAPSvrList_Api", nullptr, 1, sizeof(TMtXAPSvrList_Api)}}},
    {1066, kPost, {{"TMtXAPSvrList_Api", nullptr, 1, sizeof(TMtXAPSvrList_Api)}}},
    {1067, kPost, {{"TMtXAPSvr_Api", nullptr, 1, sizeof(TMtXAPSvr_Api)}}},
    {1068, kPost, {{"TMtXAPSvr_Api", nullptr, 1, sizeof(TMtXAPSvr_Api)}}},
    {1069, kDrop, {}},
    {1070, kPost, {{"TMtNSADDRInfo_Api", nullptr, 1, sizeof(TMtNSADDRInfo_Api)}}},
    {1072, kPost, {{"TMtCSUAddr_Api", nullptr, 1, sizeof(TMtCSUAddr_Api)}}},
    {1073, kPost, {{"TMtRtcSvrAddr_Api", nullptr, 1, sizeof(TMtRtcSvrAddr_Api)}}},
    {1075, kPost, {{"TMtCSUAddr_Api", nullptr, 1, sizeof(TMtCSUAddr_Api)}}},
    {1076, kPost, {{"TMTSUSAddr_Api", nullptr, 1, sizeof(TMTSUSAddr_Api)}}},
    {1077, kPost, {{"TMTSUSAddr_Api", nullptr, 1, sizeof(TMTSUSAddr_Api)}}},
    {1080, kPost, {{"TMtNMAAddr_Api", nullptr, 1, sizeof(TMtNMAAddr_Api)}}},
    {1081, kPost, {{"TMtNMAAddr_Api", nullptr, 1, sizeof(TMtNMAAddr_Api)}}},
    {1084, kPost, {{"TMtNTSAddr_Api", nullptr, 1, sizeof(TMtNTSAddr_Api)}}},
    {1085, kPost, {{"TMtNTSAddr_Api", nullptr, 1, sizeof(TMtNTSAddr_Api)}}},
    {1088, kPost, {{"TMtNTPAddr_Api", nullptr, 1, sizeof(TMtNTPAddr_Api)}}},
    {1089, kPost, {{"TMtNTPAddr_Api", nullptr, 1, sizeof(TMtNTPAddr_Api)}}},
    {1092, kPost, {{"TMtVODSvrCfg_Api", nullptr, 1, sizeof(TMtVODSvrCfg_Api)}}},
    {1093, kPost, {{"TMtVODSvrCfg_Api", nullptr, 1, sizeof(TMtVODSvrCfg_Api)}}},
    {1094, kPost, {{"TMtVRSSvrCfg_Api", nullptr, 1, sizeof(TMtVRSSvrCfg_Api)}}},
    {1095, kPost, {{"TMtVRSSvrCfg_Api", nullptr, 1, sizeof(TMtVRSSvrCfg_Api)}}},
    {1096, kPost, {{"TMTStreamMedia_Api", nullptr, 1, sizeof(TMTStreamMedia_Api)}}},
    {1097, kPost, {{"TMTStreamMedia_Api", nullptr, 1, sizeof(TMTStreamMedia_Api)}}},
    {1098, kPost, {{"TMtSipSvrAddr_Api", nullptr, 1, sizeof(TMtSipSvrAddr_Api)}}},
    {1099, kPost, {{"TMtSipSvrAddr_Api", nullptr, 1, sizeof(TMtSipSvrAddr_Api)}}},
    {1100, kPost, {{"TMtPlatformApiAddr_Api", nullptr, 1, sizeof(TMtPlatformApiAddr_Api)}}},
    {1101, kPost, {{"TSocks5ProxyCfg_Api", nullptr, 1, sizeof(TSocks5ProxyCfg_Api)}}},
    {1102, kPost, {{"TSocks5ProxyCfg_Api", nullptr, 1, sizeof(TSocks5ProxyCfg_Api)}}},
    {1103, kPost, {{"TMtSvrStateList_Api", nullptr, 1, sizeof(TMtSvrStateList_Api)}}},
    {1104, kPost, {{"TMtSvrStateList_Api", nullptr, 1, sizeof(TMtSvrStateList_Api)}}},
    {1105, kPost, {{"TMtUserPrevilege_Api", nullptr, 1, sizeof(TMtUserPrevilege_Api)}}},
    {1106, kPost, {{"TMtUserPrevilege_Api", nullptr, 1, sizeof(TMtUserPrevilege_Api)}}},
    {1109, kPost, {{"TMtH323Cfg_Api", nullptr, 1, sizeof(TMtH323Cfg_Api)}}},
    {1110, kPost, {{"TMtH323Cfg_Api", nullptr, 1, sizeof(TMtH323Cfg_Api)}}},
    {1113, kPost, {{"BOOL32", "i", 1, 4}}},
    {1114, kPost, {{"BOOL32", "i", 1, 4}}},
    {1115, kPost, {{"u32", "I", 1, 4}}},
    {1116, kPost, {{"u32", "I", 1, 4}}},
    {1117, kPost, {{"u32", "I", 1, 4}}},
    {1118, kPost, {{"u32", "I", 1, 4}}},
    {1119, kPost, {{"BOOL32", "i", 1, 4}}},
    {1120, kPost, {{"BOOL32", "i", 1, 4}}},
    {1121, kDrop, {}},
    {1122, kDrop, {}},
    {1123, kPost, {{"TMTAudioPriorCfg_Api", nullptr, 1, sizeof(TMTAudioPriorCfg_Api)}}},
    {1124, kPost, {{"TMTAudioPriorCfg_Api", nullptr, 1, sizeof(TMTAudioPriorCfg_Api)}}},
    {1125, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1126, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1127, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1128, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1129, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1130, kPost, {{"TVidPriorParam_Api", nullptr, 1, sizeof(TVidPriorParam_Api)}}},
    {1131, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, sizeof(TMtCallLinkSate_Api)}}},
    {1132, kPost, {{"TMtCallLinkSate_Api", nullptr, 1, sizeof(TMtCallLinkSate_Api)}}},
    {1133, kPost, {{"BOOL32", "i", 1, 4}}},
    {1134, kPost, {{"BOOL32", "i", 1, 4}}},
    {1135, kPost, {{"BOOL32", "i", 1, 4}}},
    {1136, kPost, {{"BOOL32", "i", 1, 4}}},
    {1137, kPost, {{"BOOL32", "i", 1, 4}}},
    {1138, kPost, {{"BOOL32", "i", 1, 4}}},
    {1139, kPost, {{"BOOL32", "i", 1, 4}}},
    {1140, kPost, {{"BOOL32", "i", 1, 4}}},
    {1141, kPost, {{"TMTAutoCall_Api", nullptr, 1, sizeof(TMTAutoCall_Api)}}},
    {1142, kPost, {{"TMTAutoCall_Api", nullptr, 1, sizeof(TMTAutoCall_Api)}}},
    {1143, kPost, {{"BOOL32", "i", 1, 4}}},
    {1144, kPost, {{"BOOL32", "i", 1, 4}}},
    {1145, kPost, {{"TAsymmetricNetInfo_Api", nullptr, 1, sizeof(TAsymmetricNetInfo_Api)}}},
    {1146, kPost, {{"TAsymmetricNetInfo_Api", nullptr, 1, sizeof(TAsymmetricNetInfo_Api)}}},
    {1147, kPost, {{"BOOL32", "i", 1, 4}}},
    {1148, kPost, {{"BOOL32", "i", 1, 4}}},
    {1149, kPost, {{"BOOL32", "i", 1, 4}}},
    {1150, kPost, {{"BOOL32", "i", 1, 4}}},
    {1151, kPost, {{"TMTMcRSParam_Api", nullptr, 1, sizeof(TMTMcRSParam_Api)}}},
    {1152, kPost, {{"TMTMcRSParam_Api", nullptr, 1, sizeof(TMTMcRSParam_Api)}}},
    {1155, kPost, {{"BOOL32", "i", 1, 4}}},
    {1156, kPost, {{"BOOL32", "i", 1, 4}}},
    {1157, kDrop, {}},
    {1158, kDrop, {}},
    {1159, kDrop, {}},
    {1160, kDrop, {}},
    {1161, kPost, {{"u32", "I", 1, 4}}},
    {1162, kPost, {{"u32", "I", 1, 4}}},
    {1165, kPost, {{"TMTFecInfo_Api", nullptr, 1, sizeof(TMTFecInfo_Api)}}},
    {1166, kPost, {{"TMTFecInfo_Api", nullptr, 1, sizeof(TMTFecInfo_Api)}}},
    {1167, kPost, {{"u32", "I", 1, 4}}},
    {1168, kPost, {{"u32", "I", 1, 4}}},
    {1169, kDrop, {}},
    {1170, kDrop, {}},
    {1171, kPost, {{"TTerminalInfo_Api", nullptr, 1, sizeof(TTerminalInfo_Api)}}},
    {1172, kPost, {{"TTerminalInfo_Api", nullptr, 1, sizeof(TTerminalInfo_Api)}}},
    {1177, kDrop, {}},
    {1178, kDrop, {}},
    {1180, kPost, {{"TMTCallBitRate_Api", nullptr, 1, sizeof(TMTCallBitRate_Api)}}},
    {1181, kPost, {{"TMTCallBitRate_Api", nullptr, 1, sizeof(TMTCallBitRate_Api)}}},
    {1182, kPost, {{"BOOL32", "i", 1, 4}}},
    {1183, kPost, {{"BOOL32", "i", 1, 4}}},
    {1184, kPost, {{"BOOL32", "i", 1, 4}}},
    {1185, kPost, {{"BOOL32", "i", 1, 4}}},
    {1186, kPost, {{"BOOL32", "i", 1, 4}}},
    {1187, kPost, {{"BOOL32", "i", 1, 4}}},
    {1188, kPost, {{"BOOL32", "i", 1, 4}}},
    {1189, kPost, {{"BOOL32", "i", 1, 4}}},
    {1190, kPost, {{"BOOL32", "i", 1, 4}}},
    {1191, kPost, {{"BOOL32", "i", 1, 4}}},
    {1192, kPost, {{"BOOL32", "i", 1, 4}}},
    {1193, kPost, {{"BOOL32", "i", 1, 4}}},
    {1194, kPost, {{"TMtPlatformApiAddr_Api", nullptr, 1, sizeof(TMtPlatformApiAddr_Api)}}},
    {1195, kPost, {{"TMtMicroBlogAddr_Api", nullptr, 1, sizeof(TMtMicroBlogAddr_Api)}}},
    {1196, kPost, {{"TMtMicroBlogAddr_Api", nullptr, 1, sizeof(TMtMicroBlogAddr_Api)}}},
    {1197, kPost, {{"TMtLoginTacticsTable_Api", nullptr, 1, sizeof(TMtLoginTacticsTable_Api)}}},
    {1198, kPost, {{"TMtLoginTacticsTable_Api", nullptr, 1, sizeof(TMtLoginTacticsTable_Api)}}},
    {1199, kPost, {{"BOOL32", "i", 1, 4}}},
    {1200, kPost, {{"BOOL32", "i", 1, 4}}},
    {1201, kPost, {{"BOOL32", "i", 1, 4}}},
    {1202, kPost, {{"BOOL32", "i", 1, 4}}},
    {1203, kPost, {{"TAdjustAecParamCfg_Api", nullptr, 1, sizeof(TAdjustAecParamCfg_Api)}}},
    {1204, kPost, {{"TAdjustAecParamCfg_Api", nullptr, 1, sizeof(TAdjustAecParamCfg_Api)}}},
    {1205, kPost, {{"TInnerMCRunInfo_Api", nullptr, 1, sizeof(TInnerMCRunInfo_Api)}}},
    {1206, kPost, {{"TInnerMCRunInfo_Api", nullptr, 1, sizeof(TInnerMCRunInfo_Api)}}},
    {1207, kPost, {{"TMutiChanDsInfo_Api", nullptr, 1, sizeof(TMutiChanDsInfo_Api)}}},
    {1208, kPost, {{"TMutiChanDsInfo_Api", nullptr, 1, sizeof(TMutiChanDsInfo_Api)}}},
    {1209, kPost, {{"TMtLoginPlatformPwdCfg_Api", nullptr, 1, sizeof(TMtLoginPlatformPwdCfg_Api)}}},
    {1210, kPost, {{"TMtLoginPlatformPwdCfg_Api", nullptr, 1, sizeof(TMtLoginPlatformPwdCfg_Api)}}},
    {1213, kPost, {{"BOOL32", "i", 1, 4}}},
    {1214, kPost, {{"BOOL32", "i", 1, 4}}},
    {1215, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1216, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1217, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1218, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1219, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1220, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1221, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1222, kPost, {{"TMTUsedPortList_Api", nullptr, 1, sizeof(TMTUsedPortList_Api)}}},
    {1228, kPost, {{"TMTNetStatus_Api", nullptr, 1, sizeof(TMTNetStatus_Api)}}},
    {1229, kPost, {{"TMTNetStatus_Api", nullptr, 1, sizeof(TMTNetStatus_Api)}}},
    {1230, kPost, {{"TMutiTServiceInfoRtData_Api", nullptr, 1, sizeof(TMutiTServiceInfoRtData_Api)}}},
    {1231, kPost, {{"TMutiTServiceInfoRtData_Api", nullptr, 1, sizeof(TMutiTServiceInfoRtData_Api)}}},
    {1232, kPost, {{"u32", "I", 1, 4}}},
    {1233, kPost, {{"u32", "I", 1, 4}}},
    {1234, kPost, {{"TMutiTServiceDefInfo_Api", nullptr, 1, sizeof(TMutiTServiceDefInfo_Api)}}},
    {1235, kPost, {{"TMutiTServiceDefInfo_Api", nullptr, 1, sizeof(TMutiTServiceDefInfo_Api)}}},
    {1236, kPost, {{"u32", "I", 1, 4}}},
    {1237, kPost, {{"u32", "I", 1, 4}}},
    {1238, kPost, {{"TMTSatelliteFlag_Api", nullptr, 1, sizeof(TMTSatelliteFlag_Api)}}},
    {1239, kPost, {{"TMTSatelliteFlag_Api", nullptr, 1, sizeof(TMTSatelliteFlag_Api)}}},
    {1244, kPost, {{"TMtH323PxyCfg_Api", "{tagTMtH323PxyCfg=iII[129c][65c]}", 1, sizeof(TMtH323PxyCfg_Api)}}},
    {1245, kPost, {{"TMtH323PxyCfg_Api", "{tagTMtH323PxyCfg=iII[129c][65c]}", 1, sizeof(TMtH323PxyCfg_Api)}}},
    {1246, kPost, {{"TMtMeetingSvrAddr_Api", nullptr, 1, sizeof(TMtMeetingSvrAddr_Api)}}},
    {1247, kPost, {{"TMtMeetingSvrAddr_Api", nullptr, 1, sizeof(TMtMeetingSvrAddr_Api)}}},
    {1321, kPost, {{"TMtDCSSvrAddr_Api", nullptr, 1, sizeof(TMtDCSSvrAddr_Api)}}},
    {1328, kPost, {{"BOOL32", "i", 1, 4}}},
    {1329, kPost, {{"BOOL32", "i", 1, 4}}},
    {1334, kPost, {{"TMTChrmanPollSchemeList_Api", nullptr, 1, sizeof(TMTChrmanPollSchemeList_Api)}}},
    {1335, kPost, {{"TMTChrmanPollSchemeList_Api", nullptr, 1, sizeof(TMTChrmanPollSchemeList_Api)}}},
    {1336, kPost, {{"BOOL32", "i", 1, 4}}},
    {1337, kPost, {{"BOOL32", "i", 1, 4}}},
    {1338, kPost, {{"BOOL32", "i", 1, 4}}},
    {1339, kPost, {{"BOOL32", "i", 1, 4}}},
    {1340, kPost, {{"BOOL32", "i", 1, 4}}},
    {1341, kPost, {{"BOOL32", "i", 1, 4}}},
    {1342, kPost, {{"BOOL32", "i", 1, 4}}},
    {1343, kPost, {{"BOOL32", "i", 1, 4}}},
    {1344, kPost, {{"BOOL32", "i", 1, 4}}},
    {1345, kPost, {{"BOOL32", "i", 1, 4}}},
    {1346, kPost, {{"achEmail", "[50c]", 1, 50}}},
    {1347, kPost, {{"achEmail", "[50c]", 1, 50}}},
    {1514, kPost, {{"u32", "I", 1, 4}}},
    {1515, kPost, {{"TMTSipConnection_Api", nullptr, 1, 4}}},
    {1516, kPost, {{"BOOL32", "i", 1, 4}}},
    {1517, kPost, {{"BOOL32", "i", 1, 4}}},
    {1551, kPost, {{"EmVideoQuality_Api", "i", 1, 4}}},
    {1038, kPost, {{"u32", "I", 1, 4}}},
    {1039, kPost, {{"TMTUpgradeVersionInfoList_Api", nullptr, 1, sizeof(TMTUpgradeVersionInfoList_Api)}}},
    {1041, kPost, {{"TMTUpgradeDownloadInfo_Api", nullptr, 1, sizeof(TMTUpgradeDownloadInfo_Api)}}},
    {1042, kNone, {}},
    {1043, kNone, {}},
    {1504, kPost, {{"BOOL32", "i", 1, 4}}},
    {1507, kPost, {{"TMtSecCertInfo_Api", nullptr, 1, sizeof(TMtSecCertInfo_Api)}}},
    {1510, kPost, {{"TMTSecDynPwdCerRet_Api", nullptr, 1, sizeof(TMTSecDynPwdCerRet_Api)}}},
    {1511, kNone, {}},
    {1518, kPost, {{"BOOL32", "i", 1, 4}}},
    {1519, kPost, {{"BOOL32", "i", 1, 4}}},
    {1520, kPost, {{"TMtCertIDList_Api", nullptr, 1, sizeof(TMtCertIDList_Api)}}},
    {1521, kNone, {}},
    {1537, kPost, {{"EmSecCertType_Api", "i", 1, 4}, {"EmSecErrorCode_Api", "i", 2, 4}}},
    {1553, kPost, {{"BOOL32", "i", 1, 4}, {"EmMtCancelAuth_Api", "i", 2, 4}}},
    {1562, kPost, {{"TGmAndRandomNumTest_Api", "{tagGmAndRandomNumTest_Api=I[9{tagGmTestResult_Api=ii}]i}", 1, 80}}},
    {1563, kPost, {{"TGmAndRandomNumTest_Api", "{tagGmAndRandomNumTest_Api=I[9{tagGmTestResult_Api=ii}]i}", 1, 80}}},
    {1595, kPost, {{"u32", "I", 1, 4}}},
    {1596, kPost, {{"u32", "I", 1, 4}}},
    {1597, kNone, {}},
    {1598, kNone, {}},
    {1599, kPost, {{"u32", "I", 1, 4}}},
    {1602, kNone, {}},
    {4157, kPost, {{"CreateTerFeedbackResult_Api", nullptr, 1, sizeof(CreateTerFeedbackResult_Api)}}},
    {7031, kPost, {{"u32", "I", 1, 4}}},
  };
  return rows;
}

// A payload's bytes: a pattern that differs by event and pointer.
std::vector<uint8_t> Pattern(uint32_t event, int src, size_t size) {
  std::vector<uint8_t> bytes(size);
  // The result lies between 1 and 251, so no pattern byte is ever zero and a part that was filled
  // with zeros cannot pass for payload. For event 1061 and the first pointer the bytes begin
  // (11671 + 37) % 251 + 1 = 163, then 170; for the second pointer they begin with 200, so swapped
  // pointers show as well.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((event * 11 + src * 37 + i * 7) % 251 + 1);
  return bytes;
}

// The set folds repeated numbers together; comparing its size with that of Rows() is what reveals
// a number listed twice.
std::set<uint32_t> Numbers() {
  std::set<uint32_t> out;
  for (const Row& row : Rows()) out.insert(row.event);
  return out;
}

// Adds to the shared fixture a way to the adapter under test and a way to fetch a notification
// that must be the only one of its event. The tests observe their numbers, feed events, drain the
// queues and only then look at the notes.
class CfgEventsTest : public ctrltest::CtrlTest {
 protected:
  // Looked up through the owner at each call, so the tests work on the adapter that the owner
  // itself uses. The mapping test asserts that it is not null.
  CConfigCtrl* Config() const { return Owner()->GetConfigCtrl(); }
  // The one notification of the event since the last ClearNotes (a failure
  // and an empty note otherwise).
  Note Only(uint32_t event) const {
    const std::vector<Note> notes = NotesOf(event);
    // An EXPECT and not an ASSERT: the fatal kind returns without a value, which a function that
    // returns a Note cannot do. The test therefore runs on after the failure, with the empty note
    // or with the first of several.
    EXPECT_EQ(notes.size(), 1u) << event;
    return notes.empty() ? Note{} : notes[0];
  }
};

// Compares what one event yielded with its row. `before` holds the notes taken ahead of the drain
// and `after` those taken behind it. An ASSERT that fails in here leaves this function only, so
// the caller's loop still checks the remaining rows; the trace puts the event number into each
// failure.
void CheckRow(const Row& row, const std::vector<Note>& before, const std::vector<Note>& after,
              const std::vector<uint8_t> payload[3]) {
  SCOPED_TRACE("event " + std::to_string(row.event));
  // Checked for every variant: a note that is already there before the drain was posted while the
  // event was being fed.
  EXPECT_TRUE(before.empty()) << "posted on the delivering thread, not from a queue";
  if (row.variant == kDrop) {
    // `after` was read behind the drain, so a notification that was merely late would be caught
    // here too.
    EXPECT_TRUE(after.empty());
    return;
  }
  // Fatal, because the next line takes the first note.
  ASSERT_EQ(after.size(), 1u);
  const Note& note = after[0];
  // The name is the number in decimal, and it is checked ahead of the kNone branch so that
  // notifications without information are held to it as well.
  EXPECT_EQ(note.name, std::to_string(row.event));
  if (row.variant == kNone) {
    EXPECT_EQ(note.info, nullptr) << "no user information at all, not an empty one";
    return;
  }
  std::vector<std::string> keys;
  for (const Item& item : row.items) keys.push_back(item.key);
  // Comparing whole vectors checks the number of keys and their order in one go; an extra key
  // fails just as a missing one does. It is fatal because the loop below fetches a box for each
  // expected key.
  ASSERT_EQ(ctrltest::CtrlTest::Keys(note), keys);
  for (const Item& item : row.items) {
    SCOPED_TRACE(item.key);
    const mtc::platform::Box box = ctrltest::CtrlTest::BoxOf(note, item.key);
    // The size comes first and is fatal: encoding and bytes say little about a box of the wrong
    // width.
    ASSERT_EQ(box.size(), item.size);
    // The box and the type table must agree on the width, so that code which sizes a value by its
    // key reads exactly what was boxed.
    EXPECT_EQ(mtc::ctrl::TypeSize(item.key), item.size);
    if (item.encoding != nullptr) {
      EXPECT_EQ(box.encoding(), item.encoding);
    } else {
      // The box and the table could agree on a wrong text, so the next line also ties the encoding
      // to the key.
      EXPECT_EQ(box.encoding(), mtc::ctrl::TypeEncoding(item.key));
      // Searching backwards from position 0 can match at the very start only, which makes this a
      // prefix test. For TMTNat_Api the encoding {tagTMTNat_Api=iI} passes because it begins with
      // {tagTMTNat_Api=.
      EXPECT_EQ(box.encoding().rfind(std::string("{tag") + item.key + "=", 0), 0u) << box.encoding();
    }
    const std::vector<uint8_t>& src = payload[item.src];
    // The slot chosen by item.src shows that each key got the value of its own pointer, which
    // matters for the two rows with two items.
    EXPECT_EQ(BytesOf(box), std::vector<uint8_t>(src.begin(), src.begin() + static_cast<long>(item.size)));
  }
}

TEST_F(CfgEventsTest, EveryEventYieldsItsNotificationWithItsKeysEncodingsAndBytes) {
  // All numbers are observed before the first event is fed: a post to a number that nobody
  // observes would leave no note, and a kPost row would fail for the wrong reason.
  for (const Row& row : Rows()) Observe({row.event});
  for (const Row& row : Rows()) {
    std::vector<uint8_t> payload[3];
    // Each slot is filled to exactly the item's size, so no payload is short. A row without a
    // second item leaves slot 2 empty, and an empty row leaves both empty.
    for (const Item& item : row.items) payload[item.src] = Pattern(row.event, item.src, item.size);
    // Clears the notes of the row before, so that the counts in CheckRow belong to this event
    // alone.
    ClearNotes();
    ctrltest::FeedBytes(row.event, payload[1], payload[2]);
    // Must be read between the feed and the drain; it is the only moment at which a post from the
    // delivering thread can be told from one that came through a queue.
    const std::vector<Note> before = NotesOf(row.event);
    (void)Drain();
    CheckRow(row, before, NotesOf(row.event), payload);
  }
  // Every payload was delivered whole: nothing was short, nothing printed as
  // not processed.
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
  // This is what separates a kDrop row from a number nobody maps: both post nothing, but the
  // unmapped one is printed.
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// The 202 numbers, each once, and no other adapter maps any of them.
TEST_F(CfgEventsTest, TheAdapterMapsItsNumbersAndNoOtherAdapterDoes) {
  const std::set<uint32_t> mine = Numbers();
  // The two size checks work together. A row added by mistake makes 203 rows and fails here; a row
  // that replaced another with a repeated number keeps 202 rows but leaves 201 in the set, and
  // fails on the next line.
  ASSERT_EQ(Rows().size(), 202u) << "a number is listed twice";
  ASSERT_EQ(mine.size(), 202u);
  ASSERT_NE(Config(), nullptr);
  const std::vector<uint32_t> mapped = Config()->MsgHandlerNumbers();
  // Compared as sets, because the order in which the adapter reports its numbers does not matter.
  // A number missing on either side fails.
  EXPECT_EQ(std::set<uint32_t>(mapped.begin(), mapped.end()), mine);
  // The plain count is checked as well, since turning the reported list into a set would hide a
  // repeated number.
  EXPECT_EQ(Config()->MsgHandlerCount(), 202u);
  // Counts how often the loop meets the adapter itself. Without it, an adapter absent from the
  // owner's list would go unnoticed, because the loop would just find no clash.
  size_t adapters = 0;
  for (CMtApiMsgHandler* h : Owner()->Handlers()) {
    // Compared by identity, and skipped because it does map these numbers.
    if (h == Config()) {
      ++adapters;
      continue;
    }
    // Not fatal, so one run names every number that clashes and not just the first.
    for (uint32_t n : mine) EXPECT_FALSE(h->HasMsgHandler(n)) << n << " is mapped by another adapter too";
  }
  EXPECT_EQ(adapters, 1u) << "the configuration adapter is in the owner's list once";
  // Every handler takes its event, the accepted ones too.
  for (const Row& row : Rows()) {
    std::vector<uint8_t> payload[3];
    for (const Item& item : row.items) payload[item.src] = Pattern(row.event, item.src, item.size);
    // The event is built by hand and given straight to HandleMsg, since its return value cannot be
    // seen when the event goes through the callback. The event holds pointers into the payload
    // vectors, which live until the end of the loop body. An empty slot gives length 0.
    const MtApiEvent ev{row.event, payload[1].data(), payload[2].data(), uint32_t(payload[1].size()),
                        uint32_t(payload[2].size()), 1};
    // 1 means taken. The kDrop rows are held to it too, although they post nothing.
    EXPECT_EQ(Config()->HandleMsg(ev), 1u) << row.event;
  }
  (void)Drain();
}

// The numbers next to the adapter's that the same API objects post are taken
// by no adapter: the data share's own set notifications of the manual
// addresses, the data-conference server and the bandwidth test, and the
// other answers of the entity, common and diagnose objects.
TEST_F(CfgEventsTest, NeighbouringNumbersAreNotTaken) {
  // Several of these lie in gaps between mapped numbers, such as 1040 between 1039 and 1041, where
  // a mapping by range or a number wrong by one would show.
  const uint32_t numbers[] = {1040, 1052, 1071, 1074, 1078, 1082, 1086, 1090, 1320, 1505, 1506, 1508, 1522, 1523, 7032};
  // Observed like mapped numbers, so that the empty result below means nothing was posted and not
  // that nobody was listening.
  for (uint32_t n : numbers) Observe({n});
  for (uint32_t n : numbers) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(Config()->HasMsgHandler(n));
    // Asks all adapters, the configuration adapter among them, so a number taken over by another
    // one fails here as well.
    for (CMtApiMsgHandler* h : Owner()->Handlers()) EXPECT_FALSE(h->HasMsgHandler(n));
    // The content is of no interest, as no handler should read it; it only makes the event look
    // like an ordinary one with data.
    const std::vector<uint8_t> p = Pattern(n, 1, 64);
    ctrltest::FeedBytes(n, p);
    (void)Drain();
    EXPECT_TRUE(NotesOf(n).empty());
    // The text is made for this number, so prints for the numbers before it do not count. Exactly
    // one also proves that the event reached the dispatch and was not simply lost on the way,
    // which the empty notes alone would not tell.
    EXPECT_EQ(print_.Count(ctrltest::NotProcessed(n)), 1u);
  }
}

// The output volume: the soft flag comes second and is not delivered.
TEST_F(CfgEventsTest, OutputVolumeDeliversTheVolumeAlone) {
  Observe({1117});
  // 60 and 1 differ, so delivering the flag in place of the volume would fail. The table's test
  // feeds this event without a second value, so this test is the one that shows a second value
  // being left out.
  const uint32_t volume = 60;
  const BOOL32 soft = 1;
  Feed(1117, volume, soft);
  (void)Drain();
  const Note note = Only(1117);
  EXPECT_EQ(Keys(note), (std::vector<std::string>{"u32"}));
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 60u);
}

// The main-video priority list: the first entry alone; an empty list gives a
// zero entry.
TEST_F(CfgEventsTest, PriorityListDeliversItsFirstEntryOnly) {
  Observe({1125, 1126});
  // Everything is zero, the entry count included. The notification is still expected, with the
  // zero first entry in it: the count does not decide whether something is posted.
  TMTMainVideoPriorCfg_Api empty{};
  Feed(1125, empty);
  (void)Drain();
  {
    const Note note = Only(1125);
    EXPECT_EQ(Keys(note), (std::vector<std::string>{"TVidPriorParam_Api"}));
    const mtc::platform::Box box = BoxOf(note, "TVidPriorParam_Api");
    // Two signed 32-bit values, the format and the resolution of one entry, and no trace of the
    // list around it.
    EXPECT_EQ(box.encoding(), "{tagTVidPriorParam_Api=ii}");
    EXPECT_EQ(BytesOf(box), std::vector<uint8_t>(sizeof(TVidPriorParam_Api), 0));
  }
  TMTMainVideoPriorCfg_Api list{};
  for (int i = 0; i < 3; ++i) {
    // The entries become (4, 10), (5, 11) and (6, 12), all different, so that boxing the last
    // entry or a mixture of two would be noticed. The casts through decltype turn the integers
    // into the field's own type without naming it.
    list.atVideoPriorParam[i].emVideoFormat = static_cast<decltype(list.atVideoPriorParam[i].emVideoFormat)>(i + 4);
    list.atVideoPriorParam[i].emVideoRes = static_cast<decltype(list.atVideoPriorParam[i].emVideoRes)>(i + 10);
  }
  list.byVideoPriorParamNum = 3;
  ClearNotes();
  Feed(1126, list);
  (void)Drain();
  const auto first = ValueOf<TVidPriorParam_Api>(Only(1126), "TVidPriorParam_Api");
  // The whole record is compared as bytes, so both fields are covered at once.
  EXPECT_EQ(BytesOf(first), BytesOf(list.atVideoPriorParam[0]));
  // The list that is fed is longer than the entry that is boxed; the surplus must not be reported
  // as a payload of the wrong length.
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
}

// The e-mail address arrives as its 50 bytes, as they are: also when the
// data share cut it inside a character (no text could be made of it), and
// an empty address as 50 zero bytes.
TEST_F(CfgEventsTest, EmailArrivesAsItsBytesAlsoWhenCutInsideACharacter) {
  Observe({1346, 1347});
  char cut[51] = {};
  // 48 letters and the two lead bytes make up the 50 bytes that are boxed. The 51st is the
  // terminator: it is fed with the rest but must not turn up in the box.
  std::memset(cut, 'a', 48);
  cut[48] = static_cast<char>(0xC3);  // "é" is C3 A9: the first byte only
  cut[49] = static_cast<char>(0xE2);  // and the first of a three-byte character
  FeedRaw(1346, cut, sizeof cut);
  char empty[51] = {};
  FeedRaw(1347, empty, sizeof empty);
  (void)Drain();
  {
    const Note note = Only(1346);
    EXPECT_EQ(Keys(note), (std::vector<std::string>{"achEmail"}));
    const mtc::platform::Box box = BoxOf(note, "achEmail");
    EXPECT_EQ(box.encoding(), "[50c]");
    // The conversion from char to uint8_t keeps the bit pattern also where char is signed: 0xC3 is
    // then -61 and becomes 195 again.
    EXPECT_EQ(BytesOf(box), std::vector<uint8_t>(cut, cut + 50));
  }
  const mtc::platform::Box none = BoxOf(Only(1347), "achEmail");
  // The empty address is still a full box of 50 bytes; its length is not taken from the text.
  EXPECT_EQ(BytesOf(none), std::vector<uint8_t>(50, 0));
  // A full address of the remote share's 50-byte buffer (no terminator).
  char full[50];
  std::memset(full, 'b', sizeof full);
  // Needed here because 1347 has already posted once above, and Only accepts a single note.
  ClearNotes();
  // 50 bytes this time, not 51: a payload without room for a terminator counts as whole, as the
  // absence of the short-payload print below confirms.
  FeedRaw(1347, full, sizeof full);
  (void)Drain();
  EXPECT_EQ(BytesOf(BoxOf(Only(1347), "achEmail")), std::vector<uint8_t>(full, full + 50));
  EXPECT_EQ(print_.CountContaining("the rest reads as zero"), 0u);
}

// The two-value events: both values, signed, the first datum's first.
TEST_F(CfgEventsTest, TwoValueEventsCarryBothValues) {
  Observe({1537, 1553});
  // Two different values, so exchanged keys would be noticed.
  const int32_t type = 2, result = 15;
  Feed(1537, type, result);
  // The second value is 0 on purpose: its key must be present all the same, as the key check below
  // demands.
  const int32_t local = 1, cancel = 0;
  Feed(1553, local, cancel);
  (void)Drain();
  const Note cert = Only(1537);
  EXPECT_EQ(Keys(cert), (std::vector<std::string>{"EmSecCertType_Api", "EmSecErrorCode_Api"}));
  EXPECT_EQ(ValueOf<int32_t>(cert, "EmSecCertType_Api"), 2);
  EXPECT_EQ(ValueOf<int32_t>(cert, "EmSecErrorCode_Api"), 15);
  // "i" is the signed encoding; "I" would make a reader take the same four bytes as unsigned.
  EXPECT_EQ(BoxOf(cert, "EmSecErrorCode_Api").encoding(), "i");
  const Note auth = Only(1553);
  EXPECT_EQ(Keys(auth), (std::vector<std::string>{"BOOL32", "EmMtCancelAuth_Api"}));
  EXPECT_EQ(ValueOf<int32_t>(auth, "BOOL32"), 1);
  EXPECT_EQ(ValueOf<int32_t>(auth, "EmMtCancelAuth_Api"), 0);
}

// The empty events post without user information, whatever the API passes.
TEST_F(CfgEventsTest, EmptyEventsHaveNoUserInformation) {
  // The kNone rows of the table, each fed here with no data at all.
  const uint32_t events[] = {1042, 1043, 1511, 1521, 1597, 1598, 1602};
  for (uint32_t n : events) Observe({n});
  for (uint32_t n : events) FeedRaw(n);
  // A payload that the event does not need: it must neither appear in the notification nor keep it
  // from being posted.
  const uint32_t junk = 7;
  Feed(1042, junk);
  (void)Drain();
  // One from the round without data and one from the feed with junk.
  EXPECT_EQ(NotesOf(1042).size(), 2u);
  for (uint32_t n : events) {
    // Looks at what each notification holds; that every one of these events posts exactly once is
    // held by the table's test.
    for (const Note& note : NotesOf(n)) {
      EXPECT_EQ(note.name, std::to_string(n));
      EXPECT_EQ(note.info, nullptr) << n;
    }
  }
}

// An accepted event is taken (1) and posts nothing.
TEST_F(CfgEventsTest, AcceptedEventsPostNothing) {
  // The kDrop rows of the table. They are observed so that an unexpected post would leave a note.
  const uint32_t accepted[] = {1069, 1121, 1122, 1157, 1158, 1159, 1160, 1169, 1170, 1177, 1178};
  for (uint32_t n : accepted) Observe({n});
  for (uint32_t n : accepted) {
    const uint32_t v = 1;
    // A first payload of four bytes and no second one, with lengths to match.
    const MtApiEvent ev{n, &v, nullptr, sizeof v, 0, 1};
    EXPECT_EQ(Config()->HandleMsg(ev), 1u) << n;
    // The same event again, now by way of the callback, where a print would appear if no handler
    // took it.
    FeedRaw(n, &v, sizeof v);
  }
  (void)Drain();
  for (uint32_t n : accepted) EXPECT_TRUE(NotesOf(n).empty()) << n;
  // Silence alone would also fit an unmapped number; no such print means that these events were
  // accepted.
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// The records declared with another tag than their name, as the desktop's
// models decode them, and some plain ones.
TEST_F(CfgEventsTest, RecordsCarryTheEncodingsOfTheirDeclarations) {
  // TypeEncoding gives a C string, so the text must be compared with STREQ; EXPECT_EQ on two C
  // strings would compare addresses. The encoding reads as one signed and two unsigned integers,
  // then arrays of 129 and 65 characters. Its tag lacks the "_Api" of the key, which is why the
  // table spells it out.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMtH323PxyCfg_Api"), "{tagTMtH323PxyCfg=iII[129c][65c]}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TGmAndRandomNumTest_Api"),
               "{tagGmAndRandomNumTest_Api=I[9{tagGmTestResult_Api=ii}]i}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTNat_Api"), "{tagTMTNat_Api=iI}");
  // A record of one field keeps its braces and tag and is not reduced to the bare "I" of a scalar.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTSipConnection_Api"), "{tagTMTSipConnection_Api=I}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("EmVideoQuality_Api"), "i");
  // This key names a character array and not a record, and the type table answers for it in the
  // same way.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("achEmail"), "[50c]");
  // 4 for the count, 9 pairs of 8 bytes each and 4 for the result: 4 + 72 + 4 = 80.
  EXPECT_EQ(mtc::ctrl::TypeSize("TGmAndRandomNumTest_Api"), 80u);
  EXPECT_EQ(mtc::ctrl::TypeSize("TMutiTServiceDefInfo_Api"), sizeof(TMutiTServiceDefInfo_Api));
  // A literal and not sizeof, so a change to the record's layout fails here even if the table
  // follows it. The stack test further down relies on this record being larger than 32 KB, that is
  // 32768 bytes.
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTUpgradeVersionInfoList_Api"), 42088u);
}

// The SIP transport: a scalar on the set notification, the one-field record
// on the get answer, the same value in both.
TEST_F(CfgEventsTest, SipConnectionIsAScalarAndARecord) {
  Observe({1514, 1515});
  const uint32_t tls = 2;
  // The same four bytes go to both events; only the key and the encoding of the result may differ.
  Feed(1514, tls);
  Feed(1515, tls);
  (void)Drain();
  EXPECT_EQ(ValueOf<uint32_t>(Only(1514), "u32"), 2u);
  const mtc::platform::Box rec = BoxOf(Only(1515), "TMTSipConnection_Api");
  EXPECT_EQ(rec.encoding(), "{tagTMTSipConnection_Api=I}");
  uint32_t v = 0;
  // The one-field record must be readable into a plain integer. v starts at 0, so a read that
  // reported success but left it alone would fail on the next line.
  EXPECT_TRUE(rec.get(&v));
  EXPECT_EQ(v, 2u);
}

// A successful terminal feedback: its error code is 0.
TEST_F(CfgEventsTest, TerminalFeedbackAnswer) {
  Observe({4157});
  // Starts as all zero, so the error code checked below is 0 because the record says so, and
  // bSuccess is the one field that carries information.
  CreateTerFeedbackResult_Api ok{};
  ok.bSuccess = 1;
  Feed(4157, ok);
  (void)Drain();
  const auto got = ValueOf<CreateTerFeedbackResult_Api>(Only(4157), "CreateTerFeedbackResult_Api");
  EXPECT_EQ(got.bSuccess, 1);
  EXPECT_EQ(got.dwErrorCode, 0u);
}

// The program's static thread-local block: a new thread's stack holds it
// besides the frames.
size_t StaticTlsSize() {
  size_t tls = 0;
  // Visits each loaded object, shared libraries included, and adds up their thread-local segments.
  // The lambda captures nothing, as it has to convert to a plain function pointer; the sum
  // therefore travels through the void pointer.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          // p_memsz and not p_filesz: the zero-initialised thread-local variables take room in
          // each thread but none in the file. Objects with segments of 100 and 4000 bytes give
          // 4100.
          if (info->dlpi_phdr[i].p_type == PT_TLS) *static_cast<size_t*>(out) += info->dlpi_phdr[i].p_memsz;
        }
        // 0 tells dl_iterate_phdr to go on; any other value would end the walk at the first
        // object.
        return 0;
      },
      &tls);
  return tls;
}

// The largest records (the upgrade versions, the default service
// information) are boxed from the API's buffer, whole or short, never
// copied onto the delivering thread's stack: 32 KB of stack deliver them.
TEST_F(CfgEventsTest, TheLargestRecordsNeedNoStackOfTheirSize) {
  Observe({1039, 1234});
  const std::vector<uint8_t> versions = Pattern(1039, 1, sizeof(TMTUpgradeVersionInfoList_Api));
  const std::vector<uint8_t> services = Pattern(1234, 1, sizeof(TMutiTServiceDefInfo_Api));
  // 100 bytes of a much longer record, for the path that has to fill up the missing part.
  const std::vector<uint8_t> shortServices(services.begin(), services.begin() + 100);
  // The premise of the test: if the record fitted into 32 KB, a copy on the stack could go
  // unnoticed. With 42088 bytes against 32768 it cannot fit.
  ASSERT_GT(versions.size(), 32u * 1024);
  // The thread-local block is added so that 32 KB remain for the frames. Only the feeding runs on
  // this small stack; the payloads are prepared before it, in heap vectors, and the draining and
  // comparing follow on the test's own thread.
  zurtest::RunOnTaskStack(StaticTlsSize() + 32 * 1024, [&] {
    ctrltest::FeedBytes(1039, versions);
    ctrltest::FeedBytes(1234, services);
    ctrltest::FeedBytes(1234, shortServices);
  });
  (void)Drain();
  EXPECT_EQ(BytesOf(BoxOf(Only(1039), "TMTUpgradeVersionInfoList_Api")), versions);
  const std::vector<Note> notes = NotesOf(1234);
  // Fatal, because both entries of got are indexed below.
  ASSERT_EQ(notes.size(), 2u);
  std::vector<std::vector<uint8_t>> got;
  for (const Note& note : notes) got.push_back(BytesOf(BoxOf(note, "TMutiTServiceDefInfo_Api")));
  std::vector<uint8_t> padded = shortServices;
  // The expected short record: its 100 bytes, then zeros up to the full size. As the pattern holds
  // no zero, the border between data and filling is exact.
  padded.resize(services.size(), 0);
  // Two new queues: either order.
  EXPECT_TRUE((got[0] == services && got[1] == padded) || (got[0] == padded && got[1] == services));
  // The short one is noted once, as a warning.
  EXPECT_EQ(print_.CountContaining("event 1234: payload 1 has 100 bytes"), 1u);
}

}  // namespace cfgev_events_test
