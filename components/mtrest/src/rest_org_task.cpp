// The organization download task "MicroblogDataProc" (rest_org_task.h).
//
// The network thread appends to the pending list; the task takes the front
// entry, parses it with the list's lock released, and erases it afterwards,
// so the list, the "busy" flag and the run state are read and written only
// under g_taskMutex. The task sleeps on a condition variable, woken by a
// new entry and by the stop, and walks the list again after its idle wait.

#include "rest_org_task.h"

#include <json/json.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_platform_error.h"
#include "rest_platform_org.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "rest_xml_read.h"
#include "webapi/loweibo.h"
#include "zur/clock.h"
#include "zur/os.h"
#include "zur/zur.h"

// The pending-answer list, in arrival order (guarded by g_taskMutex). It
// and the task's lock and signals live as long as the process and are never
// destroyed: the network thread and a task let go at program end may still
// touch them while the statics are destroyed.
std::vector<TPendingRsp*>& g_vecPendingRsp = *new std::vector<TPendingRsp*>;

namespace {

constexpr char kTaskName[] = "MicroblogDataProc";
constexpr uint8_t kTaskPriority = 80;
constexpr auto kTaskIdleWait = std::chrono::milliseconds(200);
// The pause after every message of the department list.
constexpr uint64_t kTaskPagePauseMs = 1;

std::mutex& g_taskMutex = *new std::mutex;
// The pause's wait: woken by the platform clock (a manual clock's advance)
// and by the stop.
std::mutex& g_pauseMutex = *new std::mutex;
std::condition_variable& g_pauseWake = *new std::condition_variable;
std::atomic<uint64_t> g_pausesBegun{0};
std::atomic<bool> g_pausing{false};
std::condition_variable& g_taskWake = *new std::condition_variable;  // a new entry, the stop
std::condition_variable& g_taskIdle = *new std::condition_variable;  // the list emptied, the task ended
bool g_taskRunning = false;          // the task takes entries
bool g_taskBusy = false;             // the front entry is being parsed
std::atomic<bool> g_taskStopping{false};

// Start and stop (the REST task) against each other.
std::mutex g_taskLifeMutex;

// The task's thread; a program that ends without the REST stop lets the
// task go (it may be inside a post while the statics are destroyed): only
// the REST stop joins it.
struct TTaskThread {
  std::thread thread;
  ~TTaskThread();
};
TTaskThread g_taskThread;

// The answers of one queued request: its pages and the closing answer.
struct TTaskAnswers {
  const char* request;
  const char* rsp;
  const char* fin;
  const char* caller;  // the queuing callback, for its log lines
};
constexpr TTaskAnswers kTaskDepartments{ev::Ev_MT_RestGetDepartmentAllUser_Req, ev::Ev_MT_RestGetDepartmentAllUser_Rsp,
                                        ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, "OnRestGetDepartmentAllUserRsp"};
constexpr TTaskAnswers kTaskDomainUsers{ev::Ev_MT_RestGetAllUserDomainUser_Req, ev::Ev_MT_RestGetAllUserDomainUser_Rsp,
                                        ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, "OnRestGetAllUserDomainUserRsp"};

void TaskFree(TPendingRsp* entry) {
  if (entry == nullptr) return;
  delete[] entry->pchData;
  delete entry;
}

// Posts name with the bodies along the route kept in the entry's reply message.
void TaskPost(const std::string& replyMsg, std::string_view name,
                 std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  (void)msg.Decode(replyMsg.data(), static_cast<uint16_t>(replyMsg.size()));
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  (void)PostToDispatch(msg);
}

// The answer of a list that cannot be read (or not be taken): errorid 10000
// for the platform API, then the closing answer.
void TaskAnswerUnreadable(const std::string& replyMsg, const TTaskAnswers& answers) {
  CMtMsg reply;
  (void)reply.Decode(replyMsg.data(), static_cast<uint16_t>(replyMsg.size()));
  uint16_t routeNum = 0;
  const std::unique_ptr<TRestRouteEntry[]> route(SaveMsgRoute(reply, routeNum));
  RestPostErrorAnswer(answers.rsp, kRestErrUnreadable, mt::emPlatformAPI, route.get(), routeNum);
  RestPostAnswer(answers.fin, route.get(), routeNum, {});
}

// The answers of a queued request by its name; null for another name.
const TTaskAnswers* TaskAnswersOf(const std::string& replyMsg) {
  CMtMsg reply;
  (void)reply.Decode(replyMsg.data(), static_cast<uint16_t>(replyMsg.size()));
  if (reply.GetMsgId() == kTaskDepartments.request) return &kTaskDepartments;
  if (reply.GetMsgId() == kTaskDomainUsers.request) return &kTaskDomainUsers;
  return nullptr;
}

void TaskWakePause() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  g_pauseWake.notify_all();
}

// After every message of the department list the task pauses 1 ms of
// platform time; the stop ends the pause early. False when the task is to
// stop.
bool TaskPause() {
  const uint64_t end = ZurClockNowMs() + kTaskPagePauseMs;
  ZurClockWaiter waiter;
  waiter.wake = [](void*) { TaskWakePause(); };
  ZurClockAddWaiter(&waiter);  // before the pause's lock (the clock's lock order)
  g_pausesBegun.fetch_add(1);
  g_pausing.store(true);
  {
    std::unique_lock<std::mutex> lock(g_pauseMutex);
    while (!g_taskStopping.load() && ZurClockNowMs() < end) {
      if (ZurClockIsManual()) {
        g_pauseWake.wait(lock);
      } else {
        const auto deadline = std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(static_cast<int64_t>(ZurClockRealDeadlineNs(end))));
        (void)g_pauseWake.wait_until(lock, deadline);
      }
    }
  }
  g_pausing.store(false);
  ZurClockRemoveWaiter(&waiter);
  return !g_taskStopping.load();
}

void TaskQueue(const TTaskAnswers& answers, const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
               uint16_t routeNum) {
  if (body == nullptr) bodyLen = 0;
  MT_LOG_INFO(kRestModule, "[%s] dataLen: %lu, strlen(data): %lu ", answers.caller, static_cast<unsigned long>(bodyLen),
              static_cast<unsigned long>(body != nullptr ? strnlen(body, bodyLen) : 0));
  auto* entry = new TPendingRsp;
  entry->pchData = new char[static_cast<size_t>(bodyLen) + 1];
  if (bodyLen != 0) std::memcpy(entry->pchData, body, bodyLen);
  entry->pchData[bodyLen] = '\0';
  entry->qwDataLen = bodyLen;
  CMtMsg reply;
  RestoreMsgRoute(reply, route, routeNum);
  reply.SetMsgId(answers.request);
  reply.Encode(entry->strReplyMsg);

  bool running = false;
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    running = g_taskRunning;
    if (running) g_vecPendingRsp.push_back(entry);
  }
  if (running) {
    g_taskWake.notify_all();
    return;
  }
  // Nobody would parse it: the requester gets its answer now.
  MT_LOG_WARN(kRestModule, "[%s] organization task not running: answered with %u ", answers.caller,
              kRestErrUnreadable);
  TaskAnswerUnreadable(entry->strReplyMsg, answers);
  TaskFree(entry);
}

// ---- all users of all user domains (XML) ----------------------------------------------

void TaskFillXmlUser(const wbXmlElement* user, mt::TMTWbParse_Quor_User& out) {
  RestOrgReadUserTexts(user, out, true);
  out.set_departmentid(static_cast<uint32_t>(RestXmlNum(user, "departmentId")));
}

// Records of users kept for the next page (every field is set again).
using TTaskUserPool = std::vector<std::unique_ptr<mt::TMTWbParse_Quor_User>>;

// Posts a page of users with the departments after it when given (both
// lent to the message, not copied), and empties the page, its records going
// to pool when given; the page's size.
// The users [begin, end) of page as messages the bus takes: halves of the
// range (each with the page's departments) until each fits; a single user
// too large still goes, as its 10000 answer.
void TaskPostUserRange(const std::string& replyMsg, const char* name, const mt::TMTWbParse_Quor_departmentUsers& page,
                       int begin, int end, const mt::TMTWbParse_Quor_Departments* depts) {
  CMtMsg msg;
  (void)msg.Decode(replyMsg.data(), static_cast<uint16_t>(replyMsg.size()));
  msg.SetMsgId(name);
  msg.AddBody(RestSuccessInfo());
  mt::TMTWbParse_Quor_departmentUsers part;
  part.set_usernum(static_cast<uint32_t>(end - begin));
  for (int i = begin; i < end; ++i) *part.add_user() = page.user(i);
  msg.AddBody(part);
  if (depts != nullptr) msg.AddBody(*depts);
  if (end - begin > 1 && msg.EncodedSize() > kMtMsgMaxLen) {
    const int middle = begin + (end - begin) / 2;
    TaskPostUserRange(replyMsg, name, page, begin, middle, depts);
    TaskPostUserRange(replyMsg, name, page, middle, end, depts);
    return;
  }
  (void)PostToDispatch(msg);
}

// An upper bound of the encoded users (every field with its tag and length
// at their widest) and departments, and room for the envelope: a page under
// it fits the bus without working out the exact size.
constexpr size_t kTaskUserFieldsBound = 110;
constexpr size_t kTaskEnvelopeRoom = 4096;
bool TaskSurelyFits(const mt::TMTWbParse_Quor_departmentUsers& page, const mt::TMTWbParse_Quor_Departments* depts) {
  size_t bound = kTaskEnvelopeRoom + (depts != nullptr ? depts->ByteSizeLong() : 0);
  for (const mt::TMTWbParse_Quor_User& u : page.user()) {
    bound += kTaskUserFieldsBound + u.niid().size() + u.jid().size() + u.account().size() + u.email().size() +
             u.e164().size() + u.mobile().size() + u.devicetype().size() + u.name().size() + u.extnum().size() +
             u.seat().size() + u.brief().size() + u.portrait40().size() + u.portrait64().size() +
             u.portrait128().size();
    if (bound > kMtMsgMaxLen) return false;
  }
  return true;
}

int TaskPostUsers(const std::string& replyMsg, const char* name, mt::TMTWbParse_Quor_departmentUsers& page,
                  mt::TMTWbParse_Quor_Departments* depts, TTaskUserPool* pool = nullptr) {
  const int size = page.user_size();
  page.set_usernum(static_cast<uint32_t>(size));
  const bool surelyFits = TaskSurelyFits(page, depts);
  CMtMsg msg;
  (void)msg.Decode(replyMsg.data(), static_cast<uint16_t>(replyMsg.size()));
  msg.SetMsgId(name);
  msg.AddBody(RestSuccessInfo());
  msg.AddBody(mt::TMTWbParse_Quor_departmentUsers());
  mt::TMTWbParse_Quor_departmentUsers* body = msg.GetMutableBody<mt::TMTWbParse_Quor_departmentUsers>(1);
  body->Swap(&page);
  mt::TMTWbParse_Quor_Departments* deptBody = nullptr;
  if (depts != nullptr) {
    msg.AddBody(mt::TMTWbParse_Quor_Departments());
    deptBody = msg.GetMutableBody<mt::TMTWbParse_Quor_Departments>(2);
    deptBody->Swap(depts);
  }
  const bool fits = surelyFits || msg.EncodedSize() <= kMtMsgMaxLen;
  if (fits) (void)PostToDispatch(msg);
  body->Swap(&page);
  if (deptBody != nullptr) deptBody->Swap(depts);  // the departments stay for the next page
  // Too large for the bus: the page goes in parts, no user lost.
  if (!fits) TaskPostUserRange(replyMsg, name, page, 0, size, depts);
  if (pool == nullptr) {
    page.clear_user();
  } else {
    while (!page.user().empty()) pool->emplace_back(page.mutable_user()->ReleaseLast());
  }
  return size;
}

// ---- all departments with all users (JSON) ----------------------------------------------

const Json::Value& TaskMember(const Json::Value& object, const char* key) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  const Json::Value* member = object.find(key, key + std::strlen(key));
  return member != nullptr ? *member : kNull;
}

// The values of one answer that jsoncpp's conversions refuse (an array or
// object for a text, a text or an out-of-range number for a number): they
// read as "" or 0 and are reported once, at the end of the answer, with
// their count and the first one (the parsing thread's own).
struct TTaskWrongKinds {
  uint32_t count = 0;
  std::string first;  // record and key of the first
};
thread_local TTaskWrongKinds t_taskWrongKinds;

void TaskWrongKind(const char* record, const char* key) {
  if (t_taskWrongKinds.count++ == 0) t_taskWrongKinds.first = std::string(record) + " " + key;
}

// A member's value into a text field: a JSON string straight from the
// reader's text, other values by jsoncpp's conversion.
void TaskAssignJsonText(const Json::Value& value, const char* key, const char* record, std::string& field) {
  const char* begin = nullptr;
  const char* end = nullptr;
  if (value.isString() && value.getString(&begin, &end)) {
    field.assign(begin, static_cast<size_t>(end - begin));
    return;
  }
  try {
    field = value.asString();
  } catch (const std::exception&) {
    TaskWrongKind(record, key);
    field.clear();
  }
}

std::string TaskJsonText(const Json::Value& object, const char* key, const char* record) {
  std::string text;
  TaskAssignJsonText(TaskMember(object, key), key, record, text);
  return text;
}

int32_t TaskJsonInt(const Json::Value& object, const char* key, const char* record) {
  const Json::Value& value = TaskMember(object, key);
  try {
    return value.asInt();
  } catch (const std::exception&) {
    TaskWrongKind(record, key);
    return 0;
  }
}

constexpr char kTaskUserRecord[] = "TMTWbParse_Quor_User";
constexpr char kTaskDeptRecord[] = "TMTWbParse_Quor_Department";

void TaskFillJsonDepartment(const Json::Value& dept, mt::TMTWbParse_Quor_Department& out) {
  out.set_departmentid(static_cast<uint32_t>(TaskJsonInt(dept, "department_id", kTaskDeptRecord)));
  out.set_departmentname(TaskJsonText(dept, "department_name", kTaskDeptRecord));
  out.set_parentid(static_cast<uint32_t>(TaskJsonInt(dept, "parent_id", kTaskDeptRecord)));
  out.set_leaf(std::to_string(TaskJsonInt(dept, "leaf", kTaskDeptRecord)));
  out.set_fullpath(TaskJsonText(dept, "full_path", kTaskDeptRecord));
  out.set_leftnode(static_cast<uint32_t>(TaskJsonInt(dept, "left_node", kTaskDeptRecord)));
}

// The text fields of a user by their keys.
struct TTaskUserText {
  const char* key;
  std::string* (mt::TMTWbParse_Quor_User::*field)();
};
constexpr TTaskUserText kTaskUserTexts[] = {
    {"niid", &mt::TMTWbParse_Quor_User::mutable_niid},
    {"jid", &mt::TMTWbParse_Quor_User::mutable_jid},
    {"account", &mt::TMTWbParse_Quor_User::mutable_account},
    {"email", &mt::TMTWbParse_Quor_User::mutable_email},
    {"e164", &mt::TMTWbParse_Quor_User::mutable_e164},
    {"mobile", &mt::TMTWbParse_Quor_User::mutable_mobile},
    {"device_type", &mt::TMTWbParse_Quor_User::mutable_devicetype},
    {"name", &mt::TMTWbParse_Quor_User::mutable_name},
    {"seat", &mt::TMTWbParse_Quor_User::mutable_seat},
    {"ext_num", &mt::TMTWbParse_Quor_User::mutable_extnum},
    {"brief", &mt::TMTWbParse_Quor_User::mutable_brief},
    {"portrait_40", &mt::TMTWbParse_Quor_User::mutable_portrait40},
    {"portrait_64", &mt::TMTWbParse_Quor_User::mutable_portrait64},
    {"portrait_128", &mt::TMTWbParse_Quor_User::mutable_portrait128},
};

// Sets every field of out (a record of the pool may hold an earlier
// user's): each key looked up, the keys the user lacks read as "".
void TaskFillJsonUser(const Json::Value& user, uint32_t departmentId, mt::TMTWbParse_Quor_User& out) {
  out.set_departmentid(departmentId);
  out.set_callprotocol(static_cast<uint32_t>(TaskJsonInt(user, "call_protocol", kTaskUserRecord)));
  for (const TTaskUserText& text : kTaskUserTexts) {
    TaskAssignJsonText(TaskMember(user, text.key), text.key, kTaskUserRecord, *(out.*text.field)());
  }
}

// A user record appended to the page, from the pool when it has one.
mt::TMTWbParse_Quor_User* TaskAddUser(mt::TMTWbParse_Quor_departmentUsers& page, TTaskUserPool& pool) {
  if (pool.empty()) return page.add_user();
  page.mutable_user()->AddAllocated(pool.back().release());
  pool.pop_back();
  return page.mutable_user(page.user_size() - 1);
}

// One page of the department list: success, the users (emptied
// afterwards), the departments; logs line with the page's
// size and the length of its text form (worked out only when the line is
// shown).
void TaskPostDeptPage(const std::string& replyMsg, mt::TMTWbParse_Quor_departmentUsers& users,
                      mt::TMTWbParse_Quor_Departments& depts, TTaskUserPool& pool, const char* line) {
  depts.set_departmentnum(static_cast<uint32_t>(depts.department_size()));
  const bool debug = line != nullptr && !CLogClient::Instance().IsDebugOff(kRestModule);
  int length = 0;
  if (debug) {
    users.set_usernum(static_cast<uint32_t>(users.user_size()));
    length = static_cast<int>(DescribeRecord(users).size());
  }
  const int size = TaskPostUsers(replyMsg, ev::Ev_MT_RestGetDepartmentAllUser_Rsp, users, &depts, &pool);
  if (debug) MT_LOG_DEBUG(kRestModule, line, size, length);
}

// Parses the departments; false when the task was stopped on the way.
bool TaskPostDepartments(const Json::Value& departments, const std::string& replyMsg, uint32_t& totalUsers) {
  mt::TMTWbParse_Quor_departmentUsers users;
  mt::TMTWbParse_Quor_Departments depts;
  TTaskUserPool pool;
  for (const Json::Value& dept : departments) {
    mt::TMTWbParse_Quor_Department* record = depts.add_department();
    TaskFillJsonDepartment(dept, *record);
    const uint32_t departmentId = record->departmentid();
    const Json::Value& list = TaskMember(dept, "users");
    uint32_t deptUsers = 0;
    if (list.isArray()) {
      for (const Json::Value& user : list) {
        TaskFillJsonUser(user, departmentId, *TaskAddUser(users, pool));
        ++deptUsers;
        if (users.user_size() >= kRestOrgTaskPageUsers) {
          TaskPostDeptPage(replyMsg, users, depts, pool,
                           "[ParseDepartmentAllUser] post each pack, users_cnt:%d, users_length:%d ");
          if (!TaskPause()) return false;
        }
      }
    }
    if (users.user_size() != 0) {
      TaskPostDeptPage(replyMsg, users, depts, pool,
                       "[ParseDepartmentAllUser] post the end pack, users_cnt:%d, users_length:%d ");
      if (!TaskPause()) return false;
    } else if (deptUsers == 0) {
      TaskPostDeptPage(replyMsg, users, depts, pool, nullptr);
      MT_LOG_DEBUG(kRestModule, "[ParseDepartmentAllUser] Empty department ");
      if (!TaskPause()) return false;
    }
    // Every page carries only its own department, also after a department
    // whose users filled whole pages exactly (its pages have all gone out).
    // The contact API hands up only a page's first department, and the
    // desktop learns the departments that way: a department left in the
    // list would stand first in the next one's pages, and the next would
    // never reach the desktop (departments of 100 and 3 users: the second
    // one lost).
    depts.clear_department();
    totalUsers += deptUsers;
  }
  return true;
}

// Takes the front entry (waiting for one); null when the task is to stop.
TPendingRsp* TaskTakeFront() {
  std::unique_lock<std::mutex> lock(g_taskMutex);
  while (!g_taskStopping.load() && g_vecPendingRsp.empty()) {
    // The idle wait: a new entry or the stop wakes the task earlier.
    (void)g_taskWake.wait_for(lock, kTaskIdleWait);
  }
  if (g_taskStopping.load()) return nullptr;
  g_taskBusy = true;
  return g_vecPendingRsp.front();
}

// Erases the front entry once parsed.
void TaskDoneFront(TPendingRsp* entry) {
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    if (!g_vecPendingRsp.empty() && g_vecPendingRsp.front() == entry) g_vecPendingRsp.erase(g_vecPendingRsp.begin());
    g_taskBusy = false;
  }
  TaskFree(entry);
  g_taskIdle.notify_all();
}

void TaskProcess(const TPendingRsp& entry) {
  CMtMsg reply;
  (void)reply.Decode(entry.strReplyMsg.data(), static_cast<uint16_t>(entry.strReplyMsg.size()));
  MT_LOG_INFO(kRestModule, "[MicroblogDataProcThread] msgId:%s ", reply.GetMsgId().c_str());
  try {
    if (reply.GetMsgId() == kTaskDomainUsers.request) {
      ParseAllUserDomainUser(entry);
    } else if (reply.GetMsgId() == kTaskDepartments.request) {
      ParseDepartmentAllUser(entry.pchData, entry.qwDataLen, entry.strReplyMsg);
    }
  } catch (const std::exception& e) {
    // Nothing may end the task: the request is answered as unreadable.
    MT_LOG_ERROR(kRestModule, "[MicroblogDataProcThread] msgId:%s parse failed: %s", reply.GetMsgId().c_str(),
                 e.what());
    if (const TTaskAnswers* answers = TaskAnswersOf(entry.strReplyMsg)) {
      TaskAnswerUnreadable(entry.strReplyMsg, *answers);
    }
  }
}

}  // namespace

void OnRestGetDepartmentAllUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum) {
  TaskQueue(kTaskDepartments, body, bodyLen, route, routeNum);
}

void OnRestGetAllUserDomainUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum) {
  TaskQueue(kTaskDomainUsers, body, bodyLen, route, routeNum);
}

void ParseAllUserDomainUser(const TPendingRsp& entry) {
  MT_LOG_INFO(kRestModule, "[ParseAllUserDomainUser] begin ");
  wbXmlElement* root = entry.pchData != nullptr ? wbXmlParse(entry.pchData) : nullptr;
  if (root == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ParseAllUserDomainUser] Parse_data_XML error ");
    TaskAnswerUnreadable(entry.strReplyMsg, kTaskDomainUsers);
    return;
  }
  const CRestXmlRoot rootFree(root);
  mt::TMTWbParse_Quor_departmentUsers page;
  uint32_t total = 0;
  for (const wbXmlElement* user = wbXmlChild("user", wbXmlChild("users", root)); user != nullptr;
       user = wbXmlNextSibling(nullptr, user)) {
    TaskFillXmlUser(user, *page.add_user());
    if (page.user_size() >= kRestOrgTaskPageUsers) {
      total += static_cast<uint32_t>(TaskPostUsers(entry.strReplyMsg, ev::Ev_MT_RestGetAllUserDomainUser_Rsp, page,
                                                   nullptr));
      if (g_taskStopping.load()) {
        // Cut off by the stop: the list is closed as unreadable.
        TaskAnswerUnreadable(entry.strReplyMsg, kTaskDomainUsers);
        return;
      }
    }
  }
  if (page.user_size() != 0) {
    const int size = TaskPostUsers(entry.strReplyMsg, ev::Ev_MT_RestGetAllUserDomainUser_Rsp, page, nullptr);
    MT_LOG_INFO(kRestModule, "[ParseAllUserDomainUser] in the end, user_size: %d ", size);
    total += static_cast<uint32_t>(size);
  }
  MT_LOG_INFO(kRestModule, "[ParseAllUserDomainUser] post AllUserDomainUser_Fin_Rsp to UI, dwTotalUser: %d",
              static_cast<int>(total));
  TaskPost(entry.strReplyMsg, ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, {});
}

void ParseDepartmentAllUser(const char* data, uint64_t dataLen, const std::string& replyMsg) {
  MT_LOG_INFO(kRestModule, "[ParseDepartmentAllUser] begin ");
  t_taskWrongKinds = {};
  Json::Value root;
  const std::string_view text(data != nullptr ? data : "", data != nullptr ? dataLen : 0);
  bool success = false;
  bool readable = JsonReadText(text, root) && root.isObject();
  if (readable) {
    try {
      const Json::Value& flag = TaskMember(root, "success");
      if (flag.isString()) throw Json::LogicError("success is a string");
      success = flag.asBool();
    } catch (const std::exception&) {
      readable = false;
    }
  }
  if (!readable) {
    MT_LOG_ERROR(kRestModule, "[ParseDepartmentAllUser] parse json error ");
    TaskAnswerUnreadable(replyMsg, kTaskDepartments);
  } else if (!success) {
    mt::TRestErrorInfo info;
    const Json::Value& code = TaskMember(root, "error_code");
    uint32_t errorCode = 0;
    try {
      errorCode = code.asUInt();  // a missing code reads as 0
    } catch (const std::exception&) {
      TaskWrongKind("TRestErrorInfo", "error_code");
    }
    // The server's code as it is: 0 is no success code (1000) either.
    info.set_errorid(errorCode);
    info.set_errorinfo(TaskJsonText(root, "description", "TRestErrorInfo"));
    info.set_apitype(mt::emPlatformAPI);
    TaskPost(replyMsg, ev::Ev_MT_RestGetDepartmentAllUser_Rsp, {&info});
    MT_LOG_ERROR(kRestModule, "[OnRestGetDepartmentAllUserRsp] success is 0, err_code: %d, description: %s  ",
                 static_cast<int>(info.errorid()), info.errorinfo().c_str());
  } else {
    const Json::Value& departments = TaskMember(root, "departments");
    const uint32_t deptNum = departments.isArray() ? departments.size() : 0;
    if (deptNum == 0) {
      MT_LOG_ERROR(kRestModule, "[ParseDepartmentAllUser] dwDeptNum is 0 ");
      TaskAnswerUnreadable(replyMsg, kTaskDepartments);
    } else {
      uint32_t totalUsers = 0;
      if (TaskPostDepartments(departments, replyMsg, totalUsers)) {
        TaskPost(replyMsg, ev::Ev_MT_RestGetDepartmentAllUser_Fin_Rsp, {});
        MT_LOG_INFO(kRestModule, "[ParseDepartmentAllUser] post fin_rsp dwDeptNum=%d, dwUserNum=%d ",
                    static_cast<int>(deptNum), static_cast<int>(totalUsers));
      } else {
        // Cut off by the stop: the list is closed as unreadable.
        TaskAnswerUnreadable(replyMsg, kTaskDepartments);
      }
    }
  }
  if (t_taskWrongKinds.count != 0) {
    MT_LOG_WARN(kRestModule, "[ParseDepartmentAllUser] %u values of the wrong kind read as \"\" or 0, the first: %s ",
                t_taskWrongKinds.count, t_taskWrongKinds.first.c_str());
  }
  MT_LOG_INFO(kRestModule, "[OnRestGetDepartmentAllUserRsp] parse end ");
}

void MicroblogDataProcThread() {
  ZurTaskInfoAdd(ZurTaskSelf(), static_cast<uint32_t>(getpid()), kTaskName);
  (void)ZurTaskSetPriority(ZurTaskSelf(), kTaskPriority, SCHED_OTHER);
  while (TPendingRsp* entry = TaskTakeFront()) {
    TaskProcess(*entry);
    TaskDoneFront(entry);
  }
  (void)ZurTaskInfoDel(ZurTaskSelf());
}

void RestOrgTaskStart() {
  std::lock_guard<std::mutex> life(g_taskLifeMutex);
  if (g_taskThread.thread.joinable()) return;  // started once
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    g_taskStopping.store(false);
    g_taskRunning = true;
  }
  try {
    g_taskThread.thread = std::thread([] {
      pthread_setname_np(pthread_self(), "MicroblogDataPr");  // 15 characters kept
      MicroblogDataProcThread();
    });
  } catch (const std::system_error& e) {
    MT_LOG_ERROR(kRestModule, "[RestOrgTaskStart] task %s not created: %s", kTaskName, e.what());
    std::lock_guard<std::mutex> lock(g_taskMutex);
    g_taskRunning = false;
  }
}

void RestOrgTaskStop() {
  std::lock_guard<std::mutex> life(g_taskLifeMutex);
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    g_taskRunning = false;  // later answers are answered at once
    g_taskStopping.store(true);
  }
  g_taskWake.notify_all();
  TaskWakePause();
  g_taskIdle.notify_all();  // a waiter for the idle list: nothing more is parsed
  if (g_taskThread.thread.joinable()) g_taskThread.thread.join();
  std::vector<TPendingRsp*> left;
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    left.swap(g_vecPendingRsp);
    g_taskBusy = false;
  }
  if (!left.empty()) {
    MT_LOG_INFO(kRestModule, "[RestOrgTaskStop] %lu queued answers answered with %u ",
                static_cast<unsigned long>(left.size()), kRestErrUnreadable);
  }
  for (TPendingRsp* entry : left) {
    // Not parsed: the requester still gets its answer and the closing one.
    if (const TTaskAnswers* answers = TaskAnswersOf(entry->strReplyMsg)) {
      TaskAnswerUnreadable(entry->strReplyMsg, *answers);
    }
    TaskFree(entry);
  }
  g_taskIdle.notify_all();
}

TTaskThread::~TTaskThread() {
  if (!thread.joinable()) return;
  // The program ends without the REST stop: the task is told to end and let go.
  g_taskStopping.store(true);
  g_taskWake.notify_all();
  TaskWakePause();
  thread.detach();
}

bool RestOrgTaskWaitIdleForTest() {
  constexpr auto kTaskIdleBound = std::chrono::seconds(30);
  std::unique_lock<std::mutex> lock(g_taskMutex);
  return g_taskIdle.wait_for(lock, kTaskIdleBound,
                             [] { return !g_taskRunning || (g_vecPendingRsp.empty() && !g_taskBusy); });
}

TRestOrgTaskPauses RestOrgTaskPausesForTest() {
  TRestOrgTaskPauses pauses;
  pauses.pausing = g_pausing.load();
  pauses.begun = g_pausesBegun.load();
  return pauses;
}
