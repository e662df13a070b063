// Each server message through the dispatcher: one text per msgtype, the one
// result call it makes (type, the whole record, the extra record or none).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dcsadp.h"
#include "readers_capture.h"

namespace readers_table_test {

using readerstest::Bytes;
using readerstest::Msg;
using readerstest::Put;
using readerstest::ReaderCapture;
using readerstest::SameBytes;
using readerstest::Zeroed;

// One message and the single call expected from it. The records are kept as raw bytes so that rows
// of different record types fit in one table.
struct TableRow {
  const char* msgtype;
  std::string text;
  uint32_t type;
  std::vector<uint8_t> record;
  // Kept apart from the extra bytes because an empty vector alone could not tell a null extra
  // pointer from an extra record of length zero.
  bool extraNull = true;
  std::vector<uint8_t> extra;
};

// The same digits are typed into the JSON of the rows. The number is text, and its leading zero
// has to survive the reader.
constexpr char kConf[] = "0512345";

// Starts from a zeroed record because the tests compare all its bytes, including what follows the
// text in the array.
TDcsAdpResult Result(uint32_t success, uint32_t error, const char* e164) {
  TDcsAdpResult r = Zeroed<TDcsAdpResult>();
  r.m_bSuccess = success;
  r.m_dwErrorCode = error;
  Put(r.m_achConfE164, e164);
  return r;
}

// The tab id and page id are parameters because the board answers differ in which of the two they
// take from the message.
TDcsAdpBoardResult BoardResult(uint32_t success, uint32_t error, const char* e164, const char* tab, uint32_t page) {
  TDcsAdpBoardResult r = Zeroed<TDcsAdpBoardResult>();
  r.m_bSuccess = success;
  r.m_dwErrorCode = error;
  Put(r.m_achConfE164, e164);
  Put(r.m_achTabId, tab);
  r.m_dwPageId = page;
  return r;
}

TDcsAdpConfAddr Addr() {
  TDcsAdpConfAddr a = Zeroed<TDcsAdpConfAddr>();
  Put(a.m_achIp, "10.1.2.3");
  Put(a.m_achDomain, "dcs.example.com");
  a.m_dwPort = 8443;
  return a;
}

// The whiteboard every board message of the table carries, all members set.
constexpr char kBoard[] =
    R"({"wbname":"Board 1","wbmode":2,"wbpagenum":3,"wbcreatetime":1700000000,"wbindex":"tab-1","wbpageid":4,)"
    R"("wbcreator":"1001","wbwidth":1920,"wbheight":1080,"wbanonyid":7,"wbserialnumber":11,)"
    R"("uploadurl":"http://files/up/1","downloadurl":"http://files/down/1","elementurl":"http://files/elem/1",)"
    R"("wbpicentityid":"pic-9"})";
// Differs from the first board in each value it sets, so a list reader that mixes up two entries
// is noticed. It has no "wbpicentityid".
constexpr char kBoard2[] =
    R"({"wbname":"Doc 2","wbmode":1,"wbpagenum":12,"wbcreatetime":1700000100,"wbindex":"tab-2","wbpageid":2,)"
    R"("wbcreator":"1002","wbwidth":1280,"wbheight":720,"wbanonyid":8,"wbserialnumber":12,)"
    R"("uploadurl":"http://files/up/2","downloadurl":"http://files/down/2","elementurl":"http://files/elem/2"})";

// Board 1 with the members a reader takes: `pageId`, `upload` and `download`
// say whether the page id and the two URLs are among them.
TDcsAdpBoardInfo Board1(bool pageId, bool upload, bool download) {
  // A member the reader leaves out is expected to be zero, not merely ignored, since the
  // comparison covers the whole record.
  TDcsAdpBoardInfo b = Zeroed<TDcsAdpBoardInfo>();
  Put(b.m_achWbName, "Board 1");
  b.m_dwWbMode = 1;  // the wire's 2: a document
  b.m_dwPageNum = 3;
  b.m_dwCreateTime = 1700000000;
  Put(b.m_achTabId, "tab-1");
  if (pageId) b.m_dwPageId = 4;
  Put(b.m_achCreator, "1001");
  b.m_dwWidth = 1920;
  b.m_dwHeight = 1080;
  b.m_dwSerialNumber = 11;
  if (upload) Put(b.m_achUploadUrl, "http://files/up/1");
  Put(b.m_achElementUrl, "http://files/elem/1");
  if (download) Put(b.m_achDownloadUrl, "http://files/down/1");
  b.m_dwAnonyId = 7;
  return b;
}

// Board 2 as a list entry: no page id, no upload or download URL.
TDcsAdpBoardInfo Board2InList() {
  TDcsAdpBoardInfo b = Zeroed<TDcsAdpBoardInfo>();
  Put(b.m_achWbName, "Doc 2");
  b.m_dwWbMode = 0;  // the wire's 1: a plain whiteboard
  b.m_dwPageNum = 12;
  b.m_dwCreateTime = 1700000100;
  Put(b.m_achTabId, "tab-2");
  Put(b.m_achCreator, "1002");
  b.m_dwWidth = 1280;
  b.m_dwHeight = 720;
  b.m_dwSerialNumber = 12;
  Put(b.m_achElementUrl, "http://files/elem/2");
  b.m_dwAnonyId = 8;
  return b;
}

// The list is built on the heap because it holds the full array of boards. Entries after the
// second must stay zero, as they are part of the compared bytes.
std::unique_ptr<TDcsAdpGetAllBoard> BoardList() {
  auto list = std::make_unique<TDcsAdpGetAllBoard>();
  Put(list->m_achConfE164, kConf);
  list->m_dwCount = 2;
  list->m_atBoard[0] = Board1(false, false, false);
  list->m_atBoard[1] = Board2InList();
  return list;
}

// The three flags default to 0 because the single-user notices do not take them, even when the
// message sends them as true.
TDcsAdpConfUserInfo User(const char* e164, const char* name, uint32_t type, uint32_t online = 0, uint32_t oper = 0,
                         uint32_t admin = 0) {
  TDcsAdpConfUserInfo u = Zeroed<TDcsAdpConfUserInfo>();
  Put(u.m_achE164, e164);
  Put(u.m_achName, name);
  u.m_emMtType = type;
  u.m_bOnline = online;
  u.m_bIsOper = oper;
  u.m_bIsConfAdmin = admin;
  return u;
}

// Both the conference name and the user are passed in, since the refusal notice leaves the
// conference name and the user's name empty.
TDcsAdpUserInfo UserInfo(const char* e164, const char* confName, const TDcsAdpConfUserInfo& user) {
  TDcsAdpUserInfo i = Zeroed<TDcsAdpUserInfo>();
  Put(i.m_achConfE164, e164);
  Put(i.m_achConfName, confName);
  i.m_tUser = user;
  return i;
}

// The conference, tab, page and entity ids are fixed to those of the first board; the URL is what
// varies between messages, with an empty string where none is taken.
TDcsAdpImageUrl Image(const char* url) {
  TDcsAdpImageUrl i = Zeroed<TDcsAdpImageUrl>();
  Put(i.m_achConfE164, kConf);
  Put(i.m_achTabId, "tab-1");
  i.m_dwPageId = 4;
  Put(i.m_achPicEntityId, "pic-9");
  Put(i.m_achPicUrl, url);
  return i;
}

// The terminating NUL is left out: the notices that carry a bare conference number pass its
// characters and nothing after them.
std::vector<uint8_t> TextBytes(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

template <class T>
std::vector<uint8_t> Extra(const T& record) {
  return Bytes(record);
}

// Builds a fresh table on each call, so both table tests run on the same rows. A row puts the wire
// text beside the record expected from it, and members that the text holds but the record lacks
// show what the reader leaves out.
std::vector<TableRow> Rows() {
  const std::string board = kBoard;
  const std::string conf = R"("confE164":"0512345")";
  std::vector<TableRow> rows;
  // For messages whose call has a null extra pointer. The message type is used twice, as the trace
  // label and inside the text, so the two cannot drift apart.
  auto add = [&rows](const char* msgtype, const std::string& members, uint32_t type, std::vector<uint8_t> record) {
    rows.push_back({msgtype, Msg(msgtype, members), type, std::move(record), true, {}});
  };
  // For messages with a second record; the null flag is false and the extra bytes are compared in
  // full.
  auto addExtra = [&rows](const char* msgtype, const std::string& members, uint32_t type, std::vector<uint8_t> record,
                          std::vector<uint8_t> extra) {
    rows.push_back({msgtype, Msg(msgtype, members), type, std::move(record), false, std::move(extra)});
  };

  {
    // The extra record of a registration is the whole array of 257 characters, so the zeros after
    // the token are compared as well.
    char token[257] = {};
    Put(token, "token-abc-123");
    addExtra("DCS_MT_USER_REGIST_RSP", R"("success":true,"account_token":"token-abc-123")", 0,
             Bytes(Result(1, 0, "")), Extra(token));
  }
  // The conference number is sent here and in the next row, yet both records expect it empty: the
  // registration answers do not take it.
  add("DCS_MT_USER_UPDATEREG_RSP", R"("success":false,"error_code":25554,)" + conf, 1, Bytes(Result(0, 25554, "")));
  add("DCS_MT_USER_UNREG_RSP", R"("success":true,)" + conf, 2, Bytes(Result(1, 0, "")));
  {
    TDcsAdpCreateConfResult r = Zeroed<TDcsAdpCreateConfResult>();
    Put(r.m_achConfE164, kConf);
    Put(r.m_achConfName, "Weekly review");
    r.m_bSuccess = 1;
    // The wire counts conference modes from 1 and the record from 0: 1 becomes 0 and, in the join
    // answer, 2 becomes 1.
    r.m_dwConfMode = 0;  // the wire's 1
    // Types are not shifted like modes: the wire's 1 stays 1, while its 2 becomes 0.
    r.m_dwConfType = 1;
    r.m_tConfAddr = Addr();
    add("DCS_MT_CREATE_CONF_RSP",
        conf + R"(,"success":true,"confname":"Weekly review","confmode":1,"conftype":1,)"
               R"("confaddr":{"ip":"10.1.2.3","domain":"dcs.example.com","port":8443})",
        3, Bytes(r));
  }
  {
    // The message also sends a conference name, which leaves no trace in the record: the number
    // and the address are all that is set.
    TDcsAdpInviteUsr r = Zeroed<TDcsAdpInviteUsr>();
    Put(r.m_achConfE164, kConf);
    r.m_tConfAddr = Addr();
    add("DCS_MT_INVITE_CONF_CMD",
        conf + R"(,"confname":"Weekly review","confaddr":{"ip":"10.1.2.3","domain":"dcs.example.com","port":8443})", 4,
        Bytes(r));
  }
  {
    TDcsAdpJoinConfResult r = Zeroed<TDcsAdpJoinConfResult>();
    Put(r.m_achConfE164, kConf);
    Put(r.m_achConfName, "Weekly review");
    r.m_bSuccess = 1;
    r.m_dwConfMode = 1;  // the wire's 2
    r.m_dwConfType = 0;  // the wire's 2
    r.m_bIsOper = 1;
    r.m_bIsConfAdmin = 0;
    add("DCS_MT_JOIN_CONF_RSP",
        conf + R"(,"success":true,"confname":"Weekly review","confmode":2,"conftype":2,"isoper":true,"isconfadmin":false)",
        5, Bytes(r));
  }
  add("DCS_MT_QUIT_CONF_RSP", conf + R"(,"success":true)", 6, Bytes(Result(1, 0, kConf)));
  add("DCS_MT_RELEASE_CONF_RSP", conf + R"(,"success":false,"error_code":25610)", 7, Bytes(Result(0, 25610, kConf)));
  // An error code beside a success is not taken.
  add("DCS_MT_ADD_USER_RSP", conf + R"(,"success":true,"error_code":7)", 8, Bytes(Result(1, 0, kConf)));
  add("DCS_MT_DEL_USER_RSP", conf + R"(,"success":false,"error_code":25620)", 9, Bytes(Result(0, 25620, kConf)));
  {
    // Mode and type are converted as in the create answer: the wire's pair 1 and 1 becomes 0 and
    // 1.
    TDcsAdpSetConfInfoResult r = Zeroed<TDcsAdpSetConfInfoResult>();
    r.m_bSuccess = 1;
    Put(r.m_achConfE164, kConf);
    Put(r.m_achConfName, "Renamed review");
    r.m_dwConfMode = 0;
    r.m_dwConfType = 1;
    add("DCS_MT_SET_CONFINFO_RSP", conf + R"(,"success":true,"confname":"Renamed review","confmode":1,"conftype":1)",
        10, Bytes(r));
  }
  add("DCS_MT_ADD_OPERATOR_RSP", conf + R"(,"success":true)", 11, Bytes(Result(1, 0, kConf)));
  add("DCS_MT_DEL_OPERATOR_RSP", conf + R"(,"success":false,"error_code":25621)", 12, Bytes(Result(0, 25621, kConf)));
  add("DCS_MT_APPLY_OPER_RSP", conf + R"(,"success":false,"error_code":25622)", 13, Bytes(Result(0, 25622, kConf)));
  add("DCS_MT_CANCEL_OPER_RSP", conf + R"(,"success":true)", 14, Bytes(Result(1, 0, kConf)));
  {
    // The user list takes all three flags from the message, unlike the notices about one user. An
    // unknown terminal type turns into 0 and the user is kept.
    TDcsAdpGetUserList list = Zeroed<TDcsAdpGetUserList>();
    list.m_dwCount = 2;
    list.m_atUser[0] = User("1001", "Alice", 3, 1, 1, 1);
    list.m_atUser[1] = User("1002", "Bob", 0, 0, 0, 0);  // mttype 9 is none of the types
    addExtra("DCS_MT_GET_USERLIST_RSP",
             conf + R"(,"success":true,"userlist":[)"
                    R"({"username":"Alice","userE164":"1001","mttype":3,"online":true,"isoper":true,"isconfadmin":true},)"
                    R"({"username":"Bob","userE164":"1002","mttype":9,"online":false,"isoper":false,"isconfadmin":false}])",
             15, Bytes(Result(1, 0, kConf)), Extra(list));
  }
  // The board has page id 4 on the wire, but both the result and the board record expect 0. Of the
  // two image URLs the record takes the upload one.
  addExtra("DCS_MT_NEW_WHITEBOARD_RSP", conf + R"(,"success":true,"whiteboard":)" + board, 16,
           Bytes(BoardResult(1, 0, kConf, "tab-1", 0)), Extra(Board1(false, true, false)));
  // The tab id comes from the nested board; the page id beside it is not taken.
  add("DCS_MT_DEL_WHITEBOARD_RSP", conf + R"(,"success":true,"whiteboard":{"wbindex":"tab-1","wbpageid":4})", 17,
      Bytes(BoardResult(1, 0, kConf, "tab-1", 0)));
  // Tab ids are sent at the top level and in the nested board, and neither reaches the record, as
  // the answer concerns all boards.
  add("DCS_MT_DEL_ALLWHITEBOARD_RSP",
      conf + R"(,"success":false,"error_code":25630,"wbindex":"tab-1","whiteboard":{"wbindex":"tab-1","wbpageid":4})",
      18, Bytes(BoardResult(0, 25630, kConf, "", 0)));
  // Two different boards in one list show that the count is right and that the entries keep their
  // order.
  addExtra("DCS_MT_GET_ALLWHITEBOARD_RSP",
           conf + R"(,"success":true,"whiteboardlist":[)" + board + "," + kBoard2 + "]", 19,
           Bytes(Result(1, 0, kConf)), Extra(*BoardList()));
  // The tab id of the result is the top-level "wbindex".
  addExtra("DCS_MT_GET_WHITEBOARD_RSP", conf + R"(,"success":true,"wbindex":"tab-top","whiteboard":)" + board, 20,
           Bytes(BoardResult(1, 0, kConf, "tab-top", 4)), Extra(Board1(true, false, true)));
  // On failure the board is sent but no extra record is made. The result still has the top-level
  // tab id "tab-top" and the page id 4 of the nested board.
  add("DCS_MT_GET_CURWHITEBOARD_RSP",
      conf + R"(,"success":false,"error_code":25640,"wbindex":"tab-top","whiteboard":)" + board, 21,
      Bytes(BoardResult(0, 25640, kConf, "tab-top", 4)));
  // There is no top-level index in this message; the tab id comes from the nested board, unlike in
  // the two board queries above.
  addExtra("DCS_MT_SWITCH_RSP", conf + R"(,"success":true,"whiteboard":)" + board, 22,
           Bytes(BoardResult(1, 0, kConf, "tab-1", 4)), Extra(Board1(true, false, true)));
  // The user is sent as online, operator and administrator, and the record expects all three flags
  // as 0.
  add("DCS_MT_USERJOIN_CONF_NTF",
      conf + R"(,"confname":"Weekly review","user":{"username":"Carol","userE164":"1003","mttype":8,"online":true,)"
             R"("isoper":true,"isconfadmin":true})",
      23, Bytes(UserInfo(kConf, "Weekly review", User("1003", "Carol", 8))));
  add("DCS_MT_USERQUIT_CONF_NTF",
      conf + R"(,"confname":"Weekly review","user":{"username":"Dan","userE164":"1004","mttype":1,"online":false})", 24,
      Bytes(UserInfo(kConf, "Weekly review", User("1004", "Dan", 1))));
  // The record of this notice is the bare number with no struct around it.
  add("DCS_MT_RELEASE_CONF_NTF", conf, 25, TextBytes(kConf));
  {
    // Two lists are merged by position. The name comes from the user list; number, type and online
    // flag come from the operator list, so the expected user is Erin with online 1, although the
    // user list says offline and the operator list has another name.
    TDcsAdpUserInfos infos = Zeroed<TDcsAdpUserInfos>();
    Put(infos.m_achConfE164, kConf);
    infos.m_dwCount = 1;
    infos.m_atUser[0] = User("1005", "Erin", 2, 1);
    add("DCS_MT_ADDUSER_FAIL_NTF",
        conf + R"(,"confname":"Weekly review","userlist":[{"username":"Erin","userE164":"1005","mttype":2,"online":false}],)"
               R"("operlist":[{"userE164":"1005","mttype":2,"online":true,"username":"ignored"}])",
        26, Bytes(infos));
  }
  {
    // The user list reaches past the operator list's count.
    TDcsAdpUserInfos infos = Zeroed<TDcsAdpUserInfos>();
    // The count is that of the operator list, 1, although two entries are filled. Entry 0 has
    // Finn's name with the operator's number 1007, type 4 and online flag; entry 1 has no operator
    // to overwrite it and keeps Gail's own number and type.
    Put(infos.m_achConfE164, kConf);
    infos.m_dwCount = 1;
    infos.m_atUser[0] = User("1007", "Finn", 4, 1);
    infos.m_atUser[1] = User("1006", "Gail", 5);
    add("DCS_MT_DELUSER_FAIL_NTF",
        conf + R"(,"userlist":[{"username":"Finn","userE164":"1006","mttype":3},)"
               R"({"username":"Gail","userE164":"1006","mttype":5}],)"
               R"("operlist":[{"userE164":"1007","mttype":4,"online":true}])",
        27, Bytes(infos));
  }
  {
    // The wire's mode 1 and type 2 both become 0 here, so the zeros are converted values and not
    // members left unset.
    TDcsAdpConfInfo info = Zeroed<TDcsAdpConfInfo>();
    Put(info.m_achConfE164, kConf);
    Put(info.m_achConfName, "New name");
    info.m_dwConfMode = 0;
    info.m_dwConfType = 0;
    add("DCS_MT_UPDATE_CONFINFO_NTF", conf + R"(,"confname":"New name","confmode":1,"conftype":2)", 28, Bytes(info));
  }
  {
    // Both lists have two entries and the merge goes index by index. Bob's online flag is 0
    // because his operator entry says false.
    TDcsAdpUserInfos infos = Zeroed<TDcsAdpUserInfos>();
    Put(infos.m_achConfE164, kConf);
    infos.m_dwCount = 2;
    infos.m_atUser[0] = User("1001", "Alice", 3, 1);
    infos.m_atUser[1] = User("1002", "Bob", 6, 0);
    add("DCS_MT_ADD_OPERATOR_NTF",
        conf + R"(,"userlist":[{"username":"Alice","userE164":"1001","mttype":3},{"username":"Bob","userE164":"1002","mttype":6}],)"
               R"("operlist":[{"userE164":"1001","mttype":3,"online":true},{"userE164":"1002","mttype":6,"online":false}])",
        29, Bytes(infos));
  }
  {
    // With no user list in the message there is no source for the name, so it stays empty while
    // the operator entry fills the rest.
    TDcsAdpUserInfos infos = Zeroed<TDcsAdpUserInfos>();
    Put(infos.m_achConfE164, kConf);
    infos.m_dwCount = 1;
    infos.m_atUser[0] = User("1002", "", 7, 1);
    add("DCS_MT_DEL_OPERATOR_NTF", conf + R"(,"operlist":[{"userE164":"1002","mttype":7,"online":true}])", 30,
        Bytes(infos));
  }
  add("DCS_MT_USER_APPLYOPER_NTF",
      conf + R"(,"confname":"Weekly review","user":{"username":"Hana","userE164":"1008","mttype":2,"online":true})", 31,
      Bytes(UserInfo(kConf, "Weekly review", User("1008", "Hana", 2))));
  add("DCS_MT_NEW_WHITEBOARD_NTF", conf + R"(,"whiteboard":)" + board, 32, Bytes(Board1(false, true, false)));
  {
    // The deletion of one board takes the tab id of the nested board and the number of the user
    // who deleted it.
    TDcsAdpDelWhiteBoardInfo info = Zeroed<TDcsAdpDelWhiteBoardInfo>();
    Put(info.m_achConfE164, kConf);
    Put(info.m_achTabId, "tab-1");
    Put(info.m_achFromE164, "1001");
    add("DCS_MT_DEL_WHITEBOARD_NTF", conf + R"(,"fromE164":"1001","whiteboard":{"wbindex":"tab-1"})", 33, Bytes(info));
  }
  {
    // The same message shape as for one board, but the tab id is expected to be empty although the
    // text has one.
    TDcsAdpDelWhiteBoardInfo info = Zeroed<TDcsAdpDelWhiteBoardInfo>();
    Put(info.m_achConfE164, kConf);
    Put(info.m_achFromE164, "1002");
    add("DCS_MT_DEL_ALLWHITEBOARD_NTF", conf + R"(,"fromE164":"1002","whiteboard":{"wbindex":"tab-1"})", 34,
        Bytes(info));
  }
  // This notice takes the page id and neither of the two image URLs; the current-board notice in
  // the next row adds the download URL.
  add("DCS_MT_SWITCH_NTF", conf + R"(,"whiteboard":)" + board, 35, Bytes(Board1(true, false, false)));
  add("DCS_MT_CURRENT_WHITEBOARD_NTF", conf + R"(,"whiteboard":)" + board, 46, Bytes(Board1(true, false, true)));
  // The address is the extra record, with the plain result before it as the main one.
  addExtra("DCS_MT_GET_CONFADDR_RSP",
           conf + R"(,"success":true,"confaddr":{"ip":"10.1.2.3","domain":"dcs.example.com","port":8443})", 36,
           Bytes(Result(1, 0, kConf)), Extra(Addr()));
  // The board sends both image URLs. The download answer takes the download one and the upload
  // answer after it the upload one.
  addExtra("DCS_MT_DOWNLOAD_IMAGE_RSP", conf + R"(,"success":true,"whiteboard":)" + board, 47,
           Bytes(Result(1, 0, kConf)), Extra(Image("http://files/down/1")));
  addExtra("DCS_MT_UPLOAD_IMAGE_RSP", conf + R"(,"success":true,"whiteboard":)" + board, 48,
           Bytes(Result(1, 0, kConf)), Extra(Image("http://files/up/1")));
  add("DCS_MT_DOWNLOADIMAGE_NTF", conf + R"(,"whiteboard":)" + board, 49, Bytes(Image("http://files/down/1")));
  // The upload notice has an empty URL although the message holds both; the download notice in the
  // row above has its URL.
  add("DCS_MT_UPLOADIMAGE_NTF", conf + R"(,"whiteboard":)" + board, 50, Bytes(Image("")));
  // The refusal takes the number and type of the user but neither the conference name nor the
  // user's name, which are both sent.
  add("DCS_MT_REJECT_OPER_NTF",
      conf + R"(,"confname":"Weekly review","user":{"username":"Ivan","userE164":"1009","mttype":5})", 37,
      Bytes(UserInfo(kConf, "", User("1009", "", 5))));
  add("DCS_MT_DROP_CONFCALL_NTF", R"("confE164":"0519999")", 38, TextBytes("0519999"));
  add("DCS_MT_JOIN_CASCADE_CONF_NTF", R"("confE164":"0518888")", 39, TextBytes("0518888"));
  add("DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF", R"("confE164":"0517777")", 40, TextBytes("0517777"));
  // The same list as in the answer of type 19, but here it is the main record and there is no
  // result before it.
  add("DCS_MT_DATA_SYNC_NTF", conf + R"(,"whiteboardlist":[)" + board + "," + kBoard2 + "]", 41, Bytes(*BoardList()));
  return rows;
}

TEST(ReadersTableTest, EveryServerMessageMakesItsOneResult) {
  const std::vector<TableRow> rows = Rows();
  // Types 0 to 41 give 42 rows and types 46 to 50 give five more. Types 42 to 45 have no row here.
  // A new message needs a row and a new count.
  ASSERT_EQ(rows.size(), 47u);
  ReaderCapture capture;
  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.msgtype);
    ASSERT_TRUE(readerstest::FeedServerText(row.text)) << row.text;
    // Taking the calls inside the loop empties the capture, so a late or doubled call is counted
    // against the row that made it.
    const std::vector<readerstest::ReaderCall> calls = capture.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, row.type);
    // Compares the size and all bytes with the expected record, so a member set by mistake fails
    // as well as one left out.
    EXPECT_TRUE(SameBytes(calls[0].record, row.record));
    EXPECT_EQ(calls[0].extraNull, row.extraNull);
    EXPECT_TRUE(SameBytes(calls[0].extra, row.extra));
  }
}

// The same texts as the conference session's data events reach the
// adapter's receive callback.
TEST(ReadersTableTest, EveryServerMessageThroughTheReceiveCallback) {
  const std::vector<TableRow> rows = Rows();
  ReaderCapture capture;
  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.msgtype);
    // The feed gives no return value to check here, so the count of one call below is what proves
    // that the text arrived.
    readerstest::FeedServerTextEvent(row.text);
    const std::vector<readerstest::ReaderCall> calls = capture.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, row.type);
    EXPECT_TRUE(SameBytes(calls[0].record, row.record));
    EXPECT_EQ(calls[0].extraNull, row.extraNull);
    EXPECT_TRUE(SameBytes(calls[0].extra, row.extra));
  }
}

// The answers that carry an extra record only on success carry none on a
// failure, with the error code.
TEST(ReadersTableTest, FailedAnswersCarryNoExtraRecord) {
  struct FailRow {
    const char* msgtype;
    uint32_t type;
    std::vector<uint8_t> record;
  };
  // The message has no top-level index, so the query of type 20 expects an empty tab id, while
  // types 16 and 22 take "tab-1" from the nested board. The page id 4 is expected for types 20 and
  // 22 and stays 0 for type 16.
  const std::vector<FailRow> rows = {
      {"DCS_MT_GET_USERLIST_RSP", 15, Bytes(Result(0, 25701, kConf))},
      {"DCS_MT_NEW_WHITEBOARD_RSP", 16, Bytes(BoardResult(0, 25701, kConf, "tab-1", 0))},
      {"DCS_MT_GET_ALLWHITEBOARD_RSP", 19, Bytes(Result(0, 25701, kConf))},
      {"DCS_MT_GET_WHITEBOARD_RSP", 20, Bytes(BoardResult(0, 25701, kConf, "", 4))},
      {"DCS_MT_SWITCH_RSP", 22, Bytes(BoardResult(0, 25701, kConf, "tab-1", 4))},
      {"DCS_MT_GET_CONFADDR_RSP", 36, Bytes(Result(0, 25701, kConf))},
  };
  ReaderCapture capture;
  for (const FailRow& row : rows) {
    SCOPED_TRACE(row.msgtype);
    // One text serves all rows: it holds users, boards, an address and a board, so the null extra
    // pointer follows from the failure and not from lack of data.
    ASSERT_TRUE(readerstest::FeedServerText(Msg(
        row.msgtype,
        std::string(R"("confE164":"0512345","success":false,"error_code":25701,"userlist":[{"userE164":"1"}],)") +
            R"("whiteboardlist":[)" + kBoard + R"(],"confaddr":{"ip":"10.1.2.3"},"whiteboard":)" + kBoard)));
    const std::vector<readerstest::ReaderCall> calls = capture.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, row.type);
    EXPECT_TRUE(SameBytes(calls[0].record, row.record));
    EXPECT_TRUE(calls[0].extraNull);
    EXPECT_TRUE(calls[0].extra.empty());
  }
}

// A failed image answer still carries the image record, without its URL.
TEST(ReadersTableTest, FailedImageAnswersCarryTheImageWithoutItsUrl) {
  ReaderCapture capture;
  // Both answers get the same text with both URLs in it, so the empty URL expected below is a
  // result of the failure flag.
  for (const char* msgtype : {"DCS_MT_DOWNLOAD_IMAGE_RSP", "DCS_MT_UPLOAD_IMAGE_RSP"}) {
    SCOPED_TRACE(msgtype);
    ASSERT_TRUE(readerstest::FeedServerText(
        Msg(msgtype, std::string(R"("confE164":"0512345","success":false,"error_code":25650,"whiteboard":)") + kBoard)));
    const std::vector<readerstest::ReaderCall> calls = capture.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(SameBytes(calls[0].record, Bytes(Result(0, 25650, kConf))));
    // The opposite of the test above: here the extra pointer must be set, because the record still
    // names the conference, tab, page and entity.
    EXPECT_FALSE(calls[0].extraNull);
    EXPECT_TRUE(SameBytes(calls[0].extra, Bytes(Image(""))));
  }
}

}  // namespace readers_table_test
