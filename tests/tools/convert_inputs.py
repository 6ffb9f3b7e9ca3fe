#!/usr/bin/env python3
"""Writes the pictures the convert tests and the quality check use: flat clip art, gradient
illustrations (SVG), a photo-like PNG drawn from noise, and broken inputs.
usage: convert_inputs.py DIR [SIZE]"""
import math, os, random, struct, sys, zlib

def png(path, w, h, pixel, alpha=False):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))

def svg(path, body, w=512, h=512):
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n' % (w, h, w, h, body))

def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))

class Noise:
    """Smooth value noise, a few octaves."""
    def __init__(self, seed, cells=8):
        r = random.Random(seed)
        self.cells = cells
        self.grid = [[r.random() for _ in range(cells + 1)] for _ in range(cells + 1)]
    def at(self, u, v):
        x, y = u * self.cells, v * self.cells
        i, j = min(int(x), self.cells - 1), min(int(y), self.cells - 1)
        fx, fy = x - i, y - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        g = self.grid
        top = g[j][i] + (g[j][i + 1] - g[j][i]) * fx
        bottom = g[j + 1][i] + (g[j + 1][i + 1] - g[j + 1][i]) * fx
        return top + (bottom - top) * fy

def photo(path, size, seed):
    """A landscape with soft light: sky gradient, sun, layered hills with texture, a lake,
    trees, and sensor noise, so no two neighbouring pixels are quite equal."""
    r = random.Random(seed)
    coarse, fine = Noise(seed, 6), Noise(seed + 1, 40)
    trees = [(r.random(), 0.55 + 0.2 * r.random(), 0.02 + 0.03 * r.random()) for _ in range(14)]
    def pixel(x, y):
        u, v = x / size, y / size
        horizon = 0.45 + 0.05 * math.sin(u * 7 + seed)
        if v < horizon:
            c = lerp((90, 140, 210), (250, 215, 180), v / horizon)
            d = math.hypot(u - 0.72, v - 0.22)
            if d < 0.07:
                c = lerp((255, 244, 200), c, (d / 0.07) ** 4)
            cloud = coarse.at(u, v * 2 % 1)
            if cloud > 0.6:
                c = lerp(c, (245, 245, 250), min(1, (cloud - 0.6) * 3))
        elif v < 0.7 + 0.08 * math.sin(u * 5 + 1):
            t = fine.at(u, v)
            c = lerp((60, 110, 50), (140, 170, 70), 0.5 * coarse.at(u, v) + 0.5 * t)
        else:
            t = (v - 0.7) / 0.3
            c = lerp((50, 90, 140), (20, 50, 90), t)
            c = lerp(c, (200, 210, 230), max(0, fine.at(u * 2 % 1, v) - 0.7))
        for tx, ty, tr in trees:
            if abs(u - tx) < tr * (1 - (ty - v) / 0.25) and ty - 0.25 < v < ty:
                c = lerp((25, 60, 30), (60, 100, 45), fine.at(u, v))
        n = r.gauss(0, 4)
        return bytes(max(0, min(255, int(ch + n))) for ch in c)
    png(path, size, size, pixel)

CLIP_ART = {
    "house": '<rect width="512" height="512" fill="#bfe3f5"/><rect y="380" width="512" height="132" fill="#7cc36b"/>'
             '<circle cx="420" cy="90" r="50" fill="#ffd24a"/><rect x="130" y="230" width="250" height="170" fill="#e86f51" stroke="#222" stroke-width="6"/>'
             '<polygon points="110,240 255,120 400,240" fill="#8c4a2f" stroke="#222" stroke-width="6"/>'
             '<rect x="230" y="300" width="55" height="100" fill="#6b3b23" stroke="#222" stroke-width="5"/>'
             '<rect x="155" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>'
             '<rect x="310" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>',
    "fish": '<rect width="512" height="512" fill="#1f6fa8"/><ellipse cx="240" cy="256" rx="160" ry="95" fill="#f59a23" stroke="#111" stroke-width="6"/>'
            '<polygon points="390,256 490,170 490,340" fill="#f5c623" stroke="#111" stroke-width="6"/>'
            '<circle cx="150" cy="230" r="22" fill="#fff" stroke="#111" stroke-width="5"/><circle cx="145" cy="230" r="9" fill="#111"/>'
            '<path d="M230 170 Q260 256 230 342" fill="none" stroke="#111" stroke-width="6"/>'
            '<circle cx="80" cy="120" r="14" fill="#a8dcf0"/><circle cx="110" cy="70" r="9" fill="#a8dcf0"/><circle cx="420" cy="430" r="40" fill="#2d9c5a"/>',
    "flower": '<rect width="512" height="512" fill="#fdf3e1"/>' +
              ''.join('<ellipse cx="256" cy="150" rx="45" ry="95" fill="%s" stroke="#333" stroke-width="5" transform="rotate(%d 256 256)"/>'
                      % (["#e94f64", "#f27b9b"][i % 2], i * 45) for i in range(8)) +
              '<circle cx="256" cy="256" r="60" fill="#f6c445" stroke="#333" stroke-width="5"/>'
              '<rect x="246" y="320" width="20" height="192" fill="#3d9142"/>',
    "robot": '<rect width="512" height="512" fill="#e8e4f2"/><rect x="156" y="90" width="200" height="160" rx="24" fill="#9aa7b8" stroke="#202a36" stroke-width="8"/>'
             '<circle cx="210" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/><circle cx="302" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/>'
             '<rect x="206" y="205" width="100" height="22" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>'
             '<rect x="136" y="260" width="240" height="190" rx="20" fill="#6d7f96" stroke="#202a36" stroke-width="8"/>'
             '<rect x="196" y="300" width="120" height="70" fill="#f3d36b" stroke="#202a36" stroke-width="6"/>'
             '<line x1="256" y1="90" x2="256" y2="40" stroke="#202a36" stroke-width="8"/><circle cx="256" cy="36" r="14" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>',
    "shapes": '<rect width="512" height="512" fill="#ffffff"/><circle cx="140" cy="140" r="90" fill="#3b7dd8"/>'
              '<rect x="280" y="60" width="170" height="170" fill="#e0493e"/><polygon points="140,290 240,470 40,470" fill="#35a853"/>'
              '<rect x="290" y="300" width="150" height="150" rx="40" fill="#f4b400"/>',
}

GRADIENTS = {
    "sunset": '<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2b1a5a"/><stop offset="0.6" stop-color="#f0785a"/>'
              '<stop offset="1" stop-color="#ffd18a"/></linearGradient><radialGradient id="sun"><stop offset="0" stop-color="#fff3b0"/><stop offset="1" stop-color="#ffb347"/></radialGradient></defs>'
              '<rect width="512" height="512" fill="url(#s)"/><circle cx="256" cy="330" r="90" fill="url(#sun)"/>'
              '<path d="M0 400 Q128 340 256 400 T512 390 V512 H0Z" fill="#3a2a4a"/><path d="M0 450 Q150 410 300 455 T512 440 V512 H0Z" fill="#1d1430"/>',
    "planet": '<defs><radialGradient id="p" cx="0.35" cy="0.35" r="0.7"><stop offset="0" stop-color="#9fe0ff"/><stop offset="1" stop-color="#164a8a"/></radialGradient>'
              '<linearGradient id="r" x1="0" x2="1"><stop offset="0" stop-color="#f2c27a"/><stop offset="1" stop-color="#b5673a"/></linearGradient></defs>'
              '<rect width="512" height="512" fill="#0c0f24"/><circle cx="256" cy="256" r="150" fill="url(#p)"/>'
              '<ellipse cx="256" cy="256" rx="230" ry="50" fill="none" stroke="url(#r)" stroke-width="26" transform="rotate(-18 256 256)"/>'
              '<circle cx="80" cy="90" r="5" fill="#fff"/><circle cx="430" cy="70" r="7" fill="#fff"/><circle cx="420" cy="440" r="6" fill="#fff"/>',
}

def main():
    out = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    os.makedirs(out, exist_ok=True)
    for name, body in CLIP_ART.items():
        svg(os.path.join(out, name + ".svg"), body)
    for name, body in GRADIENTS.items():
        svg(os.path.join(out, name + ".svg"), body)
    photo(os.path.join(out, "landscape.png"), size, 3)
    # Flat shapes with a known number of regions: white paper, three shapes, one of them
    # holding a hole; a one-pixel line and a dot too small to colour.
    def shapes(x, y):
        if 20 <= x < 80 and 20 <= y < 80:
            return b"\xd0\x30\x30" if not (40 <= x < 60 and 40 <= y < 60) else b"\xff\xff\xff"
        if (x - 150) ** 2 + (y - 60) ** 2 < 40 ** 2:
            return b"\x30\x60\xd0"
        if 40 <= x < 200 and 130 <= y < 200:
            return b"\x30\xa0\x40"
        if y == 110 or (x - 220) ** 2 + (y - 225) ** 2 < 2:
            return b"\x20\x20\x20"
        return b"\xff\xff\xff"
    png(os.path.join(out, "shapes.png"), 240, 240, shapes)
    # Transparency: an opaque disc on a fully transparent ground counts as on white paper.
    png(os.path.join(out, "transparent.png"), 200, 200,
        lambda x, y: b"\x20\x80\xe0\xff" if (x - 100) ** 2 + (y - 100) ** 2 < 60 ** 2 else b"\x00\x00\x00\x00", alpha=True)
    # A smooth gradient: far more colours than any palette.
    png(os.path.join(out, "gradient.png"), 256, 256, lambda x, y: bytes((x, y, (x + y) // 2)))
    # Broken inputs.
    with open(os.path.join(out, "huge.png"), "wb") as f:
        ihdr = struct.pack(">IIBBBBB", 9000, 100, 8, 2, 0, 0, 0)
        f.write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr) & 0xFFFFFFFF))
    with open(os.path.join(out, "shapes.png"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "truncated.png"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    with open(os.path.join(out, "text.png"), "w") as f:
        f.write("not a picture at all\n")
    svg(os.path.join(out, "external.svg"), '<image href="file:///etc/hostname" width="100" height="100"/><rect width="50" height="50" fill="red"/>')
    svg(os.path.join(out, "external-use.svg"), '<use xlink:href="other.svg#shape" xmlns:xlink="http://www.w3.org/1999/xlink"/>')

if __name__ == "__main__":
    main()
