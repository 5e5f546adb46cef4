/*
 * Pins down the exact error texts and the exact reply JSON of the record functions, without a
 * database. The two reading tests run tables of inputs through the part and material readers, then
 * look at single values of one successful read. The last test compares whole dumped strings, so a
 * changed key order fails as surely as a changed value.
 */
#include "db/library_records.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

using nlohmann::json;

// With a null error the input must read; otherwise the message must equal the text in full.
struct ReadCase {
    const char* input;
    const char* error;  // nullptr: reads
};

TEST(LibraryRecords, PartInputReadingAcceptsObjectsAndArraysAndNamesTheFirstProblem) {
    // The second valid input carries id and createdAt, which the part table does not list; they
    // are skipped. The array cases sit on both sides of the table's 14 fields, with 2 and 15
    // elements.
    const ReadCase cases[] = {
        // valid
        {R"({"partNumber":"R1"})", nullptr},
        {R"({"partNumber":" R1 ","power":2,"id":7,"createdAt":"x","vendorCode":null})", nullptr},
        {R"(["R1",null,null,1.5,null,null,null,null,null,null,null,null,null,null])", nullptr},
        // should fail
        {R"({"power":1})", "missing field `partNumber`"},
        {R"({"partNumber":null})", "invalid type: null, expected a string"},
        {R"({"partNumber":"R1","power":"2"})", "invalid type: string \"2\", expected f64"},
        {R"({"partNumber":"R1","vendorCode":5})", "invalid type: integer `5`, expected a string"},
        {R"(["R1",null])", "invalid length 2, expected struct PartRecordInput with 14 elements"},
        {R"(["R1",null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
         "invalid length 15, expected fewer elements in array"},
        {R"("R1")", "invalid type: string \"R1\", expected struct PartRecordInput"},
    };
    for (const ReadCase& c : cases) {
        auto r = read_part_input(json::parse(c.input));
        if (c.error) {
            // Has to be an ASSERT: the next line asks for the error, which exists only when the
            // read failed.
            ASSERT_FALSE(r) << c.input;
            EXPECT_EQ(r.error().message, c.error) << c.input;
        } else {
            EXPECT_TRUE(r) << c.input << ": " << (r ? "" : r.error().message);
        }
    }
    // Reading does not normalise: the blanks around the number survive, and an empty description
    // stays distinct from an absent one.
    auto blanks = read_part_input(json::parse(R"({"partNumber":" R1 ","power":2,"description":""})"));
    ASSERT_TRUE(blanks);
    EXPECT_EQ(blanks->part_number, " R1 ");
    EXPECT_EQ(blanks->power, 2.0);
    EXPECT_EQ(blanks->description, std::string()) << "an empty text stays a text";
    EXPECT_FALSE(blanks->vendor_code);
}

TEST(LibraryRecords, MaterialInputReadingChecksRequiredNumbersAndTheId) {
    // Holds the five required members without braces, so a case can append an id or another key
    // before closing the object.
    const std::string base = R"("name":"X","thermalConductivity":1,"density":2,"specificHeat":3,"emissivity":0.5)";
    // The large id is one past the biggest signed 64-bit value. A required number sent as null
    // gives a type error, not "missing field", because its key is present. Where several fields
    // are missing, the expected text names the first in table order, such as name before density.
    const std::pair<std::string, const char*> cases[] = {
        {"{" + base + "}", nullptr},
        {"{" + base + R"(,"id":3,"thermalConductivityHorizontal":null})", nullptr},
        {R"([null,"X",1,null,null,2,3,0.5])", "invalid length 8, expected struct MaterialInput with 9 elements"},
        {R"([null,"X",1,null,null,2,3,0.5,null])", nullptr},
        {"{" + base + R"(,"id":3.5})", "invalid type: floating point `3.5`, expected i64"},
        {"{" + base + R"(,"id":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"name":"X","thermalConductivity":null,"density":2,"specificHeat":3,"emissivity":0.5})",
         "invalid type: null, expected f64"},
        {R"({"thermalConductivity":1})", "missing field `name`"},
        {R"({"name":"X","specificHeat":3})", "missing field `thermalConductivity`"},
        {R"({"name":"X","thermalConductivity":1,"density":2,"specificHeat":3})", "missing field `emissivity`"},
    };
    for (const auto& [input, error] : cases) {
        auto r = read_material_input(json::parse(input));
        if (error) {
            ASSERT_FALSE(r) << input;
            EXPECT_EQ(r.error().message, error) << input;
        } else {
            EXPECT_TRUE(r) << input << ": " << (r ? "" : r.error().message);
        }
    }
    auto with_id = read_material_input(json::parse("{" + base + R"(,"id":3})"));
    ASSERT_TRUE(with_id);
    EXPECT_EQ(with_id->id, 3);
}

TEST(LibraryRecords, RepliesCarryEveryKeyInOrderWithNullForNone) {
    // Only the number and the power are set; the other fields must still appear, as null. The
    // power prints as 2.0 because it is held as a double.
    PartRecord part{.id = 4, .fields = {.part_number = "U1", .power = 2.0}, .created_at = "a", .updated_at = "b"};
    EXPECT_EQ(part_to_json(part).dump(),
              R"({"id":4,"partNumber":"U1","vendorCode":null,"description":null,"power":2.0,"rja":null,)"
              R"("rjb":null,"rjc":null,"tjLimit":null,"tcLimit":null,"packageType":null,"footprint":null,)"
              R"("height":null,"thermalModelPath":null,"materialName":null,"createdAt":"a","updatedAt":"b"})");
    // The time stamps are plain strings, so when unset they come out as empty text rather than
    // null. The fields' own id has no effect on the reply.
    MaterialRecord m{.id = 1,
                     .fields = {.name = "Cu", .thermal_conductivity = 385, .density = 1, .specific_heat = 2,
                                .emissivity = 0.2, .notes = "n"}};
    EXPECT_EQ(material_to_json(m).dump(),
              R"({"id":1,"name":"Cu","thermalConductivity":385.0,"thermalConductivityHorizontal":null,)"
              R"("thermalConductivityVertical":null,"density":1.0,"specificHeat":2.0,"emissivity":0.2,)"
              R"("notes":"n","createdAt":"","updatedAt":""})");
    // The two counts left out of the initialiser default to 0 and are still written.
    EXPECT_EQ(import_result_to_json({0, "Imported 0 parts"}).dump(),
              R"({"imported":0,"message":"Imported 0 parts","added":0,"replaced":0})");
    EXPECT_EQ(import_result_to_json({3, "Imported 3 parts", 1, 2}).dump(),
              R"({"imported":3,"message":"Imported 3 parts","added":1,"replaced":2})");
}

}  // namespace
}  // namespace tobrisk
