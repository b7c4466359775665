// Checks of the interop harness itself (node --test): the CSV reader, the normaliser, the
// recognisers of mdbtools' faults and the row-order rule, each on a table of cases.
import assert from "node:assert/strict";
import { test } from "node:test";
import { parseCsv } from "./csv.mjs";
import { compareTable } from "./compare.mjs";
import { recogniseFault } from "./mdbtools_faults.mjs";
import { compareValues, MDB_EXPORT, MDB_READER, normalise, OURS } from "./normalise.mjs";

const utcSeconds = (...parts) => Date.UTC(...parts) / 1000;
const hex = (text) => Buffer.from(text, "latin1").toString("hex").toUpperCase();

test("CSV cells: quotes, doubled quotes, Null and newlines inside quotes", () => {
    assert.deepEqual(parseCsv('a,"b""c",,"d\ne"\n1,"",3,4\n'), [
        ["a", 'b"c', null, "d\ne"],
        ["1", "", "3", "4"],
    ]);
    assert.deepEqual(parseCsv("x\n"), [["x"]]);
    assert.throws(() => parseCsv('"open\n'), /unterminated/);
});

test("cells normalise by column type and source", () => {
    const cases = [
        [OURS, "boolean", "-1", true],
        [OURS, "boolean", "0", false],
        [OURS, "boolean", "1", /not -1 or 0/],
        [MDB_EXPORT, "boolean", "1", true],
        [MDB_EXPORT, "boolean", "-1", /not 1 or 0/],
        [OURS, "byte", "255", 255],
        [OURS, "byte", "256", /range/],
        [OURS, "integer", "-32769", /range/],
        [OURS, "long", "1.5", /not an integer/],
        [OURS, "currency", "3.5", 35000n],
        [OURS, "currency", "-0.0001", -1n],
        [OURS, "currency", "3.5000", /no trailing zeros/],
        [MDB_EXPORT, "currency", "3.5000", 35000n],
        [MDB_READER, "currency", "-834573.7500", -8345737500n],
        [OURS, "float", "43.32", Math.fround(43.32)],
        [OURS, "float", "43.320", /shortest/],
        [OURS, "float", "-8540981760", -8540981760],
        [OURS, "float", "-8.540982e+09", /shortest/],
        [OURS, "double", "444.555", 444.555],
        [OURS, "double", "1e+300", 1e300],
        [OURS, "double", "0.30000000000000004", 0.30000000000000004],
        [OURS, "double", "0.3000000000000000", /shortest/],
        [OURS, "datetime", "1981-12-12 00:00:00", utcSeconds(1981, 11, 12)],
        [OURS, "datetime", "1981-02-30 00:00:00", /calendar/],
        [OURS, "datetime", "1981-12-12T00:00:00", /YYYY-MM-DD/],
        [MDB_READER, "datetime", new Date(Date.UTC(1999, 11, 31, 18)), utcSeconds(1999, 11, 31, 18)],
        // -1.1 stored: day -1, time 0.1 (02:24), which mdb-reader shows as 1899-12-28 21:36.
        [MDB_READER, "datetime", new Date(Date.UTC(1899, 11, 28, 21, 36)), utcSeconds(1899, 11, 29, 2, 24)],
        [MDB_READER, "datetime", new Date(Date.UTC(1899, 11, 7)), utcSeconds(1899, 11, 7)],
        [OURS, "binary", "0A0b", "0a0b"],
        [OURS, "ole", "ABC", /not hex/],
        [MDB_READER, "ole", Buffer.from([0, 255]), "00ff"],
        [OURS, "repid", "{8E39276A-BCA8-4AC4-891E-49911D8438DD}", "8e39276a-bca8-4ac4-891e-49911d8438dd"],
        [OURS, "repid", "8e39276a-bca8-4ac4-891e-49911d8438dd", /GUID is not/],
        [MDB_EXPORT, "repid", hex("{8E39276A-BCA8-4AC4-891E-49911D8438DD}"), "8e39276a-bca8-4ac4-891e-49911d8438dd"],
        [OURS, "text", "", ""],
        [OURS, "memo", null, null],
    ];
    for (const [source, type, cell, expected] of cases) {
        const result = normalise(source, type, cell);
        if (expected instanceof RegExp) assert.match(result.error ?? "(accepted)", expected, `${source} ${type} ${cell}`);
        else assert.deepEqual(result, { value: expected }, `${source} ${type} ${cell}`);
    }
});

test("values compare with the tolerance of the pair of readers", () => {
    const cases = [
        ["float", OURS, Math.fround(804983.375), MDB_EXPORT, 804983.38, null],
        ["float", OURS, Math.fround(804983.375), MDB_EXPORT, 804985, "differ"],
        ["double", OURS, 0.1, MDB_READER, 0.1, null],
        ["double", OURS, 0.1, MDB_READER, 0.1 + 2 ** -56, "differ"],
        ["double", OURS, -94.43000000000001, MDB_EXPORT, -94.43000000000001, null],
        ["datetime", OURS, 101, MDB_READER, 100.821, null],
        ["datetime", OURS, 100, MDB_READER, 100.821, "differ"],
        ["datetime", OURS, 100, MDB_EXPORT, 101, "differ"],
        ["long", OURS, 1, MDB_READER, null, "differ"],
        ["text", OURS, "AA\u0081AA", MDB_EXPORT, "AA?AA", "codePageHole"],
        ["text", OURS, "AA\u009dAA", MDB_READER, "AA\ufffdAA", "codePageHole"],
        ["memo", MDB_READER, "A\ufffd", MDB_EXPORT, "A?", "codePageHole"],
        ["text", OURS, "AAxAA", MDB_EXPORT, "AA?AA", "differ"],
        ["text", OURS, "AA\u0081AA", MDB_READER, "AA?AA", "differ"],
        ["text", OURS, "AA\u0081AA", MDB_EXPORT, "AA?A", "differ"],
    ];
    for (const [type, leftSource, a, rightSource, b, expected] of cases)
        assert.equal(compareValues(type, leftSource, a, rightSource, b), expected, `${type} ${a} ${b}`);
});

test("mdbtools faults are recognised by their exact symptom only", () => {
    const guid = "8e39276a-bca8-4ac4-891e-49911d8438dd";
    const cases = [
        ["repid", guid, hex("{8E39276A-BCA8-4AC4-891E49911D8438DD}"), "guidWithoutFourthHyphen"],
        ["repid", "8e39276a-bca8-4ac4-891e-49911d8438de", hex("{8E39276A-BCA8-4AC4-891E49911D8438DD}"), null],
        ["repid", guid, hex("{8E39276A-BCA8-4AC4891E-49911D8438DD}"), null],
        ["datetime", utcSeconds(1805, 5, 12), "1900-01-00 00:00:00", "negativeDate"],
        ["datetime", utcSeconds(1899, 11, 31, 2, 24), "1900-01-00 00:00:00", null],
        ["datetime", utcSeconds(1805, 5, 12), "1805-06-12 00:00:00", null],
        ["binary", "0a00ff", "0A", "binaryCutAtZeroByte"],
        ["binary", "00ff", null, "binaryCutAtZeroByte"],
        ["ole", "0a0bff", "0A", null],
        ["binary", "0a00ff", "0B", null],
        ["binary", "0a", null, null],
        ["memo", "DROP TABLE x;\u0000", "DROP TABLE x;", "textCutAtZeroByte"],
        ["memo", "DROP TABLE x;", "DROP TABLE x", null],
        ["long", 5, null, null],
    ];
    for (const [type, other, text, expected] of cases) assert.equal(recogniseFault(type, other, text), expected, `${type} ${other} ${text}`);
});

test("rows in another order pass only when both readers agree on that order", () => {
    const columns = [{ name: "id", type: "long" }];
    const table = (source, ...ids) => ({ source, header: ["id"], rows: ids.map((id) => [source === MDB_READER ? id : String(id)]) });
    const run = (ours, exported, read) => compareTable({ columns, primary: table(OURS, ...ours), others: [table(MDB_EXPORT, ...exported), table(MDB_READER, ...read)] });

    const moved = run([1, 2, 3], [2, 1, 3], [2, 1, 3]);
    assert.equal(moved.matched, true);
    assert.match(moved.notes.join(";"), /another order/);
    assert.equal(run([1, 2, 3], [2, 1, 3], [1, 2, 3]).matched, false);
    assert.equal(run([1, 2, 3], [2, 1, 4], [2, 1, 4]).matched, false);
    const dropped = run([1, 2], [1, 2, 3], [1, 2, 3]);
    assert.equal(dropped.matched, false);
    assert.equal(dropped.mismatch.row, 3);
});

test("a header that differs from mdb-export's is a mismatch", () => {
    const columns = [{ name: "a", type: "long" }, { name: "b", type: "long" }];
    const result = compareTable({
        columns,
        primary: { source: OURS, header: ["b", "a"], rows: [] },
        others: [{ source: MDB_EXPORT, header: ["a", "b"], rows: [] }, { source: MDB_READER, header: ["a", "b"], rows: [] }],
    });
    assert.equal(result.matched, false);
    assert.match(result.mismatch.why, /column order/);
});
