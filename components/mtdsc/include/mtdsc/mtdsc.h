#pragma once
// Data store client: what every component calls to read and write run-time
// state by key ("emMt_Rt_...", "emMt_Cfg_..."). Reads and writes each go
// through their own XML-RPC connection to the in-process server (mtdss),
// each guarded by its own semaphore, so one read and one write can be in
// flight at once. Callable from any task after InitMtDsc.
//
// Results: 0 success, 1 failure (mtDscGet also 2: buffer too small).

#include <cstdint>
#include <functional>
#include <string>

namespace google::protobuf {
class MessageLite;
}

// Largest value a read can return (bytes).
inline constexpr uint32_t kMtDscMaxValueLen = 16384;

// Reads the key's value and parses it into *record. 1 while the store is
// being re-initialised (see mtDscSetReInit), when the read fails, or when
// the stored bytes do not parse as the record (the record is then cleared).
[[nodiscard]] int mtDscGetData(const std::string& key, google::protobuf::MessageLite* record);
// Serializes *record and stores it under the key. 1 while re-initialising,
// for a null record, when serializing or the write fails.
[[nodiscard]] int mtDscSetData(const std::string& key, const google::protobuf::MessageLite* record);

// Read-modify-write of one key as one step: reads the key into *record (a
// key that holds nothing leaves it empty), lets `change` edit it, and stores
// the result unless `change` returns false. No other write of the process
// (mtDscSetData, mtDscSet, another update) lands between the read and the
// write, so two tasks that update the same key never lose each other's
// change. `change` runs with the write side held: it must not call the data
// store itself. 0 stored (or nothing to store), 1 while re-initialising, when
// the read fails or the stored bytes do not parse (the record is then left
// unchanged and nothing is written), or when the write fails.
[[nodiscard]] int mtDscUpdateData(const std::string& key, google::protobuf::MessageLite* record,
                                  const std::function<bool(google::protobuf::MessageLite&)>& change);
// The same with the record's own type:
//   mt::TMtAPSSvrAddr cur;
//   mtDscUpdate("emMt_Rt_CurAPS", &cur, [](mt::TMtAPSSvrAddr& r) { r.set_is_recover(false); return true; });
template <class T, class F>
[[nodiscard]] int mtDscUpdate(const std::string& key, T* record, F&& change) {
  return mtDscUpdateData(key, record, [&](google::protobuf::MessageLite&) { return change(*record); });
}

// Raw bytes. *size: in: capacity of dst; out: bytes copied (result 0) or the
// length the value needs (result 2). 1 for every other failure.
[[nodiscard]] uint32_t mtDscGet(const std::string& key, uint8_t* dst, uint32_t* size);
// Stores length bytes (length 0: an empty value). 0 stored, 1 failed.
[[nodiscard]] int mtDscSet(const std::string& key, const uint8_t* data, int length);

// Points both clients at 127.0.0.1:port with the running server's token
// (creates them on the first call) and registers "mtdsclog".
void InitMtDsc(uint16_t port);
// Closes both clients; calls fail with 1 until InitMtDsc runs again.
void mtDscQuit();
// The re-initialising flag: while set, mtDscGetData and mtDscSetData return 1
// without a call on the wire.
void mtDscSetReInit(int flag);
int mtDscIsReInit();
// Waits (100 ms steps) until "emMt_Rt_TerlInfo" can be read.
void mtDscWaitTerlInfo();
// Registers only the debug command "mtdsclog".
void mtDscRegCmd();
int mtdsclog(int on);
