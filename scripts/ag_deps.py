#!/usr/bin/env python3
"""Which kernel folder calls which: measured from the object files' symbols.

Each object file of the kernel (ag) and the bridge (af_ag) belongs to the
folder its source sits in (ag/core, ag/spline, ...).  A folder calls another
when one of its objects needs a symbol that an object of the other defines
(nm: 'U' against 'T', 'D', 'B' or 'R'; weak symbols, the inline functions of
headers, count for nobody).  The rules of ag/README.md, in its 'rules' block,
say which calls are allowed; --check fails on any other, --update rewrites
the README's measured table.

Usage: ag_deps.py BUILD_DIR [--readme ag/README.md] [--check] [--update]
       [--files]   (also list, for each call outside the rules, the symbols)
"""
import os
import re
import subprocess
import sys

FOLDERS = ['core', 'spline', 'surface', 'topology', 'intersect', 'ssx',
           'model', 'bridge']
BEGIN = '<!-- measured table: scripts/ag_deps.py BUILD_DIR --update -->'
END = '<!-- end of measured table -->'


def object_folder(path):
    """The kernel folder of one object file, or None when it is not one."""
    parts = path.replace(os.sep, '/').split('/')
    for i, p in enumerate(parts):
        if p in ('ag.dir', 'af_ag.dir') and i + 1 < len(parts):
            rest = parts[i + 1:]
            if rest[0] in FOLDERS:
                return rest[0]
            # A unity batch of one folder is named after that folder.
            for f in FOLDERS:
                if re.search(r'(^|[_/])%s([_.]|$)' % f, '/'.join(rest)):
                    return f
    return None


def scan(build):
    objs = []
    for root, _, files in os.walk(build):
        for f in files:
            if f.endswith('.o'):
                path = os.path.join(root, f)
                folder = object_folder(path)
                if folder:
                    objs.append((folder, path))
    if not objs:
        sys.exit('ag_deps: no kernel objects under %s (build the ag and af_ag '
                 'targets first)' % build)
    defs, needs = {}, []
    folder_of = dict((path, folder) for folder, path in objs)
    # One nm for many objects at a time: -A prefixes each line with its file.
    paths = [p for _, p in objs]
    for i in range(0, len(paths), 200):
        out = subprocess.run(['nm', '-P', '-A'] + paths[i:i + 200],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            head, _, rest = line.partition(': ')
            p = rest.split()
            if len(p) < 2 or head not in folder_of:
                continue
            sym, kind = p[0], p[1]
            if kind in 'TDBR':
                defs.setdefault(sym, folder_of[head])
            elif kind == 'U':
                needs.append((folder_of[head], head, sym))
    calls = {}
    for folder, path, sym in needs:
        to = defs.get(sym)
        if to and to != folder:
            calls.setdefault((folder, to), set()).add((os.path.basename(path), sym))
    return calls


def read_rules(readme):
    text = open(readme, encoding='utf-8').read()
    m = re.search(r'```rules\n(.*?)```', text, re.S)
    if not m:
        sys.exit('ag_deps: %s has no ```rules block' % readme)
    allowed = set()
    for line in m.group(1).splitlines():
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        left, _, right = line.partition('->')
        src = left.strip()
        if src not in FOLDERS:
            sys.exit('ag_deps: unknown folder %r in the rules' % src)
        for dst in right.split():
            if dst not in FOLDERS:
                sys.exit('ag_deps: unknown folder %r in the rules' % dst)
            allowed.add((src, dst))
    return text, allowed


def demangle(sym):
    try:
        return subprocess.run(['c++filt', sym], capture_output=True,
                              text=True).stdout.strip() or sym
    except OSError:
        return sym


def table(calls):
    used = [f for f in FOLDERS if any(f in k for k in calls)]
    rows = ['| calls into: | ' + ' | '.join('`%s`' % f for f in used) + ' |',
            '|---' * (len(used) + 1) + '|']
    for a in used:
        cells = []
        for b in used:
            n = len({s for _, s in calls.get((a, b), ())})
            cells.append('.' if a == b else (str(n) if n else ''))
        rows.append('| `%s` | ' % a + ' | '.join(cells) + ' |')
    return '\n'.join(rows)


def main(argv):
    args = [a for a in argv if not a.startswith('--')]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    readme = 'ag/README.md'
    if '--readme' in argv:
        readme = argv[argv.index('--readme') + 1]
    calls = scan(build)
    text, allowed = read_rules(readme)
    bad = sorted(k for k in calls if k not in allowed)
    print('Symbols each kernel folder takes from another (rows call columns):')
    print(table(calls))
    if '--update' in argv:
        body = BEGIN + '\n' + table(calls) + '\n' + END
        if BEGIN in text and END in text:
            text = re.sub(re.escape(BEGIN) + '.*?' + re.escape(END),
                          lambda _: body, text, flags=re.S)
        else:
            text += '\n' + body + '\n'
        open(readme, 'w', encoding='utf-8').write(text)
    for a, b in bad:
        print('NOT ALLOWED: %s/ calls into %s/' % (a, b))
        for obj, sym in sorted(calls[(a, b)]):
            print('    %s needs %s' % (obj, demangle(sym)))
    if '--check' in argv and bad:
        print('ag_deps: %d folder call(s) outside the rules of %s: move the '
              'function to the folder it belongs to, call it through a class '
              'slot, or record the call with its reason in the rules'
              % (len(bad), readme))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
