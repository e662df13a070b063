// Cross-file checks of the schema: every file, record and enumeration that
// protoc compiled from proto/ is registered in this process, can be created
// by its full name, and behaves as the schema conventions require. The cases
// come from protoc's descriptor set of the sources, so a new or changed
// schema file is covered without editing this test.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/strutil.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "mtpbstruct/mtpbstruct.h"
#include "schema_fixture.h"

namespace {

namespace pb = google::protobuf;
using pb::util::MessageDifferencer;
using mtpbtest::FillRecord;
using mtpbtest::SchemaSources;

const pb::DescriptorPool& Pool() {
  return *MtSchemaPool();
}

std::string FullName(const pb::FileDescriptorProto& file, const std::string& name) {
  return file.package().empty() ? name : file.package() + "." + name;
}

// Every record of the sources, by full name.
std::vector<std::string> AllRecordNames() {
  std::vector<std::string> names;
  for (const auto& file : SchemaSources().file()) {
    for (const auto& record : file.message_type()) {
      names.push_back(FullName(file, record.name()));
    }
  }
  return names;
}

// The files of the schema with their packages and imports (in import order).
struct FileRow {
  const char* name;
  const char* package;
  std::vector<std::string> imports;
};

const std::vector<FileRow>& FileTable() {
  static const std::vector<FileRow> rows = {
      {"message.proto", "mt", {}},
      {"enum1.proto", "mt", {}},
      {"enum.proto", "mt", {}},
      {"structbase.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"port.proto", "mt.port", {}},
      {"structkeydriver.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"structcontacts.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}},
      {"structdevice.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"structcfg.proto",
       "mt",
       {"enum.proto", "enum1.proto", "structcommon.proto", "structbase.proto", "structconf.proto"}},
      {"structcommon.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"structagent.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto", "structcfg.proto"}},
      {"structconf.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}},
      {"structmp.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto", "structcfg.proto"}},
      {"structnet.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto"}},
      {"structim.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"structrest.proto", "mt", {"enum.proto", "enum1.proto", "structcommon.proto", "structim.proto"}},
      {"structdcs.proto", "mt", {"enum.proto", "enum1.proto"}},
      {"structrtcui.proto", "mt", {}},
  };
  return rows;
}

TEST(SchemaFiles, TableMatchesSourcesAndRegistration) {
  std::set<std::string> fromTable;
  for (const FileRow& row : FileTable()) {
    SCOPED_TRACE(row.name);
    fromTable.insert(row.name);
    const pb::FileDescriptor* file = Pool().FindFileByName(row.name);
    ASSERT_NE(file, nullptr) << "not registered";
    EXPECT_EQ(file->package(), row.package);
    EXPECT_EQ(file->syntax(), pb::FileDescriptor::SYNTAX_PROTO2);
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) {
      imports.push_back(file->dependency(i)->name());
    }
    EXPECT_EQ(imports, row.imports);
  }
  std::set<std::string> fromSources;
  for (const auto& file : SchemaSources().file()) {
    fromSources.insert(file.name());
  }
  EXPECT_EQ(fromSources, fromTable);
  std::set<std::string> fromHelper(MtSchemaFiles().begin(), MtSchemaFiles().end());
  EXPECT_EQ(fromHelper, fromTable);
  EXPECT_TRUE(MtPbStructCheckRegistration());
}

TEST(SchemaFiles, HelperListsImportsBeforeImporters) {
  std::set<std::string> seen;
  for (const char* name : MtSchemaFiles()) {
    const pb::FileDescriptor* file = Pool().FindFileByName(name);
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < file->dependency_count(); ++i) {
      EXPECT_TRUE(seen.count(file->dependency(i)->name())) << name << " before its import " << file->dependency(i)->name();
    }
    seen.insert(name);
  }
}

// The descriptors linked into the program are exactly what protoc compiled:
// names, field numbers with their gaps, declaration order, types, labels,
// defaults and enumeration values.
TEST(SchemaFiles, RegisteredDescriptorsEqualSources) {
  for (const auto& source : SchemaSources().file()) {
    SCOPED_TRACE(source.name());
    const pb::FileDescriptor* file = Pool().FindFileByName(source.name());
    ASSERT_NE(file, nullptr);
    pb::FileDescriptorProto registered;
    file->CopyTo(&registered);
    file->CopyJsonNameTo(&registered);
    std::string diff;
    MessageDifferencer differencer;
    differencer.ReportDifferencesToString(&diff);
    EXPECT_TRUE(differencer.Compare(source, registered)) << diff;
  }
}

TEST(SchemaFiles, FollowTheSchemaConventions) {
  size_t enumerations = 0;
  for (const auto& file : SchemaSources().file()) {
    SCOPED_TRACE(file.name());
    const bool enumFile = file.name() == "enum.proto" || file.name() == "enum1.proto";
    EXPECT_EQ(file.extension_size(), 0);
    EXPECT_EQ(file.service_size(), 0);
    if (enumFile) {
      EXPECT_EQ(file.message_type_size(), 0) << "enumeration files hold enumerations only";
    } else {
      EXPECT_EQ(file.enum_type_size(), 0) << "enumerations belong in enum.proto and enum1.proto";
    }
    enumerations += static_cast<size_t>(file.enum_type_size());
    for (const auto& record : file.message_type()) {
      EXPECT_EQ(record.name().rfind('T', 0), 0u) << record.name();
      EXPECT_EQ(record.nested_type_size(), 0) << record.name();
      EXPECT_EQ(record.enum_type_size(), 0) << record.name();
      EXPECT_EQ(record.extension_range_size(), 0) << record.name();
      EXPECT_EQ(record.oneof_decl_size(), 0) << record.name();
      for (const auto& field : record.field()) {
        EXPECT_NE(field.label(), pb::FieldDescriptorProto::LABEL_REQUIRED) << record.name() << "." << field.name();
        EXPECT_FALSE(field.options().has_packed() && field.options().packed())
            << record.name() << "." << field.name() << " must use the unpacked encoding";
      }
    }
  }
  EXPECT_EQ(enumerations, 343u);
}

TEST(SchemaNames, EveryRecordIsCreatedByItsFullName) {
  const auto names = AllRecordNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const pb::Descriptor* descriptor = Pool().FindMessageTypeByName(name);
    ASSERT_NE(descriptor, nullptr) << name;
    auto record = MtMsgCreateByTypeName(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->GetTypeName(), name);
    EXPECT_EQ(record->GetDescriptor(), descriptor);
    EXPECT_EQ(record->ByteSizeLong(), 0u) << name << " must start empty";
    const pb::Message* prototype = MtMsgPrototypeByTypeName(name);
    ASSERT_NE(prototype, nullptr) << name;
    EXPECT_NE(prototype, record.get());
    EXPECT_EQ(prototype->GetDescriptor(), descriptor);
  }
}

TEST(SchemaNames, EveryEnumerationAndValueIsFoundByItsFullName) {
  for (const auto& file : SchemaSources().file()) {
    for (const auto& e : file.enum_type()) {
      const std::string name = FullName(file, e.name());
      const pb::EnumDescriptor* descriptor = Pool().FindEnumTypeByName(name);
      ASSERT_NE(descriptor, nullptr) << name;
      for (const auto& value : e.value()) {
        // Enumeration values live in the package scope, beside the enumeration.
        const pb::EnumValueDescriptor* found = Pool().FindEnumValueByName(FullName(file, value.name()));
        ASSERT_NE(found, nullptr) << value.name();
        EXPECT_EQ(found->type(), descriptor);
        EXPECT_EQ(found->number(), value.number());
      }
      // An enumeration is not a record.
      EXPECT_EQ(MtMsgCreateByTypeName(name), nullptr) << name;
    }
  }
}

struct NameCase {
  const char* name;
  bool found;
};

TEST(SchemaNames, CreateByNameCases) {
  const NameCase cases[] = {
      {"mt.TMessage", true},
      {"mt.TMsgHeader", true},
      {"mt.TMsgBody", true},
      {"mt.TU32", true},
      {"mt.port.TPort", true},
      {"mt.TPort", false},  // the port record lives in package mt.port only
      {"TU32", false},      // the package is part of the name
      {"mt.", false},
      {"", false},
      {"mt.tu32", false},
      {"mt.TU32 ", false},
      {"mt.TNoSuchRecord", false},
      {"mt.EmFtStreamType", false},  // an enumeration
      {"mt.TMsgHeader.msg_id", false},  // a field
      {"google.protobuf.FileDescriptorProto", true},  // the library's own records are in the pool too
  };
  for (const NameCase& c : cases) {
    auto record = MtMsgCreateByTypeName(c.name);
    EXPECT_EQ(record != nullptr, c.found) << '"' << c.name << '"';
    EXPECT_EQ(MtMsgPrototypeByTypeName(c.name) != nullptr, c.found) << '"' << c.name << '"';
    if (record) {
      EXPECT_EQ(record->GetTypeName(), c.name);
    }
  }
}

// Unset fields read their declared default, else the first declared value of
// their enumeration, else zero, false or empty.
TEST(SchemaRecords, UnsetFieldsReadTheirDefaults) {
  size_t declaredDefaults = 0;
  for (const std::string& name : AllRecordNames()) {
    const pb::Message* prototype = MtMsgPrototypeByTypeName(name);
    ASSERT_NE(prototype, nullptr) << name;
    const pb::Descriptor* d = prototype->GetDescriptor();
    const pb::Reflection* r = prototype->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
      const pb::FieldDescriptor* f = d->field(i);
      SCOPED_TRACE(name + "." + f->name());
      if (f->is_repeated()) {
        EXPECT_EQ(r->FieldSize(*prototype, f), 0);
        continue;
      }
      EXPECT_FALSE(r->HasField(*prototype, f));
      declaredDefaults += f->has_default_value() ? 1 : 0;
      switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
          EXPECT_EQ(r->GetInt32(*prototype, f), f->has_default_value() ? f->default_value_int32() : 0);
          break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
          EXPECT_EQ(r->GetInt64(*prototype, f), f->has_default_value() ? f->default_value_int64() : 0);
          break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
          EXPECT_EQ(r->GetUInt32(*prototype, f), f->has_default_value() ? f->default_value_uint32() : 0u);
          break;
        case pb::FieldDescriptor::CPPTYPE_UINT64:
          EXPECT_EQ(r->GetUInt64(*prototype, f), f->has_default_value() ? f->default_value_uint64() : 0u);
          break;
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
          EXPECT_EQ(r->GetDouble(*prototype, f), f->has_default_value() ? f->default_value_double() : 0.0);
          break;
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
          EXPECT_EQ(r->GetFloat(*prototype, f), f->has_default_value() ? f->default_value_float() : 0.0f);
          break;
        case pb::FieldDescriptor::CPPTYPE_BOOL:
          EXPECT_EQ(r->GetBool(*prototype, f), f->has_default_value() && f->default_value_bool());
          break;
        case pb::FieldDescriptor::CPPTYPE_ENUM:
          EXPECT_EQ(r->GetEnum(*prototype, f),
                    f->has_default_value() ? f->default_value_enum() : f->enum_type()->value(0));
          break;
        case pb::FieldDescriptor::CPPTYPE_STRING:
          EXPECT_EQ(r->GetString(*prototype, f), f->has_default_value() ? f->default_value_string() : "");
          break;
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
          // The default of a record field is the shared default of its type.
          EXPECT_EQ(&r->GetMessage(*prototype, f), MtMsgPrototypeByTypeName(f->message_type()->full_name()));
          break;
      }
    }
  }
  RecordProperty("declared_defaults", static_cast<int>(declaredDefaults));
}

// Declared defaults as protoc read them from the sources, checked against a
// fresh record through its text form (independent of reflection defaults).
TEST(SchemaRecords, DeclaredDefaultsOfTheSources) {
  for (const auto& file : SchemaSources().file()) {
    for (const auto& record : file.message_type()) {
      for (const auto& field : record.field()) {
        if (!field.has_default_value()) {
          continue;
        }
        const std::string name = FullName(file, record.name());
        SCOPED_TRACE(name + "." + field.name() + " = " + field.default_value());
        auto fresh = MtMsgCreateByTypeName(name);
        ASSERT_NE(fresh, nullptr);
        const pb::FieldDescriptor* f = fresh->GetDescriptor()->FindFieldByName(field.name());
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->has_default_value());
        // Setting the field to the text of its default and printing both ways
        // must give the same value text.
        std::string printed;
        pb::TextFormat::PrintFieldValueToString(*fresh, f, -1, &printed);
        if (f->type() == pb::FieldDescriptor::TYPE_BYTES) {
          EXPECT_EQ(pb::CEscape(fresh->GetReflection()->GetString(*fresh, f)), field.default_value());
        } else if (f->type() == pb::FieldDescriptor::TYPE_STRING) {
          EXPECT_EQ(fresh->GetReflection()->GetString(*fresh, f), field.default_value());
        } else {
          EXPECT_EQ(printed, field.default_value());
        }
      }
    }
  }
}

// Every record, with every field set, survives encoding and decoding.
TEST(SchemaRecords, EveryRecordRoundTrips) {
  for (const std::string& name : AllRecordNames()) {
    SCOPED_TRACE(name);
    auto original = MtMsgCreateByTypeName(name);
    ASSERT_NE(original, nullptr);
    FillRecord(*original);
    std::string bytes;
    ASSERT_TRUE(original->SerializeToString(&bytes));
    auto decoded = MtMsgCreateByTypeName(name);
    ASSERT_TRUE(decoded->ParseFromString(bytes));
    std::string diff;
    MessageDifferencer differencer;
    differencer.ReportDifferencesToString(&diff);
    EXPECT_TRUE(differencer.Compare(*original, *decoded)) << diff;
    EXPECT_EQ(decoded->GetReflection()->GetUnknownFields(*decoded).field_count(), 0);
    EXPECT_EQ(decoded->SerializeAsString(), bytes);
  }
}

// Fields may arrive in any order: the fields of each record written in the
// reverse of their declaration order decode to the same record.
TEST(SchemaRecords, FieldsInAnyOrderDecode) {
  size_t outOfOrder = 0;
  size_t withGaps = 0;
  for (const std::string& name : AllRecordNames()) {
    SCOPED_TRACE(name);
    auto original = MtMsgCreateByTypeName(name);
    ASSERT_NE(original, nullptr);
    FillRecord(*original, 5);
    const pb::Descriptor* d = original->GetDescriptor();
    std::string reversed;
    for (int i = d->field_count() - 1; i >= 0; --i) {
      std::unique_ptr<pb::Message> one(original->New());
      one->CopyFrom(*original);
      for (int k = 0; k < d->field_count(); ++k) {
        if (k != i) {
          one->GetReflection()->ClearField(one.get(), d->field(k));
        }
      }
      reversed += one->SerializeAsString();
    }
    auto decoded = MtMsgCreateByTypeName(name);
    ASSERT_TRUE(decoded->ParseFromString(reversed));
    EXPECT_TRUE(MessageDifferencer::Equals(*original, *decoded));
    // Re-encoding writes the fields in number order again.
    EXPECT_EQ(decoded->SerializeAsString(), original->SerializeAsString());

    for (int k = 1; k < d->field_count(); ++k) {
      if (d->field(k)->number() < d->field(k - 1)->number()) {
        ++outOfOrder;
        break;
      }
    }
    for (int k = 0; k < d->field_count(); ++k) {
      if (d->FindFieldByNumber(k + 1) == nullptr) {
        ++withGaps;
        break;
      }
    }
  }
  RecordProperty("records_declared_out_of_order", static_cast<int>(outOfOrder));
  RecordProperty("records_with_gaps", static_cast<int>(withGaps));
}

// Fields this build does not know (a newer peer's) are kept and re-encoded.
TEST(SchemaRecords, UnknownFieldsSurviveARoundTrip) {
  for (const std::string& name : AllRecordNames()) {
    SCOPED_TRACE(name);
    auto original = MtMsgCreateByTypeName(name);
    ASSERT_NE(original, nullptr);
    FillRecord(*original, 2, 1);
    const pb::Descriptor* d = original->GetDescriptor();
    int unused = 1;
    for (int k = 0; k < d->field_count(); ++k) {
      unused = std::max(unused, d->field(k)->number() + 1);
    }
    // A varint and a length-delimited field under numbers the record lacks.
    std::string extra;
    {
      pb::UnknownFieldSet set;
      set.AddVarint(unused, 300);
      set.AddLengthDelimited(unused + 1, "later");
      ASSERT_TRUE(set.SerializeToString(&extra));
    }
    const std::string bytes = original->SerializeAsString() + extra;
    auto decoded = MtMsgCreateByTypeName(name);
    ASSERT_TRUE(decoded->ParseFromString(bytes));
    const pb::UnknownFieldSet& unknown = decoded->GetReflection()->GetUnknownFields(*decoded);
    ASSERT_EQ(unknown.field_count(), 2);
    EXPECT_EQ(unknown.field(0).number(), unused);
    EXPECT_EQ(unknown.field(0).varint(), 300u);
    EXPECT_EQ(unknown.field(1).length_delimited(), "later");
    EXPECT_EQ(decoded->SerializeAsString(), bytes);
    // Copies keep them too.
    std::unique_ptr<pb::Message> copy(decoded->New());
    copy->CopyFrom(*decoded);
    EXPECT_EQ(copy->SerializeAsString(), bytes);
  }
}

// An enumeration field received with a number its enumeration does not
// declare reads as unset and keeps the number among the unknown fields.
TEST(SchemaRecords, UndeclaredEnumerationNumbersBecomeUnknownFields) {
  size_t checked = 0;
  for (const std::string& name : AllRecordNames()) {
    const pb::Descriptor* d = Pool().FindMessageTypeByName(name);
    ASSERT_NE(d, nullptr) << name;
    for (int i = 0; i < d->field_count(); ++i) {
      const pb::FieldDescriptor* f = d->field(i);
      if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_ENUM) {
        continue;
      }
      SCOPED_TRACE(name + "." + f->name());
      int undeclared = f->enum_type()->value(0)->number() + 1;
      while (f->enum_type()->FindValueByNumber(undeclared) != nullptr) {
        ++undeclared;
      }
      pb::UnknownFieldSet wireField;
      wireField.AddVarint(f->number(), static_cast<uint64_t>(undeclared));
      std::string bytes;
      ASSERT_TRUE(wireField.SerializeToString(&bytes));
      auto record = MtMsgCreateByTypeName(name);
      ASSERT_TRUE(record->ParseFromString(bytes));
      const pb::Reflection* r = record->GetReflection();
      if (f->is_repeated()) {
        EXPECT_EQ(r->FieldSize(*record, f), 0);
      } else {
        EXPECT_FALSE(r->HasField(*record, f));
        EXPECT_EQ(r->GetEnum(*record, f), f->has_default_value() ? f->default_value_enum() : f->enum_type()->value(0));
      }
      ASSERT_EQ(r->GetUnknownFields(*record).field_count(), 1);
      EXPECT_EQ(r->GetUnknownFields(*record).field(0).varint(), static_cast<uint64_t>(undeclared));
      EXPECT_EQ(record->SerializeAsString(), bytes);
      ++checked;
    }
  }
  RecordProperty("enumeration_fields", static_cast<int>(checked));
}

// Records are printed as text in logs and on the debug shell; the text form
// of every filled record reads back to the same record.
TEST(SchemaRecords, TextFormReadsBack) {
  for (const std::string& name : AllRecordNames()) {
    SCOPED_TRACE(name);
    auto original = MtMsgCreateByTypeName(name);
    ASSERT_NE(original, nullptr);
    FillRecord(*original, 3, 1);
    std::string text;
    ASSERT_TRUE(pb::TextFormat::PrintToString(*original, &text));
    auto parsed = MtMsgCreateByTypeName(name);
    ASSERT_TRUE(pb::TextFormat::ParseFromString(text, parsed.get())) << text;
    EXPECT_TRUE(MessageDifferencer::Equals(*original, *parsed)) << text;
  }
}

}  // namespace
