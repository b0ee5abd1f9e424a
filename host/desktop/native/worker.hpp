// One background thread running the host's jobs in order, so a frame of the
// game never waits for a disk or a program. Without a thread (the system
// refused one) jobs run at once on the caller's thread: slower, nothing lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace desktop_host {

class Worker {
public:
    explicit Worker(std::string name);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // `what` names the job for the line that says it was lost.
    void post(std::string what, std::function<void()> job);

    // Jobs queued or running.
    std::size_t pending();

    // Lets the queued jobs run for at most `limit`, then stops: the names of
    // the jobs that never ran (a job still running then is left to finish
    // on its own).
    std::vector<std::string> finish(std::chrono::milliseconds limit);

private:
    struct Job {
        std::string what;
        std::function<void()> run;
    };
    // Shared with the thread, which may outlive this object when a job is stuck.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        bool running = false; // a job is running now
        bool stopping = false;
    };
    static void loop(const std::shared_ptr<State>& state, const std::string& name);

    std::string name_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool threaded_ = false;
    std::thread thread_;
};

} // namespace desktop_host
