#pragma once
// OrbOperation: the base of the store operations. An operation carries its
// inputs and results as members, its type selects the work (-1, the
// default, or a type outside the subclass's table does nothing), and it
// runs on the serial queue of its class (FIFO): startOperation puts it
// there, main() does the work, then the completion block runs on the main
// queue and is let go (a block that holds the operation keeps nothing
// alive afterwards).
//
//   auto op = std::make_shared<ChatOperation>();
//   op->operationType = 1;
//   op->setCompletionBlock([op] { ... read op's results ... });
//   op->startOperation();
//
// The operation works on the store that was open when startOperation was
// called, even when the account switches meanwhile; getManagedObjectContext
// gives the running thread's connection to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "mtc/platform/dispatch.h"
#include "orb/store/storehub.h"

namespace orb {

class OrbOperation : public std::enable_shared_from_this<OrbOperation> {
 public:
  OrbOperation() = default;
  virtual ~OrbOperation() = default;
  OrbOperation(const OrbOperation&) = delete;
  OrbOperation& operator=(const OrbOperation&) = delete;

  int32_t operationType = -1;

  // Runs on the main queue after main(), then is cleared.
  void setCompletionBlock(std::function<void()> block);
  // The base does nothing; each subclass queues itself (enqueueOn).
  virtual void startOperation() {}
  // The work of operationType (the base: nothing).
  virtual void main() {}

  // The running thread's connection to the operation's store (null: none).
  static store::ContextPtr getManagedObjectContext();

  // The serial queues of the four operation classes.
  static constexpr std::string_view kChatQueue = "com.quorvan.orb.ChatOperationQueue";
  static constexpr std::string_view kHistoryQueue = "com.quorvan.orb.HistoryOperationQueue";
  static constexpr std::string_view kAgendaHistoryQueue = "com.quorvan.orb.AgendaHistoryOperationQueue";
  static constexpr std::string_view kContactQueue = "com.quorvan.orb.ContactOperationQueue";
  // The one queue of that label (made on first use, kept for the process).
  static std::shared_ptr<mtc::platform::DispatchQueue> operationQueue(std::string_view label);

 protected:
  // Runs main() on q (on the store open now), then posts the completion
  // block to the main queue. The operation must be held by a shared_ptr.
  void enqueueOn(const std::shared_ptr<mtc::platform::DispatchQueue>& q);

 private:
  std::mutex lock_;
  std::function<void()> completion_;
};

}  // namespace orb
