// Module lists (TinyXML, bytes as they are), save paths and the upgrade
// state file.

#include "upgrade/upgrade_files.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mtcommon/mthelpers.h"
#include "mtxml/xml_file.h"
#include "zur/xml_text.h"

namespace {

// Copies at most max - 1 characters and a terminating zero.
void CopyCut(char* dst, size_t max, const char* src) {
  std::memset(dst, 0, max);
  if (src == nullptr) return;
  const size_t n = strnlen(src, max - 1);
  std::memcpy(dst, src, n);
}

// A decimal number of at most 31 characters of the text, signed as written
// and kept in an unsigned field; a non-numeric text reads as 0.
uint32_t ReadNumber(const char* text) {
  if (text == nullptr) return 0;
  char buf[32];
  CopyCut(buf, sizeof buf, text);
  return static_cast<uint32_t>(std::strtol(buf, nullptr, 10));
}

const char* ChildText(const TiXmlElement* module, const char* name) {
  const TiXmlElement* field = module->FirstChildElement(name);
  return field != nullptr ? field->GetText() : nullptr;
}

void SetModulePath(TUpgradeModuleInfo& info, const char* text) {
  CopyCut(info.achPath, sizeof info.achPath, text);
  size_t n = std::strlen(info.achPath);
  if (n > 0 && info.achPath[n - 1] == '/') return;
  // Room for the slash and the terminating zero.
  if (n > sizeof info.achPath - 2) n = sizeof info.achPath - 2;
  info.achPath[n] = '/';
  info.achPath[n + 1] = '\0';
}

TUpgradeModuleInfo ReadModule(const TiXmlElement* module) {
  TUpgradeModuleInfo info{};
  info.dwType = ReadNumber(ChildText(module, "type"));
  CopyCut(info.achName, sizeof info.achName, ChildText(module, "name"));
  CopyCut(info.achVersion, sizeof info.achVersion, ChildText(module, "version"));
  if (const TiXmlElement* path = module->FirstChildElement("path")) {
    SetModulePath(info, path->GetText());
    info.dwPathType = ReadNumber(path->Attribute("type"));
  }
  info.dwSize = ReadNumber(ChildText(module, "size"));
  return info;
}

EmModuleListResult ReadModules(const TiXmlDocument& doc, std::vector<TUpgradeModuleInfo>& list) {
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr) return EmModuleListResult::kUnreadable;
  const TiXmlElement* modules = root->FirstChildElement("moudlelist");
  if (modules == nullptr || modules->FirstChildElement() == nullptr) return EmModuleListResult::kNoModules;
  for (const TiXmlElement* m = modules->FirstChildElement(); m != nullptr; m = m->NextSiblingElement()) {
    list.push_back(ReadModule(m));
  }
  return EmModuleListResult::kOk;
}

bool HasControl(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return true;
  }
  return false;
}

// A module list names a few dozen modules: a megabyte is far beyond any the
// server sends. The file goes through the bounded pre-scan like any text
// from outside (depth, attributes per element), so that neither the task's
// stack nor its time is at the file's mercy.
constexpr ZurXmlBounds kModuleListBounds{.maxBytes = kModuleListMaxBytes};

// The file read capped, its line ends made "\n" as the parser's own file
// loader makes them, then parsed from the bounded text.
bool LoadModuleListDoc(const char* path, TiXmlDocument& doc) {
  if (path == nullptr) return false;
  std::string text;
  if (XmlReadFile(path, kModuleListMaxBytes, text, /*createMissing=*/false) != EXmlFileRead::kRead) return false;
  return ZurXmlParsePadded(doc, XmlFileLines(text), TIXML_ENCODING_LEGACY, kModuleListBounds);
}

}  // namespace

EmModuleListResult ParseModuleList(const char* text, std::vector<TUpgradeModuleInfo>& list) {
  if (text == nullptr) return EmModuleListResult::kUnreadable;
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, text, TIXML_ENCODING_LEGACY, kModuleListBounds)) return EmModuleListResult::kUnreadable;
  return ReadModules(doc, list);
}

EmModuleListResult LoadModuleListFile(const char* path, std::vector<TUpgradeModuleInfo>& list) {
  TiXmlDocument doc;
  if (!LoadModuleListDoc(path, doc)) return EmModuleListResult::kUnreadable;
  return ReadModules(doc, list);
}

std::string PrintModuleListFile(const char* path) {
  TiXmlDocument doc;
  if (!LoadModuleListDoc(path, doc)) return {};
  TiXmlPrinter printer;
  (void)doc.Accept(&printer);
  return printer.CStr();
}

bool IsSafeBaseName(const char* name, size_t max) {
  if (name == nullptr) return false;
  const size_t n = strnlen(name, max);
  if (n == 0 || n >= max) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr && !HasControl(name);
}

bool MakeModuleSavePath(const std::string& dir, const TUpgradeModuleInfo& module, std::string& out) {
  char name[sizeof module.achName];
  CopyCut(name, sizeof name, module.achName);
  if (!IsSafeBaseName(name, sizeof name)) return false;
  char path[sizeof module.achPath];
  CopyCut(path, sizeof path, module.achPath);
  if (HasControl(path)) return false;
  // Every component of the module's path must be a plain directory name; an
  // absolute path (path type not 0) lands below the download directory too,
  // so that nothing from the server is written outside it.
  std::string rel;
  const char* p = path;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* end = std::strchr(p, '/');
    const std::string part = end != nullptr ? std::string(p, end) : std::string(p);
    if (part.empty()) break;
    if (part == "." || part == "..") return false;
    rel += part;
    rel += '/';
    p += part.size();
  }
  std::string result = dir;
  if (result.empty() || result.back() != '/') result += '/';
  result += rel;
  result += name;
  if (result.size() > kUpgradePathMax) return false;
  out = std::move(result);
  return true;
}

std::string EncodeUpgradeState(const TUpgradeState& state) {
  TUpgradeStateHead head = state.tHead;
  std::memset(head.abyReserved, 0, sizeof head.abyReserved);
  head.wDownloadNum = static_cast<uint16_t>(std::min<size_t>(state.vecDownload.size(), UINT16_MAX));
  head.wActionNum = static_cast<uint16_t>(std::min<size_t>(state.vecAction.size(), UINT16_MAX));
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(state.vecDownload.data()), head.wDownloadNum * sizeof(TUpgradeModuleInfo));
  bytes.append(reinterpret_cast<const char*>(state.vecAction.data()), head.wActionNum * sizeof(TUpgradeModuleAction));
  return bytes;
}

bool DecodeUpgradeState(const void* data, size_t size, TUpgradeState& state) {
  if (data == nullptr || size < sizeof(TUpgradeStateHead)) return false;
  TUpgradeStateHead head;
  std::memcpy(&head, data, sizeof head);
  const size_t need = sizeof head + size_t{head.wDownloadNum} * sizeof(TUpgradeModuleInfo) +
                      size_t{head.wActionNum} * sizeof(TUpgradeModuleAction);
  if (size < need) return false;
  const auto* p = static_cast<const uint8_t*>(data) + sizeof head;
  std::vector<TUpgradeModuleInfo> download(head.wDownloadNum);
  if (!download.empty()) std::memcpy(download.data(), p, download.size() * sizeof(TUpgradeModuleInfo));
  p += download.size() * sizeof(TUpgradeModuleInfo);
  std::vector<TUpgradeModuleAction> actions(head.wActionNum);
  if (!actions.empty()) std::memcpy(actions.data(), p, actions.size() * sizeof(TUpgradeModuleAction));
  // Texts read from the file always end within their fields.
  auto terminate = [](TUpgradeModuleInfo& m) {
    m.achName[sizeof m.achName - 1] = '\0';
    m.achVersion[sizeof m.achVersion - 1] = '\0';
    m.achPath[sizeof m.achPath - 1] = '\0';
  };
  terminate(head.tCurModule);
  for (TUpgradeModuleInfo& m : download) terminate(m);
  for (TUpgradeModuleAction& a : actions) terminate(a.tModule);
  state.tHead = head;
  state.vecDownload = std::move(download);
  state.vecAction = std::move(actions);
  return true;
}

bool WriteUpgradeStateFile(const std::string& path, const TUpgradeState& state) {
  // "wb" truncates: a shorter state leaves no tail of an older one.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const std::string bytes = EncodeUpgradeState(state);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && ok;
}

EmStateFileResult ReadUpgradeStateFile(const std::string& path, TUpgradeState& state) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return EmStateFileResult::kOpenFailed;
  std::string bytes;
  char buf[8192];
  size_t n;
  // The largest valid file: the head and 65535 records of each kind.
  constexpr size_t kMax = sizeof(TUpgradeStateHead) + 65535 * (sizeof(TUpgradeModuleInfo) + sizeof(TUpgradeModuleAction));
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= kMax) bytes.append(buf, n);
  std::fclose(f);
  return DecodeUpgradeState(bytes.data(), bytes.size(), state) ? EmStateFileResult::kRead : EmStateFileResult::kNoState;
}

std::string UpgradeStateFilePath() {
  char path[512] = {};
  if (MtGetSysFilePath(kUpgradeStateFileType, path, sizeof path, 0) != 1) return {};
  return path;
}
