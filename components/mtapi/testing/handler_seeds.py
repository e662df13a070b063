"""The seed writer of the API objects' handler fuzz targets (their
fuzz/corpus/make_corpus.py scripts): each seed is a byte picking a bound
name of the object (the names of the package's tables/<pkg>/handlers*.tsv,
or of the given ones of them, in ascending byte order), then the bus
envelope (mt.TMessage) with its bodies, encoded by protoc from their text
form.

  import handler_seeds
  handler_seeds.write('dcs', 50, out_dir, {'login': ('Ev_..._Rsp', [('mt.TU32', 'value: 1')])})
"""

import glob
import os
import subprocess

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 3))
PROTO = os.path.join(ROOT, 'components', 'mtpbstruct', 'proto')


def names(pkg, tables=None):
    """The bound names of tables/<pkg>/handlers*.tsv, or of the given table files there."""
    out = set()
    base = os.path.join(ROOT, 'components', 'mtapi', 'tables', pkg)
    if tables:
        paths = [os.path.join(base, t) for t in tables]
    else:
        paths = sorted(glob.glob(os.path.join(base, 'handlers*.tsv')))
    for path in paths:
        with open(path) as f:
            for line in f:
                cols = line.rstrip('\n').split('\t')
                if line.startswith('#') or len(cols) < 6:
                    continue
                out.add(cols[5])
    return sorted(out, key=lambda n: n.encode())


def encode(record, text):
    protos = sorted(glob.glob(os.path.join(PROTO, '*.proto')))
    r = subprocess.run(['protoc', '-I', PROTO, f'--encode={record}'] + protos, input=text.encode(),
                       capture_output=True, check=True)
    return r.stdout


def envelope(name, bodies):
    text = f'header {{ msg_id: "{name}" }}\n'
    for record, body in bodies:
        content = ''.join(f'\\{b:03o}' for b in encode(record, body))
        text += f'body {{ name: "{record}" content: "{content}" }}\n'
    return encode('mt.TMessage', text)


def write(pkg, count, out, seeds, tables=None):
    """Writes out/<seed>.bin for each seed: (bus name, [(record, text), ...]);
    the first byte indexes the names of names(pkg, tables)."""
    order = names(pkg, tables)
    assert len(order) == count, (pkg, tables, len(order))
    os.makedirs(out, exist_ok=True)
    for seed, (name, bodies) in seeds.items():
        with open(os.path.join(out, seed + '.bin'), 'wb') as f:
            f.write(bytes([order.index(name)]) + envelope(name, bodies))
