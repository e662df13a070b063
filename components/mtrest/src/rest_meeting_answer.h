#pragma once
// What the meeting parsers share: the success record, the unreadable-answer
// error, and the paged list answer (at most 4 elements a message, then the
// closing "_Fin_Rsp").

#include <cstdint>
#include <string>

#include <json/json.h>

#include "mtlog/mtlog.h"
#include "rest_common.h"
#include "rest_meeting_json.h"
#include "structim.pb.h"

namespace google::protobuf {
class Message;
}
namespace mt {
class TString;
}

// Private to the meeting answer sources (it brings jsoncpp along).

// A TRestErrorInfo with errorid 1000.
mt::TRestErrorInfo RestMeetingOk();
// Posts name along the route with a TRestErrorInfo (errorid 10000, apitype)
// and the extra record, if any: the answer of a request whose answer could
// not be read.
void RestMeetingPostUnreadable(const std::string& name, const TRestRouteEntry* route, uint16_t routeNum,
                               int32_t apiType, const google::protobuf::Message* extra = nullptr);

// An object member converted into a fresh record and merged into the
// sub-record, which is therefore always present afterwards.
template <class Sub>
void RestJsonMergeSub(const Json::Value& member, Sub* target) {
  Sub converted;
  Json2PBStruct(member, converted);
  target->MergeFrom(converted);
}

// The same for a sub-record with an "enable" flag: null is a disabled one.
template <class Sub>
void RestJsonMergeEnabled(const Json::Value& member, Sub* target) {
  if (member.isNull()) {
    target->set_enable(false);
  } else {
    RestJsonMergeSub(member, target);
  }
}

// An array member: one new element per position, appended after what is
// there, each filled by its converter. A list that cannot be indexed (an
// object) throws to the caller's handler, leaving the element just appended
// empty.
template <class Field>
void RestJsonAppendEach(const Json::Value& list, Field* field) {
  const uint32_t size = RestJsonSize(list);
  for (uint32_t i = 0; i < size; ++i) {
    auto* element = field->Add();
    Json2PBStruct(list[static_cast<Json::ArrayIndex>(i)], *element);
  }
}

// Reads "conf_id" and "meeting_id" of an answer that made a conference. When
// either cannot be read, logs it under logTag, posts rspName along the route
// with the unreadable-answer error and returns false.
bool RestMeetingReadConfIds(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                            const char* logTag, const char* rspName, mt::TString& confId, mt::TString& meetingId);

// One list answer in pages. The parser appends each element to Page(),
// fills it and calls Added(); full pages go out at once. Flush() posts the
// last partial page, Finish() the closing message.
template <class List>
class CRestMeetingPager {
 public:
  // Sets the page's count (and total) fields before it is posted.
  using SetCountFn = void (*)(List& page, uint32_t count, uint32_t total);
  // Called after each posted page that carries elements, before it is cleared.
  using PostedFn = void (*)(const List& page);

  CRestMeetingPager(const char* rspName, const char* finName, const TRestRouteEntry* route, uint16_t routeNum,
                    SetCountFn setCount, PostedFn posted = nullptr)
      : rsp_(rspName), fin_(finName), route_(route), routeNum_(routeNum), setCount_(setCount), posted_(posted) {}

  static constexpr uint32_t kPageSize = 4;

  List& Page() { return page_; }
  void SetTotal(uint32_t total) { total_ = total; }
  void Added() {
    if (++held_ == kPageSize) PostPage();
  }
  void Flush() {
    if (held_ > 0) PostPage();
  }
  // One page without elements (count 0).
  void PostEmpty() { PostPage(); }
  // The list could not be read: an error answer in place of the pages held.
  void PostUnreadable() {
    page_.Clear();
    held_ = 0;
    RestMeetingPostUnreadable(rsp_, route_, routeNum_, 3 /* emMeetingAPI */);
  }
  void Finish() { RestPostAnswer(fin_, route_, routeNum_, {}); }

 private:
  void PostPage() {
    setCount_(page_, held_, total_);
    const mt::TRestErrorInfo ok = RestMeetingOk();
    RestPostAnswer(rsp_, route_, routeNum_, {&ok, &page_});
    if (posted_ != nullptr && held_ > 0) posted_(page_);
    page_.Clear();
    held_ = 0;
  }

  std::string rsp_;
  std::string fin_;
  const TRestRouteEntry* route_;
  uint16_t routeNum_;
  SetCountFn setCount_;
  PostedFn posted_;
  List page_;
  uint32_t held_ = 0;
  uint32_t total_ = 0;
};

// Reads size elements of root[arrayKey] into pages: each is appended, filled
// by read under its own handler (a failure keeps what was read and is logged
// with elementError), then passed to after (may be null); the last partial
// page goes out. A list that cannot be indexed gets an error answer in place
// of the pages held. The caller posts the "_Fin_Rsp".
template <class List, class Elem>
void RestMeetingPageElements(CRestMeetingPager<List>& pager, const Json::Value& root, const char* parser,
                             const char* arrayKey, uint32_t size, Elem* (List::*add)(),
                             void (*read)(const Json::Value&, Elem&), const char* elementError,
                             void (*after)(const Elem&) = nullptr) {
  try {
    const Json::Value& list = root[arrayKey];
    for (uint32_t i = 0; i < size; ++i) {
      Elem* element = (pager.Page().*add)();
      const Json::Value& value = list[static_cast<Json::ArrayIndex>(i)];
      try {
        read(value, *element);
      } catch (const std::exception& e) {
        MT_LOG_ERROR(kRestModule, elementError, e.what());
      }
      if (after != nullptr) after(*element);
      pager.Added();
    }
    pager.Flush();
  } catch (const std::exception& e) {
    // The list is no array (an object holds members, not positions).
    MT_LOG_ERROR(kRestModule, "[%s] json_value[%s] is no list [%s]", parser, arrayKey, e.what());
    pager.PostUnreadable();
  }
}

// The count fields of a page of the total-and-count form.
template <class List>
void RestMeetingSetTotalCount(List& page, uint32_t count, uint32_t total) {
  page.set_total(total);
  page.set_count(count);
}

// A list answer in the total-and-count form: "total" (rule I) and the size
// of arrayKey are read together; total 0 answers one empty page (the array
// is not read), a non-zero total with an empty array only the "_Fin_Rsp".
// Each element is appended, filled by read under its own handler (a failure
// keeps what was read and is logged with elementError), then passed to after
// (may be null). A list that cannot be indexed gets an error answer. The
// "_Fin_Rsp" always goes out.
template <class List, class Elem>
void RestMeetingTotalList(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                          const char* parser, const char* arrayKey, const char* rspName, const char* finName,
                          Elem* (List::*add)(), void (*read)(const Json::Value&, Elem&), const char* elementError,
                          void (*after)(const Elem&) = nullptr,
                          typename CRestMeetingPager<List>::PostedFn posted = nullptr) {
  MT_LOG_DEBUG(kRestModule, "[%s] ...\n", parser);
  CRestMeetingPager<List> pager(rspName, finName, route, routeNum, &RestMeetingSetTotalCount<List>, posted);
  int32_t total = 0;
  uint32_t size = 0;
  try {
    total = RestJsonI(root["total"]);
    size = RestJsonSize(root[arrayKey]);
  } catch (const std::exception&) {
    MT_LOG_ERROR(kRestModule, "[%s] json_value[total] convert error!", parser);
    size = 0;
  }
  MT_LOG_DEBUG(kRestModule, "[%s] total: %d, size: %u", parser, total, size);
  pager.SetTotal(static_cast<uint32_t>(total));
  if (total == 0) {
    pager.PostEmpty();
    pager.Finish();
    return;
  }
  RestMeetingPageElements(pager, root, parser, arrayKey, size, add, read, elementError, after);
  pager.Finish();
}
