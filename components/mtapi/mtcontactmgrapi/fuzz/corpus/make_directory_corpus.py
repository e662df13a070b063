#!/usr/bin/env python3
"""Writes the seeds of cm_directory_fuzz (corpus/cm_directory/): each a byte
picking a name the organization and other-contact objects bind (the 58
names of tables/cm/handlers_org.tsv and handlers_other.tsv in ascending
byte order), then the bus envelope (mt.TMessage) with its bodies, encoded by
protoc from their text form.

  components/mtapi/mtcontactmgrapi/fuzz/corpus/make_directory_corpus.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, *[os.pardir] * 3, 'testing'))
import handler_seeds  # noqa: E402

OK = ('mt.TRestErrorInfo', 'errorid: 1000 errorinfo: "ok"')
ERR = ('mt.TRestErrorInfo', 'errorid: 20003 errorinfo: "refused" params: 1 params: 2 params: 3 params: 4 params: 5')


def users(n):
    return ('mt.TMTWbParse_Quor_departmentUsers',
            f'userNum: {n} ' + ' '.join(f'user {{ jid: "u{i}@q" e164: "1{i}" }}' for i in range(n)))


def depts(n):
    return ('mt.TMTWbParse_Quor_Departments',
            f'departmentnum: {n} ' + ' '.join(f'department {{ departmentid: {i} departmentname: "d{i}" }}'
                                            for i in range(n)))


def books(n, total):
    return ('mt.TMTAddressBooks', f'addressNum: {total} ' + ' '.join(f'address {{ jid: "j{i}" }}' for i in range(n)))


def groups(n):
    return ('mt.TMTMonitorGroups', ' '.join(f'monitorgroup {{ id: "g{i}" groupname: "n{i}" }}' for i in range(n)))


def devices(n):
    return ('mt.TMTMonitorDevices', ' '.join(f'm_atMonitorDevice {{ id: "d{i}" e164: "7{i}" }}' for i in range(n)))


SEEDS = {
    'department_version': ('Ev_MT_BLL_RestGetDepartmentVersion_Rsp', [OK, ('mt.TU64', 'value: 4294967301')]),
    'shared_directory_ver': ('Ev_MT_BLL_RestGetSharedDirectoryVer_Rsp', [OK, ('mt.TString', 'value: "' + 'v' * 40 + '"')]),
    'shared_directory': ('Ev_MT_BLL_RestGetSharedDirectory_Rsp', [OK, books(25, 25)]),
    'department_company': ('Ev_MT_BLL_RestGetDepartmentCompany_Rsp', [OK, depts(21)]),
    'department_all': ('Ev_MT_BLL_RestGetDepartmentAll_Rsp', [OK, users(101)]),
    'department_all_user': ('Ev_MT_BLL_RestGetDepartmentAllUser_Rsp', [OK, users(3), depts(2)]),
    'department_all_user_failed': ('Ev_MT_BLL_RestGetDepartmentAllUser_Rsp', [ERR]),
    'department_all_user_fin': ('Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp', []),
    'portrait': ('Ev_MT_BLL_RestGetUserPortrait_Rsp',
                 [OK, ('mt.TMTQueryPortrait', 'mtportrait: mtportrait64 filename: "f" requestpointer: 1311768467463790320')]),
    'employee_count': ('Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp', [OK, ('mt.TU32', 'value: 30')]),
    'address_book_page': ('Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp', [OK, books(21, 300)]),
    'address_book_page_foreign': ('Ev_MT_BLL_RestGetUserDomainAddressBookForPage_Rsp', [OK, ('mt.TU32', 'value: 1')]),
    'group': ('Ev_MT_BLL_RestGetGroup_Rsp', [OK, ('mt.TString', 'value: "' + 'g' * 200 + '"')]),
    'group_empty': ('Ev_MT_BLL_RestGetGroup_Rsp', [OK, ('mt.TString', 'value: ""')]),
    'public_group_version': ('Ev_MT_BLL_RestGetPublicGroupVersion_Rsp', [OK, ('mt.TU32', 'value: 3')]),
    'account_info': ('Ev_MT_BLL_RestGetAccountInfo_Rsp', [OK, ('mt.TMTWbParse_Quor_EntUser', 'jid: "a@q" e164: "12"')]),
    'update_account': ('Ev_MT_BLL_RestUpdateAccountInfo_Rsp', [OK, ('mt.TU32', 'value: 7')]),
    'third_party_version': ('Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp', [ERR, ('mt.TString', 'value: "9.1"')]),
    'third_party_groups': ('Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp', [OK, groups(25)]),
    'third_party_devices': ('Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp', [OK, devices(12)]),
    'monitor_groups': ('Ev_MT_BLL_RestGetMonitorGroups_Rsp', [OK, groups(3)]),
    'monitor_in_group_fin': ('Ev_MT_BLL_RestGetMonitorInGroup_Fin_Rsp', []),
    'token_expired': ('Ev_MT_BLL_RestUserTokenExpired_Ntf', [ERR]),
}


def main():
    handler_seeds.write('cm', 58, os.path.join(HERE, 'cm_directory'), SEEDS, ['handlers_org.tsv', 'handlers_other.tsv'])


if __name__ == '__main__':
    main()
