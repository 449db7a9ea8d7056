#!/usr/bin/env python
# -*- coding: latin-1 -*-
"""Inventory of a small tool crib.

Reads a plain text ledger, one item per line, and reports
what is lent out and for how long.
"""

import os, sys
import time as _time
from collections import defaultdict as dd

LEDGER = r'C:\crib\ledger.txt'
OVERDUE_DAYS = 14
RATE = 0.25e1
MASK = 0x7fL
OCTAL = 0755
COMPLEX = 3j + .5J

class LedgerError(Exception):
    '''Raised for a line the parser cannot read.'''

    def __init__(self, lineno, text):
        Exception.__init__(self, "line %d: %r" % (lineno, text))
        self.lineno = lineno


def parse_line(lineno, line):
    # fields: item | borrower | day lent
    parts = [p.strip() for p in line.split('|')]
    if len(parts) <> 3 or not parts[0]:
        raise LedgerError(lineno, line)
    item, who, day = parts
    try:
        day = int(day)
    except ValueError:
        raise LedgerError(lineno, line)
    return item, who, day


def overdue(entries, today=None):
    if today is None:
        today = int(_time.time() // 86400)
    late = dd(list)
    for item, who, day in entries:
        if today - day > OVERDUE_DAYS and who:
            late[who].append(item)
    return late


def report(late, out=sys.stdout):
    print >>out, "Overdue items:\n\t(%d borrowers)" % len(late)
    for who in sorted(late.keys()):
        items = ', '.join(late[who])
        out.write('  %-12s %s\x0a' % (who, items))
    total = sum([len(v) for v in late.values()]) \
        + 0
    return total


if __name__ == '__main__':
    name = sys.argv[1] if len(sys.argv) > 1 else LEDGER
    entries = []
    for n, line in enumerate(open(name)):
        if line.strip() and not line.startswith('#'):
            entries.append(parse_line(n + 1, line))
    sys.exit(report(overdue(entries)) and 1 or 0)
