#!/usr/bin/python3
"""The real bidloom over the accessibility bus (AT-SPI), read and driven as the Orca screen reader
does, with the keys given on the X display as a seller gives them:

- the window is named by its title, the box by the instruction above it (T_MSG's text, and its
  labelled-by relation), anew when the instruction changes, and the screen reader is told so;
- 変換, 取消 and the day count are labels with a Press action and the keys Alt+H, Alt+T and Alt+N;
  the day count is described as the auction's length with its value, anew at every step;
- in TEXT mode Alt+H and Alt+T do nothing, nor do the press actions of the hidden labels; in HTML
  mode the press action of 変換 converts the box, Alt+T and Alt+H undo and convert, and the press
  action and the key of the day count step it.

Usage: atspi_road.py <path of bidloom>, inside a D-Bus session with the accessibility bus and an X
display (atspi_road.sh provides them). Exits 1 with the reason on the first fault.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# MAINFORM's controls in creation order, which is the order of the window's children.
CONTROLS = ["ED_FORM", "BT_1", "BT_2", "T_MSG", "BT_3", "T_TODAY", "T_EDDAY", "T_CTDAY", "T_END",
            "T_CNVGO", "T_CNVNG"]
TITLE_BASE = "Lotwright(Light) Ver1.0 "
TEXT_TITLE = TITLE_BASE + "［ＴＥＸＴモード］"
HTML_TITLE = TITLE_BASE + "［ＨＴＭＬモード］"
TEXT_MESSAGE = "内容を入力して、「実行」を押して下さい。"
HTML_MESSAGE = "内容を確認して下さい。ｸﾘｯﾌﾟﾎﾞｰﾄﾞに転送します。"
# ＋x as typed, after 実行 and after 変換, as the box's text interface gives it (LF between lines).
TYPED = "＋x"
EXECUTED = "＋x<BR>\n"
CONVERTED = "<BIG>x</BIG><BR>\n"

program = None
# The property changes the screen reader was told of: (event type, name of the source control).
told = []


def fail(reason):
    print("FAIL: " + reason, file=sys.stderr)
    sys.exit(1)


def within(seconds, condition):
    """The condition's value once it is true, polled until the time limit; None after it. Events
    that the bus brings meanwhile are taken."""
    end = time.monotonic() + seconds
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = condition()
        except GLib.Error:
            value = None  # an object that the program replaced meanwhile
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(0.05)


def expect(seconds, condition, reason):
    if not within(seconds, condition):
        fail(reason())


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None or application.get_process_id() != program.pid:
            continue
        for child in range(application.childCount):
            window = application.getChildAtIndex(child)
            if window is not None and window.name.startswith(TITLE_BASE):
                return window
    return None


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def press_actions(accessible):
    """The key bindings of the accessible's Press actions; None when it has no action at all."""
    try:
        actions = accessible.queryAction()
    except NotImplementedError:
        return None
    return [actions.getKeyBinding(index) for index in range(actions.nActions)
            if actions.getName(index) == "Press"]


def press(accessible):
    actions = accessible.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) == "Press":
            actions.doAction(index)
            return
    fail(accessible.name + " has no Press action")


def keys(*combinations):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *combinations], check=True)


def main():
    global program
    work = tempfile.mkdtemp(prefix="bidloom-atspi-")
    try:
        shutil.copy(sys.argv[1], os.path.join(work, "bidloom"))
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           LC_ALL="C.UTF-8")
        program = subprocess.Popen([os.path.join(work, "bidloom")], cwd=work, env=environment,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        road()
    finally:
        if program is not None and program.poll() is None:
            program.terminate()
            program.wait(10)
        shutil.rmtree(work, ignore_errors=True)
    print("bidloom over AT-SPI: names, roles, descriptions, press actions and keys as expected")


def road():
    window = within(20, find_window)
    if window is None:
        fail("no window of bidloom on the accessibility bus")
    expect(10, lambda: window.name == TEXT_TITLE, lambda: "window name: " + window.name)
    expect(10, lambda: window.childCount == len(CONTROLS), lambda: "children: %d" % window.childCount)
    control = {name: window.getChildAtIndex(index) for index, name in enumerate(CONTROLS)}
    box = control["ED_FORM"]

    def note(event):
        for name, accessible in control.items():
            if event.source == accessible:
                told.append((event.type, name))
    pyatspi.Registry.registerEventListener(note, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")

    # Roles and names.
    for name, role in [("ED_FORM", pyatspi.ROLE_TEXT), ("BT_1", pyatspi.ROLE_PUSH_BUTTON),
                       ("T_MSG", pyatspi.ROLE_LABEL), ("T_CTDAY", pyatspi.ROLE_LABEL),
                       ("T_CNVGO", pyatspi.ROLE_LABEL), ("T_CNVNG", pyatspi.ROLE_LABEL)]:
        if control[name].getRole() != role:
            fail("%s is a %s" % (name, control[name].getRoleName()))
    expect(10, lambda: control["T_CTDAY"].name == " 5日",
           lambda: "T_CTDAY: " + control["T_CTDAY"].name)
    if box.name != TEXT_MESSAGE:
        fail("the box is named " + repr(box.name))
    labels = [relation for relation in box.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    if len(labels) != 1 or labels[0].getTarget(0) != control["T_MSG"]:
        fail("the box is not labelled by T_MSG")
    for name, key in [("T_CNVGO", "Alt+H"), ("T_CNVNG", "Alt+T"), ("T_CTDAY", "Alt+N")]:
        if press_actions(control[name]) != [key]:
            fail("%s's Press actions: %r" % (name, press_actions(control[name])))
        if key not in control[name].description:
            fail("%s's description: %r" % (name, control[name].description))
    if control["T_CTDAY"].description != "オークション期間 5日 Alt+N":
        fail("the day count is described as " + repr(control["T_CTDAY"].description))
    for name in ["T_MSG", "T_END", "T_TODAY"]:
        if press_actions(control[name]):
            fail(name + " has a Press action")

    # TEXT mode: typing, then the keys and actions of the hidden labels do nothing. Keys and
    # clicks are handled in order: once Alt+N has stepped the day count, the others are done.
    form = subprocess.run(["xdotool", "search", "--all", "--pid", str(program.pid), "--name",
                           "^" + TEXT_TITLE.replace("(", "\\(").replace(")", "\\)")],
                          capture_output=True, text=True).stdout.split()
    if not form:
        fail("no X window of bidloom")
    subprocess.run(["xdotool", "windowfocus", "--sync", form[0]], check=True)
    subprocess.run(["xdotool", "type", "--delay", "100", TYPED], check=True)
    expect(10, lambda: text_of(box) == TYPED, lambda: "typed: " + repr(text_of(box)))
    press(control["T_CNVGO"])
    press(control["T_CNVNG"])
    keys("alt+h", "alt+t", "alt+n")
    expect(10, lambda: control["T_CTDAY"].name == " 6日",
           lambda: "Alt+N in TEXT mode: " + control["T_CTDAY"].name)
    if text_of(box) != TYPED or control["T_MSG"].name != TEXT_MESSAGE:
        fail("in TEXT mode the hidden labels acted: %r, %r" % (text_of(box), control["T_MSG"].name))

    # 実行 by its Press action: the box is named anew, and the screen reader is told.
    press(control["BT_1"])
    expect(10, lambda: window.name == HTML_TITLE, lambda: "after 実行: " + window.name)
    expect(10, lambda: box.name == HTML_MESSAGE, lambda: "box after 実行: " + repr(box.name))
    expect(10, lambda: ("object:property-change:accessible-name", "ED_FORM") in told,
           lambda: "no name change of the box was told: %r" % told)
    expect(10, lambda: text_of(box) == EXECUTED, lambda: "executed: " + repr(text_of(box)))

    # HTML mode: 変換 by its Press action, then the keys.
    press(control["T_CNVGO"])
    expect(10, lambda: text_of(box) == CONVERTED, lambda: "変換's action: " + repr(text_of(box)))
    keys("alt+t")
    expect(10, lambda: text_of(box) == EXECUTED, lambda: "Alt+T: " + repr(text_of(box)))
    keys("alt+h")
    expect(10, lambda: text_of(box) == CONVERTED, lambda: "Alt+H: " + repr(text_of(box)))
    press(control["T_CNVNG"])
    expect(10, lambda: text_of(box) == EXECUTED, lambda: "取消's action: " + repr(text_of(box)))

    # The day count by its Press action and by Alt+N, described anew at each step.
    del told[:]
    press(control["T_CTDAY"])
    expect(10, lambda: control["T_CTDAY"].name == " 7日",
           lambda: "the day count's action: " + control["T_CTDAY"].name)
    expect(10, lambda: control["T_CTDAY"].description == "オークション期間 7日 Alt+N",
           lambda: "described as " + repr(control["T_CTDAY"].description))
    expect(10, lambda: ("object:property-change:accessible-description", "T_CTDAY") in told,
           lambda: "no description change of the day count was told: %r" % told)
    keys("alt+n")
    expect(10, lambda: control["T_CTDAY"].name == " 8日",
           lambda: "Alt+N in HTML mode: " + control["T_CTDAY"].name)
    if window.name != HTML_TITLE or text_of(box) != EXECUTED:
        fail("the day count changed more: %r, %r" % (window.name, text_of(box)))


if __name__ == "__main__":
    main()
