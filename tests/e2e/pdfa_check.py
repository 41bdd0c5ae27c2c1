#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks what makes a PDF file PDF/A-3b that PDFBox's preflight (a PDF/A-1
validator) does not look at, from qpdf's JSON of the file and its bytes:

  pdfa_check.py FILE.pdf SRGB.icc [ATTACHED-NAME...]

the XMP metadata (an uncompressed stream, a packet header without bytes or
encoding, only the dc, xmp, pdf and pdfaid schemas, part 3 conformance B,
saying what the document information says), the sRGB output intent, the
trailer's /ID and no encryption, an end of line before every endstream,
every font embedded and every CIDFontType2 with its /CIDToGIDMap, no image
to be smoothed, and exactly the ATTACHED-NAMEs, in order, as associated
files of relationship Data with their type and date. Prints each fault and
exits 1 when there is one."""
import base64
import io
import datetime
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

path, profile_path, expected_files = sys.argv[1], sys.argv[2], sys.argv[3:]
faults = []


def fault(message):
    faults.append(message)


raw = open(path, "rb").read()
out = subprocess.run(
    ["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=generalized", path],
    check=True, capture_output=True).stdout
top = json.loads(out)["qpdf"][1]
objects = {key[4:]: value for key, value in top.items() if key.startswith("obj:")}
trailer = top["trailer"]["value"]


def resolve(value):
    while isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
        value = objects[value]
        value = value["value"] if "value" in value else value["stream"]
    return value


def dict_of(value):
    value = resolve(value)
    return value["dict"] if isinstance(value, dict) and "dict" in value and "data" in value else value


def name(value):
    """A name as the text it stands for (#xx written out)."""
    return re.sub(r"#([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), resolve(value) or "")


def text(value):
    value = resolve(value)
    if value is None:
        return None
    if value.startswith("u:"):
        return value[2:]
    data = bytes.fromhex(value[2:])
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be")
    return data.decode("latin-1")


def data(value):
    return base64.b64decode(resolve(value)["data"])


def pdf_date(value):
    m = re.fullmatch(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(?:([+-])(\d\d)'(\d\d)'?|Z)?", value or "")
    if not m:
        return None
    zone = datetime.timezone.utc
    if m.group(7):
        delta = datetime.timedelta(hours=int(m.group(8)), minutes=int(m.group(9)))
        zone = datetime.timezone(delta if m.group(7) == "+" else -delta)
    return datetime.datetime(*map(int, m.group(1, 2, 3, 4, 5, 6)), tzinfo=zone)


def xmp_date(value):
    try:
        return datetime.datetime.fromisoformat((value or "").replace("Z", "+00:00"))
    except ValueError:
        return None


root = dict_of(trailer["/Root"])
info = dict_of(trailer.get("/Info")) or {}

# The trailer.
ids = trailer.get("/ID")
if not (isinstance(ids, list) and len(ids) == 2 and all(resolve(i).startswith(("b:", "u:")) for i in ids)):
    fault(f"trailer /ID is not two strings: {ids}")
if "/Encrypt" in trailer:
    fault("the file is encrypted")
# "endstream" after an end of line, never straight after the data.
for m in re.finditer(rb"endstream", raw):
    if raw[m.start() - 1:m.start()] not in (b"\n", b"\r"):
        fault(f"no end of line before endstream at byte {m.start()}")
        break

# The XMP metadata.
metadata = resolve(root.get("/Metadata"))
if not isinstance(metadata, dict) or "dict" not in metadata:
    fault("the catalog's /Metadata is no stream")
else:
    mdict = metadata["dict"]
    if name(mdict.get("/Type")) != "/Metadata" or name(mdict.get("/Subtype")) != "/XML":
        fault(f"metadata stream is not /Type /Metadata /Subtype /XML: {mdict}")
    if "/Filter" in mdict:
        fault("metadata stream is compressed")
    xmp = data(root["/Metadata"])
    header = re.match(rb"<\?xpacket ([^?]*)\?>", xmp)
    if not header:
        fault("XMP has no packet header")
    elif re.search(rb"\b(bytes|encoding)=", header.group(1)):
        fault(f"XMP packet header has bytes or encoding: {header.group(0)}")
    if not re.search(rb"<\?xpacket end=\"[rw]\"\?>\s*$", xmp):
        fault("XMP has no packet trailer")
    allowed = {
        "adobe:ns:meta/", "http://www.w3.org/1999/02/22-rdf-syntax-ns#", "http://purl.org/dc/elements/1.1/",
        "http://ns.adobe.com/xap/1.0/", "http://ns.adobe.com/pdf/1.3/", "http://www.aiim.org/pdfa/ns/id/"
    }
    namespaces = {uri for _, (_, uri) in ET.iterparse(io.BytesIO(xmp), events=["start-ns"])}
    if namespaces - allowed:
        fault(f"XMP uses other schemas: {sorted(namespaces - allowed)}")
    tree = ET.fromstring(xmp)
    ns = {
        "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#", "dc": "http://purl.org/dc/elements/1.1/",
        "xmp": "http://ns.adobe.com/xap/1.0/", "pdf": "http://ns.adobe.com/pdf/1.3/",
        "pdfaid": "http://www.aiim.org/pdfa/ns/id/"
    }

    def prop(xpath):
        found = tree.find(".//rdf:Description/" + xpath, ns)
        return found.text if found is not None else None

    if prop("pdfaid:part") != "3" or prop("pdfaid:conformance") != "B":
        fault(f"XMP pdfaid is {prop('pdfaid:part')}{prop('pdfaid:conformance')}, not 3B")
    pairs = [("dc:title/rdf:Alt/rdf:li", "/Title"), ("xmp:CreatorTool", "/Creator"), ("pdf:Producer", "/Producer")]
    for xpath, key in pairs:
        if prop(xpath) != text(info.get(key)):
            fault(f"XMP {xpath} {prop(xpath)!r} is not the information's {key} {text(info.get(key))!r}")
    for xpath, key in [("xmp:CreateDate", "/CreationDate"), ("xmp:ModifyDate", "/ModDate")]:
        if (prop(xpath) is None) != (info.get(key) is None):
            fault(f"XMP {xpath} and the information's {key}: one is missing")
        elif prop(xpath) is not None:
            if pdf_date(text(info[key])) is None or xmp_date(prop(xpath)) != pdf_date(text(info[key])):
                fault(f"XMP {xpath} {prop(xpath)} is not the information's {key} {text(info[key])}")
    if info.get("/Creator") is None or info.get("/CreationDate") is None:
        fault("the information has no creator or creation date")

# The output intent.
intents = resolve(root.get("/OutputIntents")) or []
pdfa = [dict_of(i) for i in intents if name(dict_of(i).get("/S")) == "/GTS_PDFA1"]
if len(pdfa) != 1:
    fault(f"not one /GTS_PDFA1 output intent: {intents}")
else:
    profile = pdfa[0].get("/DestOutputProfile")
    if dict_of(profile).get("/N") != 3 or data(profile) != open(profile_path, "rb").read():
        fault("the output intent's profile is not the sRGB profile")
    if not text(pdfa[0].get("/OutputConditionIdentifier")):
        fault("the output intent has no /OutputConditionIdentifier")

# Fonts and images.
for ref, obj in objects.items():
    d = obj["value"] if "value" in obj else obj["stream"]["dict"]
    if not isinstance(d, dict):
        continue
    if name(d.get("/Type")) == "/Font":
        subtype = name(d.get("/Subtype"))
        if subtype in ("/Type1", "/MMType1", "/TrueType", "/CIDFontType0", "/CIDFontType2"):
            descriptor = dict_of(d.get("/FontDescriptor")) or {}
            if not any(k in descriptor for k in ("/FontFile", "/FontFile2", "/FontFile3")):
                fault(f"font {ref} {name(d.get('/BaseFont'))} is not embedded")
        if subtype == "/CIDFontType2" and "/CIDToGIDMap" not in d:
            fault(f"CIDFontType2 {ref} has no /CIDToGIDMap")
    if name(d.get("/Subtype")) == "/Image" and d.get("/Interpolate") is True:
        fault(f"image {ref} is to be smoothed (/Interpolate true)")

# The associated files: the catalog's /AF, each in the embedded files' names.
associated = list(resolve(root.get("/AF")) or [])
names_tree = dict_of(dict_of(root.get("/Names") or {}).get("/EmbeddedFiles") or {}) or {}
listed = resolve(names_tree.get("/Names")) or []
listed_refs = [listed[i + 1] for i in range(0, len(listed), 2)]
names = []
for ref in associated:
    entry = dict_of(ref)
    names.append(text(entry.get("/UF")))
    if text(entry.get("/F")) != text(entry.get("/UF")):
        fault(f"file {text(entry.get('/UF'))}: /F {text(entry.get('/F'))!r} is not /UF")
    if name(entry.get("/AFRelationship")) != "/Data":
        fault(f"file {text(entry.get('/UF'))}: /AFRelationship is {entry.get('/AFRelationship')}, not /Data")
    stream = dict_of((dict_of(entry.get("/EF")) or {}).get("/F"))
    if not stream:
        fault(f"file {text(entry.get('/UF'))} has no embedded file stream")
        continue
    params = dict_of(stream.get("/Params")) or {}
    if name(stream.get("/Subtype")) != "/application/json":
        fault(f"file {text(entry.get('/UF'))}: /Subtype is {stream.get('/Subtype')}")
    if pdf_date(text(params.get("/ModDate"))) is None:
        fault(f"file {text(entry.get('/UF'))} has no modification date")
    if not params.get("/CheckSum") or params.get("/Size") is None:
        fault(f"file {text(entry.get('/UF'))} has no size or checksum")
    if ref not in listed_refs:
        fault(f"file {text(entry.get('/UF'))} is not among the embedded files")
if names != expected_files:
    fault(f"associated files {names}, expected {expected_files}")
if len(listed_refs) != len(associated):
    fault(f"{len(listed_refs)} embedded files, {len(associated)} associated")

for message in faults:
    print(f"{path}: {message}")
sys.exit(1 if faults else 0)
