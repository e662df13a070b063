// The stream cache: connections given back open wait, per remote, for the
// next request to the same remote; closed ones go back to the pool beneath.
//
// A waiting connection is watched: when it ends, or when bytes come on it
// that no request asked for (they would be taken for the next answer), it
// is closed and given back to the pool.

#include <map>
#include <string>

#include "talk/http/http.h"
#include "xmppengine/stream.h"

namespace talk_base {

struct StreamCache::Impl : public sigslot::has_slots<> {
  explicit Impl(StreamPool* p) : pool(p) {}

  void GiveBack(StreamInterface* stream) {
    if (pool != nullptr) pool->ReturnConnectedStream(stream);
  }

  // Takes a waiting connection out of the cache (false when it is none).
  bool TakeIdle(StreamInterface* stream) {
    for (auto it = idle.begin(); it != idle.end(); ++it) {
      if (it->second == stream) {
        idle.erase(it);
        stream->SignalEvent.disconnect(this);
        return true;
      }
    }
    return false;
  }

  void OnIdleEvent(StreamInterface* stream, int events, int /*error*/) {
    bool drop = (events & SE_CLOSE) != 0 || stream->GetState() != SS_OPEN;
    if (!drop && (events & SE_READ)) {
      // Nothing is due on a waiting connection: a byte read ends it, a
      // block (an event with nothing behind it) keeps it.
      char byte = 0;
      size_t n = 0;
      int error = 0;
      drop = stream->Read(&byte, 1, &n, &error) != SR_BLOCK;
    }
    if (!drop || !TakeIdle(stream)) return;
    stream->Close();
    GiveBack(stream);
  }

  StreamPool* pool;
  std::multimap<std::string, StreamInterface*> idle;  // remote -> waiting connection
  std::map<StreamInterface*, std::string> lent;       // given out -> its remote
};

StreamCache::StreamCache(StreamPool* pool) : impl_(std::make_unique<Impl>(pool)) {}

StreamCache::~StreamCache() {
  auto idle = std::move(impl_->idle);
  impl_->idle.clear();
  for (auto& entry : idle) {
    entry.second->SignalEvent.disconnect(impl_.get());
    impl_->GiveBack(entry.second);
  }
}

StreamInterface* StreamCache::RequestConnectedStream(const std::string& remote, int* error) {
  for (;;) {
    auto it = impl_->idle.find(remote);
    if (it == impl_->idle.end()) break;
    StreamInterface* stream = it->second;
    impl_->TakeIdle(stream);
    if (stream->GetState() == SS_OPEN) {
      impl_->lent[stream] = remote;
      if (error) *error = 0;
      return stream;
    }
    impl_->GiveBack(stream);
  }
  StreamInterface* stream = impl_->pool ? impl_->pool->RequestConnectedStream(remote, error) : nullptr;
  if (stream != nullptr) impl_->lent[stream] = remote;
  return stream;
}

void StreamCache::ReturnConnectedStream(StreamInterface* stream) {
  if (stream == nullptr) return;
  auto it = impl_->lent.find(stream);
  if (it == impl_->lent.end() || stream->GetState() != SS_OPEN) {
    if (it != impl_->lent.end()) impl_->lent.erase(it);
    impl_->GiveBack(stream);
    return;
  }
  const std::string remote = it->second;
  impl_->lent.erase(it);
  impl_->idle.emplace(remote, stream);
  stream->SignalEvent.connect(impl_.get(), &Impl::OnIdleEvent);
}

}  // namespace talk_base
