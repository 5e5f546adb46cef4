/*
 * Starts from one sound project record, changes it in a known place and checks either the fields
 * read or the exact error text. Most cases sit in a table of edits addressed by JSON pointer,
 * which one parameterized test runs, each on a new copy of the record. Separate tests cover what a
 * pass or an error message cannot show: the stored values, a component's own height, aliases and
 * absence, and the source format and side rules. Error texts are compared whole, so a change of
 * wording or of reading order fails here.
 */
#include "step_export/project_payload.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

using Json = nlohmann::json;
using Ptr = Json::json_pointer;

// Holds keys that the reader passes over, such as "thermal", "active", "plating" and the "id" of a
// footprint point, so the unedited record also tests that they do no harm. Each call parses anew,
// so an edit in one case cannot reach another.
Json base_payload() {
    return Json::parse(R"({
      "parts": {
        "P": {"partNumber": "X", "lengthMm": 1, "widthMm": 2.5, "heightMm": 3, "thermal": {},
              "geometry": [[{"x": 0, "y": 0, "id": 1},
                            {"x": 1, "y": 0, "angle": 90, "arcCenterX": 0.5, "arcCenterY": 0, "largeArc": true}]]}
      },
      "instances": {
        "U1": {"refDes": "U1", "partId": "P", "x": 1, "y": 2, "rotation": 90, "side": "TOP", "active": false}
      },
      "board": {
        "outlineLoops": [[{"x": 0, "y": 0, "id": 0}, {"x": 10, "y": 0, "id": 0, "angle": -45.5}]],
        "drilledHoles": [{"x": 1, "y": 1, "dia": 0.5, "plating": "PTH"}],
        "thicknessMm": 1.6, "stats": {"width": 10}, "sections": [], "stackup": null
      },
      "metadata": {"sourceFileName": "b.emn", "sourceFormat": "idf"}
    })");
}

struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    const char* error;  // nullptr: the payload reads
};

// Assigning through a pointer creates an object key that is not there yet, so this also adds keys,
// such as "/zzz" or "/board/holes". Number parts of the path index into arrays. The value is
// captured by copy, so it outlives the table row that gave it.
auto set(const char* pointer, Json value) {
    return [p = Ptr(pointer), value](Json& j) { j[p] = value; };
}
// Goes through the parser so that a number gets the kind its spelling gives it: 3.0 and 3e0 become
// floating point, and 9223372036854775808 an unsigned integer above the signed range.
auto set_text(const char* pointer, const char* json_text) { return set(pointer, Json::parse(json_text)); }
// Erases by key from the parent, which has to be an object; an array's element cannot be removed
// by a text key.
auto drop(const char* pointer) {
    return [p = Ptr(pointer)](Json& j) { j[p.parent_pointer()].erase(p.back()); };
}
// Runs `a` first, then `b`, on the same record. Dropping "partId" and then setting "PartId" makes
// a rename.
auto both(std::function<void(Json&)> a, std::function<void(Json&)> b) {
    return [a, b](Json& j) { a(j); b(j); };
}

// A null error means that the record must read. Rows with two faults fix which one is reported:
// with board set to 1 and parts to a list, board is named because "board" sorts before "parts".
// With both outline and thickness missing, the outline is named because it stands first in the
// board's field table. The exponent row expects `3.0` because the message prints the stored
// number, not the text it was parsed from.
const Case kCases[] = {
    // valid
    {"the full page record", [](Json&) {}, nullptr},
    {"metadata absent", drop("/metadata"), nullptr},
    {"metadata null", set("/metadata", nullptr), nullptr},
    {"holes absent", drop("/board/drilledHoles"), nullptr},
    {"negative whole label", set("/board/outlineLoops/0/0/id", -4), nullptr},
    {"optional angle null", set("/board/outlineLoops/0/1/angle", nullptr), nullptr},
    {"height null", set("/parts/P/heightMm", nullptr), nullptr},
    {"geometry null", set("/parts/P/geometry", nullptr), nullptr},
    {"footprint point with a fractional id", set("/parts/P/geometry/0/0/id", 2.5), nullptr},
    {"part that names nothing", set("/instances/U1/partId", "nowhere"), nullptr},
    {"unknown keys of any value", both(set("/board/stats", "junk"), set("/instances/U1/refDes", 5)), nullptr},
    {"unknown top-level key", set("/zzz", Json::array({nullptr})), nullptr},
    {"source format not a text", set("/metadata/sourceFormat", 3), nullptr},
    {"empty outline and zero thickness",
     both(set("/board/outlineLoops", Json::array()), set("/board/thicknessMm", 0)), nullptr},
    // missing
    {"no parts", drop("/parts"), "missing field `parts`"},
    {"no parts and no board", both(drop("/parts"), drop("/board")), "missing field `parts`"},
    {"no outline and no thickness", both(drop("/board/outlineLoops"), drop("/board/thicknessMm")),
     "missing field `outlineLoops`"},
    {"no thickness", drop("/board/thicknessMm"), "missing field `thicknessMm`"},
    {"empty instance", set("/instances/U1", Json::object()), "missing field `partId`"},
    {"part id in other letter case", both(drop("/instances/U1/partId"), set("/instances/U1/PartId", "P")),
     "missing field `partId`"},
    {"hole without diameter", drop("/board/drilledHoles/0/dia"), "missing field `dia`"},
    // duplicates
    {"holes under both names", set("/board/holes", Json::array()), "duplicate field `drilledHoles`"},
    {"part id under both names", set("/instances/U1/partNumber", "P"), "duplicate field `partId`"},
    // wrong kinds
    {"payload not a map", [](Json& j) { j = Json::array(); }, "invalid type: sequence, expected struct ProjectPayload"},
    {"parts as a sequence", set("/parts", Json::array()), "invalid type: sequence, expected a map"},
    {"parts null", set("/parts", nullptr), "invalid type: null, expected a map"},
    {"board before parts in key order", both(set("/board", 1), set("/parts", Json::array())),
     "invalid type: integer `1`, expected struct PcbBoard"},
    {"metadata a text", set("/metadata", "x"), "invalid type: string \"x\", expected struct ProjectMetadata"},
    {"source file name a number", set("/metadata/sourceFileName", 7), "invalid type: integer `7`, expected a string"},
    {"holes null", set("/board/drilledHoles", nullptr), "invalid type: null, expected a sequence"},
    {"loops as a map", set("/board/outlineLoops", Json::object()), "invalid type: map, expected a sequence"},
    {"thickness null", set("/board/thicknessMm", nullptr), "invalid type: null, expected f64"},
    {"thickness a boolean", set("/board/thicknessMm", true), "invalid type: boolean `true`, expected f64"},
    {"x a text", set("/board/outlineLoops/0/0/x", "5"), "invalid type: string \"5\", expected f64"},
    {"x text with a line break", set("/board/outlineLoops/0/0/x", "5\n6"), "invalid type: string \"5\\n6\", expected f64"},
    {"id with .0", set_text("/board/outlineLoops/0/0/id", "3.0"), "invalid type: floating point `3.0`, expected i64"},
    {"id with a fraction", set_text("/board/outlineLoops/0/0/id", "3.5"), "invalid type: floating point `3.5`, expected i64"},
    {"id with an exponent", set_text("/board/outlineLoops/0/0/id", "3e0"), "invalid type: floating point `3.0`, expected i64"},
    {"id a text", set("/board/outlineLoops/0/0/id", "3"), "invalid type: string \"3\", expected i64"},
    {"id null", set("/board/outlineLoops/0/0/id", nullptr), "invalid type: null, expected i64"},
    {"id above the signed range", set_text("/board/outlineLoops/0/0/id", "9223372036854775808"),
     "invalid value: integer `9223372036854775808`, expected i64"},
    {"large-arc flag a text", set("/board/outlineLoops/0/1/largeArc", "true"),
     "invalid type: string \"true\", expected a boolean"},
    {"point not a map", set("/board/outlineLoops/0/0", 2), "invalid type: integer `2`, expected struct BoardOutlinePoint"},
    {"footprint point null", set("/parts/P/geometry/0/0", nullptr), "invalid type: null, expected struct GeoPoint"},
    {"height a text", set("/parts/P/heightMm", "1.2"), "invalid type: string \"1.2\", expected f64"},
    {"part entry null", set("/parts/P", nullptr), "invalid type: null, expected struct PartDefinition"},
    {"instance entry null", set("/instances/U1", nullptr), "invalid type: null, expected struct ComponentInstance"},
    {"side a number", set("/instances/U1/side", 1), "invalid type: integer `1`, expected a string"},
    {"rotation null", set("/instances/U1/rotation", nullptr), "invalid type: null, expected f64"},
    {"hole diameter null", set("/board/drilledHoles/0/dia", nullptr), "invalid type: null, expected f64"},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Empty because the cases need no shared set-up; it gives TEST_P its parameter type and the suite
// its name.
class PayloadErrorTable : public ::testing::TestWithParam<Case> {};

TEST_P(PayloadErrorTable, ReadsOrReportsTheFirstProblem) {
    const Case& c = GetParam();
    Json payload = base_payload();
    // The edit works on this test's own copy, before any reading.
    c.edit(payload);
    Result<ProjectPayload> r = deserialize_project_payload(payload);
    if (c.error == nullptr) {
        // The streamed message is evaluated only when the check fails, so error() is not called on
        // a result that holds a payload.
        EXPECT_TRUE(r.ok()) << r.error().message;
    } else {
        // Ends the test when the reading succeeded, because the next lines ask for the error.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.error);
        // Matters for the row whose text holds a line break: it has to show as a backslash and an
        // n inside the message.
        EXPECT_EQ(r.error().message.find('\n'), std::string::npos);
    }
}

// GoogleTest accepts letters, digits and underscores in a parameter name, so "id with .0" becomes
// "id_with__0". Names must also be unique within the suite: two rows that differ in punctuation
// alone would clash. The cast matters because isalnum is undefined for a negative char.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// ValuesIn copies the table's rows, and case_name labels each test by its row instead of by
// number.
INSTANTIATE_TEST_SUITE_P(Payload, PayloadErrorTable, ::testing::ValuesIn(kCases), case_name);

TEST(ProjectPayload, ReadsTheFieldsTheExportUses) {
    Result<ProjectPayload> r = deserialize_project_payload(base_payload());
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ProjectPayload& p = r.value();

    ASSERT_EQ(p.board.outline_loops.size(), 1u);
    const BoardOutlinePoint& end = p.board.outline_loops[0][1];
    EXPECT_EQ(end.x, 10.0);
    EXPECT_EQ(end.id, 0);
    // Comparing the optional directly with a number also fails when it is absent. The first point
    // has no angle key and must stay absent, not become 0.
    EXPECT_EQ(end.angle, -45.5);
    EXPECT_FALSE(p.board.outline_loops[0][0].angle.has_value());
    ASSERT_EQ(p.board.drilled_holes.size(), 1u);
    EXPECT_EQ(p.board.drilled_holes[0].dia, 0.5);
    EXPECT_EQ(p.board.thickness_mm, 1.6);

    const PartDefinition& part = p.parts.at("P");
    EXPECT_EQ(part.length_mm, 1.0);
    EXPECT_EQ(part.width_mm, 2.5);
    // Checked before the dereference below, which needs the geometry to be present.
    ASSERT_TRUE(part.geometry.has_value());
    const GeoPoint& arc = (*part.geometry)[0][1];
    EXPECT_EQ(arc.arc_center_x, 0.5);
    EXPECT_EQ(arc.large_arc, true);

    // at() throws when the key is missing, so a lost instance fails the test instead of adding an
    // empty entry.
    const ComponentInstance& u1 = p.instances.at("U1");
    EXPECT_EQ(u1.part_id, "P");
    EXPECT_EQ(u1.rotation, 90.0);
    EXPECT_EQ(u1.side, "TOP");
    ASSERT_TRUE(p.metadata.has_value());
    EXPECT_EQ(p.metadata->source_file_name, "b.emn");
}

// A component's own height is optional and never a reason to refuse the board: whatever the
// export cannot use leaves the part's height in force.
TEST(ProjectPayload, KeepsAComponentsOwnHeightWhenItIsUsable) {
    struct Row {
        const char* name;
        Json height;  // discarded: the key is absent
        std::optional<double> expected;
    };
    // Unusable heights of three sorts share one outcome: wrong kinds, null, and numbers that are
    // not above zero. The integer row shows that 3 is taken as 3.0.
    const Row rows[] = {
        {"absent", Json::value_t::discarded, std::nullopt},
        {"0.6", 0.6, 0.6},
        {"2.65", 2.65, 2.65},
        {"an integer", 3, 3.0},
        {"null", nullptr, std::nullopt},
        {"zero", 0, std::nullopt},
        {"negative", -1.5, std::nullopt},
        {"a text", "2.65", std::nullopt},
        {"a boolean", true, std::nullopt},
        {"a list", Json::array({1}), std::nullopt},
    };
    for (const Row& row : rows) {
        Json j = base_payload();
        // The base record gives U1 no height of its own, so skipping the assignment is what makes
        // the key absent.
        if (!row.height.is_discarded()) j["instances"]["U1"]["heightMm"] = row.height;
        auto r = deserialize_project_payload(j);
        ASSERT_TRUE(r.ok()) << row.name << ": " << r.error().message;
        EXPECT_EQ(r.value().instances.at("U1").height_mm, row.expected) << row.name;
        // The part's own 3 must survive in each row: the reader keeps both heights apart and does
        // not copy one over the other.
        EXPECT_EQ(r.value().parts.at("P").height_mm, 3.0) << row.name;
    }
}

TEST(ProjectPayload, TakesAliasesKeysAndAbsenceAsTheyCome) {
    Json j = base_payload();
    // The usual key has to go before the alias is added, as both together would be a duplicate.
    j["board"].erase("drilledHoles");
    j["board"]["holes"] = Json::parse(R"([{"x": 2, "y": 3, "dia": 1}])");
    // The first instance is stored under "R 7" although its refDes says "OTHER", and it gives its
    // part under the alias. The second keeps the blanks around its side, since trimming belongs to
    // the side rule and not to the reading.
    j["instances"] = Json::parse(R"({
      "R 7": {"refDes": "OTHER", "partNumber": "", "x": 5, "y": -1, "rotation": 0, "side": "Top"},
      "": {"partId": "P", "x": 0, "y": 0, "rotation": 0, "side": " bottom "}
    })");
    j["parts"] = Json::parse(R"({"": {}, "P": {"heightMm": null}})");
    // An empty object is present metadata without fields, unlike the erased key tested further
    // down.
    j["metadata"] = Json::object();

    Result<ProjectPayload> r = deserialize_project_payload(j);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ProjectPayload& p = r.value();
    ASSERT_EQ(p.board.drilled_holes.size(), 1u);
    EXPECT_EQ(p.board.drilled_holes[0].x, 2.0);
    const ComponentInstance& r7 = p.instances.at("R 7");
    EXPECT_EQ(r7.part_id, "");
    EXPECT_EQ(r7.x, 5.0);
    EXPECT_EQ(r7.side, "Top");
    EXPECT_EQ(p.instances.at("").side, " bottom ");
    EXPECT_FALSE(p.parts.at("").length_mm || p.parts.at("").geometry);
    EXPECT_FALSE(p.parts.at("P").height_mm.has_value());
    ASSERT_TRUE(p.metadata.has_value());
    EXPECT_FALSE(p.metadata->source_file_name.has_value());

    // Removes the metadata and the remaining hole key, so the second reading shows absence itself:
    // no metadata at all and an empty hole list, neither of them an error.
    j.erase("metadata");
    j["board"].erase("holes");
    Result<ProjectPayload> bare = deserialize_project_payload(j);
    ASSERT_TRUE(bare.ok()) << bare.error().message;
    EXPECT_FALSE(bare->metadata.has_value());
    EXPECT_TRUE(bare->board.drilled_holes.empty());
}

// Follows the format from the JSON to the placement rule. " ODB " is matched after trimming and
// lowering, so it leaves the IDF conventions.
TEST(ProjectPayload, KeepsTheSourceFormatForPlacement) {
    Json j = base_payload();
    j["metadata"]["sourceFormat"] = " ODB ";
    Result<ProjectPayload> r = deserialize_project_payload(j);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_FALSE(uses_idf_footprint_placement(r->metadata->source_format));
    j["metadata"]["sourceFormat"] = 3;
    // The temporary result lives until the end of this statement, long enough to read through it.
    // A number as format leaves the field absent while the metadata itself stays present.
    EXPECT_FALSE(deserialize_project_payload(j)->metadata->source_format.has_value());
    EXPECT_TRUE(uses_idf_footprint_placement(std::nullopt));
    EXPECT_TRUE(uses_idf_footprint_placement(std::string("idf")));
    // Only the whole word "odb" switches the convention; a longer name that begins with it does
    // not.
    EXPECT_TRUE(uses_idf_footprint_placement(std::string("odb++")));
}

TEST(ProjectPayload, CountsOnlyBottomAndBotAsTheBottomSide) {
    // The last four rows fix which characters count as surrounding blanks: no-break space,
    // ideographic space and the byte order mark are trimmed, as JavaScript's trim() does, but
    // U+0085 is not. With that character left in place the word is no longer "bottom", so the side
    // is top.
    const struct {
        const char* side;
        bool top;
    } rows[] = {
        {"TOP", true}, {"top", true}, {"", true}, {"B", true}, {"BOTTOMS", true}, {"Top", true},
        {"BOTTOM", false}, {"bottom", false}, {" Bot ", false}, {"\tbOtToM\n", false},
        {"\u00A0BOTTOM", false}, {"BOT\u3000", false}, {"\uFEFFbottom", false}, {"\u0085BOTTOM", true},
    };
    // The quotes around the printed side make its blanks visible when a row fails.
    for (const auto& row : rows) EXPECT_EQ(is_top_board_side(row.side), row.top) << '"' << row.side << '"';
}

}  // namespace
}  // namespace tobrisk
