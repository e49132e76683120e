#!/usr/bin/env python3
"""Turns the vectors' JSON description into line-oriented files that the C++ tests read without a JSON
library (the Windows flavour has none). Run from this folder: make_vector_index.py CASES.JSON EVENTS_DIR"""
import json, os, sys

cases = json.load(open(sys.argv[1]))
events_dir = sys.argv[2]
hexs = lambda s: s.encode('latin-1').hex() or '-'
with open('vectors/cases.txt', 'w') as out:
    for c in cases['cases']:
        out.write('case %s\n' % c['name'])
        out.write('first %s\n' % c['first_volume'])
        out.write('open %d\nstatus %d\n' % (c['open_status'], c['status']))
        out.write('extract_all %d\n' % (c['extract_all_status'] if c['extract_all_status'] is not None else -1))
        out.write('countdown_end %d\n' % c['progress_countdown_end'])
        for e in c['entries']:
            out.write('entry %d %s %s %d %d %d %d %s %d %d\n' % (
                e['index'], e['name_hex'] or '-', e['extra_hex'] or '-', e['size'], e['dosDate'], e['dosTime'],
                e['status'], e['content'] or '-', len(e['flushes']), len(e['writes'])))
        out.write('end\n')
        ev = json.load(open(os.path.join(events_dir, c['name'] + '.json')))
        with open('vectors/%s.events' % c['name'], 'w') as eo:
            for kind, a, b in ev:
                if kind == 'status':
                    eo.write('S %d %s\n' % (a, hexs(b)))
                elif kind == 'error':
                    eo.write('E %d %s\n' % (a, '-' if b is None else hexs(b)))
                else:
                    eo.write('P %d %d\n' % (a, b))
