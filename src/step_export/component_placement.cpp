#include "step_export/component_placement.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "step_export/outline_loops.h"

namespace tobrisk::step {

Result<PlacementMatrix> component_placement(const ComponentInstance& instance, double board_thickness_mm, bool idf_rules) {
    if (!std::isfinite(instance.x) || !std::isfinite(instance.y) || !std::isfinite(instance.rotation)) {
        return make_error("its position or rotation is not a finite number");
    }
    if (!within_model_reach(instance.x) || !within_model_reach(instance.y)) {
        char position[80];
        std::snprintf(position, sizeof position, "The position (%g, %g mm)", instance.x, instance.y);
        return make_error(past_model_reach(position));
    }
    // Whole turns go first: a huge angle in degrees would overflow once turned into radians.
    const double theta = std::fmod(instance.rotation, 360.0) * std::numbers::pi / 180 * (idf_rules ? 1 : -1);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    if (is_top_board_side(instance.side)) {
        return PlacementMatrix{{{c, -s, 0, instance.x}, {s, c, 0, instance.y}, {0, 0, 1, board_thickness_mm}}};
    }
    // Turn, then mirror x and z: a half turn about the y axis, so the solid stays a proper one.
    return PlacementMatrix{{{-c, s, 0, instance.x}, {s, c, 0, instance.y}, {0, 0, -1, 0}}};
}

}  // namespace tobrisk::step
