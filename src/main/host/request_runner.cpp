/*
 * Queues page requests and sends each answer back from the main loop, by way of two idle sources.
 * One drains the queue; the other collects the envelope a worker thread left under m_done_lock,
 * answers with it, resumes the queue and schedules the next drain. The queue and m_drain_source
 * have no lock, so push and drop_document belong on the main loop's thread.
 */
#include "main/host/request_runner.h"

#include <exception>

namespace tobrisk::host {
namespace {

OrderedJson failure_envelope(const std::string& text) {
    OrderedJson env = OrderedJson::object();
    env["ok"] = false;
    env["error"] = text;
    return env;
}

// A request's envelope; whatever escaped its body becomes its failure, never a lost answer.
OrderedJson run_request(const HostRequest& request) {
    // An exception leaving a std::thread's function ends the program, and on the main loop it
    // would unwind through GLib's C frames, so none may pass this point.
    try {
        return request.run();
    } catch (const std::exception& e) {
        return failure_envelope(e.what());
    } catch (...) {
        return failure_envelope("the request failed with an unexpected error");
    }
}

}  // namespace

RequestRunner::~RequestRunner() {
    if (m_drain_source) g_source_remove(m_drain_source);
    // Joined before the lock is taken: the worker needs m_done_lock to leave its envelope, so
    // waiting for it with the lock held would deadlock. After the join m_done_source is final.
    if (m_worker.joinable()) m_worker.join();
    std::lock_guard lock(m_done_lock);
    if (m_done_source) g_source_remove(m_done_source);
}

void RequestRunner::push(HostRequest request) {
    if (m_queue.push(std::move(request))) schedule_drain();
}

void RequestRunner::drop_document(uint64_t document, const OrderedJson& envelope) {
    auto& waiting = m_queue.waiting();
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->document != document) {
            ++it;
            continue;
        }
        HostRequest gone = std::move(*it);
        it = waiting.erase(it);
        // A fresh copy for each request, since answer takes a mutable reference and may change
        // what it gets.
        OrderedJson answer = envelope;
        gone.answer(answer);
    }
}

bool RequestRunner::may_go_ahead(const HostRequest& request) const {
    return request.runs == HostRequest::Runs::WindowOnly;
}

void RequestRunner::schedule_drain() {
    if (m_drain_source) return;
    // Ahead of redraws and other idle work: a page waiting on its answer (a file read just
    // after a dialog closed) should not wait for the window to repaint first.
    m_drain_source = g_idle_add_full(G_PRIORITY_DEFAULT, &RequestRunner::on_drain, this, nullptr);
}

gboolean RequestRunner::on_drain(gpointer data) {
    auto* self = static_cast<RequestRunner*>(data);
    // Cleared before draining, so a request pushed by a body or an answer can schedule another
    // drain.
    self->m_drain_source = 0;
    self->drain();
    return G_SOURCE_REMOVE;
}

void RequestRunner::drain() {
    m_queue.drain(
        [this](HostRequest& request) {
            if (request.runs == HostRequest::Runs::OnWorker) {
                start_worker(std::move(request));
                return false;  // parked until the worker's answer is back
            }
            OrderedJson envelope = run_request(request);
            request.answer(envelope);
            return true;
        },
        [this](const HostRequest& request) { return may_go_ahead(request); });
}

void RequestRunner::start_worker(HostRequest request) {
    // Assigning to a thread that is still joinable would terminate the program.
    if (m_worker.joinable()) m_worker.join();  // the last one has ended: its answer went back
    m_worker_busy = true;
    m_worker_request = std::move(request);
    m_worker = std::thread([this] {
        OrderedJson envelope = run_request(m_worker_request);
        // Held until the source id is stored: the main loop may dispatch on_worker_done at once,
        // and its reset to 0 must come after this assignment, not before.
        std::lock_guard lock(m_done_lock);
        m_worker_envelope = std::move(envelope);
        m_done_source = g_idle_add_full(G_PRIORITY_DEFAULT, &RequestRunner::on_worker_done, this, nullptr);
    });
}

gboolean RequestRunner::on_worker_done(gpointer data) {
    auto* self = static_cast<RequestRunner*>(data);
    HostRequest request;
    OrderedJson envelope;
    {
        std::lock_guard lock(self->m_done_lock);
        self->m_done_source = 0;
        request = std::move(self->m_worker_request);
        envelope = std::move(self->m_worker_envelope);
    }
    // Needs a joinable thread, so the loop must not turn again after finish().
    self->m_worker.join();
    request.answer(envelope);
    self->m_worker_busy = false;
    self->m_queue.resume();
    self->schedule_drain();
    return G_SOURCE_REMOVE;
}

}  // namespace tobrisk::host
