#pragma once
// Test support of the base function set: a stand-in base API object that
// holds the sets of the test's sessions (what the application asks for by
// session id), a recording observer, and the making of a set.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapi_app.h"
#include "mtbasefset.h"

namespace fsettest {

// One observer call, its first payload copied.
struct FsetEvent {
  uint32_t id = 0;
  std::vector<uint8_t> data;
  uint16_t session = 0;
  bool onApiTask = false;  // called with the API lock held by its thread
};

// The observer of the test (one per process, reset by FsetProbe).
uint32_t FsetObserve(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                     uint16_t sessionId);

// Everything the stand-ins saw.
struct FsetProbe {
  static void Reset();
  static std::vector<FsetEvent> Events();
  static std::vector<FsetEvent> EventsOf(uint32_t id);
  static std::vector<uint32_t> Lost();  // sessionLost calls, by session id
  static size_t Dispatched();           // messages handed to the packages
};

// A base API object that only knows the sets put into it (one reference
// per entry) and answers IID_IMtBaseFSet per session id.
class FsetBaseApi : public IMtApiIF {
 public:
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
  void Put(uint32_t sessionId, CMtBaseFSet* set);  // takes a reference
  void Drop(uint32_t sessionId);
  bool Has(uint32_t sessionId);
  ~FsetBaseApi() override;

  // A binding of this object with the recording package and loss hooks
  // (the loss hook also drops the session from the stand-in).
  TMtApiAppBinding Binding();
  static FsetBaseApi* Current();

 private:
  std::mutex lock_;
  std::map<uint32_t, CMtBaseFSet*> sets_;
};

// A set made by the factory for the application type, with session id's
// addressing (SrcIID 0x6E0000 + id, DstIID dstIID), the login parameters
// and the recording observer. The caller holds one reference.
CMtBaseFSet* FsetMakeSet(int appType, uint32_t sessionId, uint32_t dstIID, const TMtCreateSessionParam_Api& param);

TMtCreateSessionParam_Api FsetParam(uint32_t appType, uint32_t mode, const std::string& user,
                                    const std::string& password, const std::string& ip = "", uint16_t port = 0);

// The login's digest as the gateway checks it (digest type 0 SM3, 1 MD5).
std::string FsetExpectedDigest(uint32_t digestType, const std::string& password, const std::string& nonce,
                               const std::string& cnonce);

}  // namespace fsettest
