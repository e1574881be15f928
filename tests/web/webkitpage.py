#!/usr/bin/python3
"""webkitpage.py DOWNLOADS LANGUAGE: a WebKit page for pagetest.js to drive.

WebKitGTK (WebKit2 4.1 through python3-gi) with its default settings, as Safari
has them: a page opened from disk gets no access to other files. Run under
xvfb-run. One JSON command a line on standard input, one JSON answer a line on
standard output, in order:

  {"op": "open", "url": U, "width": W, "height": H}   load U in a window W x H
  {"op": "eval", "source": F, "args": [...]}          the value of (F)(...args),
                                                      awaited, as JSON
  {"op": "choose", "selector": S, "paths": [...]}     click the file input S and
                                                      choose these files
  {"op": "resize", "width": W, "height": H}           the window's new size
  {"op": "screenshot", "path": P, "whole": B}         the whole page, or what the
                                                      window shows, as a PNG
  {"op": "downloads"}                                 the downloads finished so far
  {"op": "close"}

An answer is {"value": ...} or {"error": "..."}. Downloads are saved into
DOWNLOADS under the name the page gave them. What the page writes to its
console as an error or a warning, and what it throws, is kept by a script run
before the page's own, and read with eval (window.__problems).
"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
gi.require_foreign("cairo")  # the snapshots are cairo surfaces
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

# Kept before the page's scripts run, in the page's own world.
PROBLEMS = """
window.__problems = [];
for (const kind of ['error', 'warn']) {
  const original = console[kind].bind(console);
  console[kind] = (...parts) => { window.__problems.push('console ' + kind + ': ' + parts.join(' ')); original(...parts); };
}
window.addEventListener('error', (event) => window.__problems.push('page error: ' + event.message));
window.addEventListener('unhandledrejection', (event) => window.__problems.push('page error: ' + event.reason));
"""


class Page:
    def __init__(self, downloads, language):
        self.downloads = downloads
        self.finished = []
        self.files = None
        self.context = WebKit2.WebContext.new_ephemeral()
        self.context.set_preferred_languages([language])
        self.context.connect("download-started", self.Download)
        content = WebKit2.UserContentManager()
        content.add_script(WebKit2.UserScript.new(
            PROBLEMS, WebKit2.UserContentInjectedFrames.TOP_FRAME,
            WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView(web_context=self.context, user_content_manager=content)
        self.view.connect("run-file-chooser", self.Chooser)
        self.window = Gtk.Window()
        self.window.add(self.view)
        self.loaded = None
        self.view.connect("load-changed", self.LoadChanged)

    def Download(self, context, download):
        download.connect("decide-destination", self.Destination)
        download.connect("finished", lambda each: self.finished.append(
            os.path.basename(GLib.filename_from_uri(each.get_destination())[0])))
        download.connect("failed", lambda each, error: self.finished.append(
            "failed: " + error.message))

    def Destination(self, download, suggested):
        download.set_allow_overwrite(True)
        download.set_destination(GLib.filename_to_uri(os.path.join(self.downloads, suggested)))
        return True

    def Chooser(self, view, request):
        if self.files is None:
            request.cancel()
        else:
            request.select_files(self.files)
            self.files = None
        return True

    def LoadChanged(self, view, event):
        if event == WebKit2.LoadEvent.FINISHED and self.loaded:
            done, self.loaded = self.loaded, None
            done({"value": None})

    def Evaluate(self, source, args, done):
        body = "return await (" + source + ")(..." + json.dumps(args) + ");"

        def finished(view, result):
            try:
                value = view.call_async_javascript_function_finish(result)
                text = value.to_json(0) if value and not value.is_undefined() else None
                done({"value": json.loads(text) if text else None})
            except GLib.Error as error:
                done({"error": error.message})

        self.view.call_async_javascript_function(body, -1, None, None, None, None, finished)

    def Resize(self, width, height, done):
        self.window.resize(width, height)
        waited = [0]

        def check():
            waited[0] += 1
            if self.view.get_allocated_width() == width or waited[0] > 50:
                # A moment more for the page to lay itself out again.
                GLib.timeout_add(300, lambda: done({"value": self.view.get_allocated_width()}))
                return False
            return True

        GLib.timeout_add(50, check)

    def Screenshot(self, path, whole, done):
        def finished(view, result):
            try:
                view.get_snapshot_finish(result).write_to_png(path)
                done({"value": path})
            except GLib.Error as error:
                done({"error": error.message})

        region = WebKit2.SnapshotRegion.FULL_DOCUMENT if whole else WebKit2.SnapshotRegion.VISIBLE
        self.view.get_snapshot(region,
                               WebKit2.SnapshotOptions.NONE, None, finished)

    def Command(self, command, done):
        op = command["op"]
        if op == "open":
            self.window.set_default_size(command["width"], command["height"])
            self.window.show_all()
            self.loaded = done
            self.view.load_uri(command["url"])
        elif op == "eval":
            self.Evaluate(command["source"], command.get("args", []), done)
        elif op == "choose":
            self.files = command["paths"]
            click = "(selector) => { document.querySelector(selector).click(); }"
            self.Evaluate(click, [command["selector"]], done)
        elif op == "resize":
            self.Resize(command["width"], command["height"], done)
        elif op == "screenshot":
            self.Screenshot(command["path"], command.get("whole", True), done)
        elif op == "downloads":
            done({"value": list(self.finished)})
        elif op == "close":
            done({"value": None})
            Gtk.main_quit()
        else:
            done({"error": "unknown op " + op})


def main():
    if len(sys.argv) != 3:
        sys.exit("Usage: webkitpage.py DOWNLOADS LANGUAGE")
    page = Page(sys.argv[1], sys.argv[2])
    pending = bytearray()

    def answer(value):
        sys.stdout.write(json.dumps(value) + "\n")
        sys.stdout.flush()

    def readable(source, condition):
        chunk = os.read(source, 65536)
        if not chunk:
            Gtk.main_quit()
            return False
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            try:
                page.Command(json.loads(line), answer)
            except Exception as error:  # a bad command is answered, not fatal
                answer({"error": repr(error)})
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, readable)
    Gtk.main()


if __name__ == "__main__":
    main()
