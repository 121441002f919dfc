#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds come from the tree's golden files (MS-NRBF streams, BSDIFF40 patches,
start-up texts, templates and scenes) and from replies of the same shape as
the development server's; patches and stored data files are made with the
reference tools (bsdiff, openssl). Run it again after a golden file changes.
"""
import base64, json, os, pathlib, shutil, struct, subprocess, tempfile

root = pathlib.Path(__file__).resolve().parent.parent
out = root / "fuzz" / "corpus"


def put(target, name, data):
    d = out / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(data if isinstance(data, bytes) else data.encode())


# bsdiff: [u16 old length][old][patch]
with tempfile.TemporaryDirectory() as t:
    t = pathlib.Path(t)
    pairs = {
        "text": (b"The quick brown fox jumps over the lazy dog.\n" * 20,
                 b"The quick brown cat jumps over the lazy dog!\n" * 19 + b"tail"),
        "grow": (bytes(range(256)) * 4, bytes(range(256)) * 6 + b"extra bytes at the end"),
        "shrink": (bytes(range(200)) * 10, bytes(range(100)) * 3),
        "tiny-old": (b"x", b"all of it is new"),
    }
    for name, (old, new) in pairs.items():
        (t / "old").write_bytes(old)
        (t / "new").write_bytes(new)
        subprocess.run(["bsdiff", t / "old", t / "new", t / "patch"], check=True)
        put("bsdiff", name, struct.pack("<H", len(old)) + old + (t / "patch").read_bytes())
put("bsdiff", "zero-triples", b"\0\0" + (root / "hotupdate/testdata/bsdiff/zero-triples.patch").read_bytes())

for f in sorted((root / "hotupdate/testdata/nrbf").glob("*.bin")):
    put("nrbf", f.stem, f.read_bytes())

texts = {}
for f in sorted((root / "config/resources/Text").glob("*.json")):
    texts[f.stem] = [v for _, v in json.loads(f.read_text())]
ar = texts.get("string_ar", [])
for i, s in enumerate(ar[:12]):
    put("rtl", f"ar{i}", bytes([i % 8]) + s.encode())
put("rtl", "mixed", b"\0" + "سلام hello (123) ١٢٣ «نقل» ـ\u200dب\r\nسطر دوم".encode())
put("rtl", "farsi", b"\1" + "کتاب‌ها و گچ ۱۲۳۴ 3.14".encode())

h = "0123456789ABCDEF0123456789ABCDEF"
put("patchlist", "one", f"{h}@-@1234@-@FEDCBA9876543210FEDCBA9876543210@-@5678\n")
put("patchlist", "several",
    f"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA@-@1@-@BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB@-@2\r\n\r\n"
    f"{h}@-@1234@-@CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC@-@ 99 \n{h}@-@1234@-@D@-@3\n")
put("patchlist", "bad", f"{h}@-@1234@-@x\n{h}@-@1234@-@E@-@-7\n")

cdn = {"action": 0, "succ": True, "err": 0, "err_t": 0,
       "bd_url_list": ["http://127.0.0.1:18080/cdn/", "http://127.0.0.1:18080/broken/"],
       "dma": False, "is_enc": False, "vn_it": 0, "l_bg": 0}
replies = {
    "ip": {"action": 0, "succ": True, "err": 0, "err_t": 0, "ip": "127.0.0.1", "is_enc": False},
    "cdn": cdn,
    "closed": {"action": 3, "succ": False, "err": 214, "err_t": 1700000000, "dma": False},
    "harmony": {"action": 0, "succ": True, "err": 0, "err_t": 0, "au_k": "k", "huid": "u"},
    "nulls": {"succ": True, "bd_url_list": [None, "", "https://x/"], "ip": None},
}
for name, r in replies.items():
    put("sso", name, json.dumps(r, separators=(",", ":")))

tmpls = [root / "config/resources/UI/StartMessageBox.json"] + sorted((root / "apps/player/sample/scenes").glob("*.json"))
for f in tmpls:
    put("template", f.stem, f.read_bytes())
put("template", "refs", json.dumps({"name": "Panel", "active": True, "layer": "UI", "id": "panel", "components": [
    {"type": "UILabel", "id": "title", "enabled": True, "fields": {"text": "hi"}}],
    "children": [{"name": "Child", "components": [{"type": "UIButton", "fields": {"target": {"$ref": "panel"}}}]}]}))


def bundle(entries):
    b = b"SVXB" + struct.pack("<II", 1, len(entries))
    for kind, name, data in entries:
        b += struct.pack("<BI", kind, len(name)) + name.encode() + struct.pack("<Q", len(data)) + data
    return b


scene = (root / "apps/player/sample/scenes/InitialScene.json").read_bytes()
put("bundle", "scene", bundle([(1, "InitialScene", scene), (0, "raw", b"\x00\x01\x02")]))
put("bundle", "empty", bundle([]))
put("bundle", "short", bundle([(0, "a", b"abc")])[:-2])

# Stored data files: AES-256-CBC, PKCS7, the fuzz target's key and vector.
key = base64.b64decode("c29ydmEtZnV6ei1rZXktMzItYnl0ZXMtbG9uZy4uLi4=").hex()
iv = base64.b64decode("c29ydmEtZnV6ei1pdi0xNg==").hex()
for name, plain in {"empty": b"", "block": b"A" * 16, "text": b"stored data file " * 7}.items():
    enc = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key, "-iv", iv], input=plain,
                         capture_output=True, check=True).stdout
    put("cipher", name, bytes([len(enc) // 2]) + enc)

n = 0
for lang in texts.values():
    for s in lang:
        if "{" in s and n < 16:
            put("format", f"text{n}", s)
            n += 1
for i, s in enumerate(["[{0}]{1}", "{0,8:D4}|{1:F2}|{2,-6}", "{4:X8} {3:x} {1: 0.00} {{literal}}", "{1:#,##0.0#}"]):
    put("format", f"align{i}", s)

for i, s in enumerate(['["a","b"]', "[1,2,3]", '[["k1","v1"],["k2","v2"]]', '[1.5e3,-0.0]', '["\\u00e9\\ud83d\\ude00"]']):
    put("json", f"j{i}", s)
