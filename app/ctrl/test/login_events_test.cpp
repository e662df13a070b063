// The events of the sign-in adapters (CLoginCtrl, CServiceCfgCtrl,
// CCommonCtrl) fed through the owner's callback as the client API delivers
// them: one notification per event, named by its number, with its keys in
// payload order, their encodings and the delivered bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"

namespace login_events_test {

using ctrltest::BytesOf;

// One boxed entry: key, encoding, bytes.
struct LoginItem {
  // Looked up in the notification by this exact text; the order of the items in a row is also the
  // order of keys the test demands.
  std::string key;
  // Compared as text with the box's own encoding, so two records of equal size and bytes but
  // different field types still differ.
  std::string encoding;
  std::vector<uint8_t> bytes;
};

// One event as the API delivers it and what its notification must carry
// (hasInfo false: posted without user information).
struct LoginRow {
  // Shown with a failure to tell which row it belongs to; nothing is compared with it.
  std::string what;
  uint32_t event;
  // Raw bytes of the two callback arguments. An empty vector stands for an argument the row does
  // not pass, as for 1404, which has one record.
  std::vector<uint8_t> data1;
  std::vector<uint8_t> data2;
  // Kept apart from an empty item list: false demands a null info pointer and skips the key
  // checks, while true demands an info object whose keys equal the items.
  bool hasInfo;
  std::vector<LoginItem> items;
};

constexpr char kErrcodeEnc[] = "{tagTMtApsLoginErrcode_Api=iII}";
constexpr char kPlatformEnc[] = "{tagTPlatformInfo_Api=[33c]Iii}";
constexpr char kNmsEnc[] = "{tagTNMSLogInResult_Api=iI}";
constexpr char kRestEnc[] = "{tagTRestErrorInfo_Api=[257c]iIII[4I]}";
constexpr char kPushEnc[] = "{tagTMTPushSrvResult_Api=iI}";
// A count, then 32 nested address records; the full capacity is part of the type, however many
// entries are in use.
constexpr char kAddrsEnc[] = "{tagTServerAddrs_Api=I[32{tagTServerAddr_Api=i[129c]II[65c]}]}";
constexpr char kKeepAliveEnc[] = "{tagTSrvKeepLiveInfo_Api=[65c]II}";

// Builds the records and turns them into byte vectors inside the rows, so nothing in the returned
// table points back at the locals. Fields that are not set below are zero.
std::vector<LoginRow> LoginRows() {
  TMtApsLoginErrcode_Api ok{};
  ok.bIsSucess = 1;
  ok.dwHttpErrcode = 200;
  TPlatformInfo_Api platform{};
  std::strcpy(platform.achVersion, "5.1.0");
  platform.dwIp = 0x0100007F;
  platform.emProtocol = 1;
  platform.dwResourceType = 5;
  // The success flag stays 0 from the initialiser; the two error codes are what set this record
  // apart from a blank one.
  TMtApsLoginErrcode_Api refused{};
  refused.dwHttpErrcode = 401;
  refused.dwApsErrcode = 30007;
  const TPlatformInfo_Api noPlatform{};

  TNMSLogInResult_Api nms{};
  nms.bLoginOk = 0;
  nms.emReason = 3;

  TRestErrorInfo_Api rest{};
  std::strcpy(rest.achErrorinfo, "platform login done");
  rest.emApitype = 1;
  rest.dwErrorid = 1000;
  rest.dwNackeventid = 77;
  rest.dwParamsNum = 2;
  rest.Params[0] = 11;
  rest.Params[1] = 12;
  const std::string token = "the-account-token";
  // The extra 1 takes the terminating zero along: the 17 characters of the token become 18 bytes.
  const std::vector<uint8_t> tokenText(token.c_str(), token.c_str() + token.size() + 1);

  TMTPushSrvResult_Api pushIn{};
  pushIn.bSuccess = 1;
  TMTPushSrvResult_Api pushOut{};
  pushOut.dwErrorcode = 42;

  const auto addrs = mtapitesting::Zeroed<TServerAddrs_Api>();
  // Two entries are in use, yet the row expects the bytes of the complete list, so an adapter that
  // copied just the counted entries would fail.
  addrs->dwServerAddrNum = 2;
  addrs->atServerAddr[0].emType = 2;
  std::strcpy(addrs->atServerAddr[0].achDomain, "sus.example");
  addrs->atServerAddr[0].dwPort = 1000;
  addrs->atServerAddr[1].emType = 3;
  addrs->atServerAddr[1].dwIpv4 = 0x0A000001;
  std::strcpy(addrs->atServerAddr[1].achIpv6, "fe80::1");
  addrs->atServerAddr[31].dwPort = 0xFFFF;  // the list's last place travels too

  // The flags are four-byte signed integers to match the encoding "i"; a C++ bool would deliver a
  // single byte.
  const int32_t started = 1;
  const int32_t failed = 0;
  TSrvKeepLiveInfo_Api keep{};
  std::strcpy(keep.achSysalias, "rest");
  keep.dwMtaid = 8585217;
  keep.dwTime = 15;
  const uint32_t appId = 8585217;

  return {
      {"APS login succeeded: both records", 1379, BytesOf(ok), BytesOf(platform), true,
       {{"TMtApsLoginErrcode_Api", kErrcodeEnc, BytesOf(ok)}, {"TPlatformInfo_Api", kPlatformEnc, BytesOf(platform)}}},
      {"APS login refused: both keys, the platform record all zero", 1379, BytesOf(refused), BytesOf(noPlatform),
       true,
       {{"TMtApsLoginErrcode_Api", kErrcodeEnc, BytesOf(refused)},
        {"TPlatformInfo_Api", kPlatformEnc, BytesOf(noPlatform)}}},
      {"network-management login", 1404, BytesOf(nms), {}, true, {{"TNMSLogInResult_Api", kNmsEnc, BytesOf(nms)}}},
      {"platform login: the text passed second is not forwarded", 1406, BytesOf(rest), tokenText, true,
       {{"TRestErrorInfo_Api", kRestEnc, BytesOf(rest)}}},
      {"push-server login", 4148, BytesOf(pushIn), {}, true, {{"TMTPushSrvResult_Api", kPushEnc, BytesOf(pushIn)}}},
      {"push-server logout", 4149, BytesOf(pushOut), {}, true,
       {{"TMTPushSrvResult_Api", kPushEnc, BytesOf(pushOut)}}},
      {"server addresses changed: the whole list", 1698, BytesOf(*addrs), {}, true,
       {{"TServerAddrs_Api", kAddrsEnc, BytesOf(*addrs)}}},
      {"module started: result and keep-alive record", 1175, BytesOf(started), BytesOf(keep), true,
       {{"BOOL32", "i", BytesOf(started)}, {"TSrvKeepLiveInfo_Api", kKeepAliveEnc, BytesOf(keep)}}},
      {"module not started", 1175, BytesOf(failed), BytesOf(keep), true,
       {{"BOOL32", "i", BytesOf(failed)}, {"TSrvKeepLiveInfo_Api", kKeepAliveEnc, BytesOf(keep)}}},
      {"module stopped: two scalars", 1176, BytesOf(started), BytesOf(appId), true,
       {{"BOOL32", "i", BytesOf(started)}, {"u32", "I", BytesOf(appId)}}},
      {"data store re-initialised: no user information", 1454, {}, {}, false, {}},
  };
}

class LoginEventsTest : public ctrltest::CtrlTest {};

// Runs each row through the owner with the same steps: clear, feed, drain, compare. The failed
// checks marked ASSERT end the whole test, so later rows are then not run.
TEST_F(LoginEventsTest, EveryEventPostsItsNotificationWithKeysEncodingsAndBytes) {
  Observe({1379, 1404, 1406, 4148, 4149, 1698, 1175, 1176, 1454});
  for (const LoginRow& row : LoginRows()) {
    SCOPED_TRACE(row.what);
    // Without this the notes of earlier rows would still be there and the count of one below would
    // fail from the second row on.
    ClearNotes();
    ctrltest::FeedBytes(row.event, row.data1, row.data2);
    EXPECT_TRUE(Notes().empty()) << "posted from a queue, not on the delivering thread";
    // The notification appears when the queue is run, so the notes must be read after this and not
    // before.
    EXPECT_GE(Drain(), 1u);
    const std::vector<ctrltest::Note> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, std::to_string(row.event));
    if (!row.hasInfo) {
      EXPECT_EQ(notes[0].info, nullptr) << "no user information";
      continue;
    }
    ASSERT_NE(notes[0].info, nullptr);
    std::vector<std::string> keys;
    for (const LoginItem& item : row.items) keys.push_back(item.key);
    // Comparing the whole list finds a key too many as well as one left out or in the wrong place.
    EXPECT_EQ(Keys(notes[0]), keys) << "exactly these keys, in payload order";
    for (const LoginItem& item : row.items) {
      SCOPED_TRACE(item.key);
      const mtc::platform::Box box = BoxOf(notes[0], item.key);
      EXPECT_EQ(box.encoding(), item.encoding);
      // Size comes first, so a record of the wrong length is reported as two numbers and not as
      // two long byte dumps.
      ASSERT_EQ(box.size(), item.bytes.size());
      EXPECT_EQ(BytesOf(box), item.bytes);
    }
  }
  // A number without a handler prints this text, as 1407 does in the last test here.
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// The records are copied while the call lasts: the API's buffers may change
// or go as soon as the callback returns.
TEST_F(LoginEventsTest, TheNotificationHoldsACopyOfTheDeliveredRecords) {
  Observe({1175});
  int32_t result = 1;
  TSrvKeepLiveInfo_Api keep{};
  std::strcpy(keep.achSysalias, "agent");
  Feed(1175, result, keep);
  // Both arguments are overwritten after the feed and before the drain. A notification that kept
  // pointers would now show 0 and 0xEE bytes in place of 1 and "agent"; draining first would hide
  // that.
  result = 0;
  std::memset(&keep, 0xEE, sizeof keep);
  Drain();
  ASSERT_EQ(NotesOf(1175).size(), 1u);
  EXPECT_EQ(ValueOf<int32_t>(NotesOf(1175)[0], "BOOL32"), 1);
  EXPECT_STREQ(ValueOf<TSrvKeepLiveInfo_Api>(NotesOf(1175)[0], "TSrvKeepLiveInfo_Api").achSysalias, "agent");
}

// The maps: the login adapter's six numbers, the service adapter's three,
// none for the common adapter, so that the system hint 1407 reaches no
// adapter and is printed as not processed.
TEST_F(LoginEventsTest, TheAdaptersMapTheirNumbersAndTheSystemHintIsNotProcessed) {
  CLoginCtrl* login = Owner()->GetLoginCtrl();
  CServiceCfgCtrl* service = Owner()->GetServiceCfgCtrl();
  CCommonCtrl* common = Owner()->GetCommonCtrl();
  // The pointers are used directly below, so a null one has to end the test here.
  ASSERT_NE(login, nullptr);
  ASSERT_NE(service, nullptr);
  ASSERT_NE(common, nullptr);
  // The count together with the six lookups fixes the map exactly: with six distinct numbers found
  // and a size of six, there is no room for a seventh.
  EXPECT_EQ(login->MsgHandlerCount(), 6u);
  for (uint32_t event : {1379u, 1404u, 1406u, 4148u, 4149u, 1698u}) EXPECT_TRUE(login->HasMsgHandler(event)) << event;
  EXPECT_EQ(service->MsgHandlerCount(), 3u);
  for (uint32_t event : {1175u, 1176u, 1454u}) EXPECT_TRUE(service->HasMsgHandler(event)) << event;
  EXPECT_EQ(common->MsgHandlerCount(), 0u);

  // Observed although nothing should come: without it, an empty result would prove nothing about
  // whether a notification was posted.
  Observe({1407});
  const uint32_t hint = 5;
  Feed(1407, hint);
  Drain();
  EXPECT_TRUE(NotesOf(1407).empty());
  EXPECT_EQ(print_.Count(" the eventid = 1407 is not processed \n"), 1u);
}

}  // namespace login_events_test
