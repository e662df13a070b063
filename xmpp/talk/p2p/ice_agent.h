#pragma once
// The ICE agent under a transport (libnice, reliable mode), in terms free of
// GLib: streams of one component, their local and remote candidates, and the
// bytes sent over them. Only transport_nice.cpp sees libnice.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cricket {

struct PortAllocatorSettings;

struct IceCandidate {
  std::string foundation;
  uint32_t priority = 0;
  std::string ip;
  uint16_t port = 0;
  std::string type;  // "host", "srflx", "prflx" or "relay"
};

enum IceComponentState { ICE_CONNECTING = 0, ICE_READY = 1, ICE_FAILED = 2 };

// What an agent learns. Called on the GLib thread (or inside an agent call on
// the caller's thread); implementations only take note and post.
class IceEvents {
 public:
  virtual ~IceEvents() = default;
  virtual void OnGatheringDone(unsigned stream_id) = 0;
  virtual void OnComponentState(unsigned stream_id, IceComponentState state) = 0;
  virtual void OnReceived(unsigned stream_id, const char* data, size_t len) = 0;
  virtual void OnWritable(unsigned stream_id) = 0;
};

class IceAgent {
 public:
  // Controlling on the session's initiator. `events` is kept until the agent
  // is gone on the GLib thread.
  static std::unique_ptr<IceAgent> Create(bool controlling, const PortAllocatorSettings& settings,
                                          std::shared_ptr<IceEvents> events);
  // Detaches every callback and releases the agent on the GLib thread; no
  // event is raised once that has run (the events object guards the rest).
  virtual ~IceAgent() = default;

  // A new stream of one component; gathering starts at once (OnGatheringDone
  // follows, also when nothing is gathered). 0 on failure.
  virtual unsigned AddStream() = 0;
  virtual void RemoveStream(unsigned stream_id) = 0;
  virtual bool GetLocal(unsigned stream_id, std::string* ufrag, std::string* pwd,
                        std::vector<IceCandidate>* candidates) = 0;
  virtual bool SetRemote(unsigned stream_id, const std::string& ufrag, const std::string& pwd,
                         const std::vector<IceCandidate>& candidates) = 0;
  // Bytes taken (0 when the pseudo-TCP window is full or not yet open).
  virtual size_t Send(unsigned stream_id, const char* data, size_t len) = 0;
};

}  // namespace cricket
