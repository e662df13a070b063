// The address-book bridge's contact list on the real bus: the address-book
// file read when the desktop side initialises the address book or the
// record service reports a load, the service's answers to contact additions
// and deletions, what call control's lookup finds, and the file's path: set
// by the desktop side, kept inside the configuration directory, cut to its
// field; the file created when missing and read only up to its cap; and call
// control's firewall over the contacts read.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include "bridge_env.h"
#include "modules/mtservicerecordhandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"

namespace {

using mtbustest::FakePeer;
using mtpbtest::Str;
using mtpbtest::U32;

struct RecBookContact {
  uint32_t sn;
  std::string e164;
  std::string h323id;
  std::string ip;
};

// An address-book file as the record service writes it: the root group and
// the contacts, each with every field.
std::string RecBookXml(const std::vector<RecBookContact>& contacts) {
  std::string xml =
      "<Root>\n"
      "    <GroupInfo Version=\"1.0\">\n"
      "        <ArrayElement0>\n"
      "            <groupsn value=\"0\" />\n"
      "            <groupname value=\"\" />\n"
      "            <parentgroupsn value=\"99999\" />\n"
      "            <grouplevel value=\"0\" />\n"
      "        </ArrayElement0>\n"
      "    </GroupInfo>\n";
  if (contacts.empty()) return xml + "    <RosterInfo Version=\"1.0\" />\n</Root>\n";
  xml += "    <RosterInfo Version=\"1.0\">\n";
  for (size_t i = 0; i < contacts.size(); ++i) {
    const RecBookContact& c = contacts[i];
    const std::string entry = "ArrayElement" + std::to_string(i);
    const auto field = [](const char* name, const std::string& value) {
      return std::string("            <") + name + " value=\"" + value + "\" />\n";
    };
    xml += "        <" + entry + ">\n" + field("parentgroupsn", "0") + field("sn", std::to_string(c.sn)) +
           field("name", "contact " + std::to_string(c.sn)) + field("h323id", c.h323id) + field("e164", c.e164) +
           field("ip", c.ip) + field("rate", "1024") + field("describe", "") + field("tele", "") +
           field("ipv6", "") + "        </" + entry + ">\n";
  }
  return xml + "    </RosterInfo>\n</Root>\n";
}

const std::vector<RecBookContact> kRecBookFile = {
    {1, "0512110000001", "alice.room", "10.1.2.3"},
    {2, "0512110000002", "Bob", ""},
    {3, "", "", "192.168.7.9"},
};

// "recordno/e164/h323id/ip" of contacts.
std::vector<std::string> RecBookListed(const std::vector<RecBookContact>& contacts) {
  std::vector<std::string> out;
  for (const RecBookContact& c : contacts) {
    out.push_back(std::to_string(c.sn) + "/" + c.e164 + "/" + c.h323id + "/" + c.ip);
  }
  return out;
}

std::shared_ptr<CMtMsg> RecBookShared(CMtMsg msg) { return std::make_shared<CMtMsg>(std::move(msg)); }

mt::TMTRecordErrInfo RecBookResult(mt::EmMtRecordErr error) {
  mt::TMTRecordErrInfo result;
  result.set_error(error);
  return result;
}

mt::TAddrBookRosterInfo RecBookRoster(uint32_t sn, const std::string& e164, const std::string& h323id,
                                      const std::string& ip) {
  mt::TAddrBookRosterInfo roster;
  roster.set_parentgroupsn(0);
  roster.set_sn(sn);
  roster.set_name("added " + std::to_string(sn));
  roster.set_h323id(h323id);
  roster.set_e164(e164);
  roster.set_ip(ip);
  roster.set_rate(1024);
  return roster;
}

class BridgeRecordBookTest : public testing::Test {
 protected:
  BridgeRecordBookTest() {
    record_ = env_.Bus().Fake("record", kMtRecordApp);
    record_.Subscribe({ev::Ev_MT_AddrBookInit_Cmd, ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd});
    env_.Bus().RunUntilIdle();
    book_ = CMtServiceRecordHandler::GetInstance();
    confDir_ = env_.Fixture().Base() + "/conf/";
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream f(confDir_ + name, std::ios::binary | std::ios::trunc);
    f << text;
    ASSERT_TRUE(f.good()) << name;
  }

  // The desktop side's command, as the service forwards it.
  void Send(const char* name, const char* out, const google::protobuf::Message& body) {
    env_.A().Send(name, body);
    env_.Bus().RunUntilIdle();
    record_.Expect(out).WithBodyCount(1).With(body);
    record_.ExpectNothingElse();
  }
  void Init(const std::string& path) { Send(ev::Ev_MT_BLL_AddrBookInit_Cmd, ev::Ev_MT_AddrBookInit_Cmd, Str(path)); }
  void SetPath(const std::string& path) {
    Send(ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd, ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, Str(path));
  }

  // An answer of the record service along session A's route; A gets it.
  void Answer(CMtMsg&& msg, const char* out) { Answer(msg, out); }
  void Answer(CMtMsg& msg, const char* out) {
    msg.SetReqPath({std::to_string(env_.A().InsId()) + "*0", std::to_string(mtapitest::kGatewayIid) + "*0"});
    record_.Send(msg);
    env_.Bus().RunUntilIdle();
    env_.A().Expect(out).WithBodyCount(msg.GetBodyCount());
    env_.A().ExpectNothingElse();
  }

  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (const mt::TImFriendInfo& c : book_->m_lstLocalContact) {
      EXPECT_FALSE(c.has_xmppno() || c.has_jid());
      out.push_back(std::to_string(c.recordno()) + "/" + c.e164() + "/" + c.h323id() + "/" + c.ip());
    }
    return out;
  }

  bridgetest::BridgeEnv env_;
  FakePeer record_;  // the record service, registered, never started
  CMtServiceRecordHandler* book_ = nullptr;
  std::string confDir_;  // the configuration directory under the test's base
};

TEST_F(BridgeRecordBookTest, InitReadsTheFileAndTheLookupMatchesWholeFields) {
  EXPECT_STREQ(book_->m_szLocalRosterPath, "LocalRoster.xml");
  EXPECT_TRUE(book_->m_lstLocalContact.empty());
  EXPECT_EQ(book_->IsLocalContact(""), 0u);  // nothing to match

  WriteFile("LocalRoster.xml", RecBookXml(kRecBookFile));
  Init("LocalRoster.xml");
  EXPECT_EQ(Listed(), RecBookListed(kRecBookFile));
  ASSERT_EQ(book_->m_tLocalRoster.vecGroup.size(), 1u);
  EXPECT_EQ(book_->m_tLocalRoster.vecGroup[0].parentgroupsn, 99999u);
  ASSERT_EQ(book_->m_tLocalRoster.vecRoster.size(), 3u);
  EXPECT_STREQ(book_->m_tLocalRoster.vecRoster[0].name, "contact 1");

  struct Case {
    const char* text;
    uint32_t found;
  } const cases[] = {
      {"0512110000001", 1}, {"alice.room", 1},     {"10.1.2.3", 1},       {"Bob", 1},
      {"192.168.7.9", 1},   {"bob", 0},            {"ALICE.ROOM", 0},     {"051211000000", 0},
      {"10.1.2.3 ", 0},     {"0512110000003", 0},  {"", 1},  // an empty field matches an empty text
  };
  for (const Case& c : cases) EXPECT_EQ(book_->IsLocalContact(c.text), c.found) << '"' << c.text << '"';
}

TEST_F(BridgeRecordBookTest, ALoadReplacesTheListAndNeverDoublesIt) {
  WriteFile("LocalRoster.xml", RecBookXml(kRecBookFile));
  Init("LocalRoster.xml");
  Init("LocalRoster.xml");
  EXPECT_EQ(Listed(), RecBookListed(kRecBookFile));

  // The service reports a load (after an import, say): the file as it now
  // stands, the answer forwarded to the asking session.
  const std::vector<RecBookContact> imported = {{7, "0512110000007", "", ""}};
  WriteFile("LocalRoster.xml", RecBookXml(imported));
  Answer(svctest::Msg(ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp, RecBookResult(mt::emRecord_Ok)),
         ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp);
  EXPECT_EQ(Listed(), RecBookListed(imported));
  EXPECT_EQ(book_->m_tLocalRoster.vecRoster.size(), 1u);
  EXPECT_EQ(book_->IsLocalContact("0512110000001"), 0u);
  EXPECT_EQ(book_->IsLocalContact("0512110000007"), 1u);
}

TEST_F(BridgeRecordBookTest, AdditionAndDeletionAnswersKeepTheList) {
  const mt::TMTRecordErrInfo ok = RecBookResult(mt::emRecord_Ok);
  const auto added = [&](const mt::TMTRecordErrInfo& result, const mt::TAddrBookRosterInfo& roster) {
    return RecBookShared(svctest::Msg(ev::Ev_MT_AddrBookAddRoster_Rsp, result, roster));
  };
  const auto deleted = [&](const mt::TMTRecordErrInfo& result, uint32_t sn) {
    return RecBookShared(svctest::Msg(ev::Ev_MT_AddrBookDelRoster_Rsp, result, U32(sn)));
  };
  struct Step {
    const char* name;
    std::shared_ptr<CMtMsg> answer;
    std::vector<std::string> listed;  // afterwards
  };
  const std::vector<Step> steps = {
      {"an addition", added(ok, RecBookRoster(5, "1005", "eve", "10.0.0.5")), {"5/1005/eve/10.0.0.5"}},
      {"the same contact again: listed twice", added(ok, RecBookRoster(5, "1005", "eve", "10.0.0.5")),
       {"5/1005/eve/10.0.0.5", "5/1005/eve/10.0.0.5"}},
      {"another", added(ok, RecBookRoster(6, "1006", "", "")),
       {"5/1005/eve/10.0.0.5", "5/1005/eve/10.0.0.5", "6/1006//"}},
      {"a refused addition (wrong serial number) adds nothing",
       added(RecBookResult(mt::emRoster_Err_RosterSn), RecBookRoster(8, "1008", "", "")),
       {"5/1005/eve/10.0.0.5", "5/1005/eve/10.0.0.5", "6/1006//"}},
      {"a deletion takes the first of that number only", deleted(ok, 5),
       {"5/1005/eve/10.0.0.5", "6/1006//"}},
      {"a refused deletion takes nothing", deleted(RecBookResult(mt::emRecord_Err_Index), 6),
       {"5/1005/eve/10.0.0.5", "6/1006//"}},
      {"a deletion of a number not listed changes nothing", deleted(ok, 99), {"5/1005/eve/10.0.0.5", "6/1006//"}},
      {"the last of that number", deleted(ok, 5), {"6/1006//"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string out = step.answer->GetMsgId() == ev::Ev_MT_AddrBookAddRoster_Rsp
                                ? ev::Ev_MT_BLL_AddrBookAddRoster_Rsp
                                : ev::Ev_MT_BLL_AddrBookDelRoster_Rsp;
    Answer(*step.answer, out.c_str());
    EXPECT_EQ(Listed(), step.listed);
  }
  // A contact added twice is still found after one deletion (above), and
  // not after the second.
  EXPECT_EQ(book_->IsLocalContact("1006"), 1u);
  EXPECT_EQ(book_->IsLocalContact("eve"), 0u);
}

TEST_F(BridgeRecordBookTest, MistypedBodiesAreForwardedAndChangeNothing) {
  WriteFile("LocalRoster.xml", RecBookXml(kRecBookFile));
  Init("LocalRoster.xml");
  const std::vector<std::string> before = RecBookListed(kRecBookFile);
  const mt::TMTRecordErrInfo ok = RecBookResult(mt::emRecord_Ok);
  const auto msg = [](auto&&... parts) { return RecBookShared(svctest::Msg(parts...)); };
  struct Case {
    const char* name;
    std::shared_ptr<CMtMsg> answer;
    const char* out;
  } const cases[] = {
      {"addition without bodies", msg(ev::Ev_MT_AddrBookAddRoster_Rsp), ev::Ev_MT_BLL_AddrBookAddRoster_Rsp},
      {"addition whose result is a number",
       msg(ev::Ev_MT_AddrBookAddRoster_Rsp, U32(0), RecBookRoster(9, "1009", "", "")),
       ev::Ev_MT_BLL_AddrBookAddRoster_Rsp},
      {"addition without its contact", msg(ev::Ev_MT_AddrBookAddRoster_Rsp, ok), ev::Ev_MT_BLL_AddrBookAddRoster_Rsp},
      {"addition whose contact is a text", msg(ev::Ev_MT_AddrBookAddRoster_Rsp, ok, Str("1009")),
       ev::Ev_MT_BLL_AddrBookAddRoster_Rsp},
      {"deletion whose number is a text", msg(ev::Ev_MT_AddrBookDelRoster_Rsp, ok, Str("1")),
       ev::Ev_MT_BLL_AddrBookDelRoster_Rsp},
      {"deletion whose result is a contact",
       msg(ev::Ev_MT_AddrBookDelRoster_Rsp, RecBookRoster(1, "", "", ""), U32(1)), ev::Ev_MT_BLL_AddrBookDelRoster_Rsp},
      {"deletion without its number", msg(ev::Ev_MT_AddrBookDelRoster_Rsp, ok), ev::Ev_MT_BLL_AddrBookDelRoster_Rsp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(*c.answer, c.out);
    EXPECT_EQ(Listed(), before);
  }

  // The desktop side's path commands with a number for a path: forwarded,
  // the path kept and nothing loaded.
  WriteFile("LocalRoster.xml", RecBookXml({}));
  env_.A().Send(ev::Ev_MT_BLL_AddrBookInit_Cmd, U32(7));
  env_.A().Send(ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd, U32(7));
  env_.A().Send(ev::Ev_MT_BLL_AddrBookInit_Cmd);
  env_.Bus().RunUntilIdle();
  record_.Expect(ev::Ev_MT_AddrBookInit_Cmd).With(U32(7));
  record_.Expect(ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd).With(U32(7));
  record_.Expect(ev::Ev_MT_AddrBookInit_Cmd).WithBodyCount(0);
  EXPECT_STREQ(book_->m_szLocalRosterPath, "LocalRoster.xml");
  EXPECT_EQ(Listed(), before);
}

TEST_F(BridgeRecordBookTest, AMissingFileIsCreatedEmptyForTheOwnerAlone) {
  Answer(svctest::Msg(ev::Ev_MT_AddrBookAddRoster_Rsp, RecBookResult(mt::emRecord_Ok),
                      RecBookRoster(4, "1004", "", "")),
         ev::Ev_MT_BLL_AddrBookAddRoster_Rsp);
  const std::string path = confDir_ + "Missing.xml";
  ASSERT_FALSE(std::filesystem::exists(path));
  Init("Missing.xml");
  EXPECT_STREQ(book_->m_szLocalRosterPath, "Missing.xml");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"4/1004//"}));
  // Read again, the empty file is no document: nothing changes.
  Init("Missing.xml");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"4/1004//"}));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // The default is made in the configuration directory, not in the working
  // directory.
  const bool inWorkDir = std::filesystem::exists("LocalRoster.xml");
  Init("LocalRoster.xml");
  EXPECT_TRUE(std::filesystem::is_regular_file(confDir_ + "LocalRoster.xml"));
  EXPECT_EQ(std::filesystem::exists("LocalRoster.xml"), inWorkDir);
}

TEST_F(BridgeRecordBookTest, AFileThatCannotBeReadChangesNothing) {
  WriteFile("LocalRoster.xml", RecBookXml(kRecBookFile));
  Init("LocalRoster.xml");
  std::filesystem::create_directory(confDir_ + "adir");
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_record_unread.log");
  auto* warnUp = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr warnUpRef(warnUp);
  log4cplus::Logger::getRoot().addAppender(warnUpRef);
  struct Case {
    const char* name;
    const char* file;     // written under that name, unless null
    const char* text;
    const char* path;     // the path the desktop side names
    const char* logLine;  // what the log says (null: nothing of the module)
  } const cases[] = {
      {"not XML", "junk.xml", "this is no address book", "junk.xml", nullptr},
      {"cut short", "cut.xml", "<Root><RosterInfo><ArrayElement0><sn value=\"9\"/>", "cut.xml", nullptr},
      {"a directory", nullptr, nullptr, "adir", "[CMtServiceRecordHandler::LoadLocalRoster] adir is not a file"},
      {"a file in a directory that is missing", nullptr, nullptr, "nodir/book.xml",
       "[CMtCallRecordHandler::Load()]  ERROR!"},
      {"an empty path", nullptr, nullptr, "", "[CMtCallRecordHandler::Load()]  ERROR!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file != nullptr) WriteFile(c.file, c.text);
    Init(c.path);
    EXPECT_STREQ(book_->m_szLocalRosterPath, c.path);
    EXPECT_EQ(Listed(), RecBookListed(kRecBookFile));
    EXPECT_EQ(book_->m_tLocalRoster.vecRoster.size(), 3u);
  }
  EXPECT_FALSE(std::filesystem::exists(confDir_ + "nodir"));
  log.Stop();
  const std::string text = log.Text();
  for (const Case& c : cases) {
    if (c.logLine != nullptr) {
      EXPECT_NE(text.find(c.logLine), std::string::npos) << c.logLine;
    }
  }
  // The load's own line: INFO under the address book's module, with the
  // module's source file; twice (the missing directory, the empty path).
  const std::regex loadLine(
      R"(MDL_RECORD \(mtservicerecordhandler\.cpp:\d+\)\[CMtCallRecordHandler::Load\(\)\]  ERROR!)");
  const auto lines = std::distance(std::sregex_iterator(text.begin(), text.end(), loadLine), std::sregex_iterator());
  EXPECT_EQ(lines, 2) << text;
  // At INFO: nothing of it among the records of WARN and up.
  EXPECT_EQ(warnUp->Text().find("[CMtCallRecordHandler::Load()]"), std::string::npos) << warnUp->Text();
  log4cplus::Logger::getRoot().removeAppender(warnUpRef);
  EXPECT_EQ(text.find("junk.xml"), std::string::npos) << "no line for a file that is no document";
}

// The desktop side's path is taken as it comes (the desktop is this system,
// not a peer): a relative one is read in the configuration directory, where
// the working directory stood, ".." included; an absolute one as given. An
// empty path is kept only at init; a long one is cut to 256 characters.
TEST_F(BridgeRecordBookTest, PathsAreTakenAsTheDesktopGivesThem) {
  const std::string longPath(300, 'p');
  struct Case {
    const char* name;
    bool init;  // AddrBookInit (else SetLocalRosterPath)
    std::string path;
    std::string kept;  // the path afterwards
  } const cases[] = {
      {"a name", false, "Other.xml", "Other.xml"},
      {"a relative path", false, "sub/./book.xml", "sub/./book.xml"},
      {"climbing out", false, "../LocalRoster.xml", "../LocalRoster.xml"},
      {"absolute", false, "/etc/book.xml", "/etc/book.xml"},
      {"an empty path is not taken", false, "", "/etc/book.xml"},
      {"300 characters are cut to 256", false, longPath, longPath.substr(0, 256)},
      {"an empty path at init is taken", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.init) {
      Init(c.path);
    } else {
      SetPath(c.path);
    }
    EXPECT_EQ(std::string(book_->m_szLocalRosterPath), c.kept);
    EXPECT_EQ(book_->m_szLocalRosterPath[CMtServiceRecordHandler::kMaxRosterPath], '\0');
  }

  // Loaded: an absolute path as given, a relative one with ".." from the
  // configuration directory.
  const std::string elsewhere = env_.Fixture().Base() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  const std::vector<RecBookContact> absolute = {{8, "1008", "", ""}};
  std::ofstream(elsewhere + "/book.xml") << RecBookXml(absolute);
  Init(elsewhere + "/book.xml");
  EXPECT_EQ(std::string(book_->m_szLocalRosterPath), elsewhere + "/book.xml");
  EXPECT_EQ(Listed(), RecBookListed(absolute));
  Init("../elsewhere/book.xml");
  EXPECT_EQ(Listed(), RecBookListed(absolute));
  const std::vector<RecBookContact> relative = {{9, "1009", "", ""}};
  WriteFile("Other.xml", RecBookXml(relative));
  Init("Other.xml");
  EXPECT_EQ(Listed(), RecBookListed(relative));
  // Nothing in the working directory: a relative path lives in the
  // configuration directory.
  EXPECT_FALSE(std::filesystem::exists("Other.xml"));
}

TEST_F(BridgeRecordBookTest, AFileLargerThanTheCapIsNotRead) {
  const size_t cap = CMtServiceRecordHandler::kMaxRosterFileBytes;
  // A document of the given size: one contact and a comment to fill it.
  const auto sized = [](uint32_t sn, size_t bytes) {
    std::string xml = RecBookXml({{sn, "10" + std::to_string(sn), "", ""}});
    const std::string open = "<!--", close = "-->";
    xml += open + std::string(bytes - xml.size() - open.size() - close.size(), ' ') + close;
    EXPECT_EQ(xml.size(), bytes);
    return xml;
  };
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_record_cap.log");
  WriteFile("Full.xml", sized(1, cap));
  Init("Full.xml");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"1/101//"}));
  WriteFile("Over.xml", sized(2, cap + 1));
  Init("Over.xml");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"1/101//"}));
  log.Stop();
  EXPECT_NE(
      log.Text().find("[CMtServiceRecordHandler::LoadLocalRoster] Over.xml is larger than 1048576 bytes, not read"),
      std::string::npos)
      << log.Text();
}

// Call control's firewall over the contacts read from the file: a caller
// one of whose aliases is a contact's number, H.323 alias or IP text is
// answered; any other is refused with the firewall's reason and reported
// as missed.
TEST_F(BridgeRecordBookTest, TheFirewallAnswersTheBooksContactsAndRefusesOthers) {
  svctest::WriteKey("emMt_Cfg_TEnableStrongAut", mtpbtest::Bool(false));
  svctest::WriteKey("emMt_Cfg_AnswerMode", U32(mt::emAnswerModeAuto));
  svctest::WriteKey("emMt_Cfg_UseCallFW", mtpbtest::Bool(true));
  WriteFile("LocalRoster.xml", RecBookXml(kRecBookFile));
  Init("LocalRoster.xml");
  FakePeer pa = env_.Bus().Fake("pa-side");
  pa.Subscribe({ev::Ev_Mtpa_AcceptCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd});
  FakePeer ui = env_.Bus().Fake("ui-side");
  ui.Subscribe({ev::Ev_MT_BLL_Conf_CallMissed_Ntf});
  env_.Bus().RunUntilIdle();

  // A terminal's SIP call with these aliases (E.164 first, then names).
  const auto call = [](const std::vector<std::pair<mt::EmMtAliasType, std::string>>& aliases) {
    mt::TMtCallParam p;
    p.set_conf_protocol(mt::emsip);
    p.set_call_rate(1024);
    p.set_call_addr_type(mt::emAddrE164);
    p.mutable_calling_addr()->set_ip(0x0A01A8C0);
    for (const auto& [type, text] : aliases) {
      mt::TMtAlias* a = p.mutable_calling_alias()->add_alias();
      a->set_type(type);
      a->set_alias(text);
    }
    p.set_endpoint_type(mt::emEndpointTypeMT);
    p.set_peer_vender_id(2);
    p.set_peer_product_id("room terminal");
    p.set_callid("callfw-1");
    return p;
  };
  struct Case {
    const char* name;
    mt::TMtCallParam param;
    bool answered;
  } const cases[] = {
      {"the number of a contact", call({{mt::emE164, "0512110000002"}, {mt::emAlias, "front desk"}}), true},
      {"the H.323 alias of a contact", call({{mt::emE164, "0512119999999"}, {mt::emAlias, "alice.room"}}), true},
      {"the IP text of a contact", call({{mt::emAlias, "192.168.7.9"}}), true},
      {"an alias in another case", call({{mt::emE164, "0512119999999"}, {mt::emAlias, "ALICE.ROOM"}}), false},
      {"a number the book does not list", call({{mt::emE164, "0512110000009"}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pa.Send(ev::Ev_Mtpa_CallIncoming_Ntf, c.param);
    env_.Bus().RunUntilIdle();
    if (c.answered) {
      pa.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
      ui.ExpectNone(ev::Ev_MT_BLL_Conf_CallMissed_Ntf);
    } else {
      pa.Expect(ev::Ev_Mtpa_Hangup_Cmd)
          .WithBodyCount(2)
          .With(U32(mt::emDisconnect_NotInPeerContact))
          .With(U32(mt::emsip));
      ui.Expect(ev::Ev_MT_BLL_Conf_CallMissed_Ntf).With(c.param);
    }
    pa.ExpectNothingElse();
    ui.ExpectNothingElse();
    // The protocol side ends the call: the terminal is free for the next.
    pa.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emsip), U32(0)));
    env_.Bus().RunUntilIdle();
    pa.Clear();
    ui.Clear();
  }
}

}  // namespace
