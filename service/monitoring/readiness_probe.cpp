/*
 * Runs the parts' checks on worker threads and gathers the outcomes under one lock. check() has
 * start begin a run for each part, or find the one in progress, then waits on done_ until the
 * awaited runs have finished or the time is up; run stores the outcome and wakes it. The wait
 * releases the lock, which lets workers store their outcomes and several callers share a run.
 */
#include "monitoring/readiness_probe.h"

#include <exception>
#include <iostream>

namespace glimmerfen::service {

readiness_probe::readiness_probe(std::vector<readiness_part> parts,
                                 std::chrono::milliseconds patience)
    : patience_(patience) {
    for (auto& part : parts) {
        // Each state is on the heap, so the reference its worker holds stays valid when the vector
        // grows.
        states_.push_back(std::make_unique<part_state>());
        states_.back()->part = std::move(part);
    }
}

readiness_probe::~readiness_probe() {
    for (auto& state : states_) {
        // mutex_ must not be held here, since a worker needs it to finish.
        if (state->worker.joinable()) {
            state->worker.join();
        }
    }
}

// The caller must hold mutex_. With 3 runs finished and one in progress, the answer is 4, the same
// as for the caller that started that run.
std::uint64_t readiness_probe::start(part_state& state) {
    if (!state.running) {
        // A finished worker has nothing left to do under the lock, so joining it here is quick.
        if (state.worker.joinable()) {
            state.worker.join();
        }
        state.running = true;
        state.worker = std::thread([this, &state] { run(state); });
    }
    return state.finished + 1;
}

void readiness_probe::run(part_state& state) {
    std::optional<std::string> failure;
    // The check runs without the lock, so others can go on. An exception that left the thread
    // would end the process, so each kind is caught.
    try {
        state.part.check();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "an unknown failure";
    }
    std::lock_guard lock(mutex_);
    state.failure = std::move(failure);
    state.running = false;
    ++state.finished;
    done_.notify_all();
}

std::vector<part_readiness> readiness_probe::check() {
    std::unique_lock lock(mutex_);
    std::vector<std::uint64_t> awaited;
    for (auto& state : states_) {
        awaited.push_back(start(*state));
    }
    // More than the awaited number is possible when another caller has started a further run
    // before this one wakes.
    auto answered = [&](std::size_t i) { return states_[i]->finished >= awaited[i]; };
    // The deadline is one for all parts together, not one for each.
    done_.wait_until(lock, std::chrono::steady_clock::now() + patience_, [&] {
        for (std::size_t i = 0; i < states_.size(); ++i) {
            if (!answered(i)) {
                return false;
            }
        }
        return true;
    });
    std::vector<part_readiness> results;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        auto& state = *states_[i];
        if (!answered(i)) {
            results.push_back({state.part.name, false, "it did not answer in time"});
        } else if (state.failure) {
            results.push_back({state.part.name, false, *state.failure});
        } else {
            results.push_back({state.part.name, true, ""});
        }
        report_change(state, results.back());
    }
    return results;
}

void readiness_probe::report_change(part_state& state, const part_readiness& now) {
    // reported_ready begins as true, so a part that is ready from the start is not mentioned.
    if (now.ready == state.reported_ready) {
        return;
    }
    state.reported_ready = now.ready;
    if (now.ready) {
        std::cerr << "glimmerfen-service: the " << now.name << " is ready again" << std::endl;
    } else {
        std::cerr << "glimmerfen-service: the " << now.name << " is not ready: " << now.reason
                  << std::endl;
    }
}

}  // namespace glimmerfen::service
