// The print system through CUPS (libcups): see printing.h. The server is the one libcups
// finds itself (CUPS_SERVER, client.conf, the local scheduler). libcups is loaded the first
// time the print system is asked, not linked: it brings some thirty libraries (TLS, Kerberos,
// D-Bus) whose mapping and start-up would cost every run 4 to 5 MiB and their constructors'
// time, and most runs print nothing.
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "common/failure.h"
#include "platform/printing.h"

namespace fv::platform {
namespace {

#ifdef __APPLE__
// Lists print destinations, sends files as jobs and reads job states by calling libcups through a
// table of function pointers. The first call to cups() loads the library and fills the table, and
// later calls share it. Destinations pass from allDests() through destinationOf(), which adds a
// state message and the paper sizes the destination supports. Job states and state messages come
// from hand-built IPP requests. Failures are thrown as Failure, with the library's last error text
// where a call to it failed.
constexpr const char* kCupsLibrary = "libcups.2.dylib";
#else
constexpr const char* kCupsLibrary = "libcups.so.2";
#endif

// The libcups functions this file calls, typed from the library's own header.
struct Cups {
    // decltype does not evaluate its operand, so naming a function here takes its type without
    // making the program need the symbol at link time. A new member also needs its bind() line in
    // loadCups(), or it stays null.
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsFindDestSupported) findDestSupported;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsGetDest) getDest;
    decltype(&::cupsGetDestMediaByIndex) getDestMediaByIndex;
    decltype(&::cupsGetDestMediaCount) getDestMediaCount;
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsUser) user;
    decltype(&::httpAssembleURIf) assembleURIf;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::ippDelete) deleteIpp;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetCount) getCount;
    decltype(&::ippGetInteger) getInteger;
    decltype(&::ippGetStatusCode) getStatusCode;
    decltype(&::ippGetString) getString;
    decltype(&::ippNewRequest) newRequest;
};

// Opens the library and looks up each function by name. It returns a full table or throws, so
// callers need not test a pointer before using it.
Cups loadCups() {
    // Kept for the life of the process, as a linked library would be.
    void* library = dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror() clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        throw Failure(Reason::PrintSystem,
                      std::string("the print system's library could not be loaded") +
                          (why != nullptr ? ": " + std::string(why) : ""));
    }
    // F is deduced from the member, so the untyped address from dlsym() gets that member's exact
    // type. The name is plain text the compiler cannot check against the member: the two must be
    // kept in step by hand.
    const auto bind = [library]<typename F>(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(library, name));
        if (function == nullptr)
            throw Failure(Reason::PrintSystem, std::string("the print system's library (") +
                                                   kCupsLibrary + ") lacks " + name);
    };
    Cups c{};
    bind(c.addOption, "cupsAddOption");
    bind(c.copyDestInfo, "cupsCopyDestInfo");
    bind(c.doRequest, "cupsDoRequest");
    bind(c.findDestSupported, "cupsFindDestSupported");
    bind(c.freeDestInfo, "cupsFreeDestInfo");
    bind(c.freeDests, "cupsFreeDests");
    bind(c.freeOptions, "cupsFreeOptions");
    bind(c.getDest, "cupsGetDest");
    bind(c.getDestMediaByIndex, "cupsGetDestMediaByIndex");
    bind(c.getDestMediaCount, "cupsGetDestMediaCount");
    bind(c.getDests2, "cupsGetDests2");
    bind(c.getOption, "cupsGetOption");
    bind(c.lastError, "cupsLastError");
    bind(c.lastErrorString, "cupsLastErrorString");
    bind(c.printFile2, "cupsPrintFile2");
    bind(c.user, "cupsUser");
    bind(c.assembleURIf, "httpAssembleURIf");
    bind(c.addString, "ippAddString");
    bind(c.addStrings, "ippAddStrings");
    bind(c.deleteIpp, "ippDelete");
    bind(c.findAttribute, "ippFindAttribute");
    bind(c.getCount, "ippGetCount");
    bind(c.getInteger, "ippGetInteger");
    bind(c.getStatusCode, "ippGetStatusCode");
    bind(c.getString, "ippGetString");
    bind(c.newRequest, "ippNewRequest");
    return c;
}

// The library, loaded at the first call; a load that failed is tried again at the next.
const Cups& cups() {
    // Initialising a local static is done by one thread while others wait, so threads that arrive
    // together share one load.
    static const Cups loaded = loadCups();
    return loaded;
}

// cupsFreeDests() needs the length of the array as well as its address, so the count travels with
// the pointer. The deleters here run only for non-null pointers, which came from the library, so
// cups() is already loaded by then.
struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cups().freeDests(count, dests); }
};
using Dests = std::unique_ptr<cups_dest_t, DestsDeleter>;

struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cups().freeDestInfo(info); }
};

struct IppDeleter {
    void operator()(ipp_t* ipp) const { cups().deleteIpp(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// The queue of a destination named "queue" or "queue/instance".
std::string queueOf(const std::string& name) {
    // Without a slash find() gives npos and substr() keeps the whole name; "office/draft" gives
    // "office".
    return name.substr(0, name.find('/'));
}

// Reads the library's last error, so it must be called before another CUPS request replaces it.
[[noreturn]] void fail(const std::string& what) {
    const char* reason = cups().lastErrorString();
    throw Failure(Reason::PrintSystem,
                  what + (reason != nullptr && *reason != '\0' ? ": " + std::string(reason) : ""));
}

// An option the destination does not carry reads as an empty text, so callers cannot tell absent
// from empty.
std::string option(const cups_dest_t& dest, const char* name) {
    const char* value = cups().getOption(name, dest.num_options, dest.options);
    return value != nullptr ? value : "";
}

// Fetches the destinations, with `count` set to the array's length for the caller's loops and
// lookups.
Dests allDests(int& count) {
    cups_dest_t* dests = nullptr;
    count = cups().getDests2(CUPS_HTTP_DEFAULT, &dests);
    Dests owned(dests, DestsDeleter{count});
    // A count of zero can mean no printers or a failed request; only the last error tells them
    // apart. No printers gives an empty result without throwing.
    if (count == 0 && cups().lastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("the print system could not be asked for its printers");
    return owned;
}

// What the queue says of its state: the destination list leaves it out.
std::string stateMessageOf(const std::string& queue) {
    // cupsDoRequest() frees the request it is given, so the request has no owner here; only the
    // response needs one.
    ipp_t* request = cups().newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // The queue name is escaped as it goes into the URI, so a character such as a space does not
    // break it.
    cups().assembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                        "/printers/%s", queue.c_str());
    cups().addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-state-message");
    const Ipp response(cups().doRequest(CUPS_HTTP_DEFAULT, request, "/"));
    ipp_attribute_t* message =
        response ? cups().findAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)
                 : nullptr;
    // The text lies inside the response, so it is copied into the returned string before the
    // response is freed. A failed request or a missing attribute gives an empty message, not an
    // exception.
    const char* text = message ? cups().getString(message, 0, nullptr) : nullptr;
    return text != nullptr ? text : "";
}

// Combines the options already in the destination list with further questions to the print system,
// so each call costs at least the request in stateMessageOf().
PrintDestination destinationOf(cups_dest_t& dest) {
    PrintDestination out;
    out.name = dest.instance != nullptr ? std::string(dest.name) + "/" + dest.instance : dest.name;
    out.info = option(dest, "printer-info");
    out.isDefault = dest.is_default != 0;
    // Options are text, so the state is compared as text. A missing state counts as not stopped,
    // and on the next line a missing answer counts as accepting.
    out.stopped = option(dest, "printer-state") == "5";
    out.accepting = option(dest, "printer-is-accepting-jobs") != "false";
    out.stateMessage = stateMessageOf(queueOf(out.name));
    out.stateReasons = option(dest, "printer-state-reasons");
    // "none" is IPP's keyword for having no reasons; callers get an empty text instead.
    if (out.stateReasons == "none") out.stateReasons.clear();

    const std::unique_ptr<cups_dinfo_t, InfoDeleter> info(
        cups().copyDestInfo(CUPS_HTTP_DEFAULT, &dest));
    // Without this record neither the sides nor the paper sizes can be asked for, so the call
    // throws instead of returning a destination with an empty paper list.
    if (!info) fail("the print system could not say what '" + out.name + "' prints");
    if (ipp_attribute_t* sides =
            cups().findDestSupported(CUPS_HTTP_DEFAULT, &dest, info.get(), CUPS_SIDES)) {
        for (int k = 0; k < cups().getCount(sides); ++k) {
            const char* value = cups().getString(sides, k, nullptr);
            // A prefix test: "two-sided-long-edge" and "two-sided-short-edge" match, "one-sided"
            // does not.
            if (value != nullptr && std::string(value).rfind("two-sided", 0) == 0)
                out.twoSided = true;
        }
    }
    // The index used below counts within the list these flags select, so both calls must pass the
    // same flags.
    const int count =
        cups().getDestMediaCount(CUPS_HTTP_DEFAULT, &dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int k = 0; k < count; ++k) {
        cups_size_t size;
        // Zero means the size could not be read; it is skipped, so `media` can be shorter than
        // `count`.
        if (cups().getDestMediaByIndex(CUPS_HTTP_DEFAULT, &dest, info.get(), k,
                                       CUPS_MEDIA_FLAGS_DEFAULT, &size) == 0)
            continue;
        // The print system sizes paper in hundredths of a millimetre.
        out.media.push_back(
            Medium{size.media, std::int64_t{size.width} * 10, std::int64_t{size.length} * 10});
    }
    return out;
}

// Values without a case of their own, the pending state among them, come out as Pending.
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
        // The default goes to the front and the others keep their order: A, B (default), C gives
        // B, A, C. std::move only casts here, so `isDefault` is still read from the intact object.
        out.insert(dest.isDefault ? out.begin() : out.end(), std::move(dest));
    }
    return out;
}

std::optional<PrintDestination> printDestination(const std::string& name) {
    int count = 0;
    Dests dests = allDests(count);
    std::string queue = name, instance;
    // Undoes the joining in destinationOf(): "office/draft" becomes queue "office" and instance
    // "draft".
    if (const auto slash = name.find('/'); slash != std::string::npos) {
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    // A null name asks cupsGetDest() for the default destination, and a null instance for the
    // queue itself.
    cups_dest_t* dest =
        cups().getDest(name.empty() ? nullptr : queue.c_str(),
                       instance.empty() ? nullptr : instance.c_str(), count, dests.get());
    if (dest == nullptr) return std::nullopt;
    // `dest` points into the array `dests` owns, so it is turned into a value of our own before
    // that array is freed.
    return destinationOf(*dest);
}

int sendPrintJob(const PrintDestination& destination, const std::string& path,
                 const std::string& title, const std::vector<PrintOption>& options) {
    // cupsAddOption() grows this array from null and returns the new count, which must be fed into
    // the next call. A repeated name replaces the earlier value, so the last one wins.
    cups_option_t* encoded = nullptr;
    int count = 0;
    for (const PrintOption& o : options)
        count = cups().addOption(o.name.c_str(), o.value.c_str(), count, &encoded);
    // Jobs go to a queue, so the instance part is dropped; only the options passed in are sent
    // with the job.
    const std::string queue = queueOf(destination.name);
    const int job = cups().printFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(),
                                      count, encoded);
    // Freed before the result is tested, since fail() throws and would leave the array behind.
    cups().freeOptions(count, encoded);
    if (job == 0) fail("'" + destination.name + "' did not take the job");
    return job;
}

// Asks for the job by its id alone; the destination serves only to name the printer in the error
// text.
PrintJobStatus printJobStatus(const PrintDestination& destination, int job) {
    ipp_t* request = cups().newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    cups().assembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                        "/jobs/%d", job);
    cups().addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // Says who is asking, since a server may limit what it tells of a job to certain users.
    cups().addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cups().user());
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    cups().addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const Ipp response(cups().doRequest(CUPS_HTTP_DEFAULT, request, "/"));
    // No response at all and a response with an error status both throw; the null test comes first
    // because the status is read from the response.
    if (!response || cups().getStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("the print system could not say how job " + std::to_string(job) + " on '" +
             destination.name + "' goes");

    PrintJobStatus status;
    // An attribute the response lacks leaves its field at the default: Pending, no reasons, an
    // empty message.
    if (ipp_attribute_t* state = cups().findAttribute(response.get(), "job-state", IPP_TAG_ENUM))
        status.state = jobStateOf(cups().getInteger(state, 0));
    if (ipp_attribute_t* reasons =
            cups().findAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD)) {
        // A job may have several reasons at once; "none" is dropped, so an empty list means there
        // is nothing to report.
        for (int k = 0; k < cups().getCount(reasons); ++k)
            if (const char* reason = cups().getString(reasons, k, nullptr))
                if (std::string(reason) != "none") status.reasons.emplace_back(reason);
    }
    if (ipp_attribute_t* message =
            cups().findAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT))
        if (const char* text = cups().getString(message, 0, nullptr)) status.message = text;
    return status;
}

}  // namespace fv::platform
