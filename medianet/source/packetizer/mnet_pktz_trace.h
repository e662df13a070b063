#pragma once
// The media library's receiver of the kit's trace lines: every line goes to
// the platform console (screen only, not the platform log file). Making one
// registers the kit's trace and installs the object as its callback;
// destroying it removes the callback and releases the trace.

#include "kit/trace.h"

class trace_to_zur : public webrtc::TraceCallback {
 public:
  trace_to_zur();
  explicit trace_to_zur(bool flag);
  ~trace_to_zur() override;
  void Print(webrtc::TraceLevel level, const char* message, int length) override;
  virtual void set_value(float value) { value_ = value; }
  bool flag() const { return flag_; }
  float value() const { return value_; }

 private:
  bool flag_ = false;
  float value_ = 0.0f;
};

// The process's sink, made by the engine glue at its first start-up.
extern trace_to_zur* g_trace_to_zur_;
