#!/usr/bin/env python3
"""Generates the named images of the messages, contacts and screenshot screens.

Input (--names): a UTF-8 text file, one image name a line ("消息提示",
"聊天-图片-hover", ...); empty lines and lines starting with "#" are skipped.
Output (--out): a folder holding one PNG per name (its file name: the first
12 hex digits of the name's SHA-1, so the files stay put as names come and
go) and "chatimages.qrc", the Qt resource that lists them under the prefix
"/chatimages" with the name (and ".png") as each file's alias. The names of
--animated (default: animated.txt beside --names, when there is one) are
animated images made by gen_loading_gif.py, listed with ".gif" as their
alias (":/chatimages/登录中.gif", for QMovie).

The artwork is the project's own placeholder: plain shapes whose size and
kind follow the name (portraits, badges, triangles, check boxes, buttons),
the colour taken from the name without its state, the state ("-normal",
"-hover", "-down", "-disable", "-在线", "-离线") lighter, darker or grey.
Pure Python (zlib), the same bytes on every run.
"""

import argparse
import colorsys
import hashlib
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_loading_gif  # noqa: E402

STATES = ("-normal", "-hover", "-down", "-pressed", "-press", "-disable", "-select", "-selected", "-在线", "-离线")
SUPER = 4  # supersampling per axis


def file_stem(name):
    return hashlib.sha1(name.encode("utf-8")).hexdigest()[:12]


def split_state(name):
    for state in STATES:
        if name.endswith(state):
            return name[: -len(state)], state
    return name, ""


def base_colour(stem):
    digest = hashlib.sha1(stem.encode("utf-8")).digest()
    hue = digest[0] / 255.0
    return colorsys.hls_to_rgb(hue, 0.50, 0.55)


def state_colour(rgb, state):
    r, g, b = rgb
    if state in ("-hover", "-select", "-selected"):
        return tuple(min(1.0, c * 0.7 + 0.3) for c in rgb)
    if state in ("-down", "-pressed", "-press"):
        return tuple(c * 0.7 for c in rgb)
    if state in ("-disable", "-离线"):
        grey = 0.3 * r + 0.59 * g + 0.11 * b
        return (grey * 0.6 + 0.3,) * 3
    return rgb


def size_of(name):
    stem, _ = split_state(name)
    for marker, size in (("头像20", (20, 20)), ("头像64", (64, 64)), ("头像", (64, 64))):
        if marker in stem:
            return size
    if stem.startswith("消息提示"):
        return (28, 18) if "99+" in stem else (18, 18)
    if "三角" in stem:
        return (10, 10)
    if "勾选框" in stem:
        return (14, 14)
    if "加载失败" in stem:
        return (120, 90)
    if stem.startswith("暂无"):
        return (100, 80)
    if "发送失败" in stem or "删除" in stem:
        return (16, 16)
    if "关闭" in stem and "截图" not in stem:
        return (16, 16)
    if "讨论组" in stem:
        return (20, 20)
    if "刷新" in stem:
        return (16, 16)
    return (24, 24)


def kind_of(name):
    stem, _ = split_state(name)
    if "头像" in stem or stem == "临时讨论组":
        return "portrait"
    if stem.startswith("消息提示"):
        return "badge"
    if "三角" in stem:
        return "triangle-down" if ("down" in name or "-下" in stem) else "triangle-right"
    if "已勾选框" in stem:
        return "check-on"
    if "部分勾选框" in stem:
        return "check-part"
    if "勾选框" in stem:
        return "check-off"
    if "加载失败" in stem or stem.startswith("暂无"):
        return "broken"
    return "button"


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (w * h)

    def fill(self, inside, rgb, alpha=1.0):
        """Paints where inside(x, y) holds (x, y in pixels, centre sampled SUPER^2 times)."""
        step = 1.0 / SUPER
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SUPER):
                    for sx in range(SUPER):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SUPER * SUPER)
                r0, g0, b0, a0 = self.px[y * self.w + x]
                out_a = a + a0 * (1 - a)
                if out_a <= 0:
                    continue
                mix = lambda c, c0: (c * a + c0 * a0 * (1 - a)) / out_a
                self.px[y * self.w + x] = (mix(rgb[0], r0), mix(rgb[1], g0), mix(rgb[2], b0), out_a)

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                raw += bytes(max(0, min(255, round(v * 255))) for v in (r, g, b, a))

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def draw(name):
    w, h = size_of(name)
    stem, state = split_state(name)
    colour = state_colour(base_colour(stem), state)
    white = (1.0, 1.0, 1.0)
    c = Canvas(w, h)
    kind = kind_of(name)
    if kind == "portrait":
        if state == "-在线":
            colour = (0.30, 0.60, 0.90)
        c.fill(circle(w / 2, h / 2, w / 2), colour)
        c.fill(circle(w / 2, h * 0.40, w * 0.18), white)
        c.fill(lambda x, y: (x - w / 2) ** 2 / (w * 0.30) ** 2 + (y - h * 0.85) ** 2 / (h * 0.25) ** 2 <= 1 and
               (x - w / 2) ** 2 + (y - h / 2) ** 2 <= (w / 2) ** 2, white)
    elif kind == "badge":
        red = (0.93, 0.25, 0.25)
        c.fill(rounded_rect(0, 0, w, h, h / 2), red)
        c.fill(circle(w / 2, h / 2, h * 0.15), white)
    elif kind == "triangle-right":
        c.fill(triangle((w * 0.30, h * 0.15), (w * 0.80, h * 0.50), (w * 0.30, h * 0.85)), colour)
    elif kind == "triangle-down":
        c.fill(triangle((w * 0.15, h * 0.30), (w * 0.85, h * 0.30), (w * 0.50, h * 0.80)), colour)
    elif kind.startswith("check"):
        blue = (0.12, 0.58, 0.85)
        grey = (0.65, 0.65, 0.65)
        if kind == "check-off":
            c.fill(rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 2), grey)
            c.fill(rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 1.5), white)
        else:
            c.fill(rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 2), blue)
            if kind == "check-part":
                c.fill(lambda x, y: w * 0.25 <= x <= w * 0.75 and h * 0.42 <= y <= h * 0.58, white)
            else:
                c.fill(triangle((w * 0.22, h * 0.50), (w * 0.42, h * 0.72), (w * 0.42, h * 0.56)), white)
                c.fill(triangle((w * 0.36, h * 0.66), (w * 0.80, h * 0.28), (w * 0.42, h * 0.74)), white)
    elif kind == "broken":
        c.fill(rounded_rect(0, 0, w, h, 4), (0.90, 0.90, 0.90))
        c.fill(triangle((w * 0.2, h * 0.8), (w * 0.45, h * 0.35), (w * 0.65, h * 0.8)), (0.70, 0.70, 0.70))
        c.fill(circle(w * 0.72, h * 0.30, h * 0.09), (0.70, 0.70, 0.70))
    else:
        c.fill(rounded_rect(1, 1, w - 1, h - 1, min(w, h) * 0.22), colour)
        c.fill(circle(w / 2, h / 2, min(w, h) * 0.18), white)
    return c.png()


def read_names(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.strip()
            if name and not name.startswith("#") and name not in names:
                names.append(name)
    return names


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--names", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--animated", help="the list of the animated images (default: animated.txt beside --names)")
    args = parser.parse_args()
    names = read_names(args.names)
    animated_list = args.animated or os.path.join(os.path.dirname(os.path.abspath(args.names)), "animated.txt")
    animated = read_names(animated_list) if os.path.exists(animated_list) else []
    os.makedirs(args.out, exist_ok=True)
    wanted = set()
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/chatimages">']
    for name in names:
        stem = file_stem(name)
        wanted.add(stem + ".png")
        with open(os.path.join(args.out, stem + ".png"), "wb") as f:
            f.write(draw(name))
        lines.append('  <file alias="%s.png">%s.png</file>' % (xml_escape(name), stem))
    for name in animated:
        stem = file_stem(name + ".gif")
        wanted.add(stem + ".gif")
        with open(os.path.join(args.out, stem + ".gif"), "wb") as f:
            f.write(gen_loading_gif.gif())
        lines.append('  <file alias="%s.gif">%s.gif</file>' % (xml_escape(name), stem))
    lines += ["</qresource>", "</RCC>", ""]
    with open(os.path.join(args.out, "chatimages.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    for entry in os.listdir(args.out):
        if (entry.endswith(".png") or entry.endswith(".gif")) and entry not in wanted:
            os.remove(os.path.join(args.out, entry))
    print("%d images and %d animated in %s" % (len(names), len(animated), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
