#!/usr/bin/env python3
"""The READMEs' code blocks against the files they come from, and against what runs.

A README marks a fenced block with an HTML comment on the line before its fence:
  <!-- example: PATH -->         the block is the whole file PATH (from the source root)
  <!-- example: PATH NAME -->    the block is excerpt NAME of PATH: the lines between each
                                 line holding "[readme NAME]" and the next holding
                                 "[readme end]", each piece less its opening line's
                                 indentation, the pieces back to back
  <!-- output: PATH -->          the block is what the program built from PATH prints
  <!-- session: NAME -->         the block is a shell session ("$ " lines and their
                                 output), run by the test of that name
Every fenced block with a language tag in a user's README must carry an example marker.

  readme_examples.py check SOURCE_DIR
      every marked block equals its file or excerpt, every tagged block is marked, every
      excerpt is shown, every output and session marker names something that a test runs
  readme_examples.py expect SOURCE_DIR PATH -- COMMAND...
      runs COMMAND and compares its standard output (CR dropped) with PATH's output block
  readme_examples.py session SOURCE_DIR NAME CWD [--prelude TEXT] [--replace OLD=NEW]...
                             [--cleanup COMMAND]
      runs the session's commands one by one with bash in CWD (after the prelude, each
      OLD replaced by NEW) and compares each output (CR dropped, standard error included);
      the cleanup runs at the end whatever happened
"""
import difflib
import glob
import os
import re
import subprocess
import sys

MARKER = re.compile(r"^<!--\s*(example|output|session):\s*(\S+)(?:\s+(\S+))?\s*-->\s*$")
FENCE = re.compile(r"^(```+)\s*(\S*)\s*$")
EXCERPT_OPEN = re.compile(r"\[readme ([\w.-]+)\]")
EXCERPT_END = "[readme end]"


def user_readmes(src):
    """The READMEs a user reads: the project's, vhid's, the examples' and the bindings'."""
    names = ["README.md", "vhid/README.md", "examples/README.md"]
    names += sorted(os.path.relpath(p, src) for p in glob.glob(os.path.join(src, "bindings", "*", "README.md")))
    return [n for n in names if os.path.isfile(os.path.join(src, n))]


class Block:
    def __init__(self, readme, line, lang, marker, text):
        self.readme, self.line, self.lang, self.marker, self.text = readme, line, lang, marker, text

    def where(self):
        return f"{self.readme}:{self.line}"


def blocks(src, readme):
    """Every fenced block of a README with the marker on the line before its fence."""
    lines = open(os.path.join(src, readme), encoding="utf-8").read().split("\n")
    found, i = [], 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        marker = MARKER.match(lines[i - 1]) if i > 0 else None
        start, ticks = i, fence.group(1)
        i += 1
        body = []
        while i < len(lines) and lines[i].rstrip() != ticks:
            body.append(lines[i])
            i += 1
        found.append(Block(readme, start + 1, fence.group(2),
                           marker.groups() if marker else None, "\n".join(body)))
        i += 1
    return found


def excerpts(path):
    """Excerpt name -> its text, from the file's markers."""
    pieces, current, indent = {}, None, 0
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        opening = EXCERPT_OPEN.search(line)
        if EXCERPT_END in line:
            if current is None:
                raise ValueError(f"{path}:{number}: [readme end] without an opening marker")
            current = None
        elif opening:
            if current is not None:
                raise ValueError(f"{path}:{number}: [readme {opening.group(1)}] inside [readme {current}]")
            current = opening.group(1)
            indent = len(line) - len(line.lstrip())
            pieces.setdefault(current, [])
        elif current is not None:
            if line.strip() and line[:indent].strip():
                raise ValueError(f"{path}:{number}: a line of [readme {current}] left of its marker")
            pieces[current].append(line[indent:])
    if current is not None:
        raise ValueError(f"{path}: [readme {current}] never ends")
    return {name: "\n".join(lines) for name, lines in pieces.items()}


def differ(want, got, want_name, got_name):
    return "".join(difflib.unified_diff([l + "\n" for l in want.split("\n")],
                                        [l + "\n" for l in got.split("\n")], want_name, got_name))


def runs_session(cmake, name):
    """Whether the CMake text names the session: as is, or with its first word a variable
    (a loop's ${language}-from-zip for csharp-from-zip)."""
    tail = name[name.find("-"):] if "-" in name else None
    return name in cmake or bool(tail and re.search(r"\$\{\w+\}" + re.escape(tail) + r"\b", cmake))


def check(src):
    failures, shown = [], set()
    # What the tests run: a session or an output block no CMakeLists.txt names is never run.
    cmake = "\n".join(open(f, encoding="utf-8").read()
                      for pattern in ("CMakeLists.txt", "*.cmake")
                      for f in glob.glob(os.path.join(src, "**", pattern), recursive=True)
                      if not os.path.relpath(f, src).startswith(("build", "dist")))
    for readme in user_readmes(src):
        for block in blocks(src, readme):
            if block.marker is None:
                if block.lang:
                    failures.append(f"{block.where()}: a {block.lang} block without an example marker")
                continue
            kind, path, name = block.marker
            if kind == "session":
                if not runs_session(cmake, path):
                    failures.append(f"{block.where()}: no test runs session {path}")
                continue
            file = os.path.join(src, path)
            if not os.path.isfile(file):
                failures.append(f"{block.where()}: {path} does not exist")
                continue
            if kind == "output":
                if os.path.relpath(path, "examples") not in cmake:
                    failures.append(f"{block.where()}: no test runs {path}")
                continue
            try:
                want = excerpts(file).get(name) if name else open(file, encoding="utf-8").read().rstrip("\n")
            except ValueError as error:
                failures.append(str(error))
                continue
            if want is None:
                failures.append(f"{block.where()}: {path} has no excerpt [readme {name}]")
                continue
            shown.add((path, name))
            if want != block.text:
                failures.append(f"{block.where()}: the block differs from {path}"
                                f"{' [readme ' + name + ']' if name else ''}:\n"
                                + differ(want, block.text, path, block.where()))
    for file in sorted(glob.glob(os.path.join(src, "examples", "**", "*"), recursive=True)):
        if not os.path.isfile(file) or file.endswith(".md"):
            continue
        path = os.path.relpath(file, src)
        try:
            names = excerpts(file)
        except (ValueError, UnicodeDecodeError) as error:
            failures.append(str(error))
            continue
        for name in names:
            if (path, name) not in shown:
                failures.append(f"{path}: excerpt [readme {name}] is in no README")
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("README blocks: each is its example file or excerpt")
    return 1 if failures else 0


def marked(src, kind, path):
    hits = [b for r in user_readmes(src) for b in blocks(src, r) if b.marker and b.marker[:2] == (kind, path)]
    if len(hits) != 1:
        sys.exit(f"readme_examples: {len(hits)} {kind} blocks for {path}, want 1")
    return hits[0]


def expect(src, path, command):
    block = marked(src, "output", path)
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    got = run.stdout.decode("utf-8", "replace").replace("\r", "").rstrip("\n")
    if run.returncode != 0 or got != block.text:
        print(f"FAIL {path}: exit {run.returncode}; its output against {block.where()}:")
        print(differ(block.text, got, block.where(), path))
        print(run.stderr.decode("utf-8", "replace"))
        return 1
    print(f"{path}: prints what {block.where()} shows")
    return 0


def session(src, name, cwd, prelude, replace, cleanup):
    block = marked(src, "session", name)
    steps = []
    for line in block.text.split("\n"):
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
        else:
            sys.exit(f"readme_examples: {block.where()}: output before the first command")
    failures = 0
    try:
        failures = run_steps(steps, cwd, prelude, replace, block)
    finally:
        if cleanup:
            subprocess.run(["bash", "-c", cleanup], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not failures:
        print(f"session {name}: every command prints what {block.where()} shows")
    return 1 if failures else 0


def run_steps(steps, cwd, prelude, replace, block):
    failures = 0
    for command, output in steps:
        run_command = command
        for old, new in replace:
            run_command = run_command.replace(old, new)
        run = subprocess.run(["bash", "-c", prelude + "\n" + run_command], cwd=cwd,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        got = run.stdout.decode("utf-8", "replace").replace("\r", "").rstrip("\n")
        want = "\n".join(output).rstrip("\n")
        if got != want:
            failures += 1
            print(f"FAIL $ {command} (exit {run.returncode}):")
            print(differ(want, got, block.where(), "ran"))
    return failures


def main(argv):
    if len(argv) >= 2 and argv[0] == "check":
        return check(argv[1])
    if len(argv) >= 4 and argv[0] == "expect" and "--" in argv:
        cut = argv.index("--")
        return expect(argv[1], argv[2], argv[cut + 1:])
    if len(argv) >= 4 and argv[0] == "session":
        src, name, cwd = argv[1:4]
        prelude, replace, cleanup, rest = "", [], "", argv[4:]
        while rest:
            option, value, rest = rest[0], rest[1], rest[2:]
            if option == "--prelude":
                prelude = value
            elif option == "--replace":
                replace.append(tuple(value.split("=", 1)))
            elif option == "--cleanup":
                cleanup = value
            else:
                sys.exit(f"readme_examples: unknown option {option}")
        return session(src, name, cwd, prelude, replace, cleanup)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
