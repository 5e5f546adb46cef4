/*
 * Drives a CloseGate through whole close rounds without a display: first a table of page answers,
 * then the two ways a close ends without one. Each table row gets a new gate, so no state carries
 * over between rows.
 */
#include "main/host/close_gate.h"

#include <gtest/gtest.h>

namespace tobrisk::host {
namespace {

TEST(CloseGate, AsksThePageOnceAndClosesUnlessThePageKeepsTheWindow) {
    const struct {
        const char* name;
        std::optional<Json> answer;
        const char* error;
        bool close;
        const char* log;  // "" for no line, else a part of it
    } cases[] = {
        {"saved", Json{{"close", true}}, "", true, ""},
        {"a page without the hook", Json(nullptr), "", true, ""},
        {"an answer of another shape", Json("yes"), "", true, ""},
        {"close not a boolean", Json{{"close", 0}}, "", true, ""},
        {"the save failed and the page said so", Json{{"close", false}}, "", false, "kept open"},
        {"the web process has gone", std::nullopt, "WebProcess CRASHED", true, "WebProcess CRASHED"},
        {"no reason given", std::nullopt, "", true, "no answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseGate gate;
        ASSERT_EQ(gate.request(true), CloseStep::AskPage);
        EXPECT_EQ(gate.request(true), CloseStep::Wait) << "a second close while the page is asked";
        const CloseOutcome out = gate.answered(c.answer, c.error);
        EXPECT_EQ(out.close, c.close);
        // An empty expectation is compared for equality, because a search for "" succeeds in
        // whatever text it is given and would prove nothing.
        if (*c.log == '\0') EXPECT_EQ(out.log_line, "");
        else EXPECT_NE(out.log_line.find(c.log), std::string::npos) << out.log_line;
        EXPECT_FALSE(gate.asking());
        EXPECT_EQ(gate.request(true), CloseStep::AskPage) << "the next close asks again";
    }
}

TEST(CloseGate, ClosesAtOnceWithoutAPageAndAfterTheTimeLimit) {
    CloseGate gate;
    // With no page to ask, the gate closes without raising its flag, which is why the next request
    // still gets AskPage instead of Wait.
    EXPECT_EQ(gate.request(false), CloseStep::Close);
    EXPECT_FALSE(gate.asking());
    ASSERT_EQ(gate.request(true), CloseStep::AskPage);
    const CloseOutcome out = gate.timed_out();
    EXPECT_TRUE(out.close);
    // The 5 is kCloseAnswerWaitMs / 1000, so a changed limit changes this text too.
    EXPECT_EQ(out.log_line, "window closed after waiting 5 s for the page to save its changes");
    EXPECT_FALSE(gate.asking());
}

}  // namespace
}  // namespace tobrisk::host
