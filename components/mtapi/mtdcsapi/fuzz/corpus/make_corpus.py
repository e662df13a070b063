#!/usr/bin/env python3
"""Writes the seeds of dcsctrl_ntf_fuzz (corpus/dcsctrl_ntf/): each a byte
picking a bound name of the control object (the 50 names of
tables/dcs/handlers_*.tsv in ascending order), then the bus envelope
(mt.TMessage) with its bodies, encoded by protoc from their text form.

  components/mtapi/mtdcsapi/fuzz/corpus/make_corpus.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, *[os.pardir] * 3, 'testing'))
import handler_seeds  # noqa: E402

OK = ('mt.TMTDCSResult', 'success: true confe164: "0512110001"')
FAILED = ('mt.TMTDCSResult', 'success: false errorcode: 31')
BOARD = ('mt.TDCSBoardInfo', 'wbname: "b" tabid: "tab-1" elementurl: "https://127.0.0.1/el" pageid: 2')
HEAD = 'msgid: 1 tabid: "tab-1" wbpageid: 1 confe164: "0512110001" msgsequence: 9 frome164: "0512110002"'
POINTS = ' '.join('list { posx: %d posy: %d }' % (i, -i) for i in range(40))
SEEDS = {
    'login': ('Ev_MT_BLL_DCS_LoginSrv_Rsp', [OK, ('mt.TString', 'value: "' + 't' * 300 + '"')]),
    'login_failed': ('Ev_MT_BLL_DCS_LoginSrv_Rsp', [FAILED]),
    'logout': ('Ev_MT_BLL_DCS_Logout_Rsp', [OK]),
    'create': ('Ev_MT_BLL_DCS_CreateConf_Rsp',
               [('mt.TDCSCreateConfResult', 'confe164: "1" confname: "' + 'n' * 200 + '" success: true '
                                            'confmode: emConfModeAuto confaddr { ip: "10.0.0.1" port: 443 }')]),
    'conf_info': ('Ev_MT_BLL_DCS_GetConfInfo_Ntf',
                  [('mt.TDCSCreateConfResult', 'confe164: "1"'), ('mt.TString', 'value: "' + '9' * 90 + '"')]),
    'conf_addr': ('Ev_MT_BLL_DCS_GetConfAddr_Rsp', [OK, ('mt.TDCSConfAddr', 'ip: "10.0.0.9" domain: "d" port: 1')]),
    'quit': ('Ev_MT_BLL_DCS_QuitConf_Rsp', [OK]),
    'set_conf_info': ('Ev_MT_BLL_DCS_SetConfInfo_Rsp', [('mt.TDCSSetConfInfoResult', 'success: true confmode: emConfModeManage')]),
    'user_list': ('Ev_MT_BLL_DCS_GetUserList_Rsp',
                  [OK, ('mt.TDCSGetUserList', ' '.join('userlist { e164: "%d" }' % i for i in range(200)))]),
    'new_board': ('Ev_MT_BLL_DCS_NewWhiteBoard_Rsp', [('mt.TDCSBoardResult', 'success: true tabid: "tab-1"'), BOARD]),
    'all_boards': ('Ev_MT_BLL_DCS_GetAllWhiteBoard_Rsp',
                   [OK, ('mt.TDCSGetAllBoard', ' '.join('boardinfo { tabid: "%d" }' % i for i in range(70)))]),
    'one_board_failed': ('Ev_MT_BLL_DCS_GetWhiteBoard_Rsp', [('mt.TDCSBoardResult', 'success: false')]),
    'switch': ('Ev_MT_BLL_DCS_Switch_Rsp', [('mt.TDCSBoardResult', 'success: true'), BOARD]),
    'user_join': ('Ev_MT_BLL_DCS_UserJoinConf_Ntf', [('mt.TDCSUserInfo', 'userinfo { e164: "2" name: "bob" }')]),
    'add_user_fail': ('Ev_MT_BLL_DCS_AddUserFail_Ntf',
                      [('mt.TDCSUserInfos', ' '.join('userinfo { e164: "%d" }' % i for i in range(195)))]),
    'release_ntf': ('Ev_MT_BLL_DCS_ReleaseConf_Ntf', [('mt.TString', 'value: "' + '1' * 80 + '"')]),
    'del_board_ntf': ('Ev_MT_BLL_DCS_DelWhiteBoard_Ntf',
                      [('mt.TString', 'value: "1"'), ('mt.TString', 'value: "tab-1"'), ('mt.TString', 'value: "2"')]),
    'del_all_ntf': ('Ev_MT_BLL_DCS_DelAllWhiteBoard_Ntf', [('mt.TString', 'value: "1"'), ('mt.TString', 'value: "2"')]),
    'oper_line': ('Ev_MT_BLL_DCS_Oper_Ntf',
                  [('mt.TDCSOperContent', 'oper: emWbLineOperInfo ' + HEAD),
                   ('mt.TDCSWbLineOperInfo', 'tabid: "tab-1" line { beginpt { posx: 1 } endpt { posy: 2 } }')]),
    'oper_rectangle': ('Ev_MT_BLL_DCS_Oper_Rsp',
                       [('mt.TDCSOperContent', 'oper: emWbRectangleOperInfo ' + HEAD),
                        ('mt.TDCSWbRectangleOperInfo', 'rectangle { endpt { posx: 30 } }')]),
    'oper_pencil': ('Ev_MT_BLL_DCS_Oper_Ntf',
                    [('mt.TDCSOperContent', 'oper: emWbPencilOperInfo ' + HEAD),
                     ('mt.TDCSWbPencilOperInfo', 'pencil { ' + POINTS + ' }')]),
    'oper_rotate': ('Ev_MT_BLL_DCS_Oper_Ntf', [('mt.TDCSOperContent', 'oper: emWbRotateLeft ' + HEAD)]),
    'oper_display': ('Ev_MT_BLL_DCS_Oper_Rsp',
                     [('mt.TDCSOperContent', 'oper: emWbFullScreen ' + HEAD),
                      ('mt.TDCSWbDisPlayInfo', ' '.join('matrixvalue: "%d"' % i for i in range(12)))]),
    'oper_region_erase': ('Ev_MT_BLL_DCS_Oper_Ntf',
                          [('mt.TDCSOperContent', 'oper: emWbReginErase ' + HEAD),
                           ('mt.TDCSWbReginEraseOperInfo',
                            'graphsid: "g" ' + ' '.join('erase_graphs_id: "%d"' % i for i in range(66)) +
                            ' create_graph_list { graph_type: "line" point { posx: 1 } }')]),
    'oper_pitch': ('Ev_MT_BLL_DCS_Oper_Rsp',
                   [('mt.TDCSOperContent', 'oper: emWbPitchPicDrag ' + HEAD),
                    ('mt.TDCSWbPitchPicOperInfo', 'graphsinfo { graphsid: "img" matrixvalue: "1" }')]),
    'oper_del_pic': ('Ev_MT_BLL_DCS_Oper_Ntf',
                     [('mt.TDCSOperContent', 'oper: emWbPitchPicDel ' + HEAD),
                      ('mt.TDCSWbDelPicOperInfo', 'graphsid: "a" graphsid: "b"')]),
    'login_result_empty': ('Ev_MT_BLL_DCS_LoginResult_Ntf', []),
    'conf_result': ('Ev_MT_BLL_DCS_ConfResult_Ntf', [('mt.TDCSConnectResult', 'success: true errorcode: emConfFailed')]),
    'image_rsp': ('Ev_MT_BLL_DCS_UploadImage_Rsp', [OK, ('mt.TDCSImageUrl', 'picurl: "https://127.0.0.1/p"')]),
    'domain_req': ('Ev_MT_BLL_DCS_JoinConf_Domain_Req', [('mt.TDCSConfAddr', 'ip: "1.2.3.4" port: 5')]),
    'data_sync': ('Ev_MT_BLL_DCS_DataSync_Ntf', [('mt.TDCSGetAllBoard', 'boardinfo { tabid: "t" }')]),
    'foreign_body': ('Ev_MT_BLL_DCS_DropConfCall_Ntf', [('mt.TU32', 'value: 1')]),
}



def main():
    handler_seeds.write('dcs', 50, os.path.join(HERE, 'dcsctrl_ntf'), SEEDS)


if __name__ == '__main__':
    main()
