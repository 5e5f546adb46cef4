/*
 * These tests save, update, delete and search materials in a real library database. The fixture
 * opens that database in a temporary folder before each test, and the tests reach it through the
 * store's functions, using direct SQL only to set up or check a stored value. The expected ids,
 * names and counts rest on the ten reference materials an opened library already holds, among them
 * Copper and FR-4, so a change to those rows changes the expectations here.
 */
#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/library_store.h"

namespace tobrisk {
namespace {

using testing::TempFolder;

// A directional conductivity left out stays absent in the input, so the store has to fill it. The
// last three properties are fixed because no test here reads them back.
MaterialInput material(std::string name, double k, std::optional<double> kh = {}, std::optional<double> kv = {}) {
    return {.name = std::move(name), .thermal_conductivity = k, .thermal_conductivity_horizontal = kh,
            .thermal_conductivity_vertical = kv, .density = 1000, .specific_heat = 500, .emissivity = 0.5};
}

class MaterialStore : public ::testing::Test {
protected:
    void SetUp() override { db = testing::open_library(state); }

    // Joins the names in the order the query gave them, so one comparison checks both content and
    // order. A failed query becomes a text that no expected list equals.
    std::string names(const std::string& q) {
        auto r = query_materials(db, q);
        if (!r) return "error: " + r.error().message;
        std::string out;
        for (const MaterialRecord& m : *r) out += (out.empty() ? "" : ",") + m.fields.name;
        return out;
    }

    TempFolder tmp;
    // Must stay below the folder: members are initialised in the order they are declared, and this
    // one takes its path from the folder.
    DbState state{tmp.file("tobrisk.db")};
    sqlite3* db = nullptr;
};

TEST_F(MaterialStore, SavingFillsMissingDirectionalConductivitiesFromTheIsotropicValue) {
    struct Case {
        MaterialInput input;
        double k, kh, kv;
    };
    // In "Via 38" only the horizontal value is given as 38, so the vertical one comes from the
    // isotropic 10 and not from its neighbour. The last case gives all three and nothing is filled
    // in.
    const Case cases[] = {
        {material("Gap pad 12", 12), 12, 12, 12},
        {material("Via 38", 10, 38.0), 10, 38, 10},
        {material("Board 0.3", 0.3, {}, 0.25), 0.3, 0.3, 0.25},
        {material(" Leading", 1, 2.0, 3.0), 1, 2, 3},
    };
    for (const Case& c : cases) {
        auto r = upsert_material(db, c.input);
        ASSERT_TRUE(r) << r.error().message;
        // The name comes back as typed: " Leading" keeps its blank.
        EXPECT_EQ(r->fields.name, c.input.name);
        EXPECT_EQ(r->fields.thermal_conductivity, c.k);
        EXPECT_EQ(r->fields.thermal_conductivity_horizontal, c.kh);
        EXPECT_EQ(r->fields.thermal_conductivity_vertical, c.kv);
        EXPECT_GT(r->id, 10) << "a new row after the reference materials";
    }
}

TEST_F(MaterialStore, SavingFailsWithTheFixedAndTheDatabaseTexts) {
    auto copper = query_materials(db, "Copper");
    ASSERT_TRUE(copper);
    const int64_t fr4_id = 3;
    MaterialInput rename_fr4 = material("Copper", 1);
    rename_fr4.id = fr4_id;
    MaterialInput missing = material("Ghost", 1);
    missing.id = 999;
    // The name belongs to row 3, but the id decides which row is updated. With no row 999 the
    // answer is "no rows" and not the UNIQUE failure.
    MaterialInput missing_with_existing_name = material("FR-4", 1);
    missing_with_existing_name.id = 999;

    // The second blank name is a no-break space and a tab, so the check for an empty name has to
    // know more than ASCII blanks.
    const std::pair<MaterialInput, const char*> cases[] = {
        {material("   ", 1), "Material name cannot be empty"},
        {material("\u00a0\t", 1), "Material name cannot be empty"},
        {material("Copper", 1), "UNIQUE constraint failed: materials.name"},
        {rename_fr4, "UNIQUE constraint failed: materials.name"},
        {missing, "Query returned no rows"},
        {missing_with_existing_name, "Query returned no rows"},
    };
    for (const auto& [input, error] : cases) {
        auto r = upsert_material(db, input);
        ASSERT_FALSE(r) << input.name;
        EXPECT_EQ(r.error().message, error) << input.name;
    }
    // The refused rename carried a conductivity of 1, so 0.3 shows that neither column of row 3
    // was touched.
    EXPECT_EQ(testing::query_text(db, "SELECT name || ' ' || thermal_conductivity FROM materials WHERE id = 3"),
              "FR-4 0.3") << "nothing was written";
    EXPECT_EQ(testing::query_text(db, "SELECT COUNT(*) FROM materials"), "10");
}

TEST_F(MaterialStore, UpdateByIdKeepsCreationTimeAndDeleteSucceedsForAnyId) {
    // An old, fixed time can't be mistaken for the time of the update that follows.
    testing::run_sql(db, "UPDATE materials SET created_at = '2020-01-01 00:00:00' WHERE id = 1");
    MaterialInput edit = material("Copper (rolled)", 390);
    edit.id = 1;
    edit.notes = "rolled sheet";
    auto r = upsert_material(db, edit);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(r->created_at, "2020-01-01 00:00:00");
    EXPECT_EQ(r->fields.notes, "rolled sheet");

    EXPECT_TRUE(delete_material(db, 8));
    EXPECT_TRUE(delete_material(db, 12345));
    EXPECT_EQ(names("TIM"), "TIM-3") << "TIM-6 gone until the next open";
}

TEST_F(MaterialStore, SearchMatchesNameOrNotesInByteOrder) {
    // Written in lower case on purpose: "a" is a higher byte than any capital, so this name sorts
    // last although the match itself ignores case.
    ASSERT_TRUE(upsert_material(db, material("aluminium foil", 200)));
    // No expected name contains "substrate" or "W_mK", so those rows are found through their
    // notes.
    const std::pair<const char*, const char*> cases[] = {
        {"substrate", "Ceramic (Alumina),FR-4"},
        {"alu", "Aluminum 6061,Ceramic (Alumina),aluminium foil"},
        {"W_mK", "TIM-3,TIM-6,Via-3810"},
        {"zzz", ""},
    };
    for (const auto& [q, expected] : cases) EXPECT_EQ(names(q), expected) << q;
    // The ten reference materials and the one added above.
    EXPECT_EQ(query_materials(db, "")->size(), 11u);
}

}  // namespace
}  // namespace tobrisk
