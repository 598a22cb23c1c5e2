// The ordered work queue: jobs come back in submission order whatever the threads; jobs not
// taken when the queue is dropped are never started if queued, waited for if running, and
// destroyed either way, also while an exception unwinds.
#include "spreads/ordered_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fv {
namespace {

// What happened to the jobs of one queue, in a form every thread may write.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> started;
    std::vector<int> destroyed;
    std::set<std::thread::id> threads;
    bool released = false;  // blocking jobs wait for this

    void note(std::vector<int>& list, int id) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(id);
        changed.notify_all();
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits until `count` jobs have started; false after a generous time.
    bool waitStarted(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return started.size() >= count; });
    }
};

struct Job {
    Job(Journal& journal, int id, bool blocks = false) : journal(journal), id(id), blocks(blocks) {}
    ~Job() { journal.note(journal.destroyed, id); }

    void run() noexcept {
        {
            std::lock_guard<std::mutex> lock(journal.mutex);
            journal.threads.insert(std::this_thread::get_id());
        }
        journal.note(journal.started, id);
        if (blocks) {
            std::unique_lock<std::mutex> lock(journal.mutex);
            journal.changed.wait(lock, [&] { return journal.released; });
        }
        result = id * 10;
    }

    Journal& journal;
    int id;
    bool blocks;
    int result = -1;
};

TEST(OrderedWork, JobsComeBackInSubmissionOrderWhateverTheThreads) {
    struct Case {
        std::size_t threads;
        int jobs;
    };
    // No thread: every job runs on the calling thread when taken. More threads than jobs:
    // no more threads are started than jobs are in flight.
    for (const Case c : {Case{0, 5}, Case{1, 5}, Case{3, 12}, Case{8, 3}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.jobs << " jobs");
        Journal journal;
        {
            OrderedWork<Job> work(c.threads);
            for (int i = 0; i < c.jobs; ++i) work.submit(std::make_unique<Job>(journal, i));
            EXPECT_EQ(work.inFlight(), static_cast<std::size_t>(c.jobs));
            for (int i = 0; i < c.jobs; ++i) {
                const std::unique_ptr<Job> job = work.takeOldest();
                EXPECT_EQ(job->id, i);
                EXPECT_EQ(job->result, i * 10);
            }
            EXPECT_EQ(work.inFlight(), 0u);
        }
        EXPECT_EQ(journal.destroyed.size(), static_cast<std::size_t>(c.jobs));
        if (c.threads == 0) {
            EXPECT_EQ(journal.threads, std::set<std::thread::id>{std::this_thread::get_id()});
        } else {
            // A job no worker had started when it was taken ran on this thread instead.
            std::set<std::thread::id> workers = journal.threads;
            workers.erase(std::this_thread::get_id());
            EXPECT_LE(workers.size(), std::min<std::size_t>(c.threads, c.jobs));
        }
    }
}

TEST(OrderedWork, DroppedJobsAreWaitedForIfRunningAndNeverStartedIfQueued) {
    Journal journal;
    std::thread releaser;
    {
        OrderedWork<Job> work(1);
        work.submit(std::make_unique<Job>(journal, 0, true));  // the one worker is held here
        for (int i = 1; i < 4; ++i) work.submit(std::make_unique<Job>(journal, i));
        ASSERT_TRUE(journal.waitStarted(1));
        // Dropping the queue must wait for job 0 to finish before destroying it.
        releaser = std::thread([&journal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            journal.release();
        });
    }
    releaser.join();
    EXPECT_EQ(journal.started, std::vector<int>{0});
    EXPECT_EQ(journal.destroyed.size(), 4u);
    EXPECT_TRUE(journal.released);  // job 0 was not destroyed before its run ended
}

TEST(OrderedWork, AnExceptionWhileJobsAreInFlightLeavesNothingRunning) {
    Journal journal;
    std::thread releaser;
    try {
        OrderedWork<Job> work(2);
        for (int i = 0; i < 6; ++i) work.submit(std::make_unique<Job>(journal, i, i < 2));
        ASSERT_TRUE(journal.waitStarted(2));  // both workers are held
        releaser = std::thread([&journal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            journal.release();
        });
        throw std::runtime_error("a front end's callback failed");
    } catch (const std::runtime_error&) {
    }
    releaser.join();
    // The running jobs were waited for, the queued ones never started, and all are gone.
    std::vector<int> started = journal.started;
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    EXPECT_EQ(journal.destroyed.size(), 6u);
}

TEST(OrderedWork, WaitingForTheOldestTimesOutUntilItIsFinished) {
    Journal journal;
    OrderedWork<Job> work(1);
    work.submit(std::make_unique<Job>(journal, 0, true));
    ASSERT_TRUE(journal.waitStarted(1));
    EXPECT_FALSE(work.waitOldest(std::chrono::milliseconds(10)));
    EXPECT_FALSE(work.oldestFinished());
    journal.release();
    EXPECT_TRUE(work.waitOldest(std::chrono::seconds(10)));
    EXPECT_TRUE(work.oldestFinished());
    EXPECT_EQ(work.takeOldest()->result, 0);
}

}  // namespace
}  // namespace fv
