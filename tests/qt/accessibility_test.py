#!/usr/bin/python3
# The Qt preview read as a screen reader reads it, over the accessibility bus (AT-SPI): for each
# listing, the text of the preview's text view, the table cells it marks (U+FDD0 before each cell,
# U+FDD1 after a table) and the attributes of its runs (weight, style, size, fg-color,
# justification, underline, strikethrough), against what the preview's own document says it
# draws, character by character. The window's document is itself compared with Chromium by
# tests/browser.
#
# accessibility_test.py DRIVER: DRIVER is qt_preview_characters. Runs inside a D-Bus session
# (accessibility_test.sh); starts the accessibility bus, then the driver with Qt's accessibility on.

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

# Listings of the kinds sellers write, in UTF-8 here and in code page 932 in the box.
LISTINGS = [
    ("weights, slants and lines",
     "<B>太字</B>と<STRONG>強調</STRONG>、<I>斜体</I>と<EM>強</EM>、<U>下線</U>、<S>取消</S>、"
     "<STRIKE>線</STRIKE>、<DEL>削除</DEL>、<INS>挿入</INS><BR>\r\n"
     "<B><I><U><S>全部</S></U></I></B>で終わり<BR>\r\n"),
    ("sizes, colours and alignment",
     "<CENTER><FONT SIZE=\"5\" COLOR=\"red\">大特価</FONT></CENTER>\r\n"
     "<P ALIGN=\"right\"><FONT SIZE=\"2\">小さく右</FONT></P>\r\n"
     "<H1>見出し</H1><SMALL>小</SMALL><BIG>大</BIG>x<SUP>2</SUP>H<SUB>2</SUB>O\r\n"
     "<DIV STYLE=\"color:#228B22; text-decoration:line-through; text-align:center\">緑</DIV>\r\n"
     "<A HREF=\"https://example.com/\">リンク</A>と<TT>mono</TT>"),
    ("a table typed over lines",
     "<TABLE BORDER=\"1\" CELLPADDING=\"4\"><BR>\r\n"
     "<TR><TH>名前</TH><TD ALIGN=\"center\">腕時計<BR>\r\n二行目</TD></TR><BR>\r\n"
     "<TR><TD COLSPAN=\"2\" BGCOLOR=\"#FFFF00\"><S>定価</S> <B>特価</B></TD></TR><BR>\r\n"
     "</TABLE><BR>\r\n送料無料<BR>\r\n"),
    ("lists and a rule",
     "<UL><LI>防水<LI><B>日付</B>表示</UL><HR>\r\n<OL START=\"3\"><LI>三番<LI>四番</OL>"
     "<BLOCKQUOTE>引用<I>文</I></BLOCKQUOTE>"),
    ("a tag left open",
     "サイズ展開 <S> <M> <L> の３種類<BR>\r\n色は<FONT COLOR=\"#0000FF\">青<BR>\r\n最後"),
]


# Marks in the accessible text that are no drawn character: a block's end, a table's and its
# cells' starts and a table's end.
MARKS = {"\n", "\ufdd0", "\ufdd1", "\u2029"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, seconds, probe):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail("no " + what + " within %d s" % seconds)
        time.sleep(0.05)


def bus_ready():
    return subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def preview_text(app):
    """The preview window's text view: the text object named プレビュー."""
    stack = [app]
    while stack:
        node = stack.pop()
        try:
            if node.name == "プレビュー" and node.getRoleName() == "text":
                return node
            stack.extend(node)
        except Exception:
            continue
    return None


def read_block(driver):
    """The driver's characters of one listing, up to its "# ready"."""
    characters = []
    while True:
        line = driver.stdout.readline()
        if not line:
            driver.wait(timeout=30)
            with open(driver.log_name, encoding="utf-8", errors="replace") as log:
                fail("the driver ended (%s): %s" % (driver.returncode, log.read()))
        line = line.rstrip("\n")
        if line == "# ready":
            return characters
        if not line.startswith("# "):
            # cell line code colour weight italic underline strike size align
            f = line.split(" ")
            characters.append({"cell": f[0], "line": int(f[1]), "code": int(f[2], 16),
                               "colour": f[3], "weight": int(f[4]), "italic": f[5] == "1",
                               "underline": f[6] == "1", "strike": f[7] == "1",
                               "size": float(f[8]), "align": f[9]})


def read_spoken(view, expected):
    """The drawn characters of the view's text with the attributes of their runs and the cell
    they stand in (counted by the marks before it; -1 outside tables), once the text has as many
    as the window drew."""
    def probe():
        text = view.queryText()
        content = text.getText(0, -1)
        drawn = [c for c in content if c not in MARKS]
        return (text, content) if len(drawn) == expected else None
    text, content = wait_for("text of the listing on the bus", 30, probe)
    out = []
    offset = 0
    run_end = 0
    attributes = {}
    cells = 0
    tables_open = 0
    for character in content:
        if offset >= run_end:
            pairs, _, run_end = text.getAttributeRun(offset, False)
            attributes = dict(pair.split(":", 1) for pair in pairs)
            run_end = max(run_end, offset + 1)
        if character == "\ufdd0":
            cells += 1
            tables_open += 0 if tables_open else 1
        elif character == "\ufdd1":
            cells += 1
            tables_open = 0
        elif character not in MARKS:
            out.append({"code": ord(character), "attributes": attributes,
                        "cell": cells if tables_open else -1})
        offset += len(character.encode("utf-16-le")) // 2
    return out


def expected_attributes(c):
    """What the bus says of a drawn character, as AT-SPI names it (the page's own colour is
    black)."""
    colour = "000000" if c["colour"] == "-" else c["colour"]
    return {
        "weight": "bold" if c["weight"] == 700 else None if c["weight"] == 400 else
        str(c["weight"]),
        "style": "italic" if c["italic"] else "normal",
        "fg-color": "%d,%d,%d" % (int(colour[0:2], 16), int(colour[2:4], 16),
                                  int(colour[4:6], 16)),
        "justification": {"l": "left", "c": "center", "r": "right", "j": "fill"}[c["align"]],
        "underline": "single" if c["underline"] else None,
        "strikethrough": "true" if c["strike"] else None,
    }


def compare(name, drawn, read):
    cells = {}
    spoken_cells = {}
    for k, (d, r) in enumerate(zip(drawn, read)):
        where = "%s, character %d (%s)" % (name, k, chr(d["code"]))
        if d["code"] != r["code"]:
            fail("%s: the bus reads %s" % (where, chr(r["code"])))
        attributes = r["attributes"]
        for key, value in expected_attributes(d).items():
            if attributes.get(key) != value:
                fail("%s: %s is %r on the bus, %r drawn; all: %r" %
                     (where, key, attributes.get(key), value, attributes))
        size = float(attributes.get("size", "0")) * 96 / 72
        if abs(size - d["size"]) > 0.05 * d["size"]:
            fail("%s: size %s points on the bus, %s pixels drawn" % (where, attributes.get("size"),
                                                                   d["size"]))
        # The characters of one cell on the bus are those of one cell in the window.
        if (d["cell"] == "-") != (r["cell"] == -1) or \
                cells.setdefault(d["cell"], r["cell"]) != r["cell"] or \
                spoken_cells.setdefault(r["cell"], d["cell"]) != d["cell"]:
            fail("%s: in cell %r on the bus, %r drawn" % (where, r["cell"], d["cell"]))


def check(driver):
    drawn = read_block(driver)
    app = wait_for("program on the bus", 30, lambda: application(driver.pid))
    view = wait_for("preview text view on the bus", 30, lambda: preview_text(app))
    compared = 0
    struck = 0
    for k, (name, _) in enumerate(LISTINGS):
        if k > 0:
            driver.stdin.write("next\n")
            driver.stdin.flush()
            drawn = read_block(driver)
        read = read_spoken(view, len(drawn))
        compare(name, drawn, read)
        compared += len(drawn)
        struck += sum(1 for c in drawn if c["strike"])
    if struck == 0:
        fail("no listing draws a character struck through")
    print("Read %d listings, %d characters (%d struck through), over the accessibility bus." %
          (len(LISTINGS), compared, struck))


def main():
    driver_path = sys.argv[1]
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    try:
        wait_for("accessibility bus", 30, bus_ready)
        folder = tempfile.mkdtemp(prefix="bidloom-accessibility-")
        files = []
        for k, (_, html) in enumerate(LISTINGS):
            path = os.path.join(folder, "%d.html" % k)
            with open(path, "wb") as f:
                f.write(html.encode("cp932"))
            files.append(path)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        log_name = os.path.join(folder, "driver.log")
        with open(log_name, "wb") as log:
            driver = subprocess.Popen([driver_path, "--wait"] + files, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=log, env=env, text=True,
                                      encoding="utf-8")
        driver.log_name = log_name
        try:
            check(driver)
        finally:
            driver.stdin.close()
            driver.wait(timeout=30)
    finally:
        bus.terminate()
        bus.wait(timeout=30)


main()
