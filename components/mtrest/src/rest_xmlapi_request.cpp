// Starting a request of the older XML family from a bus request.

#include "rest_xmlapi.h"

std::span<const TRestApiRequestRow> RestApiRequestRows() { return {}; }
const TRestApiRequestRow* RestFindApiRequestRow(std::string_view) { return nullptr; }
ERestStart RestStartApiRequest(const TRestApiRequestRow&, CMtMsg&) { return ERestStart::kRefused; }
loWeibo_request* CreateRestRequest(int32_t, int32_t, const char*) { return nullptr; }
