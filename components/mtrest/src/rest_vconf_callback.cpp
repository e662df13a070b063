// The virtual-meeting-room API's callback and the operations API's callback
// (terminal log uploads and their feedback).

#include "rest_common.h"

void VConfApiCallBack_(loWeibo_request*, int, uint32_t, const char*, uint32_t, const char*, uint32_t, void* userData) {
  RestFreeCallbackParam(static_cast<TRestCallbackParam*>(userData));
}
void ApiCallBack_Operation(loWeibo_request*, int, uint32_t, const char*, uint32_t, const char*, uint32_t,
                           void* userData) {
  RestFreeCallbackParam(static_cast<TRestCallbackParam*>(userData));
}
