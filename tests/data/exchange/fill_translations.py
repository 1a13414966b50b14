# Edits a PO file as a translator's tool would, through polib: every
# message gets a translation that tries the language file's encodings (line
# breaks, quotes, "&", "%s", non-ASCII, edge spaces, "|" outside resource
# strings), and no message stays
# fuzzy. With "confirm", the translations stay and only the fuzzy flags go.
# Usage: fill_translations.py IN.po OUT.po [confirm]
import sys

import polib

TEXTS = [
    'Zeile eins\nZeile "zwei"',
    '  Kanten mit Leerzeichen  ',
    'Öffnen & Schließen',
    'Datei %s fehlt',
    '«Привет» — 日本語',
]
# A resource string reads every "|" as a line break.
ENTRY_TEXTS = TEXTS + ['Kurz|Lang erklärt']

po = polib.pofile(sys.argv[1])
confirm_only = len(sys.argv) > 3 and sys.argv[3] == 'confirm'
for i, entry in enumerate(po):
    if not confirm_only:
        # The form's own caption cannot hold a line break.
        if "the form's caption" in entry.comment:
            choices = ENTRY_TEXTS[1:]
        elif 'resource string' in entry.comment:
            choices = TEXTS
        else:
            choices = ENTRY_TEXTS
        entry.msgstr = choices[i % len(choices)]
    if 'fuzzy' in entry.flags:
        entry.flags.remove('fuzzy')
po.save(sys.argv[2])
