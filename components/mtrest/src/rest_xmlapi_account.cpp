// The older XML family's account and organization answers, the portrait
// download and confirmation, the meeting list and a meeting's information.

#include "rest_xmlapi.h"

void RestApiBody1(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody2(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody4(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody42(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody43(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody44(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody45(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody46(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody47(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody53(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody54(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody55(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody56(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody61(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody66(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody67(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody68(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody70(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody71(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody72(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody76(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody77(uint32_t, const char*, uint32_t, void*) {}
void RestApiHeader4(const char*, uint32_t, void*) {}

std::span<const TRestApiRequestRow> RestApiAccountRequestRows() { return {}; }
