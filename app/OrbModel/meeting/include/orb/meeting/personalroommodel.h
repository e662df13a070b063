#pragma once
// PersonalMeetingRoomSettingModel: the model behind the personal meeting room
// settings page. It shows a copy of the user's room (PersonalMeetingRoomData,
// orb/modeldata.h) that the page edits, sends the changed settings to the
// platform as the user's personal meeting template, and takes the change
// over into the user's room and template when the platform accepts it
// (event 4161).
//
// The template copy is made from the user's template at the first save and
// kept until clearPersonalMeetingRoom, so a later save sends what an earlier
// one wrote. The room's password is a wiped buffer; the template's password
// field is wiped when the copy is dropped and in every copy handed to the
// adapter once the call returned. Nothing here logs a password.
//
// Threads: the page calls on the main thread, 4161 arrives on the adapter's
// posting thread. The room copy and the template sit under lock_ (a leaf
// lock: never held while a block runs or an adapter is called); roomData()
// hands out a copy, setRoomData() puts the page's edit back.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "mtc/platform/notification.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

struct TMTPeronalTemplate_Api;

namespace orb {

// The room record as the settings page and the login model share it.
using PersonalMeetingRoomDataPtr = std::shared_ptr<PersonalMeetingRoomData>;

class PersonalMeetingRoomSettingModel : public OrbModel,
                                        public std::enable_shared_from_this<PersonalMeetingRoomSettingModel> {
 public:
  using Note = mtc::platform::Notification;
  using ResultBlock = std::function<void(bool ok)>;

  // The event the model observes (4161, the change's result).
  static constexpr uint32_t kModifyResultEvent = 4161;

  // `init`: registers for 4161 (for the model's life).
  static std::shared_ptr<PersonalMeetingRoomSettingModel> create();
  ~PersonalMeetingRoomSettingModel() override;
  PersonalMeetingRoomSettingModel(const PersonalMeetingRoomSettingModel&) = delete;
  PersonalMeetingRoomSettingModel& operator=(const PersonalMeetingRoomSettingModel&) = delete;

  // Copies the user's room into roomData (made when absent) and, when its
  // room id is not empty, asks the platform for the room (the login model
  // receives the answer).
  void initPersonalMeetingRoom();
  // Copies the user's room into roomData again (made when absent).
  void updatePersonalMeetingRoomData();
  // Writes the room's settings into the template copy (made from the user's
  // template at the first save) and sends it.
  void modifyPersonalMeetingRoom();
  // Drops roomData and the template copy (its password wiped).
  void clearPersonalMeetingRoom();

  // 4161: 1000 takes the change over into the user's room and template and
  // reports YES; anything else reports NO and changes nothing stored.
  void modifyPersonalMeetingRoomResultNotify(const Note& note);

  // The page's copy of the room (nothing when absent).
  std::optional<PersonalMeetingRoomData> roomData() const;
  // The page's edit; the model keeps a copy.
  void setRoomData(const PersonalMeetingRoomData& data);
  // A copy of the template being sent (null when there is none).
  std::shared_ptr<const TMTPeronalTemplate_Api> roomTemplate() const;

  void setModifyPersonalMeetingRoomResultBlock(ResultBlock block);
  ResultBlock modifyPersonalMeetingRoomResultBlock() const;

 private:
  PersonalMeetingRoomSettingModel() = default;
  void init();
  // Copies the user's room into roomData_ (made when absent); lock_ held.
  void copyUserRoomLocked();

  mutable std::mutex lock_;
  std::unique_ptr<PersonalMeetingRoomData> roomData_;
  // Owned by the model; its password is wiped before it is freed.
  std::unique_ptr<TMTPeronalTemplate_Api> roomTemplate_;
  ResultBlock modifyPersonalMeetingRoomResultBlock_;
};

}  // namespace orb
