// The server's messages at their edges: codes converted, lists clipped,
// texts cut, unknown, missing and mistyped members, the dispatcher's and the
// readers' log lines, the account token.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "entity_records.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "readers_capture.h"
#include "structdcs.pb.h"

namespace readers_edge_test {

using readerstest::As;
using readerstest::Bytes;
using readerstest::Msg;
using readerstest::Put;
using readerstest::ReaderCall;
using readerstest::ReaderCapture;
using readerstest::SameBytes;
using readerstest::Zeroed;

// The one call a text makes.
ReaderCall FeedOne(ReaderCapture& capture, const std::string& text) {
  // A function that returns a value cannot use the ASSERT macros, so a text that does not parse is
  // reported here and the test goes on.
  EXPECT_TRUE(readerstest::FeedServerText(text)) << text;
  // Take does not wait, so the call has to be made before FeedServerText returns. It also empties
  // the capture, so the next FeedOne counts only its own calls.
  std::vector<ReaderCall> calls = capture.Take();
  EXPECT_EQ(calls.size(), 1u) << text;
  // With no call the caller gets type 0 and empty bytes, and its comparisons run on those instead
  // of indexing an empty vector.
  return calls.empty() ? ReaderCall{} : calls[0];
}

// Builds one list member under the name `key`. Entry i has the name "user i" and the number 2000 +
// i, so Users(40, ...) ends with "user 39" and "2039". The fixed values (mttype 2, online, no
// operator) are repeated in the records the tests expect; change both together.
std::string Users(int count, const char* key) {
  std::string list = std::string("\"") + key + "\":[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ",";
    list += R"({"username":"user )" + std::to_string(i) + R"(","userE164":")" + std::to_string(2000 + i) +
            R"(","mttype":2,"online":true,"isoper":false,"isconfadmin":false})";
  }
  return list + "]";
}

// Page numbers start at 1, so even board 0 differs from a zeroed entry: Boards(70) runs from
// "board 0" with page 1 to "board 69" with page 70.
std::string Boards(int count) {
  std::string list = R"("whiteboardlist":[)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ",";
    list += R"({"wbname":"board )" + std::to_string(i) + R"(","wbindex":"tab-)" + std::to_string(i) +
            R"(","wbpagenum":)" + std::to_string(i + 1) + "}";
  }
  return list + "]";
}

TEST(ReadersEdgeTest, AFailedJoinCarriesTheNumberAndTheErrorButNoName) {
  ReaderCapture capture;
  const ReaderCall call = FeedOne(
      capture, Msg("DCS_MT_JOIN_CONF_RSP",
                   R"("success":false,"error_code":25,"confE164":"0512345","confname":"Weekly review","isoper":true)"));
  // The name and the operator flag stay zero here although the text carries both. The mode stays 0
  // as well, while a successful answer without a mode gives 1.
  TDcsAdpJoinConfResult want = Zeroed<TDcsAdpJoinConfResult>();
  // Put copies no terminating NUL; the zeroed record supplies it.
  Put(want.m_achConfE164, "0512345");
  want.m_dwErrorCode = 25;
  EXPECT_EQ(call.type, 5u);
  EXPECT_TRUE(SameBytes(call.record, Bytes(want)));
  EXPECT_TRUE(call.extraNull);
}

TEST(ReadersEdgeTest, ConferenceModeAndTypeAreConverted) {
  struct Row {
    const char* members;
    uint32_t mode;
    uint32_t type;
  };
  // In these rows only a wire mode that reads as the number 1 gives mode 0, and all else gives 1.
  // The type goes the other way: only what reads as 1 gives 1. So "confmode":2 gives 1 and
  // "conftype":2 gives 0.
  const Row rows[] = {
      {R"("confmode":2,"conftype":1)", 1, 1},  {R"("confmode":1,"conftype":2)", 0, 0},
      {R"("conftype":0)", 1, 0},                // no mode: 1
      {R"("confmode":0)", 1, 0},                // no type: 0
      {R"("confmode":"1","conftype":"1")", 1, 0},  // texts do not convert
      {R"("confmode":true,"conftype":true)", 0, 1},  // flags convert to 1
  };
  ReaderCapture capture;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.members);
    // One notice and three answers have to convert alike. The answers need "success" true for
    // this, since a failed join leaves the mode at 0 whatever the text says.
    for (const char* msgtype : {"DCS_MT_UPDATE_CONFINFO_NTF", "DCS_MT_JOIN_CONF_RSP", "DCS_MT_CREATE_CONF_RSP",
                                "DCS_MT_SET_CONFINFO_RSP"}) {
      SCOPED_TRACE(msgtype);
      const ReaderCall call = FeedOne(capture, Msg(msgtype, std::string(R"("success":true,)") + row.members));
      uint32_t mode = 0;
      uint32_t type = 0;
      // Each message has its own record type, so the call's type picks the struct to read. As
      // gives a zeroed record when the size does not match, which would look like mode 0 and type
      // 0.
      if (call.type == 28) {
        mode = As<TDcsAdpConfInfo>(call.record).m_dwConfMode;
        type = As<TDcsAdpConfInfo>(call.record).m_dwConfType;
      } else if (call.type == 5) {
        mode = As<TDcsAdpJoinConfResult>(call.record).m_dwConfMode;
        type = As<TDcsAdpJoinConfResult>(call.record).m_dwConfType;
      } else if (call.type == 3) {
        mode = As<TDcsAdpCreateConfResult>(call.record).m_dwConfMode;
        type = As<TDcsAdpCreateConfResult>(call.record).m_dwConfType;
      } else {
        // Fatal, so that a call of some other type is not read as this record.
        ASSERT_EQ(call.type, 10u);
        mode = As<TDcsAdpSetConfInfoResult>(call.record).m_dwConfMode;
        type = As<TDcsAdpSetConfInfoResult>(call.record).m_dwConfType;
      }
      EXPECT_EQ(mode, row.mode);
      EXPECT_EQ(type, row.type);
    }
  }
}

TEST(ReadersEdgeTest, OnlyTheTerminalTypesOneToEightAreKept) {
  struct Row {
    const char* mttype;
    uint32_t want;
  };
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a valid type, so the expected 0
  // shows that the range is tested on the whole number. The quoted 3 shows that a text is not
  // converted, even when its digits are in range.
  const Row rows[] = {{"9", 0}, {"0", 0}, {"1", 1}, {"8", 8}, {"-1", 0}, {"\"3\"", 0}, {"4294967297", 0}, {"255", 0}};
  ReaderCapture capture;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mttype);
    const std::string user = std::string(R"({"userE164":"1003","mttype":)") + row.mttype + "}";
    // The same user goes through three readers: a single user object here, then an operator list,
    // then a member list. Each has to apply the range by itself.
    EXPECT_EQ(As<TDcsAdpUserInfo>(FeedOne(capture, Msg("DCS_MT_USERJOIN_CONF_NTF", R"("user":)" + user)).record)
                  .m_tUser.m_emMtType,
              row.want);
    EXPECT_EQ(As<TDcsAdpUserInfos>(
                  FeedOne(capture, Msg("DCS_MT_ADD_OPERATOR_NTF", R"("operlist":[)" + user + "]")).record)
                  .m_atUser[0]
                  .m_emMtType,
              row.want);
    // "success" is needed here, because the list comes in the extra record and an answer without
    // success has none.
    const ReaderCall list =
        FeedOne(capture, Msg("DCS_MT_GET_USERLIST_RSP", R"("success":true,"userlist":[)" + user + "]"));
    EXPECT_EQ(As<TDcsAdpGetUserList>(list.extra).m_atUser[0].m_emMtType, row.want);
  }
}

TEST(ReadersEdgeTest, AMemberListOfFortyUsersKeepsTheFirstThirtyThree) {
  ReaderCapture capture;
  const ReaderCall call =
      FeedOne(capture, Msg("DCS_MT_GET_USERLIST_RSP", R"("success":true,"confE164":"0512345",)" + Users(40, "userlist")));
  // Fatal, since without the extra record there is nothing to compare below.
  ASSERT_FALSE(call.extraNull);
  auto want = std::make_unique<TDcsAdpGetUserList>(Zeroed<TDcsAdpGetUserList>());
  // The count is clipped along with the entries: 33, not the 40 that were sent. The last entry
  // kept is index 32, "user 32" with the number 2032.
  want->m_dwCount = 33;
  for (int i = 0; i < 33; ++i) {
    TDcsAdpConfUserInfo& user = want->m_atUser[i];
    Put(user.m_achE164, std::to_string(2000 + i).c_str());
    Put(user.m_achName, ("user " + std::to_string(i)).c_str());
    user.m_emMtType = 2;
    // The operator flag is false in the text and so stays zero, as does what the entries do not
    // carry.
    user.m_bOnline = 1;
  }
  // Compares the whole record, so unused bytes and padding have to be zero too.
  EXPECT_TRUE(SameBytes(call.extra, Bytes(*want)));
}

TEST(ReadersEdgeTest, UserAndOperatorListsOverThirtyThreeAreClipped) {
  ReaderCapture capture;
  for (const char* msgtype :
       {"DCS_MT_ADDUSER_FAIL_NTF", "DCS_MT_DELUSER_FAIL_NTF", "DCS_MT_ADD_OPERATOR_NTF", "DCS_MT_DEL_OPERATOR_NTF"}) {
    SCOPED_TRACE(msgtype);
    // Both lists are longer than the record. Entry i has the same name and number in either list,
    // so the checks hold whichever of the two filled the slot.
    const ReaderCall both =
        FeedOne(capture, Msg(msgtype, Users(40, "userlist") + "," + Users(50, "operlist")));
    const TDcsAdpUserInfos infos = As<TDcsAdpUserInfos>(both.record);
    EXPECT_EQ(infos.m_dwCount, 33u);
    // Index 32 is the last of the 33 slots, and its number is 2000 + 32.
    EXPECT_STREQ(infos.m_atUser[32].m_achE164, "2032");
    EXPECT_STREQ(infos.m_atUser[32].m_achName, "user 32");
    // A long user list fills past a short operator list; the count is the
    // operator list's.
    const TDcsAdpUserInfos few =
        As<TDcsAdpUserInfos>(FeedOne(capture, Msg(msgtype, Users(40, "userlist") + "," + Users(2, "operlist"))).record);
    // Slots past the count can hold data, as slot 32 does here with a count of 2. The end of the
    // list is told by the count, not by the first empty slot.
    EXPECT_EQ(few.m_dwCount, 2u);
    EXPECT_STREQ(few.m_atUser[32].m_achName, "user 32");
  }
}

TEST(ReadersEdgeTest, AnOperatorNoticeWithOnlyAnOperatorListHasNoNames) {
  ReaderCapture capture;
  const ReaderCall call = FeedOne(
      capture, Msg("DCS_MT_ADD_OPERATOR_NTF", R"("confE164":"0512345","operlist":[)"
                                              R"({"userE164":"1001","mttype":3,"online":true},)"
                                              R"({"userE164":"1002","mttype":5,"online":false}])"));
  // The entries carry no "username" and there is no user list beside them, so both names stay zero
  // while numbers, types and online flags are filled in.
  TDcsAdpUserInfos want = Zeroed<TDcsAdpUserInfos>();
  Put(want.m_achConfE164, "0512345");
  want.m_dwCount = 2;
  Put(want.m_atUser[0].m_achE164, "1001");
  want.m_atUser[0].m_emMtType = 3;
  want.m_atUser[0].m_bOnline = 1;
  Put(want.m_atUser[1].m_achE164, "1002");
  // The second user is offline, so its online flag keeps the zero.
  want.m_atUser[1].m_emMtType = 5;
  EXPECT_EQ(call.type, 29u);
  EXPECT_TRUE(SameBytes(call.record, Bytes(want)));
}

TEST(ReadersEdgeTest, AConferenceNumberOfSeventyCharactersKeepsSixtyFour) {
  const std::string e164(70, '7');
  const std::string cut(64, '7');
  ReaderCapture capture;
  const ReaderCall quit =
      FeedOne(capture, Msg("DCS_MT_QUIT_CONF_RSP", R"("success":true,"confE164":")" + e164 + "\""));
  // The comparison runs up to the first NUL, so it also fails if the reader cuts at 64 characters
  // without ending the text there.
  EXPECT_STREQ(As<TDcsAdpResult>(quit.record).m_achConfE164, cut.c_str());
  for (const char* msgtype : {"DCS_MT_RELEASE_CONF_NTF", "DCS_MT_DROP_CONFCALL_NTF", "DCS_MT_JOIN_CASCADE_CONF_NTF",
                              "DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF"}) {
    SCOPED_TRACE(msgtype);
    const ReaderCall text = FeedOne(capture, Msg(msgtype, R"("confE164":")" + e164 + "\""));
    // These four notices hand on no struct: the record is the number's characters alone. A
    // terminating NUL would make it 65 bytes and unequal to the cut.
    EXPECT_EQ(std::string(text.record.begin(), text.record.end()), cut);
  }
  // A user's number is cut to its 13 characters.
  const ReaderCall join =
      FeedOne(capture, Msg("DCS_MT_USERJOIN_CONF_NTF", R"("user":{"userE164":")" + e164 + "\"}"));
  EXPECT_STREQ(As<TDcsAdpUserInfo>(join.record).m_tUser.m_achE164, std::string(13, '7').c_str());
}

TEST(ReadersEdgeTest, MoreThanSixtyFiveBoardsKeepTheFirstSixtyFive) {
  ReaderCapture capture;
  // The answer and the sync notice carry the same board struct, the answer as its extra record and
  // the notice as its main record, so one expected record serves both.
  const ReaderCall all =
      FeedOne(capture, Msg("DCS_MT_GET_ALLWHITEBOARD_RSP", R"("success":true,"confE164":"0512345",)" + Boards(70)));
  const ReaderCall sync = FeedOne(capture, Msg("DCS_MT_DATA_SYNC_NTF", R"("confE164":"0512345",)" + Boards(70)));
  auto want = std::make_unique<TDcsAdpGetAllBoard>(Zeroed<TDcsAdpGetAllBoard>());
  Put(want->m_achConfE164, "0512345");
  // Clipped from the 70 sent. The last board kept is index 64: "board 64", "tab-64", page 65.
  want->m_dwCount = 65;
  for (int i = 0; i < 65; ++i) {
    Put(want->m_atBoard[i].m_achWbName, ("board " + std::to_string(i)).c_str());
    Put(want->m_atBoard[i].m_achTabId, ("tab-" + std::to_string(i)).c_str());
    want->m_atBoard[i].m_dwPageNum = i + 1;
  }
  EXPECT_TRUE(SameBytes(all.extra, Bytes(*want)));
  EXPECT_EQ(sync.type, 41u);
  EXPECT_TRUE(SameBytes(sync.record, Bytes(*want)));
  EXPECT_TRUE(sync.extraNull);
}

// Each message with nothing but its msgtype: its one call, every field at
// its default.
TEST(ReadersEdgeTest, MissingMembersGiveTheDefaults) {
  struct Row {
    const char* msgtype;
    uint32_t type;
    // Empty for types 25, 38, 39 and 40, which hand on only the characters of a conference number;
    // here there are none.
    std::vector<uint8_t> record;
    // Needed beside `extra`, because a null extra record and one of length zero have the same
    // empty bytes.
    bool extraNull;
    std::vector<uint8_t> extra;
  };
  const auto result = Bytes(Zeroed<TDcsAdpResult>());
  const auto boardResult = Bytes(Zeroed<TDcsAdpBoardResult>());
  const auto board = Bytes(Zeroed<TDcsAdpBoardInfo>());
  const auto userInfo = Bytes(Zeroed<TDcsAdpUserInfo>());
  const auto userInfos = Bytes(Zeroed<TDcsAdpUserInfos>());
  const auto image = Bytes(Zeroed<TDcsAdpImageUrl>());
  const auto delBoard = Bytes(Zeroed<TDcsAdpDelWhiteBoardInfo>());
  // Built on the heap and left at zero: a sync notice without a list still hands on a full record,
  // with count 0.
  auto boards = std::make_unique<TDcsAdpGetAllBoard>(Zeroed<TDcsAdpGetAllBoard>());
  TDcsAdpConfInfo confInfo = Zeroed<TDcsAdpConfInfo>();
  confInfo.m_dwConfMode = 1;  // any mode but 1
  // The array's full size counts: Bytes takes all 257 bytes, so the registration answer's extra
  // record has to be that long however short the token is.
  char token[257] = {};
  Put(token, "earlier-token");
  // The adapter keeps this token between messages. A registration answer without "success" counts
  // as refused and passes the stored token along, so a known one has to be in place before the
  // first row is fed.
  DcsAdp::SetAccountToken("earlier-token");
  // Three create, join and set-info answers expect mode 0 while the conference notice expects 1:
  // without "success" the answers count as failed and their mode is not filled in.
  const std::vector<Row> rows = {
      {"DCS_MT_USER_REGIST_RSP", 0, result, false, Bytes(token)},
      {"DCS_MT_USER_UPDATEREG_RSP", 1, result, true, {}},
      {"DCS_MT_USER_UNREG_RSP", 2, result, true, {}},
      {"DCS_MT_CREATE_CONF_RSP", 3, Bytes(Zeroed<TDcsAdpCreateConfResult>()), true, {}},
      {"DCS_MT_INVITE_CONF_CMD", 4, Bytes(Zeroed<TDcsAdpInviteUsr>()), true, {}},
      {"DCS_MT_JOIN_CONF_RSP", 5, Bytes(Zeroed<TDcsAdpJoinConfResult>()), true, {}},
      {"DCS_MT_QUIT_CONF_RSP", 6, result, true, {}},
      {"DCS_MT_RELEASE_CONF_RSP", 7, result, true, {}},
      {"DCS_MT_ADD_USER_RSP", 8, result, true, {}},
      {"DCS_MT_DEL_USER_RSP", 9, result, true, {}},
      {"DCS_MT_SET_CONFINFO_RSP", 10, Bytes(Zeroed<TDcsAdpSetConfInfoResult>()), true, {}},
      {"DCS_MT_ADD_OPERATOR_RSP", 11, result, true, {}},
      {"DCS_MT_DEL_OPERATOR_RSP", 12, result, true, {}},
      {"DCS_MT_APPLY_OPER_RSP", 13, result, true, {}},
      {"DCS_MT_CANCEL_OPER_RSP", 14, result, true, {}},
      {"DCS_MT_GET_USERLIST_RSP", 15, result, true, {}},
      {"DCS_MT_NEW_WHITEBOARD_RSP", 16, boardResult, true, {}},
      {"DCS_MT_DEL_WHITEBOARD_RSP", 17, boardResult, true, {}},
      {"DCS_MT_DEL_ALLWHITEBOARD_RSP", 18, boardResult, true, {}},
      {"DCS_MT_GET_ALLWHITEBOARD_RSP", 19, result, true, {}},
      {"DCS_MT_GET_WHITEBOARD_RSP", 20, boardResult, true, {}},
      {"DCS_MT_GET_CURWHITEBOARD_RSP", 21, boardResult, true, {}},
      {"DCS_MT_SWITCH_RSP", 22, boardResult, true, {}},
      {"DCS_MT_USERJOIN_CONF_NTF", 23, userInfo, true, {}},
      {"DCS_MT_USERQUIT_CONF_NTF", 24, userInfo, true, {}},
      {"DCS_MT_RELEASE_CONF_NTF", 25, {}, true, {}},
      {"DCS_MT_ADDUSER_FAIL_NTF", 26, userInfos, true, {}},
      {"DCS_MT_DELUSER_FAIL_NTF", 27, userInfos, true, {}},
      {"DCS_MT_UPDATE_CONFINFO_NTF", 28, Bytes(confInfo), true, {}},
      {"DCS_MT_ADD_OPERATOR_NTF", 29, userInfos, true, {}},
      {"DCS_MT_DEL_OPERATOR_NTF", 30, userInfos, true, {}},
      {"DCS_MT_USER_APPLYOPER_NTF", 31, userInfo, true, {}},
      {"DCS_MT_NEW_WHITEBOARD_NTF", 32, board, true, {}},
      {"DCS_MT_DEL_WHITEBOARD_NTF", 33, delBoard, true, {}},
      {"DCS_MT_DEL_ALLWHITEBOARD_NTF", 34, delBoard, true, {}},
      {"DCS_MT_SWITCH_NTF", 35, board, true, {}},
      {"DCS_MT_CURRENT_WHITEBOARD_NTF", 46, board, true, {}},
      {"DCS_MT_GET_CONFADDR_RSP", 36, result, true, {}},
      {"DCS_MT_DOWNLOAD_IMAGE_RSP", 47, result, false, image},
      {"DCS_MT_UPLOAD_IMAGE_RSP", 48, result, false, image},
      {"DCS_MT_DOWNLOADIMAGE_NTF", 49, image, true, {}},
      {"DCS_MT_UPLOADIMAGE_NTF", 50, image, true, {}},
      {"DCS_MT_REJECT_OPER_NTF", 37, userInfo, true, {}},
      {"DCS_MT_DROP_CONFCALL_NTF", 38, {}, true, {}},
      {"DCS_MT_JOIN_CASCADE_CONF_NTF", 39, {}, true, {}},
      {"DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF", 40, {}, true, {}},
      {"DCS_MT_DATA_SYNC_NTF", 41, Bytes(*boards), true, {}},
  };
  // Guards against a row lost or added unnoticed; adding a message means changing this number too.
  ASSERT_EQ(rows.size(), 47u);
  ReaderCapture capture;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.msgtype);
    // With no members Msg adds no comma, so the text is a valid object with the msgtype alone.
    const ReaderCall call = FeedOne(capture, Msg(row.msgtype, ""));
    EXPECT_EQ(call.type, row.type);
    EXPECT_TRUE(SameBytes(call.record, row.record));
    EXPECT_EQ(call.extraNull, row.extraNull);
    EXPECT_TRUE(SameBytes(call.extra, row.extra));
  }
  // The registration row must neither replace nor clear the stored token.
  EXPECT_EQ(DcsAdp::GetAccountToken(), "earlier-token");
}

TEST(ReadersEdgeTest, MistypedMembersGiveTheDefaults) {
  ReaderCapture capture;
  {
    // A number converts to its text; an array is no text, a text no number,
    // an array no object.
    const ReaderCall call = FeedOne(
        capture, Msg("DCS_MT_CREATE_CONF_RSP", R"("success":1,"confE164":123,"confname":["x"],"confmode":"1",)"
                                               R"("conftype":"1","confaddr":[1,2],"error_code":"x")"));
    // What stays zero is part of the check: the name came as an array, the address as an array and
    // the error code as a text that is no number.
    TDcsAdpCreateConfResult want = Zeroed<TDcsAdpCreateConfResult>();
    Put(want.m_achConfE164, "123");
    want.m_bSuccess = 1;
    // This is the default for an unusable mode, not the text "1" converted: a mode read as the
    // number 1 would give 0. The type, also sent as "1", stays at its own default 0.
    want.m_dwConfMode = 1;
    EXPECT_TRUE(SameBytes(call.record, Bytes(want)));
  }
  {
    // "success" as a text is no flag.
    const ReaderCall call = FeedOne(capture, Msg("DCS_MT_QUIT_CONF_RSP", R"("success":"true","error_code":25)"));
    // The flag stays 0, but the error code beside it is still read: one mistyped member does not
    // spoil the others.
    EXPECT_TRUE(SameBytes(call.record, Bytes([] {
      TDcsAdpResult r = Zeroed<TDcsAdpResult>();
      r.m_dwErrorCode = 25;
      return r;
    }())));
  }
  {
    // A user list that is an object: no users; entries that are not
    // objects count but stay empty.
    const ReaderCall object =
        FeedOne(capture, Msg("DCS_MT_GET_USERLIST_RSP", R"("success":true,"userlist":{"userE164":"1001"})"));
    // A missing extra record would fail here on its size, so the answer has to hand on a full list
    // record with count 0.
    EXPECT_TRUE(SameBytes(object.extra, Bytes(Zeroed<TDcsAdpGetUserList>())));
    const ReaderCall mixed = FeedOne(
        capture, Msg("DCS_MT_GET_USERLIST_RSP",
                     R"("success":true,"userlist":[1,"x",null,)"
                     R"({"userE164":["a"],"username":{"x":1},"mttype":"3","online":"yes","isoper":2}])"));
    TDcsAdpGetUserList want = Zeroed<TDcsAdpGetUserList>();
    // The number, the text, the null and the object each take a slot, so the one real object lands
    // at index 3 and the slots before it stay zero.
    want.m_dwCount = 4;
    // The other members of this entry convert to nothing: the number is an array, the name an
    // object, and the type and the online flag are texts.
    want.m_atUser[3].m_bIsOper = 1;  // a number converts to a flag
    EXPECT_TRUE(SameBytes(mixed.extra, Bytes(want)));
  }
  {
    // The board readers that test the kind take nothing of another kind;
    // the others convert what converts.
    const std::string wb =
        R"("whiteboard":{"wbname":5,"wbindex":7,"wbmode":"2","wbpageid":"4","wbwidth":true,"wbheight":-1,)"
        R"("elementurl":[],"wbcreator":{}})";
    // The same whiteboard goes through three messages. Here even the width, sent as true, is not
    // taken, though the new-board notice below reads it as 1.
    const ReaderCall checked = FeedOne(capture, Msg("DCS_MT_CURRENT_WHITEBOARD_NTF", wb));
    EXPECT_TRUE(SameBytes(checked.record, Bytes(Zeroed<TDcsAdpBoardInfo>())));
    const ReaderCall answer = FeedOne(capture, Msg("DCS_MT_GET_WHITEBOARD_RSP", R"("success":true,)" + wb));
    EXPECT_TRUE(SameBytes(answer.record, Bytes([] {
      TDcsAdpBoardResult r = Zeroed<TDcsAdpBoardResult>();
      r.m_bSuccess = 1;
      return r;
    }())));
    // The extra record is there because the answer succeeded, with nothing in it because no member
    // had the right kind.
    EXPECT_TRUE(SameBytes(answer.extra, Bytes(Zeroed<TDcsAdpBoardInfo>())));
    // This reader converts: 5 and 7 become texts and true becomes 1. The quoted mode and page stay
    // 0, and so does the height, since -1 has no unsigned value.
    const ReaderCall converted = FeedOne(capture, Msg("DCS_MT_NEW_WHITEBOARD_NTF", wb));
    TDcsAdpBoardInfo want = Zeroed<TDcsAdpBoardInfo>();
    Put(want.m_achWbName, "5");
    Put(want.m_achTabId, "7");
    want.m_dwWidth = 1;
    EXPECT_TRUE(SameBytes(converted.record, Bytes(want)));
    // Entries of a board list have their kinds tested as well: the numeric name and the quoted
    // page number are dropped, but the entry still counts and keeps its tab id.
    const ReaderCall list = FeedOne(
        capture, Msg("DCS_MT_DATA_SYNC_NTF", R"("whiteboardlist":[{"wbname":5,"wbindex":"tab-1","wbpagenum":"3"}])"));
    auto boards = std::make_unique<TDcsAdpGetAllBoard>(Zeroed<TDcsAdpGetAllBoard>());
    boards->m_dwCount = 1;
    Put(boards->m_atBoard[0].m_achTabId, "tab-1");
    EXPECT_TRUE(SameBytes(list.record, Bytes(*boards)));
  }
  {
    // Objects that are not: a whiteboard array, a user text, a list object.
    EXPECT_TRUE(SameBytes(
        FeedOne(capture, Msg("DCS_MT_SWITCH_NTF", R"("whiteboard":[{"wbname":"x"}])")).record,
        Bytes(Zeroed<TDcsAdpBoardInfo>())));
    // A text where the user object should be gives the same record as no user at all.
    EXPECT_TRUE(SameBytes(FeedOne(capture, Msg("DCS_MT_USERQUIT_CONF_NTF", R"("user":"1001")")).record,
                          Bytes(Zeroed<TDcsAdpUserInfo>())));
    // Left at zero: an object in place of the list gives no boards, even though it looks like a
    // single board.
    auto boards = std::make_unique<TDcsAdpGetAllBoard>(Zeroed<TDcsAdpGetAllBoard>());
    EXPECT_TRUE(SameBytes(
        FeedOne(capture, Msg("DCS_MT_DATA_SYNC_NTF", R"("whiteboardlist":{"wbname":"x"})")).record, Bytes(*boards)));
    EXPECT_TRUE(SameBytes(FeedOne(capture, Msg("DCS_MT_DOWNLOADIMAGE_NTF", R"("whiteboard":"tab-1")")).record,
                          Bytes(Zeroed<TDcsAdpImageUrl>())));
  }
}

TEST(ReadersEdgeTest, ARegistrationStoresTheTokenOnlyOnSuccessAndNeverLogsIt) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_token.log", {{"MDL_MTDCS", "MtDcs"}});
  ReaderCapture capture;
  // The stored token outlives a single test, and one left from before would show up in the refused
  // answer below.
  DcsAdp::SetAccountToken("");
  // The refused answer offers a token of its own, which must be neither stored nor passed on.
  const ReaderCall failed = FeedOne(
      capture, Msg("DCS_MT_USER_REGIST_RSP", R"("success":false,"error_code":25553,"account_token":"tok-refused")"));
  TDcsAdpResult refused = Zeroed<TDcsAdpResult>();
  refused.m_dwErrorCode = 25553;
  EXPECT_TRUE(SameBytes(failed.record, Bytes(refused)));
  char empty[257] = {};
  // The extra record is handed on even with no token to carry: 257 zero bytes, not null.
  EXPECT_TRUE(SameBytes(failed.extra, Bytes(empty)));
  EXPECT_EQ(DcsAdp::GetAccountToken(), "");

  // "tok-" and 296 letters make 300 characters, 44 more than are kept.
  const std::string longToken = "tok-" + std::string(296, 'k');  // 300 characters
  const ReaderCall ok =
      FeedOne(capture, Msg("DCS_MT_USER_REGIST_RSP", R"("success":true,"account_token":")" + longToken + "\""));
  char want[257] = {};
  // 256 characters are kept, and the last of the 257 bytes stays zero as the terminator. The
  // stored token is cut at the same place.
  std::memcpy(want, longToken.data(), 256);
  EXPECT_TRUE(SameBytes(ok.extra, Bytes(want)));
  EXPECT_EQ(DcsAdp::GetAccountToken(), longToken.substr(0, 256));

  // A later refusal passes the stored token along, unchanged.
  const ReaderCall again = FeedOne(capture, Msg("DCS_MT_USER_REGIST_RSP", R"("success":false,"error_code":25552)"));
  EXPECT_TRUE(SameBytes(again.extra, Bytes(want)));
  log.Stop();
  // Shows that the messages did reach this log; without it the search for the token below would
  // also pass on an empty log.
  EXPECT_NE(log.Text().find("[MtDcsCallBackMsgHandle] strEventId = DCS_MT_USER_REGIST_RSP"), std::string::npos);
  // Both tokens sent in this test begin with "tok-", so one search covers the refused and the
  // accepted one, whole or cut.
  EXPECT_EQ(log.Text().find("tok-"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

TEST(ReadersEdgeTest, AnUnknownMsgtypeGivesOnlyTheLogLine) {
  // 100 characters, with the change from A to B exactly at the 64-character cut.
  const std::string longType = std::string(64, 'A') + std::string(36, 'B');
  // Near misses of known names: lower case, a trailing space, a missing ending, and a request's
  // name. They show that the dispatcher wants an exact match.
  const std::vector<std::string> types = {"DCS_MT_NO_SUCH_NTF",      "dcs_mt_user_regist_rsp", "DCS_MT_USER_REGIST_RSP ",
                                          "DCS_MT_USER_REGIST",      "MT_DCS_JOIN_CONF_REQ",   longType};
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_unknown.log", {{"MDL_MTDCS", "MtDcs"}});
  ReaderCapture capture;
  for (const std::string& type : types) {
    ASSERT_TRUE(readerstest::FeedServerText(Msg(type, R"("success":true,"confE164":"0512345")")));
  }
  // No msgtype at all reaches the dispatcher as the empty type.
  ASSERT_TRUE(readerstest::FeedServerText(R"({"success":true})"));
  // Taken once after all the texts, so a call made for any one of them fails here.
  EXPECT_TRUE(capture.Take().empty());
  log.Stop();
  const std::string text = log.Text();
  // The bound leaves out the last entry, the long type, which is logged cut and checked below. The
  // line end in the search keeps a short name from being found inside a longer one.
  for (size_t i = 0; i + 1 < types.size(); ++i) {
    EXPECT_NE(text.find("[MtDcsCallBackMsgHandle] strEventId = " + types[i] + "\n"), std::string::npos) << types[i];
  }
  // A msgtype is logged with its first 64 characters.
  EXPECT_NE(text.find("[MtDcsCallBackMsgHandle] strEventId = " + std::string(64, 'A') + "\n"), std::string::npos)
      << text;
  // A single character past the cut would put an A next to a B.
  EXPECT_EQ(text.find("AB"), std::string::npos) << text;
  // The line end follows right after the equals sign and space, so nothing is logged in place of
  // the missing type.
  EXPECT_NE(text.find("[MtDcsCallBackMsgHandle] strEventId = \n"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST(ReadersEdgeTest, TheReadersLogTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_lines.log", {{"MDL_MTDCS", "MtDcs"}});
  ReaderCapture capture;
  // The returned call is not needed, but FeedOne still checks that the text made exactly one.
  FeedOne(capture, Msg("DCS_MT_CREATE_CONF_RSP", R"("success":true,"confE164":"0512345")"));
  FeedOne(capture, Msg("DCS_MT_INVITE_CONF_CMD",
                       R"("confE164":"0512345","confaddr":{"ip":"10.1.2.3","domain":"dcs.example.com","port":8443})"));
  FeedOne(capture,
          Msg("DCS_MT_DEL_WHITEBOARD_NTF", R"("confE164":"0512345","fromE164":"1001","whiteboard":{"wbindex":"tab-1"})"));
  FeedOne(capture, Msg("DCS_MT_UPLOAD_IMAGE_RSP", R"("success":true,"whiteboard":{"uploadurl":"http://files/up/1"})"));
  log.Stop();
  const std::string text = log.Text();
  // The pieces are matched to the character, line ends included. Some lines have a space before
  // the line end and some have none, so a change of spacing in a log line fails here.
  for (const char* line : {
           "[OnDCSAdpCreateConfRsp] Success = 1\n",
           "[OnDCSAdpCreateConfRsp] ConfE164 = 0512345\n",
           "[OnDCSAdpInviteConfCmd] ConfE164 = 0512345 \n",
           "[OnDCSAdpInviteConfCmd] Ip = 10.1.2.3\n",
           "[OnDCSAdpInviteConfCmd] Domain = dcs.example.com\n",
           "[OnDCSAdpInviteConfCmd] Port = 8443\n",
           "[OnDCSAdpDelWhiteBoardNtf], ConfE164 = 0512345 \n",
           "[OnDCSAdpDelWhiteBoardNtf], WbIndex = tab-1 \n",
           "[OnDCSAdpDelWhiteBoardNtf], FromE164 = 1001\n",
           "[OnDCSAdpUploadImageRsp] tImageUrl.m_achPicUrl = http://files/up/1\n",
       }) {
    // Each line has only to be there; neither the order nor the number of times is checked.
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// A drawn entity goes to its own reader, never to the result callback: the
// notice is posted as Ev_MT_DCS_Oper_Ntf, the answer as Ev_MT_DCS_Oper_Rsp.
TEST(ReadersEdgeTest, DrawnEntitiesMakeNoResultCall) {
  mtbustest::BusHarness bus;
  mtbustest::FakePeer peer = bus.Fake("mtservice");
  // Subscribed to both events, so that an event of the wrong one of the two is seen as well. The
  // bus is then run until idle before any text is fed.
  peer.Subscribe({ev::Ev_MT_DCS_Oper_Ntf, ev::Ev_MT_DCS_Oper_Rsp});
  ASSERT_TRUE(bus.RunUntilIdle());
  // The same 3 picks the sample record, its encoding and the oper expected in the content below;
  // they have to change together.
  const auto record = entity_records::Sample(3);
  std::string data;
  // The encoded data goes unescaped into a JSON string below, which works only while it holds no
  // quote or backslash.
  ASSERT_TRUE(DcsAdp::EncodeEntityData(entity_records::EntityOf(3, record.get()), &data));
  // The content expected in both events. Its values repeat those in the text fed below: the tab id
  // comes from "wbindex", and the sequence and the sender from inside "entity". The oper has no
  // member of its own there, so it has to come from the encoded data.
  mt::TDCSOperContent content;
  content.set_oper(static_cast<mt::EmDcsOper>(3));
  content.set_msgid(1);
  content.set_tabid("tab-1");
  content.set_wbpageid(2);
  content.set_confe164("0512345");
  content.set_msgsequence(5);
  content.set_frome164("1001");
  // The function given to the log holds a reference to the bus, so the bus is declared first and
  // outlives the log.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/readers_entity.log", {{"MDL_MTDCS", "MtDcs"}},
                                 [&bus] { bus.RunUntilIdle(); });
  ReaderCapture capture;
  const struct {
    const char* msgtype;
    const char* event;
  } rows[] = {{"DCS_MT_DRAWENTITY_NTF", ev::Ev_MT_DCS_Oper_Ntf}, {"DCS_MT_DRAWENTITY_RSP", ev::Ev_MT_DCS_Oper_Rsp}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.msgtype);
    ASSERT_TRUE(readerstest::FeedServerText(
        Msg(row.msgtype, R"("confE164":"0512345","msgid":1,"whiteboard":{"wbindex":"tab-1","wbpageid":2},)"
                         R"("entity":{"data":")" + data + R"(","msgsequence":5,"fromE164":"1001"})")));
    // Two bodies: the content first, then the drawn record, equal to the sample that was encoded.
    peer.Await(row.event, std::chrono::seconds(5)).With(content).With(*record).WithBodyCount(2);
    // Run for each row, so a notice that also posted the answer's event would fail in its own row.
    peer.ExpectNothingElse();
  }
  // Neither the notice nor the answer may have reached the result callback.
  EXPECT_TRUE(capture.Take().empty());
  log.Stop();
  EXPECT_NE(log.Text().find("[MtDcsCallBackMsgHandle] strEventId = DCS_MT_DRAWENTITY_NTF\n"), std::string::npos);
  EXPECT_NE(log.Text().find("[MtDcsCallBackMsgHandle] strEventId = DCS_MT_DRAWENTITY_RSP\n"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace readers_edge_test
