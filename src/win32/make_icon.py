"""Packs PNG pictures into one Windows icon file (.ico).

    make_icon.py OUTPUT.ico PICTURE.png...

Pictures up to 64 pixels are stored as 32-bit bitmaps with an AND mask, as every Windows version (and
Wine) reads them; larger ones as 8-bit RGBA PNG, which Windows reads from Vista on.
"""
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
LARGEST_BITMAP = 64


def read_png(data, name):
    """The picture as (width, height, rows of 8-bit RGBA bytes)."""
    if data[:8] != PNG_SIGNATURE:
        sys.exit(f"{name}: not a PNG file")
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if channels is None or depth not in (8, 16) or interlace:
        sys.exit(f"{name}: only non-interlaced RGB or RGBA with 8 or 16 bits per channel is supported")
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"{name}: {width}x{height} does not fit an icon (1 to 256 pixels)")

    step = channels * depth // 8
    stride = width * step
    raw = zlib.decompress(compressed)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(line)
        previous = line

    pictures = []
    for line in rows:
        rgba = bytearray()
        for x in range(width):
            pixel = line[x * step:(x + 1) * step]
            if depth == 16:
                pixel = bytes((((pixel[i] << 8) | pixel[i + 1]) * 255 + 32767) // 65535
                              for i in range(0, len(pixel), 2))
            rgba += pixel if channels == 4 else pixel + b"\xff"
        pictures.append(bytes(rgba))
    return width, height, pictures


def bitmap(width, height, rows):
    """A 32-bit BGRA bitmap, bottom-up, followed by its AND mask (set where fully transparent)."""
    colours = bytearray()
    mask = bytearray()
    mask_stride = (width + 31) // 32 * 4
    for line in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            red, green, blue, alpha = line[4 * x:4 * x + 4]
            colours += bytes((blue, green, red, alpha))
            if alpha == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(colours) + len(mask), 0, 0, 0, 0)
    return header + bytes(colours) + bytes(mask)


def png(width, height, rows):
    """An 8-bit RGBA PNG without filtering."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    pixels = b"".join(b"\x00" + line for line in rows)
    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    output, names = sys.argv[1], sys.argv[2:]
    images = []
    for name in names:
        with open(name, "rb") as file:
            width, height, rows = read_png(file.read(), name)
        encoded = bitmap(width, height, rows) if max(width, height) <= LARGEST_BITMAP else png(width, height, rows)
        images.append(((width, height), encoded))
    images.sort(key=lambda image: image[0])

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for (width, height), data in images:
        # 256 is written as 0; planes 1, 32 bits per pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as file:
        file.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
