// Page requests in arrival order, run one at a time to completion. A command that shows a file
// dialog spins a nested main loop; requests arriving meanwhile are queued, and a drain started
// from that nested loop returns at once, so the running drain takes them in turn.
#pragma once

#include <deque>
#include <utility>

namespace tobrisk::host {

template <class Call>
class CallQueue {
public:
    /// Queues a call; true when no drain is running, so the caller should start one.
    bool push(Call call) {
        m_calls.push_back(std::move(call));
        return !m_running;
    }

    /// Runs every queued call with `run`, oldest first, including calls queued while it runs.
    template <class Run>
    void drain(Run&& run) {
        if (m_running) return;
        m_running = true;
        while (!m_calls.empty()) {
            Call call = std::move(m_calls.front());
            m_calls.pop_front();
            run(call);
        }
        m_running = false;
    }

    bool running() const { return m_running; }
    /// The calls still waiting (for release at shutdown).
    std::deque<Call>& waiting() { return m_calls; }

private:
    std::deque<Call> m_calls;
    bool m_running = false;
};

}  // namespace tobrisk::host
