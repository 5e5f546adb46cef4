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
#include "common/test_platform.h"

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

class FakePlatform final : public ScriptedPlatform {
public:
    explicit FakePlatform(std::string profile) {
        home = std::move(profile);
        // The password key belongs below this profile, never in the real user's data folder.
        ::unsetenv("XDG_DATA_HOME");
    }
    void set_profile(std::optional<std::string> p) { home = std::move(p); }
    void set_now(int64_t ms) { clock_ms = ms; }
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
