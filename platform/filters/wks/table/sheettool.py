#!/usr/bin/env python3
"""Independent readers and writers of the codec tests.

  sheettool.py dump-xlsx FILE    every cell of every sheet, through openpyxl
  sheettool.py dump-xls FILE     the same through xlrd
  sheettool.py make-xlsx FILE    the fixture sheet written by openpyxl
  sheettool.py convert IN OUT    ssconvert IN OUT (exit 77 when absent)

A dump is one line per sheet "S <hex name>", then one line per cell
"<row> <col> N|D|T <value>", numbers and dates (days from 1899-12-30) in
repr form, texts as the hex of their UTF-8 bytes.
"""
import datetime
import shutil
import subprocess
import sys

EPOCH = datetime.datetime(1899, 12, 30)


def hexs(s):
    return s.encode('utf-8').hex()


def days(v):
    if isinstance(v, datetime.datetime):
        return (v - EPOCH).total_seconds() / 86400.0
    if isinstance(v, datetime.date):
        return float((v - EPOCH.date()).days)
    if isinstance(v, datetime.time):
        return (v.hour * 3600 + v.minute * 60 + v.second) / 86400.0
    raise TypeError(v)


def dump_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, data_only=True)
    for ws in wb.worksheets:
        print('S', hexs(ws.title))
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None:
                    continue
                r, k = c.row - 1, c.column - 1
                if isinstance(v, bool):
                    print(r, k, 'N', repr(float(v)))
                elif isinstance(v, (int, float)):
                    print(r, k, 'N', repr(float(v)))
                elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                    print(r, k, 'D', repr(days(v)))
                else:
                    print(r, k, 'T', hexs(str(v)))


def dump_xls(path):
    import xlrd
    wb = xlrd.open_workbook(path)
    for ws in wb.sheets():
        print('S', hexs(ws.name))
        for r in range(ws.nrows):
            for k in range(ws.ncols):
                c = ws.cell(r, k)
                if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if c.ctype == xlrd.XL_CELL_DATE:
                    print(r, k, 'D', repr(float(c.value)))
                elif c.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_BOOLEAN):
                    print(r, k, 'N', repr(float(c.value)))
                elif c.ctype == xlrd.XL_CELL_TEXT:
                    print(r, k, 'T', hexs(c.value))


FIXTURE = [
    ['Name', 'Value', 'When', 'Note'],
    ['Smith, John', 1.5, datetime.date(2024, 3, 5), 'He said "hi", twice'],
    ['Line one\nLine two', -42.0, datetime.datetime(2024, 3, 5, 13, 30, 15), 'Zürich – 東京'],
    [None, 0.0, None, "it's"],
    ['', 12345678.125, datetime.date(1900, 3, 1), None],
]


def make_xlsx(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Data'
    for r, row in enumerate(FIXTURE):
        for k, v in enumerate(row):
            if v is None or v == '':
                continue
            c = ws.cell(row=r + 1, column=k + 1, value=v)
            if isinstance(v, datetime.datetime):
                c.number_format = 'yyyy-mm-dd hh:mm:ss'
            elif isinstance(v, datetime.date):
                c.number_format = 'yyyy-mm-dd'
    second = wb.create_sheet('Second sheet')
    second['B3'] = 'far'
    second['C3'] = True
    wb.save(path)


def main():
    cmd = sys.argv[1]
    if cmd == 'dump-xlsx':
        dump_xlsx(sys.argv[2])
    elif cmd == 'dump-xls':
        dump_xls(sys.argv[2])
    elif cmd == 'make-xlsx':
        make_xlsx(sys.argv[2])
    elif cmd == 'convert':
        if not shutil.which('ssconvert'):
            sys.exit(77)
        r = subprocess.run(['ssconvert'] + sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sys.exit(r.returncode)


if __name__ == '__main__':
    main()
