// The older XML family's account and organization answers, the portrait
// download and confirmation, the meeting list and a meeting's information,
// and the bus requests that start ids 53, 55, 71 and 76.
//
// The bodies run on the web-API client's network thread and post without
// route. A body is not terminated: it is copied before the XML reader sees it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_helpers.h"
#include "rest_xml_read.h"
#include "rest_xmlapi.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapi/wbparse_account.h"
#include "zur/log.h"

namespace {

constexpr int kXmlAcctApiType = 1;  // emPlatformAPI in every answer of the family
constexpr int kXmlAcctDepartmentPage = 20;
constexpr int kXmlAcctParticipantPage = 10;
constexpr uint32_t kXmlAcctPortraitFileError = 3001;
constexpr char kXmlAcctPortraitFileText[] = "failed to open file";
constexpr size_t kXmlAcctBaseLogMax = 256;
constexpr size_t kXmlAcctPortraitPathMax = 320;  // the path buffer of 321 bytes
constexpr char kXmlAcctPortraitSuffix[] = ".jpg";
constexpr uint32_t kXmlAcctPortraitMax = 5 * 1024 * 1024;  // a bigger picture is not stored

// Every answer of the family goes out without route.
void XmlAcctPost(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  RestPostAnswer(name, nullptr, 0, bodies);
}

void XmlAcctPostSuccess(std::string_view name) {
  const mt::TRestErrorInfo info = RestSuccessInfo();
  XmlAcctPost(name, {&info});
}

bool XmlAcctTransferFailed(uint32_t httpCode, const char* body, uint32_t length) {
  return httpCode != 200 || body == nullptr || length == 0;
}

// ---- The members that answer (43, 44, 46, 54, 55, 56, 61, 66, 68, 70, 71) ----------------------

// Which body line a member logs after its begin text.
enum class EXmlAcctBodyLine : uint8_t { kLong, kInt, kHttpInfo };

struct TXmlAcctMember;
// The member's success step on an answer without "error"; false: end
// without the end text.
using TXmlAcctSuccessFn = bool (*)(const TXmlAcctMember& member, const wbXmlElement* root, const char* body,
                                   uint32_t length, uint32_t contextId);

struct TXmlAcctMember {
  const char* answer;       // answer and error name
  const char* label;        // given to the XML reader; not used by it
  const char* begin;
  EXmlAcctBodyLine line;
  const char* success;      // logged after the success step (null: none)
  const char* parseFailed;
  const char* end;          // null: none
  TXmlAcctSuccessFn step;   // null: the status-only answer
  bool contextId;           // 43: the caller's context id in every error answer
};

void XmlAcctBodyLine(EXmlAcctBodyLine line, uint32_t httpCode, const char* body, uint32_t length) {
  switch (line) {
    case EXmlAcctBodyLine::kLong:
      MT_LOG_INFO(kRestModule, " body = %p    len = %lu    httpCode = %lu", static_cast<const void*>(body),
                  static_cast<unsigned long>(length), static_cast<unsigned long>(httpCode));
      break;
    case EXmlAcctBodyLine::kInt:
      MT_LOG_INFO(kRestModule, " body = %p    len = %d    httpCode = %d", static_cast<const void*>(body),
                  static_cast<int>(length), static_cast<int>(httpCode));
      break;
    case EXmlAcctBodyLine::kHttpInfo: {
      char text[128] = {};
      std::snprintf(text, sizeof text, " body = %p    len = %lu    httpCode = %lu", static_cast<const void*>(body),
                    static_cast<unsigned long>(length), static_cast<unsigned long>(httpCode));
      MT_LOG_INFO(kRestModule, "http info: %s", text);
      break;
    }
  }
}

void XmlAcctError(const TXmlAcctMember& member, int code, uint32_t contextId) {
  if (member.contextId) {
    NOTIFY_ERROR_EX1(code, member.answer, kXmlAcctApiType, contextId);
  } else {
    NOTIFY_ERROR_EX(code, member.answer, kXmlAcctApiType);
  }
}

void XmlAcctRun(const TXmlAcctMember& member, uint32_t httpCode, const char* body, uint32_t length,
                uint32_t contextId) {
  MT_LOG_INFO(kRestModule, "%s", member.begin);
  XmlAcctBodyLine(member.line, httpCode, body, length);
  if (XmlAcctTransferFailed(httpCode, body, length)) {
    if (member.line == EXmlAcctBodyLine::kHttpInfo) {
      MT_LOG_INFO(kRestModule, "[QUOR_API_P_KEEP_HEARTBEAT]  httpCode error or body is null ");
    }
    XmlAcctError(member, static_cast<int>(httpCode), contextId);
    if (member.end != nullptr) MT_LOG_INFO(kRestModule, "%s", member.end);
    return;
  }
  const std::string text(body, length);
  CRestXmlRoot root(wbXmlParse(text.c_str(), member.label));
  if (root.get() == nullptr) {
    XmlAcctError(member, static_cast<int>(kRestErrUnreadable), contextId);
    MT_LOG_INFO(kRestModule, "%s", member.parseFailed);
    if (member.end != nullptr) MT_LOG_INFO(kRestModule, "%s", member.end);
    return;
  }
  if (wbXmlChild("error", root.get()) != nullptr) {
    TWbXmlError* error = nullptr;
    size_t size = 0;
    CParseErrorXml* parser = wbParseErrorXml(body, length, &size, &error, 0, 0);
    if (error != nullptr) {
      MT_LOG_INFO(kRestModule, "Get <code> = %d   <error> = %s   <request> = %s", static_cast<int>(error->dwCode),
                  error->achError, error->achRequest);
      if (member.contextId) error->adwParam[0] = contextId;
      NotifyError(member.answer, error, kXmlAcctApiType);
    }
    wbFreeErrorXml(parser);
  } else if (member.step == nullptr) {
    XmlAcctPostSuccess(member.answer);
    if (member.success != nullptr) MT_LOG_INFO(kRestModule, "%s", member.success);
  } else {
    if (!member.step(member, root.get(), body, length, contextId)) return;
    if (member.success != nullptr) MT_LOG_INFO(kRestModule, "%s", member.success);
  }
  if (member.end != nullptr) MT_LOG_INFO(kRestModule, "%s", member.end);
}

bool XmlAcctUpdateAccount(const TXmlAcctMember& member, const wbXmlElement*, const char*, uint32_t,
                          uint32_t contextId) {
  const mt::TRestErrorInfo info = RestSuccessInfo();
  mt::TU32 context;
  context.set_value(contextId);
  XmlAcctPost(member.answer, {&info, &context});
  return true;
}

bool XmlAcctDepartments(const TXmlAcctMember& member, const wbXmlElement*, const char* body, uint32_t length,
                        uint32_t) {
  t_wbParse_Quor_Departments* departments = nullptr;
  size_t size = 0;
  CParseQuorDepartments* parser = wbParseQuorDepartments(body, length, &size, &departments, 0, 0);
  MT_LOG_INFO(kRestModule, "Get info successful！");
  MT_LOG_INFO(kRestModule, "XML Size = %lu    MemMalloc Size = %lu", static_cast<unsigned long>(length),
              static_cast<unsigned long>(size));
  const mt::TRestErrorInfo info = RestSuccessInfo();
  mt::TMTWbParse_Quor_Departments page;
  auto post = [&] {
    page.set_departmentnum(static_cast<uint32_t>(page.department_size()));
    XmlAcctPost(member.answer, {&info, &page});
    page.Clear();
  };
  if (departments != nullptr) {
    for (const t_wbParse_Quor_Department& d : departments->departments) {
      mt::TMTWbParse_Quor_Department* out = page.add_department();
      out->set_departmentid(static_cast<uint32_t>(d.departmentId));
      out->set_departmentname(d.departmentName);
      out->set_parentid(static_cast<uint32_t>(d.parentId));
      out->set_leaf(d.leaf);
      if (page.department_size() == kXmlAcctDepartmentPage) post();
    }
  }
  if (page.department_size() > 0) post();
  XmlAcctPost(ev::Ev_MT_RestGetDepartmentCompany_Fin_Ntf, {});
  wbFreeQuorDepartments(parser);
  return true;
}

bool XmlAcctBatchUsers(const TXmlAcctMember&, const wbXmlElement*, const char* body, uint32_t length, uint32_t) {
  t_wbParse_Quor_EntUsers* users = nullptr;
  size_t size = 0;
  CParseQuorEntUsers* parser = wbParseQuorEntUsers(body, length, &size, &users, 0, 0);
  if (users == nullptr) {
    ZurPrintf(1, 0, "pt_EntUsers == NULL, return! \n");
    wbFreeQuorEntUsers(parser);
    return false;
  }
  MT_LOG_INFO(kRestModule, "XML Size = %lu    MemMalloc Size = %lu", static_cast<unsigned long>(length),
              static_cast<unsigned long>(size));
  MT_LOG_INFO(kRestModule, "WEIBO_struct_bodycallback_init: pt_EntUsers->entUserNum = %d ",
              static_cast<int>(users->entUserNum));
  XmlAcctPost(ev::Ev_MT_RestQueryUserInfo_Fin_Ntf, {});
  wbFreeQuorEntUsers(parser);
  return true;
}

bool XmlAcctDepartmentVersion(const TXmlAcctMember& member, const wbXmlElement* root, const char*, uint32_t,
                              uint32_t) {
  const long version = wbXmlChildLong("version", root);
  MT_LOG_INFO(kRestModule, "department version = %ld", version);
  const mt::TRestErrorInfo info = RestSuccessInfo();
  mt::TU64 value;
  value.set_value(static_cast<uint64_t>(version));
  XmlAcctPost(member.answer, {&info, &value});
  return true;
}

bool XmlAcctHeartbeat(const TXmlAcctMember&, const wbXmlElement*, const char*, uint32_t, uint32_t) { return true; }

using enum EXmlAcctBodyLine;

// clang-format off
constexpr TXmlAcctMember kXmlAcct43 = {ev::Ev_MT_RestUpdateAccountInfo_Rsp, "AMS_UpdateAccountInfo.xml",
    "[QUOR_API_AMS_UPDATEACCOUNTINFO] -- BEGIN", kLong, "[QUOR_API_AMS_UPDATEACCOUNTINFO]Get info successful. ",
    "[QUOR_API_AMS_UPDATEACCOUNTINFO]  Parse_data_XML failed！", "[QUOR_API_AMS_UPDATEACCOUNTINFO] -- END",
    &XmlAcctUpdateAccount, true};
constexpr TXmlAcctMember kXmlAcct44 = {ev::Ev_MT_RestUpdatePassword_Rsp, "AMS_UpdatePassword.xml",
    "[QUOR_API_AMS_UPDATEPASSWORD] -- BEGIN", kLong, "[QUOR_API_AMS_UPDATEPASSWORD]Get info successful. ",
    "[QUOR_API_AMS_UPDATEPASSWORD]  Parse_data_XML failed！", "[QUOR_API_AMS_UPDATEPASSWORD] -- END", nullptr, false};
constexpr TXmlAcctMember kXmlAcct46 = {ev::Ev_MT_RestGetDepartmentCompany_Rsp, "Get_Department_Company.xml",
    "[QUOR_API_GET_DEPARTMENT_COMPANY] -- BEGIN ", kLong, nullptr,
    "[QUOR_API_GET_DEPARTMENT_COMPANY]  Parse_data_XML Failed！", nullptr, &XmlAcctDepartments, false};
constexpr TXmlAcctMember kXmlAcct54 = {ev::Ev_MT_RestQueryUserInfo_Rsp, "AMS_BatchGetAccountInfo.xml",
    "[QUOR_API_AMS_BATCHGETACCOUNTINFO]-- BEGIN", kLong, nullptr,
    "[QUOR_API_AMS_BATCHGETACCOUNTINFO] Parse_data_XML Failed！", "[QUOR_API_AMS_BATCHGETACCOUNTINFO]-- END",
    &XmlAcctBatchUsers, false};
constexpr TXmlAcctMember kXmlAcct55 = {ev::Ev_MT_RestMotifyUserPortrait_Rsp, "Confirm_Portrait.xml",
    "[QUOR_API_CONFIRM_PORTRAIT]-- BEGIN", kLong, "[QUOR_API_CONFIRM_PORTRAIT] Successed！",
    "[QUOR_API_CONFIRM_PORTRAIT] Parse_data_XML Failed！", "[QUOR_API_CONFIRM_PORTRAIT]-- END", nullptr, false};
constexpr TXmlAcctMember kXmlAcct56 = {ev::Ev_MT_RestGetDepartmentVersion_Rsp, "Department_Version.xml",
    " QUOR_API_DEPARTMENT_GET_VERSION-- BEGIN", kLong, nullptr,
    "[QUOR_API_DEPARTMENT_GET_VERSION] Parse_data_XML Failed！", nullptr, &XmlAcctDepartmentVersion, false};
constexpr TXmlAcctMember kXmlAcct61 = {ev::Ev_MT_RestApiHeartBeatErr_Ntf, "Keep_HeartBeat.xml",
    "[QUOR_API_P_KEEP_HEARTBEAT] -- BEGIN", kHttpInfo, "[QUOR_API_P_KEEP_HEARTBEAT] Successed！",
    "[QUOR_API_P_KEEP_HEARTBEAT]  Parse_data_XML Failed！", "[QUOR_API_P_KEEP_HEARTBEAT] -- END", &XmlAcctHeartbeat,
    false};
constexpr TXmlAcctMember kXmlAcct66 = {ev::Ev_MT_RestUpdateBrief_Rsp, nullptr, "[QUOR_API_AMS_UPDATEBRIEF]-- BEGIN",
    kInt, "[QUOR_API_AMS_UPDATEBRIEF] Successed！ ", "[QUOR_API_AMS_UPDATEBRIEF] Parse_data_XML Failed！",
    "[QUOR_API_AMS_UPDATEBRIEF]-- END", nullptr, false};
constexpr TXmlAcctMember kXmlAcct68 = {ev::Ev_MT_RestPassWordByMail_Rsp, nullptr,
    "[QUOR_API_AMS_PASSWORD_RESET_BY_MAIL]-- BEGIN", kInt, "[QUOR_API_AMS_PASSWORD_RESET_BY_MAIL] Successed！ ",
    "[QUOR_API_AMS_PASSWORD_RESET_BY_MAIL] Parse_data_XML Failed！", "[QUOR_API_AMS_PASSWORD_RESET_BY_MAIL]-- END",
    nullptr, false};
constexpr TXmlAcctMember kXmlAcct70 = {ev::Ev_MT_RestSetIsLikeQuery_Rsp, nullptr,
    "[QUOR_API_AMS_SET_IS_LIKE_QUERY]-- BEGIN", kInt, "Successed！ ",
    "[QUOR_API_AMS_SET_IS_LIKE_QUERY] Parse_data_XML Failed！", "[QUOR_API_AMS_SET_IS_LIKE_QUERY]-- END", nullptr,
    false};
constexpr TXmlAcctMember kXmlAcct71 = {ev::Ev_MT_RestSetAuthMode_Rsp, nullptr, "[QUOR_API_AMS_SET_AUTH_MODE]-- BEGIN",
    kInt, "Successed ", "[QUOR_API_AMS_SET_AUTH_MODE] Parse_data_XML Failed！", "[QUOR_API_AMS_SET_AUTH_MODE]-- END",
    nullptr, false};
// clang-format on

// ---- The portrait file (53) -------------------------------------------------------------------

// One path component of at most 64 characters: no "/", not "." or "..".
bool XmlAcctPortraitNameOk(std::string_view name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Writes the picture as dir + prefix + name + ".jpg" (the portrait directory
// is a prefix: its part after the last "/" begins the file name) through a
// temporary file of mode 0600 made with O_EXCL|O_NOFOLLOW, renamed over the
// final name (a link there is replaced, never followed). False when the
// directory is missing or nothing could be written; no partial file stays.
bool XmlAcctWritePortrait(const char* fileName, const char* body, uint32_t length) {
  char prefix[sizeof g_szRestPortraitDir] = {};
  {
    CRestLockGuard guard;
    std::memcpy(prefix, g_szRestPortraitDir, sizeof prefix - 1);
  }
  const std::string_view whole(prefix);
  const size_t slash = whole.rfind('/');
  if (slash == std::string_view::npos || !XmlAcctPortraitNameOk(fileName)) return false;
  const std::string dir(whole.substr(0, slash + 1));
  const std::string finalName = std::string(whole.substr(slash + 1)) + fileName + kXmlAcctPortraitSuffix;
  if (dir.size() + finalName.size() > kXmlAcctPortraitPathMax) return false;
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  std::random_device random;
  char tmpName[sizeof ".portrait-0123456789abcdef.tmp" + 8] = {};
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    const uint64_t tag = (static_cast<uint64_t>(random()) << 32) ^ random();
    std::snprintf(tmpName, sizeof tmpName, ".portrait-%016llx.tmp", static_cast<unsigned long long>(tag));
    fd = ::openat(dirFd, tmpName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool ok = fd >= 0;
  for (uint32_t done = 0; ok && done < length;) {
    const ssize_t n = ::write(fd, body + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<uint32_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::renameat(dirFd, tmpName, dirFd, finalName.c_str()) != 0) ok = false;
  if (!ok && fd >= 0) ::unlinkat(dirFd, tmpName, 0);
  ::close(dirFd);
  return ok;
}

// ---- The meeting information (77) -----------------------------------------------------------

void XmlAcctMeetingInfo(const t_wbParse_m_meeting_info& m) {
  mt::TMTConfInfoById conf;
  conf.set_id(static_cast<uint32_t>(m.id));
  conf.set_subject(m.subject);
  conf.set_starttime(m.startTime);
  conf.set_endtime(m.endTime);
  conf.set_status(static_cast<uint32_t>(m.status));
  conf.set_organizerniid(m.organigerNiId);
  conf.set_organizer(m.organiger);
  conf.set_organizermail(m.organigerMail);
  conf.set_phone(m.phoneNO);
  conf.set_mobile(m.mobilePhone);
  conf.set_brief(m.brief);
  conf.set_isvideo(static_cast<uint32_t>(m.isVideoMeeting));
  mt::TMTVideoConferenceInfo* video = conf.mutable_videoconfinfo();
  video->set_e164(m.vMeeting.e164);
  video->set_templateid(m.vMeeting.templateId);
  video->set_templatename(m.vMeeting.templateName);
  video->set_password(m.vMeeting.password);
  video->set_shortno(static_cast<uint32_t>(m.vMeeting.shortNO));
  video->set_state(static_cast<uint32_t>(m.vMeeting.state));
  video->set_isautocall(static_cast<uint32_t>(m.vMeeting.isAutoCall));
  video->set_meetingscale(static_cast<uint32_t>(m.vMeeting.meetingScale));
  video->set_onereforming(static_cast<uint32_t>(m.vMeeting.oneReforming));
  mt::TMTConfInfoRooms* rooms = conf.mutable_confinforooms();
  rooms->set_roomcount(static_cast<uint32_t>(m.rooms.size()));
  for (const t_wbParse_m_info_room& r : m.rooms) {
    mt::TMTRoomInfo* room = rooms->add_roominfo();
    room->set_id(static_cast<uint32_t>(r.id));
    room->set_name(r.name);
    room->set_regionname(r.regionName);
  }
  const mt::TRestErrorInfo info = RestSuccessInfo();
  XmlAcctPost(ev::Ev_MT_RestGetMeetingInfo_Rsp, {&info, &conf});

  mt::TMTConfInfoParticipants page;
  auto start = [&] {
    page.Clear();
    page.set_confe164(m.vMeeting.e164);
    page.set_id(static_cast<uint32_t>(m.id));
  };
  auto post = [&] {
    page.set_participantcount(static_cast<uint32_t>(page.participantinfo_size()));
    XmlAcctPost(ev::Ev_MT_RestGetParticipants_Ntf, {&page});
    start();
  };
  start();
  for (const t_wbParse_m_info_person& p : m.persons) {
    mt::TMTParticipantInfo* person = page.add_participantinfo();
    person->set_niid(p.niId);
    person->set_email(p.entMail);
    person->set_name(p.name);
    person->set_participantno(p.participateNO);
    person->set_participantresponse(RestParticipantResponse(p.isParticipated));
    person->set_participanttype(static_cast<uint32_t>(p.participateType));
    if (page.participantinfo_size() == kXmlAcctParticipantPage) post();
  }
  if (page.participantinfo_size() > 0) post();
}

uint32_t XmlAcctMeetingIdOf(void* userData) {
  const void* block = loWeibo_request_get_context(static_cast<const loWeibo_request*>(userData));
  if (block == nullptr) return 0;
  return static_cast<const TRestApiParam77*>(block)->tParam.meetingId;
}

// ---- Requests ---------------------------------------------------------------------------------

template <size_t N>
bool XmlAcctFitText(char (&field)[N], const std::string& text, const char* what, std::string& error) {
  if (text.size() >= N || text.find('\0') != std::string::npos) {
    error.assign(what).append(" too long");
    return false;
  }
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

constexpr off_t kXmlAcctUploadMax = 5 * 1024 * 1024;

bool XmlAcctFill55(const CMtMsg& request, void* block, std::string& error) {
  auto& params = static_cast<TRestApiParam55*>(block)->tParam;
  std::memset(&params, 0, sizeof params);
  const auto* modify = request.GetBody<mt::TMTModifyPortrait>(0);
  if (modify == nullptr) {
    error = "no TMTModifyPortrait body";
    return false;
  }
  struct stat st = {};
  if (modify->path().empty() || ::stat(modify->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kXmlAcctUploadMax) {
    error = "the picture is not a regular file within 5 MiB";
    return false;
  }
  params.x1 = modify->x1();
  params.y1 = modify->y1();
  params.width = modify->width();
  params.height = modify->heith();
  return XmlAcctFitText(params.file, modify->path(), "path", error);
}

bool XmlAcctFill71(const CMtMsg& request, void* block, std::string& error) {
  auto& params = static_cast<TRestApiParam71*>(block)->tParam;
  std::memset(&params, 0, sizeof params);
  const auto* mode = request.GetBody<mt::TMTSetAuthMode>(0);
  if (mode == nullptr) {
    error = "no TMTSetAuthMode body";
    return false;
  }
  params.authMode = mode->authmode();
  return XmlAcctFitText(params.jid, mode->jid(), "jid", error);
}

bool XmlAcctFill76(const CMtMsg& request, void* block, std::string& error) {
  auto& params = static_cast<TRestApiParam76*>(block)->tParam;
  std::memset(&params, 0, sizeof params);
  const auto* list = request.GetBody<mt::TMTMeetingList>(0);
  if (list == nullptr) {
    error = "no TMTMeetingList body";
    return false;
  }
  params.isConfirm = list->isconfirm() ? 1 : 0;
  params.count = list->count();
  params.start = list->start();
  params.order = list->order();
  return XmlAcctFitText(params.startDay, list->startday(), "startday", error) &&
         XmlAcctFitText(params.endDay, list->endday(), "endday", error);
}

// The slot of a portrait size: 0, 2 and 4 their own, every other size 3.
int XmlAcctPortraitSlot(uint32_t size) {
  switch (size) {
    case mt::mtportrait32:
      return kWbApiPortraitSlot32;
    case mt::mtportrait64:
      return kWbApiPortraitSlot64;
    case mt::mtportrait256:
      return kWbApiPortraitSlot256;
    default:
      return kWbApiPortraitSlotOther;
  }
}

// The picture is fetched over https, or over the platform's own scheme.
bool XmlAcctPortraitUrlOk(const std::string& url) {
  const std::string own = std::string(RestHttpScheme()) + "://";
  return url.rfind("https://", 0) == 0 || url.rfind(own, 0) == 0;
}

bool XmlAcctFill53(const CMtMsg& request, void* block, std::string& error) {
  auto& params = static_cast<TRestApiParam53*>(block)->tParam;
  std::memset(&params, 0, sizeof params);
  const auto* query = request.GetBody<mt::TMTQueryPortrait>(0);
  if (query == nullptr) {
    error = "no TMTQueryPortrait body";
    return false;
  }
  if (!XmlAcctPortraitNameOk(query->filename())) {
    error = "file name is not one path component of at most 64 characters";
    return false;
  }
  if (!XmlAcctPortraitUrlOk(query->portraitstr())) {
    error = "picture URL is neither https nor the platform's scheme";
    return false;
  }
  if (query->portraitstr().size() >= sizeof(TRestPortraitQuery::achPortrait)) {
    error = "picture URL too long";
    return false;
  }
  return XmlAcctFitText(params.url[XmlAcctPortraitSlot(query->mtportrait())], query->portraitstr(), "portraitstr",
                        error);
}

// The portrait download: the static block, a TRestPortraitQuery as the user
// data (the portrait status callback deletes it with the request).
ERestStart XmlAcctStart53(const TRestApiRequestRow& row, CMtMsg& request) {
  const char* answer = ev::Ev_MT_RestGetUserPortrait_Rsp;
  std::string error;
  if (!XmlAcctFill53(request, &g_tRestApiParams.t53, error)) {
    MT_LOG_ERROR(kRestModule, "[XmlAcctStart53] %s refused: %s", row.event, error.c_str());
    NOTIFY_ERROR_EX(static_cast<int>(kRestErrUnreadable), answer, kXmlAcctApiType);
    return ERestStart::kRefused;
  }
  const auto* body = request.GetBody<mt::TMTQueryPortrait>(0);
  auto* query = new TRestPortraitQuery{};
  query->dwPortraitSize = static_cast<uint32_t>(body->mtportrait());
  std::snprintf(query->achPortrait, sizeof query->achPortrait, "%s", body->portraitstr().c_str());
  std::snprintf(query->achFileName, sizeof query->achFileName, "%s", body->filename().c_str());
  loWeibo_request* webRequest = CreateRestRequest(row.family, 1, nullptr);
  if (webRequest == nullptr) {
    delete query;
    NOTIFY_ERROR_EX(static_cast<int>(kRestErrUnreadable), answer, kXmlAcctApiType);
    return ERestStart::kRefused;
  }
  query->pRequest = webRequest;
  if (loWeibo_request_start_api53(webRequest, &g_tRestApiParams.t53, query) != 0) {
    loWeibo_request_destroy(webRequest);
    delete query;
    NOTIFY_ERROR_EX(static_cast<int>(kRestErrUnreadable), answer, kXmlAcctApiType);
    return ERestStart::kRefused;
  }
  return ERestStart::kStarted;
}

constexpr TRestApiRequestRow kXmlAcctRows[] = {
    {ev::Ev_MT_RestGetUserPortrait_Req, ERestRequestOwner::kOther, 53, 1, &XmlAcctFill53, &XmlAcctStart53},
    {ev::Ev_MT_RestMotifyUserPortrait_Req, ERestRequestOwner::kOther, 55, 1, &XmlAcctFill55, nullptr},
    {ev::Ev_MT_RestSetAuthMode_Req, ERestRequestOwner::kOther, 71, 1, &XmlAcctFill71, nullptr},
    {ev::Ev_MT_RestGetMeetingList_Req, ERestRequestOwner::kMeeting, 76, 3, &XmlAcctFill76, nullptr},
};

}  // namespace

// ---- Members that only log ----------------------------------------------------------------------

void RestApiBody1(uint32_t, const char* body, uint32_t length, void*) {
  std::string text = body == nullptr ? std::string() : std::string(body, length);
  loWeibo_mask_secrets(&text);
  if (text.size() > kXmlAcctBaseLogMax) text.resize(kXmlAcctBaseLogMax);
  MT_LOG_INFO(kRestModule, " BASE : \n    %s", text.c_str());
}
void RestApiBody2(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "QUOR_API_P_GET_ACCOUNTTOKEN -- Get Oauth accountToken.");
}
void RestApiBody4(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_P_LOGIN] -- User Login with Oauth -- parser body.");
}
void RestApiHeader4(const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "QUOR_API_P_LOGIN -- User Login with Oauth -- parser header");
}
void RestApiBody42(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_GETACCOUNTINFO] -- BEGIN");
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_GETACCOUNTINFO] -- END");
}
void RestApiBody45(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_GET_DEPARTMENT_ALL] -- BEGIN ");
  MT_LOG_INFO(kRestModule, "[QUOR_API_GET_DEPARTMENT_ALL] -- END ");
}
void RestApiBody47(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_GET_DEPARTMENT_USER] -- BEGIN");
}
void RestApiBody67(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_LIST_ACCOUNT_BY_STR]-- BEGIN");
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_LIST_ACCOUNT_BY_STR]-- END");
}
void RestApiBody72(uint32_t, const char*, uint32_t, void*) {
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_CONDITION_QUERY]-- BEGIN");
  MT_LOG_INFO(kRestModule, "[QUOR_API_AMS_CONDITION_QUERY]-- END");
}

// ---- Members that answer ------------------------------------------------------------------------

void RestApiBody43(uint32_t httpCode, const char* body, uint32_t length, void* userData) {
  const uint32_t contextId = userData == nullptr ? 0 : *static_cast<const uint32_t*>(userData);
  XmlAcctRun(kXmlAcct43, httpCode, body, length, contextId);
}
void RestApiBody44(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct44, httpCode, body, length, 0);
}
void RestApiBody46(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct46, httpCode, body, length, 0);
}
void RestApiBody54(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct54, httpCode, body, length, 0);
}
void RestApiBody55(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct55, httpCode, body, length, 0);
}
void RestApiBody56(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct56, httpCode, body, length, 0);
}
void RestApiBody61(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct61, httpCode, body, length, 0);
}
void RestApiBody66(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct66, httpCode, body, length, 0);
}
void RestApiBody68(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct68, httpCode, body, length, 0);
}
void RestApiBody70(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct70, httpCode, body, length, 0);
}
void RestApiBody71(uint32_t httpCode, const char* body, uint32_t length, void*) {
  XmlAcctRun(kXmlAcct71, httpCode, body, length, 0);
}

// ---- The portrait download ------------------------------------------------------------------------

void RestApiBody53(uint32_t httpCode, const char* body, uint32_t length, void* userData) {
  const char* answer = ev::Ev_MT_RestGetUserPortrait_Rsp;
  MT_LOG_INFO(kRestModule, "[QUOR_API_GET_PORTRAIT]-- BEGIN");
  MT_LOG_INFO(kRestModule, " body = %p    len = %lu    httpCode = %lu", static_cast<const void*>(body),
              static_cast<unsigned long>(length), static_cast<unsigned long>(httpCode));
  TRestPortraitQuery query{};
  if (userData != nullptr) query = *static_cast<const TRestPortraitQuery*>(userData);
  query.achPortrait[sizeof query.achPortrait - 1] = '\0';
  query.achFileName[sizeof query.achFileName - 1] = '\0';
  mt::TMTQueryPortrait portrait;
  portrait.set_mtportrait(query.dwPortraitSize < 5 ? static_cast<mt::EmMtPortrait>(query.dwPortraitSize)
                                                   : mt::mtportrait64);
  portrait.set_portraitstr(query.achPortrait);
  portrait.set_filename(query.achFileName);
  portrait.set_requestpointer(reinterpret_cast<uintptr_t>(query.pRequest));
  if (XmlAcctTransferFailed(httpCode, body, length)) {
    NOTIFY_ERROR_EX(static_cast<int>(httpCode), answer, kXmlAcctApiType);
    return;
  }
  if (length > kXmlAcctPortraitMax || !XmlAcctWritePortrait(query.achFileName, body, length)) {
    NOTIFY_ERROR_EY(static_cast<int>(kXmlAcctPortraitFileError), answer, kXmlAcctApiType, kXmlAcctPortraitFileText);
    return;
  }
  const mt::TRestErrorInfo info = RestSuccessInfo();
  XmlAcctPost(answer, {&info, &portrait});
}

// ---- The meeting list and a meeting's information ----------------------------------------------------

void RestApiBody76(uint32_t httpCode, const char* body, uint32_t length, void*) {
  const char* answer = ev::Ev_MT_RestGetMeetingList_Rsp;
  MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_LIST] -- BEGIN");
  MT_LOG_INFO(kRestModule, " body = %p    len = %d    httpCode = %d", static_cast<const void*>(body),
              static_cast<int>(length), static_cast<int>(httpCode));
  if (XmlAcctTransferFailed(httpCode, body, length)) {
    NOTIFY_ERROR_EX(static_cast<int>(httpCode), answer, kXmlAcctApiType);
  } else {
    const std::string text(body, length);
    CRestXmlRoot root(wbXmlParse(text.c_str(), "Get_Meeting_List.xml"));
    if (root.get() == nullptr) {
      NOTIFY_ERROR_EX(static_cast<int>(kRestErrUnreadable), answer, kXmlAcctApiType);
      MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_LIST]  Parse_data_XML failed！");
    } else if (std::strcmp(wbXmlName(root.get()), "errorCode") == 0) {
      TWbXmlError error;
      RestApiErrorOfRoot(root.get(), error);
      MT_LOG_INFO(kRestModule, "Get <code> = %s", error.achCode);
      NotifyError(answer, &error, kXmlAcctApiType);
    } else {
      t_wbParse_m_meeting_list* list = nullptr;
      size_t size = 0;
      CParseMeetingList* parser = wbParseMeetingList(body, length, &size, &list, 0, 0);
      MT_LOG_INFO(kRestModule, "Get MeetingList successful. ");
      if (list != nullptr) {
        PostShortMeetingList(list, answer);
      } else {
        const t_wbParse_m_meeting_list empty{};
        PostShortMeetingList(&empty, answer);
      }
      wbFreeMeetingList(parser);
    }
  }
  MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_LIST] -- END");
}

void RestApiBody77(uint32_t httpCode, const char* body, uint32_t length, void* userData) {
  const char* answer = ev::Ev_MT_RestGetMeetingInfo_Rsp;
  MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_INFO] -- BEGIN");
  MT_LOG_INFO(kRestModule, " body = %p    len = %d    httpCode = %d", static_cast<const void*>(body),
              static_cast<int>(length), static_cast<int>(httpCode));
  const uint32_t meetingId = XmlAcctMeetingIdOf(userData);
  if (XmlAcctTransferFailed(httpCode, body, length)) {
    NOTIFY_ERROR_EX1(static_cast<int>(httpCode), answer, kXmlAcctApiType, meetingId);
  } else {
    const std::string text(body, length);
    CRestXmlRoot root(wbXmlParse(text.c_str(), "Get_Meeting_Info.xml"));
    if (root.get() == nullptr) {
      NOTIFY_ERROR_EX1(static_cast<int>(kRestErrUnreadable), answer, kXmlAcctApiType, meetingId);
      MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_INFO]  Parse_data_XML failed！");
    } else if (std::strcmp(wbXmlName(root.get()), "errorCode") == 0) {
      TWbXmlError error;
      RestApiErrorOfRoot(root.get(), error);
      int n = 0;
      if (const char* id = wbXmlChildText("meetingId", root.get(), &n)) {
        error.adwParam[0] = static_cast<uint32_t>(std::strtoul(id, nullptr, 10));
      }
      MT_LOG_INFO(kRestModule, "Get <code> = %s  \n\n", error.achCode);
      NotifyError(answer, &error, kXmlAcctApiType);
    } else {
      t_wbParse_m_meeting_info* info = nullptr;
      size_t size = 0;
      CParseMeetingInfo* parser = wbParseMeetingInfo(body, length, &size, &info, 0, 0);
      MT_LOG_INFO(kRestModule, "Get MeetingInfo successful. ");
      if (info != nullptr) XmlAcctMeetingInfo(*info);
      wbFreeMeetingInfo(parser);
    }
  }
  MT_LOG_INFO(kRestModule, "[QUOR_MEETING_MEETING_INFO] -- END");
}

std::span<const TRestApiRequestRow> RestApiAccountRequestRows() { return kXmlAcctRows; }
