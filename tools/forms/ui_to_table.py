#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the Designer forms of the two windows into a C++ header of plain tables.

The forms are the one description of the windows. The Qt front end reads them through uic;
the Win32 front end has no such reader, so this writes what it needs of them -- every
control's class, name, geometry, caption, font, colours, alignment and visibility, and the
tab order -- as constant data. Fonts and colours a control does not set are taken from its
form, as a child takes its parent's font.

Usage: ui_to_table.py OUTPUT.h FORM.ui [FORM.ui ...]
"""

import os
import sys
import xml.etree.ElementTree as ET

H_FLAGS = {"Qt::AlignLeft": "AlignLeft", "Qt::AlignHCenter": "AlignHCenter",
           "Qt::AlignRight": "AlignRight", "Qt::AlignCenter": "AlignHCenter|AlignVCenter",
           "Qt::AlignTop": "AlignTop", "Qt::AlignVCenter": "AlignVCenter",
           "Qt::AlignBottom": "AlignBottom"}


class FormError(Exception):
    pass


def c_string(text):
    """A C++ narrow string literal holding `text` as UTF-8; octal escapes never run on."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def properties(widget):
    props = {}
    for prop in widget.findall("property"):
        name = prop.get("name")
        value = list(prop)
        if not value:
            continue
        value = value[0]
        if value.tag == "rect":
            props[name] = tuple(int(value.findtext(k)) for k in ("x", "y", "width", "height"))
        elif value.tag == "string":
            props[name] = value.text or ""
        elif value.tag == "number":
            props[name] = int(value.text)
        elif value.tag == "bool":
            props[name] = value.text.strip() == "true"
        elif value.tag == "set":
            props[name] = value.text.strip()
        elif value.tag == "font":
            props[name] = {
                "family": value.findtext("family"),
                "bold": value.findtext("bold") == "true",
                "italic": value.findtext("italic") == "true",
            }
        else:
            raise FormError("property %s of %s: unknown value <%s>"
                            % (name, widget.get("name"), value.tag))
    return props


def alignment(text, where):
    """The alignment flags; a side not given is left and vertically centred, as in Qt."""
    flags = set()
    for part in (text or "").split("|"):
        part = part.strip()
        if not part:
            continue
        if part not in H_FLAGS:
            raise FormError("%s: unknown alignment %s" % (where, part))
        flags.update(H_FLAGS[part].split("|"))
    if not flags & {"AlignLeft", "AlignHCenter", "AlignRight"}:
        flags.add("AlignLeft")
    if not flags & {"AlignTop", "AlignVCenter", "AlignBottom"}:
        flags.add("AlignVCenter")
    order = ["AlignLeft", "AlignHCenter", "AlignRight", "AlignTop", "AlignVCenter", "AlignBottom"]
    return [f for f in order if f in flags]


def control_row(widget, form_font, form_height):
    name = widget.get("name")
    props = properties(widget)
    if "geometry" not in props:
        raise FormError("%s has no geometry" % name)
    font = props.get("font") or {}
    family = font.get("family") or form_font["family"]
    # A font without a designed height keeps the form's, as Qt passes a font down.
    height = props.get("fontHeight", form_height)
    x, y, w, h = props["geometry"]
    align = " | ".join("Align::" + f for f in alignment(props.get("alignment"), name))
    fields = [
        "Kind::" + widget.get("class"),
        c_string(name),
        "{%d, %d, %d, %d}" % (x, y, w, h),
        c_string(props.get("text", "")),
        c_string(family),
        str(height),
        "true" if font.get("bold") else "false",
        "true" if font.get("italic") else "false",
        c_string(props.get("fontColor", "")),
        c_string(props.get("color", "")),
        align,
        "true" if props.get("visible", True) else "false",
        c_string(os.path.basename(props.get("picture", "").lstrip(":/"))),
        "true" if props.get("stretch", False) else "false",
    ]
    return "    {" + ", ".join(fields) + "},"


def form_block(path):
    root = ET.parse(path).getroot()
    top = root.find("widget")
    if top is None:
        raise FormError("%s: no top-level widget" % path)
    name = top.get("name")
    props = properties(top)
    font = props.get("font") or {"family": "MS Sans Serif"}
    height = props.get("fontHeight", 11)
    ident = name[1:] if name.startswith("T") else name
    kinds = set()
    rows = []
    for child in top.findall("widget"):
        kinds.add(child.get("class"))
        rows.append(control_row(child, font, height))
    tabs = [t.text for t in root.findall("tabstops/tabstop")]
    names = [c.get("name") for c in top.findall("widget")]
    for t in tabs:
        if t not in names:
            raise FormError("%s: tab stop %s names no control" % (path, t))
    x, y, w, h = props["geometry"]
    lines = []
    lines.append("inline constexpr Control %sControls[] = {" % ident)
    lines.extend(rows)
    lines.append("};")
    lines.append("inline constexpr const char* %sTabOrder[] = {%s};"
                 % (ident, ", ".join(c_string(t) for t in tabs)))
    lines.append("inline constexpr Form %s{%s, {%d, %d, %d, %d}, %s, %s, %d, %s, %sControls, %sTabOrder};"
                 % (ident, c_string(name), x, y, w, h, c_string(props.get("windowTitle", "")),
                    c_string(font["family"]), height, c_string(props.get("color", "")),
                    ident, ident))
    return kinds, "\n".join(lines)


HEADER = """// Generated by tools/forms/ui_to_table.py from %(sources)s. Do not edit.
#pragma once

#include <cstddef>
#include <span>

namespace forms {

enum class Kind { %(kinds)s };

enum Align : unsigned {
    AlignLeft = 0x01,
    AlignHCenter = 0x02,
    AlignRight = 0x04,
    AlignTop = 0x10,
    AlignVCenter = 0x20,
    AlignBottom = 0x40,
};

struct Rect {
    int x, y, width, height;
};

// One control as designed. Texts are UTF-8; colours are names ("clMaroon", "clBtnFace")
// or empty when the control does not set one. fontHeight is the character height in pixels.
struct Control {
    Kind kind;
    const char* name;
    Rect geometry;
    const char* text;
    const char* fontFamily;
    int fontHeight;
    bool bold;
    bool italic;
    const char* fontColor;
    const char* color;
    unsigned alignment;
    bool visible;
    const char* picture; // file name of the picture, without a folder
    bool stretch;
};

// A window: its client area, title, font and colour, its controls in creation order (which
// is also the stacking order, the first at the bottom) and the controls that Tab visits.
struct Form {
    const char* name;
    Rect geometry;
    const char* title;
    const char* fontFamily;
    int fontHeight;
    const char* color;
    std::span<const Control> controls;
    std::span<const char* const> tabOrder;
};

%(forms)s

} // namespace forms
"""


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    output, sources = argv[1], argv[2:]
    kinds = set()
    blocks = []
    for src in sources:
        try:
            k, block = form_block(src)
        except (FormError, ET.ParseError, OSError, ValueError) as e:
            sys.stderr.write("ui_to_table.py: %s: %s\n" % (src, e))
            return 1
        kinds |= k
        blocks.append(block)
    text = HEADER % {
        "sources": ", ".join(os.path.basename(s) for s in sources),
        "kinds": ", ".join(sorted(kinds)),
        "forms": "\n\n".join(blocks),
    }
    # Written only when it changed, so that a rerun does not rebuild the windows.
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
