#!/usr/bin/env python3
"""The SM2 key agreement (GB/T 32918.3, section 6.1), computed apart from the
TLS layer: Python integers for the curve, SM3 of its own (GB/T 32905), no
library beyond the standard one.

  kat_sm2_kx.py example
      runs the standard's worked example (annex A.2: the Fp-256 test curve,
      users ALICE123@YAHOO.COM and BILL456@YAHOO.COM, a 128-bit key) and
      prints its values, one name=<HEX> per line: PA, PB, ZA, ZB, RA, RB, K
      (points as x || y).
  kat_sm2_kx.py agree <curve> <klen-bytes> <id-A-hex> <id-B-hex> <dA> <rA> <dB> <rB>
      the initiator A and the responder B agree on a key of klen bytes: the
      static private keys dA, dB and the ephemeral ones rA, rB (hex); the
      public points are computed from them. Prints K=<hex> (exit 1 when the
      two sides' keys differ). Curves: sm2 (GB/T 32918.5) or example.
"""
import sys

CURVES = {
    # The recommended curve of GB/T 32918.5.
    "sm2": dict(
        p=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF,
        a=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC,
        b=0x28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93,
        gx=0x32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7,
        gy=0xBC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0,
        n=0xFFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123,
        h=1),
    # The Fp-256 curve of the worked examples of GB/T 32918.
    "example": dict(
        p=0x8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3,
        a=0x787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498,
        b=0x63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A,
        gx=0x421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D,
        gy=0x0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2,
        n=0x8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7,
        h=1),
}

# --- SM3 (GB/T 32905) --------------------------------------------------------

_IV = [0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600, 0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E]
_M = 0xFFFFFFFF


def _rotl(x, k):
    k %= 32
    return ((x << k) | (x >> (32 - k))) & _M


def _p0(x):
    return x ^ _rotl(x, 9) ^ _rotl(x, 17)


def _p1(x):
    return x ^ _rotl(x, 15) ^ _rotl(x, 23)


def _compress(v, block):
    w = [int.from_bytes(block[4 * i:4 * i + 4], "big") for i in range(16)]
    for j in range(16, 68):
        w.append(_p1(w[j - 16] ^ w[j - 9] ^ _rotl(w[j - 3], 15)) ^ _rotl(w[j - 13], 7) ^ w[j - 6])
    w1 = [w[j] ^ w[j + 4] for j in range(64)]
    a, b, c, d, e, f, g, h = v
    for j in range(64):
        t = 0x79CC4519 if j < 16 else 0x7A879D8A
        ss1 = _rotl((_rotl(a, 12) + e + _rotl(t, j)) & _M, 7)
        ss2 = ss1 ^ _rotl(a, 12)
        if j < 16:
            ff, gg = a ^ b ^ c, e ^ f ^ g
        else:
            ff, gg = (a & b) | (a & c) | (b & c), (e & f) | (~e & g)
        tt1 = (ff + d + ss2 + w1[j]) & _M
        tt2 = (gg + h + ss1 + w[j]) & _M
        d, c, b, a = c, _rotl(b, 9), a, tt1
        h, g, f, e = g, _rotl(f, 19), e, _p0(tt2)
    return [x ^ y for x, y in zip(v, [a, b, c, d, e, f, g, h])]


def sm3(data):
    bits = len(data) * 8
    msg = data + b"\x80" + b"\x00" * ((55 - len(data)) % 64) + bits.to_bytes(8, "big")
    v = list(_IV)
    for i in range(0, len(msg), 64):
        v = _compress(v, msg[i:i + 64])
    return b"".join(x.to_bytes(4, "big") for x in v)


# --- the curve ---------------------------------------------------------------


class Curve:
    def __init__(self, p, a, b, gx, gy, n, h):
        self.p, self.a, self.b, self.n, self.h = p, a, b, n, h
        self.g = (gx, gy)
        self.size = (p.bit_length() + 7) // 8

    def on_curve(self, pt):
        x, y = pt
        return 0 <= x < self.p and 0 <= y < self.p and (y * y - (x * x * x + self.a * x + self.b)) % self.p == 0

    def add(self, p1, p2):
        if p1 is None:
            return p2
        if p2 is None:
            return p1
        p = self.p
        if p1[0] == p2[0] and (p1[1] + p2[1]) % p == 0:
            return None
        if p1 == p2:
            lam = (3 * p1[0] * p1[0] + self.a) * pow(2 * p1[1], -1, p) % p
        else:
            lam = (p2[1] - p1[1]) * pow(p2[0] - p1[0], -1, p) % p
        x = (lam * lam - p1[0] - p2[0]) % p
        return x, (lam * (p1[0] - x) - p1[1]) % p

    def mul(self, k, pt):
        out = None
        while k:
            if k & 1:
                out = self.add(out, pt)
            pt = self.add(pt, pt)
            k >>= 1
        return out

    def fe(self, v):
        return v.to_bytes(self.size, "big")


def user_hash(curve, ident, pub):
    """Z = SM3(ENTL || ID || a || b || xG || yG || xP || yP)."""
    entl = (len(ident) * 8).to_bytes(2, "big")
    return sm3(entl + ident + curve.fe(curve.a) + curve.fe(curve.b) + curve.fe(curve.g[0]) + curve.fe(curve.g[1]) +
               curve.fe(pub[0]) + curve.fe(pub[1]))


def kdf(z, klen):
    out = b""
    ct = 1
    while len(out) < klen:
        out += sm3(z + ct.to_bytes(4, "big"))
        ct += 1
    return out[:klen]


def shared_key(curve, d, r, own_r_pub, peer_pub, peer_r_pub, za, zb, klen):
    """One side's steps A4-A8 (B3-B7): t = d + x̄·r, V = [h·t](P + [x̄']R'),
    K = KDF(xV || yV || ZA || ZB)."""
    n = curve.n
    w = (n.bit_length() + 1) // 2 - 1
    bar = lambda x: (1 << w) + (x & ((1 << w) - 1))
    t = (d + bar(own_r_pub[0]) * r) % n
    if not curve.on_curve(peer_r_pub):
        raise ValueError("the peer's ephemeral point is not on the curve")
    v = curve.mul(curve.h * t, curve.add(peer_pub, curve.mul(bar(peer_r_pub[0]), peer_r_pub)))
    if v is None:
        raise ValueError("V is the point at infinity")
    return kdf(curve.fe(v[0]) + curve.fe(v[1]) + za + zb, klen)


def agree(curve, klen, id_a, id_b, da, ra, db, rb):
    pa, pb = curve.mul(da, curve.g), curve.mul(db, curve.g)
    ra_pub, rb_pub = curve.mul(ra, curve.g), curve.mul(rb, curve.g)
    za, zb = user_hash(curve, id_a, pa), user_hash(curve, id_b, pb)
    ka = shared_key(curve, da, ra, ra_pub, pb, rb_pub, za, zb, klen)  # A, the initiator
    kb = shared_key(curve, db, rb, rb_pub, pa, ra_pub, za, zb, klen)  # B, the responder
    return dict(PA=pa, PB=pb, RA=ra_pub, RB=rb_pub, ZA=za, ZB=zb, KA=ka, KB=kb)


def point_hex(curve, pt):
    return (curve.fe(pt[0]) + curve.fe(pt[1])).hex().upper()


def cmd_example():
    curve = Curve(**CURVES["example"])
    v = agree(curve, 16, b"ALICE123@YAHOO.COM", b"BILL456@YAHOO.COM",
              0x6FCBA2EF9AE0AB902BC3BDE3FF915D44BA4CC78F88E2F8E7F8996D3B8CCEEDEE,
              0x83A2C9C8B96E5AF70BD480B472409A9A327257F1EBB73F5B073354B248668563,
              0x5E35D7D3F3C54DBAC72E61819E730B019A84208CA3A35E4C2E353DFCCB2A3B53,
              0x33FE21940342161C55619C4A0C060293D543C80AF19748CE176D83477DE71C80)
    if v["KA"] != v["KB"]:
        print("the two sides' keys differ", file=sys.stderr)
        return 1
    for name in ("PA", "PB", "RA", "RB"):
        print(name + "=" + point_hex(curve, v[name]))
    print("ZA=" + v["ZA"].hex().upper())
    print("ZB=" + v["ZB"].hex().upper())
    print("K=" + v["KA"].hex().upper())
    return 0


def cmd_agree(args):
    name, klen, id_a, id_b, da, ra, db, rb = args
    curve = Curve(**CURVES[name])
    v = agree(curve, int(klen), bytes.fromhex(id_a), bytes.fromhex(id_b), *(int(x, 16) for x in (da, ra, db, rb)))
    if v["KA"] != v["KB"]:
        print("the two sides' keys differ", file=sys.stderr)
        return 1
    print("K=" + v["KA"].hex())
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "example":
        return cmd_example()
    if len(sys.argv) == 10 and sys.argv[1] == "agree":
        return cmd_agree(sys.argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
