#!/usr/bin/env python3
"""Checks a workbook saved by an unattended scan of the bundled sample scan
against its ground truth: every text read is the truth's for that box and
position, positions without a readable code stay empty, most codes are read,
and the summary printed by the run agrees with the workbook.

Usage: check_sample_results.py RESULTS.xlsx TRUTH.csv [SUMMARY.txt]
"""
import csv
import re
import sys

import openpyxl

# A floor far under today's rate: a guard against a broken cut or export,
# not an accuracy target.
MIN_READ_SHARE = 0.8


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    results, truth_path = sys.argv[1], sys.argv[2]
    truth = {}
    with open(truth_path, newline="", encoding="utf-8") as f:
        for row in csv.reader(line for line in f if not line.startswith("#")):
            if row and row[0] != "box":
                truth[(int(row[0]), int(row[1]))] = (row[2], row[5])

    book = openpyxl.load_workbook(results)
    problems = []
    counts = {}
    for box, sheet in enumerate(book.worksheets[:2], start=1):
        positions = sum(1 for (b, _) in truth if b == box)
        header = [sheet.cell(1, c).value for c in range(1, 8)]
        if header != ["#", "Position", "Barcode", "Box ID", "Box Description", "Box Type", "Box Location"]:
            problems.append(f"box {box}: header row is {header}")
        if sheet.max_row != positions + 1:
            problems.append(f"box {box}: {sheet.max_row - 1} grid rows for {positions} positions")
        read = codes = 0
        for n in range(1, positions + 1):
            kind, text = truth[(box, n)]
            codes += kind == "code"
            cells = [sheet.cell(n + 1, c) for c in (1, 2, 3)]
            if [c.value for c in cells[:2]] != [str(n), str(n)]:
                problems.append(f"box {box} row {n + 1}: numbered {[c.value for c in cells[:2]]}")
            # An empty cell is left out of the file and takes its column's format.
            if any(c.value not in (None, "") and c.number_format != "@" for c in cells):
                problems.append(f"box {box} row {n + 1}: not formatted as text")
            value = cells[2].value
            if value in (None, ""):
                continue
            read += 1
            if kind != "code" or value != text:
                problems.append(f"box {box} position {n}: read {value!r}, the truth is {kind} {text!r}")
        counts[box] = (read, positions - read)
        print(f"box {box}: {read} of {positions} positions read ({codes} readable codes)")
        if read < codes * MIN_READ_SHARE:
            problems.append(f"box {box}: only {read} of {codes} codes read")

    if len(sys.argv) == 4:
        with open(sys.argv[3], encoding="utf-8") as f:
            summary = f.read()
        for box, (read, failed) in counts.items():
            if not re.search(rf"^Box {box}: {read} decoded, {failed} failed$", summary, re.M):
                problems.append(f"the summary does not say box {box}: {read} decoded, {failed} failed:\n{summary}")

    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
