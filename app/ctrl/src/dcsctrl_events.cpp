// CDcsCtrl: the data-conference events that are no plain table row
// (tables/events_dcs.tsv holds the rest). The handlers copy what they box
// inside the call: the API's buffers live only that long; the queued blocks
// see the boxes alone. Nothing here reads past the length the API delivered.

#include <algorithm>
#include <cstring>
#include <memory>

#include "ctrlprint.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtxml/utf8_cut.h"

using mtc::platform::UserInfo;

// Named, not anonymous: the library compiles in unity batches.
namespace dcsev {

constexpr char kResultKey[] = "TDCSResult_Api";
constexpr char kCacheElementKey[] = "TDcsCacheElementParseResult_Api";
// A text of 65 bytes holds 64 characters and its zero.
constexpr size_t kTextChars = 64;
static_assert(sizeof(TDCSResult_Api::achConfe164) == kTextChars + 1);
static_assert(sizeof(TDcsCacheElementParseResult_Api::achTabid) == kTextChars + 1);

// The length of a 65-byte text kept in a field of 64 characters: all of a
// shorter text, else cut where no UTF-8 character is split.
size_t KeptTextLength(const char (&text)[kTextChars + 1]) { return XmlUtf8CutLength(text, kTextChars); }

}  // namespace dcsev

// ---- results whose record comes only on success: 8047, 8048, 8051, 8052 --------------

uint32_t CDcsCtrl::PostAnswer(const MtApiEvent& ev, const char* result, size_t resultSize, const char* record,
                              size_t recordSize) {
  auto info = UserInfo::make();
  info->set(result, ReadBox(ev, false, resultSize, result));
  const bool delivered = ev.pData2 != nullptr && ev.dwLen2 > 0;
  if (Read<int32_t>(ev, false) != 0 && delivered) info->set(record, ReadBox(ev, true, recordSize, record));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

#define DCSEV_ANSWER(Result, Record) #Result, sizeof(Result), #Record, sizeof(Record)

uint32_t CDcsCtrl::OnDcsGetUserList_Rsp(const MtApiEvent& ev) {
  return PostAnswer(ev, DCSEV_ANSWER(TDCSResult_Api, TDCSGetUserList_Api));
}

uint32_t CDcsCtrl::OnDcsNewWhiteBoard_Rsp(const MtApiEvent& ev) {
  return PostAnswer(ev, DCSEV_ANSWER(TDCSBoardResult_Api, TDCSBoardInfo_Api));
}

uint32_t CDcsCtrl::OnDcsGetAllWhiteBoard_Rsp(const MtApiEvent& ev) {
  return PostAnswer(ev, DCSEV_ANSWER(TDCSResult_Api, TDCSGetAllBoard_Api));
}

// The API always sends the board here (zero on failure); it is still posted
// only on success.
uint32_t CDcsCtrl::OnDcsGetWhiteBoard_Rsp(const MtApiEvent& ev) {
  return PostAnswer(ev, DCSEV_ANSWER(TDCSBoardResult_Api, TDCSBoardInfo_Api));
}

#undef DCSEV_ANSWER

// ---- 8057: the released conference's number as a result ----------------------------

// Buffer 1 is the number's 65-byte text. The result carries at most its
// first 64 bytes (never half a UTF-8 character), always terminated, every
// other byte zero (success flag and error code too).
uint32_t CDcsCtrl::OnDcsReleaseConf_Ntf(const MtApiEvent& ev) {
  TDCSResult_Api result;
  std::memset(&result, 0, sizeof result);
  if (ev.pData1 != nullptr) {
    char text[dcsev::kTextChars + 1] = {};  // what was delivered of the 65 bytes, the rest zero
    std::memcpy(text, ev.pData1, std::min<size_t>(ev.dwLen1, sizeof text));
    std::memcpy(result.achConfe164, text, dcsev::KeptTextLength(text));
  }
  auto info = UserInfo::make();
  info->set(dcsev::kResultKey, Item(dcsev::kResultKey, &result, sizeof result));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

// ---- 8123: the element replay's first element ----------------------------------------

// Buffer 1 is the board's 65-byte tab id, buffer 2 the first element's
// 32-bit sequence. The record: the tab id's first 64 bytes (never half a
// UTF-8 character) and a zero, the sequence, result 0. Posted on the serial
// queue ahead of the replayed operations.
uint32_t CDcsCtrl::OnDcsElementOperBegin_Ntf(const MtApiEvent& ev) {
  mtc::ctrl::CtrlPrint("%s", "CDcsCtrl::OnDcsElementOperBegin_Ntf");
  TDcsCacheElementParseResult_Api begin;
  std::memset(&begin, 0, sizeof begin);
  char tab[dcsev::kTextChars + 1];
  ReadBytes(ev, false, tab, sizeof tab);
  std::memcpy(begin.achTabid, tab, dcsev::KeptTextLength(tab));
  begin.dwMsgSequence = Read<uint32_t>(ev, true);
  begin.bSuccess = 0;
  auto info = UserInfo::make();
  info->set(dcsev::kCacheElementKey, Item(dcsev::kCacheElementKey, &begin, sizeof begin));
  Post(ev.dwEventId, std::move(info), m_serialQueue);
  return 1;
}
