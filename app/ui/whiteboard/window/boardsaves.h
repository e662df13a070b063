#pragma once
// Saves of the boards' pictures that go on after the window that asked for
// them: the meeting's end records its boards on the main thread and hands
// the rendering, the encoding and the files to the pictures' queue (after
// every picture asked for before it). A save counts as under way while it is
// prepared and until its work has returned; the application's end turns the
// event loop and waits for the saves under way, bounded, so that no file is
// lost to the quit.
//
// The count is kept under a mutex with a condition variable: any thread
// may run, count or wait.

#include <chrono>
#include <functional>
#include <memory>

namespace orbui::boardsaves {

// Runs `work` on the pictures' queue, counted as under way until it returns.
void run(std::function<void()> work);
// A save being prepared on the main thread (its boards recorded a slice a
// turn) counts as under way while the returned token is held.
std::shared_ptr<void> hold();
// The saves under way now.
int inProgress();
// Blocks until no save is under way or `bound` has passed; true when none is.
bool waitUntilDone(std::chrono::milliseconds bound);

}  // namespace orbui::boardsaves
