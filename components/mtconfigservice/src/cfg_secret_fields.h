#pragma once
// Fields of configuration records that hold secrets (passwords and their
// digests). The data store keeps a key's whole record; the configuration
// database, and so every export of it, keeps the record with these fields
// emptied. One table, read by the functions below, covers every place the
// service writes a value into its database.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

// One secret field: the key and the name of a text field of its record.
struct TCfgSecretField {
  const char* key;
  const char* field;
};

// The rows, one per field, in table order.
std::span<const TCfgSecretField> CfgSecretFields();

// True when the key's record has a secret field.
bool CfgKeyHasSecrets(const std::string& key);

// Empties the key's secret fields of the record (those that are set keep
// their presence, with an empty text). Nothing for a key without secret
// fields or a field the record does not have.
void CfgClearSecretFields(const std::string& key, google::protobuf::Message& record);

// The form of a data-store value that goes into the database. For a key
// without secret fields, the bytes as they are; for one with, the record
// with its secret fields emptied, re-encoded. False (out cleared) when the
// key has secret fields and the bytes are not its record (nor can its
// record type be told): such a value must not be stored.
bool CfgStoredForm(const std::string& key, const uint8_t* data, uint32_t len, std::string& out);

// Rows that do not name a singular text field of the key's record type (the
// type of the key's default record), each as "key.field: why". Empty when
// the table is sound; needs the defaults loaded.
std::vector<std::string> CfgSecretFieldProblems();
