// The nine library commands: read the arguments, open the library, run one store operation
// under the connection lock, answer its result.
#include "common/command_table.h"

#include "db/connection.h"
#include "db/db.h"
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

CommandReply db_import_rows(const CommandArgs& args, CommandContext& ctx) {
    const std::vector<PartRecordInput> rows = read_rows_arg(args, "rows");
    return reply_from(with_connection(ctx.db, [&](sqlite3* db) { return import_part_rows(db, rows); }),
                      import_result_to_json);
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
        {"db_get_materials", db_get_materials},
        {"db_upsert_material", db_upsert_material},
        {"db_delete_material", db_delete_material},
    };
}

}  // namespace tobrisk
