/*
 * Decides how a close request proceeds, with a single flag as the gate's state. A request that
 * asks the page raises the flag, and the page's answer or the time limit lowers it. One of those
 * two must follow each AskPage, otherwise later requests keep getting Wait.
 */
#include "main/host/close_gate.h"

namespace tobrisk::host {

const std::string& before_close_script() {
    static const std::string script = R"JS(
  var answer = window.__TOBRISK_BEFORE_CLOSE__;
  if (typeof answer !== "function") return null;
  return await answer();
)JS";
    return script;
}

CloseStep CloseGate::request(bool page_can_answer) {
    if (m_asking) return CloseStep::Wait;
    if (!page_can_answer) return CloseStep::Close;
    m_asking = true;
    return CloseStep::AskPage;
}

CloseOutcome CloseGate::answered(const std::optional<Json>& answer, std::string_view error) {
    m_asking = false;
    if (!answer) {
        return {true, "window closed without the page's answer to the close: " +
                          std::string(error.empty() ? "no answer" : error)};
    }
    // Only an object whose "close" is the boolean false keeps the window; null, a text or
    // {"close":0} falls through and closes it.
    if (answer->is_object()) {
        auto close = answer->find("close");
        if (close != answer->end() && close->is_boolean() && !close->get<bool>()) {
            return {false, "window kept open: the page could not save its changes and said so"};
        }
    }
    return {true, ""};
}

CloseOutcome CloseGate::timed_out() {
    m_asking = false;
    return {true, "window closed after waiting " + std::to_string(kCloseAnswerWaitMs / 1000) +
                      " s for the page to save its changes"};
}

}  // namespace tobrisk::host
