// The record printer: text form, masking of secret fields at any depth,
// cutting of long texts, and the check of the secret field table.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structnet.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// One row of the text test. The record is built by a function, so a row can share a helper such as
// SipServer or use a lambda that captures longText.
struct TextCase {
  const char* name;
  std::function<std::unique_ptr<Message>()> make;
  DescribeOptions options;
  std::string want;
};

// The setters are lower case, but the text shows the schema's own spelling ("Ip", "Password"),
// which is what the "Password" row of the table has to match. The wipe test counts on the password
// having 7 characters.
std::unique_ptr<Message> SipServer() {
  auto sip = std::make_unique<mt::TMtSipSvrAddr>();
  sip->set_is_enable(true);
  sip->set_ip(16777343);
  sip->set_password("hunter2");
  sip->set_auth_name("alice");
  return sip;
}

// The passwords are 12 and 13 characters long on purpose: the wipe test compares each with zeros
// of its own length, so a new text here needs new lengths there.
std::unique_ptr<Message> E1WithTwoGroups() {
  auto e1 = std::make_unique<mt::TE1Cfg>();
  e1->set_clock_type(2);
  for (const char* pwd : {"first-secret", "second-secret"}) {
    mt::TE1Group* group = e1->add_group_detail();
    group->set_svr_usrname("bob");
    group->set_svr_usrpwd(pwd);
  }
  return e1;
}

// The callid is set last but expected before keyid_and_key in the text, so the printed order does
// not follow the order of the setters.
std::unique_ptr<Message> CallWithKeys() {
  auto call = std::make_unique<mt::TMtCallParam>();
  call->set_call_rate(1024);
  mt::TMtOneChanKey* chan = call->mutable_keyid_and_key()->add_chankey();
  chan->set_chanidx(1);
  chan->set_key("media-key");
  call->set_callid("call-7");
  return call;
}

TEST(DescribeRecord, TextFormWithSecretsMasked) {
  const std::string longText(300, 'x');
  // A cut text keeps its first kDescribeCutOver characters, followed by the marker. The 300
  // characters of longText must stay above that limit, or the cut row would have nothing to cut.
  const std::string cut = std::string(kDescribeCutOver, 'x') + "...<truncated>...";
  const TextCase cases[] = {
      {"empty record", [] { return std::make_unique<mt::TU32>(); }, {}, ""},
      {"secret at depth 1, others shown", SipServer, {},
       "is_enable: true\nIp: 16777343\nPassword: \"******\"\nauth_name: \"alice\"\n"},
      {"one line", SipServer, {.single_line = true},
       "is_enable: true Ip: 16777343 Password: \"******\" auth_name: \"alice\" "},
      {"secret in every element of a repeated record", E1WithTwoGroups, {},
       "clock_type: 2\n"
       "group_detail {\n  svr_usrname: \"bob\"\n  svr_usrpwd: \"******\"\n}\n"
       "group_detail {\n  svr_usrname: \"bob\"\n  svr_usrpwd: \"******\"\n}\n"},
      {"secret nested record masked whole", CallWithKeys, {},
       "call_rate: 1024\ncallid: \"call-7\"\nkeyid_and_key {\n  ******\n}\n"},
      {"secret nested record on one line", CallWithKeys, {.single_line = true},
       "call_rate: 1024 callid: \"call-7\" keyid_and_key { ****** } "},
      {"a key list alone: every channel's key masked, key ids shown",
       [] {
         // No keyid_and_key field encloses the list here, so the whole-record mask does not apply
         // and the mt.TMtOneChanKey row has to mask each key by itself.
         auto keys = std::make_unique<mt::TMtKeyIdAndKey>();
         for (const char* key : {"key-one", "key-two"}) {
           mt::TMtOneChanKey* chan = keys->add_chankey();
           chan->set_keyid("id");
           chan->set_key(key);
         }
         return keys;
       },
       {.single_line = true},
       "chankey { keyid: \"id\" key: \"******\" } chankey { keyid: \"id\" key: \"******\" } "},
      {"secret number",
       [] {
         // A masked number prints the bare stars, without the quotes that a masked text keeps.
         auto room = std::make_unique<mt::TVrsRoomState>();
         room->set_liveroompwd(123456);
         return room;
       },
       {}, "liveroompwd: ******\n"},
      {"secret bytes",
       [] {
         auto login = std::make_unique<mt::TMtcLoginParam>();
         login->set_user_name("carol");
         login->set_digest_pwd(std::string("\x01\x02\xff", 3));
         login->set_nonce("n-1");
         return login;
       },
       {}, "user_name: \"carol\"\ndigest_pwd: \"******\"\nnonce: \"n-1\"\n"},
      {"a field named key is a secret only where the table says so",
       [] {
         auto ap = std::make_unique<mt::TWifiApConfiguration>();
         ap->set_ssid("office");
         ap->set_key("wpa-passphrase");
         return ap;
       },
       {}, "ssid: \"office\"\nkey: \"******\"\n"},
      {"a configuration key name is shown",
       [] {
         // The same field name as in the row above, but mt.TImCustomCfgItem has no row in the
         // table, so the value is printed.
         auto item = std::make_unique<mt::TImCustomCfgItem>();
         item->set_key("emMt_Cfg_Sip");
         item->set_value("on");
         return item;
       },
       {}, "key: \"emMt_Cfg_Sip\"\nvalue: \"on\"\n"},
      {"long text cut",
       [longText] {
         auto s = std::make_unique<mt::TString>();
         s->set_value(longText);
         return s;
       },
       {}, "value: \"" + cut + "\"\n"},
      {"long text whole when asked",
       [longText] {
         auto s = std::make_unique<mt::TString>();
         s->set_value(longText);
         // A cut_over of 0 turns cutting off; it does not mean cutting down to nothing.
         return s;
       },
       {.cut_over = 0}, "value: \"" + longText + "\"\n"},
      {"text of the limit's length whole",
       [] {
         // The limit itself still fits: cutting begins at one character more.
         auto s = std::make_unique<mt::TString>();
         s->set_value(std::string(kDescribeCutOver, 'y'));
         return s;
       },
       {}, "value: \"" + std::string(kDescribeCutOver, 'y') + "\"\n"},
      {"long secret still masked",
       [longText] {
         // Masking goes before cutting. A long password must give the same six stars as a short
         // one, not its first characters and the marker.
         auto sip = std::make_unique<mt::TMtSipSvrAddr>();
         sip->set_password(longText);
         return sip;
       },
       {}, "Password: \"******\"\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Message> record = c.make();
    const std::string before = record->SerializeAsString();
    EXPECT_EQ(DescribeRecord(*record, c.options), c.want);
    EXPECT_EQ(record->SerializeAsString(), before);  // the record is not changed
  }
}

// A body that crossed the bus (recreated from its type name) is masked too.
TEST(DescribeRecord, BodyOfADecodedMessage) {
  CMtMsg out;
  out.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Req);
  mt::TMtcLoginParam login;
  login.set_user_name("dave");
  login.set_digest_pwd("d1gest");
  // Both secrets here are covered by rows for every record. DescribeRecord gets the body without
  // the message id, so the mask depends on the body's descriptor, which Decode finds through the
  // type name on the wire.
  login.set_enc_key("s3ssion-key");
  out.AddBody(login);
  std::string wire;
  ASSERT_TRUE(out.Encode(wire));

  CMtMsg in;
  ASSERT_TRUE(in.Decode(wire.data(), static_cast<uint16_t>(wire.size())));
  // Decode also returns true when it breaks off at a malformed envelope, so its result does not
  // prove that a body arrived. GetBody gives null for a missing index, and the next check
  // dereferences it.
  ASSERT_NE(in.GetBody(0), nullptr);
  EXPECT_EQ(DescribeRecord(*in.GetBody(0), {.single_line = true}),
            "user_name: \"dave\" digest_pwd: \"******\" enc_key: \"******\" ");
}

// ---- the table ---------------------------------------------------------------------------

// Sets the field to a value that can be found in a text form; a nested
// record gets a value in each of its fields, recursively.
void SetMarked(Message& record, const FieldDescriptor& field, int depth = 0) {
  // Reflection has separate calls for single and repeated fields, and using the wrong kind is a
  // fatal error in protobuf; hence the choice by rep in each case below.
  const auto* refl = record.GetReflection();
  const bool rep = field.is_repeated();
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      rep ? refl->AddString(&record, &field, "m4rked") : refl->SetString(&record, &field, "m4rked");
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      rep ? refl->AddUInt32(&record, &field, 987654) : refl->SetUInt32(&record, &field, 987654);
      break;
    case FieldDescriptor::CPPTYPE_INT32:
      rep ? refl->AddInt32(&record, &field, 987654) : refl->SetInt32(&record, &field, 987654);
      break;
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      // Ends the recursion for record types that contain themselves. The outer field has depth 0,
      // so nested records are created at depths 0 to 3 and a record field at depth 4 stays unset.
      if (depth > 3) return;
      Message* sub = rep ? refl->AddMessage(&record, &field) : refl->MutableMessage(&record, &field);
      const Descriptor* type = sub->GetDescriptor();
      // Filling every field, not just the secret ones, shows whether a record that should be
      // masked whole lets some plain field through.
      for (int i = 0; i < type->field_count(); ++i) SetMarked(*sub, *type->field(i), depth + 1);
      break;
    }
    // The field stays unset. If a row ever names a field of such a type, its text will contain no
    // mask and the schema test will report it, until a case is added here.
    default:
      break;  // no such secret in the schema
  }
}

// Every record of the schema and its nested records.
std::vector<const Descriptor*> SchemaRecords() {
  std::vector<const Descriptor*> all;
  // Records still to be visited, used as a stack. A nested type has one parent, so no record is
  // met twice; the result is in no useful order, and the callers need none.
  std::vector<const Descriptor*> todo;
  for (const char* file : MtSchemaFiles()) {
    const auto* fd = MtSchemaPool()->FindFileByName(file);
    // A file the pool does not know is skipped without a word. The tests that walk the schema
    // therefore also require a minimum count, or an empty walk would pass.
    for (int i = 0; fd != nullptr && i < fd->message_type_count(); ++i) todo.push_back(fd->message_type(i));
  }
  while (!todo.empty()) {
    const Descriptor* d = todo.back();
    todo.pop_back();
    all.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i) todo.push_back(d->nested_type(i));
  }
  return all;
}

TEST(SecretFields, TheTableNamesRealFields) {
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // text of each bad row.
  EXPECT_EQ(FindBadSecretFields(SecretFields()), std::vector<std::string>());
  // MtMsgLibInit ignores this result and goes on, so a bad row does not stop the program at start;
  // here it fails the test.
  EXPECT_TRUE(MtCheckSecretFields());
}

TEST(SecretFields, BadRowsAreReportedInRowOrder) {
  // Good and bad rows are mixed: the second and the fourth are valid and must add no text, so six
  // rows give four reports.
  const SecretField rows[] = {
      {"mt.TNoSuchRecord", "password"},
      {"mt.TWifiApConfiguration", "key"},
      {"mt.TWifiApConfiguration", "passkey"},
      {kEveryRecord, "password"},
      {kEveryRecord, "no_such_field_anywhere"},
      {"TWifiApConfiguration", "key"},  // the package belongs to the name
  };
  EXPECT_EQ(FindBadSecretFields(rows), (std::vector<std::string>{
                                           "mt.TNoSuchRecord.password: no such record",
                                           "mt.TWifiApConfiguration.passkey: no such field",
                                           "*.no_such_field_anywhere: no record has such a field",
                                           "TWifiApConfiguration.key: no such record",
                                       }));
}

// Every field of the schema that a row names, and every field whose name
// says it holds a secret, prints masked wherever it is set.
TEST(SecretFields, EverySecretFieldOfTheSchemaIsMasked) {
  // The "$" belongs to the last group alone: "crypto_key" matches but "crypto_keyid", which merely
  // identifies a key, does not. A field named just "key" does not match either and needs its own
  // row.
  const std::regex secretName("pass|pwd|secret|token|pincode|authstring|digest|(crypto_key|enc_?key|encryptedkey)$",
                              std::regex::icase);
  std::set<std::string> every_record;
  std::set<std::string> in_record;
  // Rows for every record are kept by bare field name, the others as record and field, such as
  // "mt.TWifiApConfiguration.key", which is the form full_name() gives below.
  for (const SecretField& row : SecretFields()) {
    (std::string(row.record) == kEveryRecord ? every_record : in_record)
        .insert(std::string(row.record) == kEveryRecord ? row.field : std::string(row.record) + "." + row.field);
  }
  std::vector<std::string> leaked;
  size_t masked = 0;
  for (const Descriptor* type : SchemaRecords()) {
    for (int i = 0; i < type->field_count(); ++i) {
      const FieldDescriptor* field = type->field(i);
      const bool listed = every_record.count(field->name()) != 0 || in_record.count(field->full_name()) != 0;
      // Flags, enums and the length field pwdlen match by name but hold no secret text. A new
      // schema field with a secret-sounding name fails this test until the table gets a row for it
      // or, if it is plain data, it is excluded here.
      const bool looks_secret = std::regex_search(field->name(), secretName) &&
                               field->cpp_type() != FieldDescriptor::CPPTYPE_BOOL &&
                               field->cpp_type() != FieldDescriptor::CPPTYPE_ENUM && field->name() != "pwdlen";
      if (!listed && !looks_secret) continue;
      std::unique_ptr<Message> record = MtMsgCreateByTypeName(type->full_name());
      ASSERT_NE(record, nullptr) << type->full_name();
      // Nothing else in the record is set, so a marker or a mask found in the text comes from this
      // field.
      SetMarked(*record, *field);
      for (const bool one_line : {false, true}) {
        const std::string text = DescribeRecord(*record, {.single_line = one_line});
        // A missing mask counts as a failure as well as a visible marker; otherwise a field that
        // was never set or never printed would pass unnoticed.
        if (text.find("m4rked") != std::string::npos || text.find("987654") != std::string::npos ||
            text.find(kSecretMask) == std::string::npos) {
          leaked.push_back(field->full_name() + " -> " + text);
        }
      }
      // Counts the fields examined, including those that leaked.
      ++masked;
    }
  }
  EXPECT_EQ(leaked, std::vector<std::string>());
  EXPECT_GT(masked, 70u);  // the walk does meet the secret fields
}

// The indexed lookup answers as the table reads, row by row: a field is
// secret when a row names its record (by full name) or every record, and
// its name.
TEST(SecretFields, TheLookupAnswersAsTheTableRowsRead) {
  std::vector<std::string> differ;
  size_t secret = 0;
  for (const Descriptor* type : SchemaRecords()) {
    for (int i = 0; i < type->field_count(); ++i) {
      const FieldDescriptor* field = type->field(i);
      // The expected answer comes from a plain scan of all rows, so it shares nothing with the
      // lookup it checks.
      bool byRows = false;
      for (const SecretField& row : SecretFields()) {
        byRows = byRows || (field->name() == row.field &&
                            (std::string(row.record) == kEveryRecord || type->full_name() == row.record));
      }
      // Differences in both directions are caught: a secret the lookup misses and a plain field it
      // wrongly claims. The field is judged by itself, so chanidx in mt.TMtOneChanKey is not
      // secret here, although it is hidden when printed inside keyid_and_key.
      if (MtIsSecretField(*field) != byRows) differ.push_back(field->full_name());
      secret += byRows ? 1 : 0;
    }
  }
  EXPECT_EQ(differ, std::vector<std::string>());
  EXPECT_GT(secret, 70u);
}

TEST(WipeRecordTexts, SecretTextsOnlyOrEveryTextAtAnyDepthKeepingTheirLengths) {
  // Built by count, because a literal would end at its first zero character.
  const std::string zeros12(12, '\0'), zeros13(13, '\0');
  {
    // Each block builds its own record, since a wipe cannot be undone and the second one must
    // start from full texts.
    auto e1 = E1WithTwoGroups();
    MtWipeRecordTexts(*e1, /*secret_only=*/true);
    const auto& wiped = static_cast<const mt::TE1Cfg&>(*e1);
    // Stops the test before the element accesses below if the wipe has dropped a group.
    ASSERT_EQ(wiped.group_detail_size(), 2);
    EXPECT_EQ(wiped.group_detail(0).svr_usrpwd(), zeros12);
    EXPECT_EQ(wiped.group_detail(1).svr_usrpwd(), zeros13);
    EXPECT_EQ(wiped.group_detail(0).svr_usrname(), "bob") << "not a secret";
    EXPECT_EQ(wiped.clock_type(), 2u);
  }
  {
    auto e1 = E1WithTwoGroups();
    MtWipeRecordTexts(*e1, /*secret_only=*/false);
    const auto& wiped = static_cast<const mt::TE1Cfg&>(*e1);
    EXPECT_EQ(wiped.group_detail(1).svr_usrpwd(), zeros13);
    // With secret_only false the name goes too: "bob" becomes three zero characters, so the length
    // remains.
    EXPECT_EQ(wiped.group_detail(1).svr_usrname(), std::string(3, '\0'));
    EXPECT_EQ(wiped.clock_type(), 2u) << "numbers stay";
  }
  auto sip = SipServer();
  MtWipeRecordTexts(*sip, /*secret_only=*/true);
  const auto& wiped = static_cast<const mt::TMtSipSvrAddr&>(*sip);
  EXPECT_EQ(wiped.password(), std::string(7, '\0'));
  EXPECT_EQ(wiped.auth_name(), "alice");
  // The wipe must pass over absent fields: overwriting one with an empty text would already mark
  // it as present and change what is serialized.
  EXPECT_FALSE(wiped.has_domain()) << "no field is set by the wipe";
}

}  // namespace
