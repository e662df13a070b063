// The older XML family's meeting operations, rooms and templates,
// notifications, locks and regular meetings.

#include "rest_xmlapi.h"

void RestApiBody78(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody79(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody80(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody81(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody82(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody83(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody84(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody85(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody86(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody88(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody89(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody90(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody91(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody92(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody93(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody94(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody95(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody96(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody97(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody98(uint32_t, const char*, uint32_t, void*) {}
void RestApiBody99(uint32_t, const char*, uint32_t, void*) {}

std::span<const TRestApiRequestRow> RestApiMeetingRequestRows() { return {}; }
