// The contact manager on the whole stack, through the adapter owner only:
// the owner starts the stack, the client API with its packages (the
// contact manager among them) and session 1; the road's modules start, the
// login at the address server registers at the RTC server and the platform
// sign-in runs through the meeting and login adapters. Then the
// organization, remote-contact, configuration, call-information and
// call-history adapters' requests, as the desktop's models make them, and
// what comes back read as the notifications the adapters post. The local
// address book has no adapter: its requests go through the session's
// local-contact object, and the events no adapter maps (address book, call
// records) are read on a tap in front of the owner's callback, which still
// gets every event. Behind them the real terminal service with its REST and
// record bridges, the REST service with the fake web API's organization and
// account routes, the record component with its files under the base, and
// for the call the RTC service, the media bridge and the fake RTC server
// with the second media peer. The component log keeps no password and no
// ERROR line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcontacts.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cm.h"
#include "mtapitesting/api_events.h"
#include "mtc/ctrl/callhistoryctrl.h"
#include "mtc/ctrl/callinfoctrl.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "owner_road.h"

namespace cm_road {
namespace {

using mtstacktest::ApiEvent;
using mtstacktest::ApiNote;
using mtstacktest::PositionsOf;
using mtstacktest::RestError;
using mtstacktest::SignInToPlatformApi;
using mtstacktest::kApiSession;
using mtstacktest::SetText;
using mtstacktest::Text;
using mtstacktest::WholeStack;
using mtstacktest::WholeStackOptions;

// The download of 20,000 users: its parse and 200 pages through the
// bridge, the gateway, the package and the adapter's queue.
constexpr std::chrono::milliseconds kOrgDownloadWait = std::chrono::seconds(120);
constexpr uint32_t kRestOk = mtstacktest::kRestSuccess;
constexpr uint16_t kCallRate = 1024;

// The password the road changes the account's to.
constexpr char kNewPwd[] = "Cm-road-new-pwd-5151";

// The address book's group and contact of the road.
constexpr char kGroupName[] = "Cm road group";
constexpr char kContactName[] = "Cm road meeting room";
// A call record's serial number that no record has.
constexpr uint32_t kUnknownSerial = 987654;

// The call-record and address-book events of the package (no adapter maps
// them).
constexpr uint32_t kEvRecordInsertNtf = 6031;
constexpr uint32_t kEvRecordPage = 6034;
constexpr uint32_t kEvRecordPageEnd = 6035;
constexpr uint32_t kEvAddGroupRsp = 6038;
constexpr uint32_t kEvAddGroupNtf = 6039;
constexpr uint32_t kEvAddRosterRsp = 6044;
constexpr uint32_t kEvAddRosterNtf = 6045;
constexpr uint32_t kEvAddrBookInitEnd = 6063;
constexpr uint32_t kEvRecordDelRsp = 6066;
// EmMtRecordErr: no record matched.
constexpr uint32_t kRecordNoMatch = 2;

// ---- the tap in front of the owner's callback --------------------------------

// The numbers some adapter maps (read once, before the tap is set).
std::set<uint32_t>& Mapped() {
  static std::set<uint32_t> numbers;
  return numbers;
}

// Records the package's events that no adapter maps (the owner reports them
// as not processed), then hands every event to the owner, as the package
// would have.
uint32_t RoadTap(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t session) {
  if (Mapped().count(eventId) == 0) (void)mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, session);
  return CMtEntityCtrl::ApiMsgCallBack(eventId, p1, p2, len1, len2, session);
}

// Sets the tap as the contact-manager package's callback (the package took
// the owner's at its start).
void TapContactManager() {
  Mapped().clear();
  for (const CMtApiMsgHandler* handler : MtEntityPtr()->Handlers()) {
    for (const uint32_t n : handler->MsgHandlerNumbers()) Mapped().insert(n);
  }
  mtapitesting::ClearApiEvents();
  ASSERT_EQ(ZrtMt_CMSetNotifyCallback(&RoadTap), 0u);
}

// ---- small readers -------------------------------------------------------------

// The text of a file, "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- the road's steps ----------------------------------------------------------

// The platform sign-in as the desktop runs it through the owner: the road's
// modules, the address server's login with the RTC registration it brings,
// the account token through the meeting adapter (its answer seen on the
// bus: no adapter maps the token's event) and the platform login through
// the login adapter ("1406", error id 1000). Failures are fatal.
void SignInThroughOwner(WholeStack& stack) {
  stack.LogInThroughOwner();
  if (::testing::Test::HasFatalFailure()) return;
  mtbustest::FakePeer& watch = stack.Watch();
  watch.Subscribe({ev::Ev_MT_RestGetPlatformAccountToken_Rsp});
  stack.Bus().RunUntilIdle();
  ASSERT_EQ(MtEntityPtr()->GetMeetingCtrl()->RestGetPlatformAccountTokenReq(stack.Web().Host().c_str()), 0u);
  const mtbustest::Expectation token = watch.Await(ev::Ev_MT_RestGetPlatformAccountToken_Rsp, mtstacktest::kWait);
  ASSERT_TRUE(token.Found()) << "no account token";
  ASSERT_EQ(WholeStack::RestErrorId(token), kRestOk);

  SignInToPlatformApi(stack);
}

// No log under the base (the component log among them) holds any of the
// forms of `secrets` (as they are, in capitals, as MD5); the component log
// holds neither the run's inner password nor the account's, and no ERROR
// line.
void ExpectNoSecretsInLogs(const WholeStack& stack, const std::vector<std::string>& secrets) {
  ASSERT_FALSE(stack.ComponentLog().empty());
  const std::string logDir = stack.Base() + "/log/";
  size_t logs = 0;
  for (const auto& [path, text] : stack.BaseFiles()) {
    if (path.rfind(logDir, 0) != 0) continue;
    ++logs;
    for (const std::string& secret : secrets) {
      EXPECT_EQ(text.find(secret), std::string::npos) << path << ": " << secret;
      EXPECT_EQ(text.find(mtstacktest::Upper(secret)), std::string::npos) << path << ", in capitals: " << secret;
      EXPECT_EQ(text.find(mtstacktest::Md5Hex(secret)), std::string::npos) << path << ", as MD5: " << secret;
    }
  }
  EXPECT_GE(logs, 1u) << "no log under " << logDir;
  mtstacktest::ExpectCleanLog(stack);
}

// The session's local-contact object (a counted reference; released at
// the end of the scope).
struct LocalContact {
  IMtLocalContact* p = nullptr;
  LocalContact() {
    void* raw = nullptr;
    if (CmQuerySessionIF(kApiSession, kIID_IMtLocalContact, &raw) == 0) p = static_cast<IMtLocalContact*>(raw);
  }
  ~LocalContact() {
    if (p != nullptr) p->Release();
  }
  LocalContact(const LocalContact&) = delete;
  LocalContact& operator=(const LocalContact&) = delete;
};

// ---- the directory, the account, a setting and the password ---------------------

// The organization's download of 20,000 users (40 departments of 500)
// through the organization adapter: 200 pages "6080" of 100 users each, in
// the platform's order, each with a department, then one "6081" after the
// last page. The account query through the remote-contact adapter: "6091"
// with the fake's account. The MTU set through the configuration adapter:
// "1061" with 1400 alone. The password change through the remote-contact
// adapter: "6093" with success, and neither password in any log of the run.
TEST(CmRoadTest, DirectoryAccountMtuAndPasswordThroughTheAdapters) {
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("organization", {"dept_all_users_20000"}));
  ASSERT_TRUE(stack.Web().LoadRoutes("accounts", {"update_password"}));
  SignInThroughOwner(stack);
  if (HasFatalFailure()) return;

  // The organization: every page, in order, then the end.
  ASSERT_EQ(MtEntityPtr()->GetOrganizationCtrl()->RestGetDepartmentAllUserReq(0, nullptr), 0u);
  ASSERT_TRUE(stack.AwaitNote("6081", kOrgDownloadWait).has_value()) << "no end of the download";
  {
    const std::vector<ApiNote> all = stack.Notes();
    const std::vector<size_t> pages = PositionsOf(all, "6080");
    const std::vector<size_t> ends = PositionsOf(all, "6081");
    ASSERT_EQ(pages.size(), 200u);
    ASSERT_EQ(ends.size(), 1u) << "one end of the download";
    EXPECT_GT(ends[0], pages.back()) << "the end after the last page";
    size_t user = 0;
    auto users = std::make_unique<TMTWbParse_Quor_departmentUsers_Api>();
    for (size_t page = 0; page < pages.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const ApiNote& note = all[pages[page]];
      EXPECT_EQ(note.Keys(), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTWbParse_Quor_Department_Api",
                                                       "TMTWbParse_Quor_departmentUsers_Api"}));
      EXPECT_EQ(RestError(note), kRestOk);
      const uint32_t department = 101 + static_cast<uint32_t>(page / 5);
      TMTWbParse_Quor_Department_Api dept{};
      ASSERT_TRUE(note.Get("TMTWbParse_Quor_Department_Api", &dept));
      // Each page carries its own department only.
      EXPECT_EQ(dept.dwDepartmentid, department);
      EXPECT_EQ(Text(dept.achDepartmentname), "Department " + std::to_string(dept.dwDepartmentid - 100));
      ASSERT_TRUE(note.Get("TMTWbParse_Quor_departmentUsers_Api", users.get()));
      ASSERT_EQ(users->dwUserNum, 100u);
      for (uint32_t i = 0; i < users->dwUserNum; ++i) {
        ++user;
        ASSERT_EQ(Text(users->atUser[i].achNiid), "u-niid-" + std::to_string(user));
        ASSERT_EQ(users->atUser[i].dwDepartmentid, department);
      }
    }
    EXPECT_EQ(user, 20000u);
    EXPECT_EQ(all[ends[0]].info, nullptr) << "the end carries nothing";
  }
  EXPECT_TRUE(stack.PendingNotes("6081").empty()) << "one end of the download";
  EXPECT_EQ(mtstacktest::WebRequests(stack, "GET", "/api5/department/allDepartmentsAndUsers").size(), 1u);

  // The account.
  TMTAccountManagerSystem_Api account{};
  SetText(account.achUsername, apstest::kFakeUser);
  ASSERT_EQ(MtEntityPtr()->GetRmtContactCtrl()->RestGetAccountInfoReq(&account, kApiSession), 0u);
  const std::optional<ApiNote> info = stack.AwaitNote("6091");
  ASSERT_TRUE(info.has_value()) << "no account answer";
  EXPECT_EQ(info->Keys(), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTWbParse_Quor_EntUser_Api"}));
  EXPECT_EQ(RestError(*info), kRestOk);
  auto user = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
  ASSERT_TRUE(info->Get("TMTWbParse_Quor_EntUser_Api", user.get()));
  EXPECT_EQ(Text(user->achAccount), apstest::kFakeUser);
  EXPECT_EQ(Text(user->achE164), apstest::kFakeE164);
  EXPECT_EQ(Text(user->achEntname), "Alice");

  // A setting: the MTU, as the data share announces it.
  ASSERT_EQ(MtEntityPtr()->GetConfigCtrl()->SetMTUCfgCmd(1400, kApiSession), 0u);
  const std::optional<ApiNote> mtu = stack.AwaitNote("1061", [](const ApiNote& n) {
    uint32_t v = 0;
    return n.Get("u32", &v) && v == 1400;
  });
  ASSERT_TRUE(mtu.has_value()) << "no 1061 with 1400";
  EXPECT_EQ(mtu->Keys(), std::vector<std::string>{"u32"});

  // The password change, last (it changes the stored login).
  TModifyPwd_Api pwd{};
  SetText(pwd.achUsername, apstest::kFakeUser);
  SetText(pwd.achOldpwd, apstest::kFakePassword);
  SetText(pwd.achNewpwd, kNewPwd);
  const uint32_t changed = MtEntityPtr()->GetRmtContactCtrl()->RestUpdatePasswordReq(&pwd, kApiSession);
  std::memset(&pwd, 0, sizeof pwd);
  ASSERT_EQ(changed, 0u);
  const std::optional<ApiNote> done = stack.AwaitNote("6093");
  ASSERT_TRUE(done.has_value()) << "no answer of the password change";
  EXPECT_EQ(done->Keys(), std::vector<std::string>{"TRestErrorInfo_Api"});
  EXPECT_EQ(RestError(*done), kRestOk);
  EXPECT_EQ(mtstacktest::WebRequests(stack, "POST", "/api5/ams/updatePassword").size(), 1u);

  EXPECT_EQ(stack.StopAll(), 0);
  ExpectNoSecretsInLogs(stack, {kNewPwd, apstest::kFakePassword});
}

// ---- the address book and the call records ---------------------------------------

// The media library is not instrumented for the thread sanitizer: the road
// carries media, so it is not built there.
#if !defined(__SANITIZE_THREAD__)

// "record" started through the service-configuration adapter and the
// address book opened under the configuration base (6063); a group and a
// contact in it added through the session's local-contact object (6038 and
// 6039, 6044 and 6045), and LocalRoster.xml holds both. The meeting by
// number through the conference adapter: its call record is announced
// (6031) with the meeting's number; during the call the call-information
// adapter's port report comes back ("7033"); the call-history adapter's
// page of records (6034) holds that record, then the end (6035); the
// deletion of a serial that no record has answers 6066 with error 2.
TEST(CmRoadTest, AddressBookAndCallRecordsThroughTheOwner) {
  WholeStack stack(WholeStackOptions::Owner(true));
  ASSERT_TRUE(stack.Up());
  ASSERT_NO_FATAL_FAILURE(TapContactManager());

  // The record component and its address book.
  ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd("record", kApiSession), 0u);
  const std::optional<ApiNote> started = stack.AwaitNote("1175", [](const ApiNote& n) {
    TSrvKeepLiveInfo_Api alive{};
    return n.Get("TSrvKeepLiveInfo_Api", &alive) && Text(alive.achSysalias) == "record";
  });
  ASSERT_TRUE(started.has_value()) << "\"record\" did not report its start";
  int32_t ok = 0;
  ASSERT_TRUE(started->Get("BOOL32", &ok));
  ASSERT_EQ(ok, 1);
  LocalContact book;
  ASSERT_NE(book.p, nullptr) << "session 1 has no local-contact object";
  ASSERT_EQ(book.p->AddrBookInitCmd("LocalRoster.xml"), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvAddrBookInitEnd).has_value()) << "the address book's init did not end";

  // A group under the root group.
  TMtAddrBookGroup_Api group{};
  SetText(group.achGroupname, kGroupName);
  group.dwParentgroupsn = 0;
  ASSERT_EQ(book.p->AddrBookAddGroupReq(&group), 0u);
  const std::optional<ApiEvent> groupAdded = stack.AwaitEvent(kEvAddGroupRsp);
  ASSERT_TRUE(groupAdded.has_value()) << "no answer of the group's addition";
  uint32_t error = 99;
  ASSERT_TRUE(groupAdded->First(&error));
  ASSERT_EQ(error, 0u);
  TMtAddrBookGroup_Api added{};
  ASSERT_TRUE(groupAdded->Second(&added));
  EXPECT_EQ(Text(added.achGroupname), kGroupName);
  EXPECT_NE(added.dwGroupsn, 0u);
  EXPECT_EQ(added.dwGrouplevel, 1u);
  EXPECT_EQ(groupAdded->session, kApiSession);
  const std::optional<ApiEvent> groupNoticed = stack.AwaitEvent(kEvAddGroupNtf);
  ASSERT_TRUE(groupNoticed.has_value()) << "no notice of the group's addition";
  TMtAddrBookGroup_Api noticed{};
  ASSERT_TRUE(groupNoticed->First(&noticed));
  EXPECT_EQ(noticed.dwGroupsn, added.dwGroupsn);
  EXPECT_EQ(Text(noticed.achGroupname), kGroupName);
  EXPECT_FALSE(groupNoticed->has2);

  // A contact in it: the meeting's number.
  auto roster = std::make_unique<TMtAddrBookRoster_Api>();
  std::memset(roster.get(), 0, sizeof *roster);
  roster->dwParentgroupsn = added.dwGroupsn;
  SetText(roster->achName, kContactName);
  SetText(roster->achE164, mtstacktest::kMeetingE164);
  roster->dwRate = kCallRate;
  ASSERT_EQ(book.p->AddrBookAddRosterReq(roster.get()), 0u);
  const std::optional<ApiEvent> rosterAdded = stack.AwaitEvent(kEvAddRosterRsp);
  ASSERT_TRUE(rosterAdded.has_value()) << "no answer of the contact's addition";
  ASSERT_TRUE(rosterAdded->First(&error));
  ASSERT_EQ(error, 0u);
  auto contact = std::make_unique<TMtAddrBookRoster_Api>();
  ASSERT_TRUE(rosterAdded->Second(contact.get()));
  EXPECT_EQ(Text(contact->achName), kContactName);
  EXPECT_EQ(Text(contact->achE164), mtstacktest::kMeetingE164);
  EXPECT_EQ(contact->dwParentgroupsn, added.dwGroupsn);
  const std::optional<ApiEvent> rosterNoticed = stack.AwaitEvent(kEvAddRosterNtf);
  ASSERT_TRUE(rosterNoticed.has_value()) << "no notice of the contact's addition";
  ASSERT_TRUE(rosterNoticed->First(contact.get()));
  EXPECT_EQ(Text(contact->achName), kContactName);

  // The book's file under the configuration base holds both.
  const std::string bookFile = stack.Base() + "/conf/LocalRoster.xml";
  EXPECT_TRUE(stack.PumpUntil([&] {
    const std::string text = FileText(bookFile);
    return text.find(kGroupName) != std::string::npos && text.find(kContactName) != std::string::npos &&
           text.find(mtstacktest::kMeetingE164) != std::string::npos;
  })) << bookFile << ":\n"
      << FileText(bookFile);

  // The meeting: its call record is announced with its number.
  stack.LogInThroughOwner();
  if (HasFatalFailure()) return;
  CConfCtrl* conf = MtEntityPtr()->GetConfCtrl();
  ASSERT_EQ(conf->MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, mtstacktest::kRtcProtocol), 0u);
  ASSERT_TRUE(stack.AwaitNote("2033").has_value()) << stack.Rtc().Log();
  // The terminal's label, which the platform assigns after the connection:
  // the service asks the room's names on it, and a hang-up before it would
  // have that request reach a call that has ended (an error line).
  ASSERT_TRUE(stack.AwaitNote("2049").has_value()) << stack.Rtc().Log();
  const std::optional<ApiEvent> inserted = stack.AwaitEvent(kEvRecordInsertNtf);
  ASSERT_TRUE(inserted.has_value()) << "no notice of the call's record";
  TMTCallRecord_Api record{};
  ASSERT_TRUE(inserted->First(&record));
  EXPECT_FALSE(inserted->has2);
  EXPECT_EQ(Text(record.achE164), mtstacktest::kMeetingE164);

  // The port report during the call.
  ASSERT_EQ(MtEntityPtr()->GetCallInfoCtrl()->GetPortInfoReq(kApiSession), 0u);
  const std::optional<ApiNote> ports = stack.AwaitNote("7033");
  ASSERT_TRUE(ports.has_value()) << "no port report";
  EXPECT_EQ(ports->Keys(), std::vector<std::string>{"TMTTotalUsedPort_Api"});
  auto report = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_TRUE(ports->Get("TMTTotalUsedPort_Api", report.get()));
  EXPECT_GE(report->byListCount, 10) << "the service's ten fixed lists at least";

  // The call history's first page holds the call's record (the adapter asks
  // for 30 records from the first, for session 1).
  ASSERT_EQ(MtEntityPtr()->GetCallHistoryCtrl()->RecordGetInfoByIndexReq(0, 30), 0u);
  const std::optional<ApiEvent> page = stack.AwaitEvent(kEvRecordPage);
  ASSERT_TRUE(page.has_value()) << "no page of call records";
  ASSERT_TRUE(page->First(&error));
  EXPECT_EQ(error, 0u);
  auto list = std::make_unique<TMTCallRecordList_Api>();
  ASSERT_TRUE(page->Second(list.get()));
  ASSERT_GE(list->byRecordNum, 1);
  ASSERT_LE(list->byRecordNum, 30);
  const TMTCallRecord_Api* end = list->atRecord + list->byRecordNum;
  const TMTCallRecord_Api* found = std::find_if(static_cast<const TMTCallRecord_Api*>(list->atRecord), end, [&](const TMTCallRecord_Api& r) {
    return r.dwSn == record.dwSn && Text(r.achE164) == mtstacktest::kMeetingE164;
  });
  EXPECT_NE(found, end) << "the call's record (serial " << record.dwSn << ") is not in the page";
  const std::optional<ApiEvent> pageEnd = stack.AwaitEvent(kEvRecordPageEnd);
  ASSERT_TRUE(pageEnd.has_value()) << "no end of the page";
  EXPECT_FALSE(pageEnd->has1);
  EXPECT_FALSE(pageEnd->has2);

  // A deletion of a serial that no record has (no adapter deletes: the
  // flat function, as a model without an adapter would call it).
  ASSERT_NE(record.dwSn, kUnknownSerial);
  ASSERT_EQ(ZrtMt_RecordDelBySnReq(kUnknownSerial, kApiSession), 0u);
  const std::optional<ApiEvent> deleted = stack.AwaitEvent(kEvRecordDelRsp);
  ASSERT_TRUE(deleted.has_value()) << "no answer of the deletion";
  ASSERT_TRUE(deleted->First(&error));
  EXPECT_EQ(error, kRecordNoMatch);
  uint32_t serial = 0;
  ASSERT_TRUE(deleted->Second(&serial));
  EXPECT_EQ(serial, kUnknownSerial);

  ASSERT_EQ(conf->HangupConfCmd(mtstacktest::kReasonNormal), 0u);
  EXPECT_TRUE(stack.AwaitNote("2028").has_value()) << stack.Rtc().Log();
  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

#endif  // !__SANITIZE_THREAD__

}  // namespace
}  // namespace cm_road
