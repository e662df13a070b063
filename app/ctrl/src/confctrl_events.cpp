// CConfCtrl's hand-written event handlers (the other events are rows of
// tables/events_conf.tsv): the lists the API keeps only for the call, the
// records of events without data, the recording server's event buffers and
// the playback values.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ctrlprint.h"
#include "eventbufreader.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtc/ctrl/confctrl.h"

using mtc::ctrl::EventBufReader;
using mtc::platform::Box;
using mtc::platform::UserInfo;

namespace {

// The posters' bound on a list's entries.
constexpr uint32_t kListMax = 256;

// How many of `count` entries of `entrySize` bytes at `list` the handler
// takes: at most kListMax and at most what the delivered `len` bytes hold.
uint32_t ListEntries(const void* list, uint32_t len, uint32_t count, size_t entrySize) {
  if (list == nullptr) return 0;
  return static_cast<uint32_t>(std::min<size_t>({count, kListMax, len / entrySize}));
}

// The first n entries at list copied into one box, encoded as an array of
// the entry's record ("[3{tagTMTEntityInfo_Api=...}]").
Box ListBox(const char* entryKey, const void* list, uint32_t n, size_t entrySize) {
  const char* entry = mtc::ctrl::TypeEncoding(entryKey);
  std::string encoding = "[" + std::to_string(n) + (entry != nullptr ? entry : "") + "]";
  return Box::copy(list, size_t(n) * entrySize, encoding);
}

}  // namespace

// ---- lists posted synchronously (2051, 2290, 2305; 2273-2276) ----
//
// The API keeps a list only for the duration of the call. The entries are
// copied into one box, so the notification never carries the list's
// address: an observer may keep the box or hand it to a queue.

uint32_t CConfCtrl::PostEntityList(const MtApiEvent& ev) {
  const uint32_t count = Read<uint32_t>(ev, true);
  const uint32_t n = ListEntries(ev.pData1, ev.dwLen1, count, sizeof(TMTEntityInfo_Api));
  if (n < std::min(count, kListMax)) {
    mtc::ctrl::CtrlWarn("event %u: %u terminals announced, %u delivered\n", unsigned(ev.dwEventId), unsigned(count),
                        unsigned(n));
  }
  auto info = UserInfo::make();
  info->set("uint64_t", ListBox("TMTEntityInfo_Api", ev.pData1, n, sizeof(TMTEntityInfo_Api)));
  info->set("uint32_t", Item("uint32_t", &n, sizeof n));
  Post(ev.dwEventId, std::move(info), nullptr);
  return 1;
}

uint32_t CConfCtrl::OnOnLineTerList_Ntf(const MtApiEvent& ev) { return PostEntityList(ev); }
uint32_t CConfCtrl::OnMianConfTerminalInfo_Rsp(const MtApiEvent& ev) { return PostEntityList(ev); }
uint32_t CConfCtrl::OnMianConfOutTerminalInfo_Rsp(const MtApiEvent& ev) { return PostEntityList(ev); }

uint32_t CConfCtrl::OnRtcStreamList_Ntf(const MtApiEvent& ev) {
  const uint32_t count = Read<uint16_t>(ev, false);
  const uint32_t n = ListEntries(ev.pData2, ev.dwLen2, count, sizeof(TRtcStreamInfo_Api));
  if (n < std::min(count, kListMax)) {
    mtc::ctrl::CtrlWarn("event %u: %u streams announced, %u delivered\n", unsigned(ev.dwEventId), unsigned(count),
                        unsigned(n));
  }
  const auto* bytes = static_cast<const uint8_t*>(ev.pData2);
  for (uint32_t i = 0; i < n; ++i) {
    TRtcStreamInfo_Api s;
    std::memcpy(&s, bytes + size_t(i) * sizeof s, sizeof s);
    mtc::ctrl::CtrlInfo(
        "OnRtcStreamList_Ntf:%d tRtcStreamInfo->bMix:%d,->bAudio:%d,->bAss:%d,->dwMcuId:%d,->dwTerId:%d,"
        "->achStreamId:%.*s",
        int(ev.dwEventId), int(s.bIsMix), int(s.bIsAudio), int(s.bIsAss), int(s.tMtid.dwMcuId), int(s.tMtid.dwTerId),
        int(strnlen(s.achStreamid, sizeof s.achStreamid)), s.achStreamid);
  }
  auto info = UserInfo::make();
  info->set("u32", Item("u32", &n, sizeof n));
  info->set("u64", ListBox("TRtcStreamInfo_Api", ev.pData2, n, sizeof(TRtcStreamInfo_Api)));
  Post(ev.dwEventId, std::move(info), nullptr);
  return 1;
}

// ---- events without data that carry a zero record (2071, 2084) ----

uint32_t CConfCtrl::PostEntityRecord(const MtApiEvent& ev) {
  auto rec = std::make_unique<TMTEntityInfo_Api>();
  std::memset(rec.get(), 0, sizeof *rec);
  if (ev.pData1 != nullptr) std::memcpy(rec.get(), ev.pData1, std::min<size_t>(ev.dwLen1, sizeof *rec));
  auto info = UserInfo::make();
  info->set("TMTEntityInfo_Api", Item("TMTEntityInfo_Api", rec.get(), sizeof *rec));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

uint32_t CConfCtrl::OnSelfSpeaker_Ntf(const MtApiEvent& ev) { return PostEntityRecord(ev); }
uint32_t CConfCtrl::OnSeeByOther_Ntf(const MtApiEvent& ev) { return PostEntityRecord(ev); }

// ---- the recording server's programme pages (2136, 2137) ----
//
// From the buffer's read position: the 32-bit value, the list record and the
// request record, each read only when it lies wholly within the buffer's
// data capacity, the position written back after each (a field that does
// not fit stays zero and the reading goes on with the next; without the
// value nothing is read).

uint32_t CConfCtrl::PostPrgsPage(const MtApiEvent& ev, const char* listKey, size_t listSize) {
  uint32_t value = 0;
  std::vector<uint8_t> list(listSize);
  TVrsGetPrgsReq_Api req;
  std::memset(&req, 0, sizeof req);
  EventBufReader buf(ev);
  if (buf.Take(&value, sizeof value)) {
    (void)buf.Take(list.data(), list.size());
    (void)buf.Take(&req, sizeof req);
  }
  auto info = UserInfo::make();
  info->set("u32", Item("u32", &value, sizeof value));
  info->set(listKey, Item(listKey, list.data(), list.size()));
  info->set("TVodGetPrgsReq_Api", Item("TVodGetPrgsReq_Api", &req, sizeof req));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

uint32_t CConfCtrl::OnVrsGetPrgsInfo_Ntf(const MtApiEvent& ev) {
  return PostPrgsPage(ev, "TVodPrgsBaseInfo_Api", sizeof(TVrsPrgsBaseInfo_Api));
}

uint32_t CConfCtrl::OnVrsGetPrgsDetailInfo_Ntf(const MtApiEvent& ev) {
  return PostPrgsPage(ev, "TVodPrgsDetailInfo_Api", sizeof(TVrsPrgsDetailInfo_Api));
}

// ---- playback (2143, 2151) ----

uint32_t CConfCtrl::OnVodPlay_Ntf(const MtApiEvent& ev) {
  const uint32_t value = Read<uint32_t>(ev, false);
  // The first character of the play address (the text arrives without its
  // terminator: an empty one has no character).
  int8_t first = 0;
  if (ev.pData2 != nullptr && ev.dwLen2 > 0) std::memcpy(&first, ev.pData2, 1);
  auto info = UserInfo::make();
  info->set("u32", Item("u32", &value, sizeof value));
  info->set("s8", Item("s8", &first, sizeof first));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

uint32_t CConfCtrl::OnVodChangeProcess_Ntf(const MtApiEvent& ev) {
  // The buffer holds three 32-bit values from its start; the second goes
  // first, as the two values of 2147-2150 do.
  const EventBufReader buf(ev);
  const uint32_t second = buf.ValueAt(4);
  const uint32_t first = buf.ValueAt(0);
  auto info = UserInfo::make();
  info->set("u32", Item("u32", &second, sizeof second));
  info->set("u32#2", Item("u32", &first, sizeof first));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}
