// The push server's answers (rest_push.h).

#include "rest_push.h"

#include "enum.pb.h"

void PushApiCallBack_(loWeibo_request* /*request*/, int /*transferError*/, uint32_t /*httpCode*/,
                      const char* /*body*/, uint32_t /*bodyLen*/, const char* /*header*/, uint32_t /*headerLen*/,
                      void* userData) {
  RestFreeCallbackParam(static_cast<TRestCallbackParam*>(userData));
}

void OnGetCometdMessageNtf(const char* /*body*/, uint32_t /*bodyLen*/) {}

void CometdMessageTypeFromText(std::string_view /*text*/, mt::EmRestMeetingNotifyType& type) {
  type = mt::emRestMeetingNotifyTypeUnknown;
}
