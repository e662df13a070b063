// The kit's trace sink: kit trace lines on the platform console.

#include "source/packetizer/mnet_pktz_trace.h"

#include <string>

#include "zur/log.h"

trace_to_zur* g_trace_to_zur_ = nullptr;

trace_to_zur::trace_to_zur() : trace_to_zur(false) {}

trace_to_zur::trace_to_zur(bool flag) : flag_(flag) {
  webrtc::Trace::CreateTrace();
  webrtc::Trace::SetTraceCallback(this);
}

trace_to_zur::~trace_to_zur() {
  webrtc::Trace::SetTraceCallback(nullptr);
  webrtc::Trace::ReturnTrace();
}

void trace_to_zur::Print(webrtc::TraceLevel /*level*/, const char* message, int /*length*/) {
  if (!message) return;
  const std::string line(message);
  ZurPrintf(1, 0, "%s\n", line.c_str());
}
