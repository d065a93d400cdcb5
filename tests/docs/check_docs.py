#!/usr/bin/env python3
"""Checks the documentation (README.md and docs/*.md) as a reader would use it.

  check_docs.py links SOURCE_DIR
      every relative link names a file that exists, and its #fragment a heading of that page;
      a fenced block right after <!-- file: PATH --> is that file of the repository, byte for byte
  check_docs.py pages SOURCE_DIR
      prints the pages that hold a runnable block, one a line, relative to SOURCE_DIR
  check_docs.py run SOURCE_DIR PAGE BIN_DIR...
      runs the page's ```sh runnable blocks in order, each in bash with set -euo pipefail, in a
      scratch folder where the repository's top-level entries appear as links, with BIN_DIRs
      first on PATH; the rules are in docs/testing.md
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)(```+)\s*(\S*)\s*(.*)$")
BLOCK_SECONDS = 120


def pages(source):
    found = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    found += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    return found


def blocks(text):
    """(first line number, indent, info words, body) of every fenced block."""
    lines = text.split("\n")
    result = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, lang, rest = m.groups()
        body = []
        j = i + 1
        while j < len(lines) and lines[j].strip() != fence:
            line = lines[j]
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            j += 1
        result.append((i + 1, indent, [lang] + rest.split(), "\n".join(body) + "\n"))
        i = j + 1
    return result


def without_blocks(text):
    """The page with its fenced blocks blanked out, line numbers kept."""
    lines = text.split("\n")
    inside = None
    for n, line in enumerate(lines):
        m = FENCE.match(line)
        if inside is None and m:
            inside = m.group(2)
            lines[n] = ""
        elif inside is not None:
            if line.strip() == inside:
                inside = None
            lines[n] = ""
    return lines


def anchors(path):
    """The #fragments of a page's headings, as GitHub makes them."""
    seen = {}
    result = set()
    for line in without_blocks(open(path, encoding="utf-8").read()):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else "%s-%d" % (slug, count))
    return result


def check_links(source):
    faults = []
    for page in pages(source):
        text = open(page, encoding="utf-8").read()
        name = os.path.relpath(page, source)
        for n, line in enumerate(without_blocks(text), 1):
            for target in re.findall(r"\]\(([^)\s]+)\)", re.sub(r"`[^`]*`", "", line)):
                if re.match(r"^[a-z]+:", target):
                    continue  # a web address: not checked here
                path, _, fragment = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not os.path.exists(resolved):
                    faults.append("%s:%d: %s: no such file" % (name, n, target))
                elif fragment and resolved.endswith(".md") and fragment not in anchors(resolved):
                    faults.append("%s:%d: %s: no heading #%s" % (name, n, target, fragment))
        lines = text.split("\n")
        for first, _, _, body in blocks(text):
            above = lines[first - 2] if first >= 2 else ""
            m = re.match(r"^\s*<!-- file: (\S+) -->\s*$", above)
            if not m:
                continue
            with open(os.path.join(source, m.group(1)), encoding="utf-8") as f:
                if f.read() != body:
                    faults.append("%s:%d: the block is not %s as it is in the repository"
                                  % (name, first, m.group(1)))
    return faults


def runnable_blocks(page):
    return [(first, body) for first, _, info, body in blocks(open(page, encoding="utf-8").read())
            if info[0] == "sh" and "runnable" in info[1:]]


def run_page(source, page, bin_dirs):
    name = os.path.relpath(page, source)
    runnable = runnable_blocks(page)
    if not runnable:
        return ["%s: no runnable block (the test is registered only for pages with one)" % name]
    scratch = tempfile.mkdtemp(prefix="ink-docs-")
    try:
        for entry in os.listdir(source):
            if entry.startswith(".") or entry.startswith("build"):
                continue
            os.symlink(os.path.join(source, entry), os.path.join(scratch, entry))
        environment = dict(os.environ)
        environment["PATH"] = os.pathsep.join(bin_dirs + [environment.get("PATH", "")])
        faults = []
        for first, body in runnable:
            try:
                done = subprocess.run(["bash", "-euo", "pipefail", "-c", body], cwd=scratch,
                                      env=environment, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=BLOCK_SECONDS)
                failed = done.returncode != 0
                output = done.stdout.decode("utf-8", "replace")
                why = "exit status %d" % done.returncode
            except subprocess.TimeoutExpired as expired:
                failed = True
                output = (expired.stdout or b"").decode("utf-8", "replace")
                why = "still running after %d s" % BLOCK_SECONDS
            if failed:
                faults.append("%s:%d: the block failed (%s):\n%s\n%s" % (
                    name, first, why, body.rstrip(), "\n".join(output.splitlines()[-20:])))
            else:
                print("%s:%d: ran" % (name, first))
        return faults
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "links":
        faults = check_links(os.path.abspath(sys.argv[2]))
    elif len(sys.argv) >= 3 and sys.argv[1] == "pages":
        source = os.path.abspath(sys.argv[2])
        for page in pages(source):
            if runnable_blocks(page):
                print(os.path.relpath(page, source))
        return
    elif len(sys.argv) >= 4 and sys.argv[1] == "run":
        source = os.path.abspath(sys.argv[2])
        faults = run_page(source, os.path.join(source, sys.argv[3]),
                          [os.path.abspath(d) for d in sys.argv[4:]])
    else:
        sys.exit(__doc__)
    for fault in faults:
        print(fault, file=sys.stderr)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
