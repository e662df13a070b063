// The older XML web-API family: block copies, URL builders by API id, the
// start and the completion order (header hook, body, status).

#include "webapi/wbapi.h"

size_t loWeibo_api_block_size(int /*apiId*/) { return 0; }
int loWeibo_request_start_api(loWeibo_request*, int, const void*) { return -1; }
int loWeibo_request_start_api53(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api55(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api71(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api72(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api73(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api74(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api75(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api76(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api77(loWeibo_request*, const void*, void*) { return -1; }
int loWeibo_request_start_api78(loWeibo_request*, const void*, void*) { return -1; }
const void* loWeibo_request_get_context(const loWeibo_request*) { return nullptr; }
