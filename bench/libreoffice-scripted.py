#!/usr/bin/python3
"""LibreOffice doing what a benchmark of ours timed, through its scripting interface (UNO), so
that the two figures are printed side by side in one run.

  libreoffice-scripted.py table ROWS COLUMNS ROW RUNS
      a ROWS x COLUMNS table in a new document; a row inserted below row ROW, then undone,
      RUNS times: median and 99th percentile of each.
  libreoffice-scripted.py borders ROWS COLUMNS RUNS
      a ROWS x COLUMNS table in a new document; every border of every cell set to a 1/2 pt
      black line in one step until the pages are counted again, then undone, RUNS times:
      median and 99th percentile.
  libreoffice-scripted.py find FILE WORD OLD NEW
      FILE opened; WORD searched from the start; every OLD replaced by NEW in one replace-all.
  libreoffice-scripted.py font FILE
      FILE opened; its whole text made bold and 14-point in one step, then undone.
  libreoffice-scripted.py notesindex PARAGRAPHS NOTES ENTRIES RUNS
      a new document of PARAGRAPHS paragraphs with NOTES footnotes: a footnote inserted in the
      first paragraph, then undone, RUNS times (median); ENTRIES index marks, one per paragraph,
      and an alphabetical index at the end brought up to date RUNS times (median).
  libreoffice-scripted.py fields FILE
      FILE opened; its tables of contents and then all of its fields updated, as Update All.
  libreoffice-scripted.py bold FILE RUNS
      FILE opened; Select All and Bold as the menu runs them, until the pages are counted
      again, then undone, RUNS times: median and 99th percentile.
  libreoffice-scripted.py suggest FILE LOCALE COUNT
      the first COUNT words of FILE (UTF-8) spelt by its Hunspell checker of LOCALE, which
      makes the suggestions of a misspelt word: median and 99th percentile a word.

Prints one line per figure; prints why and exits with 0 when LibreOffice or its Python bridge is
missing, so that a benchmark run never fails for the comparison alone.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def percentile(values, percent):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, len(ordered) * percent // 100)]


def prop(name, value):
    import uno  # noqa: F401  (makes the com.sun.star modules importable)
    from com.sun.star.beans import PropertyValue

    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    """A headless LibreOffice of its own profile, reached through a named pipe."""

    def __init__(self):
        import uno

        self.folder = tempfile.mkdtemp(prefix="velmoran-lo-")
        pipe = "velmoranbench%d" % os.getpid()
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--norestore", "--nologo", "--nodefault",
             "-env:UserInstallation=file://" + os.path.join(self.folder, "profile"),
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        context = None
        deadline = time.monotonic() + 120
        while context is None:
            try:
                context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("LibreOffice did not start")
                time.sleep(0.1)
        self.context = context
        self.desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)

    def open(self, url):
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


def table(office, rows, columns, row, runs):
    doc = office.open("private:factory/swriter")
    grid = doc.createInstance("com.sun.star.text.TextTable")
    grid.initialize(rows, columns)
    doc.Text.insertTextContent(doc.Text.getEnd(), grid, False)
    grid.setDataArray(tuple(tuple("table cell row %d" % (r * columns + c) for c in range(columns))
                            for r in range(rows)))
    inserts, undos = [], []
    for _ in range(runs):
        start = time.perf_counter()
        grid.Rows.insertByIndex(row + 1, 1)
        inserts.append((time.perf_counter() - start) * 1000)
        start = time.perf_counter()
        doc.UndoManager.undo()
        undos.append((time.perf_counter() - start) * 1000)
    print("LibreOffice, scripted: insert a row median %.2f ms, p99 %.2f ms; undo median %.2f ms, "
          "p99 %.2f ms (%d rows)" % (percentile(inserts, 50), percentile(inserts, 99),
                                      percentile(undos, 50), percentile(undos, 99),
                                      grid.Rows.Count))
    doc.close(True)


def borders(office, rows, columns, runs):
    from com.sun.star.table import BorderLine2, TableBorder2

    doc = office.open("private:factory/swriter")
    grid = doc.createInstance("com.sun.star.text.TextTable")
    grid.initialize(rows, columns)
    doc.Text.insertTextContent(doc.Text.getEnd(), grid, False)
    grid.setDataArray(tuple(tuple("cell %d" % (r * columns + c) for c in range(columns))
                            for r in range(rows)))
    sides = ("TopLine", "BottomLine", "LeftLine", "RightLine", "HorizontalLine", "VerticalLine")

    def all_sides(line):
        border = TableBorder2()
        for side in sides:
            setattr(border, side, line)
            setattr(border, "Is%sValid" % side, True)
        return border

    # No borders to start from, as our table is measured from.
    grid.TableBorder2 = all_sides(BorderLine2())
    pages = doc.CurrentController.PageCount
    line = BorderLine2()
    line.Color = 0
    line.OuterLineWidth = 18  # 1/2 pt in 1/100 mm
    line.LineWidth = 18
    every = all_sides(line)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        doc.UndoManager.enterUndoContext("borders")
        grid.TableBorder2 = every
        doc.UndoManager.leaveUndoContext()
        # Counting the pages waits for the layout the borders need.
        pages = doc.CurrentController.PageCount
        times.append((time.perf_counter() - start) * 1000)
        doc.UndoManager.undo()
    print("LibreOffice, scripted: every border of a %d x %d table median %.1f ms, p99 %.1f ms "
          "(%d pages)" % (rows, columns, percentile(times, 50), percentile(times, 99), pages))
    doc.close(True)


def find(office, path, word, old, new):
    import uno

    doc = office.open(uno.systemPathToFileUrl(os.path.abspath(path)))
    search = doc.createSearchDescriptor()
    search.SearchString = word
    start = time.perf_counter()
    found = doc.findFirst(search)
    found_ms = (time.perf_counter() - start) * 1000
    replace = doc.createReplaceDescriptor()
    replace.SearchString = old
    replace.ReplaceString = new
    start = time.perf_counter()
    count = doc.replaceAll(replace)
    replace_ms = (time.perf_counter() - start) * 1000
    print("LibreOffice, scripted: find \"%s\" %.1f ms (%s); replace-all %.1f ms (%d replaced)"
          % (word, found_ms, "found" if found is not None else "not found", replace_ms, count))
    doc.close(True)


def font(office, path):
    import uno
    from com.sun.star.awt.FontWeight import BOLD

    doc = office.open(uno.systemPathToFileUrl(os.path.abspath(path)))
    cursor = doc.Text.createTextCursor()
    cursor.gotoStart(False)
    cursor.gotoEnd(True)
    start = time.perf_counter()
    doc.UndoManager.enterUndoContext("font")
    cursor.setPropertyValues(("CharHeight", "CharWeight"), (14.0, BOLD))
    doc.UndoManager.leaveUndoContext()
    apply_ms = (time.perf_counter() - start) * 1000
    start = time.perf_counter()
    doc.UndoManager.undo()
    undo_ms = (time.perf_counter() - start) * 1000
    print("LibreOffice, scripted: whole text bold and 14 pt %.1f ms; undo %.1f ms (%d pages)"
          % (apply_ms, undo_ms, doc.CurrentController.PageCount))


def notesindex(office, paragraphs, notes, entries, runs):
    doc = office.open("private:factory/swriter")
    text = doc.Text
    words = ("index", "note", "page", "entry", "text", "apple", "pear", "plum", "river", "stone",
             "cloud", "garden")
    cursor = text.createTextCursor()
    for p in range(paragraphs):
        if p:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
        text.insertString(cursor, " ".join(words[(p + w) % 12] for w in range(60)) + ".", False)
    paras = text.createEnumeration()
    starts = []
    while paras.hasMoreElements():
        starts.append(paras.nextElement().getStart())
    step = max(1, paragraphs // max(1, notes))
    for i in range(0, min(paragraphs, notes * step), step):
        note = doc.createInstance("com.sun.star.text.Footnote")
        text.insertTextContent(starts[i], note, False)
    for i in range(min(entries, len(starts))):
        mark = doc.createInstance("com.sun.star.text.DocumentIndexMark")
        mark.PrimaryKey = words[i % 12] + chr(ord("A") + i % 40 // 12)
        mark.AlternativeText = "sub" + chr(ord("a") + i % 26) if i % 3 else mark.PrimaryKey
        if not i % 3:
            mark.PrimaryKey = ""
        text.insertTextContent(starts[i], mark, False)
    inserts = []
    for _ in range(runs):
        cursor = text.createTextCursorByRange(starts[0])
        cursor.goRight(5, False)
        start = time.perf_counter()
        text.insertTextContent(cursor, doc.createInstance("com.sun.star.text.Footnote"), False)
        inserts.append((time.perf_counter() - start) * 1000)
        doc.UndoManager.undo()
    index = doc.createInstance("com.sun.star.text.DocumentIndex")
    text.insertTextContent(text.getEnd(), index, False)
    updates = []
    for _ in range(runs):
        start = time.perf_counter()
        index.update()
        updates.append((time.perf_counter() - start) * 1000)
    print("LibreOffice, scripted: insert a footnote among %d median %.2f ms; update an index of "
          "%d entries median %.1f ms (%d pages)"
          % (notes, percentile(inserts, 50), entries, percentile(updates, 50),
             doc.CurrentController.PageCount))
def fields(office, path):
    import uno

    doc = office.open(uno.systemPathToFileUrl(os.path.abspath(path)))
    start = time.perf_counter()
    indexes = doc.DocumentIndexes
    for i in range(indexes.Count):
        indexes.getByIndex(i).update()
    index_ms = (time.perf_counter() - start) * 1000
    start = time.perf_counter()
    doc.TextFields.refresh()
    fields_ms = (time.perf_counter() - start) * 1000
    count = 0
    enumeration = doc.TextFields.createEnumeration()
    while enumeration.hasMoreElements():
        enumeration.nextElement()
        count += 1
    print("LibreOffice, scripted: tables of contents updated %.1f ms (%d); all fields updated "
          "%.1f ms (%d fields, %d pages); together %.1f ms"
          % (index_ms, indexes.Count, fields_ms, count,
             doc.CurrentController.PageCount, index_ms + fields_ms))


def bold(office, path, runs):
    import uno

    doc = office.open(uno.systemPathToFileUrl(os.path.abspath(path)))
    controller = doc.CurrentController
    frame = controller.Frame
    dispatcher = office.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.DispatchHelper", office.context)
    pages = controller.PageCount
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        dispatcher.executeDispatch(frame, ".uno:SelectAll", "", 0, ())
        dispatcher.executeDispatch(frame, ".uno:Bold", "", 0, ())
        # Counting the pages waits for the layout the new weight needs.
        pages = controller.PageCount
        times.append((time.perf_counter() - start) * 1000)
        doc.UndoManager.undo()
    print("LibreOffice, scripted: select all + bold median %.1f ms, p99 %.1f ms (%d pages)"
          % (percentile(times, 50), percentile(times, 99), pages))
    doc.close(True)


def spell_checker(office, path, locale_name, count):
    """The first words of the file, LibreOffice's Hunspell checker, its locale and the empty
    property sequence its calls take."""
    import uno
    from com.sun.star.lang import Locale

    with open(path, encoding="utf-8") as f:
        words = f.read().split()[:count]
    # Its Hunspell checker itself: the service manager's dispatcher also has the older
    # isValid of a language number, which the bridge cannot tell apart.
    checker = office.context.ServiceManager.createInstanceWithContext(
        "org.openoffice.lingu.MySpellSpellChecker", office.context)
    language, _, country = locale_name.partition("_")
    locale = Locale(language, country, "")
    # An empty property sequence must be typed for the bridge to pass it.
    no_properties = uno.Any("[]com.sun.star.beans.PropertyValue", ())
    return words, checker, locale, no_properties


def has_locale(checker, locale, locale_name):
    if checker.hasLocale(locale):
        return True
    print("LibreOffice has no %s spell checker: no comparison" % locale_name)
    return False


def spell(office, path, locale_name, count):
    import uno

    words, checker, locale, no_properties = spell_checker(office, path, locale_name, count)

    def valid(word):
        return uno.invoke(checker, "isValid", (word, locale, no_properties))

    start = time.perf_counter()
    if not has_locale(checker, locale, locale_name):
        return
    valid("the")
    start_ms = (time.perf_counter() - start) * 1000
    start = time.perf_counter()
    misspelt = sum(1 for word in words if not valid(word))
    total_ms = (time.perf_counter() - start) * 1000
    print("LibreOffice, scripted: spell checker start %.1f ms; %d words checked in %.0f ms, "
          "%.1f us a word, %d misspelt"
          % (start_ms, len(words), total_ms, total_ms * 1000 / max(1, len(words)), misspelt))


def suggest(office, path, locale_name, count):
    import uno

    words, checker, locale, no_properties = spell_checker(office, path, locale_name, count)
    if not has_locale(checker, locale, locale_name):
        return
    uno.invoke(checker, "spell", ("teh", locale, no_properties))
    times = []
    for word in words:
        start = time.perf_counter()
        uno.invoke(checker, "spell", (word, locale, no_properties))
        times.append((time.perf_counter() - start) * 1000)
    print("LibreOffice, scripted: %s suggestions for %d words, median %.1f ms, p99 %.1f ms a word"
          % (locale_name, len(words), percentile(times, 50), percentile(times, 99)))


def main(argv):
    if len(argv) < 2 or argv[1] not in ("table", "find", "font", "notesindex", "fields",
                                        "bold", "spell", "borders", "suggest"):
        print(__doc__)
        return 2
    try:
        import uno  # noqa: F401
    except ImportError:
        print("LibreOffice's Python bridge (python3-uno) is not installed: no comparison")
        return 0
    if shutil.which("soffice") is None:
        print("LibreOffice is not installed: no comparison")
        return 0
    office = Office()
    try:
        if argv[1] == "table":
            table(office, int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
        elif argv[1] == "font":
            font(office, argv[2])
        elif argv[1] == "notesindex":
            notesindex(office, int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
        elif argv[1] == "fields":
            fields(office, argv[2])
        elif argv[1] == "bold":
            bold(office, argv[2], int(argv[3]))
        elif argv[1] == "spell":
            spell(office, argv[2], argv[3], int(argv[4]))
        elif argv[1] == "borders":
            borders(office, int(argv[2]), int(argv[3]), int(argv[4]))
        elif argv[1] == "suggest":
            suggest(office, argv[2], argv[3], int(argv[4]))
        else:
            find(office, argv[2], argv[3], argv[4], argv[5])
    finally:
        office.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
