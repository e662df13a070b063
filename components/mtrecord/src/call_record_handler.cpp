// The call records: the store, the requests that change it and its files.

#include "call_record_handler.h"

#include <algorithm>
#include <iterator>

#include "local_roster_handler.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtxml/utf8_cut.h"
#include "mtxml/xml_file.h"
#include "record_app.h"
#include "structbase.pb.h"

// In the order of the subscription.
const TMtMsgRoute<CMtCallRecordHandler> CMtCallRecordHandler::kRoutes[] = {
    {ev::Ev_MT_RecordInit_Cmd, &CMtCallRecordHandler::Init},
    {ev::Ev_MT_RecordInsert_Req, &CMtCallRecordHandler::Insert},
    {ev::Ev_MT_RecordModify_Req, &CMtCallRecordHandler::Modify},
    {ev::Ev_MT_RecordDelBySn_Req, &CMtCallRecordHandler::Delete},
    {ev::Ev_MT_RecordGetInfoByIndex_Req, &CMtCallRecordHandler::GetInfoByIndex},
    {ev::Ev_MT_RecordGetInfoByKeyWord_Req, &CMtCallRecordHandler::GetInfoByKeyWord},
    {ev::Ev_MT_RecordSetCallRecordPath_Cmd, &CMtCallRecordHandler::SetCallRecordPath},
    {ev::Ev_MT_RecordSearch_Req, &CMtCallRecordHandler::Search},
    {ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, &CMtCallRecordHandler::SetMaxOneCallNum},
    {ev::Ev_MT_RecordNumByType_Req, &CMtCallRecordHandler::NumByType},
    {ev::Ev_MT_RecordClearAll_Cmd, &CMtCallRecordHandler::ClearAll},
};

namespace {

// Init appends both names straight to the directory text it receives, adding no separator.
// SetCallRecordPath can later replace the whole path of the first file; the second changes only
// with Init.
constexpr char kCallRecordFile[] = "CallRecord.xml";
constexpr char kTempCallRecordFile[] = "TempCallRecord.xml";
// A file larger than this is not read (300 entries take about 200 KiB).
constexpr size_t kMaxFileBytes = 1024 * 1024;

// The enumeration values a file may give, others read as the first value.
uint32_t MapCallRecordType(uint32_t v) { return v == 1 || v == 2 ? v : 0; }
uint32_t MapCallType(uint32_t v) { return v == 1 || v == 2 ? v : 0; }
// The upper bound differs per field: a 3 is kept here, while the two maps above already turn 3
// into 0; a 4 becomes 0 here but is still valid in MapAddrType.
uint32_t MapConfMode(uint32_t v) { return v >= 1 && v <= 3 ? v : 0; }
uint32_t MapAddrType(uint32_t v) { return v >= 1 && v <= 6 ? v : 0; }

// Turns a file entry into a stored record. Entries do not pass through CheckRecord, so the Map
// functions are what keeps an unnamed enumeration number out of the store. The memoname is the one
// saved in the file; the address book is not asked again.
mt::TMTCallRecord RecordOfEntry(const TCallRecordEntry& e) {
  mt::TMTCallRecord r;
  r.set_sn(e.sn);
  r.set_callrecordtype(static_cast<mt::EmMtCallRecordType>(MapCallRecordType(e.callrecordtype)));
  r.set_calltype(static_cast<mt::EmMtCallType>(MapCallType(e.calltype)));
  r.set_confmode(static_cast<mt::EmMtConfMode>(MapConfMode(e.confmode)));
  r.set_describe(e.describe);
  r.set_h323id(e.h323id);
  r.set_addrtype(static_cast<mt::EmMtAddrType>(MapAddrType(e.addrtype)));
  r.set_e164(e.e164);
  r.set_ip(e.ip);
  r.set_phonenumber(e.phonenumber);
  r.set_rate(e.rate);
  r.set_time(e.time);
  r.set_memoname(e.memoname);
  return r;
}

// The reverse of RecordOfEntry, used for saving. Each text is cut to its field's width, terminator
// included, so a describe of 200 bytes keeps at most 128 in the file while the record in memory
// stays whole.
TCallRecordEntry EntryOfRecord(const mt::TMTCallRecord& r) {
  TCallRecordEntry e{};
  e.sn = r.sn();
  e.callrecordtype = static_cast<uint32_t>(r.callrecordtype());
  e.calltype = static_cast<uint32_t>(r.calltype());
  e.confmode = static_cast<uint32_t>(r.confmode());
  XmlUtf8CopyCut(r.describe().c_str(), e.describe);
  XmlUtf8CopyCut(r.h323id().c_str(), e.h323id);
  e.addrtype = static_cast<uint32_t>(r.addrtype());
  XmlUtf8CopyCut(r.e164().c_str(), e.e164);
  XmlUtf8CopyCut(r.ip().c_str(), e.ip);
  XmlUtf8CopyCut(r.phonenumber().c_str(), e.phonenumber);
  e.rate = r.rate();
  e.time = r.time();
  XmlUtf8CopyCut(r.memoname().c_str(), e.memoname);
  return e;
}

// Notify and Answer take pointers to bodies, so callers hold the returned message in a named local
// for the length of the call.
mt::TU32 SerialBody(uint32_t sn) {
  mt::TU32 body;
  body.set_value(sn);
  return body;
}

// A template because one store is a vector and the other a list. The scan is linear, over at most
// a few hundred records.
template <class Records>
bool HoldsSerial(const Records& records, uint32_t sn) {
  return std::any_of(records.begin(), records.end(), [sn](const mt::TMTCallRecord& r) { return r.sn() == sn; });
}

}  // namespace

CMtCallRecordHandler::CMtCallRecordHandler() {
  (void)RegRoutes(kRoutes);
  InitSearchTypes();
}

CMtCallRecordHandler::~CMtCallRecordHandler() = default;

void CMtCallRecordHandler::SubscribeMsg() {
  SubscribeRoutes(kRoutes, kRecordModule, "[CMtCallRecordHandler::SubscribeMsg] buffer size too small!");
}

// The comparisons are signed, on the values as sent: one the schema does
// not name (a call type of 3) is refused, not read as the default.
uint32_t CMtCallRecordHandler::CheckRecord(const mt::TMTCallRecord& record) {
  // The order of the tests decides the answer: a record that breaks several rules gets the error
  // of the first one only.
  if (WireEnumValue(record, mt::TMTCallRecord::kAddrtypeFieldNumber) >= mt::emAddrNiid) return mt::emRecord_Err_AddrType;
  // Insert recognises a run by its describe, and a cleared m_tNewestCall has an empty one.
  // Refusing empty texts here means that the first call after a clear start counts as another
  // peer.
  if (record.describe().empty()) return mt::emRecord_Err_Describe;
  if (WireEnumValue(record, mt::TMTCallRecord::kCalltypeFieldNumber) >= 3) return mt::emRecord_Err_CallType;
  // emAll itself is refused too: NumByType uses it as the filter for all types, so no stored
  // record may carry it.
  if (WireEnumValue(record, mt::TMTCallRecord::kCallrecordtypeFieldNumber) >= mt::emAll) {
    return mt::emRecord_Err_CallRecordType;
  }
  return mt::emRecord_Ok;
}

// Insert and Modify store this result even when it is empty, so a memoname supplied by the sender
// does not survive in the store.
std::string CMtCallRecordHandler::RosterName(const mt::TMTCallRecord& record) const {
  std::string name;
  if (m_pcRoster != nullptr) (void)m_pcRoster->GetRosterNameByRecord(record, name);
  return name;
}

// Draws again until neither store has the number. Both must be checked because Delete looks a
// number up across both and stops at the first hit. The loop relies on DrawSerial giving varying
// values.
uint32_t CMtCallRecordHandler::FreeSerial() const {
  for (;;) {
    const uint32_t sn = DrawSerial();
    if (!HoldsSerial(m_vecCallRecord, sn) && !HoldsSerial(m_lstTempCallRecord, sn)) return sn;
  }
}

// The output is written only on success, so a refused name leaves the caller's earlier path in
// force; SetCallRecordPath depends on this. A path of 256 bytes is accepted, one of 257 is
// refused.
bool CMtCallRecordHandler::ResolvePath(const std::string& name, std::string& full, const char* method) {
  std::string path;
  if (!PathUnderBase(name, path, method)) return false;
  // A cut path would name another file.
  if (path.size() > kMaxPathLen) {
    MT_LOG_WARN(kRecordModule, "[%s] path %s refused: longer than %zu bytes\n", method, path.c_str(), kMaxPathLen);
    return false;
  }
  full = std::move(path);
  return true;
}

// ---- requests

uint32_t CMtCallRecordHandler::Init(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* dir = msg->GetBody<mt::TString>(0);
  // Without a body the request ends with no final notice. A refused path still leads to that
  // notice, with the store unchanged.
  if (dir == nullptr) return 1;
  // The directory ends with "/" (or is "" for the base itself).
  std::string recordPath;
  // Both paths are resolved into locals before anything is reset, so a refusal of either one keeps
  // the records, the limit and both old paths together.
  std::string tempPath;
  if (ResolvePath(dir->value() + kCallRecordFile, recordPath, "CMtCallRecordHandler::Init") &&
      ResolvePath(dir->value() + kTempCallRecordFile, tempPath, "CMtCallRecordHandler::Init")) {
    // Load appends to the stores, so they must be emptied first or a second Init would double the
    // history. The run limit also returns to 0, meaning no limit, and has to be set again after
    // Init.
    m_vecCallRecord.clear();
    m_tNewestCall.Clear();
    m_lstTempCallRecord.clear();
    m_dwMaxOneCallNum = 0;
    m_strCallRecordPath = std::move(recordPath);
    m_strTempCallRecordPath = std::move(tempPath);
    Load();
  }
  (void)Notify(ev::Ev_MT_RecordInit_Fin_Ntf);
  return 1;
}

uint32_t CMtCallRecordHandler::Insert(CMtMsg* msg, uint32_t, uint32_t) {
  // With no path for the older records the request gets neither an answer nor a notice, and the
  // method returns 0 instead of 1.
  if (m_strCallRecordPath.empty()) return 0;
  const auto* request = msg->GetBody<mt::TMTCallRecord>(0);
  if (request == nullptr) return 1;
  mt::TMTCallRecord record = *request;
  const uint32_t error = CheckRecord(record);
  if (error != mt::emRecord_Ok) {
    MT_LOG_WARN(kRecordModule, "[CMtCallRecordHandler::Insert]: Insert Check Err. Errid = %d. So don't save. ",
                static_cast<int>(error));
  } else {
    // The history is full: the oldest record goes, without a notice.
    if (m_vecCallRecord.size() + m_lstTempCallRecord.size() >= kMaxCallRecordNum) {
      if (!m_vecCallRecord.empty()) {
        m_vecCallRecord.erase(m_vecCallRecord.begin());
      } else {
        // Reached only when the older store is empty, so the current run holds all 300 records and
        // the list has a front to remove.
        m_lstTempCallRecord.pop_front();
      }
    }
    // The sender's number is replaced. Drawing after the eviction above means the evicted record's
    // number is free again.
    record.set_sn(FreeSerial());
    MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Insert]: dwRandom = %d ", static_cast<int>(record.sn()));
    // The comparison uses m_tNewestCall and not the end of the list, because the list may have
    // been emptied while the run goes on. Example: with two calls to A in the list, a call to B
    // moves both to the older store and leaves B alone in the list.
    if (record.describe() != m_tNewestCall.describe()) {
      // Another peer: the run so far joins the older records.
      m_vecCallRecord.insert(m_vecCallRecord.end(), m_lstTempCallRecord.begin(), m_lstTempCallRecord.end());
      m_lstTempCallRecord.clear();
      // Written before the run's file is replaced further down: a stop between the two writes
      // leaves the finished run in both files, not in neither.
      SaveCallRecord();
    } else if (m_dwMaxOneCallNum != 0 && m_lstTempCallRecord.size() >= m_dwMaxOneCallNum) {
      // The number is copied before pop_front destroys the record. With a limit of 3 and a run of
      // three, the fourth call drops the first and the run stays at three.
      const uint32_t dropped = m_lstTempCallRecord.front().sn();
      m_lstTempCallRecord.pop_front();
      // Unlike the eviction from a full history, this removal is announced, with the same notice
      // as a Delete and ahead of the insert notice.
      const mt::TU32 sn = SerialBody(dropped);
      (void)Notify(ev::Ev_MT_RecordDelBySn_Ntf, {&sn});
      MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Insert]: m_lstTempCallRecord.pop_front sn=[%d] ",
                  static_cast<int>(dropped));
    }
    m_tNewestCall = record;
    // The address book name goes into the stored copy only. The notice and the answer below carry
    // the record as sent, apart from its new number.
    m_tNewestCall.set_memoname(RosterName(record));
    MT_LOG_INFO(kRecordModule, "m_tNewestCall:%s\n", DescribeRecord(m_tNewestCall).c_str());
    m_lstTempCallRecord.push_back(m_tNewestCall);
    SaveTempCallRecord();
    (void)Notify(ev::Ev_MT_RecordInsert_Ntf, {&record});
  }
  // A refused record is answered with its error and the number it came with; nothing is stored and
  // no notice is sent.
  const mt::TMTRecordErrInfo info = ErrBody(error);
  (void)Answer(*msg, ev::Ev_MT_RecordInsert_Rsp, {&info, &record});
  return 1;
}

uint32_t CMtCallRecordHandler::Modify(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* request = msg->GetBody<mt::TMTCallRecord>(0);
  if (request == nullptr) return 1;
  mt::TMTCallRecord record = *request;
  uint32_t error = CheckRecord(record);
  if (error != mt::emRecord_Ok) {
    MT_LOG_WARN(kRecordModule, "[CMtCallRecordHandler::Modify]: Modify Check Err. Errid = %d. So don't modify. ",
                static_cast<int>(error));
  } else {
    // The call's time is the key here, not its serial number. If several records share a time, the
    // first in history order is changed.
    const auto sameTime = [&record](const mt::TMTCallRecord& r) { return r.time() == record.time(); };
    // Changes the stored record in place and writes its file.
    const auto replace = [&](mt::TMTCallRecord& found) {
      // A request without a number inherits the stored one; a number it does carry replaces the
      // stored one.
      if (!record.has_sn()) record.set_sn(found.sn());
      record.set_memoname(RosterName(record));
      // The record is replaced as a whole, not merged: a field left out of the request is also
      // gone from the store.
      found = record;
    };
    if (auto it = std::find_if(m_vecCallRecord.begin(), m_vecCallRecord.end(), sameTime);
        it != m_vecCallRecord.end()) {
      replace(*it);
      SaveCallRecord();
    } else if (auto jt = std::find_if(m_lstTempCallRecord.begin(), m_lstTempCallRecord.end(), sameTime);
               jt != m_lstTempCallRecord.end()) {
      replace(*jt);
      SaveTempCallRecord();
    } else {
      error = mt::emRecord_Err_No_Marching_Records;
    }
    // Success is told by the notice alone. Only a failed check or an unmatched time goes on to the
    // answer below.
    if (error == mt::emRecord_Ok) {
      (void)Notify(ev::Ev_MT_RecordModify_Ntf, {&record});
      return 1;
    }
  }
  const mt::TMTRecordErrInfo info = ErrBody(error);
  (void)Answer(*msg, ev::Ev_MT_RecordModify_Rsp, {&info, &record});
  return 1;
}

uint32_t CMtCallRecordHandler::Delete(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg->GetBody<mt::TU32>(0);
  if (body == nullptr) return 1;
  const uint32_t sn = body->value();
  MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Delete]: dwSn = %d ", static_cast<int>(sn));
  const auto withSn = [sn](const mt::TMTCallRecord& r) { return r.sn() == sn; };
  // The first record with that number, the older records first.
  uint32_t error = mt::emRecord_Ok;
  if (auto it = std::find_if(m_vecCallRecord.begin(), m_vecCallRecord.end(), withSn); it != m_vecCallRecord.end()) {
    m_vecCallRecord.erase(it);
    SaveCallRecord();
  } else if (auto jt = std::find_if(m_lstTempCallRecord.begin(), m_lstTempCallRecord.end(), withSn);
             jt != m_lstTempCallRecord.end()) {
    // m_tNewestCall is left as it is even if the list becomes empty, so the next call with its
    // describe still continues the run.
    m_lstTempCallRecord.erase(jt);
    SaveTempCallRecord();
  } else {
    error = mt::emRecord_Err_No_Marching_Records;
  }
  // The requester is answered first, found or not; the notice follows only after an actual
  // removal.
  const mt::TMTRecordErrInfo info = ErrBody(error);
  const mt::TU32 serial = SerialBody(sn);
  (void)Answer(*msg, ev::Ev_MT_RecordDelBySn_Rsp, {&info, &serial});
  if (error == mt::emRecord_Ok) {
    (void)Notify(ev::Ev_MT_RecordDelBySn_Ntf, {&serial});
  }
  return 1;
}

uint32_t CMtCallRecordHandler::SetCallRecordPath(CMtMsg* msg, uint32_t, uint32_t) {
  // The text is the file's whole name below the base, not a directory as in Init. The records in
  // memory stay, and the next SaveCallRecord writes all of them to the new path; the file at the
  // old one is not removed.
  const auto* name = msg->GetBody<mt::TString>(0);
  if (name == nullptr || name->value().empty()) return 1;
  // Only the older records' file moves; nothing is read or written now.
  (void)ResolvePath(name->value(), m_strCallRecordPath, "CMtCallRecordHandler::SetCallRecordPath");
  return 1;
}

uint32_t CMtCallRecordHandler::SetMaxOneCallNum(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* limit = msg->GetBody<mt::TU32>(0);
  // 0 lifts the limit. The present run is not trimmed here; Insert applies the value when the next
  // call of the run arrives.
  if (limit != nullptr) m_dwMaxOneCallNum = limit->value();
  return 1;
}

uint32_t CMtCallRecordHandler::ClearAll(CMtMsg*, uint32_t, uint32_t) {
  // m_tNewestCall stays: a call with the same describe continues its run.
  m_vecCallRecord.clear();
  m_lstTempCallRecord.clear();
  (void)Notify(ev::Ev_MT_RecordClearAll_Ntf);
  // Both files are rewritten from the empty stores; otherwise the next Init would load the cleared
  // records again.
  SaveCallRecord();
  SaveTempCallRecord();
  return 1;
}

// ---- files

void CMtCallRecordHandler::Load() {
  // Each file on its own: a missing one is created empty and the other is
  // still read.
  std::vector<mt::TMTCallRecord> older;
  LoadFile(m_strCallRecordPath, kMaxCallRecordNum, older);
  m_vecCallRecord.insert(m_vecCallRecord.end(), older.begin(), older.end());
  std::vector<mt::TMTCallRecord> run;
  // The run gets what the older records leave of the 300: with 290 older ones, 10 remain. The
  // subtraction cannot wrap, because Init empties the store first and the first read is held to
  // 300.
  LoadFile(m_strTempCallRecordPath, kMaxCallRecordNum - m_vecCallRecord.size(), run);
  m_lstTempCallRecord.insert(m_lstTempCallRecord.end(), run.begin(), run.end());
  // The run continues with the next call of the same peer.
  m_tNewestCall.Clear();
  // This is the last record that fitted, so after a restart a call with the same describe joins
  // the loaded run instead of closing it.
  if (!run.empty()) m_tNewestCall = run.back();
}

void CMtCallRecordHandler::LoadFile(const std::string& path, size_t room, std::vector<mt::TMTCallRecord>& out) {
  if (path.empty()) return;
  std::string text;
  // Every outcome except kRead returns with out unchanged, so that store simply starts empty.
  switch (XmlReadFile(path, kMaxFileBytes, text, /*createMissing=*/true)) {
    case EXmlFileRead::kRead: break;
    case EXmlFileRead::kCreated:
      MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Load()]...");
      return;
    case EXmlFileRead::kFailed:
    case EXmlFileRead::kMissing:
      MT_LOG_ERROR(kRecordModule, "[CMtCallRecordHandler::Load()]  ERROR!");
      return;
    case EXmlFileRead::kNotAFile:
      MT_LOG_WARN(kRecordModule, "[CMtCallRecordHandler::Load()] %s is not a file: nothing read\n", path.c_str());
      return;
    case EXmlFileRead::kTooLarge:
      MT_LOG_WARN(kRecordModule, "[CMtCallRecordHandler::Load()] %s is larger than %zu bytes: nothing read\n",
                  path.c_str(), kMaxFileBytes);
      return;
  }
  std::vector<TCallRecordEntry> image;
  ParseCallRecordXml(text, image);
  MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Load()]  ListSize = %d", static_cast<int>(image.size()));
  // Entries are taken from the front, the oldest first: with room for 10 and 25 entries in the
  // file, the last 15 are not loaded. The size logged above is the count before this cut.
  const size_t count = std::min(image.size(), room);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(RecordOfEntry(image[i]));
    MT_LOG_DEBUG(kRecordModule, "[CMtCallRecordHandler::Load()]  Content: \n%s", DescribeRecord(out.back()).c_str());
  }
}

// Writes the complete store each time, never a single record, so the file always mirrors the order
// in memory. The method name serves only the log.
template <class Records>
void CMtCallRecordHandler::SaveFile(const Records& records, const std::string& path, const char* method) {
  // Not initialised: there is no file yet.
  if (path.empty()) return;
  std::vector<TCallRecordEntry> image;
  image.reserve(records.size());
  for (const mt::TMTCallRecord& r : records) image.push_back(EntryOfRecord(r));
  const std::string text = BuildCallRecordXml(image);
  // Callers are not told of a failure: the change stays in memory, and the next successful save of
  // the same store brings the file up to date.
  if (text.empty() || !XmlWriteFileAtomic(path, text)) {
    MT_LOG_WARN(kRecordModule, "[%s] writing %s failed: the file keeps its earlier records\n", method, path.c_str());
  }
}

void CMtCallRecordHandler::SaveCallRecord() {
  SaveFile(m_vecCallRecord, m_strCallRecordPath, "CMtCallRecordHandler::SaveCallRecord");
}

// Insert calls this for each accepted call but SaveCallRecord only when the peer changes, so a
// continuing run rewrites just its own file.
void CMtCallRecordHandler::SaveTempCallRecord() {
  SaveFile(m_lstTempCallRecord, m_strTempCallRecordPath, "CMtCallRecordHandler::SaveTempCallRecord");
}
