// Reading rules and pages of the platform API's XML answers (rest_xml_read.h).

#include "rest_xml_read.h"

#include <cstdlib>

#include "enum.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"

int32_t RestXmlNum(const wbXmlElement* element, const char* name) {
  return RestXmlOwnNum(wbXmlChild(name, element));
}

int32_t RestXmlOwnNum(const wbXmlElement* element) {
  const char* text = wbXmlText(element);
  if (text == nullptr) return 0;
  // Read as a 64-bit number and cut to the field's 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
}

bool RestXmlText(const wbXmlElement* element, const char* name, std::string& out) {
  int length = 0;
  const char* text = wbXmlChildText(name, element, &length);
  if (text == nullptr || length <= 0) return false;
  out.assign(text, static_cast<size_t>(length));
  return true;
}

std::string RestXmlTextOrEmpty(const wbXmlElement* element, const char* name) {
  std::string text;
  (void)RestXmlText(element, name, text);
  return text;
}

mt::TRestErrorInfo RestSuccessInfo() {
  mt::TRestErrorInfo info;
  info.set_errorid(kRestSuccess);
  return info;
}

void RestPostPage(std::string_view answer, const google::protobuf::Message& page, const TRestRouteEntry* route,
                  uint16_t routeNum) {
  const mt::TRestErrorInfo info = RestSuccessInfo();
  RestPostAnswer(answer, route, routeNum, {&info, &page});
}

mt::EmParticipantResponse RestParticipantResponse(int32_t value) {
  switch (value) {
    case 1:
      return mt::emResponseParticipant;
    case 0:
      return mt::emResponseReject;
    default:
      return mt::emResponseNoFeedback;
  }
}
