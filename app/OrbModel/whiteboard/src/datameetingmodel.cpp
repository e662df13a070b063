#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

std::shared_ptr<DataMeetingModel> DataMeetingModel::create(Deps deps) {
  std::shared_ptr<DataMeetingModel> model(new DataMeetingModel(std::move(deps)));
  model->init();
  return model;
}

DataMeetingModel::DataMeetingModel(Deps deps) : deps_(std::move(deps)) {}

DataMeetingModel::~DataMeetingModel() = default;

void DataMeetingModel::init() {}

}  // namespace orb
