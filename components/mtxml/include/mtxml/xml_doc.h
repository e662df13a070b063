// CXmlDoc: an XML document with a cursor that walks its elements, and the
// item convention on top of it (one element per item, its value in the
// attribute "value", binary items as Base64 element text).
//
// The cursor is three elements: the parent (whose children the cursor is
// among; empty at the root), the current element and the current element's
// first child element. Only element nodes are visited; text, comments and
// declarations are skipped. The parser (TinyXML) stays behind a pimpl.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Encodings accepted by LoadFile; the values follow the parser's own.
enum EmXmlEncoding {
  emXmlEncodingUnknown = 0,
  emXmlEncodingUtf8 = 1,
  emXmlEncodingLegacy = 2,
};

// Trace levels of the wrapper (SetXmlLogLevel); each is one bit of the mask.
enum EmXmlLogLevel {
  emXmlLogError = 0,  // "XML_ERROR", bit 1
  emXmlLogInfo = 1,   // "XML_INFO",  bit 2
  emXmlLogDebug = 2,  // "XML_DEBUG", bit 4
};

class CXmlDoc {
 public:
  CXmlDoc();
  virtual ~CXmlDoc();
  CXmlDoc(const CXmlDoc&) = delete;
  CXmlDoc& operator=(const CXmlDoc&) = delete;

  // Document.
  void Clear();
  bool LoadFile(const char* file_name, EmXmlEncoding encoding = emXmlEncodingUnknown);
  bool Parse(const char* text);
  bool SaveFile(const char* file_name);
  bool SaveFile();
  int AddRootElement(const char* name);
  int Init(const char* text);
  bool CreateRoot();
  bool InitAndGoDown(const char* text);
  // Copies the printed document with its terminating zero when it fits in
  // size; size becomes length + 1. A missing buffer or size 0 sets size to 0.
  bool ToBuffer(char* buffer, uint32_t& size);
  bool GetXmlBuf(char* buffer, uint32_t& size);
  std::string ToString();
  std::string GetXmlString();
  void Print();

  // Cursor moves: 1 on success, 0 on failure.
  int Return2Root();
  int GoDownstairs();
  int GoUpstairs();
  int FirstChild();
  int FirstChild(const char* name);
  int FirstSibling();
  int NextSibling();
  int PreviousSibling();
  int FindElement(const char* name, int test_only = 0);
  int FindNextElement(const char* name, int test_only = 0);
  int FindElementInDepth(int count, ...);
  int RemoveElement();

  // Reading at the cursor (null when there is nothing to read).
  const char* GetValue();
  const char* GetText();
  const char* GetAttribute(const char* name, int text_wanted = 0);
  // 0 found, 1 no such attribute, 2 not an integer; 0 with no current element.
  int QueryIntAttribute(const char* name, int* value);

  // Writing at the cursor.
  void SetValue(const char* text);
  void SetAttribute(const char* name, const char* text);
  void SetAttribute(const char* name, int value);
  void RemoveAttribute(const char* name);
  void AddText(const char* text);
  int AddSiblingElement(const char* name);

  // Items among the current element's siblings: 1 on success, 0 on failure.
  int GetValue(const char* name, char* buffer, uint32_t size);
  int GetValue(const char* name, uint64_t& value);
  int GetValue(const char* name, int64_t& value);
  int GetValue(const char* name, uint32_t& value);
  int GetValue(const char* name, uint16_t& value);
  int GetValue(const char* name, uint8_t& value);
  int GetValue(const char* name, int32_t& value);
  int GetValue(const char* name, int16_t& value);
  int GetValue(const char* name, int8_t& value);
  int GetItemBinary(const char* name, uint8_t* buffer, uint32_t size);
  int SetValue(const char* name, const char* text);
  int SetValue(const char* name, uint64_t value);
  int SetValue(const char* name, int64_t value);
  int SetValue(const char* name, uint32_t value);
  int SetValue(const char* name, uint16_t value);
  int SetValue(const char* name, uint8_t value);
  int SetValue(const char* name, int32_t value);
  int SetValue(const char* name, int16_t value);
  int SetValue(const char* name, int8_t value);
  int AddItemBinary(const char* name, const uint8_t* bytes, uint32_t length);

  // Process-wide trace switches (all off at start).
  static void SetXmlLogLevel(int level);
  static void XmlLogOn();
  static void XmlLogOff();
  static uint32_t XmlLogMask();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
