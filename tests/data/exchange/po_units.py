# Prints the units of a PO file as JSON, read through polib: the unit's name
# (msgctxt, or for a PO that xliff2po made, its first location), msgid,
# msgstr and whether it is fuzzy. Usage: po_units.py FILE.po
import json
import sys

import polib


def name(entry):
    if entry.msgctxt is not None:
        return entry.msgctxt
    return entry.occurrences[0][0] if entry.occurrences else ''


units = [[name(e), e.msgid, e.msgstr, 'fuzzy' in e.flags] for e in polib.pofile(sys.argv[1])]
print(json.dumps(units, ensure_ascii=False, indent=1))
