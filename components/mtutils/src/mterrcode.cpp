/*
 * Builds and splits numeric error codes, maps the built-in ones to a name and log text, and looks
 * up descriptions in an XML file. The built-in texts come from a constant table, while
 * descriptions come from one process-wide handler that keeps the parsed document.
 * mtErrCodeDescInit must have loaded a file before mtGetErrCodeDesc can find anything. A lookup
 * splits the code into its four parts and walks the document one level per part, moving the
 * document's own cursor as it goes.
 */
#include "mtutils/mterrcode.h"

#include <strings.h>

#include <atomic>
#include <cstring>

#include "mtxml/xml_doc.h"

namespace {

struct CodeText {
  uint32_t code;
  const char* name;
  const char* text;
};

// Expanded from the same lists as the enum in the header, so an entry added there gets its code,
// name and text together.
constexpr CodeText kCodeTexts[] = {
#define MT_ERR_UTILS_ROW(name, number, text) {MtErrCode(kMtUtilsErrModule, 0, number, 0), #name, text},
    MTUTILS_ERR_LIST(MT_ERR_UTILS_ROW)
#undef MT_ERR_UTILS_ROW
#define MT_ERR_DESC_ROW(name, number, text) {MtErrCode(kMtErrDescModule, kMtErrDescSubModule, number, 0), #name, text},
    MT_ERRDESC_ERR_LIST(MT_ERR_DESC_ROW)
#undef MT_ERR_DESC_ROW
};

// Success (0) has no row: the lowest utility code is already 170000000, so 0 gives null.
const CodeText* FindCode(uint32_t code) {
  for (const CodeText& row : kCodeTexts) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Attribute values are decimal; anything but digits reads as 0. Compared as
// 16-bit values.
bool AttributeEquals(const char* value, uint32_t wanted) {
  // A missing attribute matches nothing, not even a wanted 0, while an empty one reads as 0 and
  // does match it.
  if (value == nullptr) return false;
  uint32_t number = 0;
  bool digits_only = value[0] != '\0';
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') {
      digits_only = false;
      break;
    }
    number = number * 10 + static_cast<uint32_t>(*p - '0');
  }
  // Drops the digits read before the bad character, so "12a" counts as 0 and not as 12.
  if (!digits_only) number = 0;
  return static_cast<uint16_t>(number) == static_cast<uint16_t>(wanted);
}

// From the cursor's first child element, moves to the first sibling named
// element (any letter case) whose attribute equals wanted.
bool DescendTo(CXmlDoc& doc, const char* element, const char* attribute, uint32_t wanted) {
  // On success the cursor stays on the element found, which is what lets the next call search that
  // element's children.
  if (doc.GoDownstairs() == 0) return false;
  for (;;) {
    const char* name = doc.GetValue();
    if (name == nullptr) return false;
    if (strcasecmp(name, element) == 0 && AttributeEquals(doc.GetAttribute(attribute), wanted)) return true;
    if (doc.NextSibling() == 0) return false;
  }
}

CErrCodeXmlHandler& Handler() {
  static CErrCodeXmlHandler handler;
  return handler;
}

// Records that an init call was made, not that a file was loaded.
std::atomic<int> g_desc_init_ran{0};

}  // namespace

const char* mtErrCodeText(uint32_t code) {
  const CodeText* row = FindCode(code);
  return row != nullptr ? row->text : nullptr;
}

const char* mtErrCodeName(uint32_t code) {
  const CodeText* row = FindCode(code);
  return row != nullptr ? row->name : nullptr;
}

uint32_t mtMakeErrCode(uint8_t module, uint8_t submodule, uint16_t number, uint8_t level_group) {
  return MtErrCode(module, submodule, number, level_group);
}

// For example, 10900007 splits into module 1, submodule 9, level group 0 and number 7.
int mtSplitErrCode(uint32_t code, uint8_t* module, uint8_t* submodule, uint16_t* number, uint8_t* level_group) {
  mtGetErrCodeModule(code, module);
  mtGetErrCodeSubModule(code, submodule);
  mtGetErrCodeNum(code, number);
  mtGetErrCodeLevelGrp(code, level_group);
  return 0;
}

int mtGetErrCodeModule(uint32_t code, uint8_t* module) {
  // MtErrCode limits the module to 99, so a code it built loses nothing in the narrowing.
  if (module != nullptr) *module = static_cast<uint8_t>(code / 10000000u);
  return 0;
}

int mtGetErrCodeSubModule(uint32_t code, uint8_t* submodule) {
  if (submodule != nullptr) *submodule = static_cast<uint8_t>(code % 10000000u / 100000u);
  return 0;
}

int mtGetErrCodeLevelGrp(uint32_t code, uint8_t* level_group) {
  if (level_group != nullptr) *level_group = static_cast<uint8_t>(code % 100000u / 10000u);
  return 0;
}

int mtGetErrCodeNum(uint32_t code, uint16_t* number) {
  if (number != nullptr) *number = static_cast<uint16_t>(code % 10000u);
  return 0;
}

uint32_t mtMakeErrDescCode(uint16_t number) {
  return mtMakeErrCode(kMtErrDescModule, kMtErrDescSubModule, number, 0);
}

uint32_t mtErrCodeDescInit(const char* file_name) {
  // Test and set are one atomic step, so only one of several simultaneous callers goes on to load.
  // The others get 0, which therefore does not prove that descriptions are available. A call with
  // a null or empty name also uses up the turn.
  if (g_desc_init_ran.exchange(1) != 0) return 0;
  if (file_name == nullptr || file_name[0] == '\0') return 0;
  return Handler().Load(file_name);
}

int mtErrCodeDescIsInit() { return g_desc_init_ran.load(); }

int mtErrCodeDescReset() {
  // Only the flag changes; the handler keeps its document and goes on answering from it until the
  // next load.
  g_desc_init_ran.store(0);
  return 0;
}

uint32_t mtGetErrCodeDesc(uint32_t code, char* text, uint16_t* size) { return Handler().GetDesc(code, text, size); }

CErrCodeXmlHandler::CErrCodeXmlHandler() : m_pXmlDoc(std::make_unique<CXmlDoc>()) {}
CErrCodeXmlHandler::~CErrCodeXmlHandler() = default;

uint32_t CErrCodeXmlHandler::Load(const char* file_name) {
  // Cleared first, so that after a failed load GetDesc reports MT_ERRDESC_ERR_NOT_LOADED.
  m_bLoaded = 0;
  if (file_name == nullptr || file_name[0] == '\0') return MT_ERRDESC_ERR_NO_FILE_NAME;
  std::strncpy(m_szFileName, file_name, sizeof(m_szFileName) - 1);
  m_szFileName[sizeof(m_szFileName) - 1] = '\0';
  // Opens the caller's full name, since the stored copy is cut at 255 characters.
  if (!m_pXmlDoc->LoadFile(file_name, emXmlEncodingLegacy)) return MT_ERRDESC_ERR_LOAD;
  m_bLoaded = 1;
  return 0;
}

uint32_t CErrCodeXmlHandler::GetDesc(uint32_t code, char* text, uint16_t* size) {
  if (!m_bLoaded) return MT_ERRDESC_ERR_NOT_LOADED;
  if (text == nullptr || size == nullptr) return MT_ERRDESC_ERR_BUFFER;
  uint8_t module = 0, submodule = 0, level_group = 0;
  uint16_t number = 0;
  if (mtSplitErrCode(code, &module, &submodule, &number, &level_group) != 0) return MT_ERRDESC_ERR_SPLIT;

  CXmlDoc& doc = *m_pXmlDoc;
  // The previous lookup left the cursor wherever it ended, so each one restarts at the root.
  if (doc.Return2Root() == 0) return MT_ERRDESC_ERR_NO_DESC;
  const char* root = doc.GetValue();
  if (root == nullptr || strcasecmp(root, "mterrcodedesc") != 0) return MT_ERRDESC_ERR_NO_DESC;
  // Each step looks only below the element the step before found.
  if (!DescendTo(doc, "module", "id", module) || !DescendTo(doc, "submodule", "id", submodule) ||
      !DescendTo(doc, "levelgrp", "level", level_group) || !DescendTo(doc, "error", "id", number)) {
    return MT_ERRDESC_ERR_NO_DESC;
  }
  const char* desc = doc.GetText();
  // An element without text counts as found and gives an empty description with a size of 1.
  if (desc == nullptr) desc = "";
  const size_t length = std::strlen(desc);
  // Equality fails too, because the terminating zero needs a byte: 10 characters need a size of
  // 11. It also keeps length + 1 within 16 bits for the size written back.
  if (length >= *size) return MT_ERRDESC_ERR_BUFFER;
  std::memcpy(text, desc, length + 1);
  *size = static_cast<uint16_t>(length + 1);
  return 0;
}
