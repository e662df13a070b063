#!/usr/bin/env python3
"""Known answers for the TLS 1.2 PRF over HMAC-SM3 (and HMAC-SHA256) and for
SM4-CBC records, computed with the openssl command-line tool alone.

  kat_sm3_prf.py prf <digest> <pms-hex> <client-random-hex> <server-random-hex>
                     <transcript-hash-hex> <key-block-len>
      prints master=<hex>, key_block=<hex>, client_finished=<hex>,
      server_finished=<hex>, one per line.
  kat_sm3_prf.py record <mac-key-hex> <key-hex> <seq> <record-hex> <workdir>
      decrypts a TLS 1.1-style SM4-CBC record (header, explicit IV,
      ciphertext) with `openssl enc -d -sm4-cbc -nopad`, checks the padding
      bytes and the HMAC-SM3 over seq || type || version || length || data,
      and prints data=<hex> (exit 1 with a reason on stderr otherwise).

Digests: SM3 or SHA256. HMAC via `openssl mac -digest <d> -macopt hexkey:<k> HMAC`.
"""
import os
import subprocess
import sys
import tempfile


def hmac(digest, key, data, workdir=None):
    with tempfile.NamedTemporaryFile(dir=workdir, delete=False) as f:
        f.write(data)
        path = f.name
    try:
        out = subprocess.run(
            ["openssl", "mac", "-digest", digest, "-macopt", "hexkey:" + key.hex(), "-in", path, "HMAC"],
            check=True, capture_output=True, text=True).stdout.strip()
    finally:
        os.unlink(path)
    return bytes.fromhex(out)


def p_hash(digest, secret, seed, length):
    out = b""
    a = hmac(digest, secret, seed)
    while len(out) < length:
        out += hmac(digest, secret, a + seed)
        a = hmac(digest, secret, a)
    return out[:length]


def prf(digest, secret, label, seed, length):
    return p_hash(digest, secret, label + seed, length)


def cmd_prf(args):
    digest, pms, cr, sr, th, kb_len = args
    pms, cr, sr, th = (bytes.fromhex(x) for x in (pms, cr, sr, th))
    master = prf(digest, pms, b"master secret", cr + sr, 48)
    key_block = prf(digest, master, b"key expansion", sr + cr, int(kb_len))
    cf = prf(digest, master, b"client finished", th, 12)
    sf = prf(digest, master, b"server finished", th, 12)
    print("master=" + master.hex())
    print("key_block=" + key_block.hex())
    print("client_finished=" + cf.hex())
    print("server_finished=" + sf.hex())
    return 0


def cmd_record(args):
    mac_key, key, seq, record, workdir = args
    mac_key, key, record = bytes.fromhex(mac_key), bytes.fromhex(key), bytes.fromhex(record)
    seq = int(seq)
    header, body = record[:5], record[5:]
    if int.from_bytes(header[3:5], "big") != len(body):
        print("record length does not match", file=sys.stderr)
        return 1
    iv, ct = body[:16], body[16:]
    ct_path = os.path.join(workdir, "record.ct")
    pt_path = os.path.join(workdir, "record.pt")
    with open(ct_path, "wb") as f:
        f.write(ct)
    subprocess.run(["openssl", "enc", "-d", "-sm4-cbc", "-K", key.hex(), "-iv", iv.hex(), "-nopad",
                    "-in", ct_path, "-out", pt_path], check=True, capture_output=True)
    with open(pt_path, "rb") as f:
        pt = f.read()
    pad = pt[-1]
    if pt[-(pad + 1):] != bytes([pad]) * (pad + 1):
        print("bad padding", file=sys.stderr)
        return 1
    data, mac = pt[:-(pad + 1) - 32], pt[-(pad + 1) - 32:-(pad + 1)]
    mac_input = seq.to_bytes(8, "big") + header[0:3] + len(data).to_bytes(2, "big") + data
    if hmac("SM3", mac_key, mac_input, workdir) != mac:
        print("bad mac", file=sys.stderr)
        return 1
    print("data=" + data.hex())
    return 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "prf" and len(sys.argv) == 8:
        return cmd_prf(sys.argv[2:])
    if len(sys.argv) >= 2 and sys.argv[1] == "record" and len(sys.argv) == 7:
        return cmd_record(sys.argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
