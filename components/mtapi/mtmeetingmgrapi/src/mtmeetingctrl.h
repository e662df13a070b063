#pragma once
// IMtMeetingCtrl: the meeting-control object, the one member of a session's
// meeting-manager function set (CMtMgFSet): its requests turn the desktop
// side's meeting, template, conference and personal-room calls into bus
// messages for the terminal service's REST bridge, its message map turns
// the answers into events 4028-4171.
//
// Its operations and handlers are declared by gen_CMtMeetingCtrl.inc (the
// tables of tables/mg/: commands_*.tsv and entries_*.tsv the requests,
// handlers_*.tsv the results); the hand-written ones are in
// mtmeetingctrl_req*.cpp (requests) and mtmeetingctrl_rslt*.cpp (results
// and notifications). The frame (Init, Exit, QueryInterface) is the
// package's member frame. The object keeps no state of its own: everything
// it holds is its bases' (message map, session binding, notify callback).

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"
#include "mtmg_ids.h"
#include "mtmg_traits.h"
#include "mtpackage_member.h"

class CMtMsg;

class IMtMeetingCtrl : public IMtApiIF {
 public:
#include "mtapi/gen_CMtMeetingCtrl.inc"
};

class CMtMeetingCtrl final : public mtpkg::CMtPackageMember<IMtMeetingCtrl, MgObjectTraits, IID_IMtMeetingCtrl> {};
