// XML bodies of the upgrade-server messages, on the framework's document
// class: a root "Root" whose children are the fields in order, each with its
// value in the attribute "value"; a nested record is an element holding its
// own fields.

#include "connectsus/sus_xml.h"

#include <cstring>
#include <vector>

#include "connectsus/sus_protocol.h"
#include "mtxml/xml_doc.h"

namespace {

using namespace susxml;

// A record's text field: up to its zero or its width, whichever comes first.
std::string Field(const char* field, size_t width, size_t max) {
  const size_t n = strnlen(field, width);
  return std::string(field, n < max ? n : max);
}

std::string Cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// Copies text (cut to size - 1) into a record's field and zeroes the rest.
void Put(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

// A peer's bytes as a text: up to the first zero byte.
std::string Text(const void* data, size_t len) {
  if (data == nullptr) return {};
  const char* p = static_cast<const char*>(data);
  return std::string(p, strnlen(p, len));
}

// The body printed without declaration.
std::string Printed(CXmlDoc& doc) { return doc.GetXmlString(); }

bool Load(CXmlDoc& doc, const void* data, size_t len) {
  const std::string text = Text(data, len);
  if (text.empty() || !doc.Parse(text.c_str())) return false;
  doc.GoDownstairs();  // to the root's first field (none: every field is missing)
  return true;
}

std::string ReadText(CXmlDoc& doc, const char* name, size_t max) {
  std::vector<char> buf(max + 1);
  doc.GetValue(name, buf.data(), static_cast<uint32_t>(buf.size()));
  return std::string(buf.data());
}

uint32_t ReadU32(CXmlDoc& doc, const char* name) {
  uint32_t v = 0;
  doc.GetValue(name, v);
  return v;
}

// Runs read inside the nested record `name` (a missing record: no fields).
template <class F>
void InRecord(CXmlDoc& doc, const char* name, F read) {
  if (doc.FindElement(name) == 0) return;
  doc.GoDownstairs();
  read();
  doc.GoUpstairs();
}

template <class F>
void WriteRecord(CXmlDoc& doc, const char* name, F write) {
  doc.AddSiblingElement(name);
  doc.GoDownstairs();
  write();
  doc.GoUpstairs();
}

}  // namespace

std::string SusRegXml(const TSusDevInfo& dev, uint32_t devIp) {
  CXmlDoc doc;
  doc.CreateRoot();
  doc.SetValue(kDevType, Field(dev.achDevType, sizeof dev.achDevType, 64).c_str());
  WriteRecord(doc, kOemMarkRec,
              [&] { doc.SetValue(kOemMark, Field(dev.achOemMark, sizeof dev.achOemMark, 16).c_str()); });
  doc.SetValue(kE164, Field(dev.achE164, sizeof dev.achE164, 13).c_str());
  doc.SetValue(kCurSoftVer, Field(dev.achCurSoftVer, sizeof dev.achCurSoftVer, 64).c_str());
  doc.SetValue(kDevIp, devIp);
  return Printed(doc);
}

bool SusReadRegXml(const void* data, size_t len, TSusRegFields* out) {
  *out = TSusRegFields{};
  CXmlDoc doc;
  if (!Load(doc, data, len)) return false;
  out->devType = ReadText(doc, kDevType, 64);
  InRecord(doc, kOemMarkRec, [&] { out->oemMark = ReadText(doc, kOemMark, 16); });
  out->e164 = ReadText(doc, kE164, 13);
  out->curSoftVer = ReadText(doc, kCurSoftVer, 64);
  out->devIp = ReadU32(doc, kDevIp);
  return true;
}

std::string SusNackXml(uint32_t errorId) {
  CXmlDoc doc;
  doc.CreateRoot();
  doc.SetValue(kErrorId, errorId);
  return Printed(doc);
}

bool SusReadNackXml(const void* data, size_t len, uint32_t* errorId) {
  *errorId = 0;
  CXmlDoc doc;
  if (!Load(doc, data, len)) return false;
  *errorId = ReadU32(doc, kErrorId);
  return true;
}

std::string SusVerXml(const TSusVerInfo& ver) {
  CXmlDoc doc;
  doc.CreateRoot();
  doc.SetValue(kSn, ver.m_dwSn);
  doc.SetValue(kVerLevel, ver.m_emVerLevel);
  doc.SetValue(kFileSize, ver.m_dwFileSize);
  doc.SetValue(kReleaseAttr, static_cast<uint16_t>(ver.m_emReleaseAttribute));
  WriteRecord(doc, kOemMarkRec,
              [&] { doc.SetValue(kOemMark, Field(ver.m_szOemMark, sizeof ver.m_szOemMark, 16).c_str()); });
  doc.SetValue(kDevType, Field(ver.m_szDevType, sizeof ver.m_szDevType, 64).c_str());
  doc.SetValue(kSoftVer, Field(ver.m_szSoftVer, sizeof ver.m_szSoftVer, 64).c_str());
  doc.SetValue(kReleaseNotes, Field(ver.m_szReleaseNotes, sizeof ver.m_szReleaseNotes, 2048).c_str());
  doc.SetValue(kFileName, Field(ver.m_szFileName, sizeof ver.m_szFileName, 256).c_str());
  WriteRecord(doc, kGrayRangeRec, [&] {
    doc.SetValue(kNiidList, Field(ver.m_szNiidList, sizeof ver.m_szNiidList, 1200).c_str());
    doc.SetValue(kE164List, Field(ver.m_szE164List, sizeof ver.m_szE164List, 4800).c_str());
  });
  return Printed(doc);
}

TSusVerInfo SusEmptyVerInfo() {
  TSusVerInfo ver;
  std::memset(&ver, 0, sizeof ver);
  Put(ver.m_szOemMark, sizeof ver.m_szOemMark, kSusDefaultOemMark);
  ver.m_emVerLevel = 0xFFFFFFFFu;
  return ver;
}

bool SusReadVerXml(const void* data, size_t len, TSusVerInfo* ver) {
  CXmlDoc doc;
  if (!Load(doc, data, len)) return false;
  ver->m_dwSn = ReadU32(doc, kSn);
  ver->m_emVerLevel = ReadU32(doc, kVerLevel);
  ver->m_dwFileSize = ReadU32(doc, kFileSize);
  uint16_t attr = 0;
  doc.GetValue(kReleaseAttr, attr);
  ver->m_emReleaseAttribute = attr;
  std::string mark;
  InRecord(doc, kOemMarkRec, [&] { mark = ReadText(doc, kOemMark, 16); });
  Put(ver->m_szOemMark, sizeof ver->m_szOemMark, mark.empty() ? std::string(kSusDefaultOemMark) : mark);
  Put(ver->m_szDevType, sizeof ver->m_szDevType, ReadText(doc, kDevType, 64));
  Put(ver->m_szSoftVer, sizeof ver->m_szSoftVer, ReadText(doc, kSoftVer, 64));
  Put(ver->m_szReleaseNotes, sizeof ver->m_szReleaseNotes, ReadText(doc, kReleaseNotes, 2048));
  Put(ver->m_szFileName, sizeof ver->m_szFileName, ReadText(doc, kFileName, 256));
  std::string niid, e164;
  InRecord(doc, kGrayRangeRec, [&] {
    niid = ReadText(doc, kNiidList, 1200);
    e164 = ReadText(doc, kE164List, 4800);
  });
  Put(ver->m_szNiidList, sizeof ver->m_szNiidList, niid);
  Put(ver->m_szE164List, sizeof ver->m_szE164List, e164);
  return true;
}

std::string SusModuleXml(uint32_t sn, const char* name) {
  CXmlDoc doc;
  doc.CreateRoot();
  doc.SetValue(kSn, sn);
  doc.SetValue(kModuleName, Cut(name != nullptr ? name : "", kSusModuleNameMax).c_str());
  return Printed(doc);
}

bool SusReadModuleXml(const void* data, size_t len, uint32_t* sn, std::string* name) {
  *sn = 0;
  name->clear();
  CXmlDoc doc;
  if (!Load(doc, data, len)) return false;
  *sn = ReadU32(doc, kSn);
  *name = ReadText(doc, kModuleName, kSusModuleNameMax);
  return true;
}
