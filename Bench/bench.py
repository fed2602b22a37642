"""Measures the embedded server and the module, or servers anywhere: what `./qbx bench` runs."""

import argparse
import contextlib
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

from qbx_support import arrays
from qbx_support.server import ROOT, command, environment, password_file

from Bench import load, tables

CALLGRIND = ("valgrind", "-q", "--tool=callgrind", "--instr-atstart=no")
COUNTED: tuple[str, ...] = (load.LARGEST, "EnumerateInstances QBX_CageSensor", "EnumerateInstanceNames QBX_Magazine")
COUNTED += ("EnumerateInstances QBX_MagazineInDriveCage", "Associators of the system")
COUNTED += ("GetInstance QBX_Magazine, middle", "GetInstance QBX_SystemPackage, static")


# An array file of so many records in a folder of its own.
@contextlib.contextmanager
def array_file(records, shape):
    with tempfile.TemporaryDirectory(prefix="qbx-bench-") as folder:
        file = pathlib.Path(folder, "array.json")
        file.write_text(json.dumps(arrays.large(records, shape)))
        hour_ago = time.time() - 3600
        os.utime(file, (hour_ago, hour_ago))  # a file of the last seconds is read at every query
        yield file


# The embedded server on an array file; yields its URL and its process id.
@contextlib.contextmanager
def embedded(build, file, schema, *prefix):
    line = [*prefix, *map(str, command(build, password_file(build, file.parent), 0, schema))]
    variables = environment(file, file.with_name("state.json"))
    with subprocess.Popen(line, stdout=subprocess.PIPE, text=True, env=variables) as process:
        assert process.stdout
        ready = re.search(r"http://[^/]+", process.stdout.readline())
        if not ready:
            sys.exit("qbx bench: the server did not start")
        try:
            yield ready[0], process.pid
        finally:
            process.terminate()


# {name of the dump: instructions} of the dumps that callgrind has left in a folder.
def instructions(folder):
    found = {}
    for dump in map(pathlib.Path.read_text, folder.glob("out.*")):
        name = re.search(r"Trigger: (?:Client Request: |dump )(.*)", dump)
        if name:
            found[name[1]] = int(re.findall(r"^(?:totals|summary): (\d+)", dump, re.MULTILINE)[0])
    return found


# {row: instructions of a request} of the embedded server.
def counted(build, records, schema):
    def control(*step):
        subprocess.run(["callgrind_control", *step, str(pid)], capture_output=True, check=True)

    with contextlib.ExitStack() as stack:
        file = stack.enter_context(array_file(records, "m"))
        counting = (*CALLGRIND, f"--callgrind-out-file={file.with_name('out')}")
        url, pid = stack.enter_context(embedded(build, file, schema, *counting))
        connection = load.Connection(url)
        requests = load.rows(connection)
        for row in COUNTED:
            connection.checked(requests[row])
        control("-i", "on")
        for number, row in enumerate(COUNTED):
            control("-z")
            connection.send(requests[row])
            control(f"--dump={number}")
        found = instructions(file.parent)
    return {row: found[str(number)] for number, row in enumerate(COUNTED)}


# {row: instructions an object} of the module's program, by "module" and "bound".
def module(build, records):
    with array_file(records, "c") as file:
        variables = environment(file, file.with_name("state.json"))
        # Memory comes from where it was given back, whatever was done before.
        variables["GLIBC_TUNABLES"] = "glibc.malloc.tcache_count=60000"
        line = [*CALLGRIND, f"--callgrind-out-file={file.with_name('out')}"]
        line += [f"{build}/bin/module_bench", "--benchmark_min_time=0"]
        subprocess.run(line, capture_output=True, check=True, env=variables)
        found = {}
        for name, count in instructions(file.parent).items():
            row, _, side = name.rpartition("/")
            if row == "model":
                found[name] = {"module": count}
            else:
                # One response of a class that has no other objects counts as one.
                found.setdefault(row, {})[side] = round(count / int(row.rpartition("/")[2]))
    return dict(sorted(found.items()))


# Everything about the embedded server and the module, printed and returned.
def everything(options):
    found: dict[str, dict] = {"load": {}, "instructions": {}, "module": {}}
    for records, shape in (10, "m"), (options.records, "m"), (options.records, "c"):
        print(f"\n{records} records, shape {shape}")
        with array_file(records, shape) as file, contextlib.ExitStack() as servers:
            urls = {}
            for name, schema in ("own schema", None), ("given schema", options.schema):
                if schema or name == "own schema":
                    server = embedded(options.build, file, schema)
                    urls[name] = servers.enter_context(server)[0]
            figures = load.load(urls, options.rows, options.seconds, options.rounds)
            found["load"][f"{shape}{records}"] = figures
    for records in 10, options.records:
        counts = counted(options.build, records, options.schema)
        found["instructions"][str(records)] = counts
        for row, count in counts.items():
            print(f"{row:44} of {records:5} records: {count / 1e6:10.3f} million instructions")
    for records in 1, 100, options.records:
        found["module"] |= module(options.build, records)
    for row, sides in found["module"].items():
        line = f"{row:60} {sides['module']:8}"
        if "bound" in sides:
            line += f" of {sides['bound']:8} instructions: {sides['module'] / sides['bound']:.3f}"
        print(line)
    return found


# (path, CPU time or instructions) of each row of results.
def costs(results, path=()):
    for key, value in results.items():
        if isinstance(value, dict):
            yield from costs(value, (*path, key))
        elif key in ("cpu_ms", "module") or path[:1] == ("instructions",):
            yield (*path, key), value


# Prints how many times as fast each row is as in earlier results.
def compare(earlier, found):
    before = dict(costs(earlier))
    for path, now in costs(found):
        if path in before:
            print(f"{' '.join(path):90}{before[path]:12}{now:12}{before[path] / now:7.2f}")


def main():
    parser = argparse.ArgumentParser(
        prog="./qbx bench",
        description="Measures what requests cost: the embedded server (CPU time, wall time, memory, and instructions) "
        "on arrays of 10 and of N records, and the module beside a lower bound (instructions). Prints tables, and "
        "writes all to a file build/bench/*.json. Takes minutes, and wants a quiet machine.",
    )
    add = parser.add_argument
    add("--quick", action="store_true", help="100 records and short measurements")
    add("--records", metavar="N", type=int, default=1000, help="records of the large arrays (default 1000)")
    add("--rows", metavar="REGEX", default="", help="only the requests whose name matches this expression")
    add(
        "--schema",
        nargs="+",
        metavar="FILE",
        help="a server with this schema too: root/qbx=FILE, and folders of included files",
    )
    add(
        "--compare",
        nargs="+",
        metavar="URL",
        help="measure these servers instead, turn by turn; they must serve the same array: "
        "http://USER:PASSWORD@HOST:PORT, admin and admin when left out",
    )
    add("--against", metavar="FILE", type=pathlib.Path, help="compare with an earlier file of build/bench")
    add("--document", action="store_true", help="write the tables of instructions into Docs/Performance.md")
    add("--build", default=ROOT / "build/release", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.quick:
        options.records = 100
    options.seconds, options.rounds = (0.05, 1) if options.quick else (0.2, 3)
    if options.document and options.compare:
        parser.error("--document wants the embedded server, not --compare")
    if options.compare:
        urls = {url: url for url in options.compare}
        figures = load.load(urls, options.rows, options.seconds, options.rounds)
        found = {"load": {"given": figures}}
    else:
        found = everything(options)
    head = ["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"]
    commit = subprocess.run(head, capture_output=True, text=True, check=False).stdout.strip()
    date = time.strftime("%Y-%m-%d-%H%M%S")
    file = ROOT / "build" / "bench" / f"{date}-{commit}.json"
    file.parent.mkdir(parents=True, exist_ok=True)
    result = {"date": date, "commit": commit, **found}
    file.write_text(json.dumps(result, indent=1))
    if options.document:
        tables.write(result)
    if options.against:
        compare(json.loads(options.against.read_text()), found)
    print(file)


if __name__ == "__main__":
    main()
