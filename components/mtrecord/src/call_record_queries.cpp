// The call records' read-only queries: by position, by key word, the text
// search with pinyin and the count by type. Each walks the history in its
// order (m_vecCallRecord from the oldest, then m_lstTempCallRecord from the
// oldest), posts its pages as responses to the request and keeps nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "call_record_handler.h"
#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "record_app.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

// Every record of the history in order; visit(record, inTempList) returns
// false to stop the walk.
template <class Visit>
void WalkHistory(const CMtCallRecordHandler& handler, Visit&& visit) {
  for (const mt::TMTCallRecord& record : handler.m_vecCallRecord)
    if (!visit(record, false)) return;
  for (const mt::TMTCallRecord& record : handler.m_lstTempCallRecord)
    if (!visit(record, true)) return;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The pinyin strings of one field, made when a test first needs them.
class PinyinOf {
 public:
  explicit PinyinOf(const std::string& text) : text_(text) {}
  const std::string& Initials() {
    Make();
    return initials_;
  }
  // Q occurs in the initials or in the syllables.
  bool Holds(std::string_view q) {
    Make();
    return Contains(initials_, q) || Contains(syllables_, q);
  }

 private:
  void Make() {
    if (made_) return;
    CMtRecordAbstractHandler::GetPyStr(text_, initials_, syllables_);
    made_ = true;
  }
  const std::string& text_;
  std::string initials_;
  std::string syllables_;
  bool made_ = false;
};

constexpr char kUnknown[] = "unknown";

// The tests of the text search in their order; the first that holds adds the
// record. q is the key's syllables string, lower case.
bool SearchMatches(const mt::TMTCallRecord& record, const std::string& q) {
  if (q.empty()) return true;
  PinyinOf h323id(record.h323id());
  if (h323id.Holds(q)) return true;
  PinyinOf describe(record.describe());
  if (describe.Holds(q) && describe.Initials() != kUnknown) return true;
  if (Contains(record.ip(), q)) return true;
  if (Contains(record.e164(), q)) return true;
  if (Contains(record.phonenumber(), q) && LowerAscii(record.phonenumber()) != kUnknown) return true;
  PinyinOf memoname(record.memoname());
  return memoname.Holds(q) && memoname.Initials() != kUnknown;
}

}  // namespace

void CMtCallRecordHandler::InitSearchTypes() {
  m_mapSearchType = {
      {mt::emCallRecordType, &CMtCallRecordHandler::GetInfoByCallRecordType},
      {mt::emCallType, &CMtCallRecordHandler::GetInfoByCallType},
      {mt::emDescribe, &CMtCallRecordHandler::GetInfoByDescribe},
  };
}

uint32_t CMtCallRecordHandler::GetInfoByIndex(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* begin = msg->GetBody<mt::TU32>(0);
  const auto* number = msg->GetBody<mt::TU32>(1);
  if (begin == nullptr || number == nullptr) return 1;
  const uint32_t dwBegin = begin->value();
  uint32_t dwNum = number->value();
  MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::GetInfoByIndex] Begin = %d, Num = %d", static_cast<int>(dwBegin),
              static_cast<int>(dwNum));
  const auto postFin = [&] {
    (void)Answer(*msg, ev::Ev_MT_RecordGetInfoByIndex_Fin_Rsp);
  };
  if (dwNum == 0) {
    MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::GetInfoByIndex] Num is 0!!!");
    postFin();
    return 1;
  }
  const auto postPage = [&](mt::EmMtRecordErr error, const mt::TMTCallRecordList& page) {
    const mt::TMTRecordErrInfo info = ErrBody(error);
    (void)Answer(*msg, ev::Ev_MT_RecordGetInfoByIndex_Rsp, {&info, &page});
  };
  mt::TMTCallRecordList page;
  uint32_t skipped = 0;
  bool taken = false;
  WalkHistory(*this, [&](const mt::TMTCallRecord& record, bool) {
    if (skipped < dwBegin) {
      ++skipped;
      return true;
    }
    if (dwNum == 0) return false;
    *page.add_record() = record;
    taken = true;
    --dwNum;
    MT_LOG_DEBUG(kRecordModule, "[CMtCallRecordHandler::GetInfoByIndex] dwNum: %d", static_cast<int>(dwNum));
    if (page.record_size() == static_cast<int>(kIndexPageSize)) {
      postPage(mt::emRecord_Ok, page);
      page.Clear();
    }
    return true;
  });
  if (!taken)
    postPage(mt::emRecord_Err_Index, page);
  else if (page.record_size() > 0)
    postPage(mt::emRecord_Ok, page);
  postFin();
  return 1;
}

uint32_t CMtCallRecordHandler::GetInfoByKeyWord(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* search = msg->GetBody<mt::TMTRecordSearch>(0);
  const auto* pageSize = msg->GetBody<mt::TU32>(1);
  if (search == nullptr || pageSize == nullptr) return 1;
  const mt::TMTRecordSearch tRecord = *search;
  const uint32_t dwNum = pageSize->value();
  if (dwNum == 0) {
    MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::GetInfoByKeyWord]: dwNum = 0, So Exit. ");
    return 1;
  }
  // A type outside the table (above 2, or below 0 on the wire): one answer
  // with no records and no final response.
  const int64_t type = WireEnumValue(tRecord, mt::TMTRecordSearch::kTypeFieldNumber);
  const auto matcher = type < 0 ? m_mapSearchType.end() : m_mapSearchType.find(static_cast<uint32_t>(type));
  if (matcher == m_mapSearchType.end()) {
    const mt::TMTRecordErrInfo info = ErrBody(mt::emRecord_Err_No_Marching_Records);
    const mt::TMTCallRecordList empty;
    (void)Answer(*msg, ev::Ev_MT_RecordGetInfoByKeyWord_Rsp, {&info, &tRecord, &empty});
    return 1;
  }
  (this->*(matcher->second))(*msg, tRecord, dwNum);
  return 1;
}

namespace {

// The pages of a key-word answer: P matches per response, the oldest first;
// no match gives one response with error 2. Then the final response.
void PostKeyWordPages(CMtCallRecordHandler& handler, const CMtMsg& req, const mt::TMTRecordSearch& search,
                      uint32_t pageSize, const std::vector<const mt::TMTCallRecord*>& matches) {
  const auto post = [&](mt::EmMtRecordErr error, const mt::TMTCallRecordList& page) {
    const mt::TMTRecordErrInfo info = CMtRecordAbstractHandler::ErrBody(error);
    (void)handler.Answer(req, ev::Ev_MT_RecordGetInfoByKeyWord_Rsp, {&info, &search, &page});
  };
  if (matches.empty()) post(mt::emRecord_Err_No_Marching_Records, mt::TMTCallRecordList());
  for (size_t first = 0; first < matches.size(); first += pageSize) {
    mt::TMTCallRecordList page;
    for (size_t i = first; i < matches.size() && i - first < pageSize; ++i) *page.add_record() = *matches[i];
    post(mt::emRecord_Ok, page);
  }
  (void)handler.Answer(req, ev::Ev_MT_RecordGetInfoByKeyWord_Fin_Rsp);
}

// The search's key record; an empty one when the search has none.
const mt::TMTCallRecord& KeyRecord(const mt::TMTRecordSearch& search) {
  return search.has_record() ? search.record() : mt::TMTCallRecord::default_instance();
}

// The key-word answer of an enumeration field: the records whose field
// (get) equals the key record's as it was sent (field: its number).
template <class Get>
void PostEnumMatches(CMtCallRecordHandler& handler, const CMtMsg& req, const mt::TMTRecordSearch& search,
                     uint32_t pageSize, int field, Get get) {
  const int64_t key = CMtRecordAbstractHandler::WireEnumValue(KeyRecord(search), field);
  std::vector<const mt::TMTCallRecord*> matches;
  WalkHistory(handler, [&](const mt::TMTCallRecord& record, bool) {
    if (get(record) == key) matches.push_back(&record);
    return true;
  });
  PostKeyWordPages(handler, req, search, pageSize, matches);
}

}  // namespace

void CMtCallRecordHandler::GetInfoByCallRecordType(const CMtMsg& req, const mt::TMTRecordSearch& search,
                                                   uint32_t pageSize) {
  PostEnumMatches(*this, req, search, pageSize, mt::TMTCallRecord::kCallrecordtypeFieldNumber,
                  [](const mt::TMTCallRecord& r) { return r.callrecordtype(); });
}

void CMtCallRecordHandler::GetInfoByCallType(const CMtMsg& req, const mt::TMTRecordSearch& search,
                                             uint32_t pageSize) {
  PostEnumMatches(*this, req, search, pageSize, mt::TMTCallRecord::kCalltypeFieldNumber,
                  [](const mt::TMTCallRecord& r) { return r.calltype(); });
}

void CMtCallRecordHandler::GetInfoByDescribe(const CMtMsg& req, const mt::TMTRecordSearch& search,
                                             uint32_t pageSize) {
  const std::string& key = KeyRecord(search).describe();
  MT_LOG_DEBUG(kRecordModule, "[CMtCallRecordHandler::GetInfoByDescribe]: tRecord.mutable_record()->describe() = %s ",
               key.c_str());
  std::vector<const mt::TMTCallRecord*> matches;
  WalkHistory(*this, [&](const mt::TMTCallRecord& record, bool inTempList) {
    if (inTempList)
      MT_LOG_DEBUG(kRecordModule, "[CMtCallRecordHandler::GetInfoByDescribe]: itTempCur->describe() = %s ",
                   record.describe().c_str());
    if (!record.describe().empty() && Contains(record.describe(), key)) matches.push_back(&record);
    return true;
  });
  PostKeyWordPages(*this, req, search, pageSize, matches);
}

uint32_t CMtCallRecordHandler::Search(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* key = msg->GetBody<mt::TString>(0);
  const auto* pageSize = msg->GetBody<mt::TU32>(1);
  if (key == nullptr || pageSize == nullptr) return 1;
  const uint32_t dwNum = pageSize->value();
  MT_LOG_INFO(kRecordModule, "[CMtCallRecordHandler::Search]: Begin: str = %s, num = %d\n", key->value().c_str(),
              static_cast<int>(dwNum));
  std::string initials;
  std::string q;
  GetPyStr(key->value(), initials, q);  // lower case as GetPyStr gives it
  if (dwNum == 0) return 1;
  const auto post = [&](const mt::TMTCallRecordList& page) {
    (void)Answer(*msg, ev::Ev_MT_RecordSearch_Rsp, {key, &page});
  };
  mt::TMTCallRecordList page;
  WalkHistory(*this, [&](const mt::TMTCallRecord& record, bool) {
    if (!SearchMatches(record, q)) return true;
    *page.add_record() = record;
    if (static_cast<uint32_t>(page.record_size()) == dwNum) {
      post(page);
      page.Clear();
    }
    return true;
  });
  if (page.record_size() > 0) post(page);
  (void)Answer(*msg, ev::Ev_MT_RecordSearch_Fin_Rsp, {key});
  return 1;
}

uint32_t CMtCallRecordHandler::NumByType(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  if (type == nullptr) return 1;
  uint32_t count = 0;
  WalkHistory(*this, [&](const mt::TMTCallRecord& record, bool) {
    count += type->value() == mt::emAll || static_cast<int64_t>(record.callrecordtype()) == type->value();
    return true;
  });
  mt::TU32 num;
  num.set_value(count);
  (void)Answer(*msg, ev::Ev_MT_RecordNumByType_Rsp, {&num});
  return 1;
}
