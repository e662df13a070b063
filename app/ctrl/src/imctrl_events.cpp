// CImCtrl: the IM events that are no plain table row (tables/events_im.tsv
// holds the rest). The handlers copy what they box inside the call: the API's
// buffers live only that long; the queued blocks see the boxes alone.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"

using mtc::platform::DispatchQueue;
using mtc::platform::UserInfo;

// Named, not anonymous: the library compiles in unity batches.
namespace imev {

// The events whose first payload is the 32-bit dwErrID alone (the rest of
// their rows' TImComm_Api is zero), ascending.
constexpr uint32_t kErrIdHeadEvents[] = {
    5035, 5038, 5044, 5052, 5054, 5055, 5057, 5058, 5062, 5064, 5068, 5069, 5071, 5073, 5076,
    5088, 5090, 5091, 5092, 5093, 5094, 5095, 5096, 5097, 5104, 5105, 5106, 5107, 5109, 5110,
    5113, 5116, 5119, 5120, 5121, 5129, 5130, 5133, 5137, 5139, 5141, 5156, 5157,
};
static_assert(std::size(kErrIdHeadEvents) == 43);

bool HasErrIdHead(uint32_t event) {
  return std::binary_search(std::begin(kErrIdHeadEvents), std::end(kErrIdHeadEvents), event);
}

// The received file's path (5083): the IM API's buffer holds up to 1024
// characters and a zero. The whole path is boxed: a path cut short names
// another file.
constexpr size_t kFileShareBytes = 1025;
constexpr char kFileShareKey[] = "FileShare";

// The 5155 head's error id of a platform request that succeeded.
constexpr uint32_t kRestSuccess = 1000;

}  // namespace imev

uint32_t CImCtrl::HandleMsg(const MtApiEvent& ev) {
  if (!imev::HasErrIdHead(ev.dwEventId)) return CMtApiMsgHandler::HandleMsg(ev);
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  comm.dwErrID = Read<uint32_t>(ev, false);
  MtApiEvent whole = ev;
  whole.pData1 = &comm;
  whole.dwLen1 = sizeof comm;
  return CMtApiMsgHandler::HandleMsg(whole);
}

uint32_t CImCtrl::PostByErrId(const MtApiEvent& ev, const char* keyNonZero, size_t sizeNonZero, const char* keyZero,
                              size_t sizeZero, const std::shared_ptr<DispatchQueue>& queue) {
  auto info = UserInfo::make();
  mtc::platform::Box head = ReadBox(ev, false, sizeof(TImComm_Api), "TImComm_Api");
  TImComm_Api comm;
  (void)head.get(&comm);
  info->set("TImComm_Api", std::move(head));
  const bool failed = comm.dwErrID != 0;
  const char* key = failed ? keyNonZero : keyZero;
  if (key != nullptr) info->set(key, ReadBox(ev, true, failed ? sizeNonZero : sizeZero, key));
  Post(ev.dwEventId, std::move(info), queue);
  return 1;
}

// 5033: the numbers asked for on failure, their information on success.
uint32_t CImCtrl::OnImQueryUserSelfDefInfoRsp(const MtApiEvent& ev) {
  return PostByErrId(ev, "TImNOList_Api", sizeof(TImNOList_Api), "TImSelfDefInfo_Api", sizeof(TImSelfDefInfo_Api),
                     NewConcurrentQueue());
}

// 5046 and 5048: the member as asked for on failure, its full record on success.
uint32_t CImCtrl::OnImMemberInfoRsp(const MtApiEvent& ev) {
  return PostByErrId(ev, "TImMemberInfo_Api", sizeof(TImMemberInfo_Api), "TImMemberFullInfo_Api",
                     sizeof(TImMemberFullInfo_Api), m_imSerialQueue);
}

// 5143: the head alone on failure (the API's second record is zero bytes).
uint32_t CImCtrl::OnImGetScreenedChatromsRsp(const MtApiEvent& ev) {
  return PostByErrId(ev, nullptr, 0, "TImScreenedChatrooms_Api", sizeof(TImScreenedChatrooms_Api),
                     NewConcurrentQueue());
}

// 5146: the number asked for on failure, the conference on success.
uint32_t CImCtrl::OnImGetFriendConferenceRsp(const MtApiEvent& ev) {
  return PostByErrId(ev, "TImNO_Api", sizeof(TImNO_Api), "TFriendConferenceInfo_Api", sizeof(TFriendConferenceInfo_Api),
                     NewConcurrentQueue());
}

// 5155: the platform's answer decides the record the API delivered.
uint32_t CImCtrl::OnImQueryAccountInfoRsp(const MtApiEvent& ev) {
  auto info = UserInfo::make();
  mtc::platform::Box head = ReadBox(ev, false, sizeof(TRestErrorInfo_Api), "TRestErrorInfo_Api");
  TRestErrorInfo_Api rest;
  (void)head.get(&rest);
  info->set("TRestErrorInfo_Api", std::move(head));
  if (rest.dwErrorid == imev::kRestSuccess) {
    info->set("TMTWbParse_Quor_EntUser_Api",
              ReadBox(ev, true, sizeof(TMTWbParse_Quor_EntUser_Api), "TMTWbParse_Quor_EntUser_Api"));
  } else {
    info->set("TMTAccountManagerSystem_Api",
              ReadBox(ev, true, sizeof(TMTAccountManagerSystem_Api), "TMTAccountManagerSystem_Api"));
  }
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

// 5083: the transfer's head and the received file's whole path, zero-filled
// to the API's buffer size; never read past what was delivered.
uint32_t CImCtrl::OnImFileShareCompleteNtf(const MtApiEvent& ev) {
  auto info = UserInfo::make();
  info->set("TImComm_Api", ReadBox(ev, false, sizeof(TImComm_Api), "TImComm_Api"));
  char path[imev::kFileShareBytes];
  std::memset(path, 0, sizeof path);
  if (ev.pData2 != nullptr) {
    const size_t bound = std::min<size_t>(ev.dwLen2, imev::kFileShareBytes - 1);
    const char* src = static_cast<const char*>(ev.pData2);
    std::memcpy(path, src, strnlen(src, bound));
  }
  info->set(imev::kFileShareKey, Item(imev::kFileShareKey, path, sizeof path));
  Post(ev.dwEventId, std::move(info), m_imChatSerialQueue);
  return 1;
}
