"""Prints the DLL benchmark's results (run.sh's results.txt) as a Markdown table.

    table.py ARCH RESULTS

A cell is the median of the per-round ratios A / B with their 25th-75th percentiles,
then the median time of A; a column is where standard output went.
"""
import sys

COLUMNS = ["file", "pipe", "pipe-cat", "null", "terminal"]
HEADINGS = {"pipe": "pipe", "pipe-cat": "pipe (cat)"}


def duration(micros):
    if micros >= 1000:
        return f"{micros / 1000:.1f} ms"
    return f"{micros:.1f} µs" if micros >= 10 else f"{micros:.2f} µs"


def cell(fields):
    ratio, p25, p75 = (float(f) for f in fields[11:14])
    if ratio >= 100:
        spread = f"{ratio:.0f}"
    elif ratio < 0.1:
        spread = f"{ratio:.2g}"
    else:
        spread = f"{ratio:.2f} [{p25:.2f}–{p75:.2f}]"
    return f"{spread} ({duration(float(fields[5]))})"


def main(arch, path):
    rows, cells = [], {}
    with open(path, encoding="utf-8") as results:
        for line in results:
            fields = line.rstrip("\n").split("|")
            if len(fields) < 14:
                continue
            label, set_name, interfaces, operation, what = fields[:5]
            key = (set_name, operation, what)
            if key not in cells:
                rows.append((key, f"{set_name} ({interfaces})"))
                cells[key] = {}
            cells[key][label] = cell(fields)
    print(f"**{arch}** — ratio A / B, median of the rounds [25th–75th percentile]; A's median time")
    print()
    columns = [c for c in COLUMNS if any(c in cells[k] for k, _ in rows)]
    print("| set | operation | A / B | " + " | ".join(HEADINGS.get(c, c) for c in columns) + " |")
    print("|---|---|---|" + "---|" * len(columns))
    for key, set_label in rows:
        print(f"| {set_label} | {key[1]} | {key[2]} | " + " | ".join(cells[key].get(c, "") for c in columns) + " |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
