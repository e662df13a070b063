// Typed parsers of the older XML family's error record and meeting list.

#include "webapi/wbparse_xmlapi.h"

CParseErrorXml* wbParseErrorXml(const char*, size_t, size_t* recordSize, TWbXmlError** record, long, long) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  return new CParseErrorXml;
}
void wbFreeErrorXml(CParseErrorXml* parser) { delete parser; }
CParseMeetingList* wbParseMeetingList(const char*, size_t, size_t* recordSize, t_wbParse_m_meeting_list** record,
                                      long, long) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  return new CParseMeetingList;
}
void wbFreeMeetingList(CParseMeetingList* parser) { delete parser; }
