# Writes htmlentitytable.cpp from the HTML named character references that Python
# ships (html.entities.html5, the WHATWG list). Run from this folder: python3 generate_htmlentitytable.py
import html.entities as e
names = sorted(k[:-1] for k in e.html5 if k.endswith(';'))
out = []
out.append('// The HTML named character references (the names that end with ";"), sorted by\n'
           '// name in byte order for binary search. Generated from the WHATWG entity list.\n'
           '// clang-format off\n')
out.append('#include "content/htmlentitytable.h"\n\n')
out.append('const HtmlEntityTable::Entry HtmlEntityTable::entries[] = {\n')
line = ''
for n in names:
    v = e.html5[n + ';']
    cps = [ord(c) for c in v]
    assert len(cps) in (1, 2)
    a = cps[0]; b = cps[1] if len(cps) == 2 else 0
    item = '{"%s",0x%X,0x%X},' % (n, a, b)
    if len(line) + len(item) > 96:
        out.append(line + '\n'); line = ''
    line += item
out.append(line + '\n};\n\n')
out.append('const int HtmlEntityTable::count = int(sizeof(entries) / sizeof(entries[0]));\n')
out.append('// clang-format on\n')
open('htmlentitytable.cpp', 'w').write(''.join(out))
print(len(names), max(len(n) for n in names))
