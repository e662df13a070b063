// Data store client: one XML-RPC client for reads and one for writes, each
// behind its own lock, pointed at the in-process server on 127.0.0.1.

#include "mtdsc/mtdsc.h"

#include <google/protobuf/message_lite.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtxmlrpc/loopback_client.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"

namespace {

constexpr const char* kModule = "MDL_DSSERVER";
constexpr const char* kTerlInfoKey = "emMt_Rt_TerlInfo";

// The clients: a changeable target and the loopback client's own framing of
// the response head (mtxmlrpc/loopback_client.h).
using CDscRpcClient = mtxmlrpc::CLoopbackRpcClient;

struct ClientSlot {
  std::mutex mu;
  std::unique_ptr<CDscRpcClient> client;
};

ClientSlot& ReadSlot() {
  static auto* slot = new ClientSlot();
  return *slot;
}
ClientSlot& WriteSlot() {
  static auto* slot = new ClientSlot();
  return *slot;
}

std::atomic<int> g_reInit{0};
std::atomic<int> g_dscLog{0};

void mtDscPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mtDscPrint(const char* format, ...) {
  if (!g_dscLog.load()) return;
  char text[2040];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ZurPrintf(1, 0, "[MTDSC] %s", text);
}

// Runs one call; false when it failed or was a fault (both logged).
bool Execute(CDscRpcClient& client, const char* caller, const char* method, const std::string& key,
             const XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) {
  bool ok = false;
  try {
    ok = client.execute(method, params, result);
  } catch (const XmlRpc::XmlRpcException&) {
    ok = false;
  }
  if (!ok) {
    MT_LOG_INFO(kModule, "[%s] %s execute  failed", caller, key.c_str());
    mtDscPrint("%s %s execute failed\n", method, key.c_str());
    client.close();
    return false;
  }
  if (client.isFault()) {
    if (std::strcmp(caller, "mtDscSet") == 0) MT_LOG_INFO(kModule, "[mtDscSet] %s Fault error  \n", key.c_str());
    else MT_LOG_INFO(kModule, "[%s] %s Fault \n", caller, key.c_str());
    return false;
  }
  return true;
}

int ResultInt(XmlRpc::XmlRpcValue& result, int index, bool* ok) {
  try {
    if (result.getType() != XmlRpc::XmlRpcValue::TypeArray || result.size() <= index ||
        result[index].getType() != XmlRpc::XmlRpcValue::TypeInt) {
      *ok = false;
      return 0;
    }
    *ok = true;
    return static_cast<int&>(result[index]);
  } catch (const XmlRpc::XmlRpcException&) {
    *ok = false;
    return 0;
  }
}

// GetData on the read client. 0 with the bytes, 2 with *size the needed
// length, 1 for every other failure; *noKey tells a key the store does not
// hold from a failed call.
uint32_t GetRaw(const std::string& key, uint8_t* dst, uint32_t* size, bool* noKey) {
  if (noKey) *noKey = false;
  if (!size) return 1;
  ClientSlot& slot = ReadSlot();
  std::lock_guard<std::mutex> lock(slot.mu);
  if (!slot.client) return 1;

  XmlRpc::XmlRpcValue params, result;
  params[0] = key;
  params[1] = static_cast<int>(*size > 0x7FFFFFFFu ? 0x7FFFFFFFu : *size);
  if (!Execute(*slot.client, "mtDscGet", "GetData", key, params, result)) return 1;

  bool ok = false;
  const int rc = ResultInt(result, 0, &ok);
  if (!ok || rc == 1) {
    if (ok && noKey) *noKey = true;
    MT_LOG_INFO(kModule, "[mtDscGet] %s result error \n", key.c_str());
    return 1;
  }
  if (rc == 2) {
    const int needed = ResultInt(result, 1, &ok);
    if (!ok || needed < 0) return 1;
    *size = static_cast<uint32_t>(needed);
    MT_LOG_INFO(kModule, "[mtDscGet] %s buf size:%d too small\n", key.c_str(), needed);
    return 2;
  }
  if (rc != 0 || result.size() < 2 || result[1].getType() != XmlRpc::XmlRpcValue::TypeBase64) {
    MT_LOG_INFO(kModule, "[mtDscGet] %s result error \n", key.c_str());
    return 1;
  }
  const XmlRpc::XmlRpcValue::BinaryData& bytes = static_cast<XmlRpc::XmlRpcValue::BinaryData&>(result[1]);
  if (bytes.size() > *size || (!dst && !bytes.empty())) return 1;
  if (!bytes.empty()) std::memcpy(dst, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  mtDscPrint("GetData %s: %u bytes\n", key.c_str(), *size);
  return 0;
}

bool ReadClientReady() {
  ClientSlot& rs = ReadSlot();
  std::lock_guard<std::mutex> lock(rs.mu);
  return rs.client != nullptr;
}

// SetData on the write client; the caller holds the write side's lock.
int SetRawLocked(ClientSlot& slot, const std::string& key, const uint8_t* data, int length) {
  if (!slot.client) return 1;
  XmlRpc::XmlRpcValue params, result;
  params[0] = key;
  // mtDscSetBinary: a base64 value holding a copy of the bytes.
  std::vector<uint8_t> copy(data, data + length);
  params[1] = XmlRpc::XmlRpcValue(copy.data(), length);
  if (!Execute(*slot.client, "mtDscSet", "SetData", key, params, result)) return 1;

  bool ok = false;
  const int rc = ResultInt(result, 0, &ok);
  if (!ok || rc != 0) {
    MT_LOG_INFO(kModule, "[mtDscSet] %s result error \n", key.c_str());
    return 1;
  }
  mtDscPrint("SetData %s: %d bytes\n", key.c_str(), length);
  return 0;
}

// Serializes a record into buf; false when it cannot.
bool Serialize(const std::string& key, const google::protobuf::MessageLite& record, const char* caller,
               std::vector<uint8_t>* buf) {
  const size_t n = record.ByteSizeLong();
  if (n > 0x7FFFFFFF) return false;
  buf->assign(n, 0);
  if (!record.SerializeToArray(buf->data(), static_cast<int>(n))) {
    MT_LOG_ERROR(kModule, "[%s] %s serialize failed\n", caller, key.c_str());
    return false;
  }
  return true;
}

}  // namespace

uint32_t mtDscGet(const std::string& key, uint8_t* dst, uint32_t* size) {
  return GetRaw(key, dst, size, nullptr);
}

int mtDscSet(const std::string& key, const uint8_t* data, int length) {
  if (length < 0 || (length > 0 && !data)) return 1;
  // Both clients must be set up. Every write holds the write side's lock,
  // so none lands inside an update's read and write (lock order: write,
  // then read; this check takes the read lock before, not under, it).
  if (!ReadClientReady()) return 1;
  ClientSlot& slot = WriteSlot();
  std::lock_guard<std::mutex> lock(slot.mu);
  return SetRawLocked(slot, key, data, length);
}

int mtDscGetData(const std::string& key, google::protobuf::MessageLite* record) {
  if (g_reInit.load()) {
    MT_LOG_WARN(kModule, "[mtDscGetData] ReInitDSS... return!");
    return 1;
  }
  if (!record) return 1;
  if (!ReadClientReady()) return 1;  // before the buffer: GetRaw refuses it too
  // Only the bytes the read wrote are looked at: the buffer is not cleared
  // first (16 KB on every read, most of them of a few bytes).
  const auto buf = std::make_unique_for_overwrite<uint8_t[]>(kMtDscMaxValueLen);
  uint32_t size = kMtDscMaxValueLen;
  if (mtDscGet(key, buf.get(), &size) != 0) return 1;
  if (!record->ParseFromArray(buf.get(), static_cast<int>(size))) {
    // A value that is not this record is a failed read, not an empty record.
    record->Clear();
    MT_LOG_ERROR(kModule, "[mtDscGetData] %s parse failed (%u bytes)\n", key.c_str(), size);
    return 1;
  }
  return 0;
}

int mtDscSetData(const std::string& key, const google::protobuf::MessageLite* record) {
  if (g_reInit.load()) {
    MT_LOG_WARN(kModule, "[mtDscSetData] ReInitDSS... return!");
    return 1;
  }
  if (!record) return 1;
  std::vector<uint8_t> buf;
  if (!Serialize(key, *record, "mtDscSetData", &buf)) return 1;
  return mtDscSet(key, buf.data(), static_cast<int>(buf.size())) != 0 ? 1 : 0;
}

void InitMtDsc(uint16_t port) {
  const std::string path = "/RPC2/" + DssAccessToken();
  for (ClientSlot* slot : {&ReadSlot(), &WriteSlot()}) {
    std::lock_guard<std::mutex> lock(slot->mu);
    if (!slot->client) slot->client = std::make_unique<CDscRpcClient>(port, path);
    else slot->client->SetTarget(port, path);
  }
  mtDscRegCmd();
}

void mtDscQuit() {
  for (ClientSlot* slot : {&ReadSlot(), &WriteSlot()}) {
    std::lock_guard<std::mutex> lock(slot->mu);
    if (slot->client) slot->client->close();
    slot->client.reset();
  }
}

void mtDscSetReInit(int flag) { g_reInit.store(flag); }

int mtDscIsReInit() { return g_reInit.load(); }

void mtDscWaitTerlInfo() {
  uint8_t buf[1024];
  for (;;) {
    uint32_t size = sizeof buf;
    // A value longer than the buffer (2) still shows the key is there.
    const uint32_t rc = mtDscGet(kTerlInfoKey, buf, &size);
    if (rc == 0 || rc == 2) return;
    ZurDelay(100);
  }
}

void mtDscRegCmd() {
  static std::once_flag once;
  std::call_once(once, [] { ZurRegCommand("mtdsclog", ZUR_CMD_FN(mtdsclog), "mtdsclog(0|1)"); });
}

int mtdsclog(int on) {
  g_dscLog.store(on ? 1 : 0);
  return 0;
}

int mtDscUpdateData(const std::string& key, google::protobuf::MessageLite* record,
                    const std::function<bool(google::protobuf::MessageLite&)>& change) {
  if (g_reInit.load()) {
    MT_LOG_WARN(kModule, "[mtDscUpdateData] ReInitDSS... return!");
    return 1;
  }
  if (!record || !change) return 1;

  // The write side is held from the read to the write: no other write of
  // the process (plain or update) comes in between. The read lock is taken
  // inside it, never the other way round.
  ClientSlot& ws = WriteSlot();
  std::lock_guard<std::mutex> writeLock(ws.mu);
  if (!ws.client) return 1;

  std::vector<uint8_t> buf(kMtDscMaxValueLen, 0);
  uint32_t size = kMtDscMaxValueLen;
  bool noKey = false;
  const uint32_t rc = GetRaw(key, buf.data(), &size, &noKey);
  if (rc != 0 && !noKey) return 1;
  if (noKey) size = 0;  // a key that holds nothing reads as an empty record

  auto fresh = std::unique_ptr<google::protobuf::MessageLite>(record->New());
  if (!fresh->ParseFromArray(buf.data(), static_cast<int>(size))) {
    MT_LOG_ERROR(kModule, "[mtDscUpdateData] %s parse failed (%u bytes)\n", key.c_str(), size);
    return 1;
  }
  record->Clear();
  record->CheckTypeAndMergeFrom(*fresh);
  if (!change(*record)) return 0;

  std::vector<uint8_t> out;
  if (!Serialize(key, *record, "mtDscUpdateData", &out)) return 1;
  // An empty record under a key the store does not hold: nothing to store
  // (the store keeps no node for an empty new value).
  if (noKey && out.empty()) return 0;
  return SetRawLocked(ws, key, out.data(), static_cast<int>(out.size())) != 0 ? 1 : 0;
}
