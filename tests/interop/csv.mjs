// CSV reader for the exports compared by the interop harness (ours and mdb-export).
// Returns rows of cells; a cell is null when it was empty and unquoted, else its text
// (quotes removed, doubled quotes undone). Newlines inside quotes belong to the cell.

export function parseCsv(text) {
    const rows = [];
    let row = [];
    let i = 0;
    const n = text.length;
    if (n === 0) return rows;
    for (;;) {
        let cell;
        if (text[i] === '"') {
            let value = "";
            i++;
            for (;;) {
                const q = text.indexOf('"', i);
                if (q < 0) throw new Error(`unterminated quoted cell in CSV row ${rows.length + 1}`);
                value += text.slice(i, q);
                i = q + 1;
                if (text[i] === '"') {
                    value += '"';
                    i++;
                } else break;
            }
            cell = value;
        } else {
            let end = i;
            while (end < n && text[end] !== "," && text[end] !== "\n") end++;
            const raw = text.slice(i, end).replace(/\r$/, "");
            cell = raw === "" ? null : raw;
            i = end;
        }
        row.push(cell);
        if (i >= n) {
            rows.push(row);
            return rows;
        }
        const sep = text[i++];
        if (sep === "\r" && text[i] === "\n") i++;
        if (sep === ",") continue;
        if (sep !== "\n" && sep !== "\r") throw new Error(`unexpected ${JSON.stringify(sep)} after a quoted cell in CSV row ${rows.length + 1}`);
        rows.push(row);
        row = [];
        if (i >= n) return rows;
    }
}
