/*
 * Builds the application context from compiled-in constants and hands it to the caller. The outer
 * entry point starts a thread with a larger stack, which fills a job record living on the caller's
 * stack; the caller joins the thread before it reads the result. The version string goes through
 * the parser on the way, so a malformed constant stops the process at start-up.
 */
#include "config/app_config.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tobrisk {

// Works on a local value and assigns out only at the end, so a refused text leaves the caller's
// value as it was.
bool parse_semver(const std::string& text, SemVer& out) {
    SemVer v;
    size_t pos = 0;
    auto number = [&](uint64_t& n) {
        size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        // Refuses an empty number and a leading zero: "0" passes, "01" does not.
        if (pos == start || (pos - start > 1 && text[start] == '0')) return false;
        n = std::strtoull(text.c_str() + start, nullptr, 10);
        return true;
    };
    if (!number(v.major) || pos >= text.size() || text[pos++] != '.') return false;
    if (!number(v.minor) || pos >= text.size() || text[pos++] != '.') return false;
    if (!number(v.patch)) return false;
    if (pos < text.size() && text[pos] == '-') {
        // For "2.0.0-beta.1+build.5" pos is 5 and end is 12, so six characters from index 6 give
        // "beta.1".
        size_t end = text.find('+', pos);
        v.pre_release = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        if (v.pre_release.empty()) return false;
        pos = end == std::string::npos ? text.size() : end;
    }
    if (pos < text.size() && text[pos] == '+') {
        v.build_metadata = text.substr(pos + 1);
        if (v.build_metadata.empty()) return false;
        pos = text.size();
    }
    if (pos != text.size()) return false;
    out = v;
    return true;
}

AppContext build_generated_context(const AssetTable& assets) {
    AppContext ctx;
    ctx.config.product_name = kProductName;
    ctx.config.version = kAppVersion;
    ctx.config.identifier = kAppIdentifier;
    ctx.config.frontend_dir = "../out";
    ctx.config.dev_server = DevServer{"http", "localhost", 2028, "/"};
    ctx.config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                               "icons/icon.icns", "icons/icon.ico"};
    ctx.package.name = kProductName;
    if (!parse_semver(kAppVersion, ctx.package.version)) std::abort();
    ctx.package.authors = kCompanyName;
    ctx.package.description = "Tobrisk - PCB Thermal Analysis Tool";
    ctx.package.package_name = "tobrisk";
    // The context holds plain pointers to the icon and the table, so both must outlive it.
    ctx.window_icon = &embedded_window_icon();
    ctx.assets = &assets;
    return ctx;
}

namespace {

struct ThreadJob {
    const AssetTable* assets;
    std::unique_ptr<AppContext> result;
};

void* context_creation_thread_entry(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    job->result = std::make_unique<AppContext>(build_generated_context(*job->assets));
    return nullptr;
}

}  // namespace

AppContext build_context_on_own_thread(const AssetTable& assets) {
    ThreadJob job{&assets, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, context_creation_thread_entry, &job);
    pthread_attr_destroy(&attr);
    // pthread_create returns its error code instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        std::exit(101);
    }
    // The job is a local the thread writes to, so this function must not return or read the result
    // before the join.
    pthread_join(thread, nullptr);
    if (!job.result) {
        std::fprintf(stderr, "the generated context failed during its creation\n");
        std::exit(101);
    }
    return std::move(*job.result);
}

}  // namespace tobrisk
