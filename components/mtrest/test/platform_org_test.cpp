// Parsers of the platform's organization answers, fed through ApiCallBack_
// as 200 answers: pages and their closing answers, the field maps, the
// single values and their failures, the shared directory in the data store.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_platform_org.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "zurtest/telnet_capture.h"

namespace platform_org_test {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;

class PlatformOrgTest : public PlatformAnswerTest {
 protected:
  void FeedOk(const std::string& event, const std::string& body) { Feed(MakeParam(event), 200, body); }
  void Restart() {
    TearDown();
    SetUp();
  }
};

// The platform log's screen (ZurPrintf) and the data store, for the shared
// directory.
class PlatformOrgStoreTest : public PlatformOrgTest {
 protected:
  void SetUp() override {
    PlatformOrgTest::SetUp();
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&zurtest::Sink);
    (void)zurtest::TakeTelnet();
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    storeUp_ = true;
    RestClearSharedDirectory();
  }
  void TearDown() override {
    if (storeUp_) {
      mtDscQuit();
      QuitDSS();
      storeUp_ = false;
    }
    zurlog::SetTelnetSink(nullptr);
    PlatformOrgTest::TearDown();
  }
  static mt::TMTAddressBooks Stored() {
    mt::TMTAddressBooks stored;
    EXPECT_EQ(mtDscGetData("emMt_Rt_ShareContactInfo", &stored), 0);
    return stored;
  }

 private:
  bool storeUp_ = false;
};

std::string Tag(const std::string& name, const std::string& text) { return "<" + name + ">" + text + "</" + name + ">"; }

// count elements named item, the n-th with <niid>prefix n</niid>, the
// number n as id element (when given) and extra.
std::string Items(const std::string& item, int count, const std::string& idElement = {}, int firstId = 0,
                  const std::string& extra = {}) {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    xml += "<" + item + ">" + Tag("niid", "n" + std::to_string(firstId + i));
    if (!idElement.empty()) xml += Tag(idElement, std::to_string(firstId + i));
    xml += extra + "</" + item + ">";
  }
  return xml;
}

std::vector<std::string> Repeat(const std::string& name, size_t n) { return std::vector<std::string>(n, name); }

// One field map row: the element, its text in the full element, the field
// and the value the field must hold.
struct MapRow {
  const char* element;
  const char* text;
  const char* field;
  const char* value;
};

std::string FullElement(const std::string& item, const std::vector<MapRow>& rows) {
  std::string xml = "<" + item + ">";
  for (const MapRow& row : rows) xml += Tag(row.element, row.text);
  return xml + "</" + item + ">";
}

std::string FieldValue(const google::protobuf::Message& record, const google::protobuf::FieldDescriptor* field) {
  const google::protobuf::Reflection* reflection = record.GetReflection();
  switch (field->cpp_type()) {
    case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
      return reflection->GetString(record, field);
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(reflection->GetUInt32(record, field));
    case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
      return reflection->GetBool(record, field) ? "true" : "false";
    default:
      return "?";
  }
}

// Every row's field holds its value; every other field of the record is
// unset (listed in alsoSet when the parser sets it from elsewhere).
void ExpectMap(const google::protobuf::Message& record, const std::vector<MapRow>& rows,
               const std::vector<std::string>& alsoSet = {}) {
  const google::protobuf::Descriptor* descriptor = record.GetDescriptor();
  std::vector<std::string> mapped = alsoSet;
  for (const MapRow& row : rows) {
    SCOPED_TRACE(row.element);
    const google::protobuf::FieldDescriptor* field = descriptor->FindFieldByName(row.field);
    ASSERT_NE(field, nullptr) << row.field;
    EXPECT_TRUE(record.GetReflection()->HasField(record, field)) << row.field;
    EXPECT_EQ(FieldValue(record, field), row.value) << row.field;
    mapped.push_back(row.field);
  }
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* field = descriptor->field(i);
    if (std::find(mapped.begin(), mapped.end(), field->name()) != mapped.end()) continue;
    EXPECT_FALSE(record.GetReflection()->HasField(record, field)) << field->name() << " is set";
  }
}

// A success page: routed, errorid 1000 alone, then the page record.
template <class T>
const T* SuccessPage(const PostedMsg& msg) {
  EXPECT_EQ(msg.session, "sess7") << msg.name;
  EXPECT_EQ(msg.path, (std::vector<std::string>{"hopA", "hopB"})) << msg.name;
  EXPECT_EQ(msg.BodyCount(), 2u) << msg.name;
  const mt::TRestErrorInfo* info = msg.Error();
  EXPECT_NE(info, nullptr) << msg.name;
  if (info == nullptr) return nullptr;
  EXPECT_EQ(info->errorid(), 1000u) << msg.name;
  EXPECT_FALSE(info->has_errorinfo());
  EXPECT_FALSE(info->has_apitype());
  EXPECT_EQ(info->params_size(), 0);
  return msg.Body<T>(1);
}

// A closing answer: routed, no body.
void ExpectFin(const PostedMsg& msg, const std::string& name) {
  EXPECT_EQ(msg.name, name);
  EXPECT_EQ(msg.session, "sess7") << msg.name;
  EXPECT_EQ(msg.path, (std::vector<std::string>{"hopA", "hopB"})) << msg.name;
  EXPECT_EQ(msg.BodyCount(), 0u) << msg.name;
}

// ---- paged lists -------------------------------------------------------------------

// The paged parsers that read their list straight from the root or a child
// of it, each with its page size: pages at the boundaries.
struct ListKind {
  const char* event;
  const char* answer;
  const char* fin;
  int pageSize;
  std::string (*wrap)(const std::string& items);
  const char* item;
  // entries of page i and their count field (-1: the record has none)
  void (*read)(const PostedMsg& msg, std::vector<std::string>& niids, int& count);
};

template <class List, class Item>
void ReadPage(const PostedMsg& msg, std::vector<std::string>& niids, int& count,
              const google::protobuf::RepeatedPtrField<Item>& (List::*items)() const, uint32_t (List::*num)() const) {
  const List* page = SuccessPage<List>(msg);
  ASSERT_NE(page, nullptr);
  for (const Item& item : (page->*items)()) niids.push_back(item.niid());
  count = num != nullptr ? static_cast<int>((page->*num)()) : -1;
}

std::string Bare(const std::string& items) { return "<result>" + items + "</result>"; }
std::string InDepartments(const std::string& items) { return "<result><departments>" + items + "</departments></result>"; }
std::string InUsers(const std::string& items) {
  return "<result><departmentId>5</departmentId><users>" + items + "</users></result>";
}

const ListKind kListKinds[] = {
    {ev::Ev_MT_RestGetDepartmentCompany_Req, ev::Ev_MT_RestGetDepartmentCompany_Rsp,
     ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, 20, &Bare, "department",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage(m, n, c, &mt::TMTWbParse_Quor_Departments::department,
                &mt::TMTWbParse_Quor_Departments::departmentnum);
     }},
    {ev::Ev_MT_RestGetDepartmentUser_Req, ev::Ev_MT_RestGetDepartmentUser_Rsp, ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp,
     10, &InUsers, "user",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage(m, n, c, &mt::TMTWbParse_Quor_departmentUsers::user, &mt::TMTWbParse_Quor_departmentUsers::usernum);
     }},
    {ev::Ev_MT_RestGetSharedDirectory_Req, ev::Ev_MT_RestGetSharedDirectory_Rsp,
     ev::Ev_MT_RestGetSharedDirectory_Fin_Rsp, 20, &Bare, "address",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage(m, n, c, &mt::TMTAddressBooks::address, &mt::TMTAddressBooks::addressnum);
     }},
    {ev::Ev_MT_RestGetUserDomain_Req, ev::Ev_MT_RestGetUserDomain_Rsp, ev::Ev_MT_RestGetUserDomain_Fin_Rsp, 16, &Bare,
     "userDomain",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage(m, n, c, &mt::TMTUserDomains::user_domain_info, &mt::TMTUserDomains::count);
     }},
    {ev::Ev_MT_RestGetUserDomainDepartments_Req, ev::Ev_MT_RestGetUserDomainDepartments_Rsp,
     ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp, 16, &InDepartments, "department",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage(m, n, c, &mt::TMTUserDomainDepartments::user_domain_dept_info, &mt::TMTUserDomainDepartments::count);
     }},
    {ev::Ev_MT_RestGetPublicGroup_Req, ev::Ev_MT_RestGetPublicGroup_Rsp, ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, 16,
     &Bare, "publicGroup",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage<mt::TMTPublicGroups, mt::TMTPublicGroupInfo>(m, n, c, &mt::TMTPublicGroups::group_info, nullptr);
     }},
    {ev::Ev_MT_RestGetPublicGroupUser_Req, ev::Ev_MT_RestGetPublicGroupUser_Rsp,
     ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, 16, &Bare, "user",
     [](const PostedMsg& m, std::vector<std::string>& n, int& c) {
       ReadPage<mt::TMTPublicGroupUsers, mt::TMTPublicGroupUserInfo>(m, n, c, &mt::TMTPublicGroupUsers::user_info,
                                                                      nullptr);
     }},
};

TEST_F(PlatformOrgTest, ListsArePagedAtTheirPageSize) {
  struct Case {
    const char* event;
    int entries;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {ev::Ev_MT_RestGetDepartmentCompany_Req, 45, {20, 20, 5}},
      {ev::Ev_MT_RestGetDepartmentCompany_Req, 20, {20}},
      {ev::Ev_MT_RestGetDepartmentCompany_Req, 21, {20, 1}},
      {ev::Ev_MT_RestGetDepartmentCompany_Req, 0, {}},
      {ev::Ev_MT_RestGetDepartmentUser_Req, 25, {10, 10, 5}},
      {ev::Ev_MT_RestGetDepartmentUser_Req, 10, {10}},
      {ev::Ev_MT_RestGetDepartmentUser_Req, 0, {}},
      {ev::Ev_MT_RestGetSharedDirectory_Req, 30, {20, 10}},
      {ev::Ev_MT_RestGetSharedDirectory_Req, 0, {}},
      {ev::Ev_MT_RestGetUserDomain_Req, 16, {16}},
      {ev::Ev_MT_RestGetUserDomain_Req, 17, {16, 1}},
      {ev::Ev_MT_RestGetUserDomain_Req, 1, {1}},
      {ev::Ev_MT_RestGetUserDomainDepartments_Req, 17, {16, 1}},
      {ev::Ev_MT_RestGetUserDomainDepartments_Req, 32, {16, 16}},
      {ev::Ev_MT_RestGetPublicGroup_Req, 17, {16, 1}},
      {ev::Ev_MT_RestGetPublicGroup_Req, 0, {}},
      {ev::Ev_MT_RestGetPublicGroupUser_Req, 17, {16, 1}},
      {ev::Ev_MT_RestGetPublicGroupUser_Req, 16, {16}},
  };
  for (const Case& c : cases) {
    const ListKind* kind = nullptr;
    for (const ListKind& k : kListKinds) {
      if (std::string(k.event) == c.event) kind = &k;
    }
    ASSERT_NE(kind, nullptr);
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.entries));
    Restart();
    FeedOk(c.event, kind->wrap(Items(kind->item, c.entries)));
    const std::vector<PostedMsg> posted = Posted();
    std::vector<std::string> names = Repeat(kind->answer, c.pages.size());
    names.push_back(kind->fin);
    ASSERT_EQ(PostedNames(), names);
    std::vector<std::string> niids;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const size_t before = niids.size();
      int count = 0;
      kind->read(posted[i], niids, count);
      EXPECT_EQ(static_cast<int>(niids.size() - before), c.pages[i]);
      if (count != -1) {
        EXPECT_EQ(count, c.pages[i]);
      }
    }
    ASSERT_EQ(static_cast<int>(niids.size()), c.entries);
    for (int i = 0; i < c.entries; ++i) EXPECT_EQ(niids[i], "n" + std::to_string(i));
    ExpectFin(posted.back(), kind->fin);
  }
}

TEST_F(PlatformOrgTest, DepartmentUsersWithoutUsersElementOnlyClose) {
  FeedOk(ev::Ev_MT_RestGetDepartmentUser_Req, "<result><departmentId>5</departmentId></result>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  ExpectFin(posted[0], ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp);
}

TEST_F(PlatformOrgTest, DepartmentUsersCarryTheDepartmentId) {
  FeedOk(ev::Ev_MT_RestGetDepartmentUser_Req, InUsers(Items("user", 12)));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    const auto* page = SuccessPage<mt::TMTWbParse_Quor_departmentUsers>(posted[i]);
    ASSERT_NE(page, nullptr);
    for (const auto& user : page->user()) EXPECT_EQ(user.departmentid(), 5u);
  }
}

// All departments: a department's users go out (with their closing answer)
// before the department page that lists it; the three closing answers end it.
TEST_F(PlatformOrgTest, AllDepartmentsSendUsersBeforeTheirDepartments) {
  const std::string body = "<result>"
                           "<department><niid>d1</niid><departmentId>11</departmentId>"
                           "<departmentName>Sales</departmentName><parentId>1</parentId><leaf>1</leaf>"
                           "<leftNode>4</leftNode><users>" +
                           Items("user", 3) +
                           "</users></department>"
                           "<department><niid>d2</niid><departmentId>12</departmentId>"
                           "<departmentName>R&amp;D</departmentName><parentId>11</parentId><leaf>0</leaf><users>" +
                           Items("user", 12, {}, 100) + "</users></department></result>";
  FeedOk(ev::Ev_MT_RestGetDepartmentAll_Req, body);
  const auto posted = Posted();
  const std::vector<std::string> names = {
      ev::Ev_MT_RestGetDepartmentUser_Rsp,     ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp,
      ev::Ev_MT_RestGetDepartmentUser_Rsp,     ev::Ev_MT_RestGetDepartmentUser_Rsp,
      ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp, ev::Ev_MT_RestGetDepartmentCompany_Rsp,
      ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp, ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp,
      ev::Ev_MT_RestGetDepartmentAll_Fin_Rsp};
  ASSERT_EQ(PostedNames(), names);
  struct UserPage {
    size_t at;
    uint32_t num;
    uint32_t department;
    const char* first;
  };
  for (const UserPage& p : {UserPage{0, 3, 11, "n0"}, UserPage{2, 10, 12, "n100"}, UserPage{3, 2, 12, "n110"}}) {
    SCOPED_TRACE(p.at);
    const auto* page = SuccessPage<mt::TMTWbParse_Quor_departmentUsers>(posted[p.at]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->usernum(), p.num);
    ASSERT_EQ(page->user_size(), static_cast<int>(p.num));
    EXPECT_EQ(page->user(0).niid(), p.first);
    for (const auto& user : page->user()) EXPECT_EQ(user.departmentid(), p.department);
  }
  const auto* departments = SuccessPage<mt::TMTWbParse_Quor_Departments>(posted[5]);
  ASSERT_NE(departments, nullptr);
  EXPECT_EQ(departments->departmentnum(), 2u);
  ASSERT_EQ(departments->department_size(), 2);
  // Map A without "leftNode".
  ExpectMap(departments->department(0), {{"niid", "d1", "niid", "d1"},
                                         {"departmentId", "11", "departmentid", "11"},
                                         {"departmentName", "Sales", "departmentname", "Sales"},
                                         {"parentId", "1", "parentid", "1"},
                                         {"leaf", "1", "leaf", "1"}});
  EXPECT_EQ(departments->department(1).departmentname(), "R&D");
  EXPECT_EQ(departments->department(1).leaf(), "0");
  for (size_t i : {1u, 4u, 6u, 7u, 8u}) ExpectFin(posted[i], names[i]);
}

TEST_F(PlatformOrgTest, AllDepartmentsPageAfterTheTwentiethDepartment) {
  struct Case {
    int departments;
    std::vector<std::string> names;
  };
  std::vector<std::string> twentyOne;
  for (int i = 0; i < 20; ++i) twentyOne.push_back(ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp);
  twentyOne.push_back(ev::Ev_MT_RestGetDepartmentCompany_Rsp);
  twentyOne.push_back(ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp);
  twentyOne.push_back(ev::Ev_MT_RestGetDepartmentCompany_Rsp);
  const std::vector<std::string> closing = {ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp,
                                            ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp,
                                            ev::Ev_MT_RestGetDepartmentAll_Fin_Rsp};
  twentyOne.insert(twentyOne.end(), closing.begin(), closing.end());
  for (const Case& c : {Case{0, closing}, Case{21, twentyOne}}) {
    SCOPED_TRACE(c.departments);
    Restart();
    FeedOk(ev::Ev_MT_RestGetDepartmentAll_Req, Bare(Items("department", c.departments, "departmentId", 1)));
    EXPECT_EQ(PostedNames(), c.names);
    if (c.departments == 21) {
      const auto posted = Posted();
      const auto* first = SuccessPage<mt::TMTWbParse_Quor_Departments>(posted[20]);
      const auto* second = SuccessPage<mt::TMTWbParse_Quor_Departments>(posted[22]);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(first->departmentnum(), 20u);
      EXPECT_EQ(second->departmentnum(), 1u);
      ASSERT_EQ(second->department_size(), 1);
      EXPECT_EQ(second->department(0).departmentid(), 21u);
    }
  }
}

// ---- field maps ------------------------------------------------------------------------

TEST_F(PlatformOrgTest, CompanyDepartmentMap) {
  const std::vector<MapRow> rows = {{"niid", "d-niid", "niid", "d-niid"},
                                    {"departmentId", "31", "departmentid", "31"},
                                    {"departmentName", "Support", "departmentname", "Support"},
                                    {"parentId", "3", "parentid", "3"},
                                    {"leaf", "true", "leaf", "true"},
                                    {"leftNode", "7", "seqnumber", "7"}};
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_department.log", {{kRestModule, "rest"}});
  FeedOk(ev::Ev_MT_RestGetDepartmentCompany_Req,
         Bare(FullElement("department", rows) + "<department><fullPath>/a</fullPath></department>"));
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTWbParse_Quor_Departments>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->department_size(), 2);
  ExpectMap(page->department(0), rows);  // leftNode fills seqnumber, never leftnode
  EXPECT_FALSE(page->department(0).has_leftnode());
  // Numbers are always set (0 when missing); texts only when present;
  // "fullPath" is not read.
  ExpectMap(page->department(1), {{"", "", "departmentid", "0"}, {"", "", "parentid", "0"}, {"", "", "seqnumber", "0"}});
  EXPECT_NE(log.Text().find("[ptMTWbParse_Quor_Department] dwValue = 7"), std::string::npos);
  EXPECT_NE(log.Text().find("[ptMTWbParse_Quor_Department] dwValue = 0"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(PlatformOrgTest, DepartmentUserMap) {
  const std::vector<MapRow> rows = {
      {"niid", "u-niid", "niid", "u-niid"},          {"jid", "u@jid", "jid", "u@jid"},
      {"account", "acc", "account", "acc"},          {"email", "u@mail.test", "email", "u@mail.test"},
      {"e164", "0512", "e164", "0512"},              {"mobile", "138", "mobile", "138"},
      {"deviceType", "pc", "devicetype", "pc"},      {"name", "Ann", "name", "Ann"},
      {"extNum", "801", "extnum", "801"},            {"seat", "S-2", "seat", "S-2"},
      {"brief", "hello", "brief", "hello"},          {"portrait40", "p40", "portrait40", "p40"},
      {"portrait64", "p64", "portrait64", "p64"},    {"portrait128", "p128", "portrait128", "p128"},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_users.log", {{kRestModule, "rest"}});
  FeedOk(ev::Ev_MT_RestGetDepartmentUser_Req,
         "<result><departmentId>44</departmentId><users>" + FullElement("user", rows) +
             "<user><departmentId>9</departmentId><callProtocol>2</callProtocol></user></users></result>");
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTWbParse_Quor_departmentUsers>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->user_size(), 2);
  ExpectMap(page->user(0), rows, {"departmentid"});
  EXPECT_EQ(page->user(0).departmentid(), 44u);
  // A user's own elements never override the department's id.
  ExpectMap(page->user(1), {}, {"departmentid"});
  EXPECT_EQ(page->user(1).departmentid(), 44u);
  EXPECT_NE(log.Text().find("[OnParseXMLDeptUsers] .....end  "), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// Map C: an address of the shared directory and of an address-book page.
const std::vector<MapRow> kAddressRows = {
    {"niid", "a-niid", "niid", "a-niid"}, {"jid", "a@jid", "jid", "a@jid"},
    {"account", "acc", "account", "acc"}, {"name", "Bob", "name", "Bob"},
    {"email", "b@mail.test", "email", "b@mail.test"}, {"e164", "0513", "e164", "0513"},
    {"mobile", "139", "mobilenum", "139"}, {"extNum", "802", "extnum", "802"},
};

TEST_F(PlatformOrgTest, AddressBookPageMapAndTotal) {
  const std::vector<MapRow>& rows = kAddressRows;
  struct Case {
    std::string body;
    bool hasTotal;
    uint32_t total;
    int addresses;
  };
  const Case cases[] = {
      {"<result><totalCount>57</totalCount><addressBook>" + FullElement("address", rows) + Items("address", 2, {}, 1) +
           "</addressBook></result>",
       true, 57, 3},
      {"<result><addressBook>" + Items("address", 25) + "</addressBook></result>", false, 0, 25},
      {"<result><totalCount>9x</totalCount>" + Items("address", 2) + "</result>", true, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Restart();
    FeedOk(ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, c.body);
    const auto posted = Posted();
    ASSERT_EQ(PostedNames(), std::vector<std::string>{ev::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp});
    const auto* book = SuccessPage<mt::TMTAddressBooks>(posted[0]);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->has_addressnum(), c.hasTotal);
    EXPECT_EQ(book->addressnum(), c.total);
    ASSERT_EQ(book->address_size(), c.addresses);
    if (c.addresses == 3) {
      ExpectMap(book->address(0), rows);
      EXPECT_EQ(book->address(2).niid(), "n2");
    }
  }
}

TEST_F(PlatformOrgTest, UserDomainMap) {
  const std::vector<MapRow> rows = {{"niid", "ud-niid", "niid", "ud-niid"},
                                    {"name", "Domain", "name", "Domain"},
                                    {"groupName", "Group", "group_name", "Group"},
                                    {"parentId", "p-7", "parent_id", "p-7"},
                                    {"version", "12", "version", "12"}};
  FeedOk(ev::Ev_MT_RestGetUserDomain_Req, Bare(FullElement("userDomain", rows) + "<userDomain/>"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTUserDomains>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->user_domain_info_size(), 2);
  ExpectMap(page->user_domain_info(0), rows);
  // Text or empty: every field set, to "" when the element is missing.
  ExpectMap(page->user_domain_info(1), {{"", "", "niid", ""},
                                        {"", "", "name", ""},
                                        {"", "", "group_name", ""},
                                        {"", "", "parent_id", ""},
                                        {"", "", "version", "0"}});
}

TEST_F(PlatformOrgTest, UserDomainDepartmentMapAndLeaf) {
  const std::vector<MapRow> rows = {{"niid", "udd-niid", "niid", "udd-niid"},
                                    {"departmentName", "Ops", "department_name", "Ops"},
                                    {"departmentId", "71", "department_id", "71"},
                                    {"parentId", "70", "parent_id", "70"},
                                    {"leaf", "1", "leaf", "true"}};
  FeedOk(ev::Ev_MT_RestGetUserDomainDepartments_Req, InDepartments(FullElement("department", rows)));
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTUserDomainDepartments>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->user_domain_dept_info_size(), 1);
  ExpectMap(page->user_domain_dept_info(0), rows);

  struct Leaf {
    const char* xml;
    bool leaf;
  };
  for (const Leaf& c : {Leaf{"<leaf>0</leaf>", false}, Leaf{"<leaf>2</leaf>", true}, Leaf{"<leaf>1</leaf>", true},
                        Leaf{"<leaf>-1</leaf>", true}, Leaf{"<leaf>true</leaf>", false}, Leaf{"", false}}) {
    SCOPED_TRACE(c.xml);
    Restart();
    FeedOk(ev::Ev_MT_RestGetUserDomainDepartments_Req,
           InDepartments(std::string("<department>") + c.xml + "</department>"));
    posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    const auto* one = SuccessPage<mt::TMTUserDomainDepartments>(posted[0]);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->user_domain_dept_info_size(), 1);
    EXPECT_TRUE(one->user_domain_dept_info(0).has_leaf());
    EXPECT_EQ(one->user_domain_dept_info(0).leaf(), c.leaf);
  }
}

TEST_F(PlatformOrgTest, UserDomainDepartmentsOutsideTheirListAreNotRead) {
  FeedOk(ev::Ev_MT_RestGetUserDomainDepartments_Req, Bare(Items("department", 3)));
  ASSERT_EQ(PostedNames(), std::vector<std::string>{ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp});
}

TEST_F(PlatformOrgTest, PublicGroupMap) {
  const std::vector<MapRow> rows = {{"niid", "pg-niid", "niid", "pg-niid"},
                                    {"name", "Friends", "name", "Friends"},
                                    {"parentNiid", "pg-0", "parent_niid", "pg-0"}};
  FeedOk(ev::Ev_MT_RestGetPublicGroup_Req, Bare(FullElement("publicGroup", rows) + "<publicGroup/>"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTPublicGroups>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->group_info_size(), 2);
  ExpectMap(page->group_info(0), rows);
  ExpectMap(page->group_info(1), {{"", "", "niid", ""}, {"", "", "name", ""}, {"", "", "parent_niid", ""}});
}

TEST_F(PlatformOrgTest, PublicGroupUserMap) {
  const std::vector<MapRow> rows = {
      {"niid", "pu-niid", "niid", "pu-niid"},       {"jid", "pu@jid", "jid", "pu@jid"},
      {"account", "pacc", "account", "pacc"},       {"email", "p@mail.test", "email", "p@mail.test"},
      {"e164", "0514", "e164", "0514"},             {"mobile", "137", "mobile", "137"},
      {"groupNiid", "pg-1", "group_niid", "pg-1"},  {"name", "Cy", "name", "Cy"},
      {"extNum", "803", "extnum", "803"},           {"seat", "S-3", "seat", "S-3"},
      {"brief", "hi", "brief", "hi"},               {"portrait40", "q40", "portrait40", "q40"},
      {"portrait64", "q64", "portrait64", "q64"},   {"portrait128", "q128", "portrait128", "q128"},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_group_users.log", {{kRestModule, "rest"}});
  FeedOk(ev::Ev_MT_RestGetPublicGroupUser_Req, Bare(FullElement("user", rows) + "<user/>"));
  log.Stop();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTPublicGroupUsers>(posted[0]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->user_info_size(), 2);
  ExpectMap(page->user_info(0), rows);
  std::vector<MapRow> empty;
  for (const MapRow& row : rows) empty.push_back({"", "", row.field, ""});
  ExpectMap(page->user_info(1), empty);
  EXPECT_NE(log.Text().find("[OnRestGetPublicGroupUserRsp] .....end  "), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// ---- single values ---------------------------------------------------------------------

TEST_F(PlatformOrgTest, SingleValues) {
  struct Case {
    const char* event;
    std::string body;
    const char* answer;
    // "u32:", "u64:" or "str:" and the value; empty: the 10000 error answer
    std::string value;
    const char* log;
  };
  const Case cases[] = {
      {ev::Ev_MT_RestGetDepartmentVersion_Req, "<r><version>12345678901</version></r>",
       ev::Ev_MT_RestGetDepartmentVersion_Rsp, "u64:12345678901", nullptr},
      {ev::Ev_MT_RestGetDepartmentVersion_Req, "<r/>", ev::Ev_MT_RestGetDepartmentVersion_Rsp, "u64:0", nullptr},
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, "<r><version>v-2.1</version></r>",
       ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, "str:v-2.1", nullptr},
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, "<r><version>" + std::string(70, 'v') + "</version></r>",
       ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, "str:" + std::string(64, 'v'), nullptr},
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, "<r/>", ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, "", nullptr},
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, "<r><version></version></r>", ev::Ev_MT_RestGetSharedDirectoryVer_Rsp,
       "", nullptr},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, "<r><userCount>12abc</userCount></r>",
       ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, "u32:12", "[OnCompanyEmployeeCountRsp] count: 12 "},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, "<r><userCount>abc</userCount></r>",
       ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, "u32:0", "[OnCompanyEmployeeCountRsp] count: 0 "},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, "<r><userCount>4000000000</userCount></r>",
       ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, "u32:4000000000", nullptr},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, "<r><count>5</count></r>", ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp,
       "", "[OnCompanyEmployeeCountRsp] count: 0 "},
      {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, "<r><userCount>321</userCount></r>",
       ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp, "u32:321",
       "[OnRestGetGroupAllDepartmentUserCountRsp] count: 321 "},
      {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, "<r/>", ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp,
       "u32:0", "[OnRestGetGroupAllDepartmentUserCountRsp] count: 0 "},
      {ev::Ev_MT_RestGetGroup_Req, "<r><name>Sales &amp; Co</name></r>", ev::Ev_MT_RestGetGroup_Rsp,
       "str:Sales & Co", nullptr},
      {ev::Ev_MT_RestGetGroup_Req, "<r/>", ev::Ev_MT_RestGetGroup_Rsp, "str:", nullptr},
      {ev::Ev_MT_RestGetPublicGroupVersion_Req, "<r><version>9</version></r>", ev::Ev_MT_RestGetPublicGroupVersion_Rsp,
       "u32:9", nullptr},
      {ev::Ev_MT_RestGetPublicGroupVersion_Req, "<r><version>x</version></r>", ev::Ev_MT_RestGetPublicGroupVersion_Rsp,
       "u32:0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.body);
    Restart();
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_values.log", {{kRestModule, "rest"}});
    FeedOk(c.event, c.body);
    log.Stop();
    const auto posted = Posted();
    ASSERT_EQ(PostedNames(), std::vector<std::string>{c.answer});
    ExpectRouted(posted[0]);
    if (c.log != nullptr) {
      EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
    }
    EXPECT_EQ(log.Errors(), "");
    if (c.value.empty()) {
      // The failure answer: errorid 10000 of the platform API, alone.
      ASSERT_EQ(posted[0].BodyCount(), 1u);
      EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
      EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
      continue;
    }
    const std::string kind = c.value.substr(0, 4);
    const std::string value = c.value.substr(4);
    if (kind == "u64:") {
      const auto* v = SuccessPage<mt::TU64>(posted[0]);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->has_value());
      EXPECT_EQ(std::to_string(v->value()), value);
    } else if (kind == "u32:") {
      const auto* v = SuccessPage<mt::TU32>(posted[0]);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->has_value());
      EXPECT_EQ(std::to_string(v->value()), value);
    } else {
      const auto* v = SuccessPage<mt::TString>(posted[0]);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->has_value());
      EXPECT_EQ(v->value(), value);
    }
  }
}

// ---- answer size ----------------------------------------------------------------------

// Full pages of long texts still fit one bus message each.
TEST_F(PlatformOrgTest, FullPagesOfLongTextsStillPost) {
  const std::string text(255, 'x');
  auto all = [&](std::initializer_list<const char*> elements) {
    std::string xml;
    for (const char* e : elements) xml += Tag(e, text);
    return xml;
  };
  const std::string userTexts = all({"jid", "account", "email", "e164", "mobile", "deviceType", "name", "extNum",
                                     "seat", "brief", "portrait40", "portrait64", "portrait128"});
  struct Case {
    const char* event;
    std::string body;
    const char* answer;
    int pageSize;
  };
  const Case cases[] = {
      {ev::Ev_MT_RestGetDepartmentCompany_Req,
       Bare(Items("department", 20, "departmentId", 0, all({"departmentName", "leaf", "fullPath"}))),
       ev::Ev_MT_RestGetDepartmentCompany_Rsp, 20},
      {ev::Ev_MT_RestGetDepartmentUser_Req, InUsers(Items("user", 10, {}, 0, userTexts)),
       ev::Ev_MT_RestGetDepartmentUser_Rsp, 10},
      {ev::Ev_MT_RestGetSharedDirectory_Req,
       Bare(Items("address", 20, {}, 0, all({"jid", "account", "name", "email", "e164", "mobile", "extNum"}))),
       ev::Ev_MT_RestGetSharedDirectory_Rsp, 20},
      {ev::Ev_MT_RestGetUserDomain_Req, Bare(Items("userDomain", 16, {}, 0, all({"name", "groupName", "parentId"}))),
       ev::Ev_MT_RestGetUserDomain_Rsp, 16},
      {ev::Ev_MT_RestGetUserDomainDepartments_Req, InDepartments(Items("department", 16, {}, 0, all({"departmentName"}))),
       ev::Ev_MT_RestGetUserDomainDepartments_Rsp, 16},
      {ev::Ev_MT_RestGetPublicGroup_Req, Bare(Items("publicGroup", 16, {}, 0, all({"name", "parentNiid"}))),
       ev::Ev_MT_RestGetPublicGroup_Rsp, 16},
      {ev::Ev_MT_RestGetPublicGroupUser_Req, Bare(Items("user", 16, {}, 0, userTexts + all({"groupNiid"}))),
       ev::Ev_MT_RestGetPublicGroupUser_Rsp, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Restart();
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_size.log", {{kRestModule, "rest"}});
    FeedOk(c.event, c.body);
    log.Stop();
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, c.answer);
    ASSERT_EQ(posted[0].BodyCount(), 2u);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    std::string encoded;
    posted[0].msg->Encode(encoded);
    EXPECT_LE(encoded.size(), 65535u);
    EXPECT_GT(encoded.size(), static_cast<size_t>(c.pageSize) * 255u);
    EXPECT_EQ(log.Errors(), "");
  }
}

// ---- shared directory ------------------------------------------------------------------

TEST_F(PlatformOrgStoreTest, SharedDirectoryKeepsTheFirstTwentyOneAddresses) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "platform_org_shared.log", {{kRestModule, "rest"}});
  FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req,
         Bare(Items("address", 30, {}, 0, "<jid>j</jid><name>nm</name><email>e@x.test</email><e164>123</e164>")));
  log.Stop();
  const std::vector<std::string> names = {ev::Ev_MT_RestGetSharedDirectory_Rsp, ev::Ev_MT_RestGetSharedDirectory_Rsp,
                                          ev::Ev_MT_RestGetSharedDirectory_Fin_Rsp};
  ASSERT_EQ(PostedNames(), names);
  const mt::TMTAddressBooks stored = Stored();
  EXPECT_EQ(stored.addressnum(), 21u);
  ASSERT_EQ(stored.address_size(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(stored.address(i).niid(), "n" + std::to_string(i));
  EXPECT_EQ(stored.address(20).e164(), "123");
  EXPECT_NE(log.Text().find("Ev_MT_GetSharedDirectory_Ntf  num = 21"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
  const std::string printed = zurtest::TakeTelnet();
  const std::string one =
      "[REST: OnSharedDirectoryRsp]: \n"
      "[REST: OnSharedDirectoryRsp]: jid = j, \n"
      "[REST: OnSharedDirectoryRsp]: name = nm, \n"
      "[REST: OnSharedDirectoryRsp]: email = e@x.test, \n"
      "[REST: OnSharedDirectoryRsp]: e164 = 123, \n";
  size_t count = 0;
  for (size_t at = printed.find(one); at != std::string::npos; at = printed.find(one, at + one.size())) ++count;
  EXPECT_EQ(count, 30u) << printed;
}

TEST_F(PlatformOrgStoreTest, SharedDirectoryAddressMap) {
  FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req, Bare(FullElement("address", kAddressRows) + "<address/>"));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = SuccessPage<mt::TMTAddressBooks>(posted[0]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->addressnum(), 2u);
  ASSERT_EQ(page->address_size(), 2);
  ExpectMap(page->address(0), kAddressRows);
  ExpectMap(page->address(1), {});  // texts are set only when present
  const mt::TMTAddressBooks stored = Stored();
  EXPECT_EQ(stored.addressnum(), 2u);
  ASSERT_EQ(stored.address_size(), 2);
  ExpectMap(stored.address(0), kAddressRows);
}

TEST_F(PlatformOrgStoreTest, SharedDirectoryIsKeptPerRequest) {
  FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req, Bare(Items("address", 30)));
  EXPECT_EQ(Stored().addressnum(), 21u);
  RestClearSharedDirectory();  // the next request is sent
  FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req, Bare(Items("address", 3, {}, 100)));
  mt::TMTAddressBooks stored = Stored();
  EXPECT_EQ(stored.addressnum(), 3u);
  ASSERT_EQ(stored.address_size(), 3);
  EXPECT_EQ(stored.address(0).niid(), "n100");
  EXPECT_EQ(stored.address(2).niid(), "n102");
  // An empty directory replaces the stored one.
  RestClearSharedDirectory();
  FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req, "<result/>");
  stored = Stored();
  EXPECT_TRUE(stored.has_addressnum());
  EXPECT_EQ(stored.addressnum(), 0u);
  EXPECT_EQ(stored.address_size(), 0);
}

// The request side clears the copy on the REST task while answers fill it
// on the network thread.
TEST_F(PlatformOrgStoreTest, SharedDirectoryClearedWhileAnswersArrive) {
  std::atomic<bool> done{false};
  std::thread requests([&] {
    while (!done.load()) RestClearSharedDirectory();
  });
  // Answer i lists n(100 i) ... n(100 i + 24).
  constexpr int kAnswers = 20;
  for (int i = 0; i < kAnswers; ++i) {
    FeedOk(ev::Ev_MT_RestGetSharedDirectory_Req, Bare(Items("address", 25, {}, 100 * i)));
  }
  done = true;
  requests.join();
  // The store holds the first 21 addresses of one answer, whole.
  const mt::TMTAddressBooks stored = Stored();
  ASSERT_EQ(stored.address_size(), 21);
  EXPECT_EQ(stored.addressnum(), 21u);
  const std::string& first = stored.address(0).niid();
  ASSERT_FALSE(first.empty());
  const int base = std::stoi(first.substr(1));
  EXPECT_EQ(base % 100, 0) << first;
  for (int n = 0; n < 21; ++n) EXPECT_EQ(stored.address(n).niid(), "n" + std::to_string(base + n));
  EXPECT_EQ(Posted().size(), static_cast<size_t>(kAnswers) * 3u);
}

}  // namespace platform_org_test
