// A temporary profile folder and a Platform that answers from it, for the settings tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/platform.h"

namespace tobrisk::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tobrisk-settings-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class FakePlatform final : public Platform {
public:
    explicit FakePlatform(std::string profile) : m_profile(std::move(profile)) {
        // The password key belongs below this profile, never in the real user's data folder.
        ::unsetenv("XDG_DATA_HOME");
    }
    std::optional<std::string> profile_dir() const override { return m_profile; }
    int64_t now_ms() const override { return m_now; }
    std::optional<std::string> pick_file(const FileDialogRequest&) override { return std::nullopt; }
    Status launch_uri(const std::string&) override { return ok_status(); }

    void set_profile(std::optional<std::string> p) { m_profile = std::move(p); }
    void set_now(int64_t ms) { m_now = ms; }

private:
    std::optional<std::string> m_profile;
    int64_t m_now = 1700000000123;
};

inline void write_text(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace tobrisk::testing
