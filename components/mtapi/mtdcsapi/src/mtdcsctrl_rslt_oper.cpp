// IMtDcsCtrl: the whiteboard operations of the bus (Ev_MT_BLL_DCS_Oper_Ntf
// and _Oper_Rsp): the header (TDCSOperContent, the cached-element flag 0)
// and the operation's record, posted as the event of the message and the
// operation. The notifications run in oper order (8065-8087); the answers
// do not (the rectangle is 8092, the pencil 8090, the colour pen 8091).
//
// The records of operations 0 to 14 are small enough for the task's stack;
// those of 15 to 22 (a region erase holds 128 graphs of 3000 points) are
// made on the heap per message and freed after the post. An operation
// outside 0 to 22 posts nothing; the handler answers 1 in every case.

#include <cstdint>
#include <memory>

#include "apiconv_util.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtdcsctrl.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structdcs.pb.h"

namespace {

constexpr const char* kDcsOperMdl = "MDL_MTAPI_DCS";
constexpr int32_t kLastStackOper = 14;
constexpr int32_t kLastOper = 22;

// The answers' events by oper.
constexpr uint32_t kOperRspEvents[kLastOper + 1] = {8088, 8089, 8092, 8090, 8091, 8093, 8094, 8095,
                                                    8096, 8097, 8098, 8099, 8100, 8101, 8102, 8103,
                                                    8104, 8105, 8106, 8107, 8108, 8109, 8110};
constexpr uint32_t kOperNtfFirst = 8065;

// The oper as the message carries it: a value the schema's enumeration
// lacks arrives as an unknown field and is that value, not the default.
int64_t OperOf(const mt::TDCSOperContent& head) {
  if (head.has_oper()) return head.oper();
  uint64_t raw = 0;
  const int kOperField = mt::TDCSOperContent::kOperFieldNumber;
  return apiconv::LastUnknownVarint(head, kOperField, &raw) ? int64_t(raw) : 0;
}

// Body 1 as the operation's record, converted into `out`; false when it is
// missing or of another record.
template <class Rec, class Api>
bool ReadRecord(CMtMsg* msg, int (*conv)(const Rec*, Api*), Api* out) {
  const auto* rec = msg->GetBody<Rec>(1);
  if (rec == nullptr) return false;
  (void)conv(rec, out);
  return true;
}

template <class Rec, class Api>
void PostOnStack(const IMtObject& obj, CMtMsg* msg, uint32_t event, const TDCSOperContent_Api& content,
                 int (*conv)(const Rec*, Api*)) {
  Api record{};
  if (!ReadRecord(msg, conv, &record)) return;
  (void)obj.PostMsgToObserver(event, &content, &record, sizeof content, sizeof record);
}

template <class Rec, class Api>
void PostOnHeap(const IMtObject& obj, CMtMsg* msg, uint32_t event, const TDCSOperContent_Api& content,
                int (*conv)(const Rec*, Api*)) {
  auto record = std::make_unique<Api>();
  if (!ReadRecord(msg, conv, record.get())) return;
  (void)obj.PostMsgToObserver(event, &content, record.get(), sizeof content, sizeof(Api));
}

void PostRectangle(const IMtObject& obj, CMtMsg* msg, uint32_t event, const TDCSOperContent_Api& content) {
  TDCSWbRectangleOperInfo_Api record{};
  if (!ReadRecord(msg, &Pb2Api_TDCSWbRectangleOperInfo, &record)) return;
  const TDCSWbRectangle_Api& r = record.tRectangle;
  MT_LOG_INFO(kDcsOperMdl,
              "[CMtDcsCtrl::OnDcsOper] emWbRectangleOperInfo : tRectangle.tBeginPt.nPosx = %d, "
              "tRectangle.tBeginPt.nPosy = %d",
              int(r.tBeginpt.iPosx), int(r.tBeginpt.iPosy));
  MT_LOG_INFO(kDcsOperMdl,
              "[CMtDcsCtrl::OnDcsOper] emWbRectangleOperInfo : tRectangle.tEndPt.nPosx = %d, "
              "tRectangle.tEndPt.nPosy = %d",
              int(r.tEndpt.iPosx), int(r.tEndpt.iPosy));
  (void)obj.PostMsgToObserver(event, &content, &record, sizeof content, sizeof record);
}

}  // namespace

uint32_t IMtDcsCtrl::OnDcsOper(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* head = msg != nullptr ? msg->GetBody<mt::TDCSOperContent>(0) : nullptr;
  if (head == nullptr) return 1;
  const int64_t oper = OperOf(*head);
  if (oper < 0 || oper > kLastOper) return 1;
  TDCSOperContent_Api content{};
  (void)Pb2Api_TDCSOperContent(head, &content);
  content.emOper = int32_t(oper);
  content.dwReserved = 0;  // from the bus, not from a cached element file
  const bool ntf = msg->GetMsgId() == ev::Ev_MT_BLL_DCS_Oper_Ntf;
  const uint32_t event = ntf ? kOperNtfFirst + uint32_t(oper) : kOperRspEvents[oper];
  if (oper <= kLastStackOper) {
    switch (oper) {
      case mt::emWbLineOperInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbLineOperInfo); break;
      case mt::emWbCircleOperInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbCircleOperInfo); break;
      case mt::emWbRectangleOperInfo: PostRectangle(*this, msg, event, content); break;
      case mt::emWbPencilOperInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbPencilOperInfo); break;
      case mt::emWbColorPenOperInfo:
        PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbColorPenOperInfo);
        break;
      case mt::emWbImageOperInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbImageOperInfo); break;
      case mt::emWbAddSubPageInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbAddSubPageInfo); break;
      case mt::emWbEraseOperInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbEraseOperInfo); break;
      case mt::emWbZoomInfo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbZoomInfo); break;
      case mt::emWbUndo:
      case mt::emWbRedo: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSWbTabPageIdInfo); break;
      case mt::emWbRotateLeft:
      case mt::emWbRotateRight:
      case mt::emWbClearScreen:
        (void)PostMsgToObserver(event, &content, nullptr, sizeof content, 0);
        break;
      case mt::emWbScrollScreen: PostOnStack(*this, msg, event, content, &Pb2Api_TDCSScrollScreenInfo); break;
      default: break;
    }
    return 1;
  }
  OnDcsOperExt(msg, event, content);
  return 1;
}

// Operations 15 to 22: their records on the heap.
void IMtDcsCtrl::OnDcsOperExt(CMtMsg* msg, uint32_t event, const TDCSOperContent_Api& content) {
  switch (content.emOper) {
    case mt::emWbFullScreen:
    case mt::emWb100ProportionScreen: PostOnHeap(*this, msg, event, content, &Pb2Api_TDCSWbDisPlayInfo); break;
    case mt::emWbReginErase: PostOnHeap(*this, msg, event, content, &Pb2Api_TDCSWbReginEraseOperInfo); break;
    case mt::emWbInsertPic: PostOnHeap(*this, msg, event, content, &Pb2Api_TDCSWbInsertPicOperInfo); break;
    case mt::emWbPitchPicZoom:
    case mt::emWbPitchPicRotate:
    case mt::emWbPitchPicDrag: PostOnHeap(*this, msg, event, content, &Pb2Api_TDCSWbPitchPicOperInfo); break;
    case mt::emWbPitchPicDel: PostOnHeap(*this, msg, event, content, &Pb2Api_TDCSWbDelPicOperInfo); break;
    default: break;
  }
}
