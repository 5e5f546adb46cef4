// The library commands: read the arguments, open the library, run one store operation
// under the connection lock, answer its result.
#include "common/command_table.h"

#include <cstdio>
#include <optional>

#include "db/connection.h"
#include "db/db.h"
#include "db/import_record.h"
#include "db/library_store.h"

namespace tobrisk {
namespace {

// Opens the library when needed and runs `op` on the connection while its lock is held.
template <class Op>
auto with_connection(DbState& db, Op op) -> decltype(op(static_cast<sqlite3*>(nullptr))) {
    if (auto s = ensure_open(db); !s) return s.error();
    auto lease = lock_connection(db);
    if (!lease) return lease.error();
    return op(lease->get());
}

OrderedJson parts_json(const std::vector<PartRecord>& parts) {
    OrderedJson out = OrderedJson::array();
    for (const PartRecord& p : parts) out.push_back(part_to_json(p));
    return out;
}

OrderedJson materials_json(const std::vector<MaterialRecord>& materials) {
    OrderedJson out = OrderedJson::array();
    for (const MaterialRecord& m : materials) out.push_back(material_to_json(m));
    return out;
}

// Records arrive as objects or positional arrays, so they are read from the raw value.
template <class T, class Reader>
T read_record_arg(const CommandArgs& args, std::string_view key, Reader read) {
    auto r = read(args.any(key));
    if (!r) args.reject(key, r.error().message);
    return std::move(r).value();
}

std::vector<PartRecordInput> read_rows_arg(const CommandArgs& args, std::string_view key) {
    const Json& v = args.any(key);
    if (!v.is_array()) args.reject(key, CommandArgs::type_mismatch(v, "a sequence"));
    std::vector<PartRecordInput> rows;
    rows.reserve(v.size());
    for (const Json& item : v) {
        auto r = read_part_input(item);
        if (!r) args.reject(key, r.error().message);
        rows.push_back(std::move(r).value());
    }
    return rows;
}

CommandReply db_get_parts(const CommandArgs& args, CommandContext& ctx) {
    const std::string q = args.text_or_null("q").value_or(std::string());
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return query_parts(db, q); }), parts_json);
}

CommandReply db_upsert_part(const CommandArgs& args, CommandContext& ctx) {
    auto part = read_record_arg<PartRecordInput>(args, "part", read_part_input);
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return upsert_part(db, part); }), part_to_json);
}

CommandReply db_delete_part(const CommandArgs& args, CommandContext& ctx) {
    const std::string number = args.text("partNumber");
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return delete_part(db, number); }));
}

CommandReply db_batch_get_parts(const CommandArgs& args, CommandContext& ctx) {
    const std::vector<std::string> numbers = args.text_list("partNumbers");
    // An empty list never opens the library, so it answers even when the file is unreachable.
    if (numbers.empty()) return CommandReply::success(OrderedJson::array());
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return get_parts_by_numbers(db, numbers); }),
                      parts_json);
}

CommandReply db_match_parts(const CommandArgs& args, CommandContext& ctx) {
    const std::vector<std::string> keys = args.text_list("keys");
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return get_parts_for_match(db, keys); }),
                      [](const PartMatchAnswer& a) {
                          return OrderedJson{{"libraryCount", a.library_count}, {"parts", parts_json(a.parts)}};
                      });
}

// A workbook import names its file and where this batch stands among its rows: the batch's
// outcome is recorded here, after the commit and whether or not the page is still there to hear
// it, so a page started later can say how far an import that was cut short came.
// The rows are the workbook's: the page merges rows that name one part, so a batch may stand
// for more rows than it holds.
struct ImportBatch {
    std::string file;
    int64_t rows_before = 0;  // rows of the workbook done before this batch
    int64_t rows_after = 0;   // and once it is stored
    int64_t rows_total = 0;
};

std::optional<ImportBatch> read_import_batch(const CommandArgs& args) {
    std::optional<std::string> file = args.text_or_null("importFile");
    if (!file) return std::nullopt;
    ImportBatch batch{std::move(*file), args.integer("rowsBefore"), args.integer("rowsAfter"), args.integer("rowsTotal")};
    if (batch.rows_before < 0 || batch.rows_after < batch.rows_before || batch.rows_total < batch.rows_after) {
        args.reject("rowsBefore", "the batch does not lie within the import's rows");
    }
    return batch;
}

void note_record_failure(const Status& s) {
    // The import itself goes on: only the notice after a cut-short import would be missing.
    if (!s) std::fprintf(stderr, "library import record: %s\n", s.error().message.c_str());
}

CommandReply db_import_rows(const CommandArgs& args, CommandContext& ctx) {
    const std::vector<PartRecordInput> rows = read_rows_arg(args, "rows");
    const std::optional<ImportBatch> batch = read_import_batch(args);
    if (batch && batch->rows_before == 0) {
        note_record_failure(record_import_progress(ctx.platform, {batch->file, 0, batch->rows_total}));
    }
    auto result = with_connection(ctx.db, [&](sqlite3* db) { return import_part_rows(db, rows); });
    if (batch && result) {
        note_record_failure(record_import_progress(ctx.platform, {batch->file, batch->rows_after, batch->rows_total}));
    } else if (batch) {
        note_record_failure(clear_import_record(ctx.platform));  // the page says why it ended
    }
    return reply_from(result, import_result_to_json);
}

CommandReply db_take_cut_short_import(const CommandArgs&, CommandContext& ctx) {
    return reply_from(take_cut_short_import(ctx.platform), [](const std::optional<ImportProgress>& p) {
        if (!p) return OrderedJson(nullptr);
        return OrderedJson{{"file", p->file}, {"done", p->done}, {"total", p->total}};
    });
}

CommandReply db_get_materials(const CommandArgs& args, CommandContext& ctx) {
    const std::string q = args.text_or_null("q").value_or(std::string());
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return query_materials(db, q); }),
                      materials_json);
}

CommandReply db_upsert_material(const CommandArgs& args, CommandContext& ctx) {
    auto material = read_record_arg<MaterialInput>(args, "material", read_material_input);
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return upsert_material(db, material); }),
                      material_to_json);
}

CommandReply db_delete_material(const CommandArgs& args, CommandContext& ctx) {
    const int64_t id = args.integer("id");
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return delete_material(db, id); }));
}

}  // namespace

std::vector<CommandRow> db_command_rows() {
    return {
        {"db_get_parts", db_get_parts},
        {"db_upsert_part", db_upsert_part},
        {"db_delete_part", db_delete_part},
        {"db_batch_get_parts", db_batch_get_parts},
        {"db_match_parts", db_match_parts},
        {"db_import_rows", db_import_rows},
        {"db_take_cut_short_import", db_take_cut_short_import},
        {"db_get_materials", db_get_materials},
        {"db_upsert_material", db_upsert_material},
        {"db_delete_material", db_delete_material},
    };
}

}  // namespace tobrisk
