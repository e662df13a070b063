#pragma once
// The one printer of records: the protobuf text form of a record for log
// lines, shell dumps and test failures, with every secret field masked and
// long texts cut.
//
//   MT_LOG_INFO(kMdl, "[CFoo::OnBar] param: %s", DescribeRecord(param, {.single_line = true}).c_str());
//
// Secret fields are listed in one table (SecretFields()). A set secret field
// prints as `password: "******"` (numbers and enumerations without quotes;
// a secret nested record as `key { ****** }`), at any depth: in nested
// records and in every element of repeated ones. The record itself is never
// changed. Nothing here needs protobuf's headers.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

// What a secret value prints as.
inline constexpr char kSecretMask[] = "******";
// Texts and bytes longer than this are cut by default.
inline constexpr size_t kDescribeCutOver = 256;

struct DescribeOptions {
  // false: one line per field, nested records indented by two blanks per
  // level (the protobuf default). true: everything on one line, each field
  // followed by a blank ("ip: 1 port: 2 ").
  bool single_line = false;
  // A text or bytes value longer than this many bytes prints as its first
  // cut_over bytes followed by "...<truncated>..."; 0 prints every value whole.
  size_t cut_over = kDescribeCutOver;
};

// The record's text form; "" for a record with no field set.
[[nodiscard]] std::string DescribeRecord(const google::protobuf::Message& record, const DescribeOptions& options = {});

// ---- the table of secret fields

// Record name that makes a row apply to a field of that name in every record.
inline constexpr char kEveryRecord[] = "*";

struct SecretField {
  const char* record;  // full type name ("mt.TWifiApConfiguration") or kEveryRecord
  const char* field;   // field name, exact case
};

// The rows of the table.
std::span<const SecretField> SecretFields();

// True when the table names the field: a kEveryRecord row of its name, or
// the row of its record and name. The table is indexed once.
[[nodiscard]] bool MtIsSecretField(const google::protobuf::FieldDescriptor& field);

// Overwrites texts (string and bytes fields) of the record in place, at any
// depth and in every element of repeated fields, with as many zeros as they
// hold: a record about to be freed leaves no copy of them in freed memory.
// secret_only: only the texts MtIsSecretField names (a record is entered
// whether or not its field is secret); else every text.
void MtWipeRecordTexts(google::protobuf::Message& record, bool secret_only);

// ---- bodies secret by the message that carries them

// A one-value record (mt.TBytes, mt.TString) is secret only in some
// messages, so no field row can name it: such bodies are listed by message
// name and record type, and print whole as kSecretMask.
struct SecretBody {
  const char* msg;     // message name
  const char* record;  // full type name of the body ("mt.TBytes")
};

// The rows of that list.
std::span<const SecretBody> SecretBodies();

// True when the list names the body's record type in the message `msg`.
[[nodiscard]] bool MtIsSecretBody(std::string_view msg, const google::protobuf::Message& body);

// A body of the message `msg` as text: kSecretMask for a body the list
// names, DescribeRecord otherwise. Every printer of a message's bodies uses
// this one.
[[nodiscard]] std::string DescribeMsgBody(std::string_view msg, const google::protobuf::Message& body,
                                          const DescribeOptions& options = {});

// One text per row that names no real field of the schema ("mt.TFoo.bar: no
// such record"), in row order; empty when every row is good. A kEveryRecord
// row is good when at least one schema record has a field of that name.
[[nodiscard]] std::vector<std::string> FindBadSecretFields(std::span<const SecretField> rows);

// Checks the table once at program start: logs an error for each bad row.
// True when the table is clean.
bool MtCheckSecretFields();
