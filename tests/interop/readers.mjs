// The three readers compared by the interop harness, each giving a table as
// {header: [names], rows: [[cell]]}: tabrook-cli and mdb-export (CSV cells: text or null) and
// mdb-reader (its JavaScript values). Also the table lists of mdb-tables and tabrook-cli.
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { parseCsv } from "./csv.mjs";
import { MDB_EXPORT, MDB_READER, OURS } from "./normalise.mjs";

export const MDB_EXPORT_DATE_FORMAT = "%Y-%m-%d %H:%M:%S";

export class ReaderError extends Error {}

function run(program, args) {
    const result = spawnSync(program, args, { maxBuffer: 1 << 30, env: { ...process.env, TZ: "UTC" } });
    if (result.error) throw new ReaderError(`${program}: ${result.error.message}`);
    const stdout = result.stdout.toString("utf8");
    const stderr = result.stderr.toString("utf8").trim();
    if (result.status !== 0) throw new ReaderError(`${path.basename(program)} ${args.join(" ")} exited ${result.status}${stderr ? ": " + stderr : ""}`);
    return stdout;
}

function lines(text) {
    return text.split("\n").filter((line) => line !== "");
}

function csvTable(source, text) {
    const [header, ...rows] = parseCsv(text);
    if (!header) throw new ReaderError(`${source} printed no header row`);
    return { source, header, rows };
}

export function mdbToolsTables(file, withSystem) {
    return lines(run("mdb-tables", withSystem ? ["-1", "-S", file] : ["-1", file]));
}

export function mdbExportTable(file, table) {
    return csvTable(MDB_EXPORT, run("mdb-export", ["-T", MDB_EXPORT_DATE_FORMAT, "-b", "hex", file, table]));
}

export function ourTables(cli, file, withSystem) {
    return lines(run(cli, withSystem ? ["tables", "--system", file] : ["tables", file]));
}

export function ourExportTable(cli, file, table) {
    return csvTable(OURS, run(cli, ["export", file, table]));
}

// Loads mdb-reader from a node_modules folder; returns null when it is not there.
export async function loadMdbReader(nodeModules) {
    if (!nodeModules || !existsSync(path.join(nodeModules, "mdb-reader", "package.json"))) return null;
    // Resolved from inside the package itself, so the folder may have any name.
    const require = createRequire(path.join(path.resolve(nodeModules), "mdb-reader", "package.json"));
    const module = await import(pathToFileURL(require.resolve("mdb-reader")).href);
    return module.default;
}

export function openWithMdbReader(MDBReader, file) {
    return new MDBReader(readFileSync(file));
}

export function mdbReaderTables(database, withSystem) {
    return database.getTableNames({ normalTables: true, systemTables: withSystem, linkedTables: false });
}

// Columns (name and type) and rows of one table as mdb-reader reads it.
export function mdbReaderTable(database, table) {
    const reading = database.getTable(table);
    const columns = reading.getColumns().map((column) => ({ name: column.name, type: column.type }));
    const header = columns.map((column) => column.name);
    const rows = reading.getData().map((row) => header.map((name) => row[name]));
    return { source: MDB_READER, header, rows, columns };
}
