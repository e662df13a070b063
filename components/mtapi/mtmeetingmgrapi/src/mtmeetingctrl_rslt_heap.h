#pragma once
// The meeting-control answers of one error and one large struct: body 0
// (mt.TRestErrorInfo) is the first datum; the struct, zeroed on the heap
// (several are megabytes), is the second, converted from body 1 only when
// the error id is success. Only the result handlers include it.
//
//   return mtrslt::PostErrorAndHeapStruct<TMTCommonTemplate_Api, mt::TMTCommonTemplate>(
//       *this, msg, 4115, &apierased::Pb2Api_TMTCommonTemplate, OpenMeeting{});
//
// The hooks (mtrslt::NoHook where there is none) run in this order:
// preset(Api*) right after the allocation; onRecord(const Rec&) on success
// before the conversion; beforePost(const TRestErrorInfo_Api&, const Api&)
// and afterPost() around the post.

#include <cstdint>

#include "mtapi/mtapi_structs.h"
#include "mtapi_result_rows.h"
#include "mtmsg/mtmsg.h"

namespace mtrslt {

struct NoHook {
  template <class... A>
  void operator()(const A&...) const {}
};

// An API struct's emSafeConf first 1: an open meeting unless the record says
// otherwise.
struct OpenMeeting {
  template <class Api>
  void operator()(Api* api) const {
    api->emSafeConf = 1;
  }
};

// 1 when the event was posted; 0 (nothing posted) for a missing body or no
// memory.
template <class Api, class Rec, class Preset = NoHook, class OnRecord = NoHook, class BeforePost = NoHook,
          class AfterPost = NoHook>
uint32_t PostErrorAndHeapStruct(const IMtObject& obj, CMtMsg* msg, uint32_t event, MtRsltConvFn conv,
                                Preset preset = {}, OnRecord onRecord = {}, BeforePost beforePost = {},
                                AfterPost afterPost = {}) {
  TRestErrorInfo_Api error{};
  if (!Error(msg, &error)) return 0;
  HeapStruct<Api> data;
  if (!data) return 0;
  preset(data.get());
  if (error.dwErrorid == kSuccess) {
    const auto* rec = msg->GetBody<Rec>(1);
    if (!rec) return 0;  // the struct is freed on the way out
    onRecord(*rec);
    (void)conv(rec, data.get());
  }
  beforePost(error, *data.get());
  (void)obj.PostMsgToObserver(event, &error, data.get(), sizeof error, sizeof(Api));
  afterPost();
  return 1;
}

}  // namespace mtrslt
