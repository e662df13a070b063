#!/usr/bin/env python3
"""Writes the seeds of meetingctrl_rslt_fuzz (corpus/meetingctrl_rslt/):
each a byte picking a bound name of the control object (the 144 names of
tables/mg/handlers_*.tsv in ascending order), then the bus envelope
(mt.TMessage) with its bodies, encoded by protoc from their text form.

  components/mtapi/mtmeetingmgrapi/fuzz/corpus/make_corpus.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, *[os.pardir] * 3, 'testing'))
import handler_seeds  # noqa: E402

OK = ('mt.TRestErrorInfo', 'errorid: 1000')
ERR = ('mt.TRestErrorInfo', 'errorid: 5 errorinfo: "no room" params: 7 params: 9 params: 1 params: 2 params: 3')
SEEDS = {
    'meeting_info': ('Ev_MT_BLL_RestGetMeetingInfo_Rsp',
                     [OK, ('mt.TMTConfInfoById', 'id: 7 subject: "weekly" videoconfinfo { e164: "5" vmp { enable: true '
                                                 'memberlist { name: "v" poll { enable: true memberlist { name: "p" } } } } }')]),
    'meeting_info_failed': ('Ev_MT_BLL_RestGetMeetingInfo_Rsp', [ERR]),
    'meeting_list': ('Ev_MT_BLL_RestGetMeetingList_Rsp',
                     [('mt.TRestErrorInfo', 'errorid: 0'), ('mt.TU32', 'value: 3'),
                      ('mt.TMTMeetingLists', 'meetings { count: 1 items { id: 12 subject: "plan" } }')]),
    'booking_info': ('Ev_MT_BLL_RestGetBookingInfo_Rsp', [OK, ('mt.TU32', 'value: 4')]),
    'modify_meeting': ('Ev_MT_BLL_RestModifyMeeting_Rsp', [ERR]),
    'add_meeting': ('Ev_MT_BLL_RestAddMeeting_Rsp', [OK, ('mt.TU32', 'value: 41')]),
    'normal_rooms_index': ('Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf', [('mt.TU32', 'value: 2'), ('mt.TU32', 'value: 8')]),
    'notify_by_id': ('Ev_MT_BLL_RestGetNotifyById_Rsp',
                     [OK, ('mt.TMTCommonConfInfo', 'id: 3 messagetype: 105'),
                      ('mt.TMTContentRegularMeeting', 'subject: "regular"')]),
    'notify_by_id_live': ('Ev_MT_BLL_RestGetNotifyById_Rsp',
                          [OK, ('mt.TMTCommonConfInfo', 'messagetype: 120'), ('mt.TMTContentLiveURL', '')]),
    'personal_template': ('Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp',
                          [OK, ('mt.TMTPerTemplateInfo', 'templateid: 8 name: "mine" members { name: "m" }')]),
    'common_template_list': ('Ev_MT_BLL_RestGetCommonTemplateList_Rsp',
                             [OK, ('mt.TMTCommonTemplatesList', 'commonTemplateMember { name: "c" }')]),
    'common_template': ('Ev_MT_BLL_RestGetCommonTemplateByID_Rsp', [OK, ('mt.TMTCommonTemplate', 'name: "c"')]),
    'template_change': ('Ev_MT_BLL_RestUpdatePublicTemplate_Rsp', [OK, ('mt.TString', 'value: "abc"')]),
    'personal_template_change': ('Ev_MT_BLL_RestDelPersonalTemplate_Rsp', [OK, ('mt.TU32', 'value: 17')]),
    'create_conference': ('Ev_MT_BLL_RestCreateConference_Rsp',
                          [OK, ('mt.TString', 'value: "' + 'c' * 40 + '"'), ('mt.TString', 'value: "1234"')]),
    'book_conference': ('Ev_MT_BLL_RestGetBookConferenceInfoByID_Rsp',
                        [OK, ('mt.TMTBookConferenceInfo', 'name: "board" password: "pw"')]),
    'vconf_list': ('Ev_MT_BLL_RestGetVConfList_Rsp',
                   [('mt.TMTVConfResult', 'success: true'), ('mt.TMTVConfList', 'confinfo { confid: "v" }')]),
    'api_version': ('Ev_MT_BLL_GetAPIVersion_Rsp',
                    [OK, ('mt.TMTAPIVersionInfo', 'apitype: "vc" version: "2.1" api_level: 4')]),
    'ali_create': ('Ev_MT_BLL_RestCreateAliConfRst_Ntf',
                   [('mt.TBOOL32', 'value: true'), ('mt.TU32', 'value: 0'), ('mt.TU32', 'value: 9'),
                    ('mt.TString', 'value: "' + '6' * 70 + '"')]),
    'feedback': ('Ev_MT_BLL_CreateTerminalFeedback_Rsp', [('mt.TBOOL32', 'value: false'), ('mt.TU32', 'value: 3')]),
    'personal_room': ('Ev_MT_BLL_RestCreatePersonalMeetingRoom_Rsp',
                      [OK, ('mt.TString', 'value: "tpl"'), ('mt.TString', 'value: "5555"')]),
    'meetings_list_fin': ('Ev_MT_BLL_RestGetMeetingsList_Fin_Rsp', []),
    'short_rooms': ('Ev_MT_BLL_RestGetMeetingShortRoom_Ntf', [('mt.TMTShortRooms', 'count: 1')]),
    'foreign_body': ('Ev_MT_BLL_RestGetVConfDetailInfo_Rsp', [('mt.TU32', 'value: 1')]),
}



def main():
    handler_seeds.write('mg', 144, os.path.join(HERE, 'meetingctrl_rslt'), SEEDS)


if __name__ == '__main__':
    main()
