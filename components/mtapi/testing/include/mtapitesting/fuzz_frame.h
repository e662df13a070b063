// The frame the API's fuzz targets share: an input is one byte that picks
// one of the names an object binds, then the bus envelope (mt.TMessage)
// whose bodies the handler of that name reads. The object is made once, as
// its package's factory makes it (its Init binds the map), on the session
// of the API task, with the observer that reads every byte it is handed;
// kept for the whole run, so its kept values change across inputs. A target
// keeps only its object and its names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mtapi/mtapi_imtobject.h"
#include "mtapitesting/fuzz_observer.h"
#include "mtmsg/mtmsg.h"

namespace mtapitesting {

// The far end of the session most objects answer on.
inline constexpr uint32_t kFuzzPeerIID = 0x830001;

// Hands the object the API task's session and the observer.
inline void AttachFuzzObserver(IMtApiIF& obj, uint32_t peerIID = kFuzzPeerIID) {
  obj.SetSessionInfo(0, 0x6E0001, 0, peerIID, nullptr, nullptr, 0);
  obj.SetNotifyCallback(&ReadEveryByteObserver);
}

// The object `create` (a package's factory) makes for `clsid`, attached;
// nullptr when the factory fails.
template <class Factory>
IMtApiIF* MakeFuzzObject(Factory create, const TMtApiGuid& clsid, uint32_t peerIID = kFuzzPeerIID) {
  IMtApiIF* obj = nullptr;
  if (create(clsid, &obj, nullptr) != 0 || obj == nullptr) return nullptr;
  AttachFuzzObserver(*obj, peerIID);
  return obj;
}

// The interface `iid` of an object; nullptr when it has none.
template <class I>
I* QueryFuzzInterface(IMtApiIF& obj, const TMtApiGuid& iid) {
  void* p = nullptr;
  if (obj.QueryInterface(iid, &p, 0) != 0 || p == nullptr) return nullptr;
  return static_cast<I*>(static_cast<IMtApiIF*>(p));
}

// The names the object binds, in its map's order or sorted; kept for the
// whole run (never freed, as the run's objects are not).
inline const std::vector<std::string>* KeepBoundNames(const IMtApiIF& obj, bool sorted = false) {
  auto* names = new std::vector<std::string>(obj.GetMsgNames());
  if (sorted) std::sort(names->begin(), names->end());
  return names;
}

// The envelope of an input (after its first byte), decoded as far as it
// reads; false when the input is empty or longer than an envelope can be.
inline bool DecodeFuzzInput(const uint8_t* data, size_t size, CMtMsg& msg) {
  if (size < 1 || size > kMtMsgMaxLen + 1) return false;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  return true;
}

// One input handled by the object under the name its first byte picks of
// `names` (a sized list of anything a name is made of).
template <class Names>
void HandleFuzzInput(IMtApiIF& obj, const Names& names, const uint8_t* data, size_t size) {
  if (std::size(names) == 0) return;
  CMtMsg msg;
  if (!DecodeFuzzInput(data, size, msg)) return;
  msg.SetMsgId(std::string_view(names[data[0] % std::size(names)]));
  (void)obj.HandleMsg(&msg, 0, 0);
}

}  // namespace mtapitesting

// The two entry points of a target that fuzzes the one object `create` (a
// package's factory) makes for `clsid`: made once at start (the run fails
// when the factory does), its names kept in its map's order or sorted, each
// input handled by HandleFuzzInput. A target writes this once, after its
// MT_FUZZ_TASK_STACK line.
#define MT_API_OBJECT_FUZZER(create, clsid, sorted)                                    \
  namespace {                                                                          \
  IMtApiIF* g_fuzzObject = nullptr;                                                    \
  const std::vector<std::string>* g_fuzzNames = nullptr;                               \
  }                                                                                    \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                 \
    g_fuzzObject = ::mtapitesting::MakeFuzzObject(create, clsid);                      \
    if (g_fuzzObject == nullptr) return 1;                                             \
    g_fuzzNames = ::mtapitesting::KeepBoundNames(*g_fuzzObject, sorted);               \
    return 0;                                                                          \
  }                                                                                    \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {            \
    ::mtapitesting::HandleFuzzInput(*g_fuzzObject, *g_fuzzNames, data, size);          \
    return 0;                                                                          \
  }                                                                                    \
  static_assert(true, "a target's fuzzer line ends with a semicolon")
