#pragma once
// A host's external hook for the terminal service's tests: records the event
// hook's calls as texts, in order ("0(1,0)" for kind 0 with its two words,
// "6(1)" for kind 6 with its word, "8(0@10.0.0.1)" for the E1 query with the
// bandwidth asked and the peer, a bare "2" for a kind without data), and
// answers the E1 query with a bandwidth of the test's choice. The hook runs
// on the service's task; the test reads between bus runs.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "conf/mtdevicehook.h"

namespace svchooktest {

class ServiceHookRecorder {
 public:
  explicit ServiceHookRecorder(uint16_t e1Answer = 0) {
    std::lock_guard<std::mutex> lock(Mu());
    Events().clear();
    E1() = e1Answer;
    TMtServiceHook hook{};
    hook.pfEventHook = &ServiceHookRecorder::OnEvent;
    MtServiceRegHook(&hook);
  }
  ~ServiceHookRecorder() { MtServiceRegHook(nullptr); }
  ServiceHookRecorder(const ServiceHookRecorder&) = delete;
  ServiceHookRecorder& operator=(const ServiceHookRecorder&) = delete;

  // The events since the last call, and forgets them.
  static std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(Mu());
    std::vector<std::string> got;
    got.swap(Events());
    return got;
  }

 private:
  static void OnEvent(uint32_t kind, void* data, uint32_t size) {
    std::string text = std::to_string(kind);
    const auto* bytes = static_cast<uint8_t*>(data);
    std::lock_guard<std::mutex> lock(Mu());
    if (kind == 8 && size == 6 && bytes != nullptr) {
      uint16_t band = 0;
      uint32_t ip = 0;
      std::memcpy(&band, bytes, 2);
      std::memcpy(&ip, bytes + 2, 4);
      in_addr a{};
      a.s_addr = ip;
      char ipText[INET_ADDRSTRLEN] = "";
      inet_ntop(AF_INET, &a, ipText, sizeof ipText);
      text += "(" + std::to_string(band) + "@" + ipText + ")";
      const uint16_t answer = E1();
      std::memcpy(static_cast<uint8_t*>(data), &answer, 2);
    } else if (size % 4 == 0 && size > 0 && bytes != nullptr) {
      text += "(";
      for (uint32_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, bytes + i, 4);
        text += (i == 0 ? "" : ",") + std::to_string(word);
      }
      text += ")";
    } else if (size != 0 || bytes != nullptr) {
      text += "(" + std::to_string(size) + " bytes)";
    }
    Events().push_back(std::move(text));
  }
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
  }
  static uint16_t& E1() {
    static uint16_t e1 = 0;
    return e1;
  }
};

}  // namespace svchooktest
