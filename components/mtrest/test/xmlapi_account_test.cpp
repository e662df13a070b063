// The older XML family's account, organization, portrait, meeting-list and
// meeting-information bodies, fed straight as the web-API client calls them;
// every post is captured.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_post_capture.h"
#include "rest_xmlapi.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

using resttest::TRestPosted;
using XmlAcctTBody = void (*)(uint32_t, const char*, uint32_t, void*);

class XmlApiAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    capture_.Install();
    std::memset(g_szRestPortraitDir, 0, sizeof g_szRestPortraitDir);
  }
  void TearDown() override {
    capture_.Remove();
    std::memset(g_szRestPortraitDir, 0, sizeof g_szRestPortraitDir);
    RestForgetSession();
  }
  void Feed(XmlAcctTBody body, uint32_t code, const std::string& text, void* userData = nullptr) {
    body(code, text.empty() ? nullptr : text.data(), static_cast<uint32_t>(text.size()), userData);
  }
  std::vector<TRestPosted> Take() {
    std::vector<TRestPosted> posted = capture_.Posted();
    capture_.Clear();
    return posted;
  }
  void SetPortraitDir(const std::string& dir) {
    ASSERT_LT(dir.size(), sizeof g_szRestPortraitDir);
    std::memset(g_szRestPortraitDir, 0, sizeof g_szRestPortraitDir);
    std::memcpy(g_szRestPortraitDir, dir.data(), dir.size());
  }
  static std::string TempDir(const char* name) {
    const std::string dir = ::testing::TempDir() + "xmlapi_account_" + name + "_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }

  resttest::CRestPostCapture capture_;
};

std::string XmlAcctTErrorXml(const char* code) {
  return std::string("<result><error>refused</error><code>") + code + "</code><request>/api/x</request></result>";
}

// The members whose success is one TRestErrorInfo: every way out of each.
TEST_F(XmlApiAccountTest, StatusOnlyMembersAnswerEveryOutcome) {
  struct Member {
    const char* name;
    XmlAcctTBody body;
    const char* answer;
  };
  const Member members[] = {
      {"44", &RestApiBody44, ev::Ev_MT_RestUpdatePassword_Rsp},
      {"55", &RestApiBody55, ev::Ev_MT_RestMotifyUserPortrait_Rsp},
      {"66", &RestApiBody66, ev::Ev_MT_RestUpdateBrief_Rsp},
      {"68", &RestApiBody68, ev::Ev_MT_RestPassWordByMail_Rsp},
      {"70", &RestApiBody70, ev::Ev_MT_RestSetIsLikeQuery_Rsp},
      {"71", &RestApiBody71, ev::Ev_MT_RestSetAuthMode_Rsp},
  };
  struct Outcome {
    const char* name;
    uint32_t code;
    std::string body;
    uint32_t errorid;
    const char* errorinfo;
  };
  const Outcome outcomes[] = {
      {"success", 200, "<result><success>true</success></result>", 1000, ""},
      {"http 500", 500, "<result/>", 500, "连接服务器超时！"},
      {"empty body", 200, "", 200, "连接服务器超时！"},
      {"not xml", 200, "{\"json\": 1}", 10000, "连接服务器超时！"},
      {"error child", 200, XmlAcctTErrorXml("20001"), 20001, "refused"},
  };
  for (const Member& m : members) {
    for (const Outcome& o : outcomes) {
      SCOPED_TRACE(std::string(m.name) + " " + o.name);
      Feed(m.body, o.code, o.body);
      const auto posted = Take();
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].name, m.answer);
      ASSERT_NE(posted[0].Error(), nullptr);
      EXPECT_EQ(posted[0].Error()->errorid(), o.errorid);
      EXPECT_EQ(posted[0].Error()->errorinfo(), o.errorinfo);
      if (o.errorid != 1000) {
        EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
      }
      EXPECT_EQ(posted[0].BodyCount(), 1u);
      EXPECT_TRUE(posted[0].session.empty());  // without route
    }
  }
}

TEST_F(XmlApiAccountTest, UpdateAccountInfoCarriesTheContextId) {
  uint32_t context = 77;
  Feed(&RestApiBody43, 200, "<result/>", &context);
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUpdateAccountInfo_Rsp);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  ASSERT_NE(posted[0].Body<mt::TU32>(1), nullptr);
  EXPECT_EQ(posted[0].Body<mt::TU32>(1)->value(), 77u);

  struct Case {
    const char* name;
    uint32_t code;
    std::string body;
    std::vector<uint32_t> params;
  };
  const Case cases[] = {
      {"transfer", 404, "<result/>", {77}},
      {"not xml", 200, "nope", {77}},
      {"error child", 200, XmlAcctTErrorXml("30001"), {77, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(&RestApiBody43, c.code, c.body, &context);
    posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUpdateAccountInfo_Rsp);
    const auto& params = posted[0].Error()->params();
    EXPECT_EQ(std::vector<uint32_t>(params.begin(), params.end()), c.params);
  }
}

std::string XmlAcctTDepartments(int count) {
  std::string xml = "<departments>";
  for (int i = 0; i < count; ++i) {
    xml += "<department><departmentId>" + std::to_string(i + 1) + "</departmentId><departmentName>D" +
           std::to_string(i) + "</departmentName><fullPath>/a/b</fullPath><parentId>9</parentId><leaf>" +
           (i % 2 == 0 ? "true" : "false") + "</leaf><users/></department>";
  }
  return xml + "</departments>";
}

TEST_F(XmlApiAccountTest, CompanyDepartmentsInPagesOfTwenty) {
  struct Case {
    int departments;
    std::vector<int> pages;
  };
  const Case cases[] = {{40, {20, 20}}, {41, {20, 20, 1}}, {0, {}}, {3, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.departments);
    Feed(&RestApiBody46, 200, XmlAcctTDepartments(c.departments));
    const auto posted = Take();
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    int first = 1;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(posted[i].name, ev::Ev_MT_RestGetDepartmentCompany_Rsp);
      EXPECT_EQ(posted[i].Error()->errorid(), 1000u);
      const auto* page = posted[i].Body<mt::TMTWbParse_Quor_Departments>(1);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->departmentnum(), static_cast<uint32_t>(c.pages[i]));
      ASSERT_EQ(page->department_size(), c.pages[i]);
      EXPECT_EQ(page->department(0).departmentid(), static_cast<uint32_t>(first));
      first += c.pages[i];
    }
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetDepartmentCompany_Fin_Ntf);
    EXPECT_EQ(posted.back().BodyCount(), 0u);
  }
}

TEST_F(XmlApiAccountTest, DepartmentFieldsLeafAndNoFullPath) {
  Feed(&RestApiBody46, 200,
       "<list><x><departmentId>5</departmentId><departmentName>Sales</departmentName><fullPath>/c/s</fullPath>"
       "<parentId>2</parentId><leaf>false</leaf></x></list>");
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 2u);
  const auto& d = posted[0].Body<mt::TMTWbParse_Quor_Departments>(1)->department(0);
  EXPECT_EQ(d.departmentid(), 5u);
  EXPECT_EQ(d.departmentname(), "Sales");
  EXPECT_EQ(d.parentid(), 2u);
  EXPECT_EQ(d.leaf(), "false");
  EXPECT_FALSE(d.has_fullpath());
  EXPECT_FALSE(d.has_niid());
}

TEST_F(XmlApiAccountTest, BatchAccountInfoPostsOnlyTheClosingNotice) {
  Feed(&RestApiBody54, 200, "<users><user><niid>1</niid></user><user><niid>2</niid></user></users>");
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestQueryUserInfo_Fin_Ntf);
  EXPECT_EQ(posted[0].BodyCount(), 0u);
  Feed(&RestApiBody54, 502, "x");
  posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestQueryUserInfo_Rsp);
  EXPECT_EQ(posted[0].Error()->errorid(), 502u);
}

TEST_F(XmlApiAccountTest, DepartmentVersionWithAndWithoutVersion) {
  struct Case {
    const char* body;
    uint64_t version;
  };
  const Case cases[] = {{"<r><version> 1234567</version></r>", 1234567}, {"<r/>", 0}, {"<r><version>x</version></r>", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Feed(&RestApiBody56, 200, c.body);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetDepartmentVersion_Rsp);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    ASSERT_NE(posted[0].Body<mt::TU64>(1), nullptr);
    EXPECT_EQ(posted[0].Body<mt::TU64>(1)->value(), c.version);
  }
}

TEST_F(XmlApiAccountTest, HeartbeatAnswersOnlyItsErrors) {
  Feed(&RestApiBody61, 200, "<result><ok/></result>");
  EXPECT_TRUE(Take().empty());
  struct Case {
    const char* name;
    uint32_t code;
    std::string body;
    uint32_t errorid;
  };
  const Case cases[] = {{"error child", 200, XmlAcctTErrorXml("40404"), 40404},
                        {"not xml", 200, "<<", 10000},
                        {"http", 503, "", 503}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(&RestApiBody61, c.code, c.body);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestApiHeartBeatErr_Ntf);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorid);
  }
}

TEST_F(XmlApiAccountTest, LoggingMembersPostNothing) {
  const XmlAcctTBody bodies[] = {&RestApiBody1,  &RestApiBody2,  &RestApiBody4, &RestApiBody42,
                                 &RestApiBody45, &RestApiBody47, &RestApiBody67, &RestApiBody72};
  for (XmlAcctTBody body : bodies) {
    Feed(body, 200, "<result><password>secret</password></result>");
    Feed(body, 500, "");
  }
  RestApiHeader4("Set-Cookie: a=b\r\n", 17, nullptr);
  EXPECT_TRUE(Take().empty());
}

// ---- The portrait ----------------------------------------------------------------------------

TRestPortraitQuery XmlAcctTQuery(uint32_t size, const char* file) {
  TRestPortraitQuery query{};
  query.dwPortraitSize = size;
  std::snprintf(query.achPortrait, sizeof query.achPortrait, "%s", "https://host.test/p/1.jpg");
  std::snprintf(query.achFileName, sizeof query.achFileName, "%s", file);
  return query;
}

TEST_F(XmlApiAccountTest, PortraitIsWrittenWithModeSixHundred) {
  const std::string dir = TempDir("write");
  SetPortraitDir(dir);
  TRestPortraitQuery query = XmlAcctTQuery(7, "alice");
  const std::string picture("\xff\xd8\xff\0jpegdata", 12);
  Feed(&RestApiBody53, 200, picture, &query);
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetUserPortrait_Rsp);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  const auto* portrait = posted[0].Body<mt::TMTQueryPortrait>(1);
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->mtportrait(), mt::mtportrait64);  // size 7 is out of range
  EXPECT_EQ(portrait->portraitstr(), "https://host.test/p/1.jpg");
  EXPECT_EQ(portrait->filename(), "alice");
  struct stat st = {};
  ASSERT_EQ(::lstat((dir + "alice.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(dir + "alice.jpg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
  // Nothing else is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(XmlApiAccountTest, PortraitNeverFollowsALinkAtItsName) {
  const std::string dir = TempDir("link");
  const std::string victim = dir + "victim.txt";
  { std::ofstream(victim) << "keep"; }
  ASSERT_EQ(::symlink(victim.c_str(), (dir + "bob.jpg").c_str()), 0);
  SetPortraitDir(dir);
  TRestPortraitQuery query = XmlAcctTQuery(mt::mtportrait40, "bob");
  Feed(&RestApiBody53, 200, "picture", &query);
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  EXPECT_EQ(posted[0].Body<mt::TMTQueryPortrait>(1)->mtportrait(), mt::mtportrait40);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  struct stat st = {};
  ASSERT_EQ(::lstat((dir + "bob.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(XmlApiAccountTest, PortraitFailuresAnswerTheirErrors) {
  const std::string dir = TempDir("fail");
  struct Case {
    const char* name;
    std::string prefix;
    const char* file;
    uint32_t code;
    size_t bytes;
    uint32_t errorid;
    const char* errorinfo;
  };
  const Case cases[] = {
      {"missing directory", dir + "missing/", "alice", 200, 10, 3001, "failed to open file"},
      {"no directory set", "", "alice", 200, 10, 3001, "failed to open file"},
      {"name with ../", dir, "../alice", 200, 10, 3001, "failed to open file"},
      {"over 5 MiB", dir, "big", 200, 5 * 1024 * 1024 + 1, 3001, "failed to open file"},
      {"http 404", dir, "alice", 404, 10, 404, "连接服务器超时！"},
      {"empty body", dir, "alice", 200, 0, 200, "连接服务器超时！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPortraitDir(c.prefix);
    TRestPortraitQuery query = XmlAcctTQuery(mt::mtportrait128, c.file);
    Feed(&RestApiBody53, c.code, std::string(c.bytes, 'p'), &query);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetUserPortrait_Rsp);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorid);
    EXPECT_EQ(posted[0].Error()->errorinfo(), c.errorinfo);
    EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 0);
  EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "alice.jpg"));
}

TEST_F(XmlApiAccountTest, PortraitRequestsWithUnsafeNamesOrUrlsAreRefused) {
  const TRestApiRequestRow* row = nullptr;
  for (const TRestApiRequestRow& r : RestApiAccountRequestRows()) {
    if (std::string_view(r.event) == ev::Ev_MT_RestGetUserPortrait_Req) row = &r;
  }
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->start, nullptr);
  struct Case {
    const char* name;
    const char* file;
    const char* url;
  };
  const std::string longName(65, 'a');
  const Case cases[] = {
      {"parent", "../etc", "https://h.test/p.jpg"},
      {"slash", "a/b", "https://h.test/p.jpg"},
      {"dot dot", "..", "https://h.test/p.jpg"},
      {"dot", ".", "https://h.test/p.jpg"},
      {"empty", "", "https://h.test/p.jpg"},
      {"65 characters", longName.c_str(), "https://h.test/p.jpg"},
      {"file url", "alice", "file:///etc/passwd"},
      {"plain http on an https platform", "alice", "http://h.test/p.jpg"},
  };
  g_bRestUseHttps = 1;  // the platform's own scheme is https
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "xmlapi_account_refused.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTQueryPortrait body;
    body.set_mtportrait(mt::mtportrait64);
    body.set_portraitstr(c.url);
    body.set_filename(c.file);
    CMtMsg request;
    request.SetMsgId(ev::Ev_MT_RestGetUserPortrait_Req);
    request.AddBody(body);
    EXPECT_EQ(row->start(*row, request), ERestStart::kRefused);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetUserPortrait_Rsp);
    EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
    EXPECT_NE(errors.NewLines(kRestModule).find("[XmlAcctStart53]"), std::string::npos);
  }
}

TEST_F(XmlApiAccountTest, FillsClearTheStaticBlocksAndCheckTheRequest) {
  const std::string dir = TempDir("fill");
  const std::string picture = dir + "up.jpg";
  { std::ofstream(picture) << "jpeg"; }
  std::map<std::string_view, const TRestApiRequestRow*> rows;
  for (const TRestApiRequestRow& r : RestApiAccountRequestRows()) rows[r.event] = &r;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[ev::Ev_MT_RestGetUserPortrait_Req]->owner, ERestRequestOwner::kOther);
  EXPECT_EQ(rows[ev::Ev_MT_RestGetMeetingList_Req]->owner, ERestRequestOwner::kMeeting);
  EXPECT_EQ(rows[ev::Ev_MT_RestGetMeetingList_Req]->family, 3);

  // 55: a regular file within the cap.
  struct Case55 {
    std::string path;
    bool ok;
  };
  const Case55 uploads[] = {{picture, true}, {dir, false}, {dir + "missing.jpg", false}, {"", false}};
  for (const Case55& c : uploads) {
    SCOPED_TRACE(c.path);
    mt::TMTModifyPortrait modify;
    modify.set_x1(1);
    modify.set_y1(2);
    modify.set_width(30);
    modify.set_heith(40);
    modify.set_path(c.path);
    CMtMsg request;
    request.AddBody(modify);
    TRestApiParam55 block;
    std::memset(&block, 0x5a, sizeof block);
    std::string error;
    EXPECT_EQ(rows[ev::Ev_MT_RestMotifyUserPortrait_Req]->fill(request, &block, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(block.tParam.x1, 1u);
      EXPECT_EQ(block.tParam.height, 40u);
      EXPECT_STREQ(block.tParam.file, picture.c_str());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }

  // 71 and 76.
  mt::TMTSetAuthMode mode;
  mode.set_jid("a@b.test");
  mode.set_authmode(2);
  CMtMsg authRequest;
  authRequest.AddBody(mode);
  TRestApiParam71 auth;
  std::memset(&auth, 0x5a, sizeof auth);
  std::string error;
  ASSERT_TRUE(rows[ev::Ev_MT_RestSetAuthMode_Req]->fill(authRequest, &auth, error));
  EXPECT_STREQ(auth.tParam.jid, "a@b.test");
  EXPECT_EQ(auth.tParam.authMode, 2u);
  EXPECT_EQ(auth.tParam.jid[64], '\0');

  mt::TMTMeetingList list;
  list.set_startday("2024-01-01");
  list.set_endday("2024-01-31");
  list.set_isconfirm(true);
  list.set_start(5);
  list.set_count(20);
  list.set_order(1);
  CMtMsg listRequest;
  listRequest.AddBody(list);
  TRestApiParam76 meetings;
  std::memset(&meetings, 0x5a, sizeof meetings);
  ASSERT_TRUE(rows[ev::Ev_MT_RestGetMeetingList_Req]->fill(listRequest, &meetings, error));
  EXPECT_STREQ(meetings.tParam.startDay, "2024-01-01");
  EXPECT_STREQ(meetings.tParam.endDay, "2024-01-31");
  EXPECT_EQ(meetings.tParam.isConfirm, 1u);
  EXPECT_EQ(meetings.tParam.start, 5u);
  EXPECT_EQ(meetings.tParam.count, 20u);
  list.set_startday(std::string(30, '9'));
  CMtMsg longRequest;
  longRequest.AddBody(list);
  EXPECT_FALSE(rows[ev::Ev_MT_RestGetMeetingList_Req]->fill(longRequest, &meetings, error));
  CMtMsg empty;
  EXPECT_FALSE(rows[ev::Ev_MT_RestSetAuthMode_Req]->fill(empty, &auth, error));
}

// ---- The meeting list and a meeting's information -------------------------------------------

TEST_F(XmlApiAccountTest, MeetingListBecomesShortRoomsAndMeetings) {
  std::string meetings;
  for (int i = 0; i < 21; ++i) {
    meetings += "<meeting><id>" + std::to_string(100 + i) +
                "</id><subject>S</subject><feedbackStatus>1</feedbackStatus><rooms><int>7</int><int>8</int></rooms>"
                "</meeting>";
  }
  Feed(&RestApiBody76, 200,
       "<result><relatedData><relatedRooms><room><id>7</id><name>R7</name><regionName>G</regionName></room>"
       "</relatedRooms></relatedData><meetings>" + meetings + "</meetings></result>");
  const auto posted = Take();
  std::vector<std::string> names;
  for (const TRestPosted& p : posted) names.push_back(p.name);
  const std::vector<std::string> expected = {ev::Ev_MT_RestGetMeetingShortRoom_Ntf, ev::Ev_MT_RestGetMeetingRoomId_Ntf,
                                             ev::Ev_MT_RestGetShortMeeting_Ntf, ev::Ev_MT_RestGetShortMeeting_Ntf,
                                             ev::Ev_MT_RestGetMeetingList_Fin_Ntf};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(posted.size(), expected.size());
  EXPECT_EQ(posted[2].Body<mt::TMTShortMeetings>(0)->items_size(), 20);
  EXPECT_EQ(posted[3].Body<mt::TMTShortMeetings>(0)->items_size(), 1);
  EXPECT_EQ(posted[3].Body<mt::TMTShortMeetings>(0)->items(0).id(), 120u);
}

TEST_F(XmlApiAccountTest, MeetingListErrors) {
  struct Case {
    const char* name;
    uint32_t code;
    std::string body;
    const char* message;
    uint32_t errorid;
  };
  const Case cases[] = {
      {"session expired", 200, "<errorCode><code>10102</code><request>/meeting/list</request></errorCode>",
       ev::Ev_MT_RestUserSessionExpired_Ntf, 10102},
      {"server code", 200, "<errorCode><code>20500</code></errorCode>", ev::Ev_MT_RestGetMeetingList_Rsp, 20500},
      {"not xml", 200, "]]", ev::Ev_MT_RestGetMeetingList_Rsp, 10000},
      {"http", 401, "<x/>", ev::Ev_MT_RestGetMeetingList_Rsp, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(&RestApiBody76, c.code, c.body);
    const auto posted = Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.message);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorid);
    EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
  }
}

std::string XmlAcctTPersons(int count) {
  std::string xml = "<persons>";
  for (int i = 0; i < count; ++i) {
    xml += "<person><niId>p" + std::to_string(i) + "</niId><entMail>m</entMail><name>N</name>"
           "<participateNO>1</participateNO><isParticipated>" + std::to_string(i % 3) +
           "</isParticipated><participateType>2</participateType></person>";
  }
  return xml + "</persons>";
}

TEST_F(XmlApiAccountTest, MeetingInfoAndParticipantPagesOfTen) {
  struct Case {
    int persons;
    std::vector<int> pages;
  };
  const Case cases[] = {{25, {10, 10, 5}}, {10, {10}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.persons);
    Feed(&RestApiBody77, 200,
         "<meeting><id>42</id><subject>Review</subject><organiger>Ann</organiger><organigerNiId>o1</organigerNiId>"
         "<isVideoMeeting>1</isVideoMeeting><status>2</status><vMeeting><e164>0512</e164><shortNO>9</shortNO>"
         "</vMeeting><rooms><room><id>3</id><name>R3</name><regionName>G</regionName></room></rooms>" +
             XmlAcctTPersons(c.persons) + "</meeting>");
    const auto posted = Take();
    ASSERT_EQ(posted.size(), c.pages.size() + 1);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    const auto* conf = posted[0].Body<mt::TMTConfInfoById>(1);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->id(), 42u);
    EXPECT_EQ(conf->organizer(), "Ann");
    EXPECT_EQ(conf->organizerniid(), "o1");
    EXPECT_EQ(conf->isvideo(), 1u);
    EXPECT_EQ(conf->videoconfinfo().e164(), "0512");
    EXPECT_EQ(conf->videoconfinfo().shortno(), 9u);
    EXPECT_EQ(conf->confinforooms().roomcount(), 1u);
    EXPECT_EQ(conf->confinforooms().roominfo(0).name(), "R3");
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const TRestPosted& p = posted[i + 1];
      EXPECT_EQ(p.name, ev::Ev_MT_RestGetParticipants_Ntf);
      ASSERT_EQ(p.BodyCount(), 1u);
      const auto* page = p.Body<mt::TMTConfInfoParticipants>(0);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->participantcount(), static_cast<uint32_t>(c.pages[i]));
      EXPECT_EQ(page->participantinfo_size(), c.pages[i]);
      EXPECT_EQ(page->confe164(), "0512");
      EXPECT_EQ(page->id(), 42u);
    }
    if (c.persons > 0) {
      const auto& first = posted[1].Body<mt::TMTConfInfoParticipants>(0)->participantinfo();
      EXPECT_EQ(first[0].participantresponse(), mt::emResponseReject);       // 0
      EXPECT_EQ(first[1].participantresponse(), mt::emResponseParticipant);  // 1
      EXPECT_EQ(first[2].participantresponse(), mt::emResponseNoFeedback);   // 2
    }
  }
}

TEST_F(XmlApiAccountTest, MeetingInfoWithoutVideoOrRoomsStillCarriesThem) {
  Feed(&RestApiBody77, 200, "<m><id>5</id></m>");
  const auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  const auto* conf = posted[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(conf, nullptr);
  EXPECT_TRUE(conf->has_videoconfinfo());
  EXPECT_EQ(conf->videoconfinfo().e164(), "");
  EXPECT_EQ(conf->videoconfinfo().state(), 0u);
  EXPECT_TRUE(conf->has_confinforooms());
  EXPECT_EQ(conf->confinforooms().roomcount(), 0u);
}

TEST_F(XmlApiAccountTest, MeetingInfoErrorCodeNamesTheMeeting) {
  Feed(&RestApiBody77, 200, "<errorCode><code>20001</code><meetingId> 4711</meetingId><error>x</error></errorCode>");
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
  EXPECT_EQ(posted[0].Error()->errorid(), 20001u);
  EXPECT_EQ(posted[0].Error()->errorinfo(), "");
  ASSERT_EQ(posted[0].Error()->params_size(), 4);
  EXPECT_EQ(posted[0].Error()->params(0), 4711u);
  Feed(&RestApiBody77, 200, "<errorCode><code>20001</code></errorCode>");
  posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].Error()->params(0), 0u);
}

}  // namespace
