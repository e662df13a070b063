#pragma once
// The call records: at most 300, the older ones in CallRecord.xml and the
// current run of calls with one describe in TempCallRecord.xml, both in the
// address book's directory below the configuration base. The handler
// answers the eleven Ev_MT_Record... requests of the bus: the changes and
// the files (call_record_handler.cpp), the read-only queries
// (call_record_queries.cpp). The files' text is call_record_file.h.
//
// The history order of every query: m_vecCallRecord from the oldest, then
// m_lstTempCallRecord from the oldest.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "call_record_file.h"
#include "record_handler.h"
#include "structcontacts.pb.h"

class CMtLocalRosterHandler;

class CMtCallRecordHandler : public CMtRecordAbstractHandler {
 public:
  static constexpr uint32_t kMaxCallRecordNum = 300;
  static constexpr uint32_t kIndexPageSize = 30;

  // Binds the eleven names and fills the search-type table.
  CMtCallRecordHandler();
  ~CMtCallRecordHandler() override;

  // The address book that names a call's peer (memoname); may be null.
  void SetRoster(const CMtLocalRosterHandler* roster) { m_pcRoster = roster; }

  // One Ev_MT_Subscribe_Cmd with the eleven names in their order.
  void SubscribeMsg() override;

  // 0 or the EmMtRecordErr of the first rule the record breaks.
  static uint32_t CheckRecord(const mt::TMTCallRecord& record);

  // ---- changes (call_record_handler.cpp)
  uint32_t Init(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Insert(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Modify(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Delete(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t SetCallRecordPath(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t SetMaxOneCallNum(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ClearAll(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- files (call_record_handler.cpp)
  void Load();
  void SaveCallRecord();
  void SaveTempCallRecord();

  // ---- queries (call_record_queries.cpp)
  uint32_t GetInfoByIndex(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t GetInfoByKeyWord(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t Search(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t NumByType(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The matchers of the key-word query: they post the pages of the
  // request's answer.
  using Matcher = void (CMtCallRecordHandler::*)(const CMtMsg& req, const mt::TMTRecordSearch& search,
                                                uint32_t pageSize);
  void GetInfoByCallRecordType(const CMtMsg& req, const mt::TMTRecordSearch& search, uint32_t pageSize);
  void GetInfoByCallType(const CMtMsg& req, const mt::TMTRecordSearch& search, uint32_t pageSize);
  void GetInfoByDescribe(const CMtMsg& req, const mt::TMTRecordSearch& search, uint32_t pageSize);
  // Fills m_mapSearchType (the constructor calls it).
  void InitSearchTypes();

  // ---- state (read by the tests)
  std::vector<mt::TMTCallRecord> m_vecCallRecord;    // oldest first
  std::list<mt::TMTCallRecord> m_lstTempCallRecord;  // the current run, oldest first
  mt::TMTCallRecord m_tNewestCall;
  uint32_t m_dwMaxOneCallNum = 0;
  std::string m_strCallRecordPath;  // full paths; empty until Init
  std::string m_strTempCallRecordPath;
  std::map<uint32_t, Matcher> m_mapSearchType;

 private:
  // The peer's name in the address book (empty without a match or a book).
  std::string RosterName(const mt::TMTCallRecord& record) const;
  // A serial number that no record of either store has.
  uint32_t FreeSerial() const;
  // A name below the configuration base as a full path of at most
  // kMaxPathLen bytes; false (with a WARN naming the method) otherwise.
  [[nodiscard]] static bool ResolvePath(const std::string& name, std::string& full, const char* method);
  // Appends at most `room` records of one file to `out`; a missing file is
  // created empty.
  void LoadFile(const std::string& path, size_t room, std::vector<mt::TMTCallRecord>& out);
  // Writes the records to path (temporary file, then rename); a failure is
  // logged and the old file stays.
  template <class Records>
  void SaveFile(const Records& records, const std::string& path, const char* method);

  static constexpr size_t kMaxPathLen = 256;
  const CMtLocalRosterHandler* m_pcRoster = nullptr;
  static const TMtMsgRoute<CMtCallRecordHandler> kRoutes[];
};
