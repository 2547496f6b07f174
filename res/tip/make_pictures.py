# Writes the three sample pictures of the rebar advanced search tips
# (ZS.bmp, DD.bmp, XH.bmp, 8-bit BMP) into the current folder.
import math, struct
W, H = 320, 200
PAL = [(255,255,255),(68,68,68),(0,102,255),(200,200,200)]  # bg, bar, marker, grid
def canvas(): return [[0]*W for _ in range(H)]
def dot(c, x, y, r, col):
    for yy in range(int(y-r), int(y+r)+1):
        for xx in range(int(x-r), int(x+r)+1):
            if 0 <= xx < W and 0 <= yy < H and (xx-x)**2 + (yy-y)**2 <= r*r: c[yy][xx] = col
def line(c, p, q, r, col):
    n = int(max(abs(q[0]-p[0]), abs(q[1]-p[1]))) + 1
    for i in range(n+1):
        t = i / n
        dot(c, p[0] + (q[0]-p[0])*t, p[1] + (q[1]-p[1])*t, r, col)
def poly(c, pts, r, col):
    for a, b in zip(pts, pts[1:]): line(c, a, b, r, col)
def grid(c):
    for y in range(0, H, 20):
        for x in range(W): c[y][x] = 3
    for x in range(0, W, 20):
        for y in range(H): c[y][x] = 3
def save(c, name):
    row = (W + 3) & ~3
    pix = b''.join(bytes(c[H-1-y]) + b'\0'*(row-W) for y in range(H))
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in PAL) + b'\0'*4*(256-len(PAL))
    off = 14 + 40 + len(pal)
    hdr = b'BM' + struct.pack('<IHHI', off + len(pix), 0, 0, off)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 8, 0, len(pix), 2835, 2835, 256, 0)
    open(name, 'wb').write(hdr + info + pal + pix)
# Fold count: a bar bent three times, each fold marked.
c = canvas(); grid(c)
pts = [(30,150),(110,150),(150,60),(230,60),(270,150)]
poly(c, pts, 4, 1)
for p in pts[1:-1] + [(250,105)]: pass
for p in pts[1:4]: dot(c, p[0], p[1], 8, 2)
save(c, 'ZS.bmp')
# End points: a bar with a hook at each end, the ends marked.
c = canvas(); grid(c)
poly(c, [(70,60),(50,60),(50,140),(270,140),(270,60),(250,60)], 4, 1)
for p in [(70,60),(250,60)]: dot(c, p[0], p[1], 9, 2)
save(c, 'DD.bmp')
# Slanted and arc edges: a slanted bar, then an arc.
c = canvas(); grid(c)
line(c, (30,160), (130,60), 4, 1)
arc = [(190 + 70*math.cos(a), 150 - 70*math.sin(a)) for a in [math.pi*i/40 for i in range(41)]]
poly(c, arc, 4, 1)
for p in [(30,160),(130,60),arc[0],arc[-1]]: dot(c, p[0], p[1], 7, 2)
save(c, 'XH.bmp')
