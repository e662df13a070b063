// A tiny secure-key engine of the TLS library's engine interface, in a shared
// object of its own (libqvseckey.so) that the tests load through the
// dynamic engine (SO_PATH "qvseckey", LOAD): one device "TINYDEV" holding
// one application "ZRTSEC_TINY", the commands the security library sends to
// open the key and read its serial number, a random method of its own that
// counts its draws (RAND_CALLS), and a digest of its own for MD4, so that a
// test sees which methods the engine became the default for.

#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr char kId[] = "qvseckey";
constexpr char kName[] = "tiny test engine";
constexpr char kDevice[] = "TINYDEV";
constexpr char kApp[] = "ZRTSEC_TINY";
constexpr char kSerial[] = "TINY-0001";

// The records of the secure-key engine interface (32-bit integers in host
// order, NUL-terminated texts).
struct NameList {
  int32_t length;
  char names[252];
};
#pragma pack(push, 1)
struct DevInfo {
  uint8_t head[162];
  char serial[32];
  uint8_t tail[100];
};
#pragma pack(pop)

enum Command : unsigned int {
  kSetDriver = ENGINE_CMD_BASE,
  kSetDriverParam,
  kEnumDev,
  kOpenDevice,
  kEnumApp,
  kOpenApp,
  kVerifyPin,
  kOpenContainer,
  kCloseDevice,
  kGetDevInfo,
  kRandCalls,
};

const ENGINE_CMD_DEFN kCommands[] = {
    {kSetDriver, "SET_DRIVER", "driver", ENGINE_CMD_FLAG_STRING},
    {kSetDriverParam, "SET_DRIVER_PARAM", "driver parameter", ENGINE_CMD_FLAG_STRING},
    {kEnumDev, "ENUM_DEV", "device names", ENGINE_CMD_FLAG_INTERNAL},
    {kOpenDevice, "OPEN_DEVICE", "open a device", ENGINE_CMD_FLAG_STRING},
    {kEnumApp, "ENUM_APP", "application names", ENGINE_CMD_FLAG_INTERNAL},
    {kOpenApp, "OPEN_APP", "open an application", ENGINE_CMD_FLAG_STRING},
    {kVerifyPin, "VERIFY_PIN", "user PIN", ENGINE_CMD_FLAG_STRING},
    {kOpenContainer, "OPEN_CONTAINER", "open a container", ENGINE_CMD_FLAG_STRING},
    {kCloseDevice, "CLOSE_DEVICE", "close the device", ENGINE_CMD_FLAG_STRING},
    {kGetDevInfo, "GET_DEVINFO", "device information", ENGINE_CMD_FLAG_INTERNAL},
    {kRandCalls, "RAND_CALLS", "draws of the random method so far (a long)", ENGINE_CMD_FLAG_INTERNAL},
    {0, nullptr, nullptr, 0},
};

bool device_open = false;
long rand_calls = 0;
uint64_t rand_state = 0x243F6A8885A308D3u;

void PutName(NameList* list, const char* name) {
  std::memset(list->names, 0, sizeof list->names);
  std::strncpy(list->names, name, sizeof list->names - 2);
}

int Ctrl(ENGINE*, int cmd, long, void* p, void (*)(void)) {
  const char* text = static_cast<const char*>(p);
  switch (cmd) {
    case kSetDriver:
      return text != nullptr && std::strcmp(text, "ccore") == 0 ? 1 : 0;
    case kSetDriverParam:
      return 1;
    case kEnumDev:
      if (p == nullptr) return 0;
      PutName(static_cast<NameList*>(p), kDevice);
      return 1;
    case kOpenDevice:
      device_open = text != nullptr && (text[0] == '\0' || std::strcmp(text, kDevice) == 0);
      return device_open ? 1 : 0;
    case kEnumApp:
      if (p == nullptr || !device_open) return 0;
      PutName(static_cast<NameList*>(p), kApp);
      return 1;
    case kOpenApp:
    case kVerifyPin:
    case kOpenContainer:
      return device_open && text != nullptr && text[0] != '\0' ? 1 : 0;
    case kCloseDevice:
      device_open = false;
      return 1;
    case kGetDevInfo: {
      if (p == nullptr || !device_open) return 0;
      auto* info = static_cast<DevInfo*>(p);
      std::memset(info, 0, sizeof *info);
      std::strncpy(info->serial, kSerial, sizeof info->serial - 1);
      return 1;
    }
    case kRandCalls:
      if (p == nullptr) return 0;
      *static_cast<long*>(p) = rand_calls;
      return 1;
    default:
      return 0;
  }
}

// SplitMix64: random-looking bytes, counted.
int RandBytes(unsigned char* out, int n) {
  ++rand_calls;
  for (int i = 0; i < n; ++i) {
    if (i % 8 == 0) {
      rand_state += 0x9E3779B97F4A7C15u;
    }
    uint64_t z = rand_state + static_cast<uint64_t>(i / 8);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    out[i] = static_cast<unsigned char>(z >> (8 * (i % 8)));
  }
  return 1;
}
int RandStatus() { return 1; }
RAND_METHOD kRand = {nullptr, &RandBytes, nullptr, nullptr, &RandBytes, &RandStatus};

// The MD4 of this engine: 16 bytes of 0x5A, whatever the input.
int Md4Init(EVP_MD_CTX*) { return 1; }
int Md4Update(EVP_MD_CTX*, const void*, size_t) { return 1; }
int Md4Final(EVP_MD_CTX*, unsigned char* md) {
  std::memset(md, 0x5A, 16);
  return 1;
}

EVP_MD* md4 = nullptr;

const EVP_MD* Md4() {
  if (md4 != nullptr) return md4;
  md4 = EVP_MD_meth_new(NID_md4, NID_undef);
  if (md4 != nullptr &&
      (EVP_MD_meth_set_result_size(md4, 16) != 1 || EVP_MD_meth_set_input_blocksize(md4, 64) != 1 ||
       EVP_MD_meth_set_init(md4, &Md4Init) != 1 || EVP_MD_meth_set_update(md4, &Md4Update) != 1 ||
       EVP_MD_meth_set_final(md4, &Md4Final) != 1)) {
    EVP_MD_meth_free(md4);
    md4 = nullptr;
  }
  return md4;
}

// When the engine goes (before its shared object is unloaded).
int Destroy(ENGINE*) {
  EVP_MD_meth_free(md4);
  md4 = nullptr;
  return 1;
}

int Digests(ENGINE*, const EVP_MD** digest, const int** nids, int nid) {
  static const int kNids[] = {NID_md4};
  if (digest == nullptr) {
    *nids = kNids;
    return 1;
  }
  *digest = nid == NID_md4 ? Md4() : nullptr;
  return *digest != nullptr ? 1 : 0;
}

int Bind(ENGINE* e, const char* id) {
  if (id != nullptr && std::strcmp(id, kId) != 0) return 0;
  return ENGINE_set_id(e, kId) == 1 && ENGINE_set_name(e, kName) == 1 && ENGINE_set_RAND(e, &kRand) == 1 &&
                 ENGINE_set_digests(e, &Digests) == 1 && ENGINE_set_ctrl_function(e, &Ctrl) == 1 &&
                 ENGINE_set_cmd_defns(e, kCommands) == 1 && ENGINE_set_destroy_function(e, &Destroy) == 1
             ? 1
             : 0;
}

}  // namespace

extern "C" {
IMPLEMENT_DYNAMIC_CHECK_FN()
IMPLEMENT_DYNAMIC_BIND_FN(Bind)
}

#pragma GCC diagnostic pop
