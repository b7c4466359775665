// Interop check: for every fixture file and every table (user and system, as `mdb-tables -1 -S`
// lists them), compares `tabrook-cli export` cell by cell with mdb-export and with mdb-reader.
// --reference-only compares mdb-export with mdb-reader alone. Exit 0 matched, 1 mismatch,
// 2 bad usage, 77 skipped (fixtures, mdbtools, or mdb-reader missing).
//
// usage: node interop_export.mjs --fixtures DIR [--cli PATH | --reference-only]
//             [--node-modules DIR] [--file NAME]
// The node_modules folder holding mdb-reader comes from --node-modules or $MDB_READER_NODE_MODULES.
process.env.TZ = "UTC"; // dates are compared as printed wall-clock times

import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { compareTable } from "./compare.mjs";
import { MDB_EXPORT, MDB_READER, OURS } from "./normalise.mjs";
import * as readers from "./readers.mjs";

const SKIP = 77;

function parseArguments(argv) {
    const options = { fixtures: null, cli: null, referenceOnly: false, nodeModules: process.env.MDB_READER_NODE_MODULES ?? null, file: null };
    for (let i = 0; i < argv.length; i++) {
        const value = () => {
            if (i + 1 >= argv.length) usage(`${argv[i]} needs a value`);
            return argv[++i];
        };
        if (argv[i] === "--fixtures") options.fixtures = value();
        else if (argv[i] === "--cli") options.cli = value();
        else if (argv[i] === "--node-modules") options.nodeModules = value();
        else if (argv[i] === "--file") options.file = value();
        else if (argv[i] === "--reference-only") options.referenceOnly = true;
        else usage(`unknown argument ${argv[i]}`);
    }
    if (!options.fixtures) usage("--fixtures is required");
    if (!options.referenceOnly && !options.cli) usage("give --cli PATH or --reference-only");
    return options;
}

function usage(why) {
    console.error(`interop_export: ${why}\nusage: node interop_export.mjs --fixtures DIR [--cli PATH | --reference-only] [--node-modules DIR] [--file NAME]`);
    process.exit(2);
}

function skip(why) {
    console.log(`SKIPPED: ${why}`);
    process.exit(SKIP);
}

function onPath(program) {
    return spawnSync("sh", ["-c", `command -v ${program}`]).status === 0;
}

function setsDiffer(a, b) {
    const left = new Set(a);
    const right = new Set(b);
    return left.size !== right.size || [...left].some((name) => !right.has(name));
}

function describe(result) {
    const notes = result.notes.length ? `; ${result.notes.join("; ")}` : "";
    if (result.matched) return `ok        ${result.rows} rows${notes}`;
    const m = result.mismatch;
    const where = m.row === 0 ? "header" : m.column === null ? `row ${m.row}` : `row ${m.row}, column ${m.column}`;
    const values = Object.entries(m.values).map(([source, value]) => `\n            ${source.padEnd(12)} ${value}`).join("");
    return `MISMATCH  ${where}: ${m.why}${notes}${values}`;
}

// Compares the table lists, then every table of one (copied) file; returns the number of failures.
function checkFile(options, MDBReader, file, label) {
    let failures = 0;
    const database = readers.openWithMdbReader(MDBReader, file);
    const tables = readers.mdbToolsTables(file, true);
    const lists = [
        [false, readers.mdbToolsTables(file, false)],
        [true, tables],
    ];
    for (const [withSystem, expected] of lists) {
        const which = withSystem ? "all tables" : "user tables";
        const got = options.referenceOnly ? readers.mdbReaderTables(database, withSystem) : readers.ourTables(options.cli, file, withSystem);
        if (setsDiffer(got, expected)) {
            failures++;
            console.log(`MISMATCH  ${label}: ${which}: ${options.referenceOnly ? MDB_READER : OURS} lists ${JSON.stringify(got)}, mdb-tables ${JSON.stringify(expected)}`);
        }
    }
    for (const table of tables) {
        let result;
        try {
            const reading = readers.mdbReaderTable(database, table);
            const exported = readers.mdbExportTable(file, table);
            const primary = options.referenceOnly ? reading : readers.ourExportTable(options.cli, file, table);
            const others = options.referenceOnly ? [exported] : [exported, reading];
            result = compareTable({ columns: reading.columns, primary, others });
        } catch (e) {
            // A reader that fails (or prints unreadable CSV) is this table's mismatch.
            result = { matched: false, rows: 0, notes: [], mismatch: { row: 0, column: null, why: e.message, values: {} } };
        }
        if (!result.matched) failures++;
        console.log(`${label.padEnd(26)} ${table.padEnd(20)} ${describe(result)}`);
    }
    return failures;
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    if (!existsSync(options.fixtures) || !statSync(options.fixtures).isDirectory()) skip(`fixtures folder ${options.fixtures} is absent`);
    let names = readdirSync(options.fixtures).filter((name) => name.toLowerCase().endsWith(".mdb")).sort();
    if (options.file) names = names.filter((name) => name === options.file);
    if (names.length === 0) skip(`no .mdb files in ${options.fixtures}`);
    for (const program of ["mdb-export", "mdb-tables"]) if (!onPath(program)) skip(`${program} (Debian package mdbtools) is not installed`);
    const MDBReader = await readers.loadMdbReader(options.nodeModules);
    if (!MDBReader) skip(`mdb-reader is not installed in ${options.nodeModules ?? "(no --node-modules or $MDB_READER_NODE_MODULES given)"}`);
    if (!options.referenceOnly && !existsSync(options.cli)) usage(`tabrook-cli not found at ${options.cli}`);

    console.log(`comparing ${options.referenceOnly ? MDB_READER : OURS} with ${options.referenceOnly ? MDB_EXPORT : `${MDB_EXPORT} and ${MDB_READER}`}`);
    const work = mkdtempSync(path.join(os.tmpdir(), "tabrook-interop-"));
    let failures = 0;
    let files = 0;
    try {
        for (const name of names) {
            // Each reader works on a private copy; the fixtures themselves are never opened.
            const copy = path.join(work, name);
            copyFileSync(path.join(options.fixtures, name), copy);
            failures += checkFile(options, MDBReader, copy, name);
            files++;
        }
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
    console.log(`interop_export: ${files} files, ${failures} mismatches`);
    process.exit(failures === 0 ? 0 : 1);
}

await main();
