// Two instances of the program on one profile, each saving in a loop: every save survives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "common/test_platform.h"
#include "settings/password_box.h"
#include "settings/settings.h"
#include "workspace/registry.h"

namespace tobrisk {
namespace {

using TwoInstances = testing::TempFolderTest;

using testing::run_two_instances;

class TwoInstancesOnOneProfile : public TwoInstances {
protected:
    void SetUp() override {
        TwoInstances::SetUp();
        m_platform.home = at("home");
        ::unsetenv("XDG_DATA_HOME");  // the proxy password's key belongs below this profile
    }
    // A project file that exists, so the sweep of missing projects keeps its entries.
    std::string project(int instance, int step) {
        const std::string path = at("boards/" + std::to_string(instance) + "-" + std::to_string(step) + ".brevix");
        std::filesystem::create_directories(at("boards"));
        std::ofstream(path) << "{}";
        return path;
    }
    testing::ScriptedPlatform m_platform;
};

TEST_F(TwoInstancesOnOneProfile, EveryRegistryEntryAddedSurvives) {
    constexpr int kSteps = 60;  // both together stay below the registry's limit
    const int failed = run_two_instances(kSteps, [&](int instance, int step) {
        if (step % 3 == 2) {
            // A note on the instance's first entry, read and changed while the other adds.
            return update_workspace_project_metadata(m_platform, project(instance, 0), std::nullopt,
                                                     "note " + std::to_string(step), {})
                .ok();
        }
        return touch_workspace_project(m_platform, project(instance, step), WorkspaceProjectTouchReason::Saved)
            .ok();
    });
    ASSERT_EQ(failed, 0);
    std::set<std::string> paths;
    std::map<std::string, std::optional<std::string>> notes;
    for (const auto& e : load_workspace_index(m_platform)) {
        paths.insert(e.path);
        notes[e.path] = e.notes;
    }
    for (int instance : {0, 1}) {
        for (int step = 0; step < kSteps; ++step) {
            if (step % 3 != 2) EXPECT_TRUE(paths.contains(project(instance, step))) << instance << " " << step;
        }
        EXPECT_EQ(notes[project(instance, 0)], "note " + std::to_string(kSteps - 1)) << instance;
    }
}

TEST_F(TwoInstancesOnOneProfile, EverySettingsSaveSurvives) {
    constexpr int kSteps = static_cast<int>(kMaxRecentProjects);
    // One instance stores the proxy again and again while the other opens projects.
    const int failed = run_two_instances(kSteps, [&](int instance, int step) {
        if (instance == 0) {
            ProxySettings proxy;
            proxy.enabled = true;
            proxy.scheme = "http";
            proxy.host = "proxy.example";
            proxy.port = static_cast<uint16_t>(3000 + step);
            proxy.password = "secret " + std::to_string(step);
            return set_proxy(m_platform, proxy).ok();
        }
        return touch_recent_project(m_platform, project(instance, step)).ok();
    });
    ASSERT_EQ(failed, 0);
    const AppSettings settings = load_settings(m_platform);
    EXPECT_EQ(settings.proxy.port, 3000 + kSteps - 1);
    EXPECT_EQ(settings.proxy.password, "secret " + std::to_string(kSteps - 1));
    ASSERT_EQ(settings.recent_projects.size(), static_cast<size_t>(kSteps));
    for (int step = 0; step < kSteps; ++step) {
        // Newest first.
        EXPECT_EQ(settings.recent_projects[kSteps - 1 - step].path, project(1, step)) << step;
    }
}

TEST_F(TwoInstancesOnOneProfile, ADamagedPasswordKeyIsReplacedOnceForBoth) {
    const std::string key = web_view_data_dir(m_platform) + "/proxy-password.key";
    for (int round = 0; round < 20; ++round) {
        std::filesystem::create_directories(web_view_data_dir(m_platform));
        std::ofstream(key, std::ios::trunc) << "short";
        // Both find the damaged key and seal a password: each must open with the key left behind.
        const int failed = run_two_instances(1, [&](int instance, int) {
            auto sealed = protect_password(m_platform, "secret " + std::to_string(instance));
            if (!sealed) return false;
            std::ofstream(at("sealed-" + std::to_string(instance))) << *sealed;
            return true;
        });
        ASSERT_EQ(failed, 0) << round;
        for (int instance : {0, 1}) {
            std::ifstream in(at("sealed-" + std::to_string(instance)));
            std::string sealed;
            std::getline(in, sealed);
            EXPECT_EQ(unprotect_password(m_platform, sealed), "secret " + std::to_string(instance)) << round;
        }
    }
}

}  // namespace
}  // namespace tobrisk
