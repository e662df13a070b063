// The models' shared helpers.
#include "orb/modelhelpers.h"

#include <json/json.h>

#include "mtapi/mtapi_structs.h"
#include "orb/orbmodel.h"

namespace orb {

void ConsoleLog(std::string_view text) { OrbModel::saveLog(text); }

int32_t NovadeskFunction::compareFunction(std::optional<std::string_view>, std::optional<std::string_view>) {
  return 0;
}
std::shared_ptr<Json::Value> NovadeskFunction::dictionaryWithJsonString(std::optional<std::string_view>) {
  return nullptr;
}
std::optional<std::string> NovadeskFunction::dictionaryToJson(const Json::Value&) { return std::nullopt; }
int32_t NovadeskFunction::translateContactState(int32_t) { return 6; }
void NovadeskFunction::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api*, ContactData&) {}
void NovadeskFunction::setPortraitFetcher(PortraitFetcher) {}
std::optional<Bytes> NovadeskFunction::fetchPortrait(const std::string&) { return std::nullopt; }

}  // namespace orb
