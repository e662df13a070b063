// IMtOtherContact: the answers written by hand (the others are result rows
// of tables/cm/handlers_other.tsv): the three list handlers the other
// system's answers share and the two paged monitor handlers, each telling
// its names apart. A list answer needs both its bodies whatever the error
// id; group lists arrive cut to 20 groups, device lists to 10 devices; a
// final answer is posted with no data at all.

#include <cstdint>
#include <iterator>

#include "mtapi/apiconv_erased.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi_result_rows.h"
#include "mtcmothercontact.h"
#include "mtmsg/msgnames.h"

namespace {

constexpr MtRsltDatum kError{MtRsltDt::kError, 0, nullptr, nullptr};
constexpr MtRsltDatum kNone{};
const MtRsltDatum kGroups{MtRsltDt::kConv, sizeof(TMTMonitorGroups_Api), &apierased::Pb2Api_AllThirdPartyGroupsInfo,
                          "mt.TMTMonitorGroups"};
const MtRsltDatum kDevices{MtRsltDt::kConv, sizeof(TMTMonitorDevices_Api),
                           &apierased::Pb2Api_AllThirdPartyGroupsInfo_2, "mt.TMTMonitorDevices"};

const MtResultRow kAllThirdPartyRows[] = {
    {ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp, MtRsltKind::kErrorAlways, kError, kGroups, 6096},
    {ev::Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp, MtRsltKind::kErrorAlways, kError, kDevices, 6097},
    {ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp, MtRsltKind::kError, kError, kNone, 6098},
};
const MtResultRow kThirdPartyGroupRows[] = {
    {ev::Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp, MtRsltKind::kErrorAlways, kError, kGroups, 6099},
    {ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp, MtRsltKind::kError, kError, kNone, 6100},
};
const MtResultRow kThirdPartyDeviceRows[] = {
    {ev::Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp, MtRsltKind::kErrorAlways, kError, kDevices, 6101},
    {ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp, MtRsltKind::kError, kError, kNone, 6102},
};
const MtResultRow kMonitorGroupRows[] = {
    {ev::Ev_MT_BLL_RestGetMonitorGroups_Rsp, MtRsltKind::kErrorAlways, kError, kGroups, 6105},
    {ev::Ev_MT_BLL_RestGetMonitorGroups_Fin_Rsp, MtRsltKind::kFinal, kNone, kNone, 6106},
};
const MtResultRow kMonitorInGroupRows[] = {
    {ev::Ev_MT_BLL_RestGetMonitorInGroup_Rsp, MtRsltKind::kErrorAlways, kError, kDevices, 6107},
    {ev::Ev_MT_BLL_RestGetMonitorInGroup_Fin_Rsp, MtRsltKind::kFinal, kNone, kNone, 6108},
};

// Only the rows' names are bound to these handlers.
template <size_t N>
uint32_t ByName(const IMtObject& obj, const MtResultRow (&rows)[N], CMtMsg* msg) {
  return MtResultPostByName(obj, rows, uint32_t(N), 0, msg);
}

}  // namespace

uint32_t IMtOtherContact::OnGetAllThirdParty_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ByName(*this, kAllThirdPartyRows, msg);
}
uint32_t IMtOtherContact::OnGetThirdPartyGroups_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ByName(*this, kThirdPartyGroupRows, msg);
}
uint32_t IMtOtherContact::OnGetThirdPartyDevices_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ByName(*this, kThirdPartyDeviceRows, msg);
}
uint32_t IMtOtherContact::OnGetMonitorGroups_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ByName(*this, kMonitorGroupRows, msg);
}
uint32_t IMtOtherContact::OnGetMonitorInGroup_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ByName(*this, kMonitorInGroupRows, msg);
}
