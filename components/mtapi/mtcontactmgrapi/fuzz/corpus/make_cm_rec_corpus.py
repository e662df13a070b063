#!/usr/bin/env python3
"""Writes the seeds of cm_local_fuzz (corpus/cm_local/) and cm_record_fuzz
(corpus/cm_record/): each a byte picking a bound name of the object (the
names of tables/cm/handlers_local.tsv or handlers_record.tsv in ascending
byte order), then the bus envelope (mt.TMessage) with its bodies, encoded by
protoc from their text form.

  components/mtapi/mtcontactmgrapi/fuzz/corpus/make_cm_rec_corpus.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, *[os.pardir] * 3, 'testing'))
import handler_seeds  # noqa: E402

OK = ('mt.TMTRecordErrInfo', 'error: emRecord_Ok')
BAD = ('mt.TMTRecordErrInfo', 'error: emRoster_Err_GroupSn')
GROUP = ('mt.TAddrBookGroupInfo', 'groupsn: 11 groupname: "' + 'g' * 100 + '" parentgroupsn: 0 grouplevel: 1')
ROSTER_TEXT = ('parentgroupsn: 7 sn: 21 name: "' + 'n' * 200 + '" h323id: "h" e164: "' + '1' * 40 +
               '" ip: "' + '9' * 70 + '" rate: 2048 describe: "d" tele: "555" ipv6: "fe80::1"')
ROSTER = ('mt.TAddrBookRosterInfo', ROSTER_TEXT)
ROSTERS = ('mt.TAddrBookRosterList', ' '.join('array { %s }' % ROSTER_TEXT for _ in range(40)))
GROUPS = ('mt.TAddrBookGroupList', ' '.join('array { %s }' % GROUP[1] for _ in range(40)))


def U(v):
    return ('mt.TU32', 'value: %d' % v)


def KEY(n):
    return ('mt.TString', 'value: "' + 'k' * n + '"')


LOCAL = {
    'add_group_rsp': ('Ev_MT_BLL_AddrBookAddGroup_Rsp', [OK, GROUP]),
    'add_group_ntf': ('Ev_MT_BLL_AddrBookAddGroup_Ntf', [GROUP]),
    'del_group_rsp': ('Ev_MT_BLL_AddrBookDelGroup_Rsp', [BAD, U(11)]),
    'del_group_ntf': ('Ev_MT_BLL_AddrBookDelGroup_Ntf', [U(11), ('mt.TBOOL32', 'value: true')]),
    'modify_group_rsp': ('Ev_MT_BLL_AddrBookModifyGroup_Rsp', [OK, GROUP]),
    'modify_group_ntf': ('Ev_MT_BLL_AddrBookModifyGroup_Ntf', [GROUP]),
    'add_roster_rsp': ('Ev_MT_BLL_AddrBookAddRoster_Rsp', [OK, ROSTER]),
    'add_roster_ntf': ('Ev_MT_BLL_AddrBookAddRoster_Ntf', [ROSTER]),
    'del_roster_rsp': ('Ev_MT_BLL_AddrBookDelRoster_Rsp', [OK, U(21)]),
    'del_roster_ntf': ('Ev_MT_BLL_AddrBookDelRoster_Ntf', [U(21)]),
    'modify_roster_rsp': ('Ev_MT_BLL_AddrBookModifyRoster_Rsp', [OK, ROSTER]),
    'modify_roster_ntf': ('Ev_MT_BLL_AddrBookModifyRoster_Ntf', [ROSTER]),
    'roster_by_index': ('Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp', [OK, ROSTERS]),
    'roster_by_index_fin': ('Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Fin_Rsp', []),
    'group_by_index': ('Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp', [OK, GROUPS]),
    'roster_by_group': ('Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Rsp', [OK, ROSTERS]),
    'roster_by_group_fin': ('Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Fin_Rsp', [U(11)]),
    'group_by_group': ('Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp', [OK, GROUPS]),
    'group_by_group_fin': ('Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Fin_Rsp', [U(0)]),
    'load_rsp': ('Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp', [OK]),
    'load_ntf': ('Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf', [OK]),
    'search_rsp': ('Ev_MT_BLL_AddrBookSearch_Rsp', [KEY(100), GROUPS, ROSTERS]),
    'search_rsp_no_lists': ('Ev_MT_BLL_AddrBookSearch_Rsp', [KEY(3)]),
    'search_fin': ('Ev_MT_BLL_AddrBookSearch_Fin_Rsp', [KEY(100)]),
    'total': ('Ev_MT_BLL_AddrBookGetTotalNum_Rsp', [U(3), U(40)]),
    'by_group_num': ('Ev_MT_BLL_AddrBookGetNumByGroupSn_Rsp', [U(2), U(9)]),
    'init_fin': ('Ev_MT_BLL_RecordInit_Fin_Ntf', []),
}

RECORD_TEXT = ('sn: 7 callrecordtype: emCallOut calltype: emAudio confmode: emP2PConf describe: "' + 'd' * 200 +
               '" h323id: "h" addrtype: emAddrE164 e164: "' + '1' * 40 + '" ip: "10.0.0.9" phonenumber: "555" '
               'rate: 2048 time: 1700000000 memoname: "m"')
RECORD = ('mt.TMTCallRecord', RECORD_TEXT)
RECORDS = ('mt.TMTCallRecordList', ' '.join('record { %s }' % RECORD_TEXT for _ in range(40)))
SEARCH = ('mt.TMTRecordSearch', 'type: emDescribe record { %s }' % RECORD_TEXT)

CALLS = {
    'insert_rsp': ('Ev_MT_BLL_RecordInsert_Rsp', [OK, RECORD]),
    'insert_ntf': ('Ev_MT_BLL_RecordInsert_Ntf', [RECORD]),
    'modify_rsp': ('Ev_MT_BLL_RecordModify_Rsp', [OK, RECORD]),
    'modify_ntf': ('Ev_MT_BLL_RecordModify_Ntf', [RECORD]),
    'by_index': ('Ev_MT_BLL_RecordGetInfoByIndex_Rsp', [OK, RECORDS]),
    'by_index_fin': ('Ev_MT_BLL_RecordGetInfoByIndex_Fin_Rsp', []),
    'by_key_word': ('Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp', [OK, SEARCH, RECORDS]),
    'by_key_word_no_key': ('Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp', [OK, ('mt.TMTRecordSearch', ''), RECORDS]),
    'by_key_word_fin': ('Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp', []),
    'search': ('Ev_MT_BLL_RecordSearch_Rsp', [KEY(200), RECORDS]),
    'search_fin': ('Ev_MT_BLL_RecordSearch_Fin_Rsp', [KEY(200)]),
    'del_rsp': ('Ev_MT_BLL_RecordDelBySn_Rsp', [OK, U(424242)]),
    'del_ntf': ('Ev_MT_BLL_RecordDelBySn_Ntf', [U(7)]),
    'num_by_type': ('Ev_MT_BLL_RecordNumByType_Rsp', [U(12)]),
    'clear_all': ('Ev_MT_BLL_RecordClearAll_Ntf', []),
}

if __name__ == '__main__':
    handler_seeds.write('cm', 26, os.path.join(HERE, 'cm_local'), LOCAL, ['handlers_local.tsv'])
    handler_seeds.write('cm', 14, os.path.join(HERE, 'cm_record'), CALLS, ['handlers_record.tsv'])
