/*
 * Drives a RequestRunner by turning the default main context by hand and compares the order of
 * answers with the order of pushes. The fixture builds requests that record their names, and a
 * Gate holds a worker's body so a test can look at the queue while it is parked. A typical test
 * pushes, turns the loop until the expected answers are in, checks, releases the gate and turns
 * again for the rest.
 */
#include "main/host/request_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tobrisk::host {
namespace {

using Runs = HostRequest::Runs;

// A slow command held on the worker until the test lets it go; meanwhile the main loop turns.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    // Atomic because the tests poll it from the main thread without taking the lock.
    std::atomic<bool> entered{false};

    void wait() {
        entered = true;
        std::unique_lock hold(lock);
        // The predicate makes a release that came before the wait count too: open stays true, so a
        // late body passes straight through.
        changed.wait(hold, [this] { return open; });
    }
    void release() {
        std::lock_guard hold(lock);
        open = true;
        changed.notify_all();
    }
};

class Runner : public ::testing::Test {
protected:
    // Builds a request that answers with its own name; body, if given, runs first on whichever
    // thread runs the request.
    HostRequest request(std::string name, Runs runs, uint64_t document = 0, std::function<void()> body = {}) {
        HostRequest r;
        r.runs = runs;
        r.document = document;
        r.run = [this, name, body, runs] {
            if (body) body();
            // Worker bodies are left out because the vector has no lock; that is why "export" is
            // missing from the ran_on_main expectations.
            if (runs != Runs::OnWorker) ran_on_main.push_back(name);
            return OrderedJson{{"ok", true}, {"value", name}};
        };
        // A success is recorded as its value and a failure as "refused:" plus its error, so one
        // list of strings shows both order and outcome.
        r.answer = [this](OrderedJson& envelope) {
            answers.push_back(envelope["ok"] ? envelope["value"].get<std::string>()
                                             : "refused:" + envelope["error"].get<std::string>());
        };
        return r;
    }
    // Turns the main loop until `done` holds (every test's condition comes within a few turns).
    void turn_until(const std::function<bool()>& done) {
        // The iteration does not block, so a condition that another thread fulfils is looked at
        // again after at most a short sleep. There is no time limit: a condition that never holds
        // hangs the test.
        while (!done()) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
        }
    }
    // Dispatches until nothing is ready, so an answer that wrongly slipped ahead would show up
    // before the next check.
    void turn_idle() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    RequestRunner runner;
    std::vector<std::string> answers;
    std::vector<std::string> ran_on_main;
};

TEST_F(Runner, ASlowCommandOnTheWorkerKeepsTheOrderAndLetsWindowRequestsGoAhead) {
    Gate gate;
    runner.push(request("first", Runs::OnMainLoop));
    runner.push(request("export", Runs::OnWorker, 0, [&] { gate.wait(); }));
    runner.push(request("settings", Runs::OnMainLoop));
    runner.push(request("move window", Runs::WindowOnly));
    runner.push(request("read file", Runs::OnMainLoop));

    // The loop keeps turning while the export runs: a timer fires, window requests answer.
    bool timer_fired = false;
    // The flag is a local, which is fine because the turn_until below does not return before the
    // timer has fired.
    g_timeout_add(1, [](gpointer fired) -> gboolean {
        *static_cast<bool*>(fired) = true;
        return G_SOURCE_REMOVE;
    }, &timer_fired);
    turn_until([&] { return gate.entered && timer_fired && answers.size() == 2; });
    EXPECT_TRUE(runner.worker_running());
    EXPECT_EQ(answers, (std::vector<std::string>{"first", "move window"}));
    // Pushed while the queue is already parked, unlike "move window", which was waiting behind the
    // export when the worker started.
    runner.push(request("maximise", Runs::WindowOnly));
    turn_until([&] { return answers.size() == 3; });
    turn_idle();
    EXPECT_EQ(answers, (std::vector<std::string>{"first", "move window", "maximise"}));

    gate.release();
    turn_until([&] { return answers.size() == 6; });
    EXPECT_EQ(answers, (std::vector<std::string>{"first", "move window", "maximise", "export", "settings", "read file"}));
    // The busy flag drops right after the export's answer, and the two answers behind it come from
    // a later drain, so it is down by now.
    EXPECT_FALSE(runner.worker_running());
    EXPECT_EQ(ran_on_main, (std::vector<std::string>{"first", "move window", "maximise", "settings", "read file"}));
}

TEST_F(Runner, OnlyWindowRequestsGoAheadAndOnlyOfARunningWorker) {
    // `before_release`: the answers that come while the first long command still runs.
    struct Case { std::vector<Runs> kinds; std::vector<std::string> order; size_t before_release; };
    // In the second case r0 and r1 answer, r2 parks the queue and r5 goes ahead, which makes 3
    // answers before the release; r2, r3 and r4 follow. The first case has no worker, so all 4
    // come before it.
    const Case cases[] = {
        {{Runs::WindowOnly, Runs::OnMainLoop, Runs::WindowOnly, Runs::OnMainLoop}, {"r0", "r1", "r2", "r3"}, 4},
        // Two long commands in a row run one after the other; what comes behind waits for both.
        {{Runs::WindowOnly, Runs::OnMainLoop, Runs::OnWorker, Runs::OnWorker, Runs::OnMainLoop, Runs::WindowOnly},
         {"r0", "r1", "r5", "r2", "r3", "r4"}, 3},
    };
    for (const Case& c : cases) {
        answers.clear();
        Gate gate;
        bool first_worker = true;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            std::function<void()> body;
            // Only the first worker request is gated: exchange returns true once and false from
            // then on. The body refers to this round's gate, which outlives it because the round
            // ends only after every answer is in.
            if (c.kinds[i] == Runs::OnWorker && std::exchange(first_worker, false)) body = [&] { gate.wait(); };
            runner.push(request("r" + std::to_string(i), c.kinds[i], 0, body));
        }
        turn_until([&] { return answers.size() >= c.before_release; });
        turn_idle();
        EXPECT_EQ(answers.size(), c.before_release);
        gate.release();
        turn_until([&] { return answers.size() == c.order.size(); });
        EXPECT_EQ(answers, c.order);
    }
}

TEST_F(Runner, RequestsOfAPageThatIsGoneAnswerWithoutRunningAndBlockNothing) {
    Gate gate;
    runner.push(request("export", Runs::OnWorker, 1, [&] { gate.wait(); }));
    runner.push(request("save of the dead page", Runs::OnMainLoop, 1));
    runner.push(request("window of the dead page", Runs::OnMainLoop, 1));
    // Once the body has been entered, the export has left the waiting list; dropped any earlier,
    // it would be refused with the others.
    turn_until([&] { return gate.entered.load(); });
    runner.drop_document(1, OrderedJson{{"ok", false}, {"error", "gone"}});
    // No turn of the loop is needed, as drop_document answers before it returns.
    EXPECT_EQ(answers, (std::vector<std::string>{"refused:gone", "refused:gone"}));
    runner.push(request("new page", Runs::OnMainLoop, 2));
    gate.release();
    turn_until([&] { return answers.size() == 4; });
    EXPECT_EQ(answers[2], "export");
    EXPECT_EQ(answers[3], "new page");
    // Neither dropped body ran.
    EXPECT_EQ(ran_on_main, (std::vector<std::string>{"new page"}));
}

TEST_F(Runner, WhateverEscapesABodyIsItsAnswer) {
    HostRequest throwing = request("x", Runs::OnWorker);
    // Only run is replaced; the answer from the fixture still records the outcome. This one throws
    // on the worker thread, the next on the main loop.
    throwing.run = []() -> OrderedJson { throw std::runtime_error("kernel failure"); };
    runner.push(std::move(throwing));
    HostRequest odd = request("y", Runs::OnMainLoop);
    // An int is no std::exception, so it takes the catch-all branch with its fixed text.
    odd.run = []() -> OrderedJson { throw 42; };
    runner.push(std::move(odd));
    // Shows that a failed body, on either thread, still lets the queue move on.
    runner.push(request("after", Runs::OnMainLoop));
    turn_until([&] { return answers.size() == 3; });
    EXPECT_EQ(answers, (std::vector<std::string>{"refused:kernel failure",
                                                 "refused:the request failed with an unexpected error", "after"}));
}

}  // namespace
}  // namespace tobrisk::host
