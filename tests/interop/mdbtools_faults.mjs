// Known faults of mdbtools 1.0 that the interop harness recognises cell by cell.
// A cell of mdb-export that shows one of these symptoms is compared with mdb-reader only; each
// rule looks at the exact symptom (and at the other side's value), never at a table's name.
// The code-page fault (undefined 1252 bytes printed as "?") is handled in normalise.mjs, where
// each reader's stand-in for such a byte is known.

// Each rule: applies(type) and matches(otherValue, exportText), where otherValue is the other
// side's normalised value and exportText the raw mdb-export cell (null when empty).
const DAY_ONE_SECONDS = -2209075200; // 1899-12-31 00:00:00

export const MDBTOOLS_FAULTS = [
    {
        // GUIDs: mdb-export leaves out the fourth hyphen ({8E39276A-BCA8-4AC4-891E49911D8438DD})
        // and, under -b hex, prints that text in hex. The cell must be exactly that text of the
        // other side's GUID.
        name: "guidWithoutFourthHyphen",
        applies: (type) => type === "repid",
        matches: (other, text) => {
            if (other === null || text === null || !/^([0-9a-f]{2})+$/i.test(text)) return false;
            const shown = Buffer.from(text, "hex").toString("latin1").toLowerCase();
            return shown === `{${other.slice(0, 23)}${other.slice(24)}}`;
        },
    },
    {
        // Negative stored dates (before 1899-12-30, or -1 < value < 0 on 1899-12-30 itself):
        // mdb-export prints the impossible date 1900-01-00 00:00:00.
        name: "negativeDate",
        applies: (type) => type === "datetime",
        matches: (other, text) => text === "1900-01-00 00:00:00" && other !== null && other < DAY_ONE_SECONDS,
    },
    {
        // Binary values: mdb-export stops at the first 00 byte (so a value starting with 00
        // prints as an empty cell).
        name: "binaryCutAtZeroByte",
        applies: (type) => type === "binary" || type === "ole",
        matches: (other, text) => {
            if (other === null) return false;
            const shown = (text ?? "").toLowerCase();
            return shown.length % 2 === 0 && other.startsWith(shown) && other.slice(shown.length, shown.length + 2) === "00";
        },
    },
    {
        // Memo and text values: the same cut at the first 00 (the stored trailing 00 of the
        // data-definition and pass-through SQL texts in MSysQueries).
        name: "textCutAtZeroByte",
        applies: (type) => type === "memo" || type === "text",
        matches: (other, text) => {
            if (other === null) return false;
            const zero = other.indexOf("\u0000");
            return zero >= 0 && (text ?? "") === other.slice(0, zero);
        },
    },
    {
        // Empty values: mdb-export prints a present value of length 0 (an empty text, or empty
        // binary data) as an empty cell, the same as Null.
        name: "emptyValueAsNull",
        applies: (type) => type === "text" || type === "memo" || type === "binary" || type === "ole",
        matches: (other, text) => text === null && other === "",
    },
];

// The fifth fault is one of order, not of a cell: mdbtools (and mdb-reader too) list a row that
// was moved to another page (row pointer 0x8000) where the moved copy sits physically, while we
// list it at its pointer row, as the original engine's index leaves reference it. compare.mjs
// accepts a different order only when every row still matches one-to-one and both independent
// readers agree with each other on their order.

export function recogniseFault(type, other, exportText) {
    for (const fault of MDBTOOLS_FAULTS) if (fault.applies(type) && fault.matches(other, exportText)) return fault.name;
    return null;
}
