// What the window does when it is asked to close (its own Close button, Alt+F4, the window
// manager): the page writes what it has not saved yet, then the window goes. The decisions are
// here, free of GTK, so they can be tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/command.h"

namespace tobrisk::host {

/// How long the window waits for the page's answer before it closes anyway: a save of a large
/// project takes well under a second, and a page whose web process hangs must never keep the
/// window from closing.
inline constexpr unsigned kCloseAnswerWaitMs = 5000;

/// The async function body the host runs in the page: it answers the page's own before-close
/// hook (window.__TOBRISK_BEFORE_CLOSE__), or null when the page has none.
const std::string& before_close_script();

/// What a close request does.
enum class CloseStep {
    AskPage,  // ask the page, then wait for its answer or the time limit
    Wait,     // the page is being asked already
    Close,    // close at once
};

/// How a close ends: whether the window goes, and a line for the log ("" for none).
struct CloseOutcome {
    bool close = true;
    std::string log_line;
};

/// One close at a time: the page is asked once, however often the user asks meanwhile.
class CloseGate {
public:
    /// A close was asked for; `page_can_answer` when the window shows one of the application's
    /// own pages.
    CloseStep request(bool page_can_answer);
    /// The page answered with `answer` (its JSON), or not at all and `error` says why (its web
    /// process ended, the script failed). The window stays only when the page says so, as it
    /// does after telling the user that a save failed.
    CloseOutcome answered(const std::optional<Json>& answer, std::string_view error);
    /// No answer within kCloseAnswerWaitMs: the window closes.
    CloseOutcome timed_out();
    bool asking() const { return m_asking; }

private:
    bool m_asking = false;
};

}  // namespace tobrisk::host
