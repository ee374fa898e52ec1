#!/usr/bin/python3
# Parses a page with html5lib in strict mode and writes what the HTML tests look at, one
# fact a line: "error <text>" for each parse error, then "script", "event <attribute>",
# "img <src>", "a <href>", "tip <title attribute>", "id <id>", "title <text>", "p <text>" for each paragraph and
# "h <element> <text>" for each heading (its text with runs of white space as one space;
# no-break spaces kept as U+00A0).
import sys
import html5lib

def main(page, report):
    with open(page, "rb") as f:
        data = f.read()
    lines = []
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        tree = parser.parse(data)
    except html5lib.html5parser.ParseError as error:
        lines.append("error " + str(error))
        tree = html5lib.HTMLParser(namespaceHTMLElements=False).parse(data)
    for element in tree.iter():
        tag = element.tag if isinstance(element.tag, str) else ""
        if tag == "script":
            lines.append("script")
        for name, value in element.attrib.items():
            if name.lower().startswith("on"):
                lines.append("event " + name)
        if tag == "img":
            lines.append("img " + element.get("src", ""))
        if tag == "a" and element.get("href") is not None:
            lines.append("a " + element.get("href"))
        if element.get("title") is not None:
            lines.append("tip " + element.get("title"))
        if element.get("id") is not None:
            lines.append("id " + element.get("id"))
        if tag == "title":
            lines.append("title " + "".join(element.itertext()))
        if tag == "p" or tag in ("h1", "h2", "h3", "h4", "h5", "h6"):
            text = "".join(element.itertext())
            text = " ".join(text.replace("\u00a0", "\x01").split()).replace("\x01", "\u00a0")
            lines.append("p " + text if tag == "p" else "h " + tag + " " + text)
    with open(report, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")

main(sys.argv[1], sys.argv[2])
