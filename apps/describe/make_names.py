#!/usr/bin/env python3
"""The name tables of zhid.exe and vhid.exe, made from usb.ids at build time.

    make_names.py USB_IDS COPYRIGHT OUT_CPP OUT_NOTICE

From usb.ids: the HID usage pages and usages of its HUT section, and the vendors of its
first section. Each table is sorted by key, the names in one string block, so a lookup
is a binary search and the tables cost little beyond the names themselves. The notice
beside the programs is usb.ids's own header and its licence terms as Debian gives them.
"""
import sys


def read_text(path):
    data = open(path, "rb").read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def parse(text):
    vendors, pages, usages = {}, {}, {}
    section = "vendors"
    page = None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            if line.startswith("# List of HID Usages"):
                section = "usages"
            continue
        if section == "vendors":
            if line[0] == "\t":
                continue
            head, _, name = line.partition("  ")
            if len(head) == 4 and all(c in "0123456789abcdefABCDEF" for c in head):
                vendors.setdefault(int(head, 16), name.strip())
            else:
                section = "between"  # classes, audio terminals, ...: not used
        elif section == "usages":
            if line.startswith("HUT "):
                head, _, name = line[4:].partition("  ")
                page = int(head, 16)
                pages.setdefault(page, name.strip())
            elif line[0] == "\t" and page is not None:
                head, _, name = line[1:].partition("  ")
                usages.setdefault((page << 16) | int(head, 16), name.strip())
            else:
                break  # the next list begins
    return vendors, pages, usages


def literal(name):
    out = ""
    for byte in name.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out += "\\" + c
        elif 0x20 <= byte < 0x7F and c != "?":
            out += c
        else:
            out += "\\%03o" % byte
    return '"' + out + '\\0"'


def table(name, entries, block, offsets):
    rows = []
    for key in sorted(entries):
        text = entries[key]
        if text not in offsets:
            offsets[text] = sum(len(t.encode("utf-8")) + 1 for t in block)
            block.append(text)
        rows.append("    {0x%x, %d}," % (key, offsets[text]))
    return ["const NameEntry %s[] = {" % name] + rows + ["};",
            "const std::size_t %sCount = sizeof %s / sizeof %s[0];" % (name, name, name), ""]


def main():
    usb_ids, copyright_file, out_cpp, out_notice = sys.argv[1:5]
    text = read_text(usb_ids)
    vendors, pages, usages = parse(text)
    if not pages or not usages or not vendors:
        sys.exit("make_names.py: %s has no HUT section or no vendors" % usb_ids)
    block, offsets, lines = [], {}, []
    lines += table("usagePages", pages, block, offsets)
    lines += table("usages", usages, block, offsets)
    lines += table("vendors", vendors, block, offsets)
    with open(out_cpp, "w", encoding="utf-8") as out:
        out.write("// Made by make_names.py from %s; do not edit.\n" % usb_ids)
        out.write('#include "name_tables.hpp"\n\nnamespace zhiddescribe::tables {\n\n')
        out.write("const char nameText[] =\n")
        for name in block:
            out.write("    %s\n" % literal(name))
        out.write("    ;\n\n")
        out.write("\n".join(lines))
        out.write("\n}  // namespace zhiddescribe::tables\n")
    header = []
    for line in text.splitlines():
        if not line.startswith("#"):
            break
        header.append(line)
    with open(out_notice, "w", encoding="utf-8") as out:
        out.write("zhid.exe and vhid.exe name HID usage pages, usages and USB vendors from usb.ids,\n"
                  "as Debian's hwdata package ships it. Its header:\n\n")
        out.write("\n".join(header) + "\n\n")
        out.write("Its licence, as Debian's hwdata package states it:\n\n")
        out.write(read_text(copyright_file))


if __name__ == "__main__":
    main()
