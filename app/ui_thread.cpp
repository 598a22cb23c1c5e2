// Work off the user-interface thread: a local event loop turns until the worker is done, an
// application-wide filter refuses input to the window meanwhile, and calls from the worker are
// queued to the user-interface thread and waited for there.
#include "app/ui_thread.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSizeGrip>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <exception>
#include <thread>

namespace fv::app {
namespace {

// Events by which the user acts on a control. Paint, resize, move, show, focus and close stay.
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

// Refuses input to one window and its controls for as long as it lives. The size grip keeps
// its input: resizing the window is not acting on a control. Other windows (message boxes
// included) are not touched.
class InputRefusal : public QObject {
  public:
    explicit InputRefusal(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInput(event->type()) || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != window_ || qobject_cast<const QSizeGrip*>(widget)) return false;
        event->ignore();  // a refused drag shows as refused
        return true;
    }

  private:
    QWidget* window_;
};

}  // namespace

void runOffUiThread(QWidget* window, const std::function<void()>& work) {
    const InputRefusal refusal(window);
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr escaped;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            escaped = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Events are handled until the worker is done; its last act posts to the loop, which wakes
    // it. Not exec(): after an application-wide exit() every exec() returns at once, while the
    // worker may still be waiting for a call on this thread.
    while (!done) loop.processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    if (escaped) std::rethrow_exception(escaped);
}

void onUiThread(QObject* context, const std::function<void()>& call) {
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    std::exception_ptr escaped;
    QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                call();
            } catch (...) {
                escaped = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (escaped) std::rethrow_exception(escaped);
}

}  // namespace fv::app
