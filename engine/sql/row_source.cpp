// The FROM side of the executor: each table read by its access path (a scan, or an index walked
// for an equality, a range, a Like prefix or the ORDER BY), derived tables, nested-loop inner and
// left joins (a hash join's outer rows in batches when its inner table outgrows the hash), and the
// filters placed on each item.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/sql/executor.h"
#include "engine/sql/expr/operators.h"
#include "engine/sql/index_cursor.h"
#include "engine/sql/join_batch.h"
#include "engine/sql/join_hash.h"
#include "engine/sql/raw_filter.h"
#include "engine/storage/data_page.h"
#include "engine/storage/index_lookup.h"
#include "engine/storage/index_tree.h"
#include "engine/storage/row_decoder.h"
#include "engine/storage/table_scan.h"
#include "engine/storage/text_sort.h"
#include "engine/storage/usage_map.h"
#include "engine/value/engine_error.h"
#include "engine/value/value_from_text.h"

namespace tabrook::sql {
namespace {

struct StopRun {};

// A borrowed callable run for each row: the nested loops hand these down without allocating.
class Next {
  public:
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, Next>)
        Next(F&& f)  // NOLINT: implicit, as a lambda is passed
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o) { (*static_cast<std::remove_reference_t<F>*>(o))(); }) {}
    void operator()() const { call_(object_); }

  private:
    void* object_;
    void (*call_)(void*);
};

bool passes(const std::vector<ExprPtr>& filters, const Env& env, QueryContext& ctx) {
    for (const ExprPtr& f : filters)
        if (!evaluateCondition(*f, env, ctx)) return false;
    return true;
}

// `v` in the key column's type, or nothing when it does not convert exactly.
std::optional<Value> keyValue(const Value& v, const ColumnDefinition& column) {
    if (v.isNull()) return Value();
    try {
        Value converted = convertValue(v, column.type, column.name);
        if (compareForSort(converted, v) != 0) return std::nullopt;
        if (column.type == DataType::Text && v.kind() != Value::Kind::Text) return std::nullopt;
        return converted;
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

struct PairHash {
    size_t operator()(RowId id) const { return std::hash<uint32_t>()(id.pointer()); }
};

// The key range an index path reads, in key order.
struct IndexBounds {
    std::optional<KeyBound> low, high;
    bool empty = false;  // nothing can match (= Null)
    bool equal = false;  // high is low (an equality), not copied
};

// The bounds of an equality, range or Like-prefix path; nothing when the values do not convert
// to the key's type exactly (then: scan).
std::optional<IndexBounds> indexBounds(const AccessPath& a, const TableDefinition& def,
                                       const Env& env, QueryContext& ctx) {
    const RealIndexDefinition& real = def.realIndexes.at(a.realIndex);
    const CodePage& codePage = ctx.jet.codePage();
    auto column = [&](size_t i) -> const ColumnDefinition& {
        return *def.columnByNumber(real.columns[i].columnNumber);
    };
    IndexBounds bounds;
    if (a.kind == AccessPath::Kind::IndexEqual) {
        std::vector<Value> values;
        for (size_t i = 0; i < a.equalKeys.size(); ++i) {
            auto v = keyValue(evaluate(*a.equalKeys[i], env, ctx), column(i));
            if (!v) return std::nullopt;
            if (v->isNull()) {  // = Null is never true
                bounds.empty = true;
                return bounds;
            }
            values.push_back(std::move(*v));
        }
        bounds.low = KeyBound{encodeKeyPrefix(def, real, values, codePage), true};
        bounds.equal = true;
        return bounds;
    }
    if (!a.likePrefix.empty()) {
        std::string encoded;
        try {
            encoded = codePage.encode(a.likePrefix);
        } catch (const EngineError&) {
            return std::nullopt;
        }
        IndexKey prefix{0x7F};
        for (char ch : encoded) {
            const TextSortWeight& w = kGeneralTextSort[static_cast<uint8_t>(ch)];
            prefix.push_back(w.primary[0]);
            if (w.primary[1]) prefix.push_back(w.primary[1]);
        }
        bounds.low = KeyBound{prefix, true};
        bounds.high = KeyBound{prefix, true};
    }
    auto bound = [&](const ExprPtr& e, bool inclusive, std::optional<KeyBound>& out) -> bool {
        if (!e) return true;
        auto v = keyValue(evaluate(*e, env, ctx), column(0));
        if (!v) return false;
        if (v->isNull()) return false;
        out = KeyBound{encodeKeyPrefix(def, real, {*v}, codePage), inclusive};
        return true;
    };
    if (!bound(a.low, a.lowInclusive, bounds.low) || !bound(a.high, a.highInclusive, bounds.high))
        return std::nullopt;
    return bounds;
}

// Whether an index walk in ORDER BY order can stream its entries: read forwards, and no rows
// missing from the index that would have to come first.
bool streamsInOrder(const AccessPath& a, const TableDefinition& def) {
    return !a.descending && !(def.realIndexes.at(a.realIndex).flags & indexflag::IgnoreNulls);
}

// The rows of an ORDER BY walk that cannot stream, in its order.
std::vector<RowId> orderedRows(const AccessPath& a, const TableDefinition& def, QueryContext& ctx) {
    Pager& pager = ctx.jet.pager();
    const RealIndexDefinition& real = def.realIndexes.at(a.realIndex);
    const auto entries = walkIndex(pager, real.rootPage, {def.name, -1});
    std::vector<RowId> rows;
    if (real.flags & indexflag::IgnoreNulls) {  // rows without an entry sort first, as Nulls do
        std::unordered_set<RowId, PairHash> indexed;
        for (const IndexEntry& entry : entries) indexed.insert(entry.row());
        for (RowId id : listTableRows(pager, def))
            if (!indexed.count(id)) rows.push_back(id);
    }
    for (const IndexEntry& entry : entries) rows.push_back(entry.row());
    if (a.descending) std::reverse(rows.begin(), rows.end());
    return rows;
}

// The columns of source `s` a hash on `keyColumn` holds: those the query reads, and the key.
// Returns the key's place among them.
size_t hashedColumns(const Source& s, int keyColumn, std::vector<size_t>& used) {
    used.clear();
    for (size_t i = 0; i < s.used.size(); ++i)
        if (s.used[i] || int(i) == keyColumn) used.push_back(i);
    return size_t(std::find(used.begin(), used.end(), size_t(keyColumn)) - used.begin());
}

// Whether a hash on column `column` of `s` keys text (Text or Memo) rather than numbers.
bool textKeyed(const Source& s, int column) {
    const DataType type = s.columns[size_t(column)].type;
    return type == DataType::Text || type == DataType::Memo;
}

// Every row of `def` in scan order, as the values of the source columns `used`, to `visit`.
void readHashedRows(const Source& s, const TableDefinition& def, Pager& pager, RowDecoder& decoder,
                    const std::vector<size_t>& used,
                    const std::function<void(RowId, Row&&)>& visit) {
    forEachTableRow(pager, def, [&](RowId id, std::span<const uint8_t> bytes, uint32_t page) {
        decoder.load(bytes, page);
        Row values;
        values.reserve(used.size());
        for (size_t i : used) values.push_back(decoder.value(s.columns[i].baseColumn));
        visit(id, std::move(values));
    });
}

class Runner {
  public:
    Runner(const QueryPlan& plan, QueryContext& ctx, Env& env,
           const std::function<bool(Env&)>& sink)
        : plan_(plan), ctx_(ctx), env_(env), sink_(sink) {}

    void run() {
        itemBatches_.resize(plan_.from.size());
        try {
            items(0);
            // A batch joins its rows into the next items, which may fill a later item's batch.
            for (size_t k = 0; k < itemBatches_.size(); ++k)
                if (itemBatches_[k] && !itemBatches_[k]->empty()) joinItemBatch(k);
        } catch (const StopRun&) {
        }
    }

  private:
    // What reading one table source needs, kept across the probes of a join.
    struct TableReader {
        TableReader(const TableDefinition& def, const CodePage& codePage, Pager& pager)
            : decoder(def, codePage, pager) {}
        RowDecoder decoder;
        PageRef holder;
        std::vector<size_t> used;
        std::unique_ptr<IndexCursor> cursor;
        uint32_t cursorRoot = 0;
        // A scan decodes the fields of each filter just before testing it, the rest only for
        // rows that pass (when no filter holds a sub-query, whose fields are not listed here).
        struct Stage {
            const Expr* filter;
            std::vector<size_t> columns;   // the source's columns this filter reads first
            std::optional<RawFilter> raw;  // the filter made on the stored bytes
        };
        bool staged = false;
        std::vector<Stage> stages;
        std::vector<size_t> rest;        // used columns no filter reads
        std::unique_ptr<JoinHash> hash;  // the rows hashed once probes were many
        std::vector<size_t> hashUsed;    // the source columns the hash holds
        bool hashRefused = false;        // the rows outgrew the hash's memory
        uint64_t probes = 0;
    };

    void items(size_t k) {
        if (k == plan_.from.size()) {
            if (!passes(plan_.where, env_, ctx_)) return;
            if (!sink_(env_)) throw StopRun{};
            return;
        }
        const FromNode& item = *plan_.from[k];
        if (joinsInBatches(item)) {
            auto& batch = itemBatches_[k];
            if (!batch) batch = makeBatch(item);
            addToBatch(item, *batch);
            if (batch->full()) joinItemBatch(k);
            return;
        }
        node(item, [&] { items(k + 1); });
    }

    void joinItemBatch(size_t k) {
        auto pairNext = [&] { items(k + 1); };
        joinBatch(*plan_.from[k], *itemBatches_[k], pairNext, nullptr);
    }

    void node(const FromNode& n, Next next) {
        auto filtered = [&] {
            if (passes(n.filters, env_, ctx_)) next();
        };
        if (n.kind == FromNode::Kind::Source) {
            source(n, filtered, next);
            return;
        }
        std::unique_ptr<JoinBatch> batch;
        const bool left = n.join == FromItem::JoinType::Left;
        bool batchMatched = false;
        auto pairNext = [&] {
            if (!passes(n.on, env_, ctx_)) return;
            batchMatched = true;
            filtered();
        };
        auto outerDone = [&] {
            if (!batchMatched) {
                nullSources(*n.right);
                filtered();
            }
            batchMatched = false;
        };
        const Next outerDoneNext = outerDone;
        node(*n.left, [&] {
            if (joinsInBatches(*n.right)) {
                if (!batch) batch = makeBatch(*n.right);
                addToBatch(*n.right, *batch);
                if (batch->full())
                    joinBatch(*n.right, *batch, pairNext, left ? &outerDoneNext : nullptr);
                return;
            }
            bool matched = false;
            node(*n.right, [&] {
                if (!passes(n.on, env_, ctx_)) return;
                matched = true;
                filtered();
            });
            if (!matched && left) {
                nullSources(*n.right);
                filtered();
            }
        });
        if (batch && !batch->empty())
            joinBatch(*n.right, *batch, pairNext, left ? &outerDoneNext : nullptr);
    }

    // Whether `n` is a table read through a hash whose rows outgrew its memory: the rows that
    // would probe it are then joined with it in batches.
    bool joinsInBatches(const FromNode& n) {
        if (n.kind != FromNode::Kind::Source || n.access.kind != AccessPath::Kind::Hash)
            return false;
        const Source& s = plan_.sources[n.source];
        if (s.derived) return false;
        const TableDefinition& def = ctx_.jet.tableDefinition(s.tdefPage, s.tableName);
        return !hashedRows(n, s, def, readerFor(n, s, def), false);
    }

    std::unique_ptr<JoinBatch> makeBatch(const FromNode& n) {
        ++ctx_.spills;
        return std::make_unique<JoinBatch>(textKeyed(plan_.sources[n.source], n.access.hashColumn),
                                           ctx_.sortMemory / 2);
    }

    void addToBatch(const FromNode& n, JoinBatch& batch) {
        Value scratch;
        const Value& probe = evaluateInPlace(*n.access.equalKeys[0], env_, ctx_, scratch);
        batch.add(env_, probe, ctx_.jet.codePage());
    }

    // Joins the batch's outer rows with the rows of table `n`, in the nested loop's order: for
    // each pair, env holds both rows and `pairNext` runs if they pass n's filters; `outerDone`,
    // when given, runs after each outer row's pairs with env holding that row. env is left as it
    // was found.
    void joinBatch(const FromNode& n, JoinBatch& batch, Next pairNext, const Next* outerDone) {
        const Source& s = plan_.sources[n.source];
        const TableDefinition& def = ctx_.jet.tableDefinition(s.tdefPage, s.tableName);
        TableReader& reader = readerFor(n, s, def);
        std::vector<size_t> used;
        const size_t keyIndex = hashedColumns(s, n.access.hashColumn, used);
        auto scanRows = [&](const JoinBatch::InnerRow& visit) {
            readHashedRows(s, def, ctx_.jet.pager(), reader.decoder, used,
                           [&](RowId id, Row&& values) {
                               if (keepsHashedRow(n, s, used, values))
                                   visit(id, std::move(values), keyIndex);
                           });
        };
        const Row savedRow = env_.row;
        const std::vector<RowId> savedIds = env_.rowIds;
        size_t nextOuter = 0;  // the first outer row not reached yet
        bool open = false;     // env holds outer row nextOuter - 1, whose pairs are coming
        auto finishBefore = [&](size_t end) {
            if (open && outerDone) (*outerDone)();
            open = false;
            for (; nextOuter < end; ++nextOuter) {
                if (!outerDone) continue;
                batch.restore(nextOuter, env_);
                (*outerDone)();
            }
        };
        batch.join(scanRows, ctx_.sortMemory / 2, ctx_.jet.codePage(),
                   [&](size_t outer, const Value* inner, RowId id) {
                       if (!open || outer + 1 != nextOuter) {
                           finishBefore(outer);
                           batch.restore(outer, env_);
                           nextOuter = outer + 1;
                           open = true;
                       }
                       for (size_t j = 0; j < used.size(); ++j)
                           env_.row[s.offset + used[j]] = inner[j];
                       env_.rowIds[n.source] = id;
                       if (passes(n.filters, env_, ctx_)) pairNext();
                   });
        finishBefore(batch.size());
        batch.clear();
        env_.row = savedRow;
        env_.rowIds = savedIds;
    }

    void nullSources(const FromNode& n) {
        if (n.kind == FromNode::Kind::Source) {
            const Source& s = plan_.sources[n.source];
            for (size_t i = 0; i < s.columns.size(); ++i) env_.row[s.offset + i] = Value();
            env_.rowIds[n.source] = RowId{};  // no row: not the last one the scan visited
            return;
        }
        nullSources(*n.left);
        nullSources(*n.right);
    }

    // `next` is given the rows that pass the node's filters; a scan that tests them itself
    // hands its rows to `unfiltered`.
    void source(const FromNode& n, Next next, Next unfiltered) {
        const Source& s = plan_.sources[n.source];
        if (s.derived) {
            auto& rows = derived_[n.source];
            if (!rows) {
                RunOptions options;
                options.outer = env_.outer;
                rows = std::make_shared<ResultSet>(runQuery(*s.derived, ctx_, options));
            }
            for (const Row& r : rows->rows) {
                std::copy(r.begin(), r.end(), env_.row.begin() + s.offset);
                next();
            }
            return;
        }
        const TableDefinition& def = ctx_.jet.tableDefinition(s.tdefPage, s.tableName);
        TableReader& reader = readerFor(n, s, def);
        if (n.access.kind == AccessPath::Kind::Hash) {
            if (hashedRows(n, s, def, reader, false))
                probe(n, s, reader, false, next);
            else
                scan(n, s, def, reader, next, unfiltered);  // too many rows to hash
            return;
        }
        if (n.access.kind == AccessPath::Kind::IndexEqual && n.access.hashColumn >= 0 &&
            hashedRows(n, s, def, reader, true)) {
            probe(n, s, reader, true, next);
            return;
        }
        const AccessPath& a = n.access;
        if (a.kind == AccessPath::Kind::IndexEqual || a.kind == AccessPath::Kind::IndexRange ||
            (a.kind == AccessPath::Kind::IndexOrder && streamsInOrder(a, def))) {
            std::optional<IndexBounds> bounds;
            if (a.kind == AccessPath::Kind::IndexOrder)
                bounds.emplace();
            else
                bounds = indexBounds(a, def, env_, ctx_);
            if (bounds) {
                if (!bounds->empty) walk(n, s, def, reader, *bounds, next);
                return;
            }
        }
        if (a.kind != AccessPath::Kind::IndexOrder) {
            scan(n, s, def, reader, next, unfiltered);
            return;
        }
        for (RowId id : orderedRows(a, def, ctx_)) emitRow(n, s, def, reader, id, next);
    }

    // The table's rows page by page in the order of its page map, each page fetched once; a
    // pointer row is followed to where its row moved.
    void scan(const FromNode& n, const Source& s, const TableDefinition& def, TableReader& reader,
              Next next, Next unfiltered) {
        Pager& pager = ctx_.jet.pager();
        for (uint32_t number : readUsageMap(pager, def.ownedMap, {def.name, -1})) {
            const DamageSite site{def.name, number};
            const PageRef page = pager.page(number, site);
            const DataPageView view(*page, number, site);
            if (view.owner() != def.tdefPage)
                raiseDamage(site,
                            "a page of the table belongs to page " + std::to_string(view.owner()));
            const unsigned slots = view.slotCount();
            for (unsigned slot = 0; slot < slots; ++slot) {
                const RowSlot row = view.slot(slot);
                const RowId id{number, static_cast<uint8_t>(slot)};
                if (row.kind == SlotKind::Pointer) {
                    emitRow(n, s, def, reader, id, next);
                    continue;
                }
                if (row.kind != SlotKind::Normal) continue;
                if (reader.staged) {
                    reader.decoder.load(row.bytes, number);
                    if (!passesStaged(s, reader)) continue;
                    for (size_t i : reader.rest)
                        env_.row[s.offset + i] = reader.decoder.value(s.columns[i].baseColumn);
                    env_.rowIds[n.source] = id;
                    unfiltered();
                    continue;
                }
                if (!reader.used.empty()) {
                    reader.decoder.load(row.bytes, number);
                    for (size_t i : reader.used)
                        env_.row[s.offset + i] = reader.decoder.value(s.columns[i].baseColumn);
                }
                env_.rowIds[n.source] = id;
                next();
            }
        }
    }

    TableReader& readerFor(const FromNode& n, const Source& s, const TableDefinition& def) {
        auto& reader = readers_[&n];
        if (!reader) {
            reader = std::make_unique<TableReader>(def, ctx_.jet.codePage(), ctx_.jet.pager());
            for (size_t i = 0; i < s.used.size(); ++i)
                if (s.used[i]) reader->used.push_back(i);
            planStages(n, s, *reader);
        }
        return *reader;
    }

    // The columns of source `s` that `e` reads into `out`; false when `e` holds a sub-query.
    static bool columnsRead(const Expr& e, const Source& s, std::vector<bool>& out) {
        if (e.plan) return false;
        if (e.kind == ExprKind::Column && e.depth == 0 && e.slot >= s.offset &&
            e.slot < s.offset + int(s.columns.size()))
            out[e.slot - s.offset] = true;
        for (const ExprPtr& a : e.args)
            if (a && !columnsRead(*a, s, out)) return false;
        return true;
    }

    static void planStages(const FromNode& n, const Source& s, TableReader& reader) {
        if (n.filters.empty()) return;
        std::vector<bool> decoded(s.columns.size(), false);
        for (const ExprPtr& f : n.filters) {
            std::vector<bool> reads(s.columns.size(), false);
            if (!columnsRead(*f, s, reads)) {
                reader.stages.clear();
                return;
            }
            TableReader::Stage stage{f.get(), {}, RawFilter::of(*f, s)};
            for (size_t i = 0; i < reads.size(); ++i)
                if (reads[i] && !decoded[i]) {
                    stage.columns.push_back(i);
                    decoded[i] = true;
                }
            reader.stages.push_back(std::move(stage));
        }
        for (size_t i : reader.used)
            if (!decoded[i]) reader.rest.push_back(i);
        reader.staged = true;
    }

    // Decodes the loaded row's fields filter by filter, stopping at the first filter it fails.
    bool passesStaged(const Source& s, TableReader& reader) {
        for (const TableReader::Stage& stage : reader.stages) {
            if (stage.raw && !stage.raw->passes(reader.decoder)) return false;
            for (size_t i : stage.columns)
                env_.row[s.offset + i] = reader.decoder.value(s.columns[i].baseColumn);
            if (!stage.raw && !evaluateCondition(*stage.filter, env_, ctx_)) return false;
        }
        return true;
    }

    void emitRow(const FromNode& n, const Source& s, const TableDefinition& def,
                 TableReader& reader, RowId id, Next next) {
        if (!reader.used.empty()) {  // a row no column of is read needs no fetching
            uint32_t page = 0;
            const auto bytes = fetchTableRow(ctx_.jet.pager(), def, id, reader.holder, page);
            reader.decoder.load(bytes, page);
            for (size_t i : reader.used)
                env_.row[s.offset + i] = reader.decoder.value(s.columns[i].baseColumn);
        }
        env_.rowIds[n.source] = id;
        next();
    }

    // The entries between the bounds, in key order, each row given as it is reached (so a TOP or
    // EXISTS that has its rows stops the walk).
    void walk(const FromNode& n, const Source& s, const TableDefinition& def, TableReader& reader,
              const IndexBounds& bounds, Next next) {
        const uint32_t root = def.realIndexes.at(n.access.realIndex).rootPage;
        if (!reader.cursor || reader.cursorRoot != root) {
            reader.cursor = std::make_unique<IndexCursor>(ctx_.jet.pager(), root, def.name);
            reader.cursorRoot = root;
        }
        IndexCursor& cursor = *reader.cursor;
        const std::optional<KeyBound>& high = bounds.equal ? bounds.low : bounds.high;
        static const IndexKey kNoKey;
        cursor.seek(bounds.low ? std::span<const uint8_t>(bounds.low->prefix) : kNoKey);
        for (; cursor.valid(); cursor.next()) {
            if (bounds.low) {
                const int c = comparePrefix(cursor.key(), bounds.low->prefix);
                if (c < 0 || (c == 0 && !bounds.low->inclusive)) continue;
            }
            if (high) {
                const int c = comparePrefix(cursor.key(), high->prefix);
                if (c > 0 || (c == 0 && !high->inclusive)) return;
            }
            const RowId id = cursor.row();
            emitRow(n, s, def, reader, id, next);
        }
    }

    // Whether a row read for a hash (the values of `used`) is kept: rows failing the source's
    // own filters are left out, as they would fail them when joined.
    bool keepsHashedRow(const FromNode& n, const Source& s, const std::vector<size_t>& used,
                        const Row& values) {
        if (!n.filtersOwnOnly) return true;
        for (size_t j = 0; j < used.size(); ++j) env_.row[s.offset + used[j]] = values[j];
        return passes(n.filters, env_, ctx_);
    }

    // Whether the reader holds the table's rows hashed on the path's hash column, building the
    // hash first when it may: at once for a hash path, after enough probes for an index equality
    // path (an index probe costs about ten rows read into a hash). Not when the rows outgrow half
    // the sort memory.
    bool hashedRows(const FromNode& n, const Source& s, const TableDefinition& def,
                    TableReader& reader, bool afterProbes) {
        if (reader.hash) return true;
        if (reader.hashRefused) return false;
        if (afterProbes && ++reader.probes < std::max<uint64_t>(64, def.rowCount / 8)) return false;
        const size_t keyIndex = hashedColumns(s, n.access.hashColumn, reader.hashUsed);
        auto table =
            std::make_unique<JoinHash>(reader.hashUsed.size(), textKeyed(s, n.access.hashColumn));
        struct TooMany {};
        try {
            readHashedRows(s, def, ctx_.jet.pager(), reader.decoder, reader.hashUsed,
                           [&](RowId id, Row&& values) {
                               if (!keepsHashedRow(n, s, reader.hashUsed, values)) return;
                               const Value key = values[keyIndex];
                               table->add(id, std::move(values), key, ctx_.jet.codePage());
                               if (table->bytes() > ctx_.sortMemory / 2) throw TooMany{};
                           });
            table->seal();
            reader.hash = std::move(table);
        } catch (const TooMany&) {
        }
        reader.hashRefused = !reader.hash;
        return reader.hash != nullptr;
    }

    // The hashed rows whose key equals the path's probe value: in the table's order, or for an
    // index path in row-id order (as the index holds equal keys).
    void probe(const FromNode& n, const Source& s, TableReader& reader, bool inRowIdOrder,
               Next next) {
        const JoinHash& table = *reader.hash;
        const std::vector<size_t>& used = reader.hashUsed;
        auto emit = [&](size_t row) {
            const Value* values = table.values(row);
            for (size_t j = 0; j < used.size(); ++j) env_.row[s.offset + used[j]] = values[j];
            env_.rowIds[n.source] = table.id(row);
            next();
        };
        Value scratch;
        const Value& value = evaluateInPlace(*n.access.equalKeys[0], env_, ctx_, scratch);
        switch (table.classify(value)) {
            case JoinHash::Probe::NoMatch:
                return;
            case JoinHash::Probe::EveryRow:
                for (size_t row = 0; row < table.rows(); ++row) emit(row);
                return;
            case JoinHash::Probe::Lookup:
                break;
        }
        if (!inRowIdOrder) {
            table.forEachMatch(value, ctx_.jet.codePage(), emit);
            return;
        }
        size_t first = SIZE_MAX;
        std::vector<size_t> more;  // equal keys: sorted by row id, as the index holds them
        table.forEachMatch(value, ctx_.jet.codePage(), [&](size_t row) {
            if (first == SIZE_MAX)
                first = row;
            else
                more.push_back(row);
        });
        if (first == SIZE_MAX) return;
        if (more.empty()) {
            emit(first);
            return;
        }
        more.push_back(first);
        std::sort(more.begin(), more.end(),
                  [&](size_t a, size_t b) { return table.id(a) < table.id(b); });
        for (size_t row : more) emit(row);
    }

    std::unordered_map<const FromNode*, std::unique_ptr<TableReader>> readers_;
    const QueryPlan& plan_;
    QueryContext& ctx_;
    Env& env_;
    const std::function<bool(Env&)>& sink_;
    std::map<int, std::shared_ptr<ResultSet>> derived_;
    std::vector<std::unique_ptr<JoinBatch>> itemBatches_;  // per comma item joined in batches
};

}  // namespace

void forEachRow(const QueryPlan& plan, QueryContext& ctx, Env& env,
                const std::function<bool(Env&)>& sink) {
    env.row.assign(plan.slotCount, Value());
    env.rowIds.assign(plan.sources.size(), RowId{});
    Runner(plan, ctx, env, sink).run();
}

}  // namespace tabrook::sql
