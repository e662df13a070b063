// The conference initiator's phone numbers and the platform's pages of
// conferences and meetings.

#include <algorithm>
#include <cstdint>

#include "apiconv_custom.h"
#include "apiconv_util.h"
#include "structrest.pb.h"

namespace {

// A page of conferences: the first entries of the list, as many as the page
// has slots; the page's count is the record's own, but never more than the
// entries converted, so that no reader walks into slots this page did not
// fill. The slots behind the entries keep their content.
template <typename Rec, typename Api, typename List, typename ElemApi, size_t N, typename Convert>
int ConvertPage(const Rec& src, Api& dst, const List& list, ElemApi (&slots)[N], Convert convert) {
  const int n = std::min(list.size(), static_cast<int>(N));
  dst.dwTotal = src.total();
  dst.dwCount = std::min<uint32_t>(src.count(), static_cast<uint32_t>(n));
  int ok = 1;
  for (int i = 0; i < n; ++i) {
    if (convert(&list.Get(i), &slots[i]) == 0) ok = 0;
  }
  return ok;
}

}  // namespace

namespace apicustom {

// An empty number in the record keeps the number the struct holds.
int In_TMTConfInitiator_Api_achTelephone(const mt::TMTConfInitiator& src, TMTConfInitiator_Api& dst) {
  if (!src.telephone().empty()) apiconv::CopyText(dst.achTelephone, sizeof(dst.achTelephone), src.telephone());
  return 1;
}

int In_TMTConfInitiator_Api_achMobile(const mt::TMTConfInitiator& src, TMTConfInitiator_Api& dst) {
  if (!src.mobile().empty()) apiconv::CopyText(dst.achMobile, sizeof(dst.achMobile), src.mobile());
  return 1;
}

}  // namespace apicustom

int Pb2Api_TMTBookConferenceList(const mt::TMTBookConferenceList* src, TMTBookConferenceList_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  return ConvertPage(*src, *dst, src->bookconflist(), dst->atBookConfList, &Pb2Api_TMTConferenceElement);
}

int Pb2Api_TMTInstantConferenceList(const mt::TMTInstantConferenceList* src, TMTInstantConferenceList_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  return ConvertPage(*src, *dst, src->instantconflist(), dst->atInstantConfList, &Pb2Api_TMTInstantConfElement);
}

int Pb2Api_TMTMeetingsList(const mt::TMTMeetingsList* src, TMTMeetingsList_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  return ConvertPage(*src, *dst, src->meetings(), dst->atMeetings, &Pb2Api_TMTMeetingsElement);
}
