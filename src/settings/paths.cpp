#include "settings/paths.h"

#include "common/platform.h"

namespace tobrisk {

std::string app_data_dir(const Platform& platform) {
    auto home = platform.profile_dir();
    return (home ? *home : std::string(".")) + "/.tobrisk";
}

std::string database_dir(const Platform& platform) {
    // The stored database folder comes with the settings file.
    return app_data_dir(platform);
}

}  // namespace tobrisk
