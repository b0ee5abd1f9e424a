/*
 * Runs posted jobs one after another on a background thread, which shares its queue and flags with
 * the Worker through a shared_ptr. post adds a job and wakes the loop; finish waits for the queue
 * to drain, sets `stopping`, and joins the thread or lets it go. After that no job is accepted.
 */
#include "worker.hpp"

#include "engine/log.hpp"

#include <pthread.h>

#include <system_error>

namespace desktop_host {

Worker::Worker(std::string name) : name_(std::move(name)) {
    try {
        // The thread gets copies of the state pointer and the name, not `this`, so it can go on
        // after the Worker is destroyed.
        thread_ = std::thread([state = state_, name = name_] { loop(state, name); });
        threaded_ = true;
    } catch (const std::system_error& e) {
        eng::log("host: no thread for %s (%s); its work runs on the game's thread", name_.c_str(), e.what());
    }
}

Worker::~Worker() {
    // With no time to wait, jobs still queued are dropped without a line; an owner that wants them
    // done or named calls finish first.
    finish(std::chrono::milliseconds(0));
}

void Worker::post(std::string what, std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->stopping) {
            eng::log("host: %s comes after the end; not done", what.c_str());
            return;
        }
        if (threaded_) {
            state_->jobs.push_back(Job{std::move(what), std::move(job)});
            state_->changed.notify_all();
            return;
        }
    }
    // Reached only without a thread. The lock is already released, so a job may itself call post
    // without deadlocking.
    job();
}

std::size_t Worker::pending() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->jobs.size() + (state_->running ? 1 : 0);
}

std::vector<std::string> Worker::finish(std::chrono::milliseconds limit) {
    std::vector<std::string> lost;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // A second call, such as the destructor's after an explicit finish, finds the work already
    // done and returns an empty list.
    if (state_->stopping) {
        return lost;
    }
    state_->changed.wait_for(lock, limit, [this] { return state_->jobs.empty() && !state_->running; });
    state_->stopping = true;
    for (const Job& j : state_->jobs) {
        lost.push_back(j.what);
    }
    state_->jobs.clear();
    // Read under the lock: if no job is running and the queue is empty, the loop can only return,
    // so the join is short.
    const bool idle = !state_->running;
    state_->changed.notify_all();
    lock.unlock();
    if (thread_.joinable()) {
        if (idle) {
            thread_.join();
        } else {
            thread_.detach(); // stuck in a job; the process may end under it
        }
    }
    return lost;
}

void Worker::loop(const std::shared_ptr<State>& state, const std::string& name) {
    // Linux refuses thread names longer than 15 characters plus the terminator.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty()) {
            return; // stopping
        }
        Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running = true;
        // Jobs run unlocked, so post and pending don't wait behind a slow one; `running` keeps the
        // job counted after it has left the queue.
        lock.unlock();
        job.run();
        job.run = nullptr; // what it holds goes before the next wait
        lock.lock();
        state->running = false;
        state->changed.notify_all();
    }
}

} // namespace desktop_host
