#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the saved-state fuzzer's seed corpus: valid blocks, cut-off blocks and damaged
ones, so the fuzzer starts from the shapes hosts actually hand back.

    python3 fuzz/make_corpus.py        # rewrites fuzz/corpus/

A block is the magic "VC2!", a little-endian length, the XML text and a zero byte.
"""
import pathlib
import struct

MAGIC = b"VC2!"
HEADER = '<?xml version="1.0" encoding="UTF-8"?> '

# A fresh instance's values, as it saves them.
DEFAULTS = [
    ("amtair", "0.800000011920929"), ("amtbody", "0.75"), ("amtlow", "0.0"),
    ("amtmids", "1.0"), ("bloom", "0.5"), ("bloomon", "0.0"), ("depth", "0.5"),
    ("lush", "0.6000000238418579"), ("mix", "0.5"), ("output", "0.0"),
    ("rate", "0.4999999701976776"), ("split1", "200.0"), ("split2", "1000.000061035156"),
    ("split3", "3999.999755859375"), ("spread", "0.4000000059604645"), ("swirl", "0.5"),
    ("width", "0.800000011920929"),
]


def document(params, root="OndrelChorus", header=True):
    children = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in params)
    return (HEADER if header else "") + f"<{root}>{children}</{root}>"


def block(xml, length=None, magic=MAGIC):
    text = xml.encode("utf-8")
    size = len(text) if length is None else length
    return magic + struct.pack("<i", size) + text + b"\0"


def with_values(**changes):
    return [(i, changes.get(i, v)) for i, v in DEFAULTS]


def seeds():
    default = block(document(DEFAULTS))
    yield "valid-default", default
    yield "valid-changed", block(document(with_values(
        rate="3.2", depth="1.0", output="-24.0", bloomon="1.0", split1="480.0",
        split2="310.0", split3="11999.0", amtlow="0.25")))
    yield "valid-no-header", block(document(DEFAULTS, header=False))
    yield "valid-few-params", block(document([("depth", "0.1"), ("split2", "2500.0")]))
    yield "valid-reordered", block(document(list(reversed(DEFAULTS))))
    yield "valid-root-case", block(document(DEFAULTS[:4], root="ondrelCHORUS"))
    yield "valid-long-length-field", block(document(DEFAULTS), length=1 << 20)

    for cut in (7, 8, 9, 40, 200, len(default) // 2, len(default) - 12, len(default) - 1):
        yield f"truncated-{cut}", default[:cut]

    yield "damaged-magic", block(document(DEFAULTS), magic=b"VC1!")
    yield "damaged-length-zero", block(document(DEFAULTS), length=0)
    yield "damaged-length-negative", block(document(DEFAULTS), length=-9)
    yield "damaged-short-length", block(document(DEFAULTS), length=100)
    yield "damaged-other-root", block(document(DEFAULTS, root="SomethingElse"))
    yield "damaged-not-xml", block("this is not xml")
    yield "damaged-empty-text", block("")
    yield "damaged-out-of-range", block(document(with_values(
        rate="-7", depth="1e30", output="99", split1="900", split2="-1e300", mix="2")))
    yield "damaged-not-numbers", block(document(with_values(
        rate="fast", depth="", width="0x10", split3="4 kHz")))
    yield "damaged-non-finite", block(document(with_values(
        rate="inf", depth="-inf", mix="nan", split2="1e999", output="-nan")))
    yield "damaged-unknown-ids", block(document(DEFAULTS + [("tempo", "120"), ("", "1")]))
    yield "damaged-duplicate-ids", block(document(DEFAULTS + [("depth", "0.9"), ("depth", "0.1")]))
    yield "damaged-missing-value", block(
        HEADER + '<OndrelChorus><PARAM id="depth"/><PARAM value="0.3"/><PARAM id="mix" valu="1"/></OndrelChorus>')
    yield "damaged-nested", block(
        HEADER + '<OndrelChorus><PARAM id="depth" value="0.2"><PARAM id="mix" value="0.9"/></PARAM>'
        '<Other><PARAM id="rate" value="2"/></Other></OndrelChorus>')
    yield "damaged-entities", block(
        HEADER + '<OndrelChorus><PARAM id="d&#101;pth" value="&#48;.&#55;"/><!-- c --><![CDATA[x]]></OndrelChorus>')
    yield "damaged-repeated-attribute", block(
        HEADER + '<OndrelChorus><PARAM id="bloomon" value="0" value="1"/></OndrelChorus>')
    yield "damaged-long-exponent", block(document(with_values(split2="-1e3000000000", depth="1e-99999999999")))
    yield "damaged-processing-instruction", block('<OndrelChorus><?x?>a<PARAM id="mix" value="0.1"/></OndrelChorus>')
    yield "damaged-bad-utf8", MAGIC + struct.pack("<i", 40) + b"<OndrelChorus>\xff\xfe\xc3(</OndrelChorus>\0"
    yield "damaged-overlong-utf8", MAGIC + struct.pack("<i", 32) + b'<OndrelChorus><PAR\xc1\xb2 id="a"/></OndrelChorus>\0'
    yield "valid-comments", block(
        HEADER + '<!-- <?x?> <a> --><OndrelChorus><!-- <? > <a><a> -->' + document(DEFAULTS[:3], header=False)[14:-15]
        + '<!-- after the last parameter --></OndrelChorus>')
    yield "damaged-declared-entity", block(
        '<!DOCTYPE OndrelChorus [<!ENTITY e "<PARAM id=\'mix\' value=\'0.2\'/>">]><OndrelChorus>&e;</OndrelChorus>')
    yield "damaged-nesting-behind-references", block(
        "<OndrelChorus>" + "<a>&#1234567890</a>" * 40 + "</OndrelChorus>")
    yield "damaged-nesting-behind-comments", block("<OndrelChorus>" + "<a <!-- /> -->>" * 40 + "</OndrelChorus>")
    yield "damaged-entity-hiding-elements", block("<OndrelChorus>&" + "<a>" * 200 + ";</OndrelChorus>")
    yield "damaged-entity-hiding-a-param", block(
        '<OndrelChorus>&<PARAM id="mix" value="0.123"/>;</OndrelChorus>')
    yield "damaged-attribute-run", block(
        '<OndrelChorus><PARAM id="mix" value="0.1" ' + " ".join(f'a{i}=""' for i in range(200)) + "/></OndrelChorus>")
    # Kept as it came, and saved back escaped four times as long.
    yield "valid-kept-element-grows-escaped", block(
        document(DEFAULTS[:2], header=False)[:-15] + '<Later note="' + ">" * 20000 + '"/></OndrelChorus>')
    # Each of the reader's limits, at the limit (a state) and one past it (damage): on the
    # root, on an element inside it, and ending in the last of the 16 kB pieces a long state
    # is read in.
    depth = '<PARAM id="depth" value="0.1"/>'
    text = "t" * (40 * 1024)

    def attrs(n):
        return "".join(f' a{i}=""' for i in range(n))

    def doc(inner, root_attrs=""):
        return HEADER + f"<OndrelChorus{root_attrs}>{inner}</OndrelChorus>"

    for n, kind in ((32, "valid"), (33, "damaged")):
        yield f"{kind}-edge-{n}-attributes-empty-root", block(HEADER + f"<OndrelChorus{attrs(n)}/>")
        yield f"{kind}-edge-{n}-attributes-root", block(doc(depth, attrs(n)))
        yield f"{kind}-edge-{n}-attributes-last-piece", block(doc(text + depth + f"<X{attrs(n)}/>"))
        yield f"{kind}-edge-{n}-levels", block(doc(depth + "<a>" * (n - 1) + "</a>" * (n - 1)))
    for n, kind in ((4096, "valid"), (4097, "damaged")):
        yield f"{kind}-edge-{n}-elements", block(doc(text + depth + "<a/>" * (n - 2)))
    for n, kind in ((64 * 1024, "valid"), (64 * 1024 + 1, "damaged")):
        yield f"{kind}-edge-{n}-byte-root-tag", block(doc(depth, ' a="' + "x" * (n - 19) + '"'))
        yield f"{kind}-edge-{n}-byte-tag-last-piece", block(doc(depth + text + '<X a="' + "x" * (n - 9) + '"/>'))
        yield f"{kind}-edge-{n}-byte-comment", block(doc(depth + "<!--" + "c" * (n - 7) + "-->" + text))
    yield "damaged-zero-inside", MAGIC + struct.pack("<i", 30) + b"<OndrelChorus>\0<PARAM/></OndrelChorus>\0"


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
