"""Measures the embedded server and the module, or servers anywhere: what `./qbx bench` runs."""

import argparse
import contextlib
import json
import math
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


# Writes an array file of so many records. One that has changed in the last seconds is read at every query.
def write_array(file, records, shape):
    file.write_text(json.dumps(arrays.large(records, shape)))
    while time.time() - file.stat().st_ctime < 4:
        time.sleep(0.1)


# An array file of so many records in a folder of its own.
@contextlib.contextmanager
def array_file(records, shape):
    with tempfile.TemporaryDirectory(prefix="qbx-bench-") as folder:
        file = pathlib.Path(folder, "array.json")
        write_array(file, records, shape)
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


# {shape and size: figures} of the embedded server, and of those given beside it.
def loads(options):
    found = {}
    for records, shape in [*((size, "c") for size in options.records), (options.records[-1], "m")]:
        print(f"\n{records} records, shape {shape}")
        with array_file(records, shape) as file, contextlib.ExitStack() as servers:
            urls = {"embedded": servers.enter_context(embedded(options.build, file, options.schema))[0]}
            if options.array:
                write_array(options.array, records, shape)
            urls |= dict(options.compare)
            pattern = options.rows if shape == "c" else f"^{load.LARGEST}$"
            figures = load.load(urls, pattern, options.seconds, options.rounds)
            found[f"{shape}{records}"] = figures
    return found


# {row: {server: exponent}}: CPU time grows as the number of records to the power of it.
def growth(found, records):
    least = next(size for size in records if size >= min(100, records[-1]))
    if least == records[-1]:
        return {}
    few, many = (found[f"c{size}"]["rows"] for size in (least, records[-1]))

    def exponent(row, server):
        ratio = many[row][server]["cpu_ms"] / few[row][server]["cpu_ms"]
        return round(math.log(ratio) / math.log(records[-1] / least), 2)

    rows = {row: {server: exponent(row, server) for server in many[row]} for row in many if row in few}
    print(f"\ngrowth from {least} to {records[-1]} records, as an exponent")
    for row, by_server in rows.items():
        print(f"{row:46}" + "".join(f"{each:8.2f}" for each in by_server.values()))
    return rows


# Everything about the embedded server and the module, printed, and put into `found` as it is known.
def everything(options, found):
    found |= {"load": loads(options), "instructions": {}, "module": {}}
    found["growth"] = growth(found["load"], options.records)
    if not options.count:
        return
    for records in options.records[0], options.records[-1]:
        counts = counted(options.build, records, options.schema)
        found["instructions"][str(records)] = counts
        for row, count in counts.items():
            print(f"{row:44} of {records:5} records: {count / 1e6:10.3f} million instructions")
    for records in 1, 100, 1000:
        found["module"] |= module(options.build, records)
    for row, sides in found["module"].items():
        line = f"{row:60} {sides['module']:8}"
        if "bound" in sides:
            line += f" of {sides['bound']:8} instructions: {sides['module'] / sides['bound']:.3f}"
        print(line)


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


# (name, URL) of a server on the command line.
def named_server(text):
    name, is_named, url = text.partition("=")
    return (name, url) if is_named and "://" not in name else (text, text)


def main():
    parser = argparse.ArgumentParser(
        prog="./qbx bench",
        description="Measures what requests cost: the embedded server (CPU time, wall time, memory, and instructions) "
        "on arrays of several sizes, and the module beside a lower bound (instructions). Prints tables, and "
        "writes all to a file build/bench/*.json. Takes minutes, and wants a quiet machine.",
    )
    add = parser.add_argument
    add("--quick", action="store_true", help="10 and 100 records and short measurements")
    add("--records", metavar="N", type=int, nargs="+", default=[10, 100, 1000, 10000], help="sizes of the arrays")
    add("--rows", metavar="REGEX", default="", help="only the requests whose name matches this expression")
    add("--no-count", dest="count", action="store_false", help="count no instructions")
    add(
        "--schema",
        nargs="+",
        metavar="FILE",
        help="another schema for the embedded server: root/qbx=FILE, and folders of included files",
    )
    add(
        "--compare",
        nargs="+",
        type=named_server,
        default=[],
        metavar="[NAME=]URL",
        help="measure these servers, turn by turn; they must serve the same array: "
        "http://USER:PASSWORD@HOST:PORT, admin and admin when left out",
    )
    add(
        "--array",
        metavar="FILE",
        type=pathlib.Path,
        help="the array file that the servers of --compare read: it is replaced by arrays of each size, and the "
        "embedded server is measured beside them",
    )
    add("--against", metavar="FILE", type=pathlib.Path, help="compare with an earlier file of build/bench")
    add("--document", action="store_true", help="write the tables into Docs/Performance.md")
    add("--build", default=ROOT / "build/release", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.quick:
        options.records = [10, 100]
    options.seconds, options.rounds = (0.05, 1) if options.quick else (0.2, 3)
    if options.document and (options.rows or not options.count or (options.compare and not options.array)):
        parser.error("--document wants all rows, counts, and the embedded server: with --compare, give --array too")
    head = ["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"]
    commit = subprocess.run(head, capture_output=True, text=True, check=False).stdout.strip()
    date = time.strftime("%Y-%m-%d-%H%M%S")
    result: dict[str, object] = {"date": date, "commit": commit}
    file = ROOT / "build" / "bench" / f"{date}-{commit}.json"
    file.parent.mkdir(parents=True, exist_ok=True)
    try:
        if options.compare and not options.array:
            figures = load.load(dict(options.compare), options.rows, options.seconds, options.rounds)
            result["load"] = {"given": figures}
        else:
            everything(options, result)
    finally:  # what took so long is kept when the rest fails
        file.write_text(json.dumps(result, indent=1))
    if options.document:
        tables.write(result)
    if options.against:
        compare(json.loads(options.against.read_text()), result)
    print(file)


if __name__ == "__main__":
    main()
