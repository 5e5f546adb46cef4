// The ISO 10303-21 text of the solid export outside the solids' own geometry: the fixed header
// and product entities, the solid names and the colour styles. Pure text; no modelling kernel.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "step_export/project_payload.h"

namespace tobrisk::step {

/// The first id the solids' own entities take; #1 to #15 are the fixed product entities.
constexpr uint64_t kFirstSolidEntityId = 16;

/// Trimmed, apostrophes replaced by "_", "MODEL" when nothing is left.
std::string sanitize_step_name(std::string_view name);

/// The board's name: the source file's stem followed by "_PCB" ("project_PCB" without one).
std::string board_step_name(const std::optional<ProjectMetadata>& metadata);

/// A name as the contents of an ISO 10303-21 string: apostrophes doubled, the backslash
/// escaped, control and non-ASCII characters written in the \X\, \X2\ and \X4\ forms.
std::string encode_step_string(std::string_view text);

/// "YYYY-MM-DD HH:MM:SS" in UTC, with ".fff", ".ffffff" or ".fffffffff" when the seconds
/// have a fraction (the fewest digits that hold it).
std::string format_step_timestamp(std::chrono::system_clock::time_point when);

/// Everything up to and including "DATA;" and entities #1 to #15 with #10 listing `items`.
std::string step_text_head(std::string_view timestamp, const std::vector<uint64_t>& items);

/// The closing lines after the last entity.
std::string_view step_text_tail();

/// The ids listed by entity #10, or nothing when the list cannot be found.
std::optional<std::vector<uint64_t>> parse_shape_representation_items(std::string_view text);

/// Writes each item's name into its solid entity ("MODEL_<n>" past the end of `names`).
std::string apply_step_names(std::string text, const std::vector<std::string>& names);

/// Adds the green board style (for the first `board_items` items: the board's pieces) and the
/// shared grey component style (for the rest) before the data section's end.
std::string apply_step_styles(std::string text, size_t board_items = 1);

/// Appends the seven entities of one colour style; answers the id of its style assignment.
uint64_t append_colour_style(std::string& out, uint64_t& next_id, std::string_view name, double red, double green, double blue);

/// Appends one STYLED_ITEM of `item_id` with `style_id`.
void append_styled_item(std::string& out, uint64_t& next_id, uint64_t style_id, uint64_t item_id);

}  // namespace tobrisk::step
