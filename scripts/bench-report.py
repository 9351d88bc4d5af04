#!/usr/bin/env python3
"""Run the benchmark suite and write its results into docs/speed.md.

    python3 scripts/bench-report.py            # build, run (~10 min), write
    python3 scripts/bench-report.py --help     # options

Builds bench_arifmetic in Release (build-bench/ by default, BIGCALC_BENCH=ON,
no window, no tests), runs it with JSON output and several repetitions, and
takes the median CPU time of each benchmark. Then it

  * writes its tables into docs/speed.md between the lines
    <!-- bench:begin --> and <!-- bench:end --> (the page is made, with its
    title, when it is missing, and the markers are added at its end when they
    are missing; nothing else of the page is touched): ns per operation for
    ours and each peer, the ratio of ours to the fastest peer, the machine
    (CPU model from /proc/cpuinfo), compiler and library versions;
  * draws docs/bench-sweep.png: time against operand size for the sweep,
    ours beside GMP's, on log scales.

Needs the suite's libraries (Debian: libbenchmark-dev libgmp-dev libssl-dev
libboost-dev) and, for the plot, matplotlib (Debian: python3-matplotlib; when
the running python lacks it, /usr/bin/python3 is tried, then gnuplot; without
any of them the plot is skipped with a message). Python 3 standard library
otherwise.

Time is CPU time of the benchmarking process, so a busy second core matters
less than for wall time; still, run it on an otherwise idle machine when the
numbers are to be kept.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- bench:begin -->"
END = "<!-- bench:end -->"

# The rows of the comparison table: label, benchmark family.
ROWS = [
    ("PowMod, 2048-bit base, exponent and odd modulus", "BM_PowMod_odd2048"),
    ("PowMod, same with an even modulus", "BM_PowMod_even2048"),
    ("PowMod, the window's defaults (C even)", "BM_Defaults_PowMod"),
    ("PowMod, 2080-bit base, exponent and odd modulus (33 words)", "BM_PowMod_odd2080"),
    ("PowMod, 1040-bit base, exponent and odd modulus", "BM_PowMod_odd1040"),
    ("MulMod 2080 × 2080 mod 2080 bits", "BM_MulMod_2080"),
    ("DivMod 2080 / 1040 bits", "BM_DivMod_2080_1040"),
    ("Mul 2080 × 2080 bits (MulProduct)", "BM_Mul_2080"),
    ("BigNumToStr, 627 digits", "BM_BigNumToStr_627"),
    ("StrToBigNum, 627 digits", "BM_StrToBigNum_627"),
    ("AddMod, 2079 bits", "BM_AddMod_2079"),
    ("SubMod, 2079 bits", "BM_SubMod_2079"),
    ("CompareBigNum, equal 2080-bit values", "BM_CompareBigNum_equal2080"),
    ("CompareBigNum decided by the counts (defaults)", "BM_Defaults_CompareBigNum"),
]

OURS = "ours"
# Peer implementations in column order, with their column headings.
PEERS = [
    ("gmp", "GMP mpz"),
    ("gmp_mpn", "GMP mpn"),
    ("openssl", "OpenSSL"),
    ("boost_cpp_int", "Boost cpp_int"),
    ("boost_fixed2080", "Boost fixed 2080"),
]
GMP_IMPLS = ("gmp", "gmp_mpn")

SWEEP_PREFIX = "BM_Sweep_"
DEFAULTS_PREFIX = "BM_Defaults_"

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def log(msg):
    print(msg, file=sys.stderr, flush=True)


# ---- building and running ------------------------------------------------------


def build(build_dir, jobs):
    # The bench preset of CMakePresets.json (Release, no window, no tests).
    configure = ["cmake", "--preset", "bench", "-S", ROOT, "-B", build_dir]
    log("$ " + " ".join(configure))
    subprocess.run(configure, check=True)
    make = ["cmake", "--build", build_dir, "--target", "bench_arifmetic", "-j", str(jobs)]
    log("$ " + " ".join(make))
    subprocess.run(make, check=True)


def run_suite(binary, out_json, repetitions, min_time, bench_filter):
    cmd = [
        binary,
        "--benchmark_out=" + out_json,
        "--benchmark_out_format=json",
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_report_aggregates_only=true",
        "--benchmark_min_time=%g" % min_time,
    ]
    if bench_filter:
        cmd.append("--benchmark_filter=" + bench_filter)
    log("$ " + " ".join(cmd))
    rc = subprocess.run(cmd).returncode
    if rc != 0:
        log("bench_arifmetic exited with status %d (a check failed?); "
            "reporting what it measured" % rc)
    return rc


# ---- reading the results -------------------------------------------------------


class Results:
    """Median CPU time (ns) and errors per benchmark name."""

    def __init__(self, data):
        self.context = data.get("context", {})
        self.time = {}     # name -> ns
        self.errors = {}   # name -> message
        self.order = []    # names in the order the suite ran them
        samples = {}
        for b in data.get("benchmarks", []):
            name = b.get("run_name") or b.get("name")
            if name not in self.order:
                self.order.append(name)
            if b.get("error_occurred"):
                self.errors[name] = b.get("error_message", "error")
                continue
            ns = float(b["cpu_time"]) * UNIT_NS.get(b.get("time_unit", "ns"), 1.0)
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    self.time[name] = ns
            else:
                samples.setdefault(name, []).append(ns)
        # A run without repetitions has no aggregates: take the median itself.
        for name, values in samples.items():
            if name not in self.time:
                values.sort()
                self.time[name] = values[len(values) // 2]

    def families(self, prefix):
        seen = []
        for name in self.order:
            fam = name.split("/")[0]
            if fam.startswith(prefix) and fam not in seen:
                seen.append(fam)
        return seen

    def get(self, family, impl, size=None):
        name = family + "/" + impl + ("" if size is None else "/%d" % size)
        return self.time.get(name), self.errors.get(name)

    def impls(self, family):
        found = set()
        for name in self.order:
            parts = name.split("/")
            if parts[0] == family and len(parts) >= 2:
                found.add(parts[1])
        return found

    def sweep_sizes(self, family):
        sizes = set()
        for name in self.order:
            parts = name.split("/")
            if parts[0] == family and len(parts) == 3 and parts[2].isdigit():
                sizes.add(int(parts[2]))
        return sorted(sizes)


def fmt_ns(ns):
    if ns is None:
        return "—"
    if ns >= 100:
        return "{:,.0f}".format(ns)
    if ns >= 10:
        return "{:.1f}".format(ns)
    return "{:.2f}".format(ns)


def fmt_ratio(r):
    return "—" if r is None else "{:.2f}".format(r)


def comparison_row(res, label, family, notes):
    ours, ours_err = res.get(family, OURS)
    cells = [label, fmt_ns(ours) if not ours_err else "**mismatch**"]
    if ours_err:
        notes.append("%s/ours: %s" % (family, ours_err))
    best = None
    for impl, _ in PEERS:
        t, err = res.get(family, impl)
        if err:
            notes.append("%s/%s: %s" % (family, impl, err))
            cells.append("**mismatch**")
            continue
        cells.append(fmt_ns(t))
        if t is not None and (best is None or t < best[0]):
            best = (t, impl)
    peer_label = dict(PEERS)
    if best is None or ours is None or ours_err:
        cells += ["—", "—"]
    else:
        cells += [peer_label[best[1]], fmt_ratio(ours / best[0])]
    return cells


def comparison_table(res, rows, notes):
    head = ["row", "ours"] + [h for _, h in PEERS] + ["fastest peer", "ours / fastest"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] + ["---:"] * (len(head) - 3) + ["---", "---:"]) + "|"]
    for label, family in rows:
        if not res.impls(family):
            continue
        lines.append("| " + " | ".join(comparison_row(res, label, family, notes)) + " |")
    return lines


def best_gmp(res, family, size):
    times = [res.get(family, impl, size)[0] for impl in GMP_IMPLS]
    times = [t for t in times if t is not None]
    return min(times) if times else None


def sweep_table(res, notes):
    families = res.families(SWEEP_PREFIX)
    sizes = sorted({s for f in families for s in res.sweep_sizes(f)})
    if not families:
        return []
    lines = ["| routine \\ limbs | " + " | ".join(str(s) for s in sizes) + " |",
             "|---|" + "|".join("---:" for _ in sizes) + "|"]
    for fam in families:
        cells = [fam[len(SWEEP_PREFIX):]]
        for s in sizes:
            ours, err = res.get(fam, OURS, s)
            for impl in (OURS,) + GMP_IMPLS:
                e = res.get(fam, impl, s)[1]
                if e:
                    notes.append("%s/%s/%d: %s" % (fam, impl, s, e))
            g = best_gmp(res, fam, s)
            if err:
                cells.append("**mismatch**")
            elif ours is None or g is None:
                cells.append("—")
            else:
                cells.append(fmt_ratio(ours / g))
        lines.append("| " + " | ".join(cells) + " |")
    return lines


# ---- the machine ---------------------------------------------------------------


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.lower().startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def package_version(name):
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                           capture_output=True, text=True)
        return r.stdout.strip() if r.returncode == 0 and r.stdout.strip() else "?"
    except OSError:
        return "?"


def source_revision():
    """The measured source's commit, from git when the tree is a checkout."""
    try:
        r = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                           capture_output=True, text=True)
        return r.stdout.strip() if r.returncode == 0 else ""
    except OSError:
        return ""


def machine_lines(res, repetitions, min_time):
    ctx = res.context
    cpus = ctx.get("num_cpus", os.cpu_count())
    mhz = ctx.get("mhz_per_cpu")
    load = ctx.get("load_avg")
    lines = [
        "- Machine: %s, %s logical CPUs%s; Linux %s" % (
            cpu_model(), cpus, (", %s MHz" % mhz) if mhz else "", platform.release()),
        "- Compiler: %s, %s build (%s), no -march" % (
            ctx.get("compiler", "?"), ctx.get("build_type", "?"), ctx.get("cxx_flags", "?")),
        "- Peers: GMP %s, %s, Boost %s; harness: Google Benchmark %s%s" % (
            ctx.get("gmp_version", "?"), ctx.get("openssl_version", "?"),
            ctx.get("boost_version", "?"), package_version("libbenchmark-dev"),
            " (Debian's library reports itself as a debug build; the timed loop is "
            "compiled into the suite, in its build type)"
            if ctx.get("library_build_type") == "debug" else ""),
        "- Method: median CPU time of %d repetitions (each at least %g s) per benchmark; "
        "ran %s%s%s" % (
            repetitions, min_time, ctx.get("date", "?"),
            (" on commit %s" % ctx["report_commit"]) if ctx.get("report_commit") else "",
            ("; load average at start %s" % ", ".join("%.2f" % x for x in load)) if load else ""),
    ]
    return lines


# ---- the plot ------------------------------------------------------------------


def sweep_series(res):
    """[(routine, sizes, ours ns, best GMP ns)] of every sweep family."""
    series = []
    for fam in res.families(SWEEP_PREFIX):
        sizes, ours, gmp = [], [], []
        for s in res.sweep_sizes(fam):
            o = res.get(fam, OURS, s)[0]
            g = best_gmp(res, fam, s)
            if o is None or g is None:
                continue
            sizes.append(s)
            ours.append(o)
            gmp.append(g)
        if sizes:
            series.append((fam[len(SWEEP_PREFIX):], sizes, ours, gmp))
    return series


def plot_matplotlib(series, out_png, title):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    cols = 3
    rows = (len(series) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(4.2 * cols, 3.4 * rows), squeeze=False)
    for ax, (name, sizes, ours, gmp) in zip(axes.flat, series):
        ax.plot(sizes, ours, "o-", label="ours", color="#c0392b")
        ax.plot(sizes, gmp, "s--", label="GMP (faster of mpz, mpn)", color="#2c3e50")
        ax.set_xscale("log", base=2)
        ax.set_yscale("log")
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(s) for s in sizes], fontsize=7)
        ax.set_title(name)
        ax.set_xlabel("operand size, 32-bit limbs")
        ax.set_ylabel("ns per operation")
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=7)
    for ax in list(axes.flat)[len(series):]:
        ax.axis("off")
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    fig.savefig(out_png, dpi=110)
    plt.close(fig)


def plot_gnuplot(series, out_png, title):
    tmp = tempfile.mkdtemp(prefix="bench-plot-")
    cols = 3
    rows = (len(series) + cols - 1) // cols
    script = [
        "set terminal pngcairo size %d,%d font ',9'" % (420 * cols, 340 * rows)
        if "pngcairo" in subprocess.run(["gnuplot", "-e", "set terminal"],
                                        capture_output=True, text=True).stderr
        else "set terminal png size %d,%d" % (420 * cols, 340 * rows),
        "set output '%s'" % out_png,
        "set multiplot layout %d,%d title '%s'" % (rows, cols, title.replace("'", "")),
        "set logscale xy", "set grid", "set key top left",
        "set xlabel 'operand size, 32-bit limbs'", "set ylabel 'ns per operation'",
    ]
    for name, sizes, ours, gmp in series:
        data = os.path.join(tmp, name + ".dat")
        with open(data, "w") as f:
            for s, o, g in zip(sizes, ours, gmp):
                f.write("%d %g %g\n" % (s, o, g))
        script += ["set title '%s'" % name,
                   "plot '%s' using 1:2 with linespoints title 'ours', "
                   "'' using 1:3 with linespoints dashtype 2 title 'GMP'" % data]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
    shutil.rmtree(tmp, ignore_errors=True)


def has_matplotlib(python):
    try:
        return subprocess.run([python, "-c", "import matplotlib"],
                              capture_output=True).returncode == 0
    except OSError:
        return False


def make_plot(res, json_path, out_png, title, tool="auto"):
    """Draws the sweep; returns True when the image was written."""
    series = sweep_series(res)
    if not series:
        log("no sweep results: plot skipped")
        return False
    os.makedirs(os.path.dirname(out_png), exist_ok=True)
    if tool == "gnuplot":
        plot_gnuplot(series, out_png, title)
        return True
    try:
        plot_matplotlib(series, out_png, title)
        return True
    except ImportError:
        pass
    system_python = "/usr/bin/python3"
    if (os.path.exists(system_python)
            and os.path.realpath(system_python) != os.path.realpath(sys.executable)
            and has_matplotlib(system_python)):
        log("matplotlib not in %s; drawing with %s" % (sys.executable, system_python))
        subprocess.run([system_python, os.path.abspath(__file__), "--plot-only",
                        "--json", json_path, "--plot", out_png, "--title", title], check=True)
        return True
    if shutil.which("gnuplot"):
        log("matplotlib not found; drawing with gnuplot")
        plot_gnuplot(series, out_png, title)
        return True
    log("neither matplotlib (apt-get install python3-matplotlib) nor gnuplot found: plot skipped")
    return False


# ---- the page ------------------------------------------------------------------


def section(res, repetitions, min_time, plot_rel, plot_path, have_plot, note=""):
    """The tables; plot_rel links the plot from the page, plot_path names it in the text."""
    notes = []
    out = [
        BEGIN,
        "<!-- Written by scripts/bench-report.py; edits between these markers are overwritten. -->",
        "",
        "The benchmark suite (`bench/`) times each routine of `arifmetic` and, in the same "
        "process and on the same inputs, GMP, OpenSSL's BIGNUM and Boost.Multiprecision; "
        "every peer's result is checked against ours before it is timed. "
        "Nanoseconds per operation; the last column is ours divided by the fastest peer "
        "(below 1.00: ours is faster).",
        "",
    ]
    out += machine_lines(res, repetitions, min_time)
    if note:
        out.append("- Note: " + note)
    out += ["", "## The rows of the comparison", ""]
    out += comparison_table(res, ROWS, notes)
    row_families = {f for _, f in ROWS}
    defaults = [(f[len(DEFAULTS_PREFIX):], f) for f in res.families(DEFAULTS_PREFIX)]
    if defaults:
        out += ["", "## Every routine on the window's defaults", "",
                "A = 999654…543210 (90 digits), B = 1234567890…567890 (70 digits), "
                "C = 998877…773322 (90 digits, even). The division is A by B; ReduceProduct "
                "and TruncateProduct work on the product A·B, the shift on B; the in-place "
                "routines (ReduceProduct, ShiftLeftInPlace, HalveInPlace) include restoring "
                "their record's used words each time.", ""]
        out += comparison_table(res, defaults, notes)
    sweep = sweep_table(res, notes)
    if sweep:
        out += ["", "## Operand sizes from 1 to 65 limbs", "",
                "Ours divided by GMP (the faster of mpz and mpn) for each size in 32-bit limbs. "
                "Mul: A·B, both n limbs; MulMod: all three n limbs; DivMod: n limbs by ⌈n/2⌉; "
                "PowMod: base, exponent and odd modulus of n limbs; the conversions: an n-limb "
                "value and its decimal text.", ""]
        out += sweep
        if have_plot:
            out += ["", "![Time per operation against operand size, ours beside GMP](%s)"
                    % plot_rel]
    unique_notes = []
    for n in notes:
        if n not in unique_notes:
            unique_notes.append(n)
    if unique_notes:
        out += ["", "**Checks that failed** (those benchmarks were not timed):", ""]
        out += ["- `%s`" % n for n in unique_notes]
    out += [
        "",
        "To rerun (Debian 12; about ten minutes; `--help` lists the options), install the "
        "suite's packages as root (or with sudo), then run the script from the repository's "
        "root:",
        "",
        "    apt-get install libbenchmark-dev libgmp-dev libssl-dev libboost-dev python3-matplotlib",
        "    python3 scripts/bench-report.py",
        "",
        "It builds `bench_arifmetic` in Release under `build-bench/`, runs it, rewrites this "
        "part of this page and the plot `%s`. To run the suite by hand: "
        "`build-bench/bench/bench_arifmetic --benchmark_filter=PowMod`." % plot_path,
        END,
    ]
    return "\n".join(out) + "\n"


def update_page(page, text):
    """Puts text between the page's markers, keeping the rest of the page."""
    old = "# Speed\n\n"
    if os.path.exists(page):
        with open(page, encoding="utf-8") as f:
            old = f.read()
    b, e = old.find(BEGIN), old.find(END)
    if b >= 0 and e > b:
        end = e + len(END)
        if old[end:end + 1] == "\n":
            end += 1
        new = old[:b] + text + old[end:]
    else:
        sep = "" if old == "" or old.endswith("\n\n") else ("\n" if old.endswith("\n") else "\n\n")
        new = old + sep + text
    os.makedirs(os.path.dirname(os.path.abspath(page)), exist_ok=True)
    with open(page, "w", encoding="utf-8") as f:
        f.write(new)


# ---- main ----------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--jobs", type=int, default=2, help="parallel build jobs (default 2)")
    ap.add_argument("--no-build", action="store_true", help="use the built binary as it is")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--min-time", type=float, default=0.2,
                    help="seconds per repetition at least (default 0.2)")
    # The placement rows (BM_Placement_*) are a probe of their own, read by
    # hand; the page's tables do not use them, so they are left out unless
    # a filter asks for them.
    ap.add_argument("--filter", default="-BM_Placement",
                    help="--benchmark_filter regex (default: all but the placement probe's rows)")
    ap.add_argument("--commit", default=source_revision(),
                    help="the measured source's commit, for the report (default: git describe)")
    ap.add_argument("--note", default="", help="a line about this run for the page")
    ap.add_argument("--json", help="report this JSON file of an earlier run instead of running")
    ap.add_argument("--keep-json", help="also save the run's JSON here")
    ap.add_argument("--doc", default=os.path.join(ROOT, "docs", "speed.md"),
                    help="the page the tables go into (default docs/speed.md)")
    ap.add_argument("--plot", default=os.path.join(ROOT, "docs", "bench-sweep.png"))
    ap.add_argument("--print-only", action="store_true",
                    help="print the tables only, write no page")
    ap.add_argument("--plot-with", choices=["auto", "gnuplot"], default="auto",
                    help="auto: matplotlib, else gnuplot (default)")
    ap.add_argument("--plot-only", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--title", default="", help=argparse.SUPPRESS)
    args = ap.parse_args()

    if args.plot_only:
        with open(args.json) as f:
            res = Results(json.load(f))
        plot_matplotlib(sweep_series(res), args.plot, args.title)
        return 0

    status = 0
    if args.json:
        json_path = args.json
    else:
        if not args.no_build:
            build(args.build_dir, args.jobs)
        binary = os.path.join(args.build_dir, "bench", "bench_arifmetic")
        fd, json_path = tempfile.mkstemp(prefix="bench-", suffix=".json")
        os.close(fd)
        status = run_suite(binary, json_path, args.repetitions, args.min_time, args.filter)
        # Keep how it was run with the results, for a later --json report.
        with open(json_path) as f:
            data = json.load(f)
        data.setdefault("context", {})["report_repetitions"] = args.repetitions
        data["context"]["report_min_time"] = args.min_time
        data["context"]["report_commit"] = args.commit
        with open(json_path, "w") as f:
            json.dump(data, f, indent=1)
        if args.keep_json:
            shutil.copyfile(json_path, args.keep_json)
    with open(json_path) as f:
        data = json.load(f)
    res = Results(data)
    reps = res.context.get("report_repetitions", args.repetitions)
    min_time = res.context.get("report_min_time", args.min_time)

    title = "bigcalc vs GMP, %s, %s" % (cpu_model(), res.context.get("date", "")[:10])
    drew = make_plot(res, json_path, args.plot, title, args.plot_with)
    have_plot = drew or os.path.exists(args.plot)
    plot_rel = os.path.relpath(args.plot, os.path.dirname(os.path.abspath(args.doc)))
    plot_path = os.path.relpath(args.plot, ROOT)
    if plot_path.startswith(".."):
        plot_path = os.path.abspath(args.plot)
    text = section(res, reps, min_time, plot_rel, plot_path, have_plot, args.note)
    if args.print_only:
        print(text)
    else:
        update_page(args.doc, text)
        if drew:
            log("wrote %s and %s" % (args.doc, args.plot))
        elif have_plot:
            log("wrote %s; %s NOT redrawn: it still shows an earlier run" % (args.doc, args.plot))
        else:
            log("wrote %s, no plot" % args.doc)
        print(text)
    if not args.json:
        os.unlink(json_path)
    return status


if __name__ == "__main__":
    sys.exit(main())
