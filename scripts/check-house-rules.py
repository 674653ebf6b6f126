#!/usr/bin/env python3
"""The house rules of CONTRIBUTING.md that the compiler cannot check.

- An include names a folder of src/ that the including folder's library
  links (CMakeLists.txt's cvn_library lines): nothing reaches up a layer.
- DataModuleMain->Database... appears only in the files, and at most as
  often, as scripts/data-module-reach.allow lists: new code takes the
  Database it uses.
- SQL texts double-quote the tables they name (after FROM, JOIN, INTO,
  UPDATE and TABLE).
- The engines are told apart in their dialects alone (src/db/*Dialect.*):
  elsewhere nothing compares an engine() or a DbEngine value, nor switches
  over one; code asks the dialect or the Database what it needs.
- Commits on this branch that main does not have yet: a title of at most 72
  characters, a blank line, then a body.

Prints each breach and exits 1 when there is one.
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = ("src", "tools")
breaches = []


def source_files(*folders):
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                yield path


def layers():
    """Each src/ folder and the folders its library may include, itself among them."""
    text = (ROOT / "CMakeLists.txt").read_text()
    direct = {}
    for name, folder, deps in re.findall(r"cvn_library\(cvn_(\w+)\s+(\w+)([^)]*)\)", text):
        direct[folder] = [d[len("cvn_"):] for d in deps.split() if d.startswith("cvn_")]
    reach = {}

    def closure(folder):
        if folder not in reach:
            reach[folder] = {folder}
            for dep in direct.get(folder, []):
                reach[folder] |= closure(dep)
        return reach[folder]

    for folder in direct:
        closure(folder)
    return reach


def check_includes():
    reach = layers()
    for path in source_files("src"):
        # The program's entry is no library's: it links them all.
        if path.name == "main.cpp":
            continue
        folder = path.relative_to(ROOT / "src").parts[0]
        allowed = reach.get(folder)
        if allowed is None:
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"(\w+)/', line)
            if m and (ROOT / "src" / m.group(1)).is_dir() and m.group(1) not in allowed:
                breaches.append(f"{path.relative_to(ROOT)}:{number}: {folder} reaches up to {m.group(1)}")


def check_data_module_reach():
    allowed = {}
    for line in (ROOT / "scripts" / "data-module-reach.allow").read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            name, count = line.rsplit(None, 1)
            allowed[name] = int(count)
    for path in source_files(*SOURCES):
        name = str(path.relative_to(ROOT))
        count = len(re.findall(r"DataModuleMain->Database", path.read_text()))
        if count > allowed.get(name, 0):
            breaches.append(
                f"{name}: DataModuleMain->Database... {count} times, {allowed.get(name, 0)} allowed; "
                "take the Database as a parameter instead"
            )


STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
SQL_START = re.compile(r"^\s*(SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP|WITH)\b")
# The engines' own catalogs are written as their manuals write them; a
# function's "SET name FROM CURRENT" names a setting, not a table.
BARE_TABLE = re.compile(
    r'\b(FROM|JOIN|INTO|UPDATE|TABLE)\s+(?!\\"|\(|%|\?|IF\b|ONLY\b|CURRENT\b|pg_|sqlite_|information_schema\b)([A-Za-z_]\w*)'
)


def check_sql_quoting():
    for path in source_files(*SOURCES):
        text = path.read_text()
        # Adjacent literals are one text, as the compiler joins them.
        joined = re.sub(r'"\s*\n\s*"', "", text)
        for m in STRING.finditer(joined):
            literal = m.group(1)
            if not SQL_START.match(literal):
                continue
            for bare in BARE_TABLE.finditer(literal):
                number = joined.count("\n", 0, m.start()) + 1
                breaches.append(
                    f"{path.relative_to(ROOT)}: near line {number}: {bare.group(1)} {bare.group(2)}: "
                    "double-quote the identifier"
                )


DIALECT_FILE = re.compile(r"src/db/\w*Dialect\.(cpp|h)")
# A comparison with an engine's value or with what a connection's engine() is,
# or a case of a switch over the engines.
ENGINE_TEST = re.compile(
    r"[!=]=\s*DbEngine::|DbEngine::\w+\s*[!=]=|\bengine\(\)\s*[!=]=|[!=]=\s*[\w.>()-]*\bengine\(\)|\bcase\s+DbEngine::"
)


def check_engine_tests():
    for path in source_files(*SOURCES):
        name = str(path.relative_to(ROOT))
        if DIALECT_FILE.fullmatch(name):
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if ENGINE_TEST.search(line.split("//", 1)[0]):
                breaches.append(f"{name}:{number}: tests the engine; ask the dialect or the Database instead")


def check_commit_messages():
    def git(*args):
        return subprocess.run(["git", "-C", str(ROOT), *args], capture_output=True, text=True)

    if git("rev-parse", "--verify", "-q", "main").returncode != 0:
        return
    commits = git("rev-list", "--no-merges", "HEAD", "--not", "main").stdout.split()
    for commit in commits:
        message = git("log", "-1", "--format=%B", commit).stdout.rstrip("\n").split("\n")
        title = message[0]
        problem = None
        if len(title) > 72:
            problem = f"title of {len(title)} characters (72 at most)"
        elif len(message) < 3 or message[1] != "" or not "".join(message[2:]).strip():
            problem = "needs a blank line after the title, then a body that says why"
        if problem:
            breaches.append(f"commit {commit[:10]} \"{title}\": {problem}")


check_includes()
check_data_module_reach()
check_sql_quoting()
check_engine_tests()
check_commit_messages()
for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)
