#!/usr/bin/env python3
"""The whole-process figures of scripts/bench: bidloom-convert beside cat, sed 's/$/<BR>/' and
md4c's HTML renderer, every goal a ratio of commands measured side by side in one run.

  bench.py BUILD WORK [--rounds N] [--gib]

Each comparison runs its commands in turn, round after round (at least 7 rounds), so that a
machine busy with other work weighs on all of them alike; a figure is the median of its rounds,
shown with the fastest and the slowest. "One core" pins every command to one processor with
taskset, "all cores" lets it use every processor this script may use (also through taskset, so
that both start alike). Input is read from the page cache and output goes to /dev/null."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def cpus():
    return sorted(os.sched_getaffinity(0))


def median_of(times):
    return statistics.median(times)


class Bench:
    def __init__(self, build, work, rounds):
        self.build = build
        self.work = work
        self.rounds = rounds
        self.convert = os.path.join(build, "bidloom-convert")
        self.md4c = os.path.join(build, "bidloom-md4c-html")
        all_cpus = cpus()
        self.one = ["taskset", "-c", str(all_cpus[len(all_cpus) // 2])]
        self.all = ["taskset", "-c", ",".join(str(c) for c in all_cpus)]
        self.goals = []
        self.devnull = open(os.devnull, "wb")

    def side_by_side(self, title, commands, rounds=None, before_each=None):
        """Runs the commands ({label: argv}) in turn for the rounds; their times in ms."""
        rounds = rounds or self.rounds
        times = {label: [] for label in commands}
        env = dict(os.environ, LC_ALL="C")
        for _ in range(rounds):
            for label, argv in commands.items():
                if before_each:
                    before_each(label)
                start = time.perf_counter()
                done = subprocess.run(argv, stdout=self.devnull, stderr=subprocess.DEVNULL, env=env)
                took = (time.perf_counter() - start) * 1000
                if done.returncode != 0:
                    sys.exit(f"{label} failed ({done.returncode}): {' '.join(argv)}")
                times[label].append(took)
        print(f"\n== {title} ({rounds} alternating rounds; median, fastest, slowest)")
        for label, t in times.items():
            print(f"  {label:58s} {median_of(t):9.3f} ms  {min(t):9.3f}  {max(t):9.3f}")
        return {label: median_of(t) for label, t in times.items()}

    def goal(self, name, figure, limit, unit="x", at_least=False):
        self.goals.append((name, figure, limit, unit, at_least))

    def report(self):
        print(f"\n== The figures beside their goals ({os.cpu_count()} processors, "
              f"{len(cpus())} for this run)")
        print(f"  {'figure':66s} {'measured':>12s}   {'goal':>12s}")
        for name, figure, limit, unit, at_least in self.goals:
            met = figure >= limit if at_least else figure <= limit
            sign = ">=" if at_least else "<="
            print(f"  {name:66s} {figure:8.2f}{unit:4s}  {sign} {limit:6.2f}{unit:4s}  "
                  f"{'met' if met else 'NOT MET'}")


def make_pair(bench, size, stem):
    cp932 = os.path.join(bench.work, stem + ".txt")
    utf8 = os.path.join(bench.work, stem + ".md")
    subprocess.run([os.path.join(bench.build, "bidloom-make-listing"), str(size), "pair", cp932, utf8],
                   check=True)
    return cp932, utf8


def whole_process(bench, size, label):
    cp932, utf8 = make_pair(bench, size, f"listing-{label}")
    c, one, every = bench.convert, bench.one, bench.all
    names = f"{os.path.getsize(utf8)} bytes of UTF-8, {os.path.getsize(cp932)} of code page 932"
    rounds = bench.rounds if size >= 16 << 20 else max(bench.rounds, 31)
    m = bench.side_by_side(f"{label} listing ({names})", {
        "cat (code page 932), one core": one + ["cat", cp932],
        "bidloom-convert (code page 932, found), one core": one + [c, cp932],
        "bidloom-convert --encoding cp932, one core": one + [c, "--encoding", "cp932", cp932],
        "bidloom-convert (code page 932, found), all cores": every + [c, cp932],
        "md4c-html (UTF-8), one core": one + [bench.md4c, utf8],
        "bidloom-convert (UTF-8, found), one core": one + [c, utf8],
        "bidloom-convert (UTF-8, found), all cores": every + [c, utf8],
        "sed 's/$/<BR>/' (code page 932), one core": one + ["sed", "s/$/<BR>/", cp932],
        "bidloom-convert --breaks-only (code page 932), one core": one + [c, "--breaks-only", cp932],
        "bidloom-convert --breaks-only (code page 932), all cores":
            every + [c, "--breaks-only", cp932],
    }, rounds=rounds)
    one_cp932 = m["bidloom-convert (code page 932, found), one core"]
    one_utf8 = m["bidloom-convert (UTF-8, found), one core"]
    one_breaks = m["bidloom-convert --breaks-only (code page 932), one core"]
    if label == "64 MiB":
        bench.goal("64 MiB, one core: code page 932 / cat", one_cp932 / m["cat (code page 932), one core"], 6)
        bench.goal("64 MiB, one core: --encoding cp932 / cat (for comparison)",
                   m["bidloom-convert --encoding cp932, one core"] / m["cat (code page 932), one core"], 6)
        bench.goal("64 MiB, one core: UTF-8 / md4c-html", one_utf8 / m["md4c-html (UTF-8), one core"], 0.5)
        bench.goal("64 MiB, one core: --breaks-only / sed",
                   one_breaks / m["sed 's/$/<BR>/' (code page 932), one core"], 0.5)
    if label == "1 MiB":
        bench.goal("1 MiB, all cores: UTF-8 / md4c-html",
                   m["bidloom-convert (UTF-8, found), all cores"] / m["md4c-html (UTF-8), one core"], 0.8)
        bench.goal("1 MiB, all cores: --breaks-only / sed",
                   m["bidloom-convert --breaks-only (code page 932), all cores"]
                   / m["sed 's/$/<BR>/' (code page 932), one core"], 1)
    for kind, all_label, one_label in [
            ("code page 932", "bidloom-convert (code page 932, found), all cores", one_cp932),
            ("UTF-8", "bidloom-convert (UTF-8, found), all cores", one_utf8),
            ("--breaks-only", "bidloom-convert --breaks-only (code page 932), all cores", one_breaks)]:
        bench.goal(f"{label}, {kind}: all cores / one core", m[all_label] / one_label, 1)


def many_files(bench):
    source = os.path.join(bench.work, "listing-64 MiB.txt")
    folder = os.path.join(bench.work, "many")
    out = os.path.join(bench.work, "many-out")
    os.makedirs(folder, exist_ok=True)
    text = open(source, "rb").read()
    files = []
    at = 0
    for i in range(500):
        # 4 KiB of whole lines, each listing from another place of the long one.
        end = text.rfind(b"\r\n", at, at + 4096) + 2
        name = os.path.join(folder, f"listing-{i:03}.txt")
        with open(name, "wb") as f:
            f.write(text[at:end])
        files.append(name)
        at = end
    def empty_folder(label):
        if "fresh" in label:
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
    os.makedirs(out, exist_ok=True)
    m = bench.side_by_side("500 listings of 4 KiB in one call", {
        "cat of all of them": ["cat"] + files,
        "bidloom-convert -o DIR, into an empty folder (fresh)": [bench.convert, "-o", out] + files,
        "bidloom-convert -o DIR, replacing the outputs": [bench.convert, "-o", out] + files,
    }, rounds=max(bench.rounds, 15), before_each=empty_folder)
    cat = m["cat of all of them"]
    bench.goal("500 x 4 KiB, -o into an empty folder / one cat of all",
               m["bidloom-convert -o DIR, into an empty folder (fresh)"] / cat, 3)
    bench.goal("500 x 4 KiB, -o replacing its outputs / one cat of all (for comparison)",
               m["bidloom-convert -o DIR, replacing the outputs"] / cat, 3)


def peak_memory(bench, gib):
    print("\n== Peak memory (maximum resident set size), one run each")
    def peak(name, argv, input_bytes):
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=bench.devnull,
                                stderr=subprocess.PIPE, text=True)
        kib = int(result.stderr.strip().splitlines()[-1])
        print(f"  {name:58s} {kib >> 10:6d} MiB  input {input_bytes >> 20:5d} MiB: "
              f"{kib * 1024 / input_bytes:.3f} bytes per input byte")
        return kib * 1024
    c = bench.convert
    for stem in ["listing-64 MiB"]:
        cp932 = os.path.join(bench.work, stem + ".txt")
        utf8 = os.path.join(bench.work, stem + ".md")
        peak("bidloom-convert, 64 MiB (code page 932)", [c, cp932], os.path.getsize(cp932))
        peak("bidloom-convert, 64 MiB (UTF-8)", [c, utf8], os.path.getsize(utf8))
        peak("md4c-html, 64 MiB (UTF-8)", [bench.md4c, utf8], os.path.getsize(utf8))
    make = os.path.join(bench.build, "bidloom-make-listing")
    for name, encoding, suffix in [("code page 932", "cp932", ".txt"), ("UTF-8", "utf-8", ".md")]:
        path = os.path.join(bench.work, "big" + suffix)
        with open(path, "wb") as f:
            subprocess.run([make, str(180 * 1000 * 1000), encoding], stdout=f, check=True)
        bytes_ = peak(f"bidloom-convert, 180 MB of {name}", [c, path], os.path.getsize(path))
        bench.goal(f"peak memory, 180 MB of {name}", bytes_ / (1 << 20), 64, " MiB")
        os.remove(path)
    if gib:
        gib_cp932, gib_utf8 = make_pair(bench, 1 << 30, "gib")
        for mode in [[], ["--breaks-only"], ["--encoding", "cp932"]]:
            peak(f"1 GiB {' '.join(mode) or 'default'} (code page 932)", [c] + mode + [gib_cp932],
                 os.path.getsize(gib_cp932))
        peak("1 GiB UTF-8", [c, gib_utf8], os.path.getsize(gib_utf8))
        os.remove(gib_cp932)
        os.remove(gib_utf8)


def in_process(bench):
    """The two conversions of the text core beside a plain copy (Google Benchmark), median of
    nine repetitions interleaved on one processor."""
    csv = os.path.join(bench.work, "in-process.csv")
    subprocess.run(bench.one + [os.path.join(bench.build, "bidloom-benchmark"),
                                "--benchmark_repetitions=9",
                                "--benchmark_enable_random_interleaving=true",
                                "--benchmark_report_aggregates_only=true",
                                f"--benchmark_out={csv}", "--benchmark_out_format=csv"],
                   stdout=bench.devnull, stderr=subprocess.DEVNULL, check=True)
    rows = {}
    for line in open(csv):
        fields = line.strip().split(",")
        if len(fields) > 5 and fields[0].endswith('_median"'):
            rows[fields[0].strip('"')] = fields
    print("\n== In process: the text core's conversions beside a plain copy (median of nine, one "
          "processor)")
    for name, fields in rows.items():
        print(f"  {name:44s} {float(fields[2]):9.3f} {fields[4]:3s}  "
              f"{float(fields[5]) / 1e9 if fields[5] else 0:6.2f} GB/s")
    marks = rows["convert_marks/1048576_median"]
    bench.goal("convert_marks in process, 1 MiB", float(marks[5]) / 1e9, 2, " GB/s", at_least=True)
    breaks = float(rows["convert_line_breaks/1048576_median"][2])
    copy = float(rows["plain_copy/1048576_median"][2])
    bench.goal("convert_line_breaks in process, 1 MiB / plain copy", breaks / copy, 2)


def preview_window(bench):
    """The real Qt window, offscreen, on one processor: the whole program's processor time a key
    typed every 30 ms into a listing with the preview open, and the preview's opening."""
    csv = os.path.join(bench.work, "window.csv")
    subprocess.run(bench.one + [os.path.join(bench.build, "bidloom-window-benchmark"),
                                "--benchmark_filter=key_typed_with_the_preview_open|preview_opened",
                                f"--benchmark_out={csv}", "--benchmark_out_format=csv"],
                   stdout=bench.devnull, stderr=subprocess.DEVNULL, check=True,
                   env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    rows = {}
    for line in open(csv):
        fields = line.strip().split(",")
        if len(fields) > 3 and fields[0].startswith('"'):
            rows[fields[0].strip('"')] = fields
    print("\n== The preview window: a key typed with the preview open (processor time of the whole "
          "program a key), the preview opened")
    for name, fields in rows.items():
        print(f"  {name:70s} {float(fields[2]):9.3f} {fields[4]:3s}  {fields[-1]}")

    def row(prefix):
        return next(fields for name, fields in rows.items() if name.startswith(prefix))
    for mode, word in [(1, "TEXT"), (2, "HTML")]:
        key = float(row(f"key_typed_with_the_preview_open/bytes:65536/mode:{mode}/")[-1])
        bench.goal(f"a key with the preview open, 64 KiB, {word} mode (ms of CPU)", key, 16, " ms")
    opened = float(row("preview_opened/bytes:8388608/")[2])
    bench.goal("the preview opened on an 8 MiB listing", opened, 500, " ms")


def preview_window_win32(bench, windows_build):
    """The real bidloom.exe under Wine on the virtual display, real keys through SendInput: the
    bidloom.exe process's processor time (Wine's own work in it included) a key typed every 30 ms
    with the preview open, beside the same keys with it closed and into an edit box of ED_FORM's
    kind alone; and the preview's opening on an 8 MiB listing."""
    program = os.path.join(windows_build, "tests", "bidloom_wine_benchmarks.exe")
    done = subprocess.run(["wine", program, "3", "--preview"], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"bidloom_wine_benchmarks.exe failed ({done.returncode}): {done.stderr}")
    figures = {}
    print("\n== The Win32 preview window under Wine (median of three)")
    for line in done.stdout.splitlines():
        if line.startswith("figure: "):
            name, value = line[len("figure: "):].split(" = ")
            figures[name] = float(value)
        else:
            print("  " + line)
    for mode, word in [("text", "TEXT"), ("html", "HTML")]:
        bench.goal(f"Win32: a key with the preview open, 64 KiB, {word} mode (ms of CPU)",
                   figures[f"key_open_{mode}_ms"], 16, " ms")
    bench.goal("Win32: the preview opened on an 8 MiB listing", figures["opened_8m_ms"], 500, " ms")
    bench.goal("Win32: the longest the window did not answer while it opened",
               figures["opened_8m_unanswered_ms"], 500, " ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--windows", help="the Windows build, whose programs run under Wine")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--gib", action="store_true")
    args = parser.parse_args()
    bench = Bench(args.build, args.work, max(args.rounds, 7))
    print(f"Machine: {os.cpu_count()} processors, {len(cpus())} of them for this run; "
          f"one core is processor {bench.one[2]}")
    for size, label in [(4 << 10, "4 KiB"), (1 << 20, "1 MiB"), (64 << 20, "64 MiB")]:
        whole_process(bench, size, label)
    many_files(bench)
    peak_memory(bench, args.gib)
    in_process(bench)
    preview_window(bench)
    if args.windows:
        preview_window_win32(bench, args.windows)
    return bench


if __name__ == "__main__":
    main().report()
