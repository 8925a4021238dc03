#!/usr/bin/env python3
"""Reads a spreadsheet file back for tests, independently of the code that
wrote it, and prints its contents as JSON.

Usage: read_spreadsheet.py FILE [SOFFICE]

The format is told by the content, not the name: an OLE2 compound file is
taken as Excel 97-2003 and converted to .xlsx by LibreOffice (SOFFICE, or
soffice from PATH) before reading; anything else must be an .xlsx file.

Output: {"format": "xlsx"|"xls", "sheets": [{"name", "max_row", "max_column",
"cells": [[row, column, value, data_type, number_format], ...],
"widths": {"<column>": width, ...}}]}. Only cells with a value are listed,
and max_row/max_column are those of the last such cell (0 on an empty
sheet). Widths are in characters as a spreadsheet program shows them (what
was set as the column width), listed only for columns with a width of their
own.
"""

import datetime
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

import openpyxl

OLE2_SIGNATURE = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
CONVERSION_SECONDS = 240
# Maximum digit width, in pixels, of the default font (Calibri 11) that file
# widths are reckoned in.
DIGIT_PIXELS = 7


class ReadError(Exception):
    pass


def convert_to_xlsx(path, soffice, work):
    if not soffice:
        raise ReadError("soffice is needed to read .xls files but is not in PATH")
    profile = os.path.join(work, "profile")
    out = os.path.join(work, "out")
    os.mkdir(out)
    source = os.path.join(work, "source.xls")
    shutil.copyfile(path, source)
    command = [soffice, "--headless", "--norestore",
               "-env:UserInstallation=" + pathlib.Path(profile).as_uri(),
               "--convert-to", "xlsx", "--outdir", out, source]
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=CONVERSION_SECONDS, check=False)
    except subprocess.TimeoutExpired as error:
        raise ReadError("soffice did not convert the file within %d seconds" % CONVERSION_SECONDS) from error
    converted = os.path.join(out, "source.xlsx")
    if run.returncode != 0 or not os.path.isfile(converted):
        raise ReadError("soffice could not convert the file (exit code %d): %s"
                        % (run.returncode, (run.stdout + run.stderr).decode(errors="replace").strip()))
    return converted


def text_of(value):
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return str(value)


def characters(file_width):
    # The inverse of how a width in characters is stored: whole pixels of
    # digits plus 5 pixels of padding, in 1/256ths of a digit.
    return max(0.0, round((file_width * DIGIT_PIXELS - 5) / DIGIT_PIXELS, 2))


def custom_widths(archive):
    """Widths set for columns, by sheet name, from the sheets' <col> elements:
    openpyxl reports a width for every column with a style, so whether it was
    set is read from the file itself."""
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    relationships = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
    package = "{http://schemas.openxmlformats.org/package/2006/relationships}"
    targets = {}
    links = ElementTree.fromstring(archive.read("xl/_rels/workbook.xml.rels"))
    for relationship in links.iter(package + "Relationship"):
        target = relationship.get("Target")
        targets[relationship.get("Id")] = target.lstrip("/") if target.startswith("/") else "xl/" + target
    widths = {}
    for sheet in ElementTree.fromstring(archive.read("xl/workbook.xml")).iter(main + "sheet"):
        part = ElementTree.fromstring(archive.read(targets[sheet.get(relationships + "id")]))
        columns = {}
        for column in part.iter(main + "col"):
            if column.get("customWidth") not in ("1", "true") or column.get("width") is None:
                continue
            # One element may stand for a run of columns.
            for number in range(int(column.get("min")), int(column.get("max")) + 1):
                columns[str(number)] = characters(float(column.get("width")))
        widths[sheet.get("name")] = columns
    return widths


def read_sheet(sheet, widths):
    cells = []
    # Only the cells the file holds: walking the sheet's whole extent would
    # visit (and create) every empty cell up to its last used one.
    for (row, column), cell in sorted(sheet._cells.items()):  # pylint: disable=protected-access
        if cell.value is None:
            continue
        cells.append([row, column, text_of(cell.value), cell.data_type, cell.number_format])
    return {"name": sheet.title,
            "max_row": max((cell[0] for cell in cells), default=0),
            "max_column": max((cell[1] for cell in cells), default=0),
            "cells": cells, "widths": widths.get(sheet.title, {})}


def read(path, soffice):
    with open(path, "rb") as file:
        head = file.read(len(OLE2_SIGNATURE))
    with tempfile.TemporaryDirectory() as work:
        if head == OLE2_SIGNATURE:
            file_format = "xls"
            readable = convert_to_xlsx(path, soffice, work)
        else:
            file_format = "xlsx"
            readable = path
        with zipfile.ZipFile(readable) as archive:
            widths = custom_widths(archive)
        # A file object: openpyxl refuses names without an xlsx extension.
        with open(readable, "rb") as file:
            workbook = openpyxl.load_workbook(file)
            return {"format": file_format,
                    "sheets": [read_sheet(sheet, widths) for sheet in workbook.worksheets]}


def main(arguments):
    if len(arguments) not in (2, 3):
        print("usage: read_spreadsheet.py FILE [SOFFICE]", file=sys.stderr)
        return 2
    soffice = arguments[2] if len(arguments) == 3 else shutil.which("soffice")
    try:
        contents = read(arguments[1], soffice)
    except Exception as error:  # every failure is reported the same way
        print("%s: %s" % (arguments[1], error), file=sys.stderr)
        return 1
    json.dump(contents, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
