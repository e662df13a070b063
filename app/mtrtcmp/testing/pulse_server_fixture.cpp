#include "pulse_server_fixture.h"

#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "zurtest/run_program.h"

namespace pulsetest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class PulseStep { kPending, kDone, kFailed };

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A client of the PULSE_SERVER server on a main loop of its own; every wait
// is bounded by a deadline.
class PulseTestClient {
 public:
  PulseTestClient() : loop_(pa_mainloop_new()) {}
  ~PulseTestClient() {
    if (stream_ != nullptr) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }
  PulseTestClient(const PulseTestClient&) = delete;
  PulseTestClient& operator=(const PulseTestClient&) = delete;

  bool Connect(Clock::time_point deadline) {
    return BeginConnect() && RunUntil(deadline, [this] { return ContextStep(); });
  }

  // Starts connecting; false when that fails at once.
  bool BeginConnect() {
    if (loop_ == nullptr) return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "pulsetest");
    return context_ != nullptr && pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
  }

  // Drives a connection BeginConnect() started until it is ready or has
  // failed, or `deadline` has come (kPending).
  PulseStep ConnectStep(Clock::time_point deadline) {
    for (;;) {
      const PulseStep s = ContextStep();
      if (s != PulseStep::kPending || !Iterate(deadline)) return s;
    }
  }

  bool OpenRecord(const std::string& source, Clock::time_point deadline) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
    stream_ = pa_stream_new(context_, "pulsetest monitor", &spec, nullptr);
    if (stream_ == nullptr) return false;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = 480 * sizeof(int16_t);
    if (pa_stream_connect_record(stream_, source.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) return false;
    return RunUntil(deadline, [this] { return StreamStep(); });
  }

  // Appends what the stream holds to `samples`, waiting (bounded) for some.
  bool Read(std::vector<int16_t>* samples, Clock::time_point deadline) {
    for (;;) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream_, &data, &bytes) < 0) return false;
      if (bytes > 0) {
        const size_t count = bytes / sizeof(int16_t);
        if (data != nullptr) {
          const auto* in = static_cast<const int16_t*>(data);
          samples->insert(samples->end(), in, in + count);
        } else {
          samples->insert(samples->end(), count, int16_t{0});
        }
        pa_stream_drop(stream_);
        return true;
      }
      if (!Iterate(deadline) || StreamStep() != PulseStep::kDone) return false;
    }
  }

  // The server's sink inputs now; -1 when it does not tell by `deadline`.
  int CountSinkInputs(Clock::time_point deadline) {
    struct Listing {
      int count = 0;
      bool done = false;
    } listing;
    pa_operation* op = pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
          auto* l = static_cast<Listing*>(user);
          if (eol != 0) {
            if (eol < 0) l->count = -1;
            l->done = true;
          } else if (info != nullptr) {
            ++l->count;
          }
        },
        &listing);
    if (op == nullptr) return -1;
    const bool told = RunUntil(deadline, [&] {
      if (listing.done) return PulseStep::kDone;
      return ContextStep() == PulseStep::kDone ? PulseStep::kPending : PulseStep::kFailed;
    });
    // A listing not finished is called off: nothing writes `listing` later.
    if (!told) pa_operation_cancel(op);
    pa_operation_unref(op);
    return told ? listing.count : -1;
  }

  // Waits until the server has `count` sink inputs, counting them anew after
  // every change the server reports.
  bool WaitSinkInputs(int count, Clock::time_point deadline) {
    bool changed = true;  // the first count
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* user) { *static_cast<bool*>(user) = true; },
        &changed);
    // The server answers in order: a change after the subscription is
    // reported, and every count is asked for after it.
    pa_operation* op = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    if (op == nullptr) return false;
    pa_operation_unref(op);
    bool reached = false;
    for (;;) {
      if (changed) {
        changed = false;
        const int now = CountSinkInputs(deadline);
        if (now < 0) break;
        if (now == count) {
          reached = true;
          break;
        }
      } else if (!Iterate(deadline) || ContextStep() != PulseStep::kDone) {
        break;
      }
    }
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    return reached;
  }

 private:
  PulseStep ContextStep() const {
    switch (pa_context_get_state(context_)) {
      case PA_CONTEXT_READY:
        return PulseStep::kDone;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        return PulseStep::kFailed;
      default:
        return PulseStep::kPending;
    }
  }

  PulseStep StreamStep() const {
    if (ContextStep() != PulseStep::kDone) return PulseStep::kFailed;
    switch (pa_stream_get_state(stream_)) {
      case PA_STREAM_READY:
        return PulseStep::kDone;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        return PulseStep::kFailed;
      default:
        return PulseStep::kPending;
    }
  }

  template <typename Step>
  bool RunUntil(Clock::time_point deadline, Step step) {
    for (;;) {
      const PulseStep s = step();
      if (s != PulseStep::kPending) return s == PulseStep::kDone;
      if (!Iterate(deadline)) return false;
    }
  }

  // One bounded round of the loop; false once the deadline has passed.
  bool Iterate(Clock::time_point deadline) {
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    if (pa_mainloop_prepare(loop_, left * 1000) < 0 || pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

// The start's readiness check, called between short waits on the server:
// true once a client has got through. An attempt the server has taken is
// kept across the calls and waited out however slowly a loaded server
// answers; only one that failed (no socket yet, connection refused or
// dropped) is made anew.
class PulseReadyProbe {
 public:
  bool Answers() {
    if (client_ == nullptr) {
      client_ = std::make_unique<PulseTestClient>();
      if (!client_->BeginConnect()) {
        client_.reset();
        return false;
      }
    }
    const PulseStep step = client_->ConnectStep(Clock::now() + kStep);
    if (step == PulseStep::kFailed) client_.reset();
    return step == PulseStep::kDone;
  }

 private:
  static constexpr milliseconds kStep{10};
  std::unique_ptr<PulseTestClient> client_;
};

}  // namespace

// ---- PulseTestEnv

PulseTestEnv::PulseTestEnv() {
  if (!ok()) {
    ADD_FAILURE() << "cannot make a temporary directory for the PulseAudio server";
    return;
  }
  WriteFile(dir() + "/client.conf", "autospawn = no\n");
  env_.Set("PULSE_SERVER", server());
  env_.Set("PULSE_COOKIE", dir() + "/cookie");
  env_.Set("PULSE_CLIENTCONFIG", dir() + "/client.conf");
}

// ---- PulseServer

bool PulseServer::Start(const std::vector<NullSink>& sinks) {
  Stop();
  const std::string& dir = env_.dir();
  std::error_code ec;
  for (const char* sub : {"/run", "/state", "/config"}) std::filesystem::create_directories(dir + sub, ec);
  // Nothing from the system: an empty daemon configuration and our own
  // start-up script (-n: no default.pa).
  std::string script = "load-module module-native-protocol-unix socket=" + env_.socket_path() + " auth-anonymous=1\n";
  for (const NullSink& sink : sinks) {
    script += "load-module module-null-sink sink_name=" + sink.name +
              " sink_properties=device.description=" + sink.description + " rate=48000\n";
  }
  if (!sinks.empty()) {
    script += "set-default-sink " + sinks.front().name + "\nset-default-source " + sinks.front().name + ".monitor\n";
  }
  if (!WriteFile(dir + "/daemon.conf", "") || !WriteFile(dir + "/server.pa", script)) {
    ADD_FAILURE() << "cannot write the PulseAudio server's files in " << dir;
    return false;
  }
  server_.set_environment({"PATH=/usr/bin:/bin", "LANG=C", "HOME=" + dir, "XDG_RUNTIME_DIR=" + dir + "/run",
                           "XDG_CONFIG_HOME=" + dir + "/config", "PULSE_RUNTIME_PATH=" + dir + "/run",
                           "PULSE_STATE_PATH=" + dir + "/state", "PULSE_CONFIG=" + dir + "/daemon.conf",
                           "PULSE_COOKIE=" + dir + "/cookie"});
  // Ready once a client gets through; the server loads its script before it
  // serves anyone.
  PulseReadyProbe probe;
  return server_.StartWhen({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1",
                            "--use-pid-file=no", "--high-priority=no", "--realtime=no", "--log-target=stderr",
                            "--log-level=info", "-F", dir + "/server.pa"},
                           [&probe] { return probe.Answers(); }, kReadyWithin);
}

void PulseServer::Stop() { server_.Stop(); }

void PulseServer::Signal(int signal_number) { server_.Signal(signal_number); }

// ---- clients

bool ServerAnswers(milliseconds within) {
  PulseTestClient client;
  return client.Connect(Clock::now() + within);
}

bool Pactl(const std::vector<std::string>& args) {
  const zurtest::TempDir dir("pactl");
  const std::string log = dir.path() + "/pactl.log";
  std::vector<std::string> argv{"pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!dir.path().empty() && zurtest::RunProgram(argv, log, false).ok()) return true;
  std::ifstream in(log);
  std::cerr << "pactl";
  for (const std::string& a : args) std::cerr << ' ' << a;
  std::cerr << " failed: " << std::string(std::istreambuf_iterator<char>(in), {}) << "\n";
  return false;
}

int PlaybackStreams(milliseconds within) {
  const auto deadline = Clock::now() + within;
  PulseTestClient client;
  return client.Connect(deadline) ? client.CountSinkInputs(deadline) : -1;
}

bool WaitPlaybackStreams(int count, milliseconds within) {
  const auto deadline = Clock::now() + within;
  PulseTestClient client;
  return client.Connect(deadline) && client.WaitSinkInputs(count, deadline);
}

bool RecordSource(const std::string& source, milliseconds within,
                  const std::function<bool(const std::vector<int16_t>&)>& enough) {
  const auto deadline = Clock::now() + within;
  PulseTestClient client;
  if (!client.Connect(deadline) || !client.OpenRecord(source, deadline)) return false;
  std::vector<int16_t> samples;
  while (client.Read(&samples, deadline)) {
    if (enough(samples)) return true;
  }
  return false;
}

int Peak(const int16_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

}  // namespace pulsetest
