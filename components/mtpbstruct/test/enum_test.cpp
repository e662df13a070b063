// The enumeration files enum1.proto and enum.proto: numbers, first values,
// validity, irregular names, and how an undeclared number is received.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include "enum.pb.h"
#include "enum1.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

namespace pb = google::protobuf;

// Asking MtSchemaPool() and not the generated pool makes the schema get registered before the
// lookup. The argument is the name without its package, so Enum("EmVidPort") asks for
// "mt.EmVidPort". The result is null when no schema file declares the name.
const pb::EnumDescriptor* Enum(const std::string& name) {
  return MtSchemaPool()->FindEnumTypeByName("mt." + name);
}

// Both files are reached through the descriptor of one enumeration in each, so this test needs no
// lookup by name.
TEST(EnumFiles, HoldTheirEnumerationsInOrder) {
  const pb::FileDescriptor* enum1 = mt::EmFtSdiUseType_descriptor()->file();
  const pb::FileDescriptor* enumMain = mt::EmAiMtFunction_descriptor()->file();
  EXPECT_EQ(enum1->name(), "enum1.proto");
  EXPECT_EQ(enumMain->name(), "enum.proto");
  // The counts are asserted, not just expected, because enum_type(i) below requires an index
  // smaller than the count: 35 and 306 are the last ones for 36 and 307.
  ASSERT_EQ(enum1->enum_type_count(), 36);
  ASSERT_EQ(enumMain->enum_type_count(), 307);
  EXPECT_EQ(enum1->message_type_count(), 0);
  EXPECT_EQ(enumMain->message_type_count(), 0);
  // Neither file imports the other, so a file that uses enumerations of both has to name both as
  // dependencies, as ProbeRecord does.
  EXPECT_EQ(enum1->dependency_count(), 0);
  EXPECT_EQ(enumMain->dependency_count(), 0);
  // First and last of each file, and the boundary between the two halves of
  // the main file.
  EXPECT_EQ(enum1->enum_type(0)->name(), "EmFtSdiUseType");
  EXPECT_EQ(enum1->enum_type(35)->name(), "EmImageFormat");
  EXPECT_EQ(enumMain->enum_type(0)->name(), "EmAiMtFunction");
  EXPECT_EQ(enumMain->enum_type(120)->name(), "EmNetType");
  EXPECT_EQ(enumMain->enum_type(121)->name(), "EmUpgradeVerLevel");
  EXPECT_EQ(enumMain->enum_type(306)->name(), "EmFtVideoInportGroup");
}

// The enumerations whose first declared value, and so the value an unset
// field reads, is not 0. Every other enumeration starts at 0.
TEST(EnumFiles, FirstDeclaredValueIsZeroExceptForTheseEnumerations) {
  const std::set<std::string> nonZeroFirst = {
      // enum1.proto
      "EmFtAudFileFormat", "EmFtFirmwareType", "EmFtResetType", "EmFtOsdScalingType", "EmFtMaxVidSrc",
      "EmRestMeetingState",
      // enum.proto, first half
      "EmStackInitFailReason", "EmRollMsgSpeed", "EmMtLogChnnlType", "EmMtMcu2MtNtfMsgType", "EmMtClarity",
      "EmMtConfFailureReason", "EmMtOpenMode", "EmDualVideoShowMode", "EmDisplayDeviceType", "EmOsdScreenMode",
      "EmMtPathType", "EImDeclineReason", "EmMtOperateUserInfo", "EmH323SrvType", "EmSipSrvType", "EmRtspStatus",
      "EmVMeetingVideoModel",
      // enum.proto, second half
      "EmUpgradeType", "EmVidDecTypeMode", "EmPubPriType", "EmDcsConnectErrCode", "EmDcsAdpRejectJoinConfCode",
      "EmAuthCancelReason", "EmCameraCtrlType", "EmMtVConfResources", "EmLoginFailReason", "EmCodecBoardType"};
  for (const pb::FileDescriptor* file : {mt::EmFtSdiUseType_descriptor()->file(), mt::EmAiMtFunction_descriptor()->file()}) {
    for (int i = 0; i < file->enum_type_count(); ++i) {
      const pb::EnumDescriptor* e = file->enum_type(i);
      // Comparing the two conditions for equality checks the list in both directions: a listed
      // enumeration that starts at 0 fails, and so does an unlisted one that starts elsewhere.
      // EmFtMaxVidSrc starts at 1 and is listed (true, true); EmFtCameraType starts at 0 and is
      // not (false, false).
      EXPECT_EQ(e->value(0)->number() != 0, nonZeroFirst.count(e->name()) == 1)
          << e->name() << " starts at " << e->value(0)->number();
    }
  }
  // The loop above looks only at enumerations that exist, so a listed name that matches none of
  // them would pass unnoticed without this lookup.
  for (const std::string& name : nonZeroFirst) {
    EXPECT_NE(Enum(name), nullptr) << name;
  }
}

// An enumeration with the name and number of its value(0), which is the value declared first and
// not necessarily the smallest.
struct FirstValueCase {
  const char* enumeration;
  const char* first;
  int number;
};

TEST(EnumFiles, FirstDeclaredValues) {
  const FirstValueCase cases[] = {
      {"EmFtAudFileFormat", "emAudFileBit", 1},
      {"EmFtMaxVidSrc", "emMaxVidSrcInvalid", 1},
      {"EmRestMeetingState", "emRestMeetingState_Book", 1},
      {"EmStackInitFailReason", "emH323InitSuccess", 1},
      {"EmCodecBoardType", "em_MainBoard_1", 1},
      {"EmUpgradeType", "emSusUpgrade", 1},
      {"EmMtClarity", "EmMt_HD_MODE", 1},
      {"EmRtspStatus", "emRtspInit", 1},
      {"EmMtAddrType", "emAddrIP", 0},
      {"EmFtCameraType", "emCameraGeneral", 0},
      {"emConnection", "EmPub", 0},
  };
  for (const FirstValueCase& c : cases) {
    const pb::EnumDescriptor* e = Enum(c.enumeration);
    // A missing name ends the whole test here, since the next lines dereference the descriptor.
    ASSERT_NE(e, nullptr) << c.enumeration;
    EXPECT_EQ(e->value(0)->name(), c.first);
    EXPECT_EQ(e->value(0)->number(), c.number);
  }
}

// One number put to one enumeration. Rows with valid false lie in a gap between declared numbers
// or outside their range.
struct ValidityCase {
  const char* enumeration;
  int number;
  bool valid;
};

// Many rows come in groups around the edge of a gap: EmFtStreamType has 8 and 10 but not 9, so a
// check of the range alone would not satisfy them.
TEST(EnumFiles, ValidityFollowsTheDeclaredNumbers) {
  const ValidityCase cases[] = {
      {"EmFtStreamType", 8, true},       {"EmFtStreamType", 9, false},      {"EmFtStreamType", 10, true},
      {"EmFtStreamType", 18, true},      {"EmFtStreamType", 19, false},     {"EmShortCutKeyFuc", 7, true},
      {"EmShortCutKeyFuc", 8, false},    {"EmShortCutKeyFuc", 19, false},   {"EmShortCutKeyFuc", 20, true},
      {"EmShortCutKeyFuc", 21, false},   {"EmCommEnableEvt", 1, true},      {"EmCommEnableEvt", 2, false},
      {"EmCommEnableEvt", 5, true},      {"EmFtAudFileFormat", 0, false},   {"EmFtMaxVidSrc", 0, false},
      {"EmFtCameraType", 4, false},      {"EmFtCameraType", -1, false},     {"EmFtUpgradeType", 5, true},
      {"EmRestMeetingState", 4, false},  {"EmRestMeetingState", 6, true},   {"EmMtModel", 4, false},
      {"EmMtModel", 9, true},            {"EmMtModel", 85, true},           {"EmMtModel", 103, false},
      {"EmZrtMtModel", 5, true},         {"EmZrtMtModel", 6, false},        {"EmZrtMtModel", 9, true},
      {"EmMtResolution", 100, true},     {"EmMtCallDisReason", 100, true},  {"EmMtVmpStyle", 100, true},
      {"EmMtPathType", 255, true},       {"EmMtFile", 255, true},           {"EmMtRecordErr", 104, true},
      {"EmAlarmCode", 1018, true},       {"EmNmsLoginResult", 255, true},   {"EmStreamNumber", 128, true},
      {"EmAiAudioType", 100, true},      {"EmMtWarnType", 32768, true},     {"EmMtWarnType", 3, false},
      {"EmRemoteType", 5, true},         {"EmEquipmentUpgrading", 7, true}, {"EmEquipmentUpgrading", 8, false},
      {"EmCodecBoardType", 0, false},    {"EmCodecBoardType", 12, true},    {"EmCodecBoardType", 22, false},
      {"EmCodecBoardType", 32, true},    {"EmVidPort", 5, true},            {"EmVidPort", 6, false},
      {"EmAudPort", 1, true},            {"EmAudPort", 2, false},           {"EmFeccPTFZRequest", 192, true},
      {"EmFeccPTFZRequest", 64, false},  {"EmMtCallDisReason", 6, false},   {"EmMtCallDisReason", 58, false},
      {"EmMtWarnType", 0, true},         {"EmMtWarnType", 1, true},         {"EmMtWarnType", 2, true},
      {"EmMtWarnType", 4, true},         {"EmMtWarnType", 8, true},         {"EmMtWarnType", 16, false},
      {"EmAlarmCode", 7, true},          {"EmAlarmCode", 1010, true},       {"EmAlarmCode", 8, false},
      {"EmAlarmCode", 1012, false},
  };
  for (const ValidityCase& c : cases) {
    const pb::EnumDescriptor* e = Enum(c.enumeration);
    ASSERT_NE(e, nullptr) << c.enumeration;
    // FindValueByNumber() gives null for a number that is not declared, which turns the lookup
    // into a yes or no to compare with the row. For EmMtWarnType 2 and 4 are found and 3 is not.
    EXPECT_EQ(e->FindValueByNumber(c.number) != nullptr, c.valid) << c.enumeration << " " << c.number;
  }
  // The generated validity tests agree with the descriptors.
  EXPECT_FALSE(mt::EmFtStreamType_IsValid(9));
  EXPECT_TRUE(mt::EmFtStreamType_IsValid(10));
  // The table above samples only the ends of this gap (8 and 19); here each number in it is tried.
  for (int n = 8; n <= 19; ++n) {
    EXPECT_FALSE(mt::EmShortCutKeyFuc_IsValid(n)) << n;
  }
  EXPECT_TRUE(mt::EmShortCutKeyFuc_IsValid(20));
  // The generated _MIN and _MAX are the smallest and largest declared numbers, and they say
  // nothing about gaps: EmMtWarnType_MAX is 32768, yet 3 is not a value. EmFtMaxVidSrc starts at
  // 1, so 0 lies below its _MIN.
  EXPECT_EQ(mt::EmFtMaxVidSrc_MIN, mt::emMaxVidSrcInvalid);
  EXPECT_EQ(mt::EmFtMaxVidSrc_MAX, mt::emMaxVidSrc4k);
  EXPECT_EQ(mt::EmShortCutKeyFuc_MAX, mt::emClose);
  EXPECT_EQ(mt::EmMtWarnType_MAX, 32768);
  // Every terminal model number from 7 to 102 is a value, 4 to 6 are not.
  for (int n = 4; n <= 6; ++n) {
    EXPECT_FALSE(mt::EmMtModel_IsValid(n)) << n;
  }
  for (int n = 7; n <= 102; ++n) {
    EXPECT_TRUE(mt::EmMtModel_IsValid(n)) << n;
  }
}

// Guards against a schema whose values were sorted by number. Descriptors keep the order of
// declaration, and the first declared value is the default of an unset field, so sorting could
// change what is read.
TEST(EnumFiles, ValuesDeclaredOutOfNumberOrderKeepTheirOrder) {
  for (const char* name : {"EmH264AdditionalModes", "EmFeccPTFZRequest"}) {
    const pb::EnumDescriptor* e = Enum(name);
    ASSERT_NE(e, nullptr) << name;
    bool ascending = true;
    // Each value is compared with the one before it, hence the start at 1. One step that does not
    // rise makes the flag false, and the && keeps it false to the end.
    for (int i = 1; i < e->value_count(); ++i) {
      ascending = ascending && e->value(i - 1)->number() < e->value(i)->number();
    }
    EXPECT_FALSE(ascending) << name;
  }
}

TEST(EnumFiles, IrregularNamesAreKeptExactly) {
  const char* values[] = {"EmPub", "EmSub", "EmAssPub", "EmAssSub", "EmConnEnd", "emOLL_MODE_VIDEO",
                          "emMediaMdoeNone", "EmMt_HD_MODE", "emMobileDataLinkLinkStateConnected",
                          "MT_DUAL_MODE_SPEAKER", "im_mt_type_unknown", "EmAiMtFunEnd"};
  // Values are looked up among the files already built; the pool's index of
  // not yet built files holds only top-level names.
  ASSERT_NE(mt::EmFtSdiUseType_descriptor(), nullptr);
  // Asking for the descriptor of one enumeration builds its whole file, so these two calls make
  // the values of both files available to the loop below.
  ASSERT_NE(mt::EmAiMtFunction_descriptor(), nullptr);
  for (const char* value : values) {
    // Protobuf places a value in the scope around its enumeration, not inside it: EmPub of
    // emConnection has the full name "mt.EmPub", not "mt.emConnection.EmPub". Value names must
    // therefore be unique across the package.
    EXPECT_NE(MtSchemaPool()->FindEnumValueByName(std::string("mt.") + value), nullptr) << value;
  }
  // Lookups match the exact spelling and case, so a name corrected or brought into line with the
  // others in the schema would no longer be found here.
  for (const char* name : {"emConnection", "EImDeclineReason", "APIType", "EMWBAModeGainType", "EmFilpType"}) {
    EXPECT_NE(Enum(name), nullptr) << name;
  }
}

TEST(EnumFiles, ValuesLeftUnnamedInTheListingsExist) {
  // The hardware room terminal models: 66 values besides the 34 named ones.
  const pb::EnumDescriptor* model = Enum("EmMtModel");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->value_count(), 100);
  // The ranges below give 7 + 1 + 28 + 30 = 66 numbers, which with the 34 named values make the
  // 100 counted above.
  std::vector<int> room;
  for (int n = 9; n <= 15; ++n) room.push_back(n);
  room.push_back(21);
  for (int n = 23; n <= 50; ++n) room.push_back(n);
  for (int n = 56; n <= 85; ++n) room.push_back(n);
  for (int n : room) {
    EXPECT_NE(model->FindValueByNumber(n), nullptr) << n;
  }
  const pb::EnumDescriptor* board = Enum("EmCodecBoardType");
  ASSERT_NE(board, nullptr);
  // The count is not the highest number plus one: this enumeration starts at 1, lacks 22 and still
  // has 32.
  EXPECT_EQ(board->value_count(), 22);
  // The counts complement the sampled numbers of the validity test: EmVidPort has six values, with
  // 5 valid and 6 not, while the seven of EmZrtMtModel include 9 beyond a gap at 6.
  EXPECT_EQ(Enum("EmZrtMtModel")->value_count(), 7);
  EXPECT_EQ(Enum("EmVidPort")->value_count(), 6);
  EXPECT_EQ(Enum("EmAudPort")->value_count(), 2);
  EXPECT_EQ(Enum("EmEquipmentUpgrading")->value_count(), 8);
  EXPECT_EQ(Enum("EmFtUpgradeType")->value_count(), 25);
  EXPECT_EQ(Enum("EmRemoteType")->value_count(), 7);
}

// A record with one optional field of each given enumeration, built at run
// time over the generated pool (no schema record has fields of these types).
class ProbeRecord {
 public:
  // The schema pool becomes the underlay of pool_: what pool_ lacks is looked up there, but the
  // probe file is added to pool_ alone. That is why several probes can use the same file and
  // record names without a clash.
  explicit ProbeRecord(const std::vector<std::string>& enums) : pool_(MtSchemaPool()) {
    // No syntax is set, so protobuf takes the file as proto2. The tests below depend on that:
    // presence is tracked for each field, an unset enumeration field reads its first declared
    // value, and an undeclared number goes to the unknown fields.
    pb::FileDescriptorProto file;
    file.set_name("mtpb_enum_probe.proto");
    file.set_package("mtpbprobe");
    // Both imports are needed, because BuildFile() refuses a type from a file that is not among
    // the dependencies.
    file.add_dependency("enum1.proto");
    file.add_dependency("enum.proto");
    pb::DescriptorProto* record = file.add_message_type();
    record->set_name("TProbe");
    int number = 1;
    for (const std::string& e : enums) {
      pb::FieldDescriptorProto* field = record->add_field();
      // Names and numbers count from 1 while descriptor indexes count from 0: the first
      // enumeration given becomes field(0), named "f1" with number 1. The number is raised only
      // after the name has used it.
      field->set_name("f" + std::to_string(number));
      field->set_number(number++);
      field->set_label(pb::FieldDescriptorProto::LABEL_OPTIONAL);
      field->set_type(pb::FieldDescriptorProto::TYPE_ENUM);
      // The leading point marks a full name; without it protobuf would search outwards from the
      // scope of the probe record.
      field->set_type_name(".mt." + e);
    }
    // BuildFile() returns null when it rejects the file, for example for an unknown enumeration.
    // descriptor_ is then null, and a test must check it before it calls New().
    const pb::FileDescriptor* built = pool_.BuildFile(file);
    descriptor_ = built ? built->message_type(0) : nullptr;
  }
  const pb::Descriptor* descriptor() const { return descriptor_; }
  // Needs a non-null descriptor(). The caller owns the record, but its type data belongs to
  // factory_, so the record must be destroyed before the probe. The tests get this by declaring
  // the probe first.
  std::unique_ptr<pb::Message> New() { return std::unique_ptr<pb::Message>(factory_.GetPrototype(descriptor_)->New()); }

 private:
  // The order of these members matters: they are destroyed in reverse, so the factory goes before
  // the pool that holds the descriptors it uses.
  pb::DescriptorPool pool_;
  pb::DynamicMessageFactory factory_;
  const pb::Descriptor* descriptor_ = nullptr;
};

TEST(EnumFields, UnsetFieldReadsTheFirstDeclaredValue) {
  ProbeRecord probe({"EmFtMaxVidSrc", "EmFtCameraType", "EmCodecBoardType", "EmRestMeetingState", "EmMtClarity",
                     "EmRtspStatus", "EmUpgradeType"});
  ASSERT_NE(probe.descriptor(), nullptr);
  auto record = probe.New();
  const pb::Reflection* r = record->GetReflection();
  const pb::Descriptor* d = probe.descriptor();
  // Field indexes follow the order of the names given to the probe. GetEnumValue() returns a plain
  // number, so it can be compared with a generated constant or with 1.
  EXPECT_EQ(r->GetEnumValue(*record, d->field(0)), mt::emMaxVidSrcInvalid);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(1)), mt::emCameraGeneral);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(2)), 1);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(3)), mt::emRestMeetingState_Book);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(4)), mt::EmMt_HD_MODE);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(5)), mt::emRtspInit);
  EXPECT_EQ(r->GetEnumValue(*record, d->field(6)), mt::emSusUpgrade);
  // Shows that the numbers read above are defaults and that reading them has stored nothing in the
  // record.
  for (int i = 0; i < d->field_count(); ++i) {
    EXPECT_FALSE(r->HasField(*record, d->field(i)));
  }
}

// Encodes a single field by hand, so that a test can send numbers the enumeration does not
// declare. Field 1 with value 4 becomes the two bytes 08 04.
std::string VarintField(int number, uint64_t value) {
  std::string out;
  pb::io::StringOutputStream stream(&out);
  pb::io::CodedOutputStream coded(&stream);
  // A tag is the field number shifted left by three, with the wire type in the low bits. They stay
  // 0 here, which is the type for a varint: 1 << 3 = 8.
  coded.WriteTag(static_cast<uint32_t>(number) << 3);
  coded.WriteVarint64(value);
  // The coded stream works in a buffer that can be longer than what was written. Trim() gives the
  // unused rest back, and it has to happen before the return, because the streams are destroyed
  // only after the result has been made from the string.
  coded.Trim();
  return out;
}

struct UndeclaredCase {
  const char* enumeration;
  int undeclared;  // received, not a value: kept as an unknown field
  int declared;    // received, a value: taken
};

TEST(EnumFields, UndeclaredNumberIsKeptAsUnknownField) {
  const UndeclaredCase cases[] = {
      {"EmFtCameraType", 4, 3},
      {"EmMtAddrType", 7, 1},
      {"EmFtMaxVidSrc", 0, 4},
      {"EmShortCutKeyFuc", 8, 20},
  };
  for (const UndeclaredCase& c : cases) {
    SCOPED_TRACE(c.enumeration);
    ProbeRecord probe({c.enumeration});
    ASSERT_NE(probe.descriptor(), nullptr);
    const pb::FieldDescriptor* field = probe.descriptor()->field(0);
    // The value the field must still read after an undeclared number has arrived, since it then
    // counts as unset.
    const int first = field->enum_type()->value(0)->number();

    const std::string bytes = VarintField(1, static_cast<uint64_t>(c.undeclared));
    auto record = probe.New();
    // An undeclared number is not a parse error; only the checks that follow show where it went.
    ASSERT_TRUE(record->ParseFromString(bytes));
    const pb::Reflection* r = record->GetReflection();
    EXPECT_FALSE(r->HasField(*record, field));
    EXPECT_EQ(r->GetEnumValue(*record, field), first);
    const pb::UnknownFieldSet& unknown = r->GetUnknownFields(*record);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), 1);
    EXPECT_EQ(unknown.field(0).varint(), static_cast<uint64_t>(c.undeclared));
    // Unknown fields are written out again, so a number this schema does not know passes through
    // unchanged: 08 04 in, 08 04 out.
    EXPECT_EQ(record->SerializeAsString(), bytes);

    // The counterpart with a declared number, such as 3 for EmFtCameraType: the field is set and
    // nothing is left among the unknown fields.
    auto taken = probe.New();
    ASSERT_TRUE(taken->ParseFromString(VarintField(1, static_cast<uint64_t>(c.declared))));
    EXPECT_TRUE(taken->GetReflection()->HasField(*taken, field));
    EXPECT_EQ(taken->GetReflection()->GetEnumValue(*taken, field), c.declared);
    EXPECT_EQ(taken->GetReflection()->GetUnknownFields(*taken).field_count(), 0);
  }
}

}  // namespace
