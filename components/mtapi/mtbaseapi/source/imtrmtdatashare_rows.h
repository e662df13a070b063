#pragma once
// The rows behind IMtRmtDataShare's requests (generated from the "req" rows
// of tables/rmtcache.tsv into imtrmtdatashare_reqrows.cpp) and the one
// routine that posts a row.

#include <cstdint>

class IMtObject;

// One body of a request, made from the next argument.
enum class RmtReqBody : uint8_t {
  kU32,  // mt.TU32, the argument as it is
  kB32,  // mt.TBOOL32, true when the argument is non-zero
  kS32,  // mt.TS32, the argument as a signed value
};

struct TRmtReqRow {
  const char* op;       // IMtRmtDataShare::<op>
  const char* message;  // the request posted
  const RmtReqBody* bodies;
  uint8_t nBodies;      // also the number of arguments
  const char* log;      // written before the post ("%d": the first argument); null: none
  bool fixed;           // true: the result is `ret` whatever the post gave
  uint32_t ret;
};

extern const TRmtReqRow kRmtReqRows[];
extern const uint32_t kRmtReqRowCount;

// Builds the row's message with one body per argument (args holds nBodies
// 32-bit words; null when there are none), writes the row's log line, posts
// the message through obj's PostMsgToDispatch and returns the post's result
// (or the row's fixed result).
uint32_t RmtReqPost(const IMtObject& obj, const TRmtReqRow& row, const uint32_t* args);
