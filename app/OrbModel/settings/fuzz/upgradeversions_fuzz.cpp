// The stack's version list (event 1039) as the upgrade model reads it.
//
// Input: the list's bytes from its start (a shorter input is zero-filled to
// the list's size, a longer one cut); the raw input is read as well (only a
// whole list is taken).
//
// Checked: no read past the record (the sanitizers see it); the offered
// file name is empty or one base name; the texts are valid UTF-8 within
// their fields; the size is the byte size in megabytes; a version never
// compares newer than itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "orb/safename.h"
#include "orb/settings/upgrademodel.h"
#include "zurtest/task_stack.h"

// Read on the model's queue / the installer's worker (threads of the dispatch queues).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace upgradeversions_fuzz {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckOffer(const orb::UpgradeOffer& offer, const TMTUpgradeVersionInfoList_Api& list) {
  if (offer.kind != orb::UpgradeOffer::Kind::kOffered) {
    Check(offer.info.versionId.empty() && offer.info.versionFileName.empty());
    return;
  }
  const orb::VersionInfo& v = offer.info;
  Check(v.versionId.size() <= sizeof list.atVerList[0].achSoftVer);
  Check(v.versionNotes.size() <= sizeof list.atVerList[0].achVerNotes);
  Check(v.versionFileName.size() <= sizeof list.atVerList[0].achFileName);
  Check(orb::IsValidUtf8(v.versionId) && orb::IsValidUtf8(v.versionNotes) && orb::IsValidUtf8(v.versionFileName));
  Check(v.versionFileName.find('/') == std::string::npos && v.versionFileName != "." && v.versionFileName != "..");
  Check(v.versionFileSize == (uint64_t(list.atVerList[0].dwSize) >> 20));
  Check(v.isForcedUpgradeLevel == (list.atVerList[0].emVerLevel == 0));
  Check(orb::compareVersionTexts(v.versionId, v.versionId) == 0);
  Check(!offer.newer || orb::compareVersionTexts(v.versionId, "V6.1.0.9") > 0);
}

}  // namespace upgradeversions_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace upgradeversions_fuzz;
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  std::memcpy(static_cast<void*>(list.get()), data, size < sizeof *list ? size : sizeof *list);
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.get());
  const auto offer = orb::readUpgradeVersionList({bytes, sizeof *list}, "V6.1.0.9");
  Check(offer.has_value());
  CheckOffer(*offer, *list);
  const auto raw = orb::readUpgradeVersionList({data, size}, "V6.1.0.9");
  Check(raw.has_value() == (size == sizeof *list));
  // Two texts of the input compare the same both ways round.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string a = text.substr(0, size / 2), b = text.substr(size / 2);
  const int ab = orb::compareVersionTexts(a, b), ba = orb::compareVersionTexts(b, a);
  Check((ab > 0) == (ba < 0) && (ab == 0) == (ba == 0));
  return 0;
}
