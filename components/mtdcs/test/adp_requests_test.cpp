// The terminal's requests as the fake server receives them (exact texts:
// members in byte order, one line feed), their code conversions and cuts,
// and the requests made without their session.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dcsadp.h"
#include "readers_capture.h"
#include "mtdcstest/fake_dcs.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "zurtest/scoped_env.h"

namespace adp_requests_test {

using namespace std::chrono_literals;

constexpr char kUser[] = "adp-user";
constexpr char kPassword[] = "adp-secret-9";
constexpr char kToken[] = "tok-golden";
constexpr char kE164[] = "0512345";

using Report = readerstest::ReaderCall;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TDcsAdpConfUserInfo User(const char* e164, uint32_t mtType) {
  TDcsAdpConfUserInfo user;
  DcsAdpCopyText(user.m_achE164, e164);
  user.m_emMtType = mtType;
  return user;
}

TDcsAdpConfUserList UserList(std::initializer_list<TDcsAdpConfUserInfo> users) {
  TDcsAdpConfUserList list;
  DcsAdpCopyText(list.m_achConfE164, kE164);
  for (const TDcsAdpConfUserInfo& user : users) list.m_atUser[list.m_dwCount++] = user;
  return list;
}

TDcsAdpLoginInfo Login() {
  TDcsAdpLoginInfo login;
  DcsAdpCopyText(login.m_achUserName, kUser);
  DcsAdpCopyText(login.m_achPassword, kPassword);
  return login;
}

TDcsAdpCreateConf Create(uint32_t confType, uint32_t confMode, std::initializer_list<TDcsAdpConfUserInfo> users,
                         const char* adminE164, uint32_t adminType) {
  TDcsAdpCreateConf conf;
  conf.m_dwConfType = confType;
  DcsAdpCopyText(conf.m_achConfE164, kE164);
  DcsAdpCopyText(conf.m_achConfName, "Design review");
  conf.m_dwConfMode = confMode;
  for (const TDcsAdpConfUserInfo& user : users) conf.m_atUser[conf.m_dwCount++] = user;
  DcsAdpCopyText(conf.m_tConfAdmin.m_achE164, adminE164);
  conf.m_tConfAdmin.m_emMtType = adminType;
  return conf;
}

TDcsAdpNewWhiteBoard Board(uint32_t wbMode) {
  TDcsAdpNewWhiteBoard board;
  DcsAdpCopyText(board.m_achConfE164, kE164);
  TDcsAdpBoardInfo& info = board.m_tBoardInfo;
  DcsAdpCopyText(info.m_achWbName, "Sketch");
  info.m_dwWbMode = wbMode;
  info.m_dwPageNum = 3;
  info.m_dwCreateTime = 1700000000;  // not sent
  DcsAdpCopyText(info.m_achTabId, "tab-7");
  info.m_dwPageId = 5;  // not sent
  DcsAdpCopyText(info.m_achCreator, "0512001");
  info.m_dwWidth = 1920;
  info.m_dwHeight = 1080;
  info.m_dwSerialNumber = 11;
  DcsAdpCopyText(info.m_achUploadUrl, "http://127.0.0.1/up");  // not sent
  return board;
}

TDcsAdpImageUrl Image() {
  TDcsAdpImageUrl image;
  DcsAdpCopyText(image.m_achConfE164, kE164);
  DcsAdpCopyText(image.m_achTabId, "tab-7");
  image.m_dwPageId = 2;
  DcsAdpCopyText(image.m_achPicEntityId, "pic-1");
  DcsAdpCopyText(image.m_achPicUrl, "http://127.0.0.1/pic-1.png");  // not sent
  return image;
}

const std::string k70(70, '7');
const std::string k64(64, '7');

struct GoldenRow {
  const char* label;
  std::function<uint32_t()> send;
  const char* conn;  // the fake's name of the connection it came on
  std::string text;
};

std::vector<GoldenRow> GoldenRows() {
  using namespace DcsAdp;
  return {
      {"registration", [] { return OnDcsAdpLoginSrvReq(3, Login()); }, "login",
       R"({"msgtype":"MT_DCS_USER_REGIST_REQ","mttype":3,"username":"adp-user","userpwd":"adp-secret-9"})"},
      {"registration, type 9 goes as 255", [] { return OnDcsAdpLoginSrvReq(9, Login()); }, "login",
       R"({"msgtype":"MT_DCS_USER_REGIST_REQ","mttype":255,"username":"adp-user","userpwd":"adp-secret-9"})"},
      {"registration, type 8 stays", [] { return OnDcsAdpLoginSrvReq(8, Login()); }, "login",
       R"({"msgtype":"MT_DCS_USER_REGIST_REQ","mttype":8,"username":"adp-user","userpwd":"adp-secret-9"})"},
      {"keep-alive", [] { return OnDcsAdpKeepAlive(Login()); }, "login",
       R"({"account_token":"tok-golden","msgtype":"MT_DCS_USER_UPDATEREG_REQ","username":"adp-user"})"},
      {"create, point-to-point, managed",
       [] { return OnDcsAdpCreateConfReq(Create(0, 0, {User("0512001", 9), User("0512002", 2)}, "0512000", 12)); },
       "login",
       R"({"account_token":"tok-golden","confE164":"0512345","confadmin":{"mttype":255,"userE164":"0512000"},)"
       R"("confmode":1,"confname":"Design review","conftype":2,"msgtype":"MT_DCS_CREATE_CONF_REQ",)"
       R"("userlist":[{"mttype":9,"userE164":"0512001"},{"mttype":2,"userE164":"0512002"}]})"},
      {"create, multi-party, other mode, no users",
       [] { return OnDcsAdpCreateConfReq(Create(1, 1, {}, "0512000", 4)); }, "login",
       R"({"account_token":"tok-golden","confE164":"0512345","confadmin":{"mttype":4,"userE164":"0512000"},)"
       R"("confmode":2,"confname":"Design review","conftype":1,"msgtype":"MT_DCS_CREATE_CONF_REQ","userlist":[]})"},
      {"create, type 5 and mode 2 go as 1, a type of 300 stays",
       [] { return OnDcsAdpCreateConfReq(Create(5, 2, {User("0512001", 300)}, "0512000", 8)); }, "login",
       R"({"account_token":"tok-golden","confE164":"0512345","confadmin":{"mttype":8,"userE164":"0512000"},)"
       R"("confmode":1,"confname":"Design review","conftype":1,"msgtype":"MT_DCS_CREATE_CONF_REQ",)"
       R"("userlist":[{"mttype":300,"userE164":"0512001"}]})"},
      {"conference address", [] { return OnDcsAdpGetConfAddrReq(kE164); }, "login",
       R"({"account_token":"tok-golden","confE164":"0512345","msgtype":"MT_DCS_GET_CONFADDR_REQ"})"},
      {"conference address, 70 characters cut to 64", [] { return OnDcsAdpGetConfAddrReq(k70.c_str()); }, "login",
       R"({"account_token":"tok-golden","confE164":")" + k64 + R"(","msgtype":"MT_DCS_GET_CONFADDR_REQ"})"},
      {"join", [] { return OnDcsAdpJoinConfReq(kE164); }, "conf",
       R"({"account_token":"tok-golden","confE164":"0512345","msgtype":"MT_DCS_JOIN_CONF_REQ"})"},
      {"reject join",
       [] {
         TDcsAdpRejectJoinConf reject;
         DcsAdpCopyText(reject.m_achConfE164, kE164);
         reject.m_dwReason = 4;
         return OnDcsAdpRejectJoinConfCmd(reject);
       },
       "conf", R"({"confE164":"0512345","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":4})"},
      {"reject join, 255",
       [] {
         TDcsAdpRejectJoinConf reject;
         DcsAdpCopyText(reject.m_achConfE164, kE164);
         reject.m_dwReason = 255;
         return OnDcsAdpRejectJoinConfCmd(reject);
       },
       "conf", R"({"confE164":"0512345","msgtype":"MT_DCS_REJECT_JOINCONF_NTF","reason":255})"},
      {"set conference info, managed",
       [] {
         TDcsAdpConfInfo info;
         DcsAdpCopyText(info.m_achConfE164, kE164);
         DcsAdpCopyText(info.m_achConfName, "Renamed");
         info.m_dwConfMode = 0;
         info.m_dwConfType = 1;  // not sent
         return OnDcsAdpSetConfInfoReq(info);
       },
       "conf", R"({"confE164":"0512345","confmode":1,"confname":"Renamed","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      {"set conference info, other mode, a name with a quote and a backslash",
       [] {
         TDcsAdpConfInfo info;
         DcsAdpCopyText(info.m_achConfE164, kE164);
         DcsAdpCopyText(info.m_achConfName, R"(Q"A\B)");
         info.m_dwConfMode = 1;
         return OnDcsAdpSetConfInfoReq(info);
       },
       "conf", R"({"confE164":"0512345","confmode":2,"confname":"Q\"A\\B","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      {"add members, types as stored",
       [] { return OnDcsAdpAddMemberReq(UserList({User("0512003", 9), User("0512004", 1)})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_ADD_USER_REQ",)"
       R"("userlist":[{"mttype":9,"userE164":"0512003"},{"mttype":1,"userE164":"0512004"}]})"},
      {"add members, none", [] { return OnDcsAdpAddMemberReq(UserList({})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[]})"},
      {"delete members, types converted",
       [] { return OnDcsAdpDelMemberReq(UserList({User("0512003", 9), User("0512004", 1)})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_USER_REQ",)"
       R"("userlist":[{"mttype":255,"userE164":"0512003"},{"mttype":1,"userE164":"0512004"}]})"},
      {"delete members, none", [] { return OnDcsAdpDelMemberReq(UserList({})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_USER_REQ","userlist":[]})"},
      {"add operators", [] { return OnDcsAdpAddOperatorReq(UserList({User("0512004", 3), User("0512005", 20)})); },
       "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_ADD_OPERATOR_REQ",)"
       R"("operlist":[{"mttype":3,"userE164":"0512004"},{"mttype":255,"userE164":"0512005"}]})"},
      {"add operators, none", [] { return OnDcsAdpAddOperatorReq(UserList({})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_ADD_OPERATOR_REQ","operlist":null})"},
      {"delete operators", [] { return OnDcsAdpDelOperatorReq(UserList({User("0512004", 10)})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_OPERATOR_REQ","operlist":[{"mttype":255,"userE164":"0512004"}]})"},
      {"delete operators, none", [] { return OnDcsAdpDelOperatorReq(UserList({})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_OPERATOR_REQ","operlist":null})"},
      {"reject operator requests", [] { return OnDcsAdpRejectOperatorCmd(UserList({User("0512005", 1)})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_REJECT_OPERATOR_CMD","operlist":[{"mttype":1,"userE164":"0512005"}]})"},
      {"reject operator requests, none", [] { return OnDcsAdpRejectOperatorCmd(UserList({})); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_REJECT_OPERATOR_CMD","operlist":null})"},
      {"apply for operator rights", [] { return OnDcsAdpApplyOperReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_APPLY_OPER_REQ"})"},
      {"cancel operator rights", [] { return OnDcsAdpCancelOperReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_CANCEL_OPER_REQ"})"},
      {"user list", [] { return OnDcsAdpGetUserListReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_GET_USERLIST_REQ"})"},
      {"user list, 70 characters cut to 64", [] { return OnDcsAdpGetUserListReq(k70.c_str()); }, "conf",
       R"({"confE164":")" + k64 + R"(","msgtype":"MT_DCS_GET_USERLIST_REQ"})"},
      {"new document board", [] { return OnDcsAdpNewWhiteBoardReq(Board(1)); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":"0512001",)"
       R"("wbheight":1080,"wbindex":"tab-7","wbmode":2,"wbname":"Sketch","wbpagenum":3,"wbserialnumber":11,)"
       R"("wbwidth":1920}})"},
      {"new plain board", [] { return OnDcsAdpNewWhiteBoardReq(Board(0)); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":"0512001",)"
       R"("wbheight":1080,"wbindex":"tab-7","wbmode":1,"wbname":"Sketch","wbpagenum":3,"wbserialnumber":11,)"
       R"("wbwidth":1920}})"},
      {"new board, mode 2 goes as 1", [] { return OnDcsAdpNewWhiteBoardReq(Board(2)); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbcreator":"0512001",)"
       R"("wbheight":1080,"wbindex":"tab-7","wbmode":1,"wbname":"Sketch","wbpagenum":3,"wbserialnumber":11,)"
       R"("wbwidth":1920}})"},
      {"delete board", [] { return OnDcsAdpDelWhiteBoardReq(kE164, "tab-7"); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-7"}})"},
      {"delete board, both arguments cut to 64", [] { return OnDcsAdpDelWhiteBoardReq(k70.c_str(), k70.c_str()); },
       "conf",
       R"({"confE164":")" + k64 + R"(","msgtype":"MT_DCS_DEL_WHITEBOARD_REQ","whiteboard":{"wbindex":")" + k64 +
           R"("}})"},
      {"delete all boards", [] { return OnDcsAdpDelAllWhiteBoardReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DEL_ALLWHITEBOARD_REQ"})"},
      {"get board", [] { return OnDcsAdpGetWhiteBoardReq(kE164, "tab-7"); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_GET_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-7"}})"},
      {"current board", [] { return OnDcsAdpGetCurWhiteBoardReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_GET_CURWHITEBOARD_REQ"})"},
      {"all boards", [] { return OnDcsAdpGetAllWhiteBoardReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_GET_ALLWHITEBOARD_REQ"})"},
      {"switch",
       [] {
         TDcsAdpSwitchReq req;
         DcsAdpCopyText(req.m_achConfE164, kE164);
         DcsAdpCopyText(req.m_achTabId, "tab-7");
         req.m_dwPageId = 2;
         return OnDcsAdpSwitchReq(req);
       },
       "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_SWITCH_REQ","whiteboard":{"wbindex":"tab-7","wbpageid":2}})"},
      {"download image", [] { return OnDcsAdpDownloadImageReq(Image()); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_DOWNLOAD_IMAGE_REQ",)"
       R"("whiteboard":{"wbindex":"tab-7","wbpageid":2,"wbpicentityid":"pic-1"}})"},
      {"upload image", [] { return OnDcsAdpUploadImageReq(Image()); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_UPLOAD_IMAGE_REQ",)"
       R"("whiteboard":{"wbindex":"tab-7","wbpageid":2,"wbpicentityid":"pic-1"}})"},
      {"quit", [] { return OnDcsAdpQuitConfReq(kE164, 1); }, "conf",
       R"({"confE164":"0512345","forceflag":1,"msgtype":"MT_DCS_QUIT_CONF_REQ"})"},
      {"release", [] { return OnDcsAdpReleaseConfReq(kE164); }, "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_RELEASE_CONF_REQ"})"},
      {"unregistration: the registered user name", [] { return OnDcsAdpLogoutReq(); }, "login",
       R"({"account_token":"tok-golden","msgtype":"MT_DCS_USER_UNREG_REQ","username":"adp-user"})"},
      {"set conference info, a name as stored: a UTF-8 letter as its bytes, a control byte escaped",
       [] {
         TDcsAdpConfInfo info;
         DcsAdpCopyText(info.m_achConfE164, kE164);
         DcsAdpCopyText(info.m_achConfName, "Z\xc3\xbcrich\x01" "end");
         return OnDcsAdpSetConfInfoReq(info);
       },
       "conf",
       "{\"confE164\":\"0512345\",\"confmode\":1,\"confname\":\"Z\xc3\xbcrich\\u0001end\","
       "\"msgtype\":\"MT_DCS_SET_CONFINFO_REQ\"}"},
      {"set conference info, a 129-byte name without its NUL: nothing past the field",
       [] {
         TDcsAdpConfInfo info;
         std::memset(static_cast<void*>(&info), 'n', sizeof info);
         DcsAdpCopyText(info.m_achConfE164, kE164);
         info.m_dwConfMode = 0;
         return OnDcsAdpSetConfInfoReq(info);
       },
       "conf",
       R"({"confE164":"0512345","confmode":1,"confname":")" + std::string(129, 'n') +
           R"(","msgtype":"MT_DCS_SET_CONFINFO_REQ"})"},
      {"add members, a 14-byte number without its NUL: nothing past the field",
       [] {
         TDcsAdpConfUserInfo user;
         std::memset(static_cast<void*>(&user), '4', sizeof user);
         user.m_emMtType = 1;
         return OnDcsAdpAddMemberReq(UserList({user}));
       },
       "conf",
       R"({"confE164":"0512345","msgtype":"MT_DCS_ADD_USER_REQ","userlist":[{"mttype":1,"userE164":")" +
           std::string(14, '4') + R"("}]})"},
      {"registration, a 129-byte user name without its NUL: sent as the record holds it",
       [] {
         TDcsAdpLoginInfo login;
         std::memset(static_cast<void*>(&login), 'u', sizeof login);
         DcsAdpCopyText(login.m_achPassword, kPassword);
         return OnDcsAdpLoginSrvReq(3, login);
       },
       "login",
       R"({"msgtype":"MT_DCS_USER_REGIST_REQ","mttype":3,"username":")" + std::string(129, 'u') +
           R"(","userpwd":"adp-secret-9"})"},
      {"unregistration: the kept user name cut to 128", [] { return OnDcsAdpLogoutReq(); }, "login",
       R"({"account_token":"tok-golden","msgtype":"MT_DCS_USER_UNREG_REQ","username":")" + std::string(128, 'u') +
           R"("})"},
  };
}

// Every request of the table, for the calls without a session.
struct CallRow {
  const char* function;
  std::function<uint32_t()> call;
};

std::vector<CallRow> CallRows() {
  using namespace DcsAdp;
  return {
      {"OnDcsAdpLoginSrvReq", [] { return OnDcsAdpLoginSrvReq(1, Login()); }},
      {"OnDcsAdpKeepAlive", [] { return OnDcsAdpKeepAlive(Login()); }},
      {"OnDcsAdpLogoutReq", [] { return OnDcsAdpLogoutReq(); }},
      {"OnDcsAdpCreateConfReq", [] { return OnDcsAdpCreateConfReq(Create(1, 0, {}, "0512000", 1)); }},
      {"OnDcsAdpGetConfAddrReq", [] { return OnDcsAdpGetConfAddrReq(kE164); }},
      {"OnDcsAdpJoinConfReq", [] { return OnDcsAdpJoinConfReq(kE164); }},
      {"OnDcsAdpQuitConfReq", [] { return OnDcsAdpQuitConfReq(kE164, 0); }},
      {"OnDcsAdpReleaseConfReq", [] { return OnDcsAdpReleaseConfReq(kE164); }},
      {"OnDcsAdpRejectJoinConfCmd", [] { return OnDcsAdpRejectJoinConfCmd(TDcsAdpRejectJoinConf{}); }},
      {"OnDcsAdpSetConfInfoReq", [] { return OnDcsAdpSetConfInfoReq(TDcsAdpConfInfo{}); }},
      {"OnDcsAdpAddMemberReq", [] { return OnDcsAdpAddMemberReq(UserList({})); }},
      {"OnDcsAdpDelMemberReq", [] { return OnDcsAdpDelMemberReq(UserList({})); }},
      {"OnDcsAdpAddOperatorReq", [] { return OnDcsAdpAddOperatorReq(UserList({})); }},
      {"OnDcsAdpDelOperatorReq", [] { return OnDcsAdpDelOperatorReq(UserList({})); }},
      {"OnDcsAdpRejectOperatorCmd", [] { return OnDcsAdpRejectOperatorCmd(UserList({})); }},
      {"OnDcsAdpApplyOperReq", [] { return OnDcsAdpApplyOperReq(kE164); }},
      {"OnDcsAdpCancelOperReq", [] { return OnDcsAdpCancelOperReq(kE164); }},
      {"OnDcsAdpGetUserListReq", [] { return OnDcsAdpGetUserListReq(kE164); }},
      {"OnDcsAdpNewWhiteBoardReq", [] { return OnDcsAdpNewWhiteBoardReq(Board(0)); }},
      {"OnDcsAdpDelWhiteBoardReq", [] { return OnDcsAdpDelWhiteBoardReq(kE164, "tab-7"); }},
      {"OnDcsAdpDelAllWhiteBoardReq", [] { return OnDcsAdpDelAllWhiteBoardReq(kE164); }},
      {"OnDcsAdpGetWhiteBoardReq", [] { return OnDcsAdpGetWhiteBoardReq(kE164, "tab-7"); }},
      {"OnDcsAdpGetCurWhiteBoardReq", [] { return OnDcsAdpGetCurWhiteBoardReq(kE164); }},
      {"OnDcsAdpGetAllWhiteBoardReq", [] { return OnDcsAdpGetAllWhiteBoardReq(kE164); }},
      {"OnDcsAdpSwitchReq", [] { return OnDcsAdpSwitchReq(TDcsAdpSwitchReq{}); }},
      {"OnDcsAdpDownloadImageReq", [] { return OnDcsAdpDownloadImageReq(Image()); }},
      {"OnDcsAdpUploadImageReq", [] { return OnDcsAdpUploadImageReq(Image()); }},
  };
}

class AdpRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.emplace(::testing::TempDir() + "/adp_requests.log",
                 std::initializer_list<mtlogtest::LogModule>{{"MDL_MTDCS", "mtdcs"}});
    capture_.Clear();
    env_.Unset("MTSTACK_DCS_ALLOW_WS");
  }
  void TearDown() override {
    DcsAdp::DcsAdpExit();
    DcsAdp::SetResultCallback(nullptr);
    log_->Stop();
    // Neither the password, the token nor the user name reaches a log line.
    const std::string text = log_->Text();
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(kToken), std::string::npos);
    EXPECT_EQ(text.find(kUser), std::string::npos);
    std::string errors = log_->Errors();
    for (const std::string& part : allowedErrors_) {
      for (size_t at = errors.find(part); at != std::string::npos; at = errors.find(part)) {
        const size_t start = errors.rfind('\n', at);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        const size_t end = errors.find('\n', at);
        errors.erase(from, (end == std::string::npos ? errors.size() : end + 1) - from);
      }
    }
    EXPECT_EQ(errors, "");
  }

  // The fake started, both sessions up over wss with the fake's CA.
  void StartWithSessions() {
    ASSERT_TRUE(dcs_.Start());
    env_.Set("MTSTACK_DCS_CA_FILE", dcs_.CaFile());
    ASSERT_EQ(DcsAdp::DcsAdpInit(readerstest::ReaderCapture::Callback()), 0u);
    // The registration answer's token is the one this test sets.
    ASSERT_TRUE(dcs_.Script("MT_DCS_USER_REGIST_REQ", std::string(R"({"account_token":")") + kToken + "\"}", true));
    DcsAdp::SetAccountToken(kToken);
    ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectLogin), 0u);
    ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectConf), 0u);
    ASSERT_TRUE(capture_.WaitConnected(44));
    ASSERT_TRUE(capture_.WaitConnected(45));
  }

  std::string Text() { return log_->Text(); }

  mtdcstest::FakeDcs dcs_;
  zurtest::ScopedEnv env_;
  std::optional<mtlogtest::DebugLogCapture> log_;
  std::vector<std::string> allowedErrors_;
  readerstest::ReaderCapture capture_;
};

TEST_F(AdpRequestsTest, GoldenTextsAsTheServerReceivesThem) {
  StartWithSessions();
  const std::vector<GoldenRow> rows = GoldenRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const GoldenRow& row = rows[i];
    SCOPED_TRACE(row.label);
    ASSERT_EQ(row.send(), 0u);
    const std::vector<mtdcstest::DcsFrame> frames = dcs_.WaitFrames(i + 1);
    ASSERT_EQ(frames.size(), i + 1);
    EXPECT_EQ(frames[i].conn, row.conn);
    EXPECT_EQ(frames[i].text, row.text + "\n");
  }
  // The lines that go with some requests.
  const std::string text = Text();
  EXPECT_NE(text.find("[DcsAdp::OnDcsAdpLoginSrvReq]: EmDcsAdpType = 3 "), std::string::npos);
  EXPECT_NE(text.find("[DcsAdp::OnDcsAdpLoginSrvReq]: EmDcsAdpType = 9 "), std::string::npos);
  EXPECT_NE(text.find("[OnDcsAdpGetCurWhiteBoardReq] achE164 = 0512345"), std::string::npos);
  EXPECT_NE(text.find("(mtdcsadphandler:"), std::string::npos);
  EXPECT_EQ(text.find("Send WebSocketMsg Error"), std::string::npos);
}

TEST_F(AdpRequestsTest, ListsOverTheRecordsThirtyThreeEntriesAreCut) {
  StartWithSessions();
  // The caller's count past the array: only the 33 entries are read.
  TDcsAdpCreateConf conf = Create(1, 0, {}, "0512000", 1);
  for (uint32_t i = 0; i < kDcsAdpMaxUsers; ++i) {
    conf.m_atUser[i] = User(("0513" + std::to_string(100 + i)).c_str(), i % 9);
  }
  conf.m_dwCount = 40;
  TDcsAdpConfUserList list = UserList({});
  for (uint32_t i = 0; i < kDcsAdpMaxUsers; ++i) list.m_atUser[i] = User(("0514" + std::to_string(100 + i)).c_str(), 1);
  list.m_dwCount = 1000;
  ASSERT_EQ(DcsAdp::OnDcsAdpCreateConfReq(conf), 0u);
  ASSERT_EQ(DcsAdp::OnDcsAdpDelMemberReq(list), 0u);
  ASSERT_EQ(DcsAdp::OnDcsAdpAddOperatorReq(list), 0u);
  const std::vector<mtdcstest::DcsFrame> frames = dcs_.WaitFrames(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(CountOf(frames[0].text, "\"userE164\":\"0513"), 33u);
  EXPECT_NE(frames[0].text.find("{\"mttype\":5,\"userE164\":\"0513132\"}]"), std::string::npos) << frames[0].text;
  EXPECT_EQ(CountOf(frames[1].text, "\"userE164\":\"0514"), 33u);
  EXPECT_EQ(CountOf(frames[2].text, "\"userE164\":\"0514"), 33u);
  const std::string text = Text();
  EXPECT_NE(text.find("[DcsAdp::OnDcsAdpCreateConfReq] 40 list entries, the first 33 are sent"), std::string::npos);
  EXPECT_NE(text.find("[DcsAdp::OnDcsAdpDelMemberReq] 1000 list entries, the first 33 are sent"), std::string::npos);
  EXPECT_NE(text.find("[DcsAdp::OnDcsAdpAddOperatorReq] 1000 list entries, the first 33 are sent"),
            std::string::npos);
}

TEST_F(AdpRequestsTest, RequestsWithoutTheirSessionAreRefused) {
  // Before the client is initialised: 1.
  for (const CallRow& row : CallRows()) {
    SCOPED_TRACE(row.function);
    EXPECT_EQ(row.call(), 1u);
  }
  // Initialised, no session (id 0): 7.
  ASSERT_EQ(DcsAdp::DcsAdpInit(readerstest::ReaderCapture::Callback()), 0u);
  for (const CallRow& row : CallRows()) {
    SCOPED_TRACE(row.function);
    EXPECT_EQ(row.call(), 7u);
  }
  // One line per failed call, ERROR only for the registration.
  const std::string text = Text();
  const std::string errors = log_->Errors();
  for (const CallRow& row : CallRows()) {
    SCOPED_TRACE(row.function);
    const std::string prefix = std::string("[DcsAdp::") + row.function + "]: Send WebSocketMsg Error = ";
    EXPECT_EQ(CountOf(text, prefix + "1 "), 1u);
    EXPECT_EQ(CountOf(text, prefix + "7 "), 1u);
    EXPECT_EQ(CountOf(errors, prefix), std::strcmp(row.function, "OnDcsAdpLoginSrvReq") == 0 ? 2u : 0u);
  }
  allowedErrors_.push_back("[DcsAdp::OnDcsAdpLoginSrvReq]: Send WebSocketMsg Error = ");
  // The client's own word on each refused send.
  allowedErrors_.push_back("MDL_WEBSOCKET [Send] WebSocket Has Not Inited!!!");
  allowedErrors_.push_back("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
}

TEST_F(AdpRequestsTest, LogoutThatCannotBeSentIsReportedAsAFailedUnregistration) {
  DcsAdp::SetResultCallback(nullptr);
  EXPECT_EQ(DcsAdp::OnDcsAdpLogoutReq(), 1u);  // the client never initialised: no callback yet either
  ASSERT_EQ(DcsAdp::DcsAdpInit(readerstest::ReaderCapture::Callback()), 0u);
  EXPECT_EQ(DcsAdp::OnDcsAdpLogoutReq(), 7u);
  const std::vector<Report> reports = capture_.Of(emDcsAdpUserUnRegRsp);
  ASSERT_EQ(reports.size(), 1u);
  // Every byte as a zeroed record with the code set: the padding too.
  TDcsAdpResult want = readerstest::Zeroed<TDcsAdpResult>();
  want.m_dwErrorCode = 7;
  EXPECT_TRUE(readerstest::SameBytes(reports[0].record, readerstest::Bytes(want)));
  TDcsAdpResult result = readerstest::As<TDcsAdpResult>(reports[0].record);
  EXPECT_TRUE(reports[0].extraNull);
  EXPECT_TRUE(reports[0].extra.empty());

  // With the callback installed and the client gone again: the client's 1.
  DcsAdp::DcsAdpExit();
  EXPECT_EQ(DcsAdp::OnDcsAdpLogoutReq(), 1u);
  const std::vector<Report> again = capture_.Of(emDcsAdpUserUnRegRsp);
  ASSERT_EQ(again.size(), 2u);
  std::memcpy(&result, again[1].record.data(), sizeof(result));
  EXPECT_EQ(result.m_dwErrorCode, 1u);
  allowedErrors_.push_back("MDL_WEBSOCKET [Send] WebSocket Has Not Inited!!!");
  allowedErrors_.push_back("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
}

TEST_F(AdpRequestsTest, LogoutSentIsNotReported) {
  StartWithSessions();
  ASSERT_EQ(DcsAdp::OnDcsAdpLoginSrvReq(2, Login()), 0u);
  ASSERT_TRUE(capture_.Wait(emDcsAdpUserRegistRsp).has_value());
  // The server keeps its answer to the unregistration: anything of type 2
  // now would come from the request itself.
  ASSERT_TRUE(dcs_.Script("MT_DCS_USER_UNREG_REQ", "drop"));
  const size_t from = capture_.Size();
  ASSERT_EQ(DcsAdp::OnDcsAdpLogoutReq(), 0u);
  // A later request's answer on the same session: everything before it has
  // been read.
  ASSERT_EQ(DcsAdp::OnDcsAdpGetConfAddrReq(kE164), 0u);
  ASSERT_TRUE(capture_.Wait(emDcsAdpGetConfAddrRsp, from).has_value());
  const std::vector<mtdcstest::DcsFrame> frames = dcs_.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].text, R"({"account_token":"tok-golden","msgtype":"MT_DCS_USER_UNREG_REQ","username":"adp-user"})"
                            "\n");
  EXPECT_EQ(capture_.Count(emDcsAdpUserUnRegRsp), 0u);
}

TEST_F(AdpRequestsTest, TheTokenLineCarriesTheAdapterSourceAndNoToken) {
  DcsAdp::SetAccountToken(kToken);
  log_->Stop();
  const std::string text = Text();
  const size_t at = text.find("[DcsAdp::SetAccountToken] the account token is set");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t start = text.rfind('\n', at) + 1;  // npos + 1 is 0
  const std::string line = text.substr(start, text.find('\n', at) - start);
  EXPECT_EQ(line.rfind("MDL_MTDCS (mtdcsadphandler:", 0), 0u) << line;
  EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

}  // namespace adp_requests_test
