// A scripted Platform for the command tests: a temporary profile, a fixed clock, dialogs that
// answer from a queue and record what they were asked, and a launcher that only records.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform.h"

namespace tobrisk::testing {

class ScriptedPlatform : public Platform {
public:
    std::optional<std::string> profile_dir() const override { return home; }
    Result<std::string> downloads_dir() const override { return downloads; }
    int64_t now_ms() const override { return clock_ms; }
    std::optional<std::string> pick_file(const FileDialogRequest& request) override {
        dialogs.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    Status launch_uri(const std::string& uri) override {
        launched.push_back(uri);
        if (launch_failure) return make_error(*launch_failure);
        return ok_status();
    }

    std::optional<std::string> home;
    Result<std::string> downloads = make_error("no Downloads folder");
    int64_t clock_ms = 1700000000123;
    std::deque<std::optional<std::string>> answers;
    std::vector<FileDialogRequest> dialogs;
    std::vector<std::string> launched;
    std::optional<std::string> launch_failure;
};

/// A fresh folder per test under the system's temporary folder, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("tobrisk-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string at(const std::string& relative) const { return (m_dir / relative).string(); }

    std::filesystem::path m_dir;
};

/// One step of an instance's loop: the instance (0 or 1) and the step; false when it failed.
using InstanceStep = std::function<bool(int instance, int step)>;

/// Runs `steps` steps of `step` in a forked process (instance 1) and in this one (instance 0) at
/// once, as two instances of the program would. Answers the number of failed steps of both, or
/// -1 when the child could not start or did not end normally.
inline int run_two_instances(int steps, const InstanceStep& step) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    auto loop = [&](int instance) {
        int failed = 0;
        for (int i = 0; i < steps; ++i) failed += step(instance, i) ? 0 : 1;
        return failed;
    };
    if (child == 0) ::_exit(std::min(loop(1), 100));
    const int failed = loop(0);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return failed + WEXITSTATUS(status);
}

}  // namespace tobrisk::testing
