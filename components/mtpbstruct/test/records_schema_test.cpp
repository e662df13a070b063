// Shape of the record files: packages, imports, record and field counts, field
// numbering (gaps and out-of-order declarations), declared defaults and the
// defaults of enumeration fields. Everything is checked through the generated
// descriptor pool, i.e. on what the program really registers.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <mtpbstruct/mtpbstruct.h>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;

// Names the files that ForEachRecord walks. The same fifteen names stand in kFileFacts, which adds
// their expected make-up, so a new record file has to be entered in both tables: here for the
// checks that cover each record, there for its package, imports and counts.
const char* const kRecordFiles[] = {
    "structbase.proto",   "port.proto",       "structkeydriver.proto", "structcontacts.proto",
    "structdevice.proto", "structcfg.proto",  "structcommon.proto",    "structagent.proto",
    "structconf.proto",   "structmp.proto",   "structnet.proto",       "structim.proto",
    "structrest.proto",   "structdcs.proto",  "structrtcui.proto",
};

// Goes through MtSchemaPool(), which registers the schema on first need, so no test here depends
// on another having run first. A name the pool does not know gives null, and a found descriptor
// belongs to the pool and must not be deleted.
const FileDescriptor* File(const std::string& name) {
  return MtSchemaPool()->FindFileByName(name);
}

// The name has to carry the package, as in "mt.TU32" or "mt.port.TPort"; there is no search
// through other packages. An unknown name gives null.
const Descriptor* Record(const std::string& full_name) {
  return MtSchemaPool()->FindMessageTypeByName(full_name);
}

// The caller owns the new record. An unknown name gives null, which PortRecordLivesInItsOwnPackage
// relies on.
std::unique_ptr<Message> NewRecord(const std::string& full_name) {
  return MtMsgCreateByTypeName(full_name);
}

// Calls fn with the descriptor of each top-level record, file by file in the order of kRecordFiles
// and in declaration order within a file. It has to return void because ASSERT_NE leaves the
// enclosing function with a plain return.
template <typename Fn>
void ForEachRecord(Fn fn) {
  for (const char* name : kRecordFiles) {
    const FileDescriptor* f = File(name);
    // A missing file ends this walk but not the calling test, which goes on after its
    // ForEachRecord call with the failure already recorded. In the same way an ASSERT inside fn
    // leaves only that one call, and the walk continues with the next record.
    ASSERT_NE(f, nullptr) << name;
    for (int i = 0; i < f->message_type_count(); ++i) fn(f->message_type(i));
  }
}

// field(i) counts by position in the declaration while number() is the number used on the wire, so
// the result shows both gaps and reordering. For mt.TMTUsedPort it is {2, 1}: the field declared
// first has number 2.
std::vector<int> NumbersInDeclarationOrder(const Descriptor* d) {
  std::vector<int> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// ---------------------------------------------------------------------------
// Files: package, imports in order, record and field counts.

struct FileFacts {
  const char* file;
  const char* package;
  // Compared as a vector, so the order of the import statements counts as well as their names.
  std::vector<std::string> imports;
  int records;
  // The sum over all records of the file, not a figure for one record.
  int fields;
};

// The record counts add up to 945, the total that EveryRecordCanBeCreatedByItsFullName expects, so
// adding or removing a record means changing its row here and that total together.
const FileFacts kFileFacts[] = {
    {"structbase.proto", "mt", {"enum.proto", "enum1.proto"}, 15, 15},
    {"port.proto", "mt.port", {}, 1, 4},
    {"structkeydriver.proto", "mt", {"enum.proto", "enum1.proto"}, 1, 5},
    {"structcontacts.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}, 8, 33},
    {"structdevice.proto", "mt", {"enum.proto", "enum1.proto"}, 33, 70},
    {"structcfg.proto",
     "mt",
     {"enum.proto", "enum1.proto", "structcommon.proto", "structbase.proto", "structconf.proto"},
     199,
     789},
    {"structcommon.proto", "mt", {"enum.proto", "enum1.proto"}, 83, 304},
    {"structagent.proto",
     "mt",
     {"enum.proto", "enum1.proto", "structcommon.proto", "structcfg.proto"},
     30,
     118},
    {"structconf.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}, 118, 633},
    {"structmp.proto",
     "mt",
     {"enum.proto", "enum1.proto", "structcommon.proto", "structcfg.proto"},
     64,
     261},
    {"structnet.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}, 44, 192},
    {"structim.proto", "mt", {"enum.proto", "enum1.proto"}, 75, 390},
    {"structrest.proto",
     "mt",
     {"enum.proto", "enum1.proto", "structcommon.proto", "structim.proto"},
     198,
     1443},
    {"structdcs.proto", "mt", {"enum.proto", "enum1.proto"}, 58, 230},
    {"structrtcui.proto", "mt", {}, 18, 70},
};

TEST(RecordFiles, PackageImportsAndCounts) {
  ASSERT_TRUE(MtPbStructCheckRegistration());
  for (const FileFacts& facts : kFileFacts) {
    SCOPED_TRACE(facts.file);
    const FileDescriptor* f = File(facts.file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->syntax(), FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(f->package(), facts.package);
    std::vector<std::string> imports;
    // dependency(i) follows the order of the import statements, which lets the list be compared
    // directly with the expected one.
    for (int i = 0; i < f->dependency_count(); ++i) imports.push_back(f->dependency(i)->name());
    EXPECT_EQ(imports, facts.imports);
    EXPECT_EQ(f->message_type_count(), facts.records);
    EXPECT_EQ(f->enum_type_count(), 0);
    EXPECT_EQ(f->extension_count(), 0);
    EXPECT_EQ(f->service_count(), 0);
    // Summed over top-level records only. That is the complete count because the checks in the
    // loop also require that no record has nested types; a map field would show up there too,
    // since protobuf represents its entries by a nested type.
    int fields = 0;
    for (int i = 0; i < f->message_type_count(); ++i) {
      const Descriptor* d = f->message_type(i);
      fields += d->field_count();
      EXPECT_EQ(d->nested_type_count(), 0) << d->full_name();
      EXPECT_EQ(d->enum_type_count(), 0) << d->full_name();
      EXPECT_EQ(d->oneof_decl_count(), 0) << d->full_name();
    }
    EXPECT_EQ(fields, facts.fields);
  }
}

TEST(RecordFiles, PortRecordLivesInItsOwnPackage) {
  EXPECT_NE(Record("mt.port.TPort"), nullptr);
  // The same short name under "mt" must stay unknown, both to the descriptor lookup and to
  // creation by name, so that callers have to use the longer package.
  EXPECT_EQ(Record("mt.TPort"), nullptr);
  EXPECT_EQ(NewRecord("mt.TPort"), nullptr);
  auto port = NewRecord("mt.port.TPort");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetTypeName(), "mt.port.TPort");
}

TEST(RecordFiles, EveryRecordCanBeCreatedByItsFullName) {
  int count = 0;
  ForEachRecord([&](const Descriptor* d) {
    ++count;
    auto m = NewRecord(d->full_name());
    ASSERT_NE(m, nullptr) << d->full_name();
    EXPECT_EQ(m->GetTypeName(), d->full_name());
    // Compares addresses, not contents. A pool holds one descriptor per type, so equality shows
    // that the created object is of the very type found by name and not of a look-alike built from
    // another pool.
    EXPECT_EQ(m->GetDescriptor(), d);
  });
  // The sum of the records column of kFileFacts, for example 15 from structbase.proto and 199 from
  // structcfg.proto. It also shows that the walk reached the last file.
  EXPECT_EQ(count, 945);
}

TEST(RecordFiles, EveryFieldIsOptionalOrRepeatedAndUnpacked) {
  ForEachRecord([](const Descriptor* d) {
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      SCOPED_TRACE(f->full_name());
      EXPECT_FALSE(f->is_required());
      // Packing changes the bytes of a repeated number field: one length-prefixed block in place
      // of a tag before each element. Turning it on for a field would therefore alter what the
      // record serializes to.
      EXPECT_FALSE(f->is_packed());
      EXPECT_NE(f->type(), FieldDescriptor::TYPE_GROUP);
    }
  });
}

// The record files use only these field types.
TEST(RecordFiles, FieldTypesInUse) {
  // Types left out, such as double, the fixed-width and the zigzag integers, make the test fail as
  // soon as a field uses one. A new type has to be added here on purpose.
  const std::set<FieldDescriptor::Type> allowed = {
      FieldDescriptor::TYPE_UINT32, FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_BOOL,
      FieldDescriptor::TYPE_MESSAGE, FieldDescriptor::TYPE_ENUM,  FieldDescriptor::TYPE_INT32,
      FieldDescriptor::TYPE_BYTES,  FieldDescriptor::TYPE_UINT64, FieldDescriptor::TYPE_INT64,
      FieldDescriptor::TYPE_FLOAT,
  };
  ForEachRecord([&](const Descriptor* d) {
    for (int i = 0; i < d->field_count(); ++i)
      EXPECT_TRUE(allowed.count(d->field(i)->type())) << d->field(i)->full_name();
  });
}

// Field-type statistics of the two files whose make-up is fixed in detail.
struct TypeStats {
  const char* file;
  int optional_fields, repeated_fields;
  // Lists just the types that occur. A type with no fields must be left out rather than given as
  // 0, because the map counted from the descriptors has no entry for it.
  std::map<FieldDescriptor::Type, int> by_type;
};

// Each row can be checked against kFileFacts: for structrest.proto 1337 + 106 = 1443 fields, and
// 435 + 363 + 229 + 1 + 216 + 199 is 1443 as well. For structdcs.proto both sums give 230. A
// changed field needs the row here and the one there updated together.
TEST(RecordFiles, FieldTypeStatistics) {
  const TypeStats stats[] = {
      {"structrest.proto",
       1337,
       106,
       {{FieldDescriptor::TYPE_STRING, 435},
        {FieldDescriptor::TYPE_UINT32, 363},
        {FieldDescriptor::TYPE_BOOL, 229},
        {FieldDescriptor::TYPE_UINT64, 1},
        {FieldDescriptor::TYPE_ENUM, 216},
        {FieldDescriptor::TYPE_MESSAGE, 199}}},
      {"structdcs.proto",
       211,
       19,
       {{FieldDescriptor::TYPE_STRING, 87},
        {FieldDescriptor::TYPE_UINT32, 58},
        {FieldDescriptor::TYPE_BOOL, 22},
        {FieldDescriptor::TYPE_INT32, 2},
        {FieldDescriptor::TYPE_ENUM, 20},
        {FieldDescriptor::TYPE_MESSAGE, 41}}},
  };
  for (const TypeStats& s : stats) {
    SCOPED_TRACE(s.file);
    const FileDescriptor* f = File(s.file);
    ASSERT_NE(f, nullptr);
    int optional_fields = 0, repeated_fields = 0;
    std::map<FieldDescriptor::Type, int> by_type;
    for (int i = 0; i < f->message_type_count(); ++i) {
      const Descriptor* d = f->message_type(i);
      // Whatever is not repeated is counted as optional; that no field is required is checked by
      // EveryFieldIsOptionalOrRepeatedAndUnpacked.
      for (int j = 0; j < d->field_count(); ++j) {
        (d->field(j)->is_repeated() ? repeated_fields : optional_fields)++;
        // The first use of a type creates its entry at 0 before the increment, so an unlisted type
        // adds a key and makes the map comparison below fail.
        by_type[d->field(j)->type()]++;
      }
    }
    EXPECT_EQ(optional_fields, s.optional_fields);
    EXPECT_EQ(repeated_fields, s.repeated_fields);
    EXPECT_EQ(by_type, s.by_type);
  }
}

// The records of one package have unique names across all files.
TEST(RecordFiles, RecordNamesAreUniqueAndFollowTheNamingRule) {
  std::set<std::string> seen;
  ForEachRecord([&](const Descriptor* d) {
    // insert() reports false in second when the name is already in the set. The full name is used,
    // so equal short names in different packages would not count as duplicates.
    EXPECT_TRUE(seen.insert(d->full_name()).second) << d->full_name();
    EXPECT_EQ(d->name()[0], 'T') << d->full_name();
  });
}

// ---------------------------------------------------------------------------
// Field numbering: gaps and declarations out of number order.

struct Numbering {
  const char* record;
  std::vector<int> numbers;  // in declaration order
};

// Serves two tests: the listed records must have exactly these numbers, and every record not
// listed must count up from 1. A record that gets a gap, say by dropping field 6 as in
// mt.TH323Cfg, has to be entered here. The numbers are the wire format, so renumbering a record to
// close its gap would make existing data unreadable as the same fields.
const Numbering kIrregularNumbering[] = {
    {"mt.TAddrBookRosterList", {2}},
    {"mt.TMTUsedPort", {2, 1}},
    {"mt.TMTAllVideoDecoderParamCfg", {2}},
    {"mt.TH323Cfg", {1, 2, 3, 4, 5, 7, 8}},
    {"mt.TVrsSearchFilesReq", {1, 2, 3, 5}},
    {"mt.TNMSLogInCfg", {1, 2, 3, 4, 6, 7, 8, 9, 10}},
    {"mt.TOneChanDSInfo", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23}},
    {"mt.TVidChanParam", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20}},
    {"mt.TMtMiniVmpParam", {2, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"mt.TMtFullLogoParam", {1, 3}},
    {"mt.TWriteRecord", {1, 2, 5, 4, 3}},
    {"mt.TBatchAddContacts", {1, 3}},
    {"mt.TBatchMoveContacts", {1, 3}},
    {"mt.TMTCommonTemplate", {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                              28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}},
    {"mt.TDCSInviteUsr", {1, 3}},
};

TEST(RecordNumbering, IrregularRecordsKeepTheirNumbersAndOrder) {
  for (const Numbering& n : kIrregularNumbering) {
    const Descriptor* d = Record(n.record);
    // A misspelled record in the table fails here; otherwise its entry would exempt nothing in the
    // next test and check nothing in this one.
    ASSERT_NE(d, nullptr) << n.record;
    EXPECT_EQ(NumbersInDeclarationOrder(d), n.numbers) << n.record;
  }
}

// Every other record numbers its fields 1, 2, 3, ... in declaration order.
TEST(RecordNumbering, AllOtherRecordsAreNumberedFromOneWithoutGaps) {
  std::set<std::string> irregular;
  for (const Numbering& n : kIrregularNumbering) irregular.insert(n.record);
  ForEachRecord([&](const Descriptor* d) {
    // Returns from the lambda only, which skips this record and lets the walk go on.
    if (irregular.count(d->full_name())) return;
    // A record with three fields must give {1, 2, 3}. One without fields gives two empty vectors,
    // which are equal, so it passes.
    std::vector<int> expected(d->field_count());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i) + 1;
    EXPECT_EQ(NumbersInDeclarationOrder(d), expected) << d->full_name();
  });
}

TEST(RecordNumbering, OutOfOrderDeclarationsKeepTheirNames) {
  const Descriptor* used_port = Record("mt.TMTUsedPort");
  ASSERT_NE(used_port, nullptr);
  // The index is the position in the declaration, not the number: "name" is at index 0 but has
  // number 2, and "port" at index 1 has number 1.
  EXPECT_EQ(used_port->field(0)->name(), "name");
  EXPECT_EQ(used_port->field(1)->name(), "port");

  const Descriptor* write = Record("mt.TWriteRecord");
  ASSERT_NE(write, nullptr);
  // In declaration order these carry the numbers 1, 2, 5, 4, 3, so "KeyFrame" is field 5 and
  // "DataBuffer" field 3. Sorting the declarations by number would break this check even though
  // the wire format stayed the same.
  const char* names[] = {"StreamNumber", "MediaType", "KeyFrame", "BufferSize", "DataBuffer"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(write->field(i)->name(), names[i]);
}

// Names and numbers that look like slips but are the real ones.
struct NamedField {
  const char* record;
  const char* field;
  int number;
};

// Code that reaches a field by name through reflection needs the exact spelling, so correcting one
// of these names would break it while the bytes stayed the same.
TEST(RecordNumbering, OddNamesStandAsTheyAre) {
  const NamedField fields[] = {
      {"mt.TMTAddMeeting", "vmeetingparam", 18},
      {"mt.TMTModifyMeeting", "vMeetingParam", 19},
      {"mt.TMTInstantConfElement", "autoEnd", 11},
      {"mt.TMTInstantConfElement", "preoccupyResource", 12},
      {"mt.TMTInstantConference", "preoccpuyResouce", 32},
      {"mt.TMTCommonTemplate", "bitrate", 4},
      {"mt.TDCSInviteUsr", "confaddr", 3},
      {"mt.TMTAgentLoudspeakerList", "loadspeaker_info", 1},
      {"mt.TMTServerAddr", "emType", 1},
      {"mt.TMTServerAddr", "Domain", 2},
      {"mt.TDNSParam", "auto", 2},
  };
  for (const NamedField& nf : fields) {
    const Descriptor* d = Record(nf.record);
    ASSERT_NE(d, nullptr) << nf.record;
    const FieldDescriptor* f = d->FindFieldByName(nf.field);
    ASSERT_NE(f, nullptr) << nf.record << "." << nf.field;
    EXPECT_EQ(f->number(), nf.number) << nf.record << "." << nf.field;
  }
  // Field names are case-sensitive, and each spelling must exist in its own record only. Both
  // records were asserted non-null by the loop above, so the lookups are used without another
  // check.
  EXPECT_EQ(Record("mt.TMTAddMeeting")->FindFieldByName("vMeetingParam"), nullptr);
  EXPECT_EQ(Record("mt.TMTModifyMeeting")->FindFieldByName("vmeetingparam"), nullptr);
}

// ---------------------------------------------------------------------------
// Declared defaults.

struct DeclaredDefault {
  const char* record;
  const char* field;
  const char* value;  // uint32 as decimal, bool as true/false, enum as value name
};

// Also the complete list of fields with a declared default, so a new default in a record file
// needs a row here. Rows with "0" or "false" matter too: protobuf tells a declared zero from no
// declaration, although both read the same.
const DeclaredDefault kDeclaredDefaults[] = {
    // structcfg
    {"mt.TServerLoginPort", "https_port", "60090"},
    {"mt.TMtBandWidthTest", "enable", "true"},
    {"mt.TMtBandWidthTest", "up", "0"},
    {"mt.TMtBandWidthTest", "down", "0"},
    {"mt.TMTMcRSParam", "first_time_span", "40"},
    {"mt.TMTMcRSParam", "second_time_span", "2000"},
    {"mt.TMTMcRSParam", "third_time_span", "0"},
    {"mt.TMTMcRSParam", "reject_time_span", "0"},
    {"mt.TMTShortMsgCfg", "background_color_index", "7"},
    // structcommon
    {"mt.TNetAddr", "ip_type", "emIpV4"},
    {"mt.TPrsParam", "first_time_span", "40"},
    {"mt.TPrsParam", "second_time_span", "80"},
    {"mt.TPrsParam", "third_time_span", "160"},
    {"mt.TPrsParam", "reject_time_span", "200"},
    {"mt.TPrsParam", "send_buf_time_span", "1000"},
    // structconf
    {"mt.TAudDes", "aac_rate", "96"},
    {"mt.TAudChanParam", "aac_bitrate", "96"},
    {"mt.TVidCapList", "active", "true"},
    {"mt.TAudCapList", "active", "true"},
    {"mt.TMtConfInfo", "dual_mode", "MT_DUAL_MODE_EVERYONE"},
    {"mt.TInnerMCRunInfo", "mc_is_exist", "false"},
    {"mt.TInnerMCRunInfo", "mc_is_active", "false"},
    {"mt.TInnerMCRunInfo", "mc_is_inconf", "false"},
    {"mt.TInnerMCRunInfo", "p2p_pa_handle", "0"},
};

// Turns the value that a getter returns into the text form used in kDeclaredDefaults. For a field
// that is not set, the getter returns the default, so https_port of an empty record gives "60090".
// The field must be singular and belong to the type of m, as reflection requires.
std::string ValueText(const Message& m, const FieldDescriptor* f) {
  const auto* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(m, f));
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(m, f) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetEnum(m, f)->name();
    // Equals no value in the table, so a row for a field of another type fails visibly until a
    // case is added for it.
    default: return "<unexpected type>";
  }
}

TEST(RecordDefaults, DeclaredDefaultsAreReadFromAnEmptyRecord) {
  for (const DeclaredDefault& dd : kDeclaredDefaults) {
    SCOPED_TRACE(std::string(dd.record) + "." + dd.field);
    auto m = NewRecord(dd.record);
    ASSERT_NE(m, nullptr);
    // Zero bytes are a valid encoding of these records because none has a required field. Parsing
    // them puts the record in the state a receiver sees when the sender set nothing.
    ASSERT_TRUE(m->ParseFromString(""));
    const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(dd.field);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->has_default_value());
    // Presence and value are separate: the field reads as its default while still counting as not
    // set.
    EXPECT_FALSE(m->GetReflection()->HasField(*m, f));
    EXPECT_EQ(ValueText(*m, f), dd.value);
    // A default is not written: the record still serializes to nothing.
    EXPECT_EQ(m->SerializeAsString(), "");
  }
}

// No other field of the record files declares a default.
TEST(RecordDefaults, OnlyTheKnownFieldsDeclareADefault) {
  // Built as record, dot, field, for example "mt.TServerLoginPort.https_port", which is the form
  // full_name() gives for a field.
  std::set<std::string> expected;
  for (const DeclaredDefault& dd : kDeclaredDefaults)
    expected.insert(std::string(dd.record) + "." + dd.field);
  std::set<std::string> found;
  ForEachRecord([&](const Descriptor* d) {
    for (int i = 0; i < d->field_count(); ++i)
      if (d->field(i)->has_default_value()) found.insert(d->field(i)->full_name());
  });
  // Comparing whole sets catches both directions: a default missing from the table and a table row
  // whose field no longer declares one.
  EXPECT_EQ(found, expected);
}

// A default that was explicitly set is written, even when it equals the default.
TEST(RecordDefaults, ExplicitlySetDefaultValueIsSerialized) {
  auto m = NewRecord("mt.TServerLoginPort");
  ASSERT_NE(m, nullptr);
  const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName("https_port");
  // Setting the field marks it present whatever the value, here the same 60090 that an empty
  // record would read.
  m->GetReflection()->SetUInt32(m.get(), f, 60090);
  auto copy = NewRecord("mt.TServerLoginPort");
  ASSERT_TRUE(copy->ParseFromString(m->SerializeAsString()));
  // This is the check that tells the cases apart, since the value below would read 60090 even if
  // nothing had been written. The descriptor taken from the first record also fits the copy,
  // because both are of the same type.
  EXPECT_TRUE(copy->GetReflection()->HasField(*copy, f));
  EXPECT_EQ(copy->GetReflection()->GetUInt32(*copy, f), 60090u);
}

// ---------------------------------------------------------------------------
// Enumeration fields without a declared default read the first value that their
// enumeration declares, which for some enumerations is not 0.

struct EnumDefault {
  const char* record;
  const char* field;
  const char* value;
  // Checked besides the name, so that renumbering a value is noticed even when its name stays.
  int number;
};

TEST(RecordDefaults, EnumerationFieldsReadTheFirstDeclaredValue) {
  // The order of the values within an enumeration matters here: putting another value first would
  // change what each unset field of that type reads, without any change to the record files.
  const EnumDefault cases[] = {
      {"mt.TMtConfNameInfo", "open_mode", "emMt_OPEN", 1},
      {"mt.TMtConfDetailInfo", "open_mode", "emMt_OPEN", 1},
      {"mt.TMtCreateConfParam", "open_mode", "emMt_OPEN", 1},
      {"mt.TMtConfInfo", "open_mode", "emMt_OPEN", 1},
      {"mt.TMtConfNameInfo", "clarity_mode", "EmMt_HD_MODE", 1},
      {"mt.TMtConfDetailInfo", "clarity_mode", "EmMt_HD_MODE", 1},
      {"mt.TShortMsg", "roll_speed", "emROLL_SPEED_1", 1},
      {"mt.TDeclineInfo", "reason", "im_decline_reason_unknown", 1},
      {"mt.TMTSearchUserInfo", "emoperateuser", "emOperateUserAdd", 1},
      {"mt.TMTCommonTemplate", "safeConf", "emMt_OPEN", 1},
      // declared default wins over the first value (MT_DUAL_MODE_SPEAKER, 0)
      {"mt.TMtConfInfo", "dual_mode", "MT_DUAL_MODE_EVERYONE", 1},
      {"mt.TNetAddr", "ip_type", "emIpV4", 0},
  };
  for (const EnumDefault& c : cases) {
    SCOPED_TRACE(std::string(c.record) + "." + c.field);
    auto m = NewRecord(c.record);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->ParseFromString(""));
    const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr);
    // Ends the test before the enumeration getters below, which protobuf aborts on for a field of
    // another type.
    ASSERT_EQ(f->cpp_type(), FieldDescriptor::CPPTYPE_ENUM);
    EXPECT_FALSE(m->GetReflection()->HasField(*m, f));
    EXPECT_EQ(m->GetReflection()->GetEnum(*m, f)->name(), c.value);
    EXPECT_EQ(m->GetReflection()->GetEnumValue(*m, f), c.number);
  }
}

// The same over every singular enumeration field of every record file.
TEST(RecordDefaults, EveryEnumerationFieldDefaultsToItsFirstValueUnlessDeclared) {
  // Counts fields, not enumerations: one enumeration used by several fields adds one for each.
  int nonzero_first = 0;
  ForEachRecord([&](const Descriptor* d) {
    auto m = NewRecord(d->full_name());
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      // Repeated fields have no default, and the singular getter used below must not be called on
      // them.
      if (f->cpp_type() != FieldDescriptor::CPPTYPE_ENUM || f->is_repeated()) continue;
      // value(0) is the value declared first, not the smallest one, and protobuf requires an
      // enumeration to have at least one value.
      const EnumDescriptor* e = f->enum_type();
      const int want = f->has_default_value() ? f->default_value_enum()->number()
                                              : e->value(0)->number();
      // A field with a declared default is left out even if that default is not 0. In
      // mt.TMtConfInfo, open_mode counts, as its first value is 1, but dual_mode does not, as its
      // 1 comes from a declaration.
      if (!f->has_default_value() && want != 0) ++nonzero_first;
      EXPECT_EQ(m->GetReflection()->GetEnumValue(*m, f), want) << f->full_name();
    }
  });
  // Fields typed by an enumeration whose first value is not 0.
  EXPECT_EQ(nonzero_first, 38);
}

}  // namespace
