#pragma once
// The base of the record component's two handlers: posts from the record
// instance (0x800001), the pinyin strings the searches compare, the files'
// place under the configuration base and the serial numbers.

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class TMTRecordErrInfo;
}

class CMtRecordAbstractHandler : public CAbstractMsgHandler {
 public:
  CMtRecordAbstractHandler();
  ~CMtRecordAbstractHandler() override = default;

  // Posts the handler's one Ev_MT_Subscribe_Cmd.
  virtual void SubscribeMsg() {}
  // One Ev_MT_Subscribe_Cmd with the route table's names in its order; when
  // the encoded list would pass 4,096 bytes, tooSmall is logged at ERROR
  // under module and nothing is posted.
  template <class H, size_t N>
  void SubscribeRoutes(const TMtMsgRoute<H> (&routes)[N], const char* module, const char* tooSmall) {
    std::vector<std::string> names;
    names.reserve(N);
    for (const auto& route : routes) names.emplace_back(route.name);
    SubscribeInOrder(names, module, tooSmall);
  }

  // As it goes out: true when it was encoded and posted.
  bool PostToDispatch(CMtMsg& msg) { return Post(msg) == 1; }
  // A response to req (its session id and path), made of the bodies.
  [[nodiscard]] int Answer(const CMtMsg& req, std::string_view name,
                           std::initializer_list<const google::protobuf::Message*> bodies = {});
  // A notice to the name's subscribers, made of the bodies.
  [[nodiscard]] int Notify(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
  // The error body of the answers.
  static mt::TMTRecordErrInfo ErrBody(uint32_t code);

  // The pinyin strings of a UTF-8 text (its first 256 bytes), both in lower
  // case: the initials (one letter per Chinese character) and the syllables
  // (each cut to five letters); other characters are kept. A text that is
  // not UTF-8 gives two empty strings.
  static void GetPyStr(std::string_view text, std::string& initials, std::string& syllables);

  // The full path of a file named relative to the configuration base
  // (MtGetSysDirPath(emMtPathConfig)). False, with a WARN line naming the
  // method, for a name that is absolute or has a ".." component, or when
  // the base is not known; `full` is then unchanged.
  static bool PathUnderBase(std::string_view name, std::string& full, const char* method);

  // The value an enumeration field (by its number) had on the wire. The
  // schema's enumerations are closed: the parser keeps a number they do not
  // name among the unknown fields and leaves the field unset, so an unknown
  // value would read as the default. The last such number wins; without
  // one, the default.
  static int64_t WireEnumValue(const google::protobuf::Message& message, int number);

  // A serial number (0 .. 2^31-1) from the component's own generator,
  // seeded once per process.
  static uint32_t DrawSerial();

 private:
  void SubscribeInOrder(const std::vector<std::string>& names, const char* module, const char* tooSmall);
};
