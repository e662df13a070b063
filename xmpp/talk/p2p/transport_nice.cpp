// The ICE agent over libnice: one GLib main context for the process, run by
// a thread of its own, and an agent per transport on it (RFC 5245, reliable
// pseudo-TCP mode). Agents are released on that thread after every callback
// is detached, so nothing of an agent runs once its release has run.

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <glib.h>
#include <nice/agent.h>

#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/ice_agent.h"
#include "talk/p2p/session.h"

namespace cricket {
namespace {

// The process-wide GLib context and its thread. Destroyed at exit: the loop
// quits after what was handed to it, the thread is joined and what is still
// queued runs on the exiting thread.
class GlibLoop {
 public:
  // The context and loop exist before the thread starts, because it uses both at once. Making the
  // context the thread's default lets GLib sources created there attach to it.
  GlibLoop() {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "p2p-ice");
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~GlibLoop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      gone_ = true;
    }
    // Low priority lets releases queued earlier at default priority run before the loop quits. The
    // flag set above means that no Invoke adds to the queue after this.
    g_main_context_invoke_full(
        context_, G_PRIORITY_LOW,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    if (thread_.joinable()) thread_.join();
    while (g_main_context_pending(context_)) g_main_context_iteration(context_, FALSE);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    context_ = nullptr;
  }
  GMainContext* context() const { return context_; }
  // Runs `fn(data)` on the loop's thread, or here when the loop has ended.
  void Invoke(GSourceFunc fn, gpointer data) {
    // The lock orders this call against the destructor: the function is either queued before the
    // quit or run right here. It can run with the lock held, so it must not call Invoke itself.
    std::lock_guard<std::mutex> lock(mu_);
    if (gone_) {
      fn(data);
      return;
    }
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, fn, data, nullptr);
  }

 private:
  std::mutex mu_;
  bool gone_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

// Built on first use, so a process that makes no agent starts no thread.
GlibLoop& Loop() {
  static GlibLoop loop;
  return loop;
}

// What the callbacks of one agent reach (their user data).
struct AgentLink {
  // Keeps the receiver of the events alive for as long as a callback can run, even when the
  // transport that made it is gone. The release step on the loop's thread deletes it.
  std::shared_ptr<IceEvents> events;
};

void OnGatheringDone(NiceAgent*, guint stream_id, gpointer data) {
  static_cast<AgentLink*>(data)->events->OnGatheringDone(stream_id);
}

void OnComponentState(NiceAgent*, guint stream_id, guint component_id, guint state, gpointer data) {
  // AddStream asks for one component per stream, and libnice numbers components from 1.
  if (component_id != 1) return;
  // States other than ready and failed are reported as connecting, on which the transport does not
  // act.
  IceComponentState s = ICE_CONNECTING;
  if (state == NICE_COMPONENT_STATE_READY) s = ICE_READY;
  if (state == NICE_COMPONENT_STATE_FAILED) s = ICE_FAILED;
  static_cast<AgentLink*>(data)->events->OnComponentState(stream_id, s);
}

void OnWritable(NiceAgent*, guint stream_id, guint component_id, gpointer data) {
  if (component_id != 1) return;
  static_cast<AgentLink*>(data)->events->OnWritable(stream_id);
}

void OnReceive(NiceAgent*, guint stream_id, guint component_id, guint len, gchar* buf, gpointer data) {
  if (component_id != 1 || len == 0) return;
  static_cast<AgentLink*>(data)->events->OnReceived(stream_id, buf, len);
}

const char* TypeName(NiceCandidateType type) {
  switch (type) {
    case NICE_CANDIDATE_TYPE_HOST: return "host";
    case NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE: return "srflx";
    case NICE_CANDIDATE_TYPE_PEER_REFLEXIVE: return "prflx";
    case NICE_CANDIDATE_TYPE_RELAYED: return "relay";
  }
  // Reached only for a value outside the cases above.
  return "host";
}

// An unknown name leaves the output untouched, so the caller must look at the result before using
// the type.
bool TypeOf(const std::string& name, NiceCandidateType* type) {
  if (name == "host") *type = NICE_CANDIDATE_TYPE_HOST;
  else if (name == "srflx") *type = NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
  else if (name == "prflx") *type = NICE_CANDIDATE_TYPE_PEER_REFLEXIVE;
  else if (name == "relay") *type = NICE_CANDIDATE_TYPE_RELAYED;
  else return false;
  return true;
}

// The IPv4 text of a STUN host (a name is resolved once, here).
std::string StunAddress(const std::string& host) {
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) == 1) return host;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // The empty string stands for a failed lookup; the agent then goes on without a STUN server and
  // gathers host candidates only.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::string();
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
  freeaddrinfo(found);
  return text;
}

class NiceIceAgent : public IceAgent {
 public:
  NiceIceAgent(bool controlling, const PortAllocatorSettings& settings, std::shared_ptr<IceEvents> events)
      : link_(new AgentLink{std::move(events)}) {
    agent_ = nice_agent_new_reliable(Loop().context(), NICE_COMPATIBILITY_RFC5245);
    // Set before a stream is added. ICE over TCP is off, which fits the candidates exchanged:
    // their elements carry no transport field and are read as UDP.
    g_object_set(G_OBJECT(agent_), "controlling-mode", controlling ? TRUE : FALSE, "ice-tcp", FALSE, "upnp",
                 FALSE, nullptr);
    if (!settings.stun_host.empty() && settings.stun_port != 0) {
      const std::string stun = StunAddress(settings.stun_host);
      if (!stun.empty()) {
        g_object_set(G_OBJECT(agent_), "stun-server", stun.c_str(), "stun-server-port",
                     static_cast<guint>(settings.stun_port), nullptr);
      } else {
        XmppLog(XLOG_P2P, 1, "[IceAgent] STUN server %s not found, none used\n",
                SafeUtf8Text(settings.stun_host.c_str(), 255).c_str());
      }
    }
    // With "none" nothing is gathered, and AddStream reports the end of gathering itself. The
    // credentials still go out, so the peer's candidates can be used.
    if (settings.local_addresses == "none") {
      gather_ = false;
    } else if (!settings.local_addresses.empty()) {
      std::stringstream list(settings.local_addresses);
      std::string item;
      int added = 0;
      // Only accepted addresses count towards the sixteen. A list of two IPv4 addresses and a host
      // name adds two and logs the third.
      while (std::getline(list, item, ',') && added < 16) {
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        NiceAddress addr;
        nice_address_init(&addr);
        if (item.empty() || !nice_address_set_from_string(&addr, item.c_str()) || nice_address_ip_version(&addr) != 4) {
          XmppLog(XLOG_P2P, 1, "[IceAgent] local address \"%s\" is no IPv4 address, skipped\n",
                  SafeUtf8Text(item.c_str(), 64).c_str());
          continue;
        }
        nice_agent_add_local_address(agent_, &addr);
        ++added;
      }
      // When a list is given but no entry can be used, gathering is turned off. Left on, libnice
      // would fall back to every local address, which is more than the setting allows.
      gather_ = added > 0;
    }
    // The link is the user data of these handlers and also the key by which the release step
    // disconnects them.
    g_signal_connect(G_OBJECT(agent_), "candidate-gathering-done", G_CALLBACK(OnGatheringDone), link_);
    g_signal_connect(G_OBJECT(agent_), "component-state-changed", G_CALLBACK(OnComponentState), link_);
    g_signal_connect(G_OBJECT(agent_), "reliable-transport-writable", G_CALLBACK(OnWritable), link_);
  }

  ~NiceIceAgent() override {
    // The release runs after this object is gone, so it takes copies of what it needs and does not
    // reach for members. The link is deleted last, once neither a receive callback nor a signal
    // handler refers to it.
    struct Release {
      NiceAgent* agent;
      AgentLink* link;
      std::set<unsigned> streams;
    };
    auto* release = new Release{agent_, link_, streams_};
    Loop().Invoke(
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Release*>(data);
          for (unsigned id : r->streams) nice_agent_attach_recv(r->agent, id, 1, nullptr, nullptr, nullptr);
          g_signal_handlers_disconnect_by_data(r->agent, r->link);
          g_object_unref(r->agent);
          delete r->link;
          delete r;
          return G_SOURCE_REMOVE;
        },
        release);
  }

  unsigned AddStream() override {
    const guint id = nice_agent_add_stream(agent_, 1);
    if (id == 0) return 0;
    streams_.insert(id);
    // Attached before gathering starts, so that the stream has its receiver on the loop's context
    // from the beginning.
    nice_agent_attach_recv(agent_, id, 1, Loop().context(), OnReceive, link_);
    // When gathering is off or does not start, libnice sends no signal for it, so the event is
    // raised here on the calling thread. Without it the channel would wait for its local
    // description and send no "transport-info".
    if (!gather_ || !nice_agent_gather_candidates(agent_, id)) link_->events->OnGatheringDone(id);
    return id;
  }

  void RemoveStream(unsigned stream_id) override {
    // The erase is also the test: an id that is unknown or already removed does nothing, and the
    // destructor later detaches only streams that still exist.
    if (streams_.erase(stream_id) == 0) return;
    nice_agent_attach_recv(agent_, stream_id, 1, nullptr, nullptr, nullptr);
    nice_agent_remove_stream(agent_, stream_id);
  }

  bool GetLocal(unsigned stream_id, std::string* ufrag, std::string* pwd,
                std::vector<IceCandidate>* candidates) override {
    if (streams_.count(stream_id) == 0) return false;
    gchar* u = nullptr;
    gchar* p = nullptr;
    // On false the outputs have not been written. On success both strings belong to the caller and
    // are freed after the copy.
    if (!nice_agent_get_local_credentials(agent_, stream_id, &u, &p)) return false;
    *ufrag = u;
    *pwd = p;
    g_free(u);
    g_free(p);
    GSList* list = nice_agent_get_local_candidates(agent_, stream_id, 1);
    for (GSList* i = list; i != nullptr; i = i->next) {
      auto* c = static_cast<NiceCandidate*>(i->data);
      // Candidates of another transport cannot be expressed in IceCandidate, and the other side
      // would take them for UDP.
      if (c->transport != NICE_CANDIDATE_TRANSPORT_UDP) continue;
      IceCandidate out;
      out.foundation = c->foundation;
      out.priority = c->priority;
      char ip[NICE_ADDRESS_STRING_LEN] = {};
      nice_address_to_string(&c->addr, ip);
      out.ip = ip;
      out.port = static_cast<uint16_t>(nice_address_get_port(&c->addr));
      out.type = TypeName(c->type);
      candidates->push_back(std::move(out));
    }
    // The list and its candidates are copies owned by the caller, so both are freed together.
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    return true;
  }

  bool SetRemote(unsigned stream_id, const std::string& ufrag, const std::string& pwd,
                 const std::vector<IceCandidate>& candidates) override {
    if (streams_.count(stream_id) == 0) return false;
    // The credentials go in before the candidates, since the checks towards those are
    // authenticated with them.
    if (!nice_agent_set_remote_credentials(agent_, stream_id, ufrag.c_str(), pwd.c_str())) return false;
    GSList* list = nullptr;
    for (const IceCandidate& in : candidates) {
      NiceCandidateType type;
      if (!TypeOf(in.type, &type)) continue;
      NiceCandidate* c = nice_candidate_new(type);
      c->transport = NICE_CANDIDATE_TRANSPORT_UDP;
      c->stream_id = stream_id;
      c->component_id = 1;
      c->priority = in.priority;
      // Copies no more than the array holds and terminates it, whatever the length of the text.
      g_strlcpy(c->foundation, in.foundation.c_str(), sizeof(c->foundation));
      // A candidate that is not in the list yet has to be freed by itself; those in the list are
      // freed together at the end.
      if (!nice_address_set_from_string(&c->addr, in.ip.c_str())) {
        nice_candidate_free(c);
        continue;
      }
      nice_address_set_port(&c->addr, in.port);
      list = g_slist_append(list, c);
    }
    // libnice copies what it needs, so the list is still owned here afterwards. Without candidates
    // the call is left out, and the credentials alone count as success.
    if (list != nullptr) nice_agent_set_remote_candidates(agent_, stream_id, 1, list);
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    return true;
  }

  size_t Send(unsigned stream_id, const char* data, size_t len) override {
    if (streams_.count(stream_id) == 0 || len == 0) return 0;
    // One call offers at most 1 MiB, which also keeps the length within guint. Flush calls again
    // for the rest.
    const guint n = len > (1u << 20) ? (1u << 20) : static_cast<guint>(len);
    const gint sent = nice_agent_send(agent_, stream_id, 1, n, data);
    // A negative result, as when the pseudo-TCP window is full, becomes 0. Flush takes 0 as the
    // sign to stop and keeps the bytes until the stream is reported writable.
    return sent > 0 ? static_cast<size_t>(sent) : 0;
  }

 private:
  NiceAgent* agent_ = nullptr;
  // Owned by this object until the destructor hands it to the loop's thread, which deletes it
  // there.
  AgentLink* link_;
  bool gather_ = true;
  // The streams that exist in the agent. Each call that takes an id checks it here first, so an id
  // already removed does not reach libnice.
  std::set<unsigned> streams_;
};

}  // namespace

std::unique_ptr<IceAgent> IceAgent::Create(bool controlling, const PortAllocatorSettings& settings,
                                           std::shared_ptr<IceEvents> events) {
  return std::make_unique<NiceIceAgent>(controlling, settings, std::move(events));
}

}  // namespace cricket
