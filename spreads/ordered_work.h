// A pool of worker threads that runs jobs and gives them back in the order they were
// submitted: the join run's page readers and spread writers. Knows nothing of pages or files.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fv {

// Jobs run on up to `threads` worker threads and are taken back by the calling thread in the
// order they were submitted. A job is an object with `void run() noexcept`; a worker touches
// it only inside run(), between taking it from the queue and marking it finished. A job no
// worker has started when it is taken runs on the calling thread instead, so with no threads
// every job runs there, in order. Whatever is not taken when the pool is dropped (a failure, a
// stop, an exception from a front end's callback) is never started if still queued, waited
// for if running, and then destroyed: a job's destructor cleans up after it.
template <typename Job>
class OrderedWork {
  public:
    explicit OrderedWork(std::size_t threads) : threadCount_(threads) {}

    ~OrderedWork() {
        discardAll();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    std::size_t inFlight() const { return entries_.size(); }

    // A worker is started only when every running one may be busy, and before the job is
    // queued, so a failed start loses nothing; a job that cannot be queued is dropped again,
    // so no worker is ever left with a job nobody owns.
    void submit(std::unique_ptr<Job> job) {
        if (threads_.size() < std::min(threadCount_, entries_.size() + 1)) {
            threads_.emplace_back([this] { work(); });
        }
        entries_.push_back(std::make_unique<Entry>(Entry{std::move(job)}));
        try {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(entries_.back().get());
        } catch (...) {
            entries_.pop_back();
            throw;
        }
        workCv_.notify_one();
    }

    bool oldestFinished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.front()->state == State::Finished;
    }

    // Waits up to `timeout` for the oldest job; true once it is finished.
    bool waitOldest(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        const Entry* oldest = entries_.front().get();
        return doneCv_.wait_for(lock, timeout, [&] { return oldest->state == State::Finished; });
    }

    // The oldest job, finished: run here if no worker has started it, else waited for.
    std::unique_ptr<Job> takeOldest() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::unique_ptr<Entry> entry = std::move(entries_.front());
        entries_.pop_front();
        if (entry->state == State::Queued) {
            queue_.pop_front();  // the queue keeps submission order, so the oldest is its front
            lock.unlock();
            entry->job->run();
            return std::move(entry->job);
        }
        doneCv_.wait(lock, [&] { return entry->state == State::Finished; });
        return std::move(entry->job);
    }

    // Drops every job not taken: queued ones are never started, running ones are waited for.
    void discardAll() noexcept {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queue_.clear();
            doneCv_.wait(lock, [&] {
                return std::none_of(entries_.begin(), entries_.end(),
                                    [](const auto& e) { return e->state == State::Running; });
            });
        }
        entries_.clear();
    }

  private:
    enum class State { Queued, Running, Finished };
    struct Entry {
        std::unique_ptr<Job> job;
        State state = State::Queued;  // guarded by the mutex
    };

    void work() {
        for (;;) {
            Entry* entry = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                entry = queue_.front();
                queue_.pop_front();
                entry->state = State::Running;
            }
            entry->job->run();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                entry->state = State::Finished;
            }
            doneCv_.notify_all();
        }
    }

    const std::size_t threadCount_;
    std::vector<std::thread> threads_;
    std::deque<std::unique_ptr<Entry>> entries_;  // in submission order; calling thread only

    std::mutex mutex_;
    std::condition_variable workCv_;  // a job was queued, or the pool closes
    std::condition_variable doneCv_;  // a job finished
    std::deque<Entry*> queue_;        // not yet started, in submission order
    bool closing_ = false;
};

}  // namespace fv
