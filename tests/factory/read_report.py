#!/usr/bin/env python3
"""Prints what a spreadsheet reader that is not ours (openpyxl) finds in a report
workbook: the recalculation flag, then one line per non-empty cell of the first
two sheets: sheet, cell, type and value, tab-separated."""
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
print("fullCalcOnLoad\t%s" % bool(wb.calculation.fullCalcOnLoad))
for index, ws in enumerate(wb.worksheets[:2], start=1):
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("%d\t%s\t%s\t%s" % (index, cell.coordinate, type(cell.value).__name__, cell.value))
