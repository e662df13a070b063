#pragma once
// The meeting list model on its own (no bus): a fresh list for each test,
// the ongoing meeting's record reset around it, entries made by the fill
// the list's pages use, and the names the search found.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace mlistfixture {

// An entry of that kind, filled from an ongoing-meeting element with the
// name and number.
inline orb::MeetingDataPtr MeetingListEntry(int32_t listType, const std::string& name, const std::string& e164) {
  auto d = std::make_shared<orb::MeetingData>();
  auto e = std::make_unique<TMTInstantConfElement_Api>();
  std::memset(static_cast<void*>(e.get()), 0, sizeof *e);
  std::strncpy(e->achName, name.c_str(), sizeof e->achName - 1);
  std::strncpy(e->achConfID, e164.c_str(), sizeof e->achConfID - 1);
  orb::MeetingListModel::translateInstantConfElement(*e, *d);
  d->setMeetingListType(listType);
  return d;
}

class MeetingListModelFixture : public orbtest::PlainModelTest {
 protected:
  void SetUp() override {
    orbtest::PlainModelTest::SetUp();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    list = orb::MeetingListModel::create();
  }
  void TearDown() override {
    list.reset();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    orbtest::PlainModelTest::TearDown();
  }
  // The names in the search result, in its order.
  std::vector<std::string> Found() const {
    std::vector<std::string> out;
    if (auto r = list->searchResultArray()) {
      for (const auto& d : *r) out.push_back(d->nameText());
    }
    return out;
  }

  std::shared_ptr<orb::MeetingListModel> list;
};

}  // namespace mlistfixture
}  // namespace orbmeetingtest
