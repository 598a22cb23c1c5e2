// The print system, as far as printing a booklet needs it: its destinations with their paper
// sizes and two-sidedness, sending a PDF as one job, and asking after a job. One implementation
// over CUPS (printing_cups.cpp); which options to send and what a job's state means are the
// engine's rules (spreads/print_plan.h), not this file's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv::platform {

// A paper size a destination lists: its name there and its size in micrometres.
struct Medium {
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// One job attribute, as text ("sides", "two-sided-short-edge").
struct PrintOption {
    std::string name;
    std::string value;
    friend bool operator==(const PrintOption&, const PrintOption&) = default;
};

// A job's state as the print system reports it.
enum class JobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };

struct PrintDestination {
    std::string name;  // the queue's name (an instance as name/instance)
    std::string info;  // its description, where it has one
    bool isDefault = false;
    bool twoSided = false;      // lists a two-sided value among its sides
    bool stopped = false;       // its queue is stopped (paused)
    bool accepting = true;      // it accepts jobs
    std::string stateMessage;   // what it says of its state, where it says anything
    std::string stateReasons;   // its state reasons, comma-separated ("paused")
    std::vector<Medium> media;  // the paper sizes it lists
};

// Every destination the print system knows, the default first. Throws Failure (Reason::Io)
// with the print system's own words when it cannot be reached.
std::vector<PrintDestination> printDestinations();

// The destination of that name, or the default one for an empty name; nothing where there is
// no such destination (or no default). Throws as printDestinations() does.
std::optional<PrintDestination> printDestination(const std::string& name);

// Sends the file at `path` (a PDF) to `destination` as one job titled `title`, with `options`;
// the job's id. Throws Failure (Reason::Io) with the print system's reason when the job is
// refused or the file cannot be sent.
int sendPrintJob(const PrintDestination& destination, const std::string& path,
                 const std::string& title, const std::vector<PrintOption>& options);

struct PrintJobStatus {
    JobState state = JobState::Pending;
    std::vector<std::string> reasons;  // job-state-reasons
    std::string message;               // what the printer or its filters last said of it
};

// The job's state now. Throws Failure (Reason::Io) where the print system cannot say.
PrintJobStatus printJobStatus(const PrintDestination& destination, int job);

}  // namespace fv::platform
