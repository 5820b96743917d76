#!/usr/bin/env python3
"""Reads tqtool's exports back as their readers would: `dump --json` with a
JSON parser and `export --html` with an HTML parser, every anchor resolved,
and `export --text` as UTF-8.

    read_back.py TQC TQTOOL EXAMPLE.src
"""
import html.parser
import json
import os
import subprocess
import sys
import tempfile

tqc, tqtool, example = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(args, cwd, status=0):
    r = subprocess.run(args, cwd=cwd, capture_output=True)
    check(r.returncode == status, "%s: exit status %d, not %d: %s" % (" ".join(map(os.fsdecode, args)), r.returncode, status,
                                                                     r.stderr.decode(errors="replace")))
    return r.stdout


# A page with what HTML and JSON must escape, glyphs, a dead link and a link
# that wraps onto the next row.
SAMPLE = (b"\\$<Sample> & \"quotes\"\n\\#Start\nA <b>not bold</b> & \x92Next \"page\"\x93, \x94dead\x95, "
          b"\xe1\x03\xe1\xe1\xb3\xe1 \\\\ \x9demph\x9c\n" + b"x" * 55 + b"\x92Next \"page\"\x93\x0c"
          b"\\#Next \"page\"\nBack to \x94Start\x95.\x0c")

KNOWN_PROBLEMS = {"data-offset", "first-offset", "offsets-chain", "max-page-length", "file-size", "magic",
                  "short-header", "ctrl-z", "version", "reserved", "file-title", "page-count", "short-index",
                  "page-title", "page-length", "text-outside-file", "page-end", "lines", "space-run", "glyph",
                  "unwritten-code"}


def check_json(name, doc, size):
    check(doc["file"] == name and doc["size"] == size, name + ": file and size")
    header, pages = doc["header"], doc["pages"]
    check(set(header) == {"file_title", "ctrl_z", "magic", "version", "page_count", "max_page_length",
                          "data_offset"}, name + ": header members")
    for number, page in enumerate(pages):
        what = "%s page %d" % (name, number)
        check(page["number"] == number, what + ": number")
        check(set(page) == {"number", "title", "length", "lines", "offset", "bytes_in_file", "text"},
              what + ": members")
        if page["bytes_in_file"] == page["length"] and page["length"] > 0:
            check(len(page["text"]) == page["lines"] or doc["problems"], what + ": one array a line")
        last = -1
        for line in page["text"]:
            for piece in line:
                check(piece["at"] > last and piece["at"] < max(page["length"], 1), what + ": piece offsets")
                last = piece["at"]
                if piece["type"] == "link":
                    target = piece["target"]
                    check(target is None or pages[target]["title"] == piece["link_text"],
                          what + ": a link's target has its title")
    for problem in doc["problems"]:
        check(problem["name"] in KNOWN_PROBLEMS, name + ": problem " + problem["name"])
        check(problem["page"] is None or isinstance(problem["page"], int), name + ": problem page")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.hrefs, self.tags, self.outside = set(), [], [], []
        self.in_pre = 0
        self.pre_targets, self.dead, self.contents = set(), 0, 0
        self.in_nav = False
        self.sections = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        if "id" in a:
            check(a["id"] not in self.ids, "id %s twice" % a["id"])
            self.ids.add(a["id"])
        for attr in ("src", "srcset", "background"):
            if attr in a:
                self.outside.append(a[attr])
        if "href" in a:
            self.hrefs.append(a["href"])
            if self.in_pre:
                self.pre_targets.add(a["href"])
            if self.in_nav:
                self.contents += 1
        if tag == "section":
            self.sections.append(a.get("id"))
        if tag == "pre":
            self.in_pre += 1
        if tag == "nav":
            self.in_nav = True
        if self.in_pre and tag == "span" and "dead" in a.get("class", "").split():
            self.dead += 1

    def handle_endtag(self, tag):
        if tag == "pre":
            self.in_pre -= 1
        if tag == "nav":
            self.in_nav = False


def check_html(name, text, doc):
    check(text.startswith("<!DOCTYPE html>\n<html"), name + ": an HTML5 document")
    check('<meta charset="utf-8">' in text, name + ": declares UTF-8")
    p = Page()
    p.feed(text)
    p.close()
    check("script" not in p.tags and "link" not in p.tags and "iframe" not in p.tags and "img" not in p.tags,
          name + ": no scripts or outside resources")
    check(not p.outside, name + ": nothing loaded from outside: %s" % p.outside)
    for href in p.hrefs:
        check(href.startswith("#") and href[1:] in p.ids, name + ": anchor %s resolves" % href)
    pages = doc["pages"]
    check(p.contents == len(pages), name + ": the contents list every page")
    for n in range(len(pages)):
        check("page-%d" % n in p.ids, name + ": page %d keeps its page-N anchor" % n)
    check(len(p.sections) == len(pages), name + ": a section for each page")
    targets = {"#%s" % p.sections[piece["target"]] for page in pages for line in page["text"] for piece in line
               if piece["type"] == "link" and piece["target"] is not None}
    check(p.pre_targets == targets, name + ": the links lead where the dump says: %s %s" % (p.pre_targets, targets))
    dead = [piece for page in pages for line in page["text"] for piece in line
            if piece["type"] == "link" and piece["target"] is None]
    check((p.dead > 0) == bool(dead), name + ": links that lead nowhere are marked")


def check_text(name, data, doc):
    text = data.decode("utf-8")
    pages = text.split("\n\f\n")
    check(len(pages) == len(doc["pages"]), name + ": a form feed between pages")
    for n, page in enumerate(pages):
        check(page.startswith("Page %d: %s\n" % (n, doc["pages"][n]["title"])), name + ": title line of %d" % n)


with tempfile.TemporaryDirectory() as d:
    files = {}
    for name, source in (("example", open(example, "rb").read()), ("sample", SAMPLE)):
        with open(os.path.join(d, name + ".src"), "wb") as f:
            f.write(source)
        run([tqc, name + ".src"], d)
        files[name] = open(os.path.join(d, name + ".hlp"), "rb").read()
    # A damaged file still gives a JSON document, with its problems.
    damaged = bytearray(files["sample"])
    damaged[64 + 34] = 9
    del damaged[-5:]
    files["damaged"] = bytes(damaged)
    with open(os.path.join(d, "damaged.hlp"), "wb") as f:
        f.write(files["damaged"])

    for name, data in files.items():
        hlp = name + ".hlp"
        status = 1 if name == "damaged" else 0
        doc = json.loads(run([tqtool, "dump", "--json", hlp], d, status).decode("utf-8"))
        check_json(hlp, doc, len(data))
        check(bool(doc["problems"]) == (name == "damaged"), hlp + ": problems only in the damaged file")
        check_html(hlp, run([tqtool, "export", "--html", hlp], d).decode("utf-8"), doc)
        if name != "damaged":
            check_text(hlp, run([tqtool, "export", "--text", hlp], d), doc)
    # A name that is not UTF-8, and no file title, so that the name heads the
    # HTML: both documents are UTF-8, and the JSON keeps the name's bytes.
    raw = b"h\xe9lp.hlp"
    with open(os.path.join(os.fsencode(d), raw), "wb") as f:
        f.write(files["example"])
    doc = json.loads(run([tqtool, "dump", "--json", raw], d).decode("utf-8"))
    check(doc["file"] == "h\ufffdlp.hlp", "a name not UTF-8 gets U+FFFD: %r" % doc["file"])
    check(bytes.fromhex(doc["file_bytes"]) == raw, "the name's bytes are kept: %r" % doc["file_bytes"])
    untitled = b"\0" * 25 + files["example"][25:]
    with open(os.path.join(os.fsencode(d), raw), "wb") as f:
        f.write(untitled)
    page = run([tqtool, "export", "--html", raw, "-o", "-"], d)
    try:
        page = page.decode("utf-8")
        check("<title>h\ufffdlp.hlp</title>" in page, "a name not UTF-8 heads the HTML as UTF-8")
    except UnicodeDecodeError as e:
        check(False, "the HTML of a name not UTF-8 is not UTF-8: %s" % e)
    sample = json.loads(run([tqtool, "dump", "--json", "sample.hlp"], d).decode("utf-8"))
    check(sample["header"]["file_title"] == '<Sample> & "quotes"', "a file title with markup characters")
    check(sample["pages"][1]["title"] == 'Next "page"', "a title with quotes")
    check({p["name"] for p in json.loads(run([tqtool, "dump", "--json", "damaged.hlp"], d, 1))["problems"]}
          == {"lines", "text-outside-file", "file-size"}, "the damaged file's problems")

for f in failures:
    print("FAILED:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
