#pragma once
// The log upload's completion callback, given to the second HTTP stack with
// each upload (agentadp_relay.cpp). It runs on the stack's task: it logs,
// reads the file server's answer ({"errno": integer, "errstr": string}) and
// posts a success to the adapter's instance (kAgtAdpEvUploadResult), which
// sends the progress. user is the upload's event number itself
// (EV_UPLOAD_LOG_CMD or EV_UPLOAD_PACKETCAPTURE_CMD), nothing to release;
// null does nothing beyond the first log line.

#include <cstdint>

void AgentAdpHttpCallBack(int errorCode, int httpStatus, const char* body, uint32_t bodyLen, uint32_t reserved1,
                          uint32_t reserved2, void* user);
