// The one normaliser of the interop harness: turns a cell from any of the three readers into a
// canonical value chosen by the column's type (as mdb-reader's getColumns() reports it), and
// compares two canonical values with the tolerance that the pair of readers allows.
//
// Canonical forms, per type:
//   Null                     null (an empty unquoted CSV cell, or mdb-reader's null)
//   boolean                  true / false       (ours -1/0, mdb-export 1/0, mdb-reader boolean)
//   byte, integer, long      number
//   currency                 BigInt of ten-thousandths (exact decimal)
//   float (Single)           number rounded to float32
//   double                   number
//   datetime                 seconds since 1970-01-01 of the printed wall-clock time (UTC arithmetic)
//   binary, ole              lower-case hex
//   text, memo               the string, exact
//   repid (GUID)             lower-case "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
// Our own cells are also held to the export format (e.g. Currency without trailing zeros,
// Single/Double in the shortest round-trip form): a cell that breaks it is reported as a mismatch.

export const OURS = "tabrook-cli";
export const MDB_EXPORT = "mdb-export";
export const MDB_READER = "mdb-reader";

const INTEGER_TYPES = new Set(["byte", "integer", "long"]);
const INTEGER_RANGE = { byte: [0, 255], integer: [-32768, 32767], long: [-2147483648, 2147483647] };
const NUMBER_SYNTAX = /^-?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;
const DATE_SYNTAX = /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)$/;
const GUID_SYNTAX = /^\{?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\}?$/i;
const OUR_GUID_SYNTAX = /^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$/;
const SECONDS_PER_DAY = 86400;
const DAY_ZERO_SECONDS = -2209161600; // 1899-12-30 00:00:00, day 0 of a Jet date

// How each reader shows the five bytes that code page 1252 leaves undefined (81 8D 8F 90 9D):
// we keep them as U+0081 ... U+009D; mdb-export prints "?"; mdb-reader decodes them as U+FFFD.
const CODE_PAGE_HOLES = {
    [OURS]: new Set(["\u0081", "\u008d", "\u008f", "\u0090", "\u009d"]),
    [MDB_EXPORT]: new Set(["?"]),
    [MDB_READER]: new Set(["\ufffd"]),
};

export function isKnownType(type) {
    return ["boolean", "byte", "integer", "long", "currency", "float", "double", "datetime", "binary", "ole", "text", "memo", "repid"].includes(type);
}

class FormatError extends Error {}

function fail(why) {
    throw new FormatError(why);
}

// Normalises one cell; returns {value} or {error} when the cell is not a valid form for its type.
export function normalise(source, type, cell) {
    if (cell === null || cell === undefined) return { value: null };
    try {
        return { value: source === MDB_READER ? fromReader(type, cell) : fromCsv(source, type, cell) };
    } catch (e) {
        if (e instanceof FormatError) return { error: e.message };
        throw e;
    }
}

function fromCsv(source, type, text) {
    const ours = source === OURS;
    if (INTEGER_TYPES.has(type)) {
        if (!/^-?\d+$/.test(text)) fail("not an integer");
        const value = Number(text);
        const [low, high] = INTEGER_RANGE[type];
        if (value < low || value > high) fail(`outside the ${type} range`);
        return value;
    }
    switch (type) {
        case "boolean":
            if (text === "0") return false;
            if (text === (ours ? "-1" : "1")) return true;
            return fail(ours ? "Boolean is not -1 or 0" : "Boolean is not 1 or 0");
        case "currency":
            if (ours && !/^-?\d+(\.\d{0,3}[1-9])?$/.test(text)) fail("Currency is not decimal with up to 4 decimals and no trailing zeros");
            return currencyFromDecimal(text);
        case "float":
        case "double": {
            if (!NUMBER_SYNTAX.test(text)) fail("not a number");
            const value = type === "float" ? Math.fround(Number(text)) : Number(text);
            if (ours) checkShortest(type, text, value);
            return value;
        }
        case "datetime":
            return secondsFromDateText(text);
        case "binary":
        case "ole":
            if (!/^([0-9a-f]{2})*$/i.test(text)) fail("not hex");
            return text.toLowerCase();
        case "text":
        case "memo":
            return text;
        case "repid": {
            // mdb-export -b hex prints the GUID's text as hex; decode it first.
            const guidText = ours ? text : Buffer.from(hexOrFail(text), "hex").toString("latin1");
            if (ours && !OUR_GUID_SYNTAX.test(guidText)) fail("GUID is not {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
            const m = GUID_SYNTAX.exec(guidText);
            if (!m) fail("not a GUID");
            return m[1].toLowerCase();
        }
    }
    return fail(`unknown column type ${type}`);
}

function fromReader(type, v) {
    switch (type) {
        case "boolean":
            return Boolean(v);
        case "byte":
        case "integer":
        case "long":
            return Number(v);
        case "currency":
            return currencyFromDecimal(String(v));
        case "float":
            return Math.fround(v);
        case "double":
            return v;
        case "datetime":
            return secondsFromReaderDate(v);
        case "binary":
        case "ole":
            return Buffer.from(v).toString("hex");
        case "text":
        case "memo":
            return String(v);
        case "repid": {
            const m = GUID_SYNTAX.exec(String(v));
            if (!m) fail("not a GUID");
            return m[1].toLowerCase();
        }
    }
    return fail(`unknown column type ${type}`);
}

function hexOrFail(text) {
    if (!/^([0-9a-f]{2})*$/i.test(text)) fail("not hex");
    return text;
}

function currencyFromDecimal(text) {
    const m = /^(-?)(\d+)(?:\.(\d{0,4}))?$/.exec(text);
    if (!m) fail("not a decimal with up to 4 decimals");
    const magnitude = BigInt(m[2]) * 10000n + BigInt((m[3] ?? "").padEnd(4, "0"));
    return m[1] ? -magnitude : magnitude;
}

// The fewest significant digits that still read back as the same Single or Double.
function shortestDigits(type, value) {
    for (let digits = 1; digits < 17; digits++) {
        const back = Number(value.toPrecision(digits));
        if ((type === "float" ? Math.fround(back) : back) === value) return digits;
    }
    return 17;
}

// Length (sign left out) of the shortest text that reads back as the value, fixed or scientific
// ("444.555", "1e+300", "-8540981760"), as C++'s std::to_chars chooses it.
function shortestLength(type, value) {
    if (value === 0) return 1;
    const digits = shortestDigits(type, value);
    const exponent = Number(Math.abs(value).toExponential(digits - 1).split("e")[1]);
    const scientific = digits + (digits > 1 ? 1 : 0) + 2 + Math.max(2, String(Math.abs(exponent)).length);
    const fixed = exponent >= digits - 1 ? exponent + 1 : exponent < 0 ? 1 - exponent + digits : digits + 1;
    return Math.min(scientific, fixed);
}

function checkShortest(type, text, value) {
    if (!Number.isFinite(value)) return;
    const have = text.replace(/^-/, "").length;
    const need = shortestLength(type, value);
    if (have !== need) fail(`not the shortest round-trip form (${have} characters; the shortest form has ${need})`);
}

function secondsFromDateText(text) {
    const m = DATE_SYNTAX.exec(text);
    if (!m) fail("date is not YYYY-MM-DD HH:MM:SS");
    const [year, month, day, hour, minute, second] = m.slice(1).map(Number);
    const date = new Date(0);
    date.setUTCFullYear(year, month - 1, day);
    date.setUTCHours(hour, minute, second, 0);
    if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day || hour > 23 || minute > 59 || second > 59)
        fail("not a real calendar date and time");
    return date.getTime() / 1000;
}

// mdb-reader turns the stored day number into a Date linearly, also before 1899-12-30, where this
// engine family reads a negative value as "day = integer part, time = |fraction|" (-1.1 is
// 1899-12-29 02:24, not 1899-12-28 21:36). For a negative value with a time part we rebuild the
// stored number from mdb-reader's Date and apply that rule; every other date is left as it is.
function secondsFromReaderDate(date) {
    const seconds = date.getTime() / 1000;
    const stored = (seconds - DAY_ZERO_SECONDS) / SECONDS_PER_DAY;
    const dayNumber = Math.trunc(stored);
    const fraction = Math.abs(stored - dayNumber);
    if (stored >= 0 || fraction === 0) return seconds;
    return DAY_ZERO_SECONDS + dayNumber * SECONDS_PER_DAY + fraction * SECONDS_PER_DAY;
}

// True when secondsFromReaderDate() had to rebuild a negative date with a time part.
export function isRebuiltReaderDate(type, v) {
    if (type !== "datetime" || !(v instanceof Date)) return false;
    const stored = (v.getTime() / 1000 - DAY_ZERO_SECONDS) / SECONDS_PER_DAY;
    return stored < 0 && stored !== Math.trunc(stored);
}

// Compares two normalised values of a column; returns null when they agree, "codePageHole" when
// they agree once each side's stand-in for an undefined code-page byte is allowed, else "differ".
export function compareValues(type, leftSource, a, rightSource, b) {
    if (a === null || b === null) return a === b ? null : "differ";
    switch (type) {
        case "float":
        case "double":
            if (leftSource === MDB_EXPORT || rightSource === MDB_EXPORT) {
                // mdb-export prints floating values with limited digits.
                return Math.abs(a - b) <= 1e-6 * Math.max(Math.abs(a), Math.abs(b)) ? null : "differ";
            }
            return a === b || (type === "float" && Math.fround(a) === Math.fround(b)) ? null : "differ";
        case "datetime":
            // mdb-reader's Date carries milliseconds; the printed forms round to whole seconds.
            if (leftSource === MDB_READER || rightSource === MDB_READER) return Math.abs(a - b) <= 0.5 ? null : "differ";
            return a === b ? null : "differ";
        case "text":
        case "memo":
            return compareText(leftSource, a, rightSource, b);
        default:
            return a === b ? null : "differ";
    }
}

function compareText(leftSource, a, rightSource, b) {
    if (a === b) return null;
    const left = [...a];
    const right = [...b];
    if (left.length !== right.length) return "differ";
    let substituted = false;
    for (let i = 0; i < left.length; i++) {
        if (left[i] === right[i]) continue;
        if (!CODE_PAGE_HOLES[leftSource].has(left[i]) || !CODE_PAGE_HOLES[rightSource].has(right[i])) return "differ";
        substituted = true;
    }
    return substituted ? "codePageHole" : null;
}
