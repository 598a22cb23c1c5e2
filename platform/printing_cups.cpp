// The print system through CUPS (libcups): see printing.h. The server is the one libcups
// finds itself (CUPS_SERVER, client.conf, the local scheduler).
#include <cups/cups.h>

#include <cstdlib>
#include <memory>

#include "common/failure.h"
#include "platform/printing.h"

namespace fv::platform {
namespace {

struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
using Dests = std::unique_ptr<cups_dest_t, DestsDeleter>;

struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

[[noreturn]] void fail(const std::string& what) {
    const char* reason = cupsLastErrorString();
    throw Failure(Reason::PrintSystem,
                  what + (reason != nullptr && *reason != '\0' ? ": " + std::string(reason) : ""));
}

std::string option(const cups_dest_t& dest, const char* name) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value != nullptr ? value : "";
}

Dests allDests(int& count) {
    cups_dest_t* dests = nullptr;
    count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    Dests owned(dests, DestsDeleter{count});
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("the print system could not be asked for its printers");
    return owned;
}

// What the queue says of its state: the destination list leaves it out.
std::string stateMessageOf(const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    const Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    ipp_attribute_t* message =
        response ? ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)
                 : nullptr;
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

PrintDestination destinationOf(cups_dest_t& dest) {
    PrintDestination out;
    out.name = dest.instance != nullptr ? std::string(dest.name) + "/" + dest.instance : dest.name;
    out.info = option(dest, "printer-info");
    out.isDefault = dest.is_default != 0;
    out.stopped = option(dest, "printer-state") == "5";
    out.accepting = option(dest, "printer-is-accepting-jobs") != "false";
    out.stateMessage = stateMessageOf(out.name.substr(0, out.name.find('/')));
    out.stateReasons = option(dest, "printer-state-reasons");
    if (out.stateReasons == "none") out.stateReasons.clear();

    const std::unique_ptr<cups_dinfo_t, InfoDeleter> info(
        cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dest));
    if (!info) fail("the print system could not say what '" + out.name + "' prints");
    if (ipp_attribute_t* sides =
            cupsFindDestSupported(CUPS_HTTP_DEFAULT, &dest, info.get(), CUPS_SIDES)) {
        for (int k = 0; k < ippGetCount(sides); ++k) {
            const char* value = ippGetString(sides, k, nullptr);
            if (value != nullptr && std::string(value).rfind("two-sided", 0) == 0)
                out.twoSided = true;
        }
    }
    const int count =
        cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, &dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int k = 0; k < count; ++k) {
        cups_size_t size;
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, &dest, info.get(), k,
                                    CUPS_MEDIA_FLAGS_DEFAULT, &size) == 0)
            continue;
        // The print system sizes paper in hundredths of a millimetre.
        out.media.push_back(
            Medium{size.media, std::int64_t{size.width} * 10, std::int64_t{size.length} * 10});
    }
    return out;
}

JobState jobStateOf(int state) {
    switch (state) {
        case IPP_JSTATE_HELD:
            return JobState::Held;
        case IPP_JSTATE_PROCESSING:
            return JobState::Processing;
        case IPP_JSTATE_STOPPED:
            return JobState::Stopped;
        case IPP_JSTATE_CANCELED:
            return JobState::Canceled;
        case IPP_JSTATE_ABORTED:
            return JobState::Aborted;
        case IPP_JSTATE_COMPLETED:
            return JobState::Completed;
        default:
            return JobState::Pending;
    }
}

}  // namespace

std::vector<PrintDestination> printDestinations() {
    int count = 0;
    Dests dests = allDests(count);
    std::vector<PrintDestination> out;
    for (int k = 0; k < count; ++k) {
        PrintDestination dest = destinationOf(dests.get()[k]);
        out.insert(dest.isDefault ? out.begin() : out.end(), std::move(dest));
    }
    return out;
}

std::optional<PrintDestination> printDestination(const std::string& name) {
    int count = 0;
    Dests dests = allDests(count);
    std::string queue = name, instance;
    if (const auto slash = name.find('/'); slash != std::string::npos) {
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    cups_dest_t* dest =
        cupsGetDest(name.empty() ? nullptr : queue.c_str(),
                    instance.empty() ? nullptr : instance.c_str(), count, dests.get());
    if (dest == nullptr) return std::nullopt;
    return destinationOf(*dest);
}

int sendPrintJob(const PrintDestination& destination, const std::string& path,
                 const std::string& title, const std::vector<PrintOption>& options) {
    cups_option_t* encoded = nullptr;
    int count = 0;
    for (const PrintOption& o : options)
        count = cupsAddOption(o.name.c_str(), o.value.c_str(), count, &encoded);
    const std::string queue = destination.name.substr(0, destination.name.find('/'));
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(),
                                   count, encoded);
    cupsFreeOptions(count, encoded);
    if (job == 0) fail("'" + destination.name + "' did not take the job");
    return job;
}

PrintJobStatus printJobStatus(const PrintDestination& destination, int job) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const Ipp response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("the print system could not say how job " + std::to_string(job) + " on '" +
             destination.name + "' goes");

    PrintJobStatus status;
    if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
        status.state = jobStateOf(ippGetInteger(state, 0));
    if (ipp_attribute_t* reasons =
            ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int k = 0; k < ippGetCount(reasons); ++k)
            if (const char* reason = ippGetString(reasons, k, nullptr))
                if (std::string(reason) != "none") status.reasons.emplace_back(reason);
    }
    if (ipp_attribute_t* message =
            ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
        if (const char* text = ippGetString(message, 0, nullptr)) status.message = text;
    return status;
}

}  // namespace fv::platform
