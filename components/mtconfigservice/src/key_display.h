#pragma once
// Key display of the debug shell: "mtconfigshowkey <key>" prints one key's
// current data-store value, "mtconfigshowallkey" every key that has a show
// function. Values are printed in the record's text form, as data (never as
// a print format), with every secret field masked by six asterisks.
//
// The map from key name to show function is filled once by
// RegisterShowFunc during the service start and only read afterwards (the
// commands run on the service's task; the show functions read the data
// store, which serialises its own calls). Until it is filled every key reads as
// "not find".

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace google::protobuf {
class Message;
}

class CFuncShowKey {
 public:
  using ShowFunc = void (*)();

  CFuncShowKey() = delete;

  // Enters every (key, show function) pair into the map; a second call
  // changes nothing.
  static void RegisterShowFunc();
  // Prints the separator, the key's value (or the not-found line), the
  // separator. Exact, case-sensitive name.
  static void ShowKey(const std::string& key);
  // Every key of the map in byte-wise order, each closed by its separator.
  static void ShowAllKey();

  // One row of the key table: key name, record type (without "mt."), name
  // of the show function.
  struct Row {
    const char* key;
    const char* type;
    const char* func;
  };
  static std::span<const Row> Rows();

  // The text that a show function prints for a record of the key: the
  // multi-line text form of DescribeRecord, nothing cut, every secret field
  // masked ("" for an empty record). A key whose whole value is a secret has
  // its record's set text fields replaced by "******" and its other fields
  // cleared first.
  static std::string DescribeForShow(const std::string& key, google::protobuf::Message& record);

  // The show functions, one per key.
#define SHOW_KEY(key, type, func) static void func();
#include "key_display_keys.inc"
#undef SHOW_KEY

  static std::map<std::string, ShowFunc> m_mapShowFunc;

 private:
  static void ShowRecord(const char* key, const char* type);
};

// What the debug-shell commands print (run on the service's task by its
// dumps, see cfg_commands.h). A null key prints "[mtconfigshowkey]key is null".
int mtconfigshowkey(const char* key);  // 0
int mtconfigshowallkey();              // 0
