// The local address book: groups and contacts in memory, their file, and
// the 18 requests of the bus.

#include "local_roster_handler.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "enum.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtxml/utf8_cut.h"
#include "mtxml/xml_file.h"
#include "record_app.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

// In the order of the subscription.
const TMtMsgRoute<CMtLocalRosterHandler> CMtLocalRosterHandler::kRoutes[] = {
    {ev::Ev_MT_AddrBookAddGroup_Req, &CMtLocalRosterHandler::AddGroup},
    {ev::Ev_MT_AddrBookDelGroup_Req, &CMtLocalRosterHandler::DelGroup},
    {ev::Ev_MT_AddrBookModifyGroup_Req, &CMtLocalRosterHandler::ModifyGroup},
    {ev::Ev_MT_AddrBookAddRoster_Req, &CMtLocalRosterHandler::AddRoster},
    {ev::Ev_MT_AddrBookDelRoster_Req, &CMtLocalRosterHandler::DelRoster},
    {ev::Ev_MT_AddrBookModifyRoster_Req, &CMtLocalRosterHandler::ModifyRoster},
    {ev::Ev_MT_AddrBookGetRosterInfoByIndex_Req, &CMtLocalRosterHandler::GetRosterInfoByIndex},
    {ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, &CMtLocalRosterHandler::GetRosterInfoByGroupSn},
    {ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, &CMtLocalRosterHandler::GetGroupInfoByGroupSn},
    {ev::Ev_MT_AddrBookGetGroupInfoByIndex_Req, &CMtLocalRosterHandler::GetGroupInfoByIndex},
    {ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, &CMtLocalRosterHandler::SetLocalRosterPath},
    {ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, &CMtLocalRosterHandler::LoadLocalRosterInfo},
    {ev::Ev_MT_AddrBookSearch_Req, &CMtLocalRosterHandler::Search},
    {ev::Ev_MT_AddrBookGetTotalNum_Req, &CMtLocalRosterHandler::GetTotalNum},
    {ev::Ev_MT_AddrBookGetNumByGroupSn_Req, &CMtLocalRosterHandler::GetNumByGroupSn},
    {ev::Ev_MT_AddrBookInit_Cmd, &CMtLocalRosterHandler::Init},
    {ev::Ev_MT_AddrBookClear_Cmd, &CMtLocalRosterHandler::Clear},
    {ev::Ev_MT_AddrBookGetLocalContact_Cmd, &CMtLocalRosterHandler::GetLocalContact},
};

namespace {

constexpr char kImModule[] = "MDL_IM";
constexpr size_t kRosterFileMax = 1u << 20;  // the book's file, and a file to import
constexpr size_t kRosterNameMax = 256;       // bytes of the book's name
constexpr char kLocalContactKey[] = "emMt_Rt_LocalContactInfo";

// Builds the file's form of a group. The name is passed as a C string, so a NUL inside it ends the
// text, and XmlUtf8CopyCut fits it to the entry's field. The map keeps the full protobuf text, so
// what the next load reads back can be shorter than what was held in memory.
TAddrBookGroupEntry GroupEntry(const mt::TAddrBookGroupInfo& group) {
  TAddrBookGroupEntry e{};
  e.groupsn = group.groupsn();
  XmlUtf8CopyCut(group.groupname().c_str(), e.groupname);
  e.parentgroupsn = group.parentgroupsn();
  e.grouplevel = group.grouplevel();
  return e;
}

// The contact's counterpart of GroupEntry, used by Save. Together with RosterInfo it fixes which
// fields survive a save and a load: a field added to the message must be copied in both, or it is
// lost at the next restart.
TAddrBookRosterEntry RosterEntry(const mt::TAddrBookRosterInfo& roster) {
  TAddrBookRosterEntry e{};
  e.parentgroupsn = roster.parentgroupsn();
  e.sn = roster.sn();
  XmlUtf8CopyCut(roster.name().c_str(), e.name);
  XmlUtf8CopyCut(roster.h323id().c_str(), e.h323id);
  XmlUtf8CopyCut(roster.e164().c_str(), e.e164);
  XmlUtf8CopyCut(roster.ip().c_str(), e.ip);
  e.rate = roster.rate();
  XmlUtf8CopyCut(roster.describe().c_str(), e.describe);
  XmlUtf8CopyCut(roster.tele().c_str(), e.tele);
  XmlUtf8CopyCut(roster.ipv6().c_str(), e.ipv6);
  return e;
}

mt::TAddrBookGroupInfo GroupInfo(const TAddrBookGroupEntry& e) {
  mt::TAddrBookGroupInfo group;
  group.set_groupsn(e.groupsn);
  group.set_groupname(e.groupname);
  group.set_parentgroupsn(e.parentgroupsn);
  group.set_grouplevel(e.grouplevel);
  return group;
}

mt::TAddrBookRosterInfo RosterInfo(const TAddrBookRosterEntry& e) {
  mt::TAddrBookRosterInfo roster;
  roster.set_parentgroupsn(e.parentgroupsn);
  roster.set_sn(e.sn);
  roster.set_name(e.name);
  roster.set_h323id(e.h323id);
  roster.set_e164(e.e164);
  roster.set_ip(e.ip);
  roster.set_rate(e.rate);
  roster.set_describe(e.describe);
  roster.set_tele(e.tele);
  roster.set_ipv6(e.ipv6);
  return roster;
}

// The root's parent is 99999 and not 0, because listing, counting and deleting look members up by
// parentgroupsn: with parent 0 the root would turn up as its own child. It carries no name, which
// also keeps it out of Search.
mt::TAddrBookGroupInfo RootGroup() {
  mt::TAddrBookGroupInfo root;
  root.set_groupsn(0);
  root.set_parentgroupsn(CMtLocalRosterHandler::kRootGroupParent);
  root.set_grouplevel(0);
  return root;
}

// Finds an entry by its value, in a linear scan, because a map key is not always a serial number.
// Entries from a file are keyed by position, added ones by serial number: a file with the groups
// 0, 5001 and 7002 gives the keys 0, 1 and 2, so m_mapGroup.find(5001) would miss the second.
// Every lookup by serial number has to go through here.
template <class Map, class Pred>
auto FindValue(Map& map, Pred pred) {
  return std::find_if(map.begin(), map.end(), [&](const auto& kv) { return pred(kv.second); });
}

bool HasGroup(const std::map<uint32_t, mt::TAddrBookGroupInfo>& groups, uint32_t sn) {
  return FindValue(groups, [&](const mt::TAddrBookGroupInfo& g) { return g.groupsn() == sn; }) != groups.end();
}

// The directory part of a name: up to and including its last "/".
std::string DirectoryOf(const std::string& name) {
  // "book/LocalRoster.xml" gives "book/", and a name without a slash gives an empty string.
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The search's match of a text: the pattern in its initials or its
// syllables (an empty pattern matches everything).
bool PinyinMatch(const std::string& text, const std::string& pattern, std::string& initials,
                 std::string& syllables) {
  // With an empty pattern the two output strings are left as the previous call set them; otherwise
  // they hold the converted text, which Search writes to its debug log.
  if (pattern.empty()) return true;
  CMtRecordAbstractHandler::GetPyStr(text, initials, syllables);
  return initials.find(pattern) != std::string::npos || syllables.find(pattern) != std::string::npos;
}

}  // namespace

const TMtTimerRoute<CMtLocalRosterHandler> CMtLocalRosterHandler::kTimers[] = {
    {CMtLocalRosterHandler::kMemberPageTimer, &CMtLocalRosterHandler::OnMemberPageTimer},
};

// Only the name is set here. m_strPath stays empty, and CurrentPath resolves it when the book is
// first read or written.
CMtLocalRosterHandler::CMtLocalRosterHandler() : m_strName(kDefaultRosterPath) { (void)RegRoutes(kRoutes, kTimers); }

// The queue has to be emptied along with the change of owner. GetRosterInfoByGroupSn starts
// sending only when the queue is empty and otherwise relies on a pending timer, so answers left
// from an earlier instance would hold back every later one.
void CMtLocalRosterHandler::SetTimerOwner(CInstance* owner) {
  m_pTimerOwner = owner;
  m_dqMemberPaging.clear();
}
CMtLocalRosterHandler::~CMtLocalRosterHandler() = default;

void CMtLocalRosterHandler::SubscribeMsg() {
  SubscribeRoutes(kRoutes, kImModule, "[CMtLocalRosterHandler::SubscribeMsg] buffer size too small!");
}

uint32_t CMtLocalRosterHandler::GetRandNum() { return DrawSerial(); }

// Draws until the number is free both as a serial number and as a map key, since the two differ
// for loaded groups. If a loaded group has key 2 and serial number 7002, both 2 and 7002 are
// refused: with 2, the emplace in AddGroup would insert nothing although the group is announced,
// and with 7002 two groups would share a number.
uint32_t CMtLocalRosterHandler::NewGroupSn() const {
  // 0 is the root group's; a number in use as a key would replace that
  // entry.
  uint32_t sn = GetRandNum();
  while (sn == 0 || HasGroup(m_mapGroup, sn) || m_mapGroup.count(sn) != 0) sn = GetRandNum();
  return sn;
}

// As for groups, the number must be free as a key and as a serial number. The loop ends because
// the book holds far fewer entries than there are 32-bit numbers.
uint32_t CMtLocalRosterHandler::NewRosterSn() const {
  const auto used = [this](uint32_t sn) {
    return m_mapRoster.count(sn) != 0 ||
           FindValue(m_mapRoster, [&](const mt::TAddrBookRosterInfo& r) { return r.sn() == sn; }) !=
               m_mapRoster.end();
  };
  // The sum is unsigned and wraps: a draw of 4294967290 with 10 contacts in the book gives 4. That
  // does no harm, since the result is checked and not the draw.
  uint32_t sn = GetRandNum() + static_cast<uint32_t>(m_mapRoster.size());
  while (used(sn)) sn = GetRandNum() + static_cast<uint32_t>(m_mapRoster.size());
  return sn;
}

// ---- lookups for the call records and validation

// A contact matches when one of the record's fields that is not empty
// equals its counterpart: h323id, e164, ip, the phone number the contact's
// tele; the record's describe any of the contact's describe, h323id, e164,
// ip and tele.
uint32_t CMtLocalRosterHandler::GetRosterNameByRecord(const mt::TMTCallRecord& record, std::string& name) const {
  // Empty fields must not count as equal, or a record without an IP address would match the first
  // contact that has none either.
  const auto same = [](const std::string& a, const std::string& b) { return !a.empty() && a == b; };
  for (const auto& [key, roster] : m_mapRoster) {
    const std::string& d = record.describe();
    if (same(record.h323id(), roster.h323id()) || same(record.e164(), roster.e164()) ||
        same(record.ip(), roster.ip()) || same(record.phonenumber(), roster.tele()) ||
        (!d.empty() && (d == roster.describe() || d == roster.h323id() || d == roster.e164() || d == roster.ip() ||
                        d == roster.tele()))) {
      name = roster.name();
      return 1;
    }
  }
  // The result is 1 with or without a match, so a caller learns of a match only from name and
  // should give it a fallback value beforehand.
  return 1;
}

// An unknown mode passes unchecked. Mode 0 looks at the name only; AddGroup does not call this but
// looks the parent up itself, because it also needs the parent's level.
uint32_t CMtLocalRosterHandler::CheckGroupInfo(uint32_t mode, const mt::TAddrBookGroupInfo& group) const {
  if (mode != 0 && mode != 1) return mt::emRecord_Ok;
  if (group.groupname().empty()) return mt::emRoster_Err_GroupName_NULL;
  if (mode == 1 && !HasGroup(m_mapGroup, group.parentgroupsn())) return mt::emRoster_Err_ParentGroupSn;
  return mt::emRecord_Ok;
}

// The first failing check decides the code. The limit applies to mode 0 alone, since a
// modification replaces an entry and does not grow the book: with 1000 contacts an add is refused
// while a change still works. The parent is checked here for mode 1 only; AddRoster adds that
// check itself.
uint32_t CMtLocalRosterHandler::CheckRosterInfo(uint32_t mode, const mt::TAddrBookRosterInfo& roster) const {
  if (mode != 0 && mode != 1) return mt::emRecord_Ok;
  if (roster.name().empty()) return mt::emRoster_Err_RosterName;
  if (mode == 0 && m_mapRoster.size() >= kMaxRosterNum) return mt::emRecord_Err_Over_MaxLocalRecordNum;
  if (mode == 1 && !HasGroup(m_mapGroup, roster.parentgroupsn())) return mt::emRoster_Err_ParentGroupSn;
  return mt::emRecord_Ok;
}

// ---- the file

bool CMtLocalRosterHandler::SetPathName(std::string_view name, const char* method) {
  // The limit counts bytes, not characters: 256 pass, 257 are refused.
  if (name.empty() || name.size() > kRosterNameMax) {
    MT_LOG_WARN(kRecordModule, "[%s] path of %zu bytes refused; the book stays at %s\n", method, name.size(),
                m_strName.c_str());
    return false;
  }
  // The path is resolved into a local string first, and m_strName and m_strPath change together
  // only after that succeeded. They must stay a pair, because Init derives the directory from the
  // name while Load and Save use the path.
  std::string full;
  if (!PathUnderBase(name, full, method)) return false;
  m_strName.assign(name);
  m_strPath = full;
  return true;
}

// The resolved path is kept, so PathUnderBase is not asked again until SetPathName replaces it.
bool CMtLocalRosterHandler::CurrentPath(std::string& path) {
  if (m_strPath.empty() && !PathUnderBase(m_strName, m_strPath, "CMtLocalRosterHandler")) return false;
  path = m_strPath;
  return true;
}

// Acts only on an empty map, so it has to run after a load or a clear, not before: a root added
// earlier would share key 0 with the first group of the file. Without a root the first AddGroup or
// AddRoster would fail, as each needs an existing parent.
void CMtLocalRosterHandler::EnsureRootGroup() {
  if (m_mapGroup.empty()) m_mapGroup.emplace(0u, RootGroup());
}

// Keys are positions in the file, from 0 up, separately for groups and contacts. Entries already
// in the maps are overwritten where the keys meet and stay where they don't, so callers clear both
// maps first.
void CMtLocalRosterHandler::FillFromImage() {
  uint32_t key = 0;
  for (const TAddrBookGroupEntry& e : m_tFileImage.vecGroup) m_mapGroup[key++] = GroupInfo(e);
  key = 0;
  for (const TAddrBookRosterEntry& e : m_tFileImage.vecRoster) m_mapRoster[key++] = RosterInfo(e);
}

// When the file is missing, was just created or cannot be read, the maps stay as the caller left
// them; Init then supplies the root group.
void CMtLocalRosterHandler::Load() {
  std::string path;
  if (!CurrentPath(path)) return;
  std::string text;
  switch (XmlReadFile(path, kRosterFileMax, text, /*createMissing=*/true)) {
    case EXmlFileRead::kRead:
      break;
    case EXmlFileRead::kCreated:
    case EXmlFileRead::kMissing:
      return;
    default:
      MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Load()]  ERROR!");
      return;
  }
  // Every contact of the file is read: the limit of 1000 is for adds.
  (void)ParseLocalRosterXml(m_tFileImage, text);
  FillFromImage();
}

// Rewrites the whole book after each change. The image is rebuilt from the maps in key order, so
// the next load numbers the entries by that order, and an entry added under its serial number gets
// a position as its key.
void CMtLocalRosterHandler::Save() {
  m_tFileImage.vecGroup.clear();
  m_tFileImage.vecRoster.clear();
  for (const auto& [key, group] : m_mapGroup) m_tFileImage.vecGroup.push_back(GroupEntry(group));
  for (const auto& [key, roster] : m_mapRoster) m_tFileImage.vecRoster.push_back(RosterEntry(roster));
  std::string path;
  if (!CurrentPath(path)) return;
  const std::string text = BuildLocalRosterXml(m_tFileImage);
  // An empty text is not written, so the file on disk keeps its last content. A failure reaches
  // only the log: the change stays in memory, and the request that caused it still answers with
  // its own code.
  if (text.empty() || !XmlWriteFileAtomic(path, text)) {
    MT_LOG_WARN(kRecordModule, "[CMtLocalRosterHandler::Save] the book could not be written to %s\n", path.c_str());
  }
}

// ---- book

uint32_t CMtLocalRosterHandler::Init(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) return 1;
  m_mapGroup.clear();
  (void)SetPathName(path->value(), "CMtLocalRosterHandler::Init");
  // Tells the dispatcher the directory of the book, taken from m_strName and not from the message,
  // so after a refused name it is still the directory really in use.
  CMtMsg init = MtMakeMsg(ev::Ev_MT_RecordInit_Cmd);
  mt::TString dir;
  dir.set_value(DirectoryOf(m_strName));
  init.AddBody(dir);
  (void)PostToDispatch(init);
  m_mapRoster.clear();
  m_tFileImage = TAddrBookFileImage{};
  Load();
  EnsureRootGroup();
  return 1;
}

// Empties the file as well as the memory: the root goes back in before Save, so the file is left
// with the root group alone.
uint32_t CMtLocalRosterHandler::Clear(CMtMsg*, uint32_t, uint32_t) {
  m_mapGroup.clear();
  m_mapRoster.clear();
  m_tFileImage = TAddrBookFileImage{};
  EnsureRootGroup();
  Save();
  return 1;
}

// Only redirects the book. The maps are neither reloaded nor saved here, so the next change writes
// the entries now in memory to the new file.
uint32_t CMtLocalRosterHandler::SetLocalRosterPath(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr || path->value().empty()) return 1;
  (void)SetPathName(path->value(), "CMtLocalRosterHandler::SetLocalRosterPath");
  return 1;
}

uint32_t CMtLocalRosterHandler::LoadLocalRosterInfo(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* given = msg->GetBody<mt::TString>(0);
  if (given == nullptr) return 1;
  // The file the user picked: an absolute path as it stands, a relative
  // one below the configuration base. It is only read.
  const std::string& name = given->value();
  std::string path;
  bool ok = !name.empty();
  if (ok && name.front() == '/') {
    path = name;
  } else if (ok) {
    ok = PathUnderBase(name, path, "CMtLocalRosterHandler::LoadLocalRosterInfo");
  }
  // The import is parsed into a local image, and the members are touched only once the whole file
  // was accepted. A failed import therefore leaves the maps, the image and the file as they were.
  TAddrBookFileImage image;
  const char* why = "its name is refused";
  if (ok) {
    std::string text;
    // The user's pick is followed where it links to; the book's own file is not.
    const EXmlFileRead read = XmlReadFile(path, kRosterFileMax, text, /*createMissing=*/false, EXmlFileLinks::kFollow);
    ok = read == EXmlFileRead::kRead && ParseLocalRosterXml(image, text);
    // Also evaluated after a success, where the text goes unused; the last case, a file that was
    // read but not parsed, is the only one that says something about the content.
    why = read == EXmlFileRead::kMissing    ? "it does not exist"
          : read == EXmlFileRead::kNotAFile ? "it is not a file"
          : read == EXmlFileRead::kTooLarge ? "it is too large"
          : read != EXmlFileRead::kRead     ? "it cannot be read"
                                            : "it is not a whole book";
  }
  uint32_t code = mt::emRecord_Ok;
  if (ok) {
    m_mapGroup.clear();
    m_mapRoster.clear();
    // FillFromImage reads the member, so the image is moved there first. The import replaces the
    // book and does not merge with it; Save then writes it under the book's own path, which the
    // picked file does not change.
    m_tFileImage = std::move(image);
    FillFromImage();
    EnsureRootGroup();
    Save();
  } else {
    MT_LOG_WARN(kRecordModule,
                "[CMtLocalRosterHandler::LoadLocalRosterInfo] %s could not be imported (%s); the book is unchanged\n",
                name.c_str(), why);
    code = mt::emRecord_Err_No_Marching_Records;
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp, {&err});
  (void)Notify(ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf, {&err});
  return 1;
}

// ---- groups

uint32_t CMtLocalRosterHandler::AddGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* req = msg->GetBody<mt::TAddrBookGroupInfo>(0);
  if (req == nullptr) return 1;
  mt::TAddrBookGroupInfo group = *req;
  uint32_t code = mt::emRecord_Ok;
  if (group.groupname().empty()) {
    code = mt::emRoster_Err_GroupName_NULL;
  } else {
    const auto parent = FindValue(
        m_mapGroup, [&](const mt::TAddrBookGroupInfo& g) { return g.groupsn() == req->parentgroupsn(); });
    if (parent == m_mapGroup.end()) {
      code = mt::emRoster_Err_ParentGroupSn;
    } else {
      group.set_groupsn(NewGroupSn());
      // The level follows from the parent: a group directly below the root (level 0) gets 1, one
      // below a level 2 group gets 3.
      group.set_grouplevel(parent->second.grouplevel() + 1);
      m_mapGroup.emplace(group.groupsn(), group);
      (void)Notify(ev::Ev_MT_AddrBookAddGroup_Ntf, {&group});
      Save();
    }
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookAddGroup_Rsp, {&err, code == mt::emRecord_Ok ? &group : req});
  return 1;
}

// Deletes a group with its whole subtree; the second body decides what happens to the contacts in
// it. The root, number 0, is refused with the same code as an unknown group.
uint32_t CMtLocalRosterHandler::DelGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* sn = msg->GetBody<mt::TU32>(0);
  const auto* keep = msg->GetBody<mt::TBOOL32>(1);
  if (sn == nullptr || keep == nullptr) return 1;
  uint32_t code = mt::emRecord_Ok;
  if (sn->value() == 0 || !HasGroup(m_mapGroup, sn->value())) {
    code = mt::emRoster_Err_GroupSn;
  } else {
    // The group and every group below it; the root group is never one of
    // them, and a chain that comes back on itself ends.
    std::set<uint32_t> removed{sn->value()};
    // The map is in key order, not in tree order, so a child can come before its parent and one
    // pass is not enough. Take 10 below 20 and 20 below 30, and delete 30: the first pass adds 20,
    // the second 10, and the third adds nothing and ends the loop. Only a new insertion sets grew,
    // which is why a cycle ends too.
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [key, g] : m_mapGroup) {
        if (g.groupsn() != 0 && removed.count(g.parentgroupsn()) != 0 && removed.insert(g.groupsn()).second) {
          grew = true;
        }
      }
    }
    std::erase_if(m_mapGroup,
                  [&](const auto& kv) { return kv.second.groupsn() != 0 && removed.count(kv.second.groupsn()) != 0; });
    // When kept, the contacts of all removed groups move directly below the root, not to the
    // parent of the deleted group. Otherwise they are erased, so either way none is left pointing
    // to a group that this request removed.
    if (keep->value()) {
      for (auto& [key, r] : m_mapRoster) {
        if (removed.count(r.parentgroupsn()) != 0) r.set_parentgroupsn(0);
      }
    } else {
      std::erase_if(m_mapRoster, [&](const auto& kv) { return removed.count(kv.second.parentgroupsn()) != 0; });
    }
    (void)Notify(ev::Ev_MT_AddrBookDelGroup_Ntf, {sn, keep});
    Save();
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookDelGroup_Rsp, {&err, sn});
  return 1;
}

uint32_t CMtLocalRosterHandler::ModifyGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* req = msg->GetBody<mt::TAddrBookGroupInfo>(0);
  if (req == nullptr) return 1;
  uint32_t code = CheckGroupInfo(1, *req);
  if (code == mt::emRecord_Ok) {
    const auto it =
        FindValue(m_mapGroup, [&](const mt::TAddrBookGroupInfo& g) { return g.groupsn() == req->groupsn(); });
    if (it == m_mapGroup.end()) {
      code = mt::emRoster_Err_GroupSn;
    } else {
      // The entire record is replaced, including parent and level as sent, so the requester has to
      // fill in every field and not just the changed ones. The map key stays, and with it the
      // group's place in the queries by index.
      it->second = *req;
      (void)Notify(ev::Ev_MT_AddrBookModifyGroup_Ntf, {req});
      Save();
    }
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookModifyGroup_Rsp, {&err, req});
  return 1;
}

// ---- contacts

uint32_t CMtLocalRosterHandler::AddRoster(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* req = msg->GetBody<mt::TAddrBookRosterInfo>(0);
  if (req == nullptr) return 1;
  mt::TAddrBookRosterInfo roster = *req;
  uint32_t code = CheckRosterInfo(0, roster);
  // CheckRosterInfo does not check the parent in mode 0, so it is done here. It comes last: an
  // empty name or a full book is reported first.
  if (code == mt::emRecord_Ok && !HasGroup(m_mapGroup, roster.parentgroupsn())) code = mt::emRoster_Err_ParentGroupSn;
  if (code == mt::emRecord_Ok) {
    // Overwrites whatever serial number the requester sent; the answer and the notification carry
    // the new one.
    roster.set_sn(NewRosterSn());
    m_mapRoster.emplace(roster.sn(), roster);
    (void)Notify(ev::Ev_MT_AddrBookAddRoster_Ntf, {&roster});
    Save();
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookAddRoster_Rsp, {&err, code == mt::emRecord_Ok ? &roster : req});
  return 1;
}

uint32_t CMtLocalRosterHandler::DelRoster(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* sn = msg->GetBody<mt::TU32>(0);
  if (sn == nullptr) return 1;
  uint32_t code = mt::emRecord_Ok;
  const auto it = FindValue(m_mapRoster, [&](const mt::TAddrBookRosterInfo& r) { return r.sn() == sn->value(); });
  if (it == m_mapRoster.end()) {
    code = mt::emRoster_Err_ParentGroupSn;
  } else {
    // Erased through the iterator, because a loaded contact's key is its position and erasing by
    // serial number could hit nothing or another contact.
    m_mapRoster.erase(it);
    (void)Notify(ev::Ev_MT_AddrBookDelRoster_Ntf, {sn});
    Save();
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookDelRoster_Rsp, {&err, sn});
  return 1;
}

uint32_t CMtLocalRosterHandler::ModifyRoster(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* req = msg->GetBody<mt::TAddrBookRosterInfo>(0);
  if (req == nullptr) return 1;
  uint32_t code = CheckRosterInfo(1, *req);
  if (code == mt::emRecord_Ok) {
    const auto it = FindValue(m_mapRoster, [&](const mt::TAddrBookRosterInfo& r) { return r.sn() == req->sn(); });
    if (it == m_mapRoster.end()) {
      code = mt::emRoster_Err_RosterSn;
    } else {
      // As in ModifyGroup, all fields are taken from the request and the key is kept, so the
      // contact does not move in the order of GetRosterInfoByIndex.
      it->second = *req;
      (void)Notify(ev::Ev_MT_AddrBookModifyRoster_Ntf, {req});
      Save();
    }
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookModifyRoster_Rsp, {&err, req});
  return 1;
}

// ---- queries

uint32_t CMtLocalRosterHandler::GetRosterInfoByIndex(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* begin = msg->GetBody<mt::TU32>(0);
  const auto* count = msg->GetBody<mt::TU32>(1);
  if (begin == nullptr || count == nullptr) return 1;
  MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::GetRosterInfobyIndex]Begin: %d, Num = %d",
              static_cast<int>(begin->value()), static_cast<int>(count->value()));
  const auto sendPage = [&](uint32_t code, const mt::TAddrBookRosterList& page) {
    const mt::TMTRecordErrInfo err = ErrBody(code);
    (void)Answer(*msg, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Rsp, {&err, &page});
  };
  if (count->value() == 0) {
    MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::GetRosterInfobyIndex] Num is 0!!!");
  } else {
    mt::TAddrBookRosterList page;
    uint32_t skipped = 0;
    uint32_t left = count->value();
    uint32_t taken = 0;
    for (const auto& [key, roster] : m_mapRoster) {
      if (left == 0) break;
      if (skipped < begin->value()) {
        ++skipped;
        continue;
      }
      *page.add_array() = roster;
      ++taken;
      --left;
      MT_LOG_DEBUG(kRecordModule, "[CMtLocalRosterHandler::GetRosterInfobyIndex] dwNum: %d", static_cast<int>(left));
      if (static_cast<uint32_t>(page.array_size()) == kRosterPageSize) {
        sendPage(mt::emRecord_Ok, page);
        page.Clear();
      }
    }
    // taken tells an empty range from one that ended exactly with a full page: the first gets an
    // index error with an empty page, the second needs no further page.
    if (taken == 0) {
      sendPage(mt::emRecord_Err_Index, page);
    } else if (page.array_size() != 0) {
      sendPage(mt::emRecord_Ok, page);
    }
  }
  (void)Answer(*msg, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Fin_Rsp);
  return 1;
}

namespace {

// The pages of the direct members of a group (contacts or child groups):
// error 10 alone for page size 0; full pages as they fill; the last page
// unless the last full one ended the members (an empty one when there are
// none); then the end with the group's serial number.
template <class List, class Map>
void SendMemberPages(CMtRecordAbstractHandler& handler, const CMtMsg& req, std::string_view rspName,
                     std::string_view finName, uint32_t groupsn, uint32_t pageSize, const Map& map) {
  List page;
  const auto sendPage = [&](uint32_t code) {
    const mt::TMTRecordErrInfo err = CMtRecordAbstractHandler::ErrBody(code);
    (void)handler.Answer(req, rspName, {&err, &page});
  };
  if (pageSize == 0) {
    sendPage(mt::emRecord_Err_PackageNum);
    return;
  }
  uint32_t matched = 0;
  for (const auto& [key, value] : map) {
    if (value.parentgroupsn() != groupsn) continue;
    *page.add_array() = value;
    ++matched;
    // Seven members with page size 3 give pages of 3, 3 and 1; six give two full pages and no
    // third. There is no pause between these pages, unlike in the answer for contacts.
    if (static_cast<uint32_t>(page.array_size()) >= pageSize) {
      sendPage(mt::emRecord_Ok);
      page.Clear();
    }
  }
  if (matched == 0 || page.array_size() != 0) sendPage(mt::emRecord_Ok);
  mt::TU32 sn;
  sn.set_value(groupsn);
  (void)handler.Answer(req, finName, {&sn});
}

}  // namespace

// The contacts are taken as they are at the request; each full page is
// followed by a pause of 10 ms (a timer on the record task, which serves
// other requests meanwhile). Answers to several requests go out one after
// the other, in the order they were asked.
uint32_t CMtLocalRosterHandler::GetRosterInfoByGroupSn(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* sn = msg->GetBody<mt::TU32>(0);
  const auto* size = msg->GetBody<mt::TU32>(1);
  if (sn == nullptr || size == nullptr) return 1;
  MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::GetRosterInfobyGroupSn]ptGroupSn->%0X, ptNum->%u, size->%u\n",
              sn->value(), size->value(), static_cast<uint32_t>(m_mapRoster.size()));
  if (size->value() == 0) {
    const mt::TMTRecordErrInfo err = ErrBody(mt::emRecord_Err_PackageNum);
    const mt::TAddrBookRosterList empty;
    (void)Answer(*msg, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp, {&err, &empty});
    return 1;
  }
  // The pages go out after this method has returned, so the session and request path are copied
  // into a message of their own instead of keeping the msg pointer.
  TMemberPaging paging;
  paging.requester.SetSessionId(msg->GetSessionId());
  paging.requester.SetReqPath(msg->GetReqPath());
  paging.groupsn = sn->value();
  uint32_t matched = 0;
  for (const auto& [key, roster] : m_mapRoster) {
    if (roster.parentgroupsn() != sn->value()) continue;
    *paging.tail.add_array() = roster;
    ++matched;
    if (static_cast<uint32_t>(paging.tail.array_size()) >= size->value()) {
      paging.fullPages.push_back(std::move(paging.tail));
      // A moved-from message is valid but its content is unspecified; Clear makes it empty for the
      // next page and for the size test after the loop.
      paging.tail.Clear();
    }
  }
  // With page size 10, 25 contacts leave a tail of 5, and 20 leave none. A group without contacts
  // still gets one empty page, so the requester sees an Ok before the final answer.
  paging.hasTail = matched == 0 || paging.tail.array_size() != 0;
  // Must be read before the push. If answers are already waiting, a timer is running and will
  // reach this one in turn; sending now would put pages of the front answer out without their
  // pause.
  const bool idle = m_dqMemberPaging.empty();
  m_dqMemberPaging.push_back(std::move(paging));
  if (idle) SendNextMemberPages();
  return 1;
}

// Does one step per timer event. It returns after a full page once the timer is set, and the next
// event goes on with the same front entry. An answer without full pages left gets its tail and
// final answer and is removed, and the loop moves straight on to the next one.
void CMtLocalRosterHandler::SendNextMemberPages() {
  while (!m_dqMemberPaging.empty()) {
    TMemberPaging& paging = m_dqMemberPaging.front();
    const mt::TMTRecordErrInfo ok = ErrBody(mt::emRecord_Ok);
    if (!paging.fullPages.empty()) {
      (void)Answer(paging.requester, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp, {&ok, &paging.fullPages.front()});
      paging.fullPages.pop_front();
      // Without an owner, or when the timer cannot be set, no event would ever continue the queue,
      // so the loop goes on at once and the pages leave without a pause.
      if (m_pTimerOwner != nullptr && m_pTimerOwner->SetTimer(kMemberPageTimer, kMemberPagePauseMs) == 0) return;
      MT_LOG_WARN(kRecordModule, "[CMtLocalRosterHandler::GetRosterInfobyGroupSn] no page timer: no pause\n");
      continue;
    }
    if (paging.hasTail) (void)Answer(paging.requester, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp, {&ok, &paging.tail});
    mt::TU32 fin;
    fin.set_value(paging.groupsn);
    (void)Answer(paging.requester, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp, {&fin});
    m_dqMemberPaging.pop_front();
  }
}

int CMtLocalRosterHandler::OnMemberPageTimer(CMessage*) {
  SendNextMemberPages();
  return 1;
}

uint32_t CMtLocalRosterHandler::GetGroupInfoByGroupSn(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* sn = msg->GetBody<mt::TU32>(0);
  const auto* size = msg->GetBody<mt::TU32>(1);
  if (sn == nullptr || size == nullptr) return 1;
  SendMemberPages<mt::TAddrBookGroupList>(*this, *msg, ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Rsp,
                                          ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Fin_Rsp, sn->value(),
                                          size->value(), m_mapGroup);
  return 1;
}

uint32_t CMtLocalRosterHandler::GetGroupInfoByIndex(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* begin = msg->GetBody<mt::TU32>(0);
  const auto* count = msg->GetBody<mt::TU32>(1);
  if (begin == nullptr || count == nullptr || count->value() == 0) return 1;
  // The first group (key 0 after a load) is the root: begin 0 and 1 both
  // start at the one after it. Groups are counted by their place in key
  // order: a group added since the load is keyed by its serial number, so
  // looking the key b up would find none.
  const uint64_t b = begin->value() == 0 ? 1 : begin->value();
  const uint64_t total = m_mapGroup.size();
  mt::TAddrBookGroupList list;
  uint32_t code = mt::emRecord_Ok;
  if (total < b + 2) {
    MT_LOG_WARN(kRecordModule, "[CMtCallRecordHandler::GetInfoByIndex]: Begin No %d > TotalNum %d, So Exit. ",
                static_cast<int>(b), static_cast<int>(total));
    code = mt::emRecord_Err_Index;
  } else {
    // The end is cut to the number of groups: with 6 groups, begin 2 and count 10 it is min(6, 12)
    // = 6, and the places 2 to 5 are sent. The 64-bit types keep b plus count from wrapping for
    // large request values.
    const uint64_t e = std::min<uint64_t>(total, b + count->value());
    auto it = std::next(m_mapGroup.begin(), static_cast<std::ptrdiff_t>(b));
    for (uint64_t i = b; i < e && it != m_mapGroup.end(); ++i, ++it) {
      // Added groups are keyed by serial number and a file may list its groups in any order, so
      // the root is recognized by its number and not by its place.
      if (it->second.groupsn() != 0) *list.add_array() = it->second;
    }
  }
  const mt::TMTRecordErrInfo err = ErrBody(code);
  (void)Answer(*msg, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Rsp, {&err, &list});
  return 1;
}

uint32_t CMtLocalRosterHandler::GetTotalNum(CMtMsg* msg, uint32_t, uint32_t) {
  mt::TU32 groups;
  // The root is not counted. The test for an empty map is needed because size() - 1 would wrap
  // there and report 4294967295 groups.
  groups.set_value(m_mapGroup.empty() ? 0 : static_cast<uint32_t>(m_mapGroup.size() - 1));
  mt::TU32 contacts;
  contacts.set_value(static_cast<uint32_t>(m_mapRoster.size()));
  (void)Answer(*msg, ev::Ev_MT_AddrBookGetTotalNum_Rsp, {&groups, &contacts});
  return 1;
}

uint32_t CMtLocalRosterHandler::GetNumByGroupSn(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* sn = msg->GetBody<mt::TU32>(0);
  if (sn == nullptr) return 1;
  // Counts direct members only, not those of subgroups. One predicate serves both maps, as groups
  // and contacts both have parentgroupsn; for number 0 the root does not count itself, since its
  // parent is 99999.
  const auto member = [&](const auto& kv) { return kv.second.parentgroupsn() == sn->value(); };
  mt::TU32 groups;
  groups.set_value(static_cast<uint32_t>(std::count_if(m_mapGroup.begin(), m_mapGroup.end(), member)));
  mt::TU32 contacts;
  contacts.set_value(static_cast<uint32_t>(std::count_if(m_mapRoster.begin(), m_mapRoster.end(), member)));
  (void)Answer(*msg, ev::Ev_MT_AddrBookGetNumByGroupSn_Rsp, {&groups, &contacts});
  return 1;
}

// Gives no answer on the bus: the complete list, in one piece, is stored under kLocalContactKey,
// and a failure shows only in the log.
uint32_t CMtLocalRosterHandler::GetLocalContact(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::GetLocalContact]start....");
  mt::TAddrBookRosterList list;
  for (const auto& [key, roster] : m_mapRoster) *list.add_array() = roster;
  if (mtDscSetData(kLocalContactKey, &list) != 0) {
    MT_LOG_WARN(kRecordModule, "[CMtLocalRosterHandler::GetLocalContact] %s could not be stored\n", kLocalContactKey);
  }
  MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::GetLocalContact]end......");
  return 1;
}

// Matches the keyword against groups first and contacts after them, and sends the hits in pages
// that repeat the keyword. A final answer closes the search even when nothing matched.
uint32_t CMtLocalRosterHandler::Search(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* keyword = msg->GetBody<mt::TString>(0);
  const auto* size = msg->GetBody<mt::TU32>(1);
  if (keyword == nullptr || size == nullptr) return 1;
  MT_LOG_INFO(kRecordModule, "[CMtLocalRosterHandler::Search]: Begin ");
  // The syllables of the keyword, in lower case as GetPyStr gives them.
  std::string initials;
  std::string pattern;
  GetPyStr(keyword->value(), initials, pattern);

  const uint32_t pageSize = size->value();
  mt::TAddrBookGroupList groups;
  mt::TAddrBookRosterList rosters;
  uint32_t counter = 0;
  // Resets the counter along with both lists; they must go together, since counter is the number
  // of groups and contacts in the page being filled.
  const auto sendPage = [&] {
    (void)Answer(*msg, ev::Ev_MT_AddrBookSearch_Rsp, {keyword, &groups, &rosters});
    groups.Clear();
    rosters.Clear();
    counter = 0;
  };

  std::string py;
  std::string full;
  for (const auto& [key, group] : m_mapGroup) {
    // The test for a name has to come first: an empty pattern matches everything and would
    // otherwise list the unnamed root group.
    if (group.groupname().empty() || !PinyinMatch(group.groupname(), pattern, py, full)) continue;
    MT_LOG_DEBUG(kRecordModule, "[CMtLocalRosterHandler::Search]: GroupStr = %s ", py.c_str());
    *groups.add_array() = group;
    if (++counter >= pageSize) sendPage();
  }
  // A page size of 0 sends every match alone, and one more, empty page here.
  if (counter >= pageSize) sendPage();
  const auto contains = [&](const std::string& text) { return text.find(pattern) != std::string::npos; };
  // The page goes on from the groups without a break. With page size 5 and 3 matching groups, the
  // first 2 matching contacts fill the same page, which then carries both lists.
  for (const auto& [key, roster] : m_mapRoster) {
    // Name, h323id and describe are compared by their converted form, while ip, e164 and tele are
    // searched as they are stored. The pattern is the converted keyword in both cases.
    const bool match = pattern.empty() || PinyinMatch(roster.name(), pattern, py, full) ||
                       PinyinMatch(roster.h323id(), pattern, py, full) ||
                       PinyinMatch(roster.describe(), pattern, py, full) || contains(roster.ip()) ||
                       contains(roster.e164()) || contains(roster.tele());
    if (!match) continue;
    MT_LOG_DEBUG(kRecordModule, "[CMtLocalRosterHandler::Search]: RosterStr = %s RosterFullStr = %s", py.c_str(),
                 full.c_str());
    *rosters.add_array() = roster;
    if (++counter >= pageSize) sendPage();
  }
  // Sends the partly filled last page; counter is 0 when the last hit completed a page or when
  // there was none.
  if (counter != 0) sendPage();
  (void)Answer(*msg, ev::Ev_MT_AddrBookSearch_Fin_Rsp, {keyword});
  return 1;
}
