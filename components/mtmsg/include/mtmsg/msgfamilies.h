#pragma once
// The prefixes of the bus's message-name families, for code that renames by
// rule: the desktop side's names against the components' names (BLL_ in or
// out), the hardware family, the data-conference family. Each is cut from a
// name of the message table, so it is spelt as the table spells it.
//
//   if (name.starts_with(ev::family::kMtBll))
//     out = std::string(ev::family::kMt) + name.substr(ev::family::kMtBll.size());

#include <string_view>

#include "mtmsg/msgnames.h"

namespace ev::family {

inline constexpr std::string_view kMt = std::string_view(Ev_MT_Subscribe_Cmd).substr(0, 6);
inline constexpr std::string_view kMtBll = std::string_view(Ev_MT_BLL_SrvBind_Cmd).substr(0, 10);
inline constexpr std::string_view kHd = std::string_view(Ev_HD_SetAecDebugCfg_Cmd).substr(0, 6);
inline constexpr std::string_view kMtBllHd = std::string_view(Ev_MT_BLL_HD_SetMicGainCfg_Ntf).substr(0, 13);
inline constexpr std::string_view kMtDcs = std::string_view(Ev_MT_DCS_Logout_Req).substr(0, 10);
inline constexpr std::string_view kMtBllDcs = std::string_view(Ev_MT_BLL_DCS_Logout_Req).substr(0, 14);

// The desktop family is the bus family with "BLL_" behind it; the desktop
// hardware and data-conference families are those families with the same.
static_assert(kMt.ends_with('_') && kHd.ends_with('_') && kMt.size() == kHd.size());
static_assert(kMtBll.starts_with(kMt) && kMtBll.ends_with('_'));
static_assert(kMtBllHd.starts_with(kMtBll) && kMtBllHd.substr(kMtBll.size()) == kHd.substr(3));
static_assert(kMtDcs.starts_with(kMt) && kMtDcs.ends_with('_'));
static_assert(kMtBllDcs.starts_with(kMtBll) && kMtBllDcs.substr(kMtBll.size()) == kMtDcs.substr(kMt.size()));

}  // namespace ev::family
