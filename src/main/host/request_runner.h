// Page requests answered one at a time, in the order they came, on the main loop; a long one
// (the STEP export) runs on a worker thread so the window keeps answering its own controls.
//
// How the order is kept: every request goes into one FIFO. The drain takes them oldest first;
// a request for the worker parks the FIFO, and nothing behind it runs until its answer has gone
// back from the main loop. The one exception are requests that touch the window alone (move,
// maximise, listen): they read and change no state a command body sees, so one answered ahead
// of a running worker cannot change any other answer. They go ahead in their own arrival order.
#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "common/command.h"
#include "main/host/call_queue.h"

namespace tobrisk::host {

struct HostRequest {
    enum class Runs { OnMainLoop, OnWorker, WindowOnly };
    Runs runs = Runs::OnMainLoop;
    /// The document that sent it (see RequestRunner::drop_document).
    uint64_t document = 0;
    /// Computes the answer's envelope: on the worker thread for Runs::OnWorker, else on the main loop.
    std::function<OrderedJson()> run;
    /// Hands the envelope to the page, always on the main loop.
    std::function<void(OrderedJson&)> answer;
};

class RequestRunner {
public:
    RequestRunner() = default;
    /// Waits for a running worker: its command (a file being written) ends whole.
    ~RequestRunner();
    RequestRunner(const RequestRunner&) = delete;
    RequestRunner& operator=(const RequestRunner&) = delete;

    void push(HostRequest request);
    /// The page of `document` is gone: its waiting requests are answered with `envelope`
    /// without running, so none waits for a page that will never read it. A request already
    /// running on the worker ends as it would have.
    void drop_document(uint64_t document, const OrderedJson& envelope);
    bool worker_running() const { return m_worker_busy; }
    /// Waits for a running worker; its answer is not delivered (the main loop has ended).
    void finish() {
        if (m_worker.joinable()) m_worker.join();
    }

private:
    static gboolean on_drain(gpointer self);
    static gboolean on_worker_done(gpointer self);
    bool may_go_ahead(const HostRequest& request) const;
    void schedule_drain();
    void drain();
    void start_worker(HostRequest request);

    CallQueue<HostRequest> m_queue;
    guint m_drain_source = 0;
    bool m_worker_busy = false;
    std::thread m_worker;
    std::mutex m_done_lock;
    guint m_done_source = 0;  // the worker's answer, waiting for the main loop
    HostRequest m_worker_request;
    OrderedJson m_worker_envelope;
};

}  // namespace tobrisk::host
