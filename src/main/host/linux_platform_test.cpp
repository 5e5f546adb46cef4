#include "main/host/linux_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tobrisk::host {
namespace {

TEST(LinuxPlatform, RunsBlockingWorkOnAThreadOfItsOwnWhileTheMainLoopTurns) {
    LinuxPlatform platform;
    bool turned = false;
    g_idle_add(+[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &turned);
    std::thread::id ran_on;
    platform.run_blocking([&] {
        ran_on = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_TRUE(turned);
    // The dispatcher answers a body's exception as the command's error: it must reach this thread.
    EXPECT_THROW(platform.run_blocking([] { throw std::runtime_error("inflate failed"); }), std::runtime_error);
}

}  // namespace
}  // namespace tobrisk::host
