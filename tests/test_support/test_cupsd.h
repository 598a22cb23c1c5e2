// A CUPS server of the test's own: cupsd with its whole configuration, spool, cache, state and
// logs in a throw-away folder, listening on a local socket only, with three queues that write
// what they print to a file of that folder (the print system's file: device): "test", which
// prints both sides; "simplex", which prints one side only and lists fewer papers; "stopped",
// whose queue is stopped. libcups in this process and every program it starts talk to it
// (CUPS_SERVER). Nothing of the machine's own print system is read, started or changed.
// Test-only; it fails the test, with the hint to run scripts/setup.sh, where cupsd is missing.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fv::test {

inline constexpr const char* kCupsd = "/usr/sbin/cupsd";

class TestCupsd {
  public:
    TestCupsd() {
        if (::access(kCupsd, X_OK) != 0)
            throw std::runtime_error(std::string(kCupsd) +
                                     " is missing: run scripts/setup.sh (it installs cups)");
        char pattern[] = "/tmp/fv-cupsd-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        for (const char* sub :
             {"etc", "etc/ppd", "spool", "tmp", "cache", "state", "log", "out", "home"})
            std::filesystem::create_directories(root_ / sub);
        // The filters run as cupsd's unprivileged user: they must reach their folders.
        for (const char* sub : {"", "tmp", "out"})
            ::chmod((root_ / sub).c_str(), std::string(sub) == "" ? 0755 : 01777);
        writeConfiguration();
        start();
        ::setenv("CUPS_SERVER", socket().c_str(), 1);
        // The user's own lpoptions (a default printer of the machine) are not read.
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        cupsSetServer(socket().c_str());
    }
    ~TestCupsd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestCupsd(const TestCupsd&) = delete;
    TestCupsd& operator=(const TestCupsd&) = delete;

    std::string socket() const { return (root_ / "cupsd.sock").string(); }
    const std::filesystem::path& folder() const { return root_; }
    // The file the queue writes each job into (each job replaces the last one's).
    std::filesystem::path output(const std::string& queue) const {
        return root_ / "out" / (queue + ".pdf");
    }
    std::string errorLog() const {
        std::ifstream in(root_ / "log" / "error_log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every attribute of job `id` as the server holds it, each as text ("1-1,3-3").
    std::map<std::string, std::string> jobAttributes(int id) const {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "all");
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        std::map<std::string, std::string> attributes;
        for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
             a = ippNextAttribute(response)) {
            if (ippGetName(a) == nullptr) continue;
            char text[4096];
            ippAttributeString(a, text, sizeof text);
            attributes[ippGetName(a)] = text;
        }
        ippDelete(response);
        return attributes;
    }

    // Waits until job `id` is completed (or has ended otherwise); its job-state, 0 on time-out.
    int waitForJob(int id) const {
        for (int k = 0; k < 300; ++k) {
            const auto attributes = jobAttributes(id);
            const auto state = attributes.find("job-state");
            if (state != attributes.end() &&
                (state->second == "completed" || state->second == "canceled" ||
                 state->second == "aborted"))
                return state->second == "completed" ? IPP_JSTATE_COMPLETED : IPP_JSTATE_ABORTED;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // The ids of every job the server holds, oldest first.
    std::vector<int> jobs() const {
        cups_job_t* list = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
        std::vector<int> ids;
        for (int k = 0; k < count; ++k) ids.push_back(list[k].id);
        cupsFreeJobs(count, list);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

  private:
    static std::string ppd(const char* model, bool twoSided, bool manyPapers) {
        // Every paper with a 12-point margin: bordered sizes, as most printers list them.
        struct Size {
            const char* name;
            int width, height;
        };
        std::vector<Size> sizes = {{"A4", 595, 842}, {"Letter", 612, 792}};
        if (manyPapers) sizes.push_back({"A5", 420, 595});
        std::string text = std::string("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n") +
                           "*FileVersion: \"1.0\"\n*LanguageVersion: English\n" +
                           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"FVTEST.PPD\"\n" +
                           "*Manufacturer: \"Folivane\"\n*Product: \"(" + model + ")\"\n" +
                           "*ModelName: \"" + model + "\"\n*ShortNickName: \"" + model + "\"\n" +
                           "*NickName: \"" + model + "\"\n*PSVersion: \"(3010.000) 0\"\n" +
                           "*LanguageLevel: \"3\"\n*ColorDevice: True\n" +
                           "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n" +
                           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n" +
                           // The PDF as the print system's PDF filter leaves it, copies made.
                           "*cupsVersion: 2.4\n*cupsManualCopies: True\n" +
                           "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n";
        for (const char* option : {"PageSize", "PageRegion"}) {
            text += std::string("*OpenUI *") + option +
                    ": PickOne\n*OrderDependency: 10 AnySetup *" + option + "\n*Default" + option +
                    ": A4\n";
            for (const Size& s : sizes)
                text += std::string("*") + option + " " + s.name + "/" + s.name +
                        ": \"<</PageSize[" + std::to_string(s.width) + " " +
                        std::to_string(s.height) + "]>>setpagedevice\"\n";
            text += std::string("*CloseUI: *") + option + "\n";
        }
        text += "*DefaultImageableArea: A4\n*DefaultPaperDimension: A4\n";
        for (const Size& s : sizes) {
            const std::string w = std::to_string(s.width), h = std::to_string(s.height);
            text += std::string("*ImageableArea ") + s.name + "/" + s.name + ": \"12 12 " +
                    std::to_string(s.width - 12) + " " + std::to_string(s.height - 12) + "\"\n";
            text += std::string("*PaperDimension ") + s.name + "/" + s.name + ": \"" + w + " " + h +
                    "\"\n";
        }
        if (twoSided)
            text +=
                "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 20 AnySetup "
                "*Duplex\n*DefaultDuplex: None\n*Duplex None/Off: \"\"\n"
                "*Duplex DuplexNoTumble/Long Edge: \"\"\n*Duplex DuplexTumble/Short Edge: \"\"\n"
                "*CloseUI: *Duplex\n";
        return text;
    }

    void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }

    void writeConfiguration() {
        const std::string root = root_.string();
        write(root_ / "etc/cupsd.conf",
              "Listen " + socket() +
                  "\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "PreserveJobHistory Yes\nMaxJobs 0\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  JobPrivateValues none\n  <Limit All>\n    Order "
                  "deny,allow\n  </Limit>\n"
                  "</Policy>\n");
        // FileDevice lets a queue write to a file: here, only to this folder's out/.
        write(root_ / "etc/cups-files.conf",
              "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nTempDir " + root +
                  "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " +
                  root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                  "/log/page_log\nFileDevice Yes\n");
        write(root_ / "etc/ppd/test.ppd", ppd("Folivane two-sided test queue", true, true));
        write(root_ / "etc/ppd/simplex.ppd", ppd("Folivane one-sided test queue", false, false));
        write(root_ / "etc/ppd/stopped.ppd", ppd("Folivane stopped test queue", true, true));
        write(root_ / "etc/ppd/held.ppd", ppd("Folivane holding test queue", true, true));
        const auto queue = [&](const std::string& name, bool isDefault, const std::string& state) {
            const std::string tag = isDefault ? "DefaultPrinter" : "Printer";
            return "<" + tag + " " + name + ">\nInfo Folivane " + name + "\nDeviceURI file://" +
                   output(name).string() + "\n" + state + "Accepting Yes\nShared No\n</" + tag +
                   ">\n";
        };
        write(root_ / "etc/printers.conf",
              queue("test", true, "State Idle\n") + queue("simplex", false, "State Idle\n") +
                  queue("stopped", false,
                        "State Stopped\nStateMessage Paused by the test\nReason paused\n") +
                  // Every job held until someone releases it.
                  queue("held", false, "State Idle\nOption job-hold-until indefinite\n"));
    }

    void start() {
        const std::string conf = (root_ / "etc/cupsd.conf").string();
        const std::string files = (root_ / "etc/cups-files.conf").string();
        const std::string log = (root_ / "log/cupsd_output").string();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up when its socket takes a connection.
        for (int k = 0; k < 200; ++k) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("cupsd ended at start: see " + log);
            }
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket().c_str());
            const bool up =
                ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(s);
            if (up) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("cupsd did not start listening on " + socket());
    }

    std::filesystem::path root_;
    pid_t pid_ = -1;
};

}  // namespace fv::test
