# Puts PNG screenshots side by side into one PNG (no image library needed).
#   python3 stitch.py OUT.png A.png B.png ...
import sys, zlib, struct
def read(path):
    data = open(path,'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos = 8; idat = b''; w=h=0; ct=0
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos+4]); t = data[pos+4:pos+8]; c = data[pos+8:pos+8+n]; pos += 12+n
        if t == b'IHDR': w,h,bd,ct = struct.unpack('>IIBB', c[:10])
        elif t == b'IDAT': idat += c
    bpp = {2:3, 6:4}[ct]; raw = zlib.decompress(idat); stride = w*bpp
    rows = []; prev = bytearray(stride); i = 0
    for y in range(h):
        f = raw[i]; line = bytearray(raw[i+1:i+1+stride]); i += 1+stride
        for x in range(stride):
            a = line[x-bpp] if x >= bpp else 0; b = prev[x]; c = prev[x-bpp] if x >= bpp else 0
            if f == 1: line[x] = (line[x] + a) & 255
            elif f == 2: line[x] = (line[x] + b) & 255
            elif f == 3: line[x] = (line[x] + (a+b)//2) & 255
            elif f == 4:
                p = a+b-c; pa=abs(p-a); pb=abs(p-b); pc=abs(p-c)
                line[x] = (line[x] + (a if pa<=pb and pa<=pc else b if pb<=pc else c)) & 255
        rows.append(bytes(line[k] for k in range(stride) if k % bpp < 3) if bpp == 4 else bytes(line)); prev = line
    return w, h, rows
def write(path, w, h, rows):
    raw = b''.join(b'\x00'+r for r in rows)
    def chunk(t, c): return struct.pack('>I', len(c)) + t + c + struct.pack('>I', zlib.crc32(t+c) & 0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))
out = sys.argv[1]; imgs = [read(p) for p in sys.argv[2:]]
H = max(i[1] for i in imgs); gap = 4
W = sum(i[0] for i in imgs) + gap*(len(imgs)-1)
rows = []
for y in range(H):
    r = b''
    for k,(w,h,rs) in enumerate(imgs):
        r += rs[y] if y < h else b'\x20'*3*w
        if k < len(imgs)-1: r += b'\x20'*3*gap
    rows.append(r)
write(out, W, H, rows)
