// Compares one table as a primary reader shows it (tabrook-cli, or mdb-reader in --reference-only
// mode) with the independent readers, cell by cell through normalise.mjs, allowing only the
// recognised faults of mdbtools (mdbtools_faults.mjs) and the documented mdb-reader differences.
import { compareValues, isKnownType, isRebuiltReaderDate, MDB_EXPORT, MDB_READER, normalise, OURS } from "./normalise.mjs";
import { recogniseFault } from "./mdbtools_faults.mjs";

// columns: [{name, type}] from mdb-reader; primary and others: {source, header, rows}.
// Returns {matched, rows, notes, mismatch?: {row, column, why, values: {source: shown}}}.
export function compareTable({ columns, primary, others }) {
    const types = new Map(columns.map((column) => [column.name, column.type]));
    const unknown = columns.find((column) => !isKnownType(column.type));
    if (unknown) return headerMismatch(`column ${unknown.name} has a type the harness does not know: ${unknown.type}`);
    for (const reading of [primary, ...others]) {
        const problem = headerProblem(reading.header, types);
        if (problem) return headerMismatch(`${reading.source} header ${JSON.stringify(reading.header)}: ${problem}`);
    }
    const exportReading = others.find((reading) => reading.source === MDB_EXPORT);
    if (primary.source === OURS && exportReading && primary.header.join("\u0001") !== exportReading.header.join("\u0001"))
        return headerMismatch(`column order ${JSON.stringify(primary.header)} differs from mdb-export's ${JSON.stringify(exportReading.header)}`);

    const order = primary.header;
    const prepared = new Map();
    for (const reading of [primary, ...others]) {
        const rows = prepare(reading, order, types);
        if (rows.mismatch) return { matched: false, rows: primary.rows.length, notes: [], mismatch: rows.mismatch };
        prepared.set(reading.source, rows);
    }
    const context = { order, types, prepared };
    const notes = [];
    const readerRows = prepared.get(MDB_READER);
    const exportRows = prepared.get(MDB_EXPORT);
    // The two independent readers agree on the order of this table's rows.
    const readersAgreeOnOrder =
        primary.source === OURS && readerRows && exportRows && !comparePairs(context, MDB_READER, MDB_EXPORT, inOrder(readerRows, exportRows)).diff;

    for (const other of others) {
        const left = prepared.get(primary.source);
        const right = prepared.get(other.source);
        let result = comparePairs(context, primary.source, other.source, inOrder(left, right));
        if (result.diff && readersAgreeOnOrder && left.length === right.length) {
            // Moved rows (mdbtools_faults.mjs, last note): same rows, in the readers' physical order.
            const pairs = pairUnordered(context, primary.source, other.source, left, right);
            if (pairs) {
                const displaced = pairs.filter(([l, r]) => l !== r).length;
                result = comparePairs(context, primary.source, other.source, pairs);
                notes.push(`${other.source}: ${displaced} rows in another order (moved rows listed where they sit)`);
            }
        }
        if (result.diff) {
            const { row, column, why } = result.diff;
            const values = {};
            for (const reading of [primary, ...others]) values[reading.source] = shown(prepared.get(reading.source), row, order.indexOf(column));
            return { matched: false, rows: left.length, notes, mismatch: { row: row + 1, column, why: `against ${other.source}: ${why}`, values } };
        }
        for (const [tag, count] of result.tags) notes.push(`${other.source}: ${tag} x${count}`);
    }
    return { matched: true, rows: primary.rows.length, notes };
}

function headerMismatch(why) {
    return { matched: false, rows: 0, notes: [], mismatch: { row: 0, column: null, why, values: {} } };
}

function headerProblem(header, types) {
    if (new Set(header).size !== header.length) return "repeats a column";
    const missing = [...types.keys()].filter((name) => !header.includes(name));
    const extra = header.filter((name) => !types.has(name));
    if (missing.length) return `lacks ${missing.join(", ")}`;
    if (extra.length) return `has unknown ${extra.join(", ")}`;
    return null;
}

// Rows of cells {raw, value, error} in the primary's column order.
function prepare(reading, order, types) {
    const position = order.map((name) => reading.header.indexOf(name));
    const rows = [];
    for (const [index, row] of reading.rows.entries()) {
        if (row.length !== reading.header.length)
            return { mismatch: { row: index + 1, column: null, why: `${reading.source}: row has ${row.length} cells for ${reading.header.length} columns`, values: {} } };
        rows.push(position.map((at, c) => ({ raw: row[at], ...normalise(reading.source, types.get(order[c]), row[at]) })));
    }
    return rows;
}

function inOrder(left, right) {
    const pairs = [];
    for (let i = 0; i < Math.max(left.length, right.length); i++) pairs.push([i < left.length ? i : null, i < right.length ? i : null]);
    return pairs.map(([l, r]) => [l, r, left, right]);
}

// Matches every right row to a distinct left row holding the same cells, or returns null.
function pairUnordered(context, leftSource, rightSource, left, right) {
    const used = new Set();
    const pairs = [];
    for (let r = 0; r < right.length; r++) {
        let found = null;
        for (let l = 0; l < left.length && found === null; l++)
            if (!used.has(l) && left[l].every((cell, c) => cellAgreement(context.types.get(context.order[c]), leftSource, cell, rightSource, right[r][c]).ok)) found = l;
        if (found === null) return null;
        used.add(found);
        pairs.push([found, r, left, right]);
    }
    return pairs;
}

function comparePairs(context, leftSource, rightSource, pairs) {
    const tags = new Map();
    for (const [l, r, left, right] of pairs) {
        const row = l ?? r;
        if (l === null || r === null)
            return { diff: { row, column: null, why: `${l === null ? leftSource : rightSource} has fewer rows (${l === null ? left.length : right.length})` }, tags };
        for (const [c, name] of context.order.entries()) {
            const agreement = cellAgreement(context.types.get(name), leftSource, left[l][c], rightSource, right[r][c]);
            if (!agreement.ok) return { diff: { row: l, column: name, why: agreement.why }, tags };
            if (agreement.tag) tags.set(agreement.tag, (tags.get(agreement.tag) ?? 0) + 1);
        }
    }
    return { diff: null, tags };
}

function cellAgreement(type, leftSource, left, rightSource, right) {
    if (left.error) return { ok: false, why: `${leftSource} cell: ${left.error}` };
    if (!right.error) {
        const verdict = compareValues(type, leftSource, left.value, rightSource, right.value);
        if (verdict === "codePageHole") return { ok: true, tag: "codePageHole" };
        if (verdict === null) {
            const rebuilt = isRebuiltReaderDate(type, rightSource === MDB_READER ? right.raw : left.raw);
            return { ok: true, tag: rebuilt ? "mdbReaderNegativeDateTime" : null };
        }
    }
    if (rightSource === MDB_EXPORT) {
        const fault = recogniseFault(type, left.value, right.raw);
        if (fault) return { ok: true, tag: fault };
    }
    return { ok: false, why: right.error ? `${rightSource} cell: ${right.error}` : "values differ" };
}

function shown(rows, row, column) {
    if (row >= rows.length) return "(no such row)";
    if (column < 0) return shownRow(rows[row]);
    return shownRaw(rows[row][column].raw);
}

function shownRow(cells) {
    const text = cells.map((cell) => shownRaw(cell.raw)).join(", ");
    return text.length > 120 ? text.slice(0, 117) + "..." : text;
}

function shownRaw(raw) {
    let text;
    if (raw === null || raw === undefined) text = "(Null)";
    else if (raw instanceof Date) text = raw.toISOString();
    else if (Buffer.isBuffer(raw)) text = raw.toString("hex");
    else text = JSON.stringify(raw);
    return text.length > 120 ? text.slice(0, 117) + "..." : text;
}
