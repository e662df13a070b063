// Module 10: the address-book and call-record bridge. The rows (and with them
// the plain forwarding) are in mtservicerecordroutes.cpp; here are the
// handlers that forward and then keep the address-book path or the contact
// list, the address-book file's load and the lookup call control makes.
//
// Every update runs after its message was posted under its new name and
// reads the bodies as they went out; none changes the message or posts one
// of its own.

#include "modules/mtservicerecordhandler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "mtxml/xml_doc.h"
#include "mtxml/xml_file.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

// The address book's log module (the file's load reports under it).
constexpr char kRecMdlRecord[] = "MDL_RECORD";

// A handler's body that is missing or of another record type.
void RecBadBody(const char* method, uint32_t index, const char* type) {
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceRecordHandler::%s] body %u is not a %s, nothing kept\n", method, index,
               type);
}

// True when body 0 is a TMTRecordErrInfo with emRecord_Ok.
bool RecResultOk(const CMtMsg& msg, const char* method) {
  const auto* result = msg.GetBody<mt::TMTRecordErrInfo>(0);
  if (result == nullptr) {
    RecBadBody(method, 0, "TMTRecordErrInfo");
    return false;
  }
  if (result->error() != mt::emRecord_Ok) {
    MT_LOG_DEBUG(kMdlMtService, "[CMtServiceRecordHandler::%s] error %d, nothing kept\n", method,
                 static_cast<int>(result->error()));
    return false;
  }
  return true;
}

// The configuration directory's path of a relative name; empty when the
// directory is not known.
std::string RecConfigPath(const char* name) {
  char dir[256] = {};
  if (MtGetSysDirPath(mt::emMtPathConfig, dir, sizeof dir, 0) != 1 || dir[0] == '\0') return {};
  return std::string(dir) + name;
}

}  // namespace

void CMtServiceRecordHandler::Init() {
  BuildMsgMap();
  (void)mtLogRegModule(kRecMdlRecord, "mtservice", 0);
  std::memset(m_szLocalRosterPath, 0, sizeof m_szLocalRosterPath);
  std::memcpy(m_szLocalRosterPath, kDefaultRosterPath, sizeof kDefaultRosterPath);
  m_lstLocalContact.clear();
  m_tLocalRoster.vecGroup.clear();
  m_tLocalRoster.vecRoster.clear();
  (void)SubscribeNames(*this, Subscription());  // a failed post is logged
}

// ---------------------------------------------------------------- the address-book file

void CMtServiceRecordHandler::SetRosterPath(const std::string& path) {
  // Cut to the field, and up to a NUL, as the field holds it.
  const size_t length = ::strnlen(path.c_str(), std::min(path.size(), kMaxRosterPath));
  std::memset(m_szLocalRosterPath, 0, sizeof m_szLocalRosterPath);
  std::memcpy(m_szLocalRosterPath, path.data(), length);
}

void CMtServiceRecordHandler::LoadLocalRoster() {
  // The desktop's path: an absolute one as it is, a relative one in the
  // configuration directory (where the working directory stood).
  std::string path;
  if (m_szLocalRosterPath[0] == '/') {
    path = m_szLocalRosterPath;
  } else if (m_szLocalRosterPath[0] != '\0') {
    path = RecConfigPath(m_szLocalRosterPath);
  }
  std::string text;
  switch (XmlReadFile(path, kMaxRosterFileBytes, text, /*createMissing=*/true)) {
    case EXmlFileRead::kRead:
      break;
    case EXmlFileRead::kCreated:
      return;  // an empty address book: nothing to read
    case EXmlFileRead::kMissing:
    case EXmlFileRead::kFailed:
      mtLogInfo(kSourceFile, __LINE__, kRecMdlRecord, "[CMtCallRecordHandler::Load()]  ERROR!");
      return;
    case EXmlFileRead::kNotAFile:
      MT_LOG_WARN(kMdlMtService, "[CMtServiceRecordHandler::LoadLocalRoster] %s is not a file, not read\n",
                  m_szLocalRosterPath);
      return;
    case EXmlFileRead::kTooLarge:
      MT_LOG_WARN(kMdlMtService, "[CMtServiceRecordHandler::LoadLocalRoster] %s is larger than %zu bytes, not read\n",
                  m_szLocalRosterPath, kMaxRosterFileBytes);
      return;
  }
  // Not a document (an empty file, say): everything stays as it was.
  CXmlDoc doc;
  if (!doc.Parse(text.c_str())) return;
  m_tLocalRoster.vecGroup.clear();
  m_tLocalRoster.vecRoster.clear();
  (void)ParseLocalRosterXml(m_tLocalRoster, doc.ToString());  // what it read is taken either way
  // The file holds the whole address book: its contacts replace the list
  // (appended to it, a second load would list every contact twice).
  m_lstLocalContact.clear();
  for (const TAddrBookRosterEntry& entry : m_tLocalRoster.vecRoster) {
    mt::TImFriendInfo& contact = m_lstLocalContact.emplace_back();
    contact.set_recordno(entry.sn);
    contact.set_e164(entry.e164);
    contact.set_h323id(entry.h323id);
    contact.set_ip(entry.ip);
  }
}

uint32_t CMtServiceRecordHandler::IsLocalContact(const std::string& text) const {
  const bool found = std::any_of(m_lstLocalContact.begin(), m_lstLocalContact.end(), [&](const mt::TImFriendInfo& c) {
    return c.e164() == text || c.h323id() == text || c.ip() == text;
  });
  return found ? 1 : 0;
}

// ---------------------------------------------------------------- handlers that do more

uint32_t CMtServiceRecordHandler::OnAddrBookInit(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) {
    RecBadBody("OnAddrBookInit", 0, "TString");
    return 1;
  }
  // An empty path is taken (the load then reports that it cannot open it).
  SetRosterPath(path->value());
  LoadLocalRoster();
  return 1;
}

uint32_t CMtServiceRecordHandler::OnAddrBookSetLocalRosterPathCmd(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) {
    RecBadBody("OnAddrBookSetLocalRosterPathCmd", 0, "TString");
    return 1;
  }
  if (path->value().empty()) return 1;
  SetRosterPath(path->value());
  return 1;
}

uint32_t CMtServiceRecordHandler::OnAddrBookLoadLocalRosterInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  LoadLocalRoster();
  return 1;
}

uint32_t CMtServiceRecordHandler::OnAddrBookAddRosterRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  if (!RecResultOk(*msg, "OnAddrBookAddRosterRsp")) return 1;
  const auto* roster = msg->GetBody<mt::TAddrBookRosterInfo>(1);
  if (roster == nullptr) {
    RecBadBody("OnAddrBookAddRosterRsp", 1, "TAddrBookRosterInfo");
    return 1;
  }
  mt::TImFriendInfo& contact = m_lstLocalContact.emplace_back();
  contact.set_recordno(roster->sn());
  contact.set_e164(roster->e164());
  contact.set_h323id(roster->h323id());
  contact.set_ip(roster->ip());
  return 1;
}

uint32_t CMtServiceRecordHandler::OnAddrBookDelRosterRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  if (!RecResultOk(*msg, "OnAddrBookDelRosterRsp")) return 1;
  const auto* sn = msg->GetBody<mt::TU32>(1);
  if (sn == nullptr) {
    RecBadBody("OnAddrBookDelRosterRsp", 1, "TU32");
    return 1;
  }
  const auto it = std::find_if(m_lstLocalContact.begin(), m_lstLocalContact.end(),
                               [&](const mt::TImFriendInfo& c) { return c.recordno() == sn->value(); });
  if (it != m_lstLocalContact.end()) m_lstLocalContact.erase(it);
  return 1;
}
