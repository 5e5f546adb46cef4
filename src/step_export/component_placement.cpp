#include "step_export/component_placement.h"

#include <cmath>
#include <numbers>

namespace tobrisk::step {

PlacementMatrix component_placement(const ComponentInstance& instance, double board_thickness_mm, bool idf_rules) {
    const double theta = instance.rotation * std::numbers::pi / 180 * (idf_rules ? 1 : -1);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    if (is_top_board_side(instance.side)) {
        return {{{c, -s, 0, instance.x}, {s, c, 0, instance.y}, {0, 0, 1, board_thickness_mm}}};
    }
    // Turn, then mirror x and z: a half turn about the y axis, so the solid stays a proper one.
    return {{{-c, s, 0, instance.x}, {s, c, 0, instance.y}, {0, 0, -1, 0}}};
}

}  // namespace tobrisk::step
