#!/usr/bin/python3
"""Prints a workbook's first sheet as JSON, read with openpyxl: every cell
with a value or an alignment, the merged ranges and the column widths."""
import json
import sys

import openpyxl
from openpyxl.cell.cell import MergedCell

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if isinstance(cell, MergedCell):
            continue  # the covered part of a merged range
        a = cell.alignment
        if cell.value is None and a.horizontal is None and a.vertical is None:
            continue
        cells[cell.coordinate] = {
            "value": cell.value,
            "type": cell.data_type,
            "horizontal": a.horizontal,
            "vertical": a.vertical,
        }
widths = {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth}
json.dump({
    "sheet": sheet.title,
    "cells": cells,
    "merges": sorted(str(r) for r in sheet.merged_cells.ranges),
    "widths": widths,
}, sys.stdout)
