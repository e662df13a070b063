#pragma once
// The whiteboard's drawn entities as both sides carry them: one operation as
// a JSON object, zlib-compressed and Base64-encoded (the "data" of a drawn
// entity on the conference session, and the element files of a board's
// cache), and the readers that turn such an object into the operation's
// schema record (mt::TDCSWb...).
//
// Nothing here logs or posts: callers write their own lines. One reader per
// record type: mtdcsentity/dcs_entity_records.h; the typed member reads they
// use: mtdcsentity/dcs_json.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Json {
class Value;
}  // namespace Json

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace mtdcsentity {

inline constexpr size_t kEntityMaxText = 98304;  // longest inflated entity text

// Base64 (mtBase64Decode rules: characters outside the alphabet skipped) then
// zlib inflate into at most kEntityMaxText bytes; the text is taken up to its
// first zero byte. Returns zlib's code: Z_OK (0) with *text set, else *text
// empty (Z_BUF_ERROR for a longer text). Writes no log line (callers log).
int UncompressEntityData(std::string_view base64, std::string* text);

// The encoder of the same chain (zlib compress, default level, then Base64
// without line breaks). Empty when compressing fails.
std::string CompressEntityData(std::string_view text);
// The same chain for a writer with limits: zlib's code (Z_OK with *base64 set,
// else *base64 empty) and the compressed bytes' length (before Base64) in
// *packedLength when given.
int CompressEntityData(std::string_view text, std::string* base64, size_t* packedLength);

// Parses one entity / index / element-file text with JsonReadText (64
// levels); false when it is not JSON (*root is then null).
bool ParseEntityJson(std::string_view text, Json::Value* root);

struct EntityReadRules {
  int matrixSlots = 9;             // matrix values read per record (the bus: 9, exactly; the replay: up to 10)
  bool delIdsPresentOnly = false;  // delete-picture ids: false = "graphscount" decides (missing ids empty, capped
                                   // at maxDelIds); true = only ids present, at most "graphscount" and maxDelIds
  uint32_t maxDelIds = 32767;
};

struct EntityRecord {
  int32_t oper = -1;                                  // "oper" as read
  std::unique_ptr<google::protobuf::Message> record;  // the operation's schema record (mt::TDCSWb...);
                                                      // mt::TString of "tabid" for 11/12; null for 13

  // Out of line: the record's type is complete only in the library.
  EntityRecord();
  ~EntityRecord();
  EntityRecord(EntityRecord&&) noexcept;
  EntityRecord& operator=(EntityRecord&&) noexcept;
};

// Reads one operation object into its schema record. False (out->record
// null) for a non-object or an "oper" outside 0..22 (out->oper still set).
bool ReadEntityRecord(const Json::Value& entity, const EntityReadRules& rules, EntityRecord* out);

}  // namespace mtdcsentity
