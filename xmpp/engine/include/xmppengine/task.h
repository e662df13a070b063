#pragma once
// Tasks of the engine: a runner (the XMPP pump is one) with child tasks that
// are started, woken and stepped on the runner's thread. A task's step
// returns the next state; done tasks are deleted by their parent at the end
// of the runner's run, never while one of their own methods is running.
//
// A parent owns its children: deleting a task deletes its children. A task
// may also be deleted directly (not from inside its own methods): it leaves
// its parent and the runner's queue. A parent whose children call back into
// it while they are destroyed deletes them from its own destructor with
// DeleteAllChildren, while it is still whole.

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
  // Deletes the children that are done (and looks for done tasks further
  // down among the others).
  void SweepChildren();
  // Deletes every child now.
  void DeleteAllChildren();
  friend class Task;
  friend class TaskRunner;

 private:
  void RemoveChild(Task* child);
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
  // A call from inside a task's step does nothing (the run under way goes on).
  void RunTasks();

 private:
  friend class Task;
  void Woken(Task* task);
  void Forget(Task* task);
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

  // Wakes the task for its first step (once).
  void Start();
  // Ends the task (its children too): Stop runs once, and the task is
  // deleted at the next sweep; `nowake` leaves the runner unwoken.
  void Abort(bool nowake = false);
  // Asks for another step of a started task that is not done.
  void Wake();
  bool IsDone() const { return done_; }
  bool HasError() const { return error_; }
  int GetState() const { return state_; }

 protected:
  // First step; returns the next state.
  virtual int ProcessStart() = 0;
  // Later steps: the state returned by the previous step, stepped again
  // until one returns STATE_BLOCKED (the same state is stepped again at the
  // next Wake), STATE_DONE or STATE_ERROR. Default: STATE_RESPONSE →
  // ProcessResponse, any other state STATE_BLOCKED.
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
  bool started_ = false;
};

}  // namespace talk_base
