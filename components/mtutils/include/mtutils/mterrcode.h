// Error codes: 32-bit decimal compositions that carry their origin.
//
//   code = module * 10,000,000 + submodule * 100,000 + level group * 10,000 + number
//
//   module 0-99, submodule 0-99, level group 0-4, number 0-9999; a part out
//   of range makes the whole code 0, which is also the code for success.
//
// Modules in use (module, submodule: user): 1,1 base client API; 1,2
// video-conference API; 1,5 contact-manager, IM and meeting-manager APIs;
// 1,8 diagnose API; 1,9 the description reader below; 1,10 data-conference
// API; 12,0 upgrade client; 14,0 login handling and APS client; 15,0
// bandwidth test; 17,0 utility library; 20,0 video on demand. Every code in
// use has level group 0. Numbers of removed codes stay commented out in the
// lists below so that they are never reused.
#pragma once

#include <cstdint>
#include <memory>

constexpr uint32_t kMtErrModuleMax = 99;
constexpr uint32_t kMtErrSubModuleMax = 99;
constexpr uint32_t kMtErrLevelGrpMax = 4;
constexpr uint32_t kMtErrNumMax = 9999;

// The one builder of codes; every named code below is made by it.
constexpr uint32_t MtErrCode(uint32_t module, uint32_t submodule, uint32_t number, uint32_t level_group) {
  if (module > kMtErrModuleMax || submodule > kMtErrSubModuleMax || level_group > kMtErrLevelGrpMax ||
      number > kMtErrNumMax) {
    return 0;
  }
  return module * 10000000u + submodule * 100000u + level_group * 10000u + number;
}
static_assert(MtErrCode(99, 99, 9999, 4) == 999949999u, "the largest code fits in 32 bits");
static_assert(MtErrCode(100, 0, 0, 0) == 0 && MtErrCode(0, 0, 10000, 0) == 0, "out of range gives 0");

constexpr uint32_t kMtUtilsErrModule = 17;
constexpr uint32_t kMtErrDescModule = 1;
constexpr uint32_t kMtErrDescSubModule = 9;

// Utility library codes (module 17, submodule 0): X(name, number, text).
#define MTUTILS_ERR_LIST(X)                                                        \
  X(MTUTILS_ERR_EXIST, 0, "the file or directory already exists")                  \
  X(MTUTILS_ERR_BUFFER, 1, "no output buffer, or the output does not fit")         \
  X(MTUTILS_ERR_UTF8, 2, "a byte that cannot start a UTF-8 character")             \
  X(MTUTILS_ERR_NOMEM, 3, "out of memory")                                          \
  X(MTUTILS_ERR_IPV4, 4, "not a valid dotted IPv4 text")                           \
  /* 5 and 6: not used */                                                          \
  X(MTUTILS_ERR_INPUT, 7, "a required input is missing")                           \
  X(MTUTILS_ERR_FILE, 8, "a file or directory cannot be opened or created")

// Description reader codes (module 1, submodule 9): X(name, number, text).
#define MT_ERRDESC_ERR_LIST(X)                                                     \
  X(MT_ERRDESC_ERR_NO_FILE_NAME, 1, "no file name given")                          \
  X(MT_ERRDESC_ERR_LOAD, 5, "the file could not be loaded or parsed")              \
  X(MT_ERRDESC_ERR_BUFFER, 6, "no output buffer, or the text does not fit")        \
  X(MT_ERRDESC_ERR_NOT_LOADED, 7, "no description file loaded")                    \
  X(MT_ERRDESC_ERR_SPLIT, 8, "the code could not be split")                        \
  X(MT_ERRDESC_ERR_NO_DESC, 10, "no description for the code")

#define MT_ERR_CHECK_NUMBER(name, number, text) static_assert((number) <= kMtErrNumMax, #name " out of range");
MTUTILS_ERR_LIST(MT_ERR_CHECK_NUMBER)
MT_ERRDESC_ERR_LIST(MT_ERR_CHECK_NUMBER)
#undef MT_ERR_CHECK_NUMBER

enum EmMtErrCode : uint32_t {
#define MT_ERR_UTILS_ENUM(name, number, text) name = MtErrCode(kMtUtilsErrModule, 0, number, 0),
  MTUTILS_ERR_LIST(MT_ERR_UTILS_ENUM)
#undef MT_ERR_UTILS_ENUM
#define MT_ERR_DESC_ENUM(name, number, text) name = MtErrCode(kMtErrDescModule, kMtErrDescSubModule, number, 0),
  MT_ERRDESC_ERR_LIST(MT_ERR_DESC_ENUM)
#undef MT_ERR_DESC_ENUM
};

// Log text of a code of the lists above, or null for any other code.
const char* mtErrCodeText(uint32_t code);
// Name of a code of the lists above ("MTUTILS_ERR_BUFFER"), or null.
const char* mtErrCodeName(uint32_t code);

// Builds a code; 0 when a part is out of range. Note the argument order.
uint32_t mtMakeErrCode(uint8_t module, uint8_t submodule, uint16_t number, uint8_t level_group);
// Splits a code; null outputs are skipped. Always 0.
int mtSplitErrCode(uint32_t code, uint8_t* module, uint8_t* submodule, uint16_t* number, uint8_t* level_group);
int mtGetErrCodeModule(uint32_t code, uint8_t* module);
int mtGetErrCodeSubModule(uint32_t code, uint8_t* submodule);
int mtGetErrCodeLevelGrp(uint32_t code, uint8_t* level_group);
int mtGetErrCodeNum(uint32_t code, uint16_t* number);
uint32_t mtMakeErrDescCode(uint16_t number);

// The process-wide description file (root element "mterrcodedesc"). Only
// the first call of mtErrCodeDescInit loads (also after a failed load);
// mtErrCodeDescReset lets the next call load again.
uint32_t mtErrCodeDescInit(const char* file_name);
int mtErrCodeDescIsInit();
int mtErrCodeDescReset();
// Copies the description of code with its terminating zero; size (in:
// room, out: text length + 1).
uint32_t mtGetErrCodeDesc(uint32_t code, char* text, uint16_t* size);

class CXmlDoc;

class CErrCodeXmlHandler {
 public:
  CErrCodeXmlHandler();
  virtual ~CErrCodeXmlHandler();
  CErrCodeXmlHandler(const CErrCodeXmlHandler&) = delete;
  CErrCodeXmlHandler& operator=(const CErrCodeXmlHandler&) = delete;

  uint32_t Load(const char* file_name);
  uint32_t GetDesc(uint32_t code, char* text, uint16_t* size);

 private:
  char m_szFileName[256] = {};
  std::unique_ptr<CXmlDoc> m_pXmlDoc;
  int m_bLoaded = 0;
};
