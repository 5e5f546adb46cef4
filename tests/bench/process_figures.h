// What the desktop benchmark reads about a process from /proc: its children by name and their
// resident memory. Shared by the GTK module in the real program and the bare web view (the floor).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace tobrisk::bench {

/// The pid of a child of `parent` whose name starts with `name` (the kernel keeps 15
/// characters: "WebKitWebProces"), or 0.
inline int child_pid(pid_t parent, const std::string& name) {
    const std::string parent_text = std::to_string(parent);
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc) return 0;
    int found = 0;
    while (const char* entry = g_dir_read_name(proc)) {
        if (!g_ascii_isdigit(entry[0])) continue;
        std::ifstream status(std::string("/proc/") + entry + "/status");
        std::string line, own_name, own_parent;
        while (std::getline(status, line)) {
            if (line.starts_with("Name:")) own_name = g_strstrip(line.data() + 5);
            if (line.starts_with("PPid:")) own_parent = g_strstrip(line.data() + 5);
        }
        if (own_parent == parent_text && own_name.starts_with(name)) found = std::atoi(entry);
    }
    g_dir_close(proc);
    return found;
}

/// A size line ("VmRSS", "VmHWM", "RssAnon") of a process's status, in MB; nothing when unreadable.
inline std::optional<double> status_mb(int pid, const std::string& field) {
    if (pid <= 0) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    }
    return std::nullopt;
}

/// BENCH_SMAPS=<folder>: a copy of a process's mappings as <folder>/<figure>.smaps, to see where
/// its memory is (run logs only).
inline void keep_smaps(int pid, const std::string& figure) {
    const char* folder = std::getenv("BENCH_SMAPS");
    if (!folder || !*folder || pid <= 0) return;
    std::ifstream from("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream to(std::string(folder) + "/" + figure + ".smaps");
    to << from.rdbuf();
}

/// The processes a WebKitGTK program runs, as the figures name them, and how to find each.
struct ProcessRole {
    const char* figure;  // "program", "web-process", "network-process"
    const char* child;   // the child's name, or nullptr for the program itself
};
inline constexpr ProcessRole kProcessRoles[] = {
    {"program", nullptr}, {"web-process", "WebKitWebProces"}, {"network-process", "WebKitNetworkPr"}};

/// Prints "sample <prefix>-<role>-resident-memory <MB> MB" for each process that is running.
inline void print_resident_memory(const std::string& prefix) {
    for (const ProcessRole& role : kProcessRoles) {
        const int pid = role.child ? child_pid(getpid(), role.child) : getpid();
        if (auto mb = status_mb(pid, "VmRSS")) {
            if (role.child) keep_smaps(pid, prefix + "-" + role.figure);
            std::printf("sample %s-%s-resident-memory %.1f MB\n", prefix.c_str(), role.figure, *mb);
        }
        // The anonymous part alone: what the process made itself (script heap, allocators,
        // buffers), without the libraries' file pages, which every run shares.
        if (role.child && std::string_view(role.figure) == "web-process") {
            if (auto mb = status_mb(pid, "RssAnon"))
                std::printf("sample %s-%s-anonymous-memory %.1f MB\n", prefix.c_str(), role.figure, *mb);
        }
    }
    std::fflush(stdout);
}

}  // namespace tobrisk::bench
