#pragma once
// Tasks of the engine: a runner (the XMPP pump is one) with child tasks that
// are started, woken and stepped on the runner's thread. A task's step
// returns the next state; done tasks are deleted by their parent at the next
// run of the runner.

#include <cstdint>
#include <memory>
#include <vector>

#include "xmppengine/sigslot.h"

namespace talk_base {

class Task;
class TaskRunner;

class TaskParent {
 public:
  explicit TaskParent(TaskParent* parent);  // null for the runner
  virtual ~TaskParent();
  TaskParent* GetParent() const { return parent_; }
  TaskRunner* GetRunner() const { return runner_; }
  // No child left that is not done.
  bool AllChildrenDone() const;
  bool AnyChildError() const;

 protected:
  void AddChild(Task* child);
  void AbortAllChildren();
  // Deletes the children that are done.
  void SweepChildren();
  friend class Task;

 private:
  TaskParent* parent_;
  TaskRunner* runner_;
  std::vector<Task*> children_;
};

class TaskRunner : public TaskParent, public sigslot::has_slots<> {
 public:
  TaskRunner();
  ~TaskRunner() override;
  // Asks for RunTasks to be called soon on the runner's thread.
  virtual void WakeTasks() = 0;
  // Milliseconds of the runner's clock.
  virtual int64_t CurrentTime() = 0;
  // Steps every woken task until none is woken, then deletes done tasks.
  void RunTasks();

 private:
  friend class Task;
  void Woken(Task* task);
  std::vector<Task*> woken_;
  bool running_ = false;
};

class Task : public TaskParent {
 public:
  enum {
    STATE_BLOCKED = -1,
    STATE_INIT = 0,
    STATE_START = 1,
    STATE_DONE = 2,
    STATE_ERROR = 3,
    STATE_RESPONSE = 4,
    STATE_NEXT = 5,
  };

  explicit Task(TaskParent* parent);
  ~Task() override;

  void Start();
  // Ends the task (its children too); it is deleted at the next sweep.
  void Abort(bool nowake = false);
  void Wake();
  bool IsDone() const { return done_; }
  bool HasError() const { return error_; }
  int GetState() const { return state_; }

 protected:
  // First step; returns the next state.
  virtual int ProcessStart() = 0;
  // Later steps (default: STATE_BLOCKED for STATE_START's successors).
  virtual int Process(int state);
  virtual int ProcessResponse() { return STATE_DONE; }
  // Called once when the task ends (done, error or abort).
  virtual void Stop() {}

 private:
  friend class TaskRunner;
  void Step();
  int state_ = STATE_INIT;
  bool done_ = false;
  bool error_ = false;
  bool aborted_ = false;
  bool blocked_ = false;
};

}  // namespace talk_base
