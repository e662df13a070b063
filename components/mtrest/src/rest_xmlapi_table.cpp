// The older XML family's callback table, block initialisers and static blocks.

#include <cstddef>
#include <cstring>

#include "mtlog/mtlog.h"
#include "rest_org_task.h"
#include "rest_xmlapi.h"

namespace {

// ---- Callback table ---------------------------------------------------------------------

// Ids 1 and 43 have no status callback: they own nothing the family
// releases (id 43's user data is the caller's 32-bit context id, not a
// request). 41 has no callbacks at all (the client destroys its request
// after the body).
struct TXmlTableRow {
  uint32_t id;
  TRestApiStatusFn status;
  TRestApiBodyFn body;
  TRestApiHeaderFn header;
};
constexpr TRestApiStatusFn kXmlTableReq = &RestApiStatusRequest;
constexpr TRestApiStatusFn kXmlTableHold = &RestApiStatusHolder;
constexpr TXmlTableRow kXmlTableRows[] = {
    {1, nullptr, &RestApiBody1, nullptr},
    {2, kXmlTableReq, &RestApiBody2, nullptr},
    {4, kXmlTableReq, &RestApiBody4, &RestApiHeader4},
    {42, kXmlTableHold, &RestApiBody42, nullptr},
    {43, nullptr, &RestApiBody43, nullptr},
    {44, kXmlTableReq, &RestApiBody44, nullptr},
    {45, kXmlTableReq, &RestApiBody45, nullptr},
    {46, kXmlTableReq, &RestApiBody46, nullptr},
    {47, kXmlTableReq, &RestApiBody47, nullptr},
    {53, &RestApiStatusPortrait, &RestApiBody53, nullptr},
    {54, kXmlTableReq, &RestApiBody54, nullptr},
    {55, kXmlTableReq, &RestApiBody55, nullptr},
    {56, kXmlTableReq, &RestApiBody56, nullptr},
    {61, kXmlTableReq, &RestApiBody61, nullptr},
    {66, kXmlTableReq, &RestApiBody66, nullptr},
    {67, kXmlTableHold, &RestApiBody67, nullptr},
    {68, kXmlTableReq, &RestApiBody68, nullptr},
    {70, kXmlTableReq, &RestApiBody70, nullptr},
    {71, kXmlTableReq, &RestApiBody71, nullptr},
    {72, kXmlTableReq, &RestApiBody72, nullptr},
    {76, kXmlTableReq, &RestApiBody76, nullptr},
    {77, kXmlTableReq, &RestApiBody77, nullptr},
    {78, kXmlTableReq, &RestApiBody78, nullptr},
    {79, kXmlTableReq, &RestApiBody79, nullptr},
    {80, kXmlTableReq, &RestApiBody80, nullptr},
    {81, kXmlTableReq, &RestApiBody81, nullptr},
    {82, kXmlTableReq, &RestApiBody82, nullptr},
    {83, kXmlTableReq, &RestApiBody83, nullptr},
    {84, kXmlTableReq, &RestApiBody84, nullptr},
    {85, kXmlTableReq, &RestApiBody85, nullptr},
    {86, kXmlTableReq, &RestApiBody86, nullptr},
    {88, kXmlTableReq, &RestApiBody88, nullptr},
    {89, kXmlTableReq, &RestApiBody89, nullptr},
    {90, kXmlTableReq, &RestApiBody90, nullptr},
    {91, kXmlTableReq, &RestApiBody91, nullptr},
    {92, kXmlTableReq, &RestApiBody92, nullptr},
    {93, kXmlTableReq, &RestApiBody93, nullptr},
    {94, kXmlTableReq, &RestApiBody94, nullptr},
    {95, kXmlTableReq, &RestApiBody95, nullptr},
    {96, kXmlTableReq, &RestApiBody96, nullptr},
    {97, kXmlTableReq, &RestApiBody97, nullptr},
    {98, kXmlTableReq, &RestApiBody98, nullptr},
    {99, kXmlTableReq, &RestApiBody99, nullptr},
};

constexpr TRestApiCallBack XmlTableEntry(uint32_t id) {
  for (const TXmlTableRow& row : kXmlTableRows) {
    if (row.id == id) return {row.status, row.body, row.header};
  }
  return {nullptr, nullptr, nullptr};
}

// ---- Initialisers -------------------------------------------------------------------------

template <class Block, uint32_t Id>
bool XmlTableInit(void* block) {
  auto* b = static_cast<Block*>(block);
  std::memset(static_cast<void*>(b), 0, sizeof(Block));
  b->tCallBack = g_atRestApiCallBack[Id];
  return true;
}

// Id 1: cleared only, its callbacks stay null.
bool XmlTableInit1(void* block) {
  std::memset(block, 0, sizeof(TRestApiParam1));
  return true;
}

struct TXmlTableInitRow {
  uint32_t id;
  bool (*init)(void* block);
  size_t size;
};
#define XMLTABLE_INIT(n) {n, &XmlTableInit<TRestApiParam##n, n>, sizeof(TRestApiParam##n)}
constexpr TXmlTableInitRow kXmlTableInits[] = {
    {1, &XmlTableInit1, sizeof(TRestApiParam1)},
    XMLTABLE_INIT(2),  XMLTABLE_INIT(4),  XMLTABLE_INIT(41), XMLTABLE_INIT(42), XMLTABLE_INIT(43),
    XMLTABLE_INIT(44), XMLTABLE_INIT(45), XMLTABLE_INIT(46), XMLTABLE_INIT(47), XMLTABLE_INIT(53),
    XMLTABLE_INIT(54), XMLTABLE_INIT(55), XMLTABLE_INIT(56), XMLTABLE_INIT(61), XMLTABLE_INIT(66),
    XMLTABLE_INIT(67), XMLTABLE_INIT(68), XMLTABLE_INIT(70), XMLTABLE_INIT(71), XMLTABLE_INIT(72),
    XMLTABLE_INIT(76), XMLTABLE_INIT(77), XMLTABLE_INIT(78), XMLTABLE_INIT(79), XMLTABLE_INIT(80),
    XMLTABLE_INIT(81), XMLTABLE_INIT(82), XMLTABLE_INIT(83), XMLTABLE_INIT(84), XMLTABLE_INIT(85),
    XMLTABLE_INIT(86), XMLTABLE_INIT(88), XMLTABLE_INIT(89), XMLTABLE_INIT(90), XMLTABLE_INIT(91),
    XMLTABLE_INIT(92), XMLTABLE_INIT(93), XMLTABLE_INIT(94), XMLTABLE_INIT(95), XMLTABLE_INIT(96),
    XMLTABLE_INIT(97), XMLTABLE_INIT(98), XMLTABLE_INIT(99),
};
#undef XMLTABLE_INIT

constexpr const TXmlTableInitRow* XmlTableInitRow(uint32_t id) {
  for (const TXmlTableInitRow& row : kXmlTableInits) {
    if (row.id == id) return &row;
  }
  return nullptr;
}
constexpr bool (*XmlTableInitOf(uint32_t id))(void*) {
  const TXmlTableInitRow* row = XmlTableInitRow(id);
  return row == nullptr ? nullptr : row->init;
}

// Ten consecutive entries from id d0 (d empty: 0 to 9).
#define XMLTABLE_TEN(f, d) f(d##0), f(d##1), f(d##2), f(d##3), f(d##4), f(d##5), f(d##6), f(d##7), f(d##8), f(d##9)
#define XMLTABLE_HUNDRED(f)                                                                                        \
  XMLTABLE_TEN(f, ), XMLTABLE_TEN(f, 1), XMLTABLE_TEN(f, 2), XMLTABLE_TEN(f, 3), XMLTABLE_TEN(f, 4),             \
      XMLTABLE_TEN(f, 5), XMLTABLE_TEN(f, 6), XMLTABLE_TEN(f, 7), XMLTABLE_TEN(f, 8), XMLTABLE_TEN(f, 9)

// Indexed by API id, null where an id has no initialiser.
bool (*const g_apfnRestApiParamInit[kRestApiIds])(void*) = {XMLTABLE_HUNDRED(XmlTableInitOf)};

// The static blocks of g_tRestApiParams by id: where each lies and its size.
struct TXmlTableStaticRow {
  uint32_t id;
  size_t offset;
  size_t size;
};
#define XMLTABLE_STATIC(id) {id, offsetof(TRestApiParams, t##id), sizeof(TRestApiParam##id)}
constexpr TXmlTableStaticRow kXmlTableStatics[] = {
    XMLTABLE_STATIC(2),  XMLTABLE_STATIC(4),  XMLTABLE_STATIC(41), XMLTABLE_STATIC(42), XMLTABLE_STATIC(43),
    XMLTABLE_STATIC(44), XMLTABLE_STATIC(45), XMLTABLE_STATIC(46), XMLTABLE_STATIC(47), XMLTABLE_STATIC(53),
    XMLTABLE_STATIC(54), XMLTABLE_STATIC(55), XMLTABLE_STATIC(56), XMLTABLE_STATIC(61), XMLTABLE_STATIC(66),
    XMLTABLE_STATIC(67), XMLTABLE_STATIC(68), XMLTABLE_STATIC(71), XMLTABLE_STATIC(72),
};
#undef XMLTABLE_STATIC

const TXmlTableStaticRow* XmlTableStaticRow(uint32_t apiId) {
  for (const TXmlTableStaticRow& row : kXmlTableStatics) {
    if (row.id == apiId) return &row;
  }
  return nullptr;
}

}  // namespace

// Indexed by API id; entry 0 and the ids without callbacks are all null.
const TRestApiCallBack g_atRestApiCallBack[kRestApiIds] = {XMLTABLE_HUNDRED(XmlTableEntry)};
TRestApiParams g_tRestApiParams;

#undef XMLTABLE_HUNDRED
#undef XMLTABLE_TEN

const TRestApiCallBack* GetRestApiCallBack(uint32_t apiId) {
  return &g_atRestApiCallBack[apiId >= 1 && apiId < kRestApiIds ? apiId : 0];
}

bool InitRestApiParam(uint32_t apiId, void* block) {
  if (apiId < 1 || apiId >= kRestApiIds || block == nullptr) return false;
  bool (*init)(void*) = g_apfnRestApiParamInit[apiId];
  return init != nullptr && init(block);
}

size_t RestApiParamSize(uint32_t apiId) {
  const TXmlTableInitRow* row = apiId < kRestApiIds ? XmlTableInitRow(apiId) : nullptr;
  return row == nullptr ? 0 : row->size;
}

void* RestApiStaticBlock(uint32_t apiId) {
  const TXmlTableStaticRow* row = XmlTableStaticRow(apiId);
  return row == nullptr ? nullptr : reinterpret_cast<char*>(&g_tRestApiParams) + row->offset;
}

void InitRestApiModule() {
  // Each static block cleared and given its id's callbacks (41 the null entry).
  for (const TXmlTableStaticRow& row : kXmlTableStatics) {
    void* block = RestApiStaticBlock(row.id);
    std::memset(block, 0, row.size);
    static_cast<TRestApiParam*>(block)->tCallBack = *GetRestApiCallBack(row.id);
  }
  RestOrgTaskStart();  // "MicroblogDataProc": the organization downloads are parsed on their own task
}

void RestApiStatusRequest(int status, long /*value*/, void* userData, loWeibo_request* /*request*/) {
  if (status != kWbApiStatusDone || userData == nullptr) return;
  (void)loWeibo_request_destroy(static_cast<loWeibo_request*>(userData));
}

void RestApiStatusHolder(int status, long /*value*/, void* userData, loWeibo_request* /*request*/) {
  if (status != kWbApiStatusDone || userData == nullptr) return;
  auto* holder = static_cast<TRestApiRequestHolder*>(userData);
  if (holder->pRequest != nullptr) (void)loWeibo_request_destroy(holder->pRequest);
  delete holder;
}

void RestApiStatusPortrait(int status, long /*value*/, void* userData, loWeibo_request* /*request*/) {
  if (status != kWbApiStatusDone || userData == nullptr) return;
  auto* query = static_cast<TRestPortraitQuery*>(userData);
  if (query->pRequest != nullptr) (void)loWeibo_request_destroy(query->pRequest);
  delete query;
}
