#!/usr/bin/env python3
"""Feeds mutated inputs to the batch commands of a sanitizer build, by hand.

    cmake -S . -B build-asan -DMARUBO_SANITIZE=ON && cmake --build build-asan -j2
    scripts/fuzz.py [--build build-asan] [--minutes 10] [--seed N] [--only csv|merge]

Two targets take turns:
  csv    a CSV file exported from a sample table, mutated byte by byte and
         value by value, imported with `marubo-csv import` into that table,
         emptied, of a fresh copy of the data set;
  merge  a fresh copy of a small sample (an A level and two B levels) whose
         B levels get odd stored values (huge, fractional, text, NULL, blobs,
         dates that do not exist), deleted or repeated rows, or a damaged
         file, merged with `marubo-merge`.

A run is a finding when the command is killed by a signal, runs past its time
limit, ends with a status it does not document, prints a sanitizer report, or
shows SQLite's own English text. Each finding's input is kept under
`<build>/fuzz-findings/` with the command's output; the script ends with
status 1 when there was any. Needs Python 3's standard library only.
"""

import argparse
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Exit statuses each command documents.
KNOWN_STATUS = {"csv": {0, 1, 2}, "merge": {0, 1, 2, 3}}
TIME_LIMIT = {"csv": 60, "merge": 120}

# What a sanitizer prints.
REPORT_MARKS = ("runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")
# SQLite's own words, allowed only as the bracketed detail line under a Japanese
# message; and the start of a message that shows a statement's SQL.
RAW_ENGINE_TEXT = ("database disk image is malformed", "file is not a database",
                   "SQL logic error", "no such table", "no such column", "constraint failed")
SQL_SHOWN = "SQL文を実行できません："
EXAMPLES_KEPT = 5  # inputs kept for each kind of finding

# Stored values that test the edges of the engine's conversions.
ODD_VALUES = [None, 0, -1, 1, 2.5, -0.5, 32767, 32768, -32769, 2147483647, 2147483648,
              9223372036854775807, -9223372036854775808, 9.3e18, 1e19, -1e19, 1e300, -1e300,
              float("inf"), float("-inf"), "", "x", " 12 ", "1e300", "１２３", "2017-02-30",
              "9999-12-31", "0000-01-01", "'", '"', "\t", "\r\n", "a" * 300, b"\x00\xff",
              "\ufffd", "部門"]

# Text pieces a mutated CSV line receives.
CSV_PIECES = ['"', '""', ",", "\t", "\r\n", "\n", "\r", "\x00", "1e300", "-1e19", "9223372036854775808",
              "1,000", "-2,500.5", "１２３", "2017/02/30", "20170401", "\ufeff", "\ufffe", "x" * 200,
              "部門", "NULL", " ", "-", ".", "0x10"]
CSV_BYTES = [b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff", b"\x82\xa0", b"\xc3", b"\xed\xa0\x80",
             b"\x00", b"\x00\x00", b"\x81"]

SAMPLE_TABLES = ["denpyou1", "Mkamoku", "Bumon", "anbunwari", "Mhojokamoku"]


class Tools:
    def __init__(self, build):
        self.sample = build / "tools" / "marubo-sample"
        self.csv = build / "tools" / "marubo-csv"
        self.merge = build / "tools" / "marubo-merge"
        for tool in (self.sample, self.csv, self.merge):
            if not os.access(tool, os.X_OK):
                sys.exit(f"{tool} is missing: build the project in {build} first")


def sanitizer_environment():
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["LC_ALL"] = env.get("LC_ALL", "C.UTF-8")
    return env


def run(command, limit, env):
    """The command's status (negative: a signal; None: past its time), output."""
    process = subprocess.Popen([str(c) for c in command], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, env=env, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=limit)
        return process.returncode, output.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return None, output.decode("utf-8", "replace")


def problem_of(target, status, output):
    """The kind of finding a run is, or None."""
    if status is None:
        return "past its time limit"
    if status < 0:
        return f"killed by signal {-status}"
    for mark in REPORT_MARKS:
        if mark in output:
            return f"sanitizer report ({mark})"
    if status not in KNOWN_STATUS[target]:
        return f"exit status {status}"
    for line in output.splitlines():
        bracketed = line.startswith("（") and line.endswith("）")
        for text in RAW_ENGINE_TEXT:
            if text in line and not bracketed:
                return f"engine text without a message ({text})"
        if SQL_SHOWN in line:
            return "SQL shown in a message"
    return None


# ---- the CSV target ------------------------------------------------------------

def mutate_csv(data, rng):
    text_like = rng.random() < 0.5
    if text_like:
        encoding = "utf-16" if data.startswith((b"\xff\xfe", b"\xfe\xff")) else "utf-8"
        text = data.decode(encoding, "replace")
        lines = text.split("\n")
        for _ in range(rng.randint(1, 6)):
            choice = rng.random()
            at = rng.randrange(len(lines))
            if choice < 0.5:
                line = lines[at]
                cut = rng.randint(0, len(line))
                lines[at] = line[:cut] + rng.choice(CSV_PIECES) + line[cut:]
            elif choice < 0.65:
                lines.insert(at, lines[rng.randrange(len(lines))])
            elif choice < 0.75 and len(lines) > 1:
                del lines[at]
            else:
                fields = lines[at].split("\t")
                fields[rng.randrange(len(fields))] = '"%s"' % rng.choice(CSV_PIECES)
                lines[at] = "\t".join(fields)
        data = "\n".join(lines).encode(rng.choice([encoding, "utf-8", "utf-16", "utf-16-le"]),
                                       "surrogatepass")
    buffer = bytearray(data)
    for _ in range(rng.randint(0 if text_like else 1, 8)):
        choice = rng.random()
        at = rng.randint(0, len(buffer))
        if choice < 0.4 and buffer:
            buffer[min(at, len(buffer) - 1)] = rng.randrange(256)
        elif choice < 0.7:
            buffer[at:at] = rng.choice(CSV_BYTES)
        elif choice < 0.85:
            del buffer[at:at + rng.randint(1, 64)]
        else:
            start = rng.randint(0, len(buffer))
            buffer[at:at] = buffer[start:start + rng.randint(1, 256)]
    return bytes(buffer)


def fuzz_csv(tools, pristine, seeds, scratch, rng, env):
    table, seed = rng.choice(seeds)
    folder = scratch / "csv-data"
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(pristine / "B01", folder)
    data_set = sqlite3.connect(folder / "tables.sqlite")
    data_set.execute(f'DELETE FROM "{table}"')  # so that the lines that pass are stored
    data_set.commit()
    data_set.close()
    csv_file = scratch / "input.csv"
    csv_file.write_bytes(mutate_csv(seed.read_bytes(), rng))
    status, output = run([tools.csv, "import", folder, table, csv_file], TIME_LIMIT["csv"], env)
    return status, output, [csv_file], f"import into {table}"


# ---- the merge target ----------------------------------------------------------

def mutate_level(tables_file, rng):
    db = sqlite3.connect(tables_file)
    db.isolation_level = None
    tables = [row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
    for _ in range(rng.randint(1, 4)):
        table = rng.choice(tables)
        columns = [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]
        rowids = [row[0] for row in db.execute(f'SELECT rowid FROM "{table}"')]
        choice = rng.random()
        try:
            if choice < 0.75 and rowids and columns:
                column = rng.choice(columns)
                db.execute(f'UPDATE "{table}" SET "{column}" = ? WHERE rowid = ?',
                           (rng.choice(ODD_VALUES), rng.choice(rowids)))
            elif choice < 0.85 and rowids:
                db.execute(f'DELETE FROM "{table}" WHERE rowid = ?', (rng.choice(rowids),))
            elif choice < 0.95 and rowids:
                names = ", ".join(f'"{c}"' for c in columns)
                db.execute(f'INSERT OR IGNORE INTO "{table}" ({names}) SELECT {names} '
                           f'FROM "{table}" WHERE rowid = ?', (rng.choice(rowids),))
            else:
                db.execute(f'DELETE FROM "{table}"')
        except sqlite3.Error:
            pass  # a constraint refused it: the file stays as it was
    db.close()
    if rng.random() < 0.05:  # a damaged file now and then
        data = bytearray(tables_file.read_bytes())
        for _ in range(rng.randint(1, 16)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        tables_file.write_bytes(bytes(data))


def fuzz_merge(tools, pristine, scratch, rng, env):
    sample = scratch / "merge-data"
    shutil.rmtree(sample, ignore_errors=True)
    shutil.copytree(pristine, sample)
    # The A level names its B levels by their full paths: the copy's own.
    a_level = sqlite3.connect(sample / "A" / "tables.sqlite")
    a_level.execute("UPDATE BUMON SET Path = replace(Path, ?, ?)",
                    (str(pristine) + "/", str(sample) + "/"))
    a_level.commit()
    a_level.close()
    changed = []
    for level in ("B01", "B02"):
        if rng.random() < 0.7:
            mutate_level(sample / level / "tables.sqlite", rng)
            changed.append(sample / level / "tables.sqlite")
    if not changed:
        mutate_level(sample / "B01" / "tables.sqlite", rng)
        changed.append(sample / "B01" / "tables.sqlite")
    workdir = scratch / "merge-start"
    shutil.rmtree(workdir, ignore_errors=True)
    workdir.mkdir()
    status, output = run([tools.merge, "--workdir", workdir, sample / "A"], TIME_LIMIT["merge"], env)
    return status, output, changed, "merge"


# ---- the loop ------------------------------------------------------------------

def keep_finding(findings, number, target, inputs, output, problem):
    folder = findings / f"{target}-{number:05d}"
    folder.mkdir(parents=True, exist_ok=True)
    for path in inputs:
        destination = folder / (path.parent.name + "-" + path.name)
        shutil.copyfile(path, destination)
    (folder / "output.txt").write_text(f"{problem}\n\n{output}", encoding="utf-8")
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-asan", type=Path)
    parser.add_argument("--minutes", default=10.0, type=float)
    parser.add_argument("--seed", default=None, type=int)
    parser.add_argument("--only", choices=("csv", "merge"))
    args = parser.parse_args()
    build = args.build.resolve()
    tools = Tools(build)
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    rng = random.Random(seed)
    env = sanitizer_environment()
    findings = build / "fuzz-findings"

    with tempfile.TemporaryDirectory(prefix="marubo-fuzz-") as temporary:
        scratch = Path(temporary)
        pristine = scratch / "sample"
        status, output = run([tools.sample, pristine, "--departments", "2", "--subdepartments", "4",
                              "--accounts", "12", "--vouchers", "30", "--seed", "7"], 300, env)
        if status != 0:
            sys.exit(f"the sample could not be made:\n{output}")
        seeds = []
        for table in SAMPLE_TABLES:
            seed_file = scratch / f"seed-{table}.csv"
            status, output = run([tools.csv, "export", pristine / "B01", table, seed_file], 300, env)
            if status != 0:
                sys.exit(f"the seed {table} could not be exported:\n{output}")
            seeds.append((table, seed_file))

        print(f"seed {seed}, {args.minutes:g} minutes, findings go to {findings}", flush=True)
        counts = {"csv": 0, "merge": 0}
        statuses = {"csv": {}, "merge": {}}
        found = {}
        end = time.monotonic() + args.minutes * 60
        turn = 0
        while time.monotonic() < end:
            target = args.only or ("csv" if turn % 3 else "merge")  # imports are quicker
            turn += 1
            if target == "csv":
                status, output, inputs, what = fuzz_csv(tools, pristine, seeds, scratch, rng, env)
            else:
                status, output, inputs, what = fuzz_merge(tools, pristine, scratch, rng, env)
            counts[target] += 1
            statuses[target][status] = statuses[target].get(status, 0) + 1
            problem = problem_of(target, status, output)
            if problem:
                found[problem] = found.get(problem, 0) + 1
                if found[problem] <= EXAMPLES_KEPT:
                    kept = keep_finding(findings, turn, target, inputs, output, problem)
                    print(f"finding: {what}: {problem} -> {kept}", flush=True)
            if turn % 200 == 0:
                print(f"{counts['csv']} imports, {counts['merge']} merges, "
                      f"{sum(found.values())} findings", flush=True)

    for target in ("csv", "merge"):
        spread = ", ".join(f"{k}: {v}" for k, v in sorted(statuses[target].items(),
                                                         key=lambda item: str(item[0])))
        print(f"{target}: {counts[target]} runs (exit status: {spread or '-'})")
    for problem, count in sorted(found.items()):
        print(f"finding {problem}: {count} runs")
    print(f"seed {seed}: {sum(found.values())} findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
