// CMeetingCtrl: the meeting-management events that are no plain table row
// (tables/events_meeting.tsv holds the rest). The handlers copy what they box
// inside the call: the API's buffers live only that long; the queued blocks
// see the boxes alone.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "ctrlprint.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtxml/utf8_cut.h"

using mtc::platform::UserInfo;

// Named, not anonymous: the library compiles in unity batches.
namespace mgev {

// The text carriers (tables/keys_meeting.tsv): one zero-filled, terminated
// character array each.
constexpr size_t kDeadLineBytes = 256;
constexpr size_t kRecordIdBytes = 33;
constexpr size_t kStringStructBytes = 256;
constexpr size_t kCarrierMost = 256;

// 4163, 4164 and 4166 deliver the conference id and the meeting id, 33 bytes
// each; the carrier takes the conference id, and reads no byte past it.
constexpr size_t kConfIdBytes = sizeof(RestConfInfo_Api::achConfId);
static_assert(kConfIdBytes == 33 && sizeof(RestConfInfo_Api) == 66);

// The free rooms (4040): the rooms, then their total, which the API does not
// deliver.
constexpr size_t kRoomListBytes = sizeof(TMTRooms_Api) + sizeof(uint32_t);
static_assert(kRoomListBytes == 13008);

// The content record of a meeting notification (4057) by its message type.
struct NotifyContent {
  uint32_t messageType;
  const char* key;
  size_t size;
};
#define MG_CONTENT(type, T) NotifyContent{type, #T, sizeof(T)}
constexpr NotifyContent kNotifyContents[] = {
    MG_CONTENT(102, TMTContentCreateMeeting_Api),   MG_CONTENT(103, TMTContentUpdateMeeting_Api),
    MG_CONTENT(104, TMTContentOutMeeting_Api),      MG_CONTENT(105, TMTContentRegularMeeting_Api),
    MG_CONTENT(106, TMTContentRegularId_Api),       MG_CONTENT(107, TMTContentRegularId_Api),
    MG_CONTENT(108, TMTContentOutMeeting_Api),      MG_CONTENT(109, TMTContentMeetingId_Api),
    MG_CONTENT(110, TMTContentNotStartMeeting_Api), MG_CONTENT(111, TMTContentDeadlineChanged_Api),
    MG_CONTENT(112, TMTContentFeedback_Api),        MG_CONTENT(113, TMTContentRoomId_Api),
    MG_CONTENT(114, TMTContentRoomId_Api),          MG_CONTENT(115, TMTContentStartMeeting_Api),
    MG_CONTENT(116, TMTContentOutMeeting_Api),      MG_CONTENT(117, TMTContentStartMeeting_Api),
    MG_CONTENT(118, TMTContentStartMeeting_Api),    MG_CONTENT(119, TMTContentStartMeeting_Api),
};
#undef MG_CONTENT
constexpr uint32_t kFirstContentType = 102;
static_assert(std::size(kNotifyContents) == 18);

const NotifyContent* ContentOf(uint32_t messageType) {
  if (messageType < kFirstContentType || messageType - kFirstContentType >= std::size(kNotifyContents)) return nullptr;
  return &kNotifyContents[messageType - kFirstContentType];
}

// The length of the carrier's text: the text of `src` (at most `available`
// bytes are read, a text without its zero ends there), cut to width - 1
// bytes, never inside a UTF-8 character.
size_t CarrierTextLength(const char* src, size_t available, size_t width) {
  char bounded[kCarrierMost + 1];
  std::memset(bounded, 0, sizeof bounded);
  std::memcpy(bounded, src, std::min(available, width));
  return XmlUtf8CutLength(bounded, width - 1);
}

constexpr char kPublicTemplatesTrace[] = "CMeetingCtrl::OnRestGetPublicTemplateList_Rsp";

}  // namespace mgev

uint32_t CMeetingCtrl::PostTextResult(const MtApiEvent& ev, const char* key, size_t width, size_t readable,
                                      std::shared_ptr<mtc::platform::DispatchQueue> queue) {
  auto info = UserInfo::make();
  info->set("TRestErrorInfo_Api", ReadBox(ev, false, sizeof(TRestErrorInfo_Api), "TRestErrorInfo_Api"));
  char carrier[mgev::kCarrierMost];
  std::memset(carrier, 0, sizeof carrier);
  if (ev.pData2 != nullptr) {
    const char* src = static_cast<const char*>(ev.pData2);
    const size_t available = std::min<size_t>(ev.dwLen2, readable);
    std::memcpy(carrier, src, mgev::CarrierTextLength(src, available, width));
  }
  info->set(key, Item(key, carrier, width));
  Post(ev.dwEventId, std::move(info), queue ? queue : NewConcurrentQueue());
  return 1;
}

// 4054: the deadline text.
uint32_t CMeetingCtrl::OnRestGetMeetingDeadLine_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "DeadLine", mgev::kDeadLineBytes, mgev::kDeadLineBytes);
}

// 4138: the new recording's id, in order with the recording's other answers.
uint32_t CMeetingCtrl::OnRestStartRecord_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "RecordId", mgev::kRecordIdBytes, mgev::kRecordIdBytes, m_recordSerialQueue);
}

// 4159: the meeting's share link.
uint32_t CMeetingCtrl::OnGetShareConfLink_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "StringStruct", mgev::kStringStructBytes, mgev::kStringStructBytes);
}

// 4161: the text the personal room's change returns.
uint32_t CMeetingCtrl::OnRestModifyPersonalMeetingRoom_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "StringStruct", mgev::kStringStructBytes, mgev::kStringStructBytes);
}

// 4163, 4164, 4166: the conference id of the two ids.
uint32_t CMeetingCtrl::OnRestCreatePersonalMeetingRoomConf_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "StringStruct", mgev::kStringStructBytes, mgev::kConfIdBytes);
}

uint32_t CMeetingCtrl::OnRestCreateBookConference_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "StringStruct", mgev::kStringStructBytes, mgev::kConfIdBytes);
}

uint32_t CMeetingCtrl::OnRestUpdateBookConference_Rsp(const MtApiEvent& ev) {
  return PostTextResult(ev, "StringStruct", mgev::kStringStructBytes, mgev::kConfIdBytes);
}

// 4040: the API delivers the rooms part of TMTRoomList_Api; the total that
// follows it reads 0 (a delivered total is kept). No byte past the delivered
// length is read; only rooms shorter than their part are a short payload.
uint32_t CMeetingCtrl::OnRestQueryFreeRooms_Rsp(const MtApiEvent& ev) {
  auto info = UserInfo::make();
  info->set("TMgErrKeyPair_Api", ReadBox(ev, false, sizeof(TMgErrKeyPair_Api), "TMgErrKeyPair_Api"));
  std::vector<uint8_t> list(mgev::kRoomListBytes, 0);
  const size_t delivered = ev.pData2 != nullptr ? ev.dwLen2 : 0;
  if (delivered > 0) std::memcpy(list.data(), ev.pData2, std::min(delivered, list.size()));
  if (delivered < sizeof(TMTRooms_Api)) NoteShortPayload(ev, true, sizeof(TMTRooms_Api));
  info->set("TMTRoomList_Api", Item("TMTRoomList_Api", list.data(), list.size()));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

// 4057: the notification, and for the message types 102-119 its content
// record from the second payload; any other type (0 when the request failed)
// posts the notification alone and reads no second payload.
uint32_t CMeetingCtrl::OnRestGetNotifyById_Rsp(const MtApiEvent& ev) {
  auto info = UserInfo::make();
  mtc::platform::Box head = ReadBox(ev, false, sizeof(TGetNotifyById_Api), "TGetNotifyById_Api");
  uint32_t messageType = 0;
  constexpr size_t kTypeAt =
      offsetof(TGetNotifyById_Api, tCommonConfInfo) + offsetof(TMTCommonConfInfo_Api, dwMessagetype);
  std::memcpy(&messageType, head.data() + kTypeAt, sizeof messageType);
  info->set("TGetNotifyById_Api", std::move(head));
  if (const mgev::NotifyContent* content = mgev::ContentOf(messageType)) {
    info->set(content->key, ReadBox(ev, true, content->size, content->key));
  }
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

// 4094: the public templates, between two trace lines.
uint32_t CMeetingCtrl::OnRestGetPublicTemplateList_Rsp(const MtApiEvent& ev) {
  mtc::ctrl::CtrlPrint("%s\n", mgev::kPublicTemplatesTrace);
  auto info = UserInfo::make();
  info->set("TRestErrorInfo_Api", ReadBox(ev, false, sizeof(TRestErrorInfo_Api), "TRestErrorInfo_Api"));
  info->set("TMTPubTemplateList_Api", ReadBox(ev, true, sizeof(TMTPubTemplateList_Api), "TMTPubTemplateList_Api"));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  mtc::ctrl::CtrlPrint("%s end\n", mgev::kPublicTemplatesTrace);
  return 1;
}
