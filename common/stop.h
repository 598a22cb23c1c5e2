// How long work learns that its run stops: it asks a StopQuery now and then (a decoder between
// rows or blocks) and gives up with Failure(Interrupted). Who answers is the caller's business.
#pragma once

#include <functional>

namespace fv {

// True once the work should give up. An empty query never says so.
using StopQuery = std::function<bool()>;

// What `stop` answers. Never throws, so that it may be asked inside a C library's callback: a
// query that throws counts as a stop.
bool shouldStop(const StopQuery& stop) noexcept;

// Throws Failure(Interrupted, "<what>: stopped") when shouldStop(stop).
void throwIfStopped(const StopQuery& stop, const char* what);

}  // namespace fv
