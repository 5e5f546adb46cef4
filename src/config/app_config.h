// The application's compiled-in identity and the context the host receives at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/asset_table.h"

namespace tobrisk {

inline constexpr const char* kProductName = "Tobrisk";
inline constexpr const char* kAppVersion = "1.1.0";
inline constexpr const char* kAppIdentifier = "com.fenwold.tobrisk";
inline constexpr const char* kCompanyName = "Fenwold";

struct DevServer {
    std::string scheme = "http";
    std::string host;
    int port = 0;
    std::string path;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string frontend_dir;
    DevServer dev_server;
    std::vector<std::string> bundle_icons;
    // Every section the configuration leaves empty or switched off.
    bool declares_windows = false;
    bool content_security_policy = false;
    bool freeze_prototype = false;
    bool asset_protocol = false;
    bool global_host_object = false;
    bool tray_icon = false;
    std::map<std::string, std::string> plugins;
};

struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release, build_metadata;
};

struct AppPackage {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

/// 32 x 32 straight RGBA, rows from the top.
using WindowIcon = std::array<uint8_t, 32 * 32 * 4>;
const WindowIcon& embedded_window_icon();

struct AppContext {
    AppConfig config;
    AppPackage package;
    const WindowIcon* window_icon = nullptr;
    const AssetTable* assets = nullptr;
};

/// Parses "major.minor.patch[-pre][+build]"; false on anything else.
bool parse_semver(const std::string& text, SemVer& out);

/// Gathers the compiled-in configuration. Called once per process.
AppContext build_generated_context(const AssetTable& assets);

/// Runs build_generated_context on a thread with an 8 MiB stack and waits for it.
/// On failure writes one line to standard error and exits with status 101.
AppContext build_context_on_own_thread(const AssetTable& assets);

}  // namespace tobrisk
