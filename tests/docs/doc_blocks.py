#!/usr/bin/env python3
"""The fenced code blocks of the documentation, and the check that each is run or marked.

Every ```cpp, ```python, ```js and ```sh (or ```bash) block of the Markdown
files below is either complete, a program or script that a test compiles and
runs, or a fragment, whose first line is a comment that begins with the word
Fragment and says what it assumes (`// Fragment: ...` in C++ and JavaScript,
`# Fragment: ...` in Python and shell). ```cmake blocks are always fragments;
```text blocks are output and are not run. The README's Quick start block is
run verbatim by .ci/run and is checked against it instead.

Where each kind of complete block runs:
  cpp     tests/docs/CMakeLists.txt: a program built against raysphere::geometry
          and run, a CTest test each, in the native test presets; when a ```text
          block follows it directly, its output must be that text (not checked
          where the program runs under an emulator);
  python  python/tests/test_docs.py: a script run by the interpreter under
          test in a folder of its own, in the python preset; a ```text block
          that follows it directly is its output;
  js      web/CMakeLists.txt (web.docs): a module run by node beside a
          node_modules/raysphere that is the built package, in the web preset; a
          ```text block that follows it directly is its output;
  sh      tests/docs/CMakeLists.txt: run by bash from the repository's root,
          `build/default/` standing for the build under test; when a ```text
          block follows it directly, its output must be that text.

Usage:
  doc_blocks.py check ROOT               the blocks' languages and markers, the Quick start
  doc_blocks.py list ROOT LANG           prints the id of each complete LANG block
  doc_blocks.py write ROOT LANG DIR      writes each complete LANG block to DIR (only where
                                         changed); prints "name|file|id" for each
  doc_blocks.py run ROOT ID [options]    runs the complete block ID ("README.md:71"):
      --build DIR    (sh) the build that `build/default/` stands for
      --program EXE  (cpp) the block built as a program
      --node NODE --package DIR --work DIR   (js) node, the built package and a folder to run in
"""

from __future__ import annotations

import argparse
import difflib
import os
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import List, Optional

# The Markdown files whose blocks are checked, relative to the repository's root.
DOCUMENTS = ["README.md", "ARCHITECTURE.md", "docs/*.md", "web/README.md"]

# Each language a block may have: the comment that starts its fragment marker,
# or None for output that is never run.
LANGUAGES = {"cpp": "//", "python": "#", "js": "//", "sh": "#", "bash": "#", "cmake": "#", "text": None}
# Languages whose complete blocks run, and the extension each is written with.
RUNNABLE = {"cpp": ".cpp", "python": ".py", "js": ".mjs", "sh": ".sh", "bash": ".sh"}

QUICK_START_HEADING = "Quick start"

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
# Skipped when a sh block names a program the build lacks (CTest's SKIP_RETURN_CODE).
SKIPPED = 77


@dataclass
class Block:
    path: str  # relative to the root, with '/'
    line: int  # of the opening fence, from 1
    lang: str  # the info string's first word, "" when there is none
    text: str  # the lines between the fences, each ending in "\n"
    heading: str  # the nearest heading above
    follows: Optional["Block"] = None  # the block right after it, with only blank lines between
    quotes_quick_start: bool = False  # the README's Quick start, quoted word for word elsewhere

    @property
    def id(self) -> str:
        return f"{self.path}:{self.line}"

    @property
    def name(self) -> str:
        """The id as an identifier: README.md:71 -> README_md_71."""
        return re.sub(r"[^A-Za-z0-9]", "_", self.id)

    @property
    def first_line(self) -> str:
        return self.text.split("\n", 1)[0].strip()

    @property
    def language(self) -> str:
        return "sh" if self.lang == "bash" else self.lang

    @property
    def is_fragment(self) -> bool:
        comment = LANGUAGES.get(self.lang)
        return comment is not None and re.match(re.escape(comment) + r" ?Fragment\b", self.first_line) is not None

    @property
    def is_quick_start(self) -> bool:
        return self.path == "README.md" and self.heading == QUICK_START_HEADING and self.lang == "sh"

    @property
    def kind(self) -> str:
        """output, quick start, fragment or complete."""
        if self.lang == "text":
            return "output"
        if self.is_quick_start or self.quotes_quick_start:
            return "quick start"
        return "fragment" if self.is_fragment else "complete"


def documents(root: Path) -> List[Path]:
    found = []
    for pattern in DOCUMENTS:
        found.extend(sorted(root.glob(pattern)))
    return found


def parse(root: Path, document: Path) -> List[Block]:
    """The fenced blocks of one Markdown file, in order."""
    blocks: List[Block] = []
    lines = document.read_text(encoding="utf-8").split("\n")
    heading = ""
    previous_end = None  # the line index of the last closing fence
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        # A backtick fence's info string holds no backtick (CommonMark): ```` ```cpp ```` is inline code.
        if opening and opening.group(2)[0] == "`" and "`" in opening.group(3):
            opening = None
        if not opening:
            match = HEADING.match(lines[i])
            if match:
                heading = match.group(1)
            i += 1
            continue
        indent, fence, info = opening.groups()
        body = []
        j = i + 1
        while j < len(lines):
            closing = FENCE.match(lines[j])
            if closing and closing.group(2)[0] == fence[0] and len(closing.group(2)) >= len(fence) \
                    and not closing.group(3).strip():
                break
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j].lstrip(" "))
            j += 1
        words = info.split()
        block = Block(path=document.relative_to(root).as_posix(), line=i + 1, lang=words[0] if words else "",
                      text="".join(line + "\n" for line in body), heading=heading)
        if blocks and previous_end is not None and all(not lines[k].strip() for k in range(previous_end + 1, i)):
            blocks[-1].follows = block
        blocks.append(block)
        previous_end = j
        i = j + 1
    return blocks


def collect(root: Path) -> List[Block]:
    """Every block of every document."""
    root = Path(root)
    blocks = [block for document in documents(root) for block in parse(root, document)]
    quick_starts = [block for block in blocks if block.is_quick_start]
    for block in blocks:
        block.quotes_quick_start = bool(quick_starts) and block.lang == "sh" and not block.is_quick_start \
            and block.text == quick_starts[0].text
    return blocks


def complete(root: Path, lang: str) -> List[Block]:
    """The complete blocks of one language (sh takes bash too)."""
    return [block for block in collect(root) if block.language == lang and block.kind == "complete"]


def problems(root: Path) -> List[str]:
    """What is wrong with the documentation's blocks: nothing, when the list is empty."""
    root = Path(root)
    found = []
    blocks = collect(root)
    quick_starts = [block for block in blocks if block.is_quick_start]
    for block in blocks:
        where = f"{block.id}: "
        if block.lang not in LANGUAGES:
            found.append(where + (f"the language '{block.lang}' is none this check knows" if block.lang else
                                  "a block without a language") +
                         f" (write one of {', '.join(LANGUAGES)}; text for output)")
            continue
        comment = LANGUAGES[block.lang]
        marker = f"{comment} Fragment: " if comment else ""
        if comment and not block.is_fragment and re.match(r"\W*fragment", block.first_line, re.IGNORECASE):
            found.append(where + f"a fragment's marker is written '{marker}<what it assumes>', "
                                 f"not '{block.first_line}'")
        elif block.is_fragment and not re.match(re.escape(comment) + r" ?Fragment: \S", block.first_line):
            found.append(where + f"say what the fragment assumes: '{marker}<what it assumes>'")
        if block.lang == "cmake" and block.kind == "complete":
            found.append(where + f"cmake blocks are not run: mark it '{marker}<what it assumes>'")
    # The Quick start: the README's one block under its heading, quoted elsewhere
    # only word for word, its second line run verbatim by .ci/run.
    if len(quick_starts) != 1:
        found.append(f"README.md: expected one sh block under '## {QUICK_START_HEADING}', found {len(quick_starts)}")
    else:
        quick_start = quick_starts[0]
        lines = quick_start.text.splitlines()
        ci = root / ".ci" / "run"
        if len(lines) != 2:
            found.append(f"{quick_start.id}: the Quick start is two lines, not {len(lines)}")
        elif ci.exists() and lines[1] not in ci.read_text(encoding="utf-8"):
            found.append(f"{quick_start.id}: .ci/run does not run the Quick start's second line verbatim: {lines[1]}")
        for block in blocks:
            if block.kind == "complete" and block.language == "sh" and lines and lines[0] in block.text:
                found.append(f"{block.id}: quotes the Quick start, which reads:\n{quick_start.text}")
    return found


def write(root: Path, lang: str, folder: Path) -> List[str]:
    """Writes each complete block of `lang` to folder/<name><ext>, leaving unchanged files untouched."""
    folder.mkdir(parents=True, exist_ok=True)
    listing = []
    for block in complete(root, lang):
        target = folder / (block.name + RUNNABLE[block.lang])
        text = f"// {block.id}\n{block.text}" if lang in ("cpp", "js") else block.text
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            target.write_text(text, encoding="utf-8")
        listing.append(f"{block.name}|{target.as_posix()}|{block.id}")
    return listing


def find(root: Path, block_id: str) -> Block:
    for block in collect(root):
        if block.id == block_id:
            return block
    sys.exit(f"doc_blocks.py: no block {block_id}")


def compare_output(block: Block, output: str) -> int:
    """0 when the ```text block that follows `block` (if any) is its output, else 1."""
    if block.follows is None or block.follows.lang != "text":
        return 0
    if output == block.follows.text:
        print(f"{block.id}: its output is the text at {block.follows.id}")
        return 0
    diff = difflib.unified_diff(block.follows.text.splitlines(True), output.splitlines(True),
                                f"{block.follows.id} (documented)", f"{block.id} (its output)")
    sys.stderr.write("".join(diff))
    return 1


def run_sh(root: Path, block: Block, build: Path) -> int:
    script = block.text.replace("build/default/", build.as_posix().rstrip("/") + "/")
    for program in re.findall(r"build/default/\S+", block.text):
        if not (build / program[len("build/default/"):]).exists():
            print(f"{block.id}: this build has no {program}: skipped")
            return SKIPPED
    result = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=root, stdout=subprocess.PIPE,
                            text=True)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        print(f"{block.id}: exited with status {result.returncode}", file=sys.stderr)
        return 1
    return compare_output(block, result.stdout)


def run_js(block: Block, node: str, package: Path, work: Path) -> int:
    # The block runs as a user's module would: in a project of its own (a
    # package.json, so that no enclosing package named raysphere answers the
    # import), `raysphere` is the package in node_modules, and the page's
    # relative import names the same module.
    modules = work / "node_modules"
    modules.mkdir(parents=True, exist_ok=True)
    (work / "package.json").write_text('{"name": "raysphere-docs", "private": true, "type": "module"}\n',
                                       encoding="utf-8")
    link = modules / "raysphere"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(package.resolve(), target_is_directory=True)
    script = work / (block.name + ".mjs")
    script.write_text(re.sub(r"""(['"])\./raysphere\.mjs\1""", "'raysphere'", block.text), encoding="utf-8")
    result = subprocess.run([node, str(script)], cwd=work, stdout=subprocess.PIPE, text=True)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        print(f"{block.id}: exited with status {result.returncode}", file=sys.stderr)
        return 1
    return compare_output(block, result.stdout)


def run_program(block: Block, program: Path) -> int:
    result = subprocess.run([str(program)], stdout=subprocess.PIPE, text=True)
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        print(f"{block.id}: exited with status {result.returncode}", file=sys.stderr)
        return 1
    return compare_output(block, result.stdout)


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description="The documentation's fenced code blocks.")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser("check", help="the blocks' languages and markers, the Quick start")
    check.add_argument("root", type=Path)
    lister = commands.add_parser("list", help="the ids of the complete blocks of a language")
    lister.add_argument("root", type=Path)
    lister.add_argument("lang", choices=["cpp", "python", "js", "sh"])
    writer = commands.add_parser("write", help="writes each complete block of a language")
    writer.add_argument("root", type=Path)
    writer.add_argument("lang", choices=["cpp", "python", "js", "sh"])
    writer.add_argument("folder", type=Path)
    runner = commands.add_parser("run", help="runs one complete sh or js block, or a cpp block's program")
    runner.add_argument("root", type=Path)
    runner.add_argument("id")
    runner.add_argument("--build", type=Path, help="(sh) the build that build/default/ stands for")
    runner.add_argument("--program", type=Path, help="(cpp) the block built as a program")
    runner.add_argument("--node", help="(js) node")
    runner.add_argument("--package", type=Path, help="(js) the built package")
    runner.add_argument("--work", type=Path, help="(js) a folder to run in")
    args = parser.parse_args(argv)

    if args.command == "check":
        found = problems(args.root)
        for problem in found:
            print(problem, file=sys.stderr)
        if not found:
            counts = {}
            for block in collect(args.root):
                counts[block.kind] = counts.get(block.kind, 0) + 1
            print(", ".join(f"{count} {kind}" for kind, count in sorted(counts.items())))
        return 1 if found else 0
    if args.command == "list":
        print("\n".join(block.id for block in complete(args.root, args.lang)))
        return 0
    if args.command == "write":
        print("\n".join(write(args.root, args.lang, args.folder)))
        return 0
    block = find(args.root, args.id)
    if block.kind != "complete":
        sys.exit(f"doc_blocks.py: {block.id} is {block.kind}, not a complete block")
    if block.language == "sh":
        if args.build is None:
            sys.exit("doc_blocks.py: a sh block needs --build")
        return run_sh(args.root, block, args.build)
    if block.language == "js":
        if not (args.node and args.package and args.work):
            sys.exit("doc_blocks.py: a js block needs --node, --package and --work")
        return run_js(block, args.node, args.package, args.work)
    if block.language == "cpp" and args.program is not None:
        return run_program(block, args.program)
    sys.exit(f"doc_blocks.py: {block.id} is {block.lang}: run it with its own test")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
