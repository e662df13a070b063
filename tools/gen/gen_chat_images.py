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

The artwork: the portraits, badges, triangles, check boxes, the screenshot
tool's shapes and the empty-list pictures are drawn here (the project's own);
every button's picture is an icon of the Adwaita icon theme (Debian's
adwaita-icon-theme, CC-BY-SA-3.0 or LGPL-3, see LICENSES.md beside the
output), chosen by the icon's name in THEME_ICONS and recoloured for the
state ("-normal", "-hover", "-down", "-disable"). A button name with neither
an icon nor a drawing of its own stops the run: no name goes without its
picture. Pure Python (zlib), the same bytes on every run.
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

STATES = ("-normal", "-hover", "-down", "-pressed", "-press", "-disabled", "-disable", "-select", "-selected", "-在线", "-离线")
SUPER = 4  # supersampling per axis

# The theme the button icons come from, and each button's icon by name.
THEME_DIR = "/usr/share/icons/Adwaita"
THEME_SIZES = (16, 24, 32, 48, 64, 96)
THEME_ICONS = {
    "聊天-图片": "insert-image",
    "聊天-截图": "applets-screenshooter",
    "聊天-截图-下拉": "pan-down",
    "聊天-创建群组": "contact-new",
    "聊天-历史消息": "document-open-recent",
    "聊天-视频": "camera-video",
    "聊天发消息": "document-send",
    "聊天群组-改名": "document-edit",
    "创建群组": "system-users",
    "消息管理器入口": "view-list",
    "临时讨论组-解散": "edit-delete",
    "固定讨论组-解散": "edit-delete",
    "搜索框删除": "edit-clear",
    "日历": "x-office-calendar",
    "聊天-发送失败": "dialog-error",
    "弹框面板-关闭": "window-close",
    "组织架构-刷新": "view-refresh",
    "通讯录发消息": "chat-message-new",
    "通讯录呼叫": "call-start",
    "截图-画笔": "document-edit",
    "截图-文本": "insert-text",
    "截图-撤回": "edit-undo",
    "截图-保存": "document-save",
    "截图-关闭": "window-close",
    "截图-完成": "object-select",
    "登录中": "content-loading",
    "视频设置-未检测到摄像头": "camera-disabled",
    "主界面-首页": "go-home",
    "主界面-会议": "camera-video",
    "主界面-消息": "chat-message-new",
    "主界面-通讯录": "x-office-address-book",
    "主界面-设置": "emblem-system",
    "向左翻页": "go-previous",
    "向右翻页": "go-next",
    "向上翻页": "go-up",
    "向下翻页": "go-down",
    "会议日程-会议时长": "pan-down",
    "画面切换_演讲者_normal": "view-paged",
    "画面切换_画廊_normal": "view-grid",
    "已关注": "changes-prevent",
    "未关注": "changes-allow",
    "录像停止": "media-playback-stop",
    "警告": "dialog-warning",
    "清除搜索": "edit-clear",
    "刷新": "view-refresh",
    "密文": "view-reveal",
    "明文": "view-conceal",
    "录像暂停": "media-playback-pause",
    "录像继续": "media-playback-start",
}
# The meeting window's paging arrows stand on the dark video area: light
# ink, white under the pointer, dim when there is no page that way.
# The big video's lock stands on it too (the title bar's layout switch is a
# light button: the usual ink).
MEETING_STEMS = ("向左翻页", "向右翻页", "向上翻页", "向下翻页", "已关注", "未关注", "录像暂停", "录像继续")
TITLE_BAR_STEMS = ("画面切换_演讲者_normal", "画面切换_画廊_normal", "已关注", "未关注")
MEETING_INK = {"-normal": (0.80, 0.80, 0.80), "-hover": (1.0, 1.0, 1.0), "-disable": (0.40, 0.40, 0.40)}
# The frames of the input fields and drop-down buttons: a white field in a
# grey line, the line blue under the pointer or while the field is open.
# Shown stretched by their 4-pixel edges (a border image).
FRAMES = ("弹框面板输入框-长", "弹框面板输入框-中", "会议日程-添加成员")
# A button's face: the accent colour, its title written over it (the
# personal information's save button, the booking details' join button).
FACES = ("小按钮", "会议日程-返回会议", "会议日程-加入会议", "返回会议-会议详情")
# The new password's strength bars: green for a rule met, grey for one not.
BARS = {"密码-对": (0.32, 0.77, 0.10), "密码-错": (0.80, 0.80, 0.80)}
# The side bar's pictures stand on its dark grey (the current tab on the
# accent blue): light ink, white under the pointer and on the current tab.
SIDEBAR_INK = {"-normal": (0.75, 0.75, 0.75), "-hover": (1.0, 1.0, 1.0), "-down": (1.0, 1.0, 1.0)}
# The screenshot tool's shapes, drawn here.
SHAPES = {"截图-方形": "shape-rect", "截图-圆形": "shape-circle", "截图-箭头": "shape-arrow"}
# The icons' ink by state; "聊天-发送失败" is red whatever its state.
INK = {"": (0.33, 0.33, 0.36), "-normal": (0.33, 0.33, 0.36), "-hover": (0.12, 0.58, 0.85),
       "-down": (0.06, 0.40, 0.66), "-pressed": (0.06, 0.40, 0.66), "-press": (0.06, 0.40, 0.66),
       "-disable": (0.72, 0.72, 0.72), "-disabled": (0.72, 0.72, 0.72)}
RED = (0.90, 0.22, 0.21)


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
    if state in ("-disable", "-disabled", "-离线"):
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
    if stem.startswith("Clarivo"):
        return (160, 80)
    if stem == "clarivoUpgradeLogo":
        return (160, 48)
    if "logo" in stem or stem in ("Vudederorar", "AppIcon"):
        return (80, 80)
    if stem.startswith("视频设置-未检测到摄像头"):
        return (64, 64)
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
    if stem.startswith("主界面-") and stem in THEME_ICONS:
        return (18, 18)
    if stem in FRAMES or stem in FACES or stem in BARS:
        return (12, 12)
    if stem in ("密文", "明文"):
        return (16, 16)
    if stem in TITLE_BAR_STEMS or stem in ("录像停止", "警告", "清除搜索", "刷新", "录像暂停", "录像继续"):
        return (16, 16)
    if stem.startswith("单选_"):
        return (14, 14)
    if stem == "选中":
        return (12, 12)
    return (24, 24)


def kind_of(name):
    stem, _ = split_state(name)
    if stem in SHAPES:
        return SHAPES[stem]
    if stem in FRAMES:
        return "frame"
    if stem in FACES:
        return "face"
    if stem in BARS:
        return "bar"
    if stem.startswith("单选_"):
        return "radio-on" if stem.endswith("已选") else "radio-off"
    if stem == "选中":
        return "dot"
    if stem in THEME_ICONS:
        return "theme"
    if "头像" in stem or stem == "临时讨论组":
        return "portrait"
    if stem.startswith("消息提示"):
        return "badge"
    if "三角" in stem:
        # "下拉三角" is a tree's disclosure mark: "-normal" closed (right), "-down" open (down).
        if stem == "下拉三角":
            return "triangle-down" if "down" in name else "triangle-right"
        return "triangle-down" if ("down" in name or "-下" in stem or "下拉" in stem) else "triangle-right"
    if "logo" in stem or stem in ("Vudederorar", "AppIcon", "clarivoUpgradeLogo"):
        return "logo"
    if "已勾选框" in stem or stem.endswith("_已勾选"):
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
        # The count is written over it.
        c.fill(rounded_rect(0, 0, w, h, h / 2), red)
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
    elif kind == "logo":
        # The application's mark: a blue disc circled by a ring, the ring's
        # gap at the upper right; the wide variant sets it at the left.
        side = min(w, h)
        cx, cy, r = side / 2, h / 2, side * 0.46
        blue, light = (0.12, 0.50, 0.85), (0.55, 0.78, 0.96)
        c.fill(circle(cx, cy, r * 0.55), blue)
        c.fill(lambda x, y: r * 0.78 <= ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 <= r and
               not (x > cx and y < cy and (x - cx) > (cy - y) * 0.5), light)
        c.fill(circle(cx + r * 0.62, cy - r * 0.62, r * 0.13), blue)
        if w > h:
            for i in range(3):
                x0 = side + 6 + i * (w - side - 12) / 3
                c.fill(rounded_rect(x0, h * 0.38, x0 + (w - side - 12) / 3 - 6, h * 0.62, 3), blue)
    elif kind == "theme":
        ink = RED if stem in ("聊天-发送失败", "录像停止") else INK.get(state, INK[""])
        if stem == "警告":
            ink = (1.0, 0.67, 0.0)
        if stem.startswith("视频设置-"):
            ink = INK["-disable"]
        if stem.startswith("主界面-"):
            ink = SIDEBAR_INK.get(state, SIDEBAR_INK["-normal"])
        if stem in MEETING_STEMS:
            ink = MEETING_INK.get(state, MEETING_INK["-normal"])
        theme_picture(c, THEME_ICONS[stem], ink)
    elif kind.startswith("shape-"):
        ink = INK.get(state, INK[""])
        if kind == "shape-rect":
            outer, inner = rounded_rect(w * 0.15, h * 0.22, w * 0.85, h * 0.78, 1.5), \
                rounded_rect(w * 0.15 + 1.6, h * 0.22 + 1.6, w * 0.85 - 1.6, h * 0.78 - 1.6, 0.5)
            c.fill(lambda x, y: outer(x, y) and not inner(x, y), ink)
        elif kind == "shape-circle":
            r = min(w, h) * 0.34
            c.fill(lambda x, y: r - 1.6 <= ((x - w / 2) ** 2 + (y - h / 2) ** 2) ** 0.5 <= r, ink)
        else:
            # A diagonal shaft with its head at the top right.
            c.fill(lambda x, y: abs((x - w * 0.2) - (h * 0.8 - y)) <= 1.3 and w * 0.2 <= x <= w * 0.72, ink)
            c.fill(triangle((w * 0.82, h * 0.18), (w * 0.50, h * 0.26), (w * 0.74, h * 0.50)), ink)
    elif kind == "frame":
        line = (0.12, 0.58, 0.85) if state in ("-hover", "-down") else (0.80, 0.80, 0.80)
        c.fill(rounded_rect(0, 0, w, h, 3), line)
        c.fill(rounded_rect(1, 1, w - 1, h - 1, 2), white)
    elif kind == "face":
        c.fill(rounded_rect(0, 0, w, h, 4), (0.30, 0.68, 0.92) if state == "-hover" else (0.12, 0.58, 0.85))
    elif kind == "bar":
        c.fill(rounded_rect(0, 0, w, h, 4), BARS[stem])
    elif kind.startswith("radio"):
        blue, grey = (0.12, 0.58, 0.85), (0.65, 0.65, 0.65)
        c.fill(circle(w / 2, h / 2, w / 2 - 0.5), blue if kind == "radio-on" else grey)
        c.fill(circle(w / 2, h / 2, w / 2 - 1.5), white)
        if kind == "radio-on":
            c.fill(circle(w / 2, h / 2, w * 0.22), blue)
    elif kind == "dot":
        c.fill(circle(w / 2, h / 2, w / 2), (0.12, 0.58, 0.85))
    elif kind == "broken":
        c.fill(rounded_rect(0, 0, w, h, 4), (0.90, 0.90, 0.90))
        c.fill(triangle((w * 0.2, h * 0.8), (w * 0.45, h * 0.35), (w * 0.65, h * 0.8)), (0.70, 0.70, 0.70))
        c.fill(circle(w * 0.72, h * 0.30, h * 0.09), (0.70, 0.70, 0.70))
    else:
        raise SystemExit("no picture for %r: give it a theme icon (THEME_ICONS) or a drawing" % name)
    return c.png()


def read_png(path):
    """The pixels of an 8-bit RGBA PNG (no interlace): (w, h, rows of (r, g, b, a) 0..255)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s: not a PNG" % path)
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit("%s: not 8-bit RGBA" % path)
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(w)])
        prev = line
    return w, h, rows


def theme_icon_path(icon, size):
    """The theme's symbolic picture of the icon at the smallest size not under `size`."""
    for s in [s for s in THEME_SIZES if s >= size] + list(reversed(THEME_SIZES)):
        for folder in ("actions", "ui", "devices", "legacy", "mimetypes", "status", "apps", "places", "emblems", "categories"):
            path = os.path.join(THEME_DIR, "%dx%d" % (s, s), folder, icon + "-symbolic.symbolic.png")
            if os.path.exists(path):
                return path
    raise SystemExit("no icon %r in %s (install adwaita-icon-theme)" % (icon, THEME_DIR))


def theme_picture(c, icon, rgb):
    """The icon's coverage, scaled to the canvas (area average), painted in rgb."""
    side = min(c.w, c.h)
    sw, sh, rows = read_png(theme_icon_path(icon, side))
    ox, oy = (c.w - side) // 2, (c.h - side) // 2
    for y in range(side):
        for x in range(side):
            x0, x1 = x * sw / side, (x + 1) * sw / side
            y0, y1 = y * sh / side, (y + 1) * sh / side
            total = area = 0.0
            for yy in range(int(y0), min(sh, int(y1 + 0.999))):
                for xx in range(int(x0), min(sw, int(x1 + 0.999))):
                    wx = min(x1, xx + 1) - max(x0, xx)
                    wy = min(y1, yy + 1) - max(y0, yy)
                    if wx <= 0 or wy <= 0:
                        continue
                    total += rows[yy][xx][3] / 255.0 * wx * wy
                    area += wx * wy
            alpha = total / area if area else 0.0
            if alpha > 0:
                c.px[(oy + y) * c.w + ox + x] = (rgb[0], rgb[1], rgb[2], alpha)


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
