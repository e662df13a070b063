#pragma once
// Every request entry function of mtapi/mtapi_cfgreq.h in the table's order
// (generated in mtapi_cfgreq.cpp): its name, the message it posts, its
// number of arguments before the session id and a caller that passes the
// arguments from 32-bit words (each converted to the parameter's type).

#include <cstdint>

struct TMtCfgReqEntry {
  const char* name;
  const char* message;
  uint32_t nArgs;
  uint32_t (*call)(const uint32_t* args, uint32_t sessionId);
};

extern const TMtCfgReqEntry kMtCfgReqEntries[];
extern const uint32_t kMtCfgReqEntryCount;
