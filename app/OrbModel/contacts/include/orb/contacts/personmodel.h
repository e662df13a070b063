#pragma once
// PersonModel: the user's own account page. It sends the edited account
// information to the web platform (CRmtContactCtrl::RestUpdateAccountInfoReq)
// and reports the platform's answer (event 6092) through
// updateSelfInformationBlock(result, success):
//   success: the answer's number and true (the login user's record takes
//            the new name, extension and mobile number; a changed name also
//            becomes the terminal name);
//   failure: 1 the name is taken (20019, 20021), 3 the mobile number equals
//            an E.164 number (20108), 5 the mobile number is in use (20101,
//            20267), 111 any other error, and false.
// One update at a time: a second update while one is outstanding is ignored.
// An answer that does not come within 30 s of the model clock reports 111
// and the model is idle again.
//
// The account password the request carries (from the address server's
// user record) is wiped from every copy right after the call and never
// logged.
//
// Threads: the model's own serial queue; the event observer, the timer and
// the page's calls only enqueue. The block runs on the queue, with no lock
// held. Readers (personalData, isReceived) may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace mtc::platform {
struct Notification;
}

namespace orb {

class ModelQueue;
class MainTimer;

class PersonModel : public OrbModel, public std::enable_shared_from_this<PersonModel> {
 public:
  // The wait for the answer to an update.
  static constexpr int64_t kAnswerLimitMs = 30'000;
  // The result code of an update the platform refused for another reason,
  // or that got no answer in time.
  static constexpr int32_t kResultFailed = 111;

  struct Deps {};

  // The model, observing 6092.
  static std::shared_ptr<PersonModel> create(Deps deps = {});
  explicit PersonModel(Deps deps);
  ~PersonModel() override;

  // ---- properties (readers: any thread, copies; writers enqueue, inline
  // on the queue)
  // The user's own record as last edited (the login user's record itself
  // after initPersonalModel).
  std::shared_ptr<const ContactData> personalData() const;
  void setPersonalData(std::shared_ptr<const ContactData> data);
  // An update is outstanding.
  bool isReceived() const;
  void setIsReceived(bool v);
  using UpdateSelfInformationBlock = std::function<void(int32_t result, bool success)>;
  UpdateSelfInformationBlock updateSelfInformationBlock() const { return updateSelfInformationBlock_.get(); }
  void setUpdateSelfInformationBlock(UpdateSelfInformationBlock block) {
    updateSelfInformationBlock_.set(std::move(block));
  }

  // ---- what the page calls (each enqueues)
  void initPersonalModel();
  void updateSelfInformation(std::shared_ptr<const ContactData> edited);

  // ---- the answer (on the queue; the observer enqueues it)
  void restUpdateAccountInfoResponse(const mtc::platform::Notification& note);

  // The result code of a refused update.
  static int32_t resultCodeForErrorId(uint32_t errorId);

  // Waits until the queue has nothing pending (manual mode: drains here).
  bool waitIdle() const;

 private:
  // Runs fn on the queue (inline when already there).
  void onQueue(std::function<void(PersonModel&)> fn);
  void writePersonalData(std::shared_ptr<const ContactData> data);
  void writeIsReceived(bool v);
  void sendUpdate(std::shared_ptr<const ContactData> edited);
  void answerTimedOut(uint64_t request);
  void finish(int32_t result, bool success);

  mutable std::mutex lock_;  // the leaf lock of the readers
  std::shared_ptr<const ContactData> personalData_;
  bool isReceived_ = false;
  uint64_t request_ = 0;  // the number of the outstanding update (queue only)
  std::shared_ptr<MainTimer> answerTimer_;
  ModelBlock<void(int32_t, bool)> updateSelfInformationBlock_;
  std::unique_ptr<ModelQueue> queue_;
  bool registered_ = false;
};

}  // namespace orb
