// Upload files of multipart requests and the older XML family (requests by
// API id with a parameter block) through the client against the fake
// web-API server on loopback.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "transfer_fixture.h"
#include "wb_internal.h"
#include "webapi/wbapi.h"

namespace {

using transfertest::TransferTest;

// A folder of its own under the test temp folder, removed at the end.
class ApiFamTempDir {
 public:
  // mkdtemp writes the final name over the X's, so the pattern goes into a writable buffer that
  // needs its own NUL. On failure the test is marked failed but goes on: a constructor cannot use
  // the ASSERT macros. path_ then stays empty, and the destructor skips the rmdir.
  ApiFamTempDir() {
    std::string pattern = ::testing::TempDir() + "/apifam.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      ADD_FAILURE() << "no temp folder under " << ::testing::TempDir();
    } else {
      path_ = buf.data();
    }
  }
  // rmdir removes only an empty folder, so whatever a test creates inside has to be registered
  // through Write or Track. std::remove also takes links, pipes and empty folders. For a tracked
  // name that was never created it merely fails, and the result is ignored.
  ~ApiFamTempDir() {
    for (const std::string& p : made_) std::remove(p.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  // The stream is a temporary that closes at the end of its statement, so the content is in the
  // file before the path goes back to the caller.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string p = Track(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Registers a name without creating anything: for links, folders and pipes the test makes
  // itself, and for paths that must stay missing. With insertion at the front, Track("d") followed
  // by Track("d/f") removes the file before its folder.
  std::string Track(const std::string& name) {
    made_.insert(made_.begin(), path_ + "/" + name);  // removed in reverse order
    return made_.front();
  }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

// Lower-case hex with the high half of each byte first: 0x3a gives kHex[3] = '3', then kHex[10] =
// 'a'. EVP_Digest sets len to 32 for SHA-256, so the text has 64 characters, the form compared
// with the sha256 the fake server reports for a part.
std::string ApiFamSha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// Bytes start 7, 138, 13 (269 & 0xff). As 131 is odd, all 256 values occur before the pattern
// repeats, NUL and non-ASCII bytes among them. Content treated as text, or shifted by anything but
// a multiple of 256 bytes, therefore gets another hash.
std::string ApiFamPattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return s;
}

TEST_F(TransferTest, UploadFileGoesAsFilePartAfterTheFields) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/up", "upload": true, "body": "ok"}])"));
  ApiFamTempDir dir;
  const std::string content = ApiFamPattern(70000);  // more than one read of libcurl
  const std::string path = dir.Write("face 1.jpg", content);
  loWeibo_request* r = loWeibo_request_new();
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "picture", path.c_str()));
  // The last two arguments ask for a multipart form and a synchronous transfer. The answer is thus
  // already recorded when Start returns, and the checks below need no wait.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/up", "a=1", kWbMethodPost, 1, nullptr, 0, nullptr, r, 1, 1));
  ASSERT_EQ(1u, answers.Count());
  EXPECT_EQ(200u, answers.All()[0].code);
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("POST", seen[0].method);
  EXPECT_NE(std::string::npos, seen[0].Header("Content-Type").find("multipart/form-data"));
  // The form text "a=1" becomes a part of its own in front of the file, so the file is parts[1].
  ASSERT_EQ(2u, seen[0].parts.size());
  EXPECT_EQ("a", seen[0].parts[0].name);
  EXPECT_EQ("1", seen[0].parts[0].value);
  EXPECT_EQ("picture", seen[0].parts[1].name);
  // Only the last component of the path is sent as the file name, without the temp folder, and its
  // space arrives unchanged.
  EXPECT_EQ("face 1.jpg", seen[0].parts[1].filename);
  EXPECT_EQ(content.size(), seen[0].parts[1].size);
  EXPECT_EQ(ApiFamSha256(content), seen[0].parts[1].sha256);
}

TEST_F(TransferTest, UploadFileRefusedUnlessRegularAndWithinTheCap) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/up", "upload": true, "body": "ok"}])"));
  ApiFamTempDir dir;
  // Ten bytes are the edge for the caps below: a cap of 10 lets the file through and 9 refuses it,
  // so the cap itself is still allowed.
  const std::string regular = dir.Write("ten.bin", std::string(10, 'x'));
  // Each path is tracked before it is created, so the folder is still emptied when a later ASSERT
  // leaves the test early.
  const std::string link = dir.Track("link.bin");
  ASSERT_EQ(0, ::symlink(regular.c_str(), link.c_str()));
  const std::string folder = dir.Track("folder");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer,
  // so the test would hang instead of getting its refusal.
  const std::string fifo = dir.Track("pipe");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  struct Case {
    const char* name;
    std::string path;
    int max;        // kWbOptUploadMax, 0: default
    // With 0 the request is no multipart form, and a start that carries an upload file is then
    // refused even though the file itself is fine.
    int formUpload;
    bool sent;
  } cases[] = {
      {"regular at the cap", regular, 10, 1, true},
      {"regular under the default cap", regular, 0, 1, true},
      {"over the cap", regular, 9, 1, false},
      {"link to a regular file", link, 0, 1, false},
      {"folder", folder, 0, 1, false},
      {"pipe", fifo, 0, 1, false},
      {"device", "/dev/null", 0, 1, false},
      {"missing", dir.Track("missing.bin"), 0, 1, false},
      {"not multipart", regular, 0, 0, false},
  };
  // Running total of the requests that should have got through. Both the callbacks and the
  // server's list are compared with it, so a refused case that was sent after all shows up at its
  // own pass.
  size_t sent = 0;
  int tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loWeibo_request* r = loWeibo_request_new();
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "file", c.path.c_str()));
    // The default cap is tested by leaving the option alone, since setopt refuses a cap of 0 (see
    // UploadOptionTest).
    if (c.max > 0) {
      ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadMax, c.max));
    }
    const int rc = Start(fake.BaseUrl() + "/up", "n=" + std::to_string(tag), kWbMethodPost, tag, nullptr, 0, nullptr,
                         r, c.formUpload, 1);
    ++tag;
    EXPECT_EQ(c.sent ? 0 : -1, rc);
    if (c.sent) ++sent;
    EXPECT_EQ(sent, answers.Count());  // sync: a refused start has no callback
  }
  const auto seen = fake.Requests();
  // Checked on the server's side as well: the refusals must not have reached it, not even without
  // the file part.
  ASSERT_EQ(sent, seen.size());
  for (const auto& s : seen) {
    ASSERT_EQ(2u, s.parts.size());
    EXPECT_EQ("ten.bin", s.parts[1].filename);
    EXPECT_EQ(10u, s.parts[1].size);
  }
}

// Needs no server, because the options are judged when they are set. A quote or line break in the
// field name would end the quoted name in the part's Content-Disposition header, so such names are
// refused there.
TEST(UploadOptionTest, RefusesBadFieldNamesAndCaps) {
  loWeibo_request* r = loWeibo_request_new();
  struct Case {
    const char* name;
    const char* field;
  } fields[] = {{"null", nullptr}, {"empty", ""}, {"quote", "a\"b"}, {"line break", "a\r\nb"},
                {"too long", "0123456789012345678901234567890123456789012345678901234567890123456789"
                             "0123456789012345678901234567890123456789012345678901234567890123456789"}};
  for (const Case& c : fields) {
    SCOPED_TRACE(c.name);
    // The path need not exist: setopt accepts a missing file, as the "missing" case of the test
    // above shows, and the file is looked at only by the start. The -1 here therefore comes from
    // the field name.
    EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadFile, c.field, "/tmp/x"));
  }
  EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadFile, "file", nullptr));  // removes the upload
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadMax, 0));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptUploadMax, -5));
  EXPECT_EQ(-1, loWeibo_request_setopt(nullptr, kWbOptUploadMax, 5));
  EXPECT_EQ(0, loWeibo_request_destroy(r));
}

// ---- The older family ---------------------------------------------------------------

// What the family's callbacks and the header hook saw, in order.
struct ApiFamEvent {
  std::string what;  // "hook", "body", "status"
  uint32_t code = 0;
  // Tells a null pointer from an empty answer, as both leave the body text empty.
  bool nullBody = false;
  // Holds the answer's text for "body" and the response header for "hook".
  std::string body;
  int headId = 0;        // the block copy's header during the body callback
  int headStartMode = 0;
  bool userIsRequest = false;  // status: the user data is the request
  int status = 0;
};

// One recorder for the whole process, because the hook gets no user data through which a test
// could pass its own object. Callbacks add events on the network thread while the test reads them,
// so events_ is touched only under mutex_.
class ApiFamRecorder {
 public:
  static ApiFamRecorder& Get() {
    static ApiFamRecorder recorder;
    return recorder;
  }
  void Add(ApiFamEvent e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
    changed_.notify_all();
  }
  // Waits for `count` events named `what` (bounded); false with a failure when they do not come.
  bool WaitFor(const std::string& what, size_t count) {
    // The lock is held whenever have() runs, also for the failure message, since wait_for takes it
    // again before it returns. Events count from the last Clear: a test that sends several
    // requests without clearing has to raise `count` each time.
    std::unique_lock<std::mutex> lock(mutex_);
    auto have = [&] {
      size_t n = 0;
      for (const ApiFamEvent& e : events_) n += e.what == what ? 1 : 0;
      return n;
    };
    if (changed_.wait_for(lock, std::chrono::seconds(20), [&] { return have() >= count; })) return true;
    ADD_FAILURE() << "only " << have() << " of " << count << " " << what << " events came";
    return false;
  }
  // Returns a copy, so the caller can walk the list without the lock. Events added later are not
  // in it.
  std::vector<ApiFamEvent> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ApiFamEvent> events_;
};

// The text is copied by its length, so the event does not depend on the buffer after the callback
// or on a NUL at its end. userData is cast to a request, so tests that use a numbered start must
// pass the request as the user data.
void ApiFamBody(uint32_t httpCode, const char* body, uint32_t length, void* userData) {
  ApiFamEvent e;
  e.what = "body";
  e.code = httpCode;
  e.nullBody = body == nullptr;
  if (body != nullptr) e.body.assign(body, length);
  // The context is the client's own copy of the block, with the id and start mode filled in. It
  // has to be read during this callback: the status callback that follows destroys the request.
  if (const auto* head =
          static_cast<const TRestApiHeader*>(loWeibo_request_get_context(static_cast<loWeibo_request*>(userData)))) {
    e.headId = head->apiId;
    e.headStartMode = head->startMode;
  }
  ApiFamRecorder::Get().Add(e);
}

// Takes over the release: on kWbApiStatusDone the request is destroyed here, so a test must not
// touch it after a successful start with this callback. The event is added first, which means a
// test woken by "status" may run before the destroy has finished.
void ApiFamStatus(int status, long /*value*/, void* userData, loWeibo_request* request) {
  ApiFamEvent e;
  e.what = "status";
  e.status = status;
  e.userIsRequest = userData == request;
  ApiFamRecorder::Get().Add(e);
  if (status == kWbApiStatusDone && request != nullptr) loWeibo_request_destroy(request);
}

// Installed for the whole client, not for one request, so the event cannot tell whose header it
// was. Tests that look at the order of events keep a single request under way.
void ApiFamHook(loWeibo_request*, const char* header, uint32_t length) {
  ApiFamEvent e;
  e.what = "hook";
  e.body.assign(header, length);
  ApiFamRecorder::Get().Add(e);
}

// A zero-filled block of an id with the recording callbacks.
std::vector<unsigned char> ApiFamBlock(int id, bool withBody = true, bool withStatus = true) {
  // An id without a path has block size 0. The vector then stays empty, and the size check below
  // skips the copy.
  std::vector<unsigned char> block(loWeibo_api_block_size(id), 0);
  TRestApiParam common{};
  common.tCallBack.pfnBody = withBody ? &ApiFamBody : nullptr;
  common.tCallBack.pfnStatus = withStatus ? &ApiFamStatus : nullptr;
  // TRestApiParam is the part shared by the blocks at their start, so copying it over the first
  // bytes sets the callbacks and leaves the parameters zero: empty texts and 0 for numbers.
  if (block.size() >= sizeof common) std::memcpy(block.data(), &common, sizeof common);
  return block;
}

// The keys of "k=v&k=v" in order, joined with ",".
std::string ApiFamKeys(const std::string& query) {
  std::string keys;
  size_t at = 0;
  while (at < query.size()) {
    size_t amp = query.find('&', at);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(at, amp - at);
    keys += (keys.empty() ? "" : ",") + pair.substr(0, pair.find('='));
    at = amp + 1;
  }
  return keys;
}

class ApiFamilyTest : public TransferTest {
 protected:
  void SetUp() override {
    ApiFamRecorder::Get().Clear();
    loWeibo_set_header_hook(&ApiFamHook);
    // The count of live requests covers the process, so the tests compare with its value at the
    // start and not with 0.
    baseline_ = webapi::WbLiveRequestCount();
  }
  // The hook is global and would go on recording in later tests if it stayed set. The live count
  // is compared only after the base class has torn down, because a status event can be seen before
  // its request is destroyed.
  void TearDown() override {
    loWeibo_set_header_hook(nullptr);
    TransferTest::TearDown();
    EXPECT_EQ(baseline_, webapi::WbLiveRequestCount()) << "a request was not released (or released twice)";
  }
  // A request of the family against the fake: base URL, CA, token.
  loWeibo_request* NewRequest(const char* token = nullptr) {
    loWeibo_request* r = loWeibo_request_new();
    EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptBaseUrl, fake.BaseUrl().c_str()));
    if (fake.https()) {
      EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptCaFile, fake.CaFile().c_str()));
    }
    if (token != nullptr) {
      EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptToken, token));
    }
    return r;
  }
  // A prefix route on "/" that answers any path. `extra` lands inside the route's JSON object,
  // right before its closing brace, so a non-empty one has to begin with a comma.
  bool ServeAll(const std::string& extra = "") {
    return fake.SetRoutes(R"([{"path": "/", "prefix": true, "body": "<ok/>", "set_cookies": ["S=1; Path=/api"])" +
                          extra + "}]");
  }
  int baseline_ = 0;
};

// The requests are started without waiting for one another and are told apart by path afterwards,
// so each row of the table needs a path of its own. The blocks are zero-filled and the full key
// lists are still expected: empty texts and zero numbers are sent, not left out.
TEST_F(ApiFamilyTest, EveryIdWithAPathSendsItsMethodPathAndKeys) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(ServeAll());
  struct Case {
    int id;
    const char* method;
    const char* path;
    const char* keys;  // in order: the query's for GET, the form body's for POST
  } cases[] = {
      {2, "POST", "/api/accountToken", "oauth_consumer_key,oauth_consumer_secret"},
      {4, "POST", "/api/login", "username,password"},
      {41, "POST", "/api/ams/validateClientAccount",
       "oauth_consumer_key,oauth_consumer_secret,username,password,deviceType,apiHost"},
      {42, "GET", "/api/ams/getAccountInfo", "username"},
      {43, "GET", "/api/ams/updateAccountInfo", "username,mobileNum,extNum,seat,position,brief,sex,name"},
      {44, "POST", "/api/ams/updatePassword", "username,oldPassword,newPassword"},
      {45, "GET", "/api/department/all", ""},
      {46, "GET", "/api/department/company", "department_id"},
      {47, "GET", "/api/department/user", "department_id"},
      {54, "GET", "/api/ams/batchGetAccountInfo", "usernames"},
      {56, "GET", "/api/department/getDepartmentVersion", ""},
      {61, "GET", "/api/users/keepHeartbeat", ""},
      {66, "GET", "/api/ams/updateBrief", "username,brief"},
      {67, "GET", "/api/ams/listAccountByEntAndSn", "username,name,startRow,pageSize"},
      {68, "GET", "/api/ams/password/reset/mail", "mail"},
      {69, "GET", "/tsoapi/messages/likesme/t_data", "current_page,page_size"},
      {70, "GET", "/api/ams/setIsLikeQuery", "jid,isLikeQuery"},
      {71, "GET", "/api/ams/setAuthMode", "jid,authMode"},
      {72, "GET", "/api/ams/conditionQueryForPage", "inEnt,email,e164,name,mobilePhone,startRow,pageSize"},
      {76, "GET", "/meetingapi/meeting/list", "startDay,endDay,isConfirm,count,start,order"},
      {77, "GET", "/meetingapi/meeting/getById", "meetingId"},
      {78, "GET", "/meetingapi/meeting/listByRoom", "startTime,endTime,count,start,order,meetingRoomId"},
      {79, "GET", "/meetingapi/meeting/listByUser", "startTime,endTime,count,start,order,niId"},
      {80, "GET", "/meetingapi/meeting/delete", "meetingId"},
      {81, "GET", "/meetingapi/meeting/start", "meetingId"},
      {82, "GET", "/meetingapi/meeting/end", "meetingId"},
      {83, "GET", "/meetingapi/meeting/feedback", "meetingId,accept,joinType,participateNO,reasonId"},
      {84, "GET", "/meetingapi/room/getRecommendedVRoom", "startTime,endTime"},
      {85, "GET", "/meetingapi/room/listNormal", "start,count,order"},
      {86, "GET", "/meetingapi/room/getById", "meetingRoomId"},
      {87, "GET", "/meetingapi/room/getStatusById", "meetingRoomId"},
      {88, "GET", "/meetingapi/room/searchByName", "start,count,order,meetingRoomName"},
      {89, "GET", "/meetingapi/room/advanceSearch", "start,count,order,peopleAdmit,deviceIds"},
      {90, "GET", "/meetingapi/template/list", "start,count,order"},
      {91, "GET", "/meetingapi/template/getTemplateById", "id"},
      {92, "GET", "/meetingapi/notify/add", "meetingId,noticeTypes,titleType"},
      {93, "GET", "/meetingapi/meeting/getDeadLine", ""},
      {94, "GET", "/meetingapi/room/lockForOne", "meetingRoomId,startTime,endTime"},
      {95, "GET", "/meetingapi/notify/listNotifyByMax", "notifyId,messageType"},
      {96, "GET", "/meetingapi/notify/getById", "notifyId"},
      {97, "GET", "/meetingapi/room/deleteBookedMeetingRoom", "meetingId"},
      {98, "GET", "/meetingapi/room/isExistLockByFormKey", "meetingFormKey"},
      {99, "GET", "/meetingapi/regularMeeting/getById", "id"},
  };
  // A token of kWbTokenMax characters has to arrive whole; the header check below would notice a
  // single one missing.
  const std::string token(kWbTokenMax, 'T');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(0u, loWeibo_api_block_size(c.id));
    // The block is gone at the end of each pass, while its transfer may still be running. This
    // works because the start copies it (see TheStartCopiesTheBlock).
    const std::vector<unsigned char> block = ApiFamBlock(c.id);
    loWeibo_request* r = NewRequest(token.c_str());
    ASSERT_EQ(0, loWeibo_request_start_api(r, c.id, block.data()));
  }
  // Status is the last callback of a request, so once these have come the body events are recorded
  // too.
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", std::size(cases)));
  std::map<std::string, webapitest::FakeRequest> byPath;
  for (const auto& seen : fake.Requests()) byPath[seen.path] = seen;
  // Together with the lookup of each row below, equal sizes show that no path outside the table
  // was requested.
  ASSERT_EQ(std::size(cases), byPath.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(1u, byPath.count(c.path));
    const webapitest::FakeRequest& seen = byPath[c.path];
    EXPECT_EQ(c.method, seen.method);
    const bool post = std::string(c.method) == "POST";
    EXPECT_EQ(c.keys, ApiFamKeys(post ? seen.body : seen.query));
    if (post) {
      EXPECT_EQ("", seen.query);  // credentials only in the body
    }
    EXPECT_EQ(token, seen.Header("X-Account-Token"));
    // Leaves out the first letter to match both "Token" and "token".
    EXPECT_EQ(std::string::npos, seen.query.find("oken"));
  }
  for (const ApiFamEvent& e : ApiFamRecorder::Get().Events()) {
    if (e.what == "status") {
      EXPECT_TRUE(e.userIsRequest);
    }
    if (e.what == "body") {
      EXPECT_EQ(200u, e.code);
      EXPECT_EQ(1, e.headStartMode);
    }
  }
}

TEST_F(ApiFamilyTest, TextsAreEscapedAndNumbersDecimal) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  TRestApiParam79 block{};
  // Fills only the common start with the callbacks; the parameters keep the zeros from the
  // initializer.
  std::memcpy(&block, ApiFamBlock(79).data(), sizeof(TRestApiParam));
  std::strcpy(block.tParam.startTime, "2024-01-02 08:00");
  // '&' and '=' would split the query if they went out as they are. The last two bytes are one
  // UTF-8 character and are escaped byte by byte to %C3%BC.
  std::strcpy(block.tParam.endTime, "x&y=z/\xc3\xbc");
  block.tParam.count = 20;
  // The largest 32-bit unsigned value: handled as a signed int it would come out as -1.
  block.tParam.start = 4294967295u;
  block.tParam.order = 0;
  std::memset(block.tParam.niId, 'n', sizeof block.tParam.niId);  // filled to its end: cut to the field
  ASSERT_EQ(0, loWeibo_request_start_api(NewRequest(), 79, &block));
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 1));
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  // A space becomes %20 and not '+', order=0 is sent although it is zero, and niId arrives with as
  // many characters as its field has bytes.
  EXPECT_EQ("startTime=2024-01-02%2008%3A00&endTime=x%26y%3Dz%2F%C3%BC&count=20&start=4294967295&order=0&niId=" +
                std::string(sizeof block.tParam.niId, 'n'),
            seen[0].query);
}

TEST_F(ApiFamilyTest, CompletionRunsHookThenBodyThenStatusOnce) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(ServeAll());
  std::vector<unsigned char> block = ApiFamBlock(77);
  loWeibo_request* r = NewRequest();
  // The numbered starts take the user data as an argument of their own. It is the request itself
  // here, as both recording callbacks expect.
  ASSERT_EQ(0, loWeibo_request_start_api77(r, block.data(), r));
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 1));
  const auto events = ApiFamRecorder::Get().Events();
  // Three events in total, so no callback ran twice and none was left out.
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ("hook", events[0].what);
  EXPECT_NE(std::string::npos, events[0].body.find("Set-Cookie: S=1"));
  EXPECT_EQ("body", events[1].what);
  EXPECT_EQ(200u, events[1].code);
  EXPECT_EQ("<ok/>", events[1].body);
  EXPECT_EQ(77, events[1].headId);
  EXPECT_EQ(1, events[1].headStartMode);
  EXPECT_EQ("status", events[2].what);
  EXPECT_EQ(kWbApiStatusDone, events[2].status);
  EXPECT_TRUE(events[2].userIsRequest);
}

TEST_F(ApiFamilyTest, BlocksWithoutOneCallbackStillReleaseTheRequest) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  struct Case {
    const char* name;
    bool withBody;
    bool withStatus;
    const char* events;
  } cases[] = {
      {"no status callback: the client releases the request", true, false, "hook,body"},
      {"no body callback: the status only", false, true, "hook,status"},
      {"no callback at all", false, false, "hook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiFamRecorder::Get().Clear();
    // Taken before the request exists, so the same count afterwards means that it was released,
    // whoever had to do it.
    const int before = webapi::WbLiveRequestCount();
    const std::vector<unsigned char> block = ApiFamBlock(45, c.withBody, c.withStatus);
    loWeibo_request* r = NewRequest();
    ASSERT_EQ(0, loWeibo_request_start_api(r, 45, block.data()));
    // The client releases the request right after its last callback, on the
    // network thread: a sync request behind it ends only after that.
    const std::string last = std::string(c.events).substr(std::string(c.events).rfind(',') + 1);
    ASSERT_TRUE(ApiFamRecorder::Get().WaitFor(last, 1));
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/after", "", kWbMethodGet, 1, nullptr, 0, nullptr, nullptr, 0, 1));
    EXPECT_EQ(before, webapi::WbLiveRequestCount());
    std::string seen;
    for (const ApiFamEvent& e : ApiFamRecorder::Get().Events()) seen += (seen.empty() ? "" : ",") + e.what;
    // Read after the sync request, so the lists also show that a transfer outside the family adds
    // no event.
    EXPECT_EQ(c.events, seen);
  }
}

// Failed transfers still run the body callback and then the status, so the caller has one place to
// release its request. The start itself returns 0 in both cases: a missing base URL is reported
// through the callbacks.
TEST_F(ApiFamilyTest, TransfersWithoutAnswerGiveCodeZeroAndNullBody) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/api/department/all", "abort": true}])"));
  std::vector<unsigned char> block = ApiFamBlock(45);
  ASSERT_EQ(0, loWeibo_request_start_api(NewRequest(), 45, block.data()));  // the server drops it
  loWeibo_request* noBase = loWeibo_request_new();                          // no base URL: never sent
  ASSERT_EQ(0, loWeibo_request_start_api(noBase, 45, block.data()));
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 2));
  int bodies = 0;
  for (const ApiFamEvent& e : ApiFamRecorder::Get().Events()) {
    // No response header came in either case, so there is nothing to hand to the hook.
    EXPECT_NE("hook", e.what);
    if (e.what == "body") {
      ++bodies;
      EXPECT_EQ(0u, e.code);
      EXPECT_TRUE(e.nullBody);
    }
  }
  EXPECT_EQ(2, bodies);
  // Only the dropped request reached the server; the one without a base URL opened no connection
  // to it.
  EXPECT_EQ(1u, fake.Requests().size());
}

TEST_F(ApiFamilyTest, TheStartCopiesTheBlock) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  static TRestApiParam71 block{};  // a static block rewritten for the next request at once
  std::memcpy(&block, ApiFamBlock(71).data(), sizeof(TRestApiParam));
  std::strcpy(block.tParam.jid, "first@x");
  block.tParam.authMode = 1;
  loWeibo_request* r = NewRequest();
  ASSERT_EQ(0, loWeibo_request_start_api71(r, &block, r));
  // Rewritten while the transfer may still be waiting. If the client kept the pointer, the query
  // could show second@x and authMode=2.
  std::strcpy(block.tParam.jid, "second@x");
  block.tParam.authMode = 2;
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 1));
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("jid=first%40x&authMode=1", seen[0].query);
  // The id goes only into the client's copy, which is where the body callback reads it from.
  EXPECT_EQ(0, block.tHead.apiId);  // the caller's block is not written
}

TEST_F(ApiFamilyTest, RefusesIdsWithoutPathAndNullArguments) {
  transfertest::LogCapture log;
  // Zeroed memory of a real block's size, so the refusals in the loop come from the id and not
  // from a null block.
  const std::vector<unsigned char> big(sizeof(TRestApiParam53), 0);
  struct Case {
    const char* name;
    int id;
  } ids[] = {{"zero", 0}, {"one", 1}, {"hundred", 100}, {"no path", 5}, {"no path 73", 73}, {"negative", -3}};
  for (const Case& c : ids) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0u, loWeibo_api_block_size(c.id));
    loWeibo_request* r = loWeibo_request_new();
    EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptApi, c.id, big.data()));
    EXPECT_EQ(-1, loWeibo_request_start_api(r, c.id, big.data()));
    // A refused start or option leaves no block copy behind, so the request has no context.
    EXPECT_EQ(nullptr, loWeibo_request_get_context(r));
    EXPECT_EQ(0, loWeibo_request_destroy(r));  // still the caller's
  }
  loWeibo_request* r = loWeibo_request_new();
  // The numbered start for 73 exists but has no path behind it, so it refuses just like the
  // generic start with that id.
  EXPECT_EQ(-1, loWeibo_request_start_api73(r, big.data(), r));
  EXPECT_EQ(-1, loWeibo_request_start_api(r, 45, nullptr));
  EXPECT_EQ(-1, loWeibo_request_start_api(nullptr, 45, big.data()));
  EXPECT_EQ(-1, loWeibo_request_start_api76(nullptr, big.data(), nullptr));
  EXPECT_EQ(nullptr, loWeibo_request_get_context(nullptr));
  EXPECT_EQ(0, loWeibo_request_destroy(r));
  EXPECT_NE(std::string::npos, log.Text().find("pWBReq or pt_paraIn is NULL, error! "));
  EXPECT_EQ(sizeof(TRestApiParam76), loWeibo_api_block_size(76));
  EXPECT_EQ(sizeof(TRestApiParam53), loWeibo_api_block_size(53));
  // A refusal is told by the return value alone: no callback runs, so the caller must do its own
  // clean-up.
  EXPECT_TRUE(ApiFamRecorder::Get().Events().empty());
}

// Request 56 goes to a path under /api, so of the two table entries only the one for "/api" may be
// sent, and MID must not appear. The S=1 cookie set by the first answer must not come back with
// the second request either.
TEST_F(ApiFamilyTest, CookiesOfOptionFourteenUnlessOptionSixSaysNone) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  t_wbCookie table[2]{};
  std::strcpy(table[0].path, "/api");
  std::strcpy(table[0].pairs[0].name, "SID");
  std::strcpy(table[0].pairs[0].value, "abc");
  std::strcpy(table[1].path, "/meetingapi");
  std::strcpy(table[1].pairs[0].name, "MID");
  std::strcpy(table[1].pairs[0].value, "m");
  struct Case {
    const char* name;
    int mode;
    const char* cookie;
  } cases[] = {{"option 14's entries", 123, "SID=abc;"}, {"none", 2, ""}};
  const std::vector<unsigned char> block = ApiFamBlock(56);
  size_t done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's list starts anew for each case and the routes are set again. The recorder is
    // not cleared, which is why the wait below asks for one more status event each time.
    fake.Reset();
    ASSERT_TRUE(ServeAll());
    loWeibo_request* r = NewRequest();
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCookieMode, c.mode));
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCookieText, table, 2, "/api"));
    ASSERT_EQ(0, loWeibo_request_start_api(r, 56, block.data()));
    ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", ++done));
    const auto seen = fake.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(c.cookie, seen[0].Header("Cookie"));
  }
}

TEST_F(ApiFamilyTest, PortraitTakesTheWholeUrlOfTheFirstFilledSlot) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  // "localhost" with this port reaches the same server under a name other than the base URL's. The
  // request therefore arrives, and the missing token can be seen in its headers.
  const std::string port = std::to_string(fake.Port());
  struct Case {
    const char* name;
    std::vector<std::string> slots;  // written in order from slot 0
    const char* path;                // "" when nothing is sent
    const char* query;
    bool token;
  } cases[] = {
      {"slot 2 on the base URL's server", {"", "", fake.BaseUrl() + "/portrait/a.jpg?size=64"}, "/portrait/a.jpg",
       "size=64", true},
      {"another server name gets no token", {"http://localhost:" + port + "/p/b.jpg"}, "/p/b.jpg", "", false},
      {"a slot filled to its end holds no URL", {std::string(kWbApiLongText, 'a'), fake.BaseUrl() + "/p/c.jpg"},
       "/p/c.jpg", "", true},
      {"no URL at all", {}, "", "", false},
      {"not http", {"ftp://127.0.0.1/x.jpg"}, "", "", false},
  };
  size_t done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reset();
    ASSERT_TRUE(ServeAll());
    ApiFamRecorder::Get().Clear();
    TRestApiParam53 block{};
    std::memcpy(&block, ApiFamBlock(53).data(), sizeof(TRestApiParam));
    for (size_t i = 0; i < c.slots.size(); ++i) {
      // Cut to the slot's size. A text of exactly kWbApiLongText characters leaves no room for a
      // NUL, so that slot is not taken as a URL and the next one is used. Shorter texts end at the
      // block's zeros.
      std::memcpy(block.tParam.url[i], c.slots[i].data(), std::min(c.slots[i].size(), kWbApiLongText));
    }
    // The token is set in each case; whether it is sent depends only on where the URL points.
    loWeibo_request* r = NewRequest("tok");
    ASSERT_EQ(0, loWeibo_request_start_api53(r, &block, r));
    ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 1));
    ++done;
    const auto seen = fake.Requests();
    // Without a usable http URL the start still returns 0, and the result comes as a body with
    // code 0 and a status. There is no hook event, which makes two.
    if (c.path[0] == '\0') {
      EXPECT_TRUE(seen.empty());
      const auto events = ApiFamRecorder::Get().Events();
      ASSERT_EQ(2u, events.size());
      EXPECT_EQ(0u, events[0].code);
      EXPECT_TRUE(events[0].nullBody);
      continue;
    }
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("GET", seen[0].method);
    EXPECT_EQ(c.path, seen[0].path);
    EXPECT_EQ(c.query, seen[0].query);
    EXPECT_EQ(c.token ? "tok" : "", seen[0].Header("X-Account-Token"));
  }
  EXPECT_EQ(std::size(cases), done);
}

// The file comes from the block itself, with no upload option set on the request. The start must
// turn it into the last part of a form, behind the four numbers.
TEST_F(ApiFamilyTest, ConfirmPortraitUploadsTheBlocksFileWithItsFields) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/api5/users/confirmPortrait", "upload": true, "body": "<ok/>"}])"));
  ApiFamTempDir dir;
  const std::string content = ApiFamPattern(5000);
  const std::string file = dir.Write("me.png", content);
  TRestApiParam55 block{};
  std::memcpy(&block, ApiFamBlock(55).data(), sizeof(TRestApiParam));
  // Four different values, so that two swapped fields would be noticed.
  block.tParam.x1 = 1;
  block.tParam.y1 = 2;
  block.tParam.width = 30;
  block.tParam.height = 40;
  std::strcpy(block.tParam.file, file.c_str());
  loWeibo_request* r = NewRequest("tok");
  ASSERT_EQ(0, loWeibo_request_start_api55(r, &block, r));
  ASSERT_TRUE(ApiFamRecorder::Get().WaitFor("status", 1));
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("POST", seen[0].method);
  // All parameters travel as form parts, so nothing may be left in the URL.
  EXPECT_EQ("", seen[0].query);
  EXPECT_EQ("tok", seen[0].Header("X-Account-Token"));
  ASSERT_EQ(5u, seen[0].parts.size());
  const char* names[] = {"x1", "y1", "width", "height"};
  const char* values[] = {"1", "2", "30", "40"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(names[i], seen[0].parts[i].name);
    EXPECT_EQ(values[i], seen[0].parts[i].value);
  }
  EXPECT_EQ("file", seen[0].parts[4].name);
  EXPECT_EQ("me.png", seen[0].parts[4].filename);
  EXPECT_EQ(ApiFamSha256(content), seen[0].parts[4].sha256);
}

// The file named in a block has to pass the same checks as one given by kWbOptUploadFile,
// including the cap: 100 bytes against 99 is refused. Here the start returns -1 at once, unlike a
// missing base URL, which is reported by callbacks.
TEST_F(ApiFamilyTest, ConfirmPortraitRefusesAFileThatIsNotRegularOrTooLarge) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(ServeAll());
  ApiFamTempDir dir;
  const std::string regular = dir.Write("big.png", std::string(100, 'p'));
  const std::string link = dir.Track("link.png");
  ASSERT_EQ(0, ::symlink(regular.c_str(), link.c_str()));
  const std::string folder = dir.Track("folder");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
  struct Case {
    const char* name;
    std::string path;
    int max;
  } cases[] = {{"link", link, 0},       {"folder", folder, 0}, {"missing", dir.Track("none.png"), 0},
               {"too large", regular, 99}, {"empty path", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRestApiParam55 block{};
    std::memcpy(&block, ApiFamBlock(55).data(), sizeof(TRestApiParam));
    std::strcpy(block.tParam.file, c.path.c_str());
    loWeibo_request* r = NewRequest();
    if (c.max > 0) {
      ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptUploadMax, c.max));
    }
    EXPECT_EQ(-1, loWeibo_request_start_api55(r, &block, r));
    EXPECT_EQ(0, loWeibo_request_destroy(r));  // refused: still the caller's
  }
  // A request behind them ends after anything they could have sent.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/after", "", kWbMethodGet, 1, nullptr, 0, nullptr, nullptr, 0, 1));
  // The one request is "/after" itself, so none of the refused starts sent anything, not even a
  // form without its file.
  EXPECT_EQ(1u, fake.Requests().size());
  EXPECT_TRUE(ApiFamRecorder::Get().Events().empty());
}

}  // namespace
