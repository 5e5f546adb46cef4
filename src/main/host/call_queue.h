// Page requests in arrival order, run one at a time to completion. A command that shows a file
// dialog spins a nested main loop; requests arriving meanwhile are queued, and a drain started
// from that nested loop returns at once, so the running drain takes them in turn.
#pragma once

#include <algorithm>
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

    /// As drain(run), but `run` answers whether the call was answered: false parks the queue
    /// (the call answers later, on a worker). While parked, only calls for which `ahead` holds
    /// run, oldest first; the rest wait, in order, until resume().
    template <class Run, class Ahead>
    void drain(Run&& run, Ahead&& ahead) {
        if (m_running) return;
        m_running = true;
        for (;;) {
            // Looked up again each turn: a nested main loop in `run` may have queued more.
            auto next = m_parked ? std::find_if(m_calls.begin(), m_calls.end(), ahead) : m_calls.begin();
            if (next == m_calls.end()) break;
            Call call = std::move(*next);
            m_calls.erase(next);
            if (!run(call)) m_parked = true;
        }
        m_running = false;
    }
    /// The parked call has answered: the calls behind it run at the next drain.
    void resume() { m_parked = false; }
    bool parked() const { return m_parked; }

    bool running() const { return m_running; }
    /// The calls still waiting (for release at shutdown).
    std::deque<Call>& waiting() { return m_calls; }

private:
    std::deque<Call> m_calls;
    bool m_running = false;
    bool m_parked = false;
};

}  // namespace tobrisk::host
