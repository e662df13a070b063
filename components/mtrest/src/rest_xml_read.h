#pragma once
// What the parsers of the platform API's XML answers share: the reading
// rules of an element's children and the paged list answer.
//
// Reading rules (name: the first child element of that name):
//   RestXmlNum   N   the text as a decimal number (blanks and a sign, digits
//                    up to the first other character) cut to 32 bits; 0
//                    when absent, empty or no number
//   RestXmlText  T   the text; false (out untouched) when absent or empty
//   RestXmlTextOrEmpty   the text, "" when absent or empty
//   RestXmlB1    B1  N == 1        RestXmlB   B   N != 0
//   RestXmlEnum  V   N when the enumeration defines it, else 0
// Include after the schema headers whose records the pager fills.

#include <google/protobuf/repeated_ptr_field.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "rest_common.h"
#include "webapi/loweibo.h"

struct wbXmlElement;
namespace mt {
class TRestErrorInfo;
enum EmParticipantResponse : int;
}

int32_t RestXmlNum(const wbXmlElement* element, const char* name);
// A participant's response by its number ("isParticipated"): 1 took part,
// 0 (or absent) refused, anything else no feedback.
mt::EmParticipantResponse RestParticipantResponse(int32_t value);
// Rule N on the element's own text (a list of "int" elements).
int32_t RestXmlOwnNum(const wbXmlElement* element);
bool RestXmlText(const wbXmlElement* element, const char* name, std::string& out);
std::string RestXmlTextOrEmpty(const wbXmlElement* element, const char* name);
inline bool RestXmlB1(const wbXmlElement* element, const char* name) { return RestXmlNum(element, name) == 1; }
inline bool RestXmlB(const wbXmlElement* element, const char* name) { return RestXmlNum(element, name) != 0; }
template <class E>
E RestXmlEnum(const wbXmlElement* element, const char* name, bool (*defined)(int)) {
  const int32_t value = RestXmlNum(element, name);
  return static_cast<E>(defined(value) ? value : 0);
}

// Calls fn(child) for each child element named name (every child when name
// is null), in document order, in one pass over the siblings.
template <class F>
void RestXmlEachChild(const wbXmlElement* parent, const char* name, F&& fn) {
  for (const wbXmlElement* child = name != nullptr ? wbXmlChild(name, parent) : wbXmlFirstChild(parent);
       child != nullptr; child = wbXmlNextSibling(name, child)) {
    fn(child);
  }
}

// A parsed document's root, freed at the end of the scope.
class CRestXmlRoot {
 public:
  explicit CRestXmlRoot(wbXmlElement* root) : root_(root) {}
  ~CRestXmlRoot() { wbXmlFree(root_); }
  CRestXmlRoot(const CRestXmlRoot&) = delete;
  CRestXmlRoot& operator=(const CRestXmlRoot&) = delete;
  wbXmlElement* get() const { return root_; }

 private:
  wbXmlElement* root_;
};

// The first body of every success answer: errorid 1000 and nothing else.
mt::TRestErrorInfo RestSuccessInfo();
// Posts answer with the success record and page along the route.
void RestPostPage(std::string_view answer, const google::protobuf::Message& page, const TRestRouteEntry* route,
                  uint16_t routeNum);

// A paged list answer: entries are appended to the list record's repeated
// field; Appended() after filling an entry posts the page once it holds the
// page size (the count field set first when the record has one) and empties
// the entries, leaving the record's other fields; Finish() posts what is
// left, when anything is (or always, postEmpty), then the closing answer
// without body.
template <class List, class Item>
class CRestPager {
 public:
  using Items = google::protobuf::RepeatedPtrField<Item>;
  CRestPager(List& list, Items* items, std::string_view answer, int pageSize, const TRestRouteEntry* route,
             uint16_t routeNum, void (List::*setCount)(uint32_t) = nullptr)
      : list_(list), items_(items), answer_(answer), pageSize_(pageSize), route_(route), routeNum_(routeNum),
        setCount_(setCount) {}
  Item* Add() { return items_->Add(); }
  void Appended() {
    if (items_->size() >= pageSize_) Flush();
  }
  void Flush() {
    if (setCount_ != nullptr) (list_.*setCount_)(static_cast<uint32_t>(items_->size()));
    RestPostPage(answer_, list_, route_, routeNum_);
    items_->Clear();
  }
  void Finish(std::string_view fin, bool postEmpty = false) {
    if (!items_->empty() || postEmpty) Flush();
    RestPostAnswer(fin, route_, routeNum_, {});
  }

 private:
  List& list_;
  Items* items_;
  std::string answer_;
  int pageSize_;
  const TRestRouteEntry* route_;
  uint16_t routeNum_;
  void (List::*setCount_)(uint32_t);
};
