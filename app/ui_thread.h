// A long handler's work on a thread of its own, so that the window stays painted and follows a
// move or a resize while it goes: the event loop turns, input to the window's controls is
// refused (they keep their look), and every call the work makes into the window comes back to
// the user-interface thread and waits there. No handler logic, no engine calls.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace fv::app {

// Runs `work` on a new thread and turns the event loop until it has returned. Meanwhile no
// mouse, key, wheel or drop input reaches `window` or its controls, its size grip excepted. What
// escapes `work` is thrown here, on the calling thread.
void runOffUiThread(QWidget* window, const std::function<void()>& work);

// Runs `call` on the thread of `context` (the user-interface thread) and waits for it; on that
// thread itself it just calls. What escapes `call` is thrown here, on the calling thread.
void onUiThread(QObject* context, const std::function<void()>& call);

}  // namespace fv::app
