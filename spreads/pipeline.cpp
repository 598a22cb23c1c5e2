// What the run's two pipelines share: see pipeline.h.
#include "spreads/pipeline.h"

#include <new>
#include <utility>

#include "common/failure.h"
#include "common/integer.h"

namespace fv {

// Turns the exception in flight into plain data and records which spread a run is at, so that
// RunTrack::here can join the two through failureOf into a SpreadFailure.
Caught caught(std::exception_ptr e) noexcept {
    try {
        try {
            // Rethrowing is how the type is recovered, so e must hold an exception: a null pointer
            // here is undefined behaviour.
            std::rethrow_exception(e);
        } catch (const Failure& f) {
            return {f.reason(), f.message()};
        } catch (const std::bad_alloc&) {
            return {Reason::OutOfMemory, "out of memory"};
        } catch (const std::exception& x) {
            return {Reason::Internal, x.what()};
        } catch (...) {
            return {Reason::Internal, "unknown error"};
        }
    } catch (...) {
        return {Reason::OutOfMemory, {}};  // the message itself could not be copied
    }
}

void RunTrack::startSpread(const Book& book, std::size_t k, JoinEvents& events) {
    doing(FailedStep::Other);
    const std::string* planned = book.name(k);
    if (planned == nullptr) {
        // Cleared so that this failure is not reported under the previous spread's name.
        name.clear();
        throw Failure(Reason::OutOfRange,
                      "no output name for spread " + IntToStr(static_cast<std::int64_t>(k) + 1));
    }
    // Set before the event, so an exception from spreadStarted is reported under this spread.
    name = *planned;
    events.spreadStarted(k, name);
}

SpreadFailure failureOf(std::string spread, FailedStep step, std::string subject, const Caught& c) {
    return SpreadFailure{std::move(spread), step, std::move(subject), c.reason, c.message};
}

}  // namespace fv
