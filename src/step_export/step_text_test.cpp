/*
 * Pins the text side of the STEP export by exact expected strings: names, string encoding,
 * timestamps, the fixed head and tail, and the passes that read or rewrite a finished text. The
 * simpler tests walk a table of rows and print the row's input or expected text on failure, so the
 * failing case is named. The naming and styling tests build their input from step_text_head and
 * step_text_tail, so a change to how the head writes entity #10 reaches them too. Position in
 * #10's item list carries meaning in both passes: names are paired with items by position, and the
 * first item gets the board's colour.
 */
#include "step_export/step_text.h"

#include <gtest/gtest.h>

namespace tobrisk::step {
namespace {

TEST(StepText, SanitizesNamesAndDerivesTheBoardName) {
    EXPECT_EQ(sanitize_step_name("  R1 \t"), "R1");
    EXPECT_EQ(sanitize_step_name("Bob's"), "Bob_s");
    EXPECT_EQ(sanitize_step_name("   "), "MODEL");
    EXPECT_EQ(sanitize_step_name(""), "MODEL");

    // Wraps a file name in otherwise default metadata, so the rows can tell missing metadata from
    // metadata that has no file name. Both must give project_PCB.
    auto meta = [](std::optional<std::string> file) {
        ProjectMetadata m;
        m.source_file_name = std::move(file);
        return std::optional<ProjectMetadata>(m);
    };
    struct Row {
        std::optional<ProjectMetadata> metadata;
        const char* name;
    };
    // The directory goes first, up to the last slash or backslash, then only the last extension:
    // "C:\boards\main.rev2.emn" gives main.rev2.emn, then main.rev2, then main.rev2_PCB. A
    // trailing slash does not empty the name, so "dir/sub/" gives sub_PCB. A bare ".emn" leaves an
    // empty stem, which stays empty and does not fall back to project.
    const Row rows[] = {
        {std::nullopt, "project_PCB"},
        {meta(std::nullopt), "project_PCB"},
        {meta("C:\\boards\\main.rev2.emn"), "main.rev2_PCB"},
        {meta("lib/main.emn"), "main_PCB"},
        {meta("board"), "board_PCB"},
        {meta(".emn"), "_PCB"},
        {meta("Bob's.emn"), "Bob_s_PCB"},
        {meta("dir/sub/"), "sub_PCB"},
    };
    for (const auto& row : rows) EXPECT_EQ(board_step_name(row.metadata), row.name) << row.name;
}

TEST(StepText, EncodesNamesInTheExchangeStringForm) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"R1", "R1"},
        {"a'b", "a''b"},
        {"C:\\x", "C:\\\\x"},
        {"电阻R", "\\X2\\7535963B\\X0\\R"},
        {"Ünï", "\\X2\\00DC\\X0\\n\\X2\\00EF\\X0\\"},
        {"a\tb", "a\\X\\09b"},
        {"\xF0\x9F\x94\xA5", "\\X4\\0001F525\\X0\\"},
        {"bad\xFF", "bad\\X2\\FFFD\\X0\\"},
    };
    for (const auto& row : rows) EXPECT_EQ(encode_step_string(row.in), row.out) << row.in;
}

TEST(StepText, TimestampsUseTheFewestFractionDigits) {
    using namespace std::chrono;
    const sys_seconds base = sys_days{year{2026} / 12 / 16} + hours{1} + minutes{2} + seconds{3};
    struct Row {
        nanoseconds fraction;
        const char* text;
    };
    // Fraction digits come in groups of three, so 120 ms is .120 with its zero kept, and 5 ns
    // needs all nine digits. A whole second has no point at all.
    const Row rows[] = {
        {nanoseconds{0}, "2026-12-16 01:02:03"},
        {milliseconds{120}, "2026-12-16 01:02:03.120"},
        {microseconds{123456}, "2026-12-16 01:02:03.123456"},
        {nanoseconds{5}, "2026-12-16 01:02:03.000000005"},
    };
    for (const auto& row : rows) {
        // The cast brings the sum to the clock's own tick. The 5 ns row therefore relies on a
        // system_clock that counts nanoseconds; a coarser one would drop the fraction here.
        EXPECT_EQ(format_step_timestamp(time_point_cast<system_clock::duration>(base + row.fraction)), row.text);
    }
}

TEST(StepText, TheHeadHoldsTheFixedEntitiesByteForByte) {
    // The head itself takes #1 to #15, so 16 is the lowest number an item can have without
    // clashing. The two items appear only in the list of #10. The blank after
    // GEOMETRIC_REPRESENTATION_CONTEXT(3) is part of the expected bytes.
    const std::string head = step_text_head("2026-12-16 01:02:03", {16, 500});
    EXPECT_EQ(head,
              "ISO-10303-21;\n"
              "HEADER;\n"
              "FILE_DESCRIPTION(('Open CASCADE Model'),'2;1');\n"
              "FILE_NAME('','2026-12-16 01:02:03',(''),('Tobrisk'),'Open CASCADE STEP processor 7.6','Tobrisk','');\n"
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
              "#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16, #500), #11);\n"
              "#11 = (\n"
              "    GEOMETRIC_REPRESENTATION_CONTEXT(3) \n"
              "    GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#15))\n"
              "    GLOBAL_UNIT_ASSIGNED_CONTEXT((#12, #13, #14))\n"
              "    REPRESENTATION_CONTEXT('Context #1', '3D Context with UNIT and UNCERTAINTY')\n"
              ");\n"
              "#12 = ( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );\n"
              "#13 = ( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );\n"
              "#14 = ( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );\n"
              "#15 = UNCERTAINTY_MEASURE_WITH_UNIT(1.0E-6, #12, 'distance_accuracy_value','confusion accuracy');\n");
    EXPECT_EQ(step_text_tail(), "ENDSEC;\nEND-ISO-10303-21;\n");
}

TEST(StepText, ReadsTheItemListOfEntityTen) {
    struct Row {
        const char* text;
        std::optional<std::vector<uint64_t>> items;
    };
    // Blanks around an item and a plus sign are accepted, while "# 8" and "x" are skipped without
    // spoiling the rest of the list. A number too large for 64 bits is dropped as well, which
    // leaves an empty list. That differs from nullopt, which means that no entity #10 ending in
    // #11 was found.
    const Row rows[] = {
        {"#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16, #500), #11);", std::vector<uint64_t>{16, 500}},
        {"#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16,#20) , #11);", std::vector<uint64_t>{16, 20}},
        {"#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', ( #+7 , # 8, x, #9), #11);", std::vector<uint64_t>{7, 9}},
        {"#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#99999999999999999999), #11);", std::vector<uint64_t>{}},
        {"#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16), #12);", std::nullopt},
        {"#11 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16), #11);", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parse_shape_representation_items(row.text), row.items) << row.text;
}

// Joins head, entity lines and tail into one complete text whose #10 lists `items`. The entity
// lines must define those numbers themselves.
std::string writer_text(const std::vector<uint64_t>& items, const std::string& entities) {
    return step_text_head("t", items) + entities + std::string(step_text_tail());
}

TEST(StepText, NamesEachItemsSolidEntityOnly) {
    // The numbers are picked to catch loose matching: #16 is a prefix of #160 and #161, and #161
    // is a solid that the item list does not hold. Only two names are passed for three items.
    const std::string text = writer_text({16, 160, 170},
                                         "#16 = MANIFOLD_SOLID_BREP('',#17);\n"
                                         "#17 = CLOSED_SHELL('',());\n"
                                         "#160 = BREP_WITH_VOIDS('',#17,());\n"
                                         "#161 = MANIFOLD_SOLID_BREP('',#17);\n"
                                         "#170 = SHELL_BASED_SURFACE_MODEL('',());\n");
    const std::string named = apply_step_names(text, {"BOARD_PCB", "R\\1"});
    EXPECT_NE(named.find("#16 = MANIFOLD_SOLID_BREP('BOARD_PCB',#17);\n"), std::string::npos);
    // Names are encoded as they are written, so the single backslash in R\1 is doubled in the
    // text.
    EXPECT_NE(named.find("#160 = BREP_WITH_VOIDS('R\\\\1',#17,());\n"), std::string::npos);
    EXPECT_NE(named.find("#161 = MANIFOLD_SOLID_BREP('',#17);\n"), std::string::npos);
    // The third item has no name of its own and gets MODEL_ with its position counted from 1.
    EXPECT_NE(named.find("#170 = SHELL_BASED_SURFACE_MODEL('MODEL_3',());\n"), std::string::npos);
    // No list: the text goes on unchanged.
    EXPECT_EQ(apply_step_names("#16 = MANIFOLD_SOLID_BREP('',#17);\n", {"A"}), "#16 = MANIFOLD_SOLID_BREP('',#17);\n");
}

TEST(StepText, StylesTheBoardGreenAndTheComponentsGrey) {
    // New entities must be numbered above the highest number in use. Here that is 1000, written
    // with an indent and a plus sign and not an item, so numbering starts at #1001; a scan that
    // overlooked that line would start at #901.
    const std::string text = writer_text({16, 500, 900}, "#16 = X();\n#500 = Y();\n   #+1000 = Z();\n#900 = W();\n");
    const std::string styled = apply_step_styles(text);
    // Each colour needs a chain of seven entities, #1001 to #1007 and #1009 to #1015, and after it
    // one STYLED_ITEM for each solid. The two components share the grey chain, so #900 adds only
    // #1017. The tail at the end shows that the styles go in before the DATA section closes.
    const std::string expected =
        "#1001 = COLOUR_RGB('PCB_GREEN', 0.100000, 0.480000, 0.240000);\n"
        "#1002 = FILL_AREA_STYLE_COLOUR('', #1001);\n"
        "#1003 = FILL_AREA_STYLE('', (#1002));\n"
        "#1004 = SURFACE_STYLE_FILL_AREA(#1003);\n"
        "#1005 = SURFACE_SIDE_STYLE('', (#1004));\n"
        "#1006 = SURFACE_STYLE_USAGE(.BOTH., #1005);\n"
        "#1007 = PRESENTATION_STYLE_ASSIGNMENT((#1006));\n"
        "#1008 = STYLED_ITEM('', (#1007), #16);\n"
        "#1009 = COLOUR_RGB('COMPONENT_GRAY', 0.760000, 0.760000, 0.760000);\n"
        "#1010 = FILL_AREA_STYLE_COLOUR('', #1009);\n"
        "#1011 = FILL_AREA_STYLE('', (#1010));\n"
        "#1012 = SURFACE_STYLE_FILL_AREA(#1011);\n"
        "#1013 = SURFACE_SIDE_STYLE('', (#1012));\n"
        "#1014 = SURFACE_STYLE_USAGE(.BOTH., #1013);\n"
        "#1015 = PRESENTATION_STYLE_ASSIGNMENT((#1014));\n"
        "#1016 = STYLED_ITEM('', (#1015), #500);\n"
        "#1017 = STYLED_ITEM('', (#1015), #900);\n"
        "ENDSEC;\nEND-ISO-10303-21;\n";
    // Without this check a text shorter than the expected one would wrap the unsigned subtraction
    // below, and substr would throw instead of reporting a failure.
    ASSERT_GE(styled.size(), expected.size());
    EXPECT_EQ(styled.substr(styled.size() - expected.size()), expected);

    // A board alone: the green style only.
    const std::string alone = apply_step_styles(writer_text({16}, "#16 = X();\n"));
    // With no second item nothing would refer to the grey chain, so it must be left out entirely.
    EXPECT_NE(alone.find("PCB_GREEN"), std::string::npos);
    EXPECT_EQ(alone.find("COMPONENT_GRAY"), std::string::npos);
    // No end marker: nothing is added.
    EXPECT_EQ(apply_step_styles(step_text_head("t", {16})), step_text_head("t", {16}));
}

}  // namespace
}  // namespace tobrisk::step
