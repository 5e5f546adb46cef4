/*
 * Builds and edits the STEP text that surrounds the solids' geometry. step_text_head writes the
 * fixed entities and lists the solids' ids in #10; parse_shape_representation_items reads that
 * list back, and both apply_step_names and apply_step_styles rely on it to know which entities are
 * solids and in what order. The wording of #10 in the head and the search strings in the parser
 * therefore have to change together. No state is kept between calls: text goes in and comes out as
 * strings, and the id counter for new entities is passed by reference through the append
 * functions.
 */
#include "step_export/step_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "common/unicode_text.h"
#include "common/utf8.h"

namespace tobrisk::step {
namespace {

void append_id(std::string& out, uint64_t id) {
    // The largest 64-bit id has 20 digits, so to_chars cannot run out of room here and its error
    // code needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, id);
    out.push_back('#');
    out.append(buf, end);
}

/// Reads "+?digits" filling the whole of `text` as an unsigned 64-bit number.
std::optional<uint64_t> read_id(std::string_view text) {
    // from_chars accepts no leading plus, so one is removed by hand; a second one, or a minus,
    // still fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters fail as well as overflow: "12a" stops before the "a", and a number
    // beyond 64 bits sets ec. Callers thus get the whole id or nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

/// Decodes valid UTF-8 into code points.
std::vector<char32_t> code_points(std::string_view valid) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < valid.size();) {
        const auto b = static_cast<unsigned char>(valid[i]);
        // The lead byte alone decides the length, which is only right for valid UTF-8: a stray
        // continuation byte such as 0x80 would be taken as the start of a two-byte sequence.
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Each continuation byte adds six bits. For "é" (C3 A9) the lead gives 3, then (3 << 6) |
        // 0x29 = 0xE9. The bounds test keeps a sequence cut off at the end from reading past the
        // view.
        for (int k = 1; k < len && i + k < valid.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The entity kinds that apply_step_names will write a name into; a listed item of another kind
// keeps its text as it is.
constexpr std::string_view kSolidKinds[] = {"MANIFOLD_SOLID_BREP", "BREP_WITH_VOIDS", "SHELL_BASED_SURFACE_MODEL"};

}  // namespace

std::string sanitize_step_name(std::string_view name) {
    std::string out = trim_white_space(name);
    for (char& c : out) {
        if (c == '\'') c = '_';
    }
    // The fallback is tested after trimming, so a name of white space alone also becomes "MODEL".
    return out.empty() ? "MODEL" : out;
}

std::string board_step_name(const std::optional<ProjectMetadata>& metadata) {
    std::string stem = "project";
    if (metadata && metadata->source_file_name) {
        std::string_view file = *metadata->source_file_name;
        while (!file.empty() && (file.back() == '/' || file.back() == '\\')) file.remove_suffix(1);
        // Both separators count on every platform, so a path written on Windows is cut correctly
        // too: "C:\boards\main.v2.brd" leaves "main.v2.brd", and cutting at the last dot below
        // gives "main.v2".
        if (auto sep = file.find_last_of("/\\"); sep != std::string_view::npos) file.remove_prefix(sep + 1);
        // A name made only of separators has been trimmed to nothing, so the untrimmed name is
        // used instead.
        if (file.empty()) file = *metadata->source_file_name;
        if (auto dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
        stem = std::string(file);
    }
    return sanitize_step_name(stem + "_PCB");
}

std::string encode_step_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    bool in_wide = false;
    auto close_wide = [&] {
        if (in_wide) out += "\\X0\\";
        in_wide = false;
    };
    for (char32_t cp : code_points(utf8_lossy(text))) {
        if (cp >= 0x20 && cp < 0x7F) {
            close_wide();
            if (cp == '\'') out += "''";
            else if (cp == '\\') out += "\\\\";
            else out.push_back(static_cast<char>(cp));
        } else if (cp < 0x80) {
            // Control characters and DEL take two hex digits and no terminator: a line feed
            // becomes "\X\0A". This also keeps raw line breaks out of names, which the
            // line-by-line passes below depend on.
            close_wide();
            out += "\\X\\";
            out.push_back(kHex[cp >> 4]);
            out.push_back(kHex[cp & 0xF]);
        } else if (cp <= 0xFFFF) {
            if (!in_wide) out += "\\X2\\";
            in_wide = true;
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
        } else {
            // Code points above U+FFFF need eight digits, and each gets a run of its own: U+1F600
            // becomes "\X4\0001F600\X0\".
            close_wide();
            out += "\\X4\\";
            for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
            out += "\\X0\\";
        }
    }
    // Text that ends in a wide character still has its run open at this point.
    close_wide();
    return out;
}

std::string format_step_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since = when.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    auto nanos = duration_cast<nanoseconds>(since - secs).count();
    // duration_cast truncates toward zero, so a time before 1970 leaves a negative fraction.
    // Borrowing a second repairs it: -0.25 s gives 0 s and -250,000,000 ns, which becomes -1 s and
    // 750,000,000 ns, printed as 23:59:59.750.
    if (nanos < 0) {
        nanos += 1'000'000'000;
        secs -= seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    std::string out = buf;
    if (nanos != 0) {
        // The coarsest unit that divides evenly is chosen: 500,000,000 ns prints ".500", while
        // 1,500,000 ns is not a whole number of milliseconds and prints ".001500".
        if (nanos % 1'000'000 == 0) std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(nanos / 1'000'000));
        else if (nanos % 1'000 == 0) std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(nanos / 1'000));
        else std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
        out += buf;
    }
    return out;
}

// The timestamp is copied in as given, with no escaping, so it must already be valid inside a
// quoted STEP string. The item ids may refer to entities that come later in the file.
std::string step_text_head(std::string_view timestamp, const std::vector<uint64_t>& items) {
    std::string out;
    out.reserve(2048 + items.size() * 10);
    out += "ISO-10303-21;\n"
           "HEADER;\n"
           "FILE_DESCRIPTION(('Open CASCADE Model'),'2;1');\n"
           "FILE_NAME('','";
    out += timestamp;
    out += "',(''),('Tobrisk'),'Open CASCADE STEP processor 7.6','Tobrisk','');\n"
           "FILE_SCHEMA(('ISO-10303-042'));\n"
           "ENDSEC;\n"
           "DATA;\n"
           "#1 = APPLICATION_PROTOCOL_DEFINITION('international standard', 'automotive_design', 2000, #2);\n"
           "#2 = APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
           "#3 = SHAPE_DEFINITION_REPRESENTATION(#4, #10);\n"
           "#4 = PRODUCT_DEFINITION_SHAPE('','', #5);\n"
           "#5 = PRODUCT_DEFINITION('design','', #6, #9);\n"
           "#6 = PRODUCT_DEFINITION_FORMATION('','', #7);\n"
           "#7 = PRODUCT('','','', (#8));\n"
           "#8 = PRODUCT_CONTEXT('', #2, 'mechanical');\n"
           "#9 = PRODUCT_DEFINITION_CONTEXT('part definition', #2, 'design');\n"
           "#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        append_id(out, items[i]);
    }
    out += "), #11);\n"
           "#11 = (\n"
           "    GEOMETRIC_REPRESENTATION_CONTEXT(3) \n"
           "    GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#15))\n"
           "    GLOBAL_UNIT_ASSIGNED_CONTEXT((#12, #13, #14))\n"
           "    REPRESENTATION_CONTEXT('Context #1', '3D Context with UNIT and UNCERTAINTY')\n"
           ");\n"
           "#12 = ( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );\n"
           "#13 = ( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );\n"
           "#14 = ( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );\n"
           "#15 = UNCERTAINTY_MEASURE_WITH_UNIT(1.0E-6, #12, 'distance_accuracy_value','confusion accuracy');\n";
    return out;
}

std::string_view step_text_tail() { return "ENDSEC;\nEND-ISO-10303-21;\n"; }

std::optional<std::vector<uint64_t>> parse_shape_representation_items(std::string_view text) {
    constexpr std::string_view kOpen = "#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (";
    const size_t open = text.find(kOpen);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(open + kOpen.size());
    // Two spellings of the list's end are accepted; step_text_head writes the second, without the
    // blank before the comma.
    size_t close = rest.find(") , #11");
    if (close == std::string_view::npos) close = rest.find("), #11");
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<uint64_t> items;
    std::string_view list = rest.substr(0, close);
    while (true) {
        const size_t comma = list.find(',');
        // On the last piece comma is npos, and substr then takes all that remains. An empty list
        // yields one empty piece, which is skipped, so the result is an empty vector rather than
        // nullopt; the callers test for both.
        const std::string_view piece = trim_blanks(list.substr(0, comma));
        if (piece.size() > 1 && piece.front() == '#') {
            if (auto id = read_id(piece.substr(1))) items.push_back(*id);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

// Names are matched to items by position in #10, not by id order. Without a readable or non-empty
// list the text comes back unchanged.
std::string apply_step_names(std::string text, const std::vector<std::string>& names) {
    auto items = parse_shape_representation_items(text);
    if (!items || items->empty()) return text;
    std::unordered_map<uint64_t, std::string> pending;
    for (size_t i = 0; i < items->size(); ++i) {
        std::string name = i < names.size() ? names[i] : "MODEL_" + std::to_string(i + 1);
        // emplace keeps the first entry, so an id listed twice takes the name of its first
        // position.
        pending.emplace((*items)[i], encode_step_string(name));
    }
    // Every entity starts its own line and names hold no apostrophe, so a solid's
    // "#<id> = <kind>(''," can only stand at the start of a line: one pass finds them all.
    std::string out;
    out.reserve(text.size() + items->size() * 16);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // The line keeps its newline, so lines that are not renamed are copied byte for byte.
        const size_t end = eol == std::string::npos ? text.size() : eol + 1;
        std::string_view line(text.data() + pos, end - pos);
        bool named = false;
        if (line.size() > 1 && line[0] == '#') {
            const size_t eq = line.find(" = ");
            if (eq != std::string_view::npos) {
                auto id = read_id(line.substr(1, eq - 1));
                if (id) {
                    if (auto it = pending.find(*id); it != pending.end()) {
                        const std::string_view body = line.substr(eq + 3);
                        for (std::string_view kind : kSolidKinds) {
                            // Only an empty name is replaced. With the name "board", "#16 =
                            // MANIFOLD_SOLID_BREP('',#17);" becomes "#16 =
                            // MANIFOLD_SOLID_BREP('board',#17);", while a solid that already has a
                            // name does not match and is left alone.
                            if (body.size() > kind.size() + 4 && body.starts_with(kind) && body.substr(kind.size(), 4) == "('',") {
                                out.append(line.substr(0, eq + 3 + kind.size()));
                                out += "('";
                                out += it->second;
                                out += "',";
                                out.append(body.substr(kind.size() + 4));
                                // The entry goes only after its name has been copied out, and the
                                // loop must end here because the iterator is no longer valid.
                                pending.erase(it);
                                named = true;
                                break;
                            }
                        }
                    }
                }
            }
        }
        if (!named) out.append(line);
        pos = end;
    }
    return out;
}

// The seven entities form a chain, each referring to the one before, and take consecutive ids.
// With next_id at 300 they are #300 to #306; 306 is returned for use in append_styled_item, and
// next_id moves to 307. The name is written without encoding, so it must be plain text.
uint64_t append_colour_style(std::string& out, uint64_t& next_id, std::string_view name, double red, double green, double blue) {
    const uint64_t b = next_id;
    char colour[160];
    std::snprintf(colour, sizeof colour, "COLOUR_RGB('%.*s', %.6f, %.6f, %.6f);", static_cast<int>(name.size()), name.data(), red,
                  green, blue);
    auto line = [&](uint64_t id, const std::string& entity) {
        append_id(out, id);
        out += " = ";
        out += entity;
        out += '\n';
    };
    auto ref = [](uint64_t id) { return "#" + std::to_string(id); };
    line(b, colour);
    line(b + 1, "FILL_AREA_STYLE_COLOUR('', " + ref(b) + ");");
    line(b + 2, "FILL_AREA_STYLE('', (" + ref(b + 1) + "));");
    line(b + 3, "SURFACE_STYLE_FILL_AREA(" + ref(b + 2) + ");");
    line(b + 4, "SURFACE_SIDE_STYLE('', (" + ref(b + 3) + "));");
    line(b + 5, "SURFACE_STYLE_USAGE(.BOTH., " + ref(b + 4) + ");");
    line(b + 6, "PRESENTATION_STYLE_ASSIGNMENT((" + ref(b + 5) + "));");
    next_id = b + 7;
    return b + 6;
}

void append_styled_item(std::string& out, uint64_t& next_id, uint64_t style_id, uint64_t item_id) {
    append_id(out, next_id);
    out += " = STYLED_ITEM('', (";
    append_id(out, style_id);
    out += "), ";
    append_id(out, item_id);
    out += ");\n";
    ++next_id;
}

std::string apply_step_styles(std::string text, size_t board_items) {
    auto items = parse_shape_representation_items(text);
    if (!items || items->empty()) return text;
    // New entities need unused ids, so the whole text is scanned for the highest one defined. This
    // scan is looser than the one in apply_step_names: it allows indentation, a carriage return
    // and any spacing around the equals sign.
    std::optional<uint64_t> highest;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        const size_t end = eol == std::string::npos ? text.size() : eol;
        std::string_view line(text.data() + pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        if (line.size() > 1 && line[0] == '#') {
            const size_t eq = line.find('=');
            if (eq != std::string_view::npos) {
                if (auto id = read_id(trim_blanks(line.substr(1, eq - 1)))) highest = highest ? std::max(*highest, *id) : *id;
            }
        }
        pos = end + 1;
    }
    if (!highest) return text;
    const size_t file_end = text.rfind("END-ISO-10303-21;");
    if (file_end == std::string::npos) return text;
    // Searching backwards from the end marker finds the ENDSEC that closes the data section, not
    // the earlier one that closes the header.
    const size_t data_end = text.rfind("ENDSEC;", file_end);
    if (data_end == std::string::npos) return text;

    std::string styles;
    uint64_t next_id = *highest + 1;
    const uint64_t green = append_colour_style(styles, next_id, "PCB_GREEN", 0.1, 0.48, 0.24);
    // At least one item is always green and the count never exceeds the list; the early return on
    // an empty list keeps the clamp's bounds in order. With five items, board_items 2 and highest
    // id 500, the green style takes #501 to #507, its items #508 and #509, the grey style #510 to
    // #516 and its items #517 to #519.
    const size_t board = std::clamp<size_t>(board_items, 1, items->size());
    for (size_t i = 0; i < board; ++i) append_styled_item(styles, next_id, green, (*items)[i]);
    if (items->size() > board) {
        const uint64_t grey = append_colour_style(styles, next_id, "COMPONENT_GRAY", 0.76, 0.76, 0.76);
        for (size_t i = board; i < items->size(); ++i) append_styled_item(styles, next_id, grey, (*items)[i]);
    }
    // The styles are gathered in a separate string and inserted once, so data_end still points at
    // the right place.
    text.insert(data_end, styles);
    return text;
}

}  // namespace tobrisk::step
