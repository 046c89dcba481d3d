#!/usr/bin/env python3
"""Checks the written rules of docs/architecture.md that a machine can see, and names each breach
as file:line with its rule:

  widget-map     no map or hash keyed by a caption or name holds widgets (a typo there is a
                 silent null widget): windows keep typed members or arrays indexed by an enum
  text-helper    texts cross between std::string and QString only through ui/text.h: no private
                 conversion helper and no fromStdString/toStdString/fromUtf8(x.data()) elsewhere
  grid-setup     a grid is made by make_grid (ui/grids.h): no QTableView made and set up by hand
  schema-literal tables, aliases and tag numbers are spelled only in data/schema.h: no string
                 literal that is a table's name, alias or file name, no digit as a tag number
  format         every tracked C++ file is as the project's .clang-format formats it
                 (IRV_RULES_SKIP_FORMAT=1 or --skip-format leaves this rule out)
  build-warning  with --build-log FILE: the build whose output FILE holds gave no warning

The source rules look at src/; tests may spell what they check. A line that only looks like a
breach says so in a comment on that line, with its reason: "// check-rules: allow RULE (why)". --root DIR checks another tree
(the script's own test plants breaches in a temporary one). Exit status 1 when any rule fails."""
import argparse
import os
import re
import shutil
import subprocess
import sys

CPP_EXT = (".h", ".cpp", ".cc", ".hpp", ".c")


def blank_comments(text, keep_strings=True):
    """The text with comments (and, unless keep_strings, the contents of literals) replaced by
    blanks, newlines kept, so that offsets and line numbers stay those of the file."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            body = text[i:end]
            out.append(body if keep_strings else re.sub(r"[^\n]", " ", body))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(text[i:j] if keep_strings else c + " " * (j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


class Checker:
    def __init__(self, root):
        self.root = root
        self.breaches = []
        self.allowed = {}  # (file, line) -> the rules a comment there sets aside

    def breach(self, rel, line, rule, what):
        if rule in self.allowed.get((rel, int(line)), ()):
            return
        self.breaches.append(f"{rel}:{line}: [{rule}] {what}")

    def note_allowed(self, rel, text):
        for n, line in enumerate(text.splitlines(), 1):
            for m in re.finditer(r"//.*?check-rules: allow ([\w-]+)", line):
                self.allowed.setdefault((rel, n), set()).add(m.group(1))

    def sources(self):
        """Every C++ file of src/, as (path relative to the root, text)."""
        src = os.path.join(self.root, "src")
        for dirpath, _, files in os.walk(src):
            for f in sorted(files):
                if f.endswith(CPP_EXT):
                    path = os.path.join(dirpath, f)
                    rel = os.path.relpath(path, self.root).replace(os.sep, "/")
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        yield rel, fh.read()

    # widget-map ---------------------------------------------------------------------------------
    MAP = r"\b(?:std::(?:unordered_)?(?:multi)?map|QMap|QHash|QMultiMap|QMultiHash)\s*<\s*"
    NAME_KEY = r"(?:const\s+)?(?:std::string|std::string_view|QString|QByteArray|QLatin1String|QStringView|const\s+char\s*\*|char\s+const\s*\*)\s*,\s*"
    WIDGET = r"(?:QPointer\s*<\s*[\w:]+\s*>|(?:const\s+)?Q[A-Z]\w*\s*\*)"
    SCREEN_PTR = r"(?:const\s+)?[\w:]+\s*\*"

    def widget_maps(self, rel, code):
        screen = "/ui/" in rel or rel.startswith(("src/ui/", "src/app/"))
        value = f"(?:{self.WIDGET}|{self.SCREEN_PTR})" if screen else self.WIDGET
        for m in re.finditer(self.MAP + self.NAME_KEY + value, code):
            self.breach(rel, line_of(code, m.start()), "widget-map",
                        "widgets held in a map keyed by a caption or name; use typed members or a "
                        "std::array indexed by an enum class of the window")

    # text-helper --------------------------------------------------------------------------------
    CONVERSIONS = ("QString::fromStdString", "QString::fromUtf8", "QString::fromLocal8Bit", "QString::fromLatin1",
                   "utf8_to_qstring", "qstring_to_utf8", "amount_qstring", "date_qstring")
    # What may stand beside the parameter in a helper that only converts it.
    CONVERT_WORDS = {"data", "size", "c_str", "length", "static_cast", "qsizetype", "int", "std", "format_amount",
                     "format_date", "format_decimal", "toStdString", "toUtf8", "constData", "toLocal8Bit", "trimmed"}
    HELPER = re.compile(r"\b(?:QString|std::string|QByteArray)\s+(\w+)\s*\(\s*(?:const\s+)?[\w:<>]+\s*[&*]?\s*(\w+)\s*\)"
                        r"\s*(?:const\s*)?\{\s*return\s+([^;{}]*);\s*\}")

    def text_helpers(self, rel, code):
        if rel in ("src/ui/text.h", "src/ui/text.cpp"):
            return
        for m in re.finditer(r"QString::fromStdString\b|\.toStdString\s*\(|->toStdString\s*\("
                             r"|QString::fromUtf8\s*\([^;()]*(?:\.|->)(?:data|c_str)\s*\(", code):
            self.breach(rel, line_of(code, m.start()), "text-helper",
                        "a text crosses between std::string and QString by hand; use utf8_to_qstring, "
                        "qstring_to_utf8 or utf8_of from ui/text.h")
        for m in self.HELPER.finditer(code):
            name, param, expr = m.group(1), m.group(2), m.group(3).strip()
            converts = any(expr.startswith(c) for c in self.CONVERSIONS) or re.match(
                re.escape(param) + r"\s*(?:\.|->)\s*(?:toStdString|toUtf8)\b", expr)
            words = set(re.findall(r"[A-Za-z_]\w*", expr)) - {param} - set(
                w for c in self.CONVERSIONS for w in c.split("::"))
            if converts and param in expr and words <= self.CONVERT_WORDS:
                self.breach(rel, line_of(code, m.start()), "text-helper",
                            f"'{name}' is a private text conversion; call ui/text.h's own "
                            "(utf8_to_qstring, qstring_to_utf8, amount_qstring, date_qstring)")

    # grid-setup ---------------------------------------------------------------------------------
    GRID = re.compile(r"\bnew\s+(?:QTableView|QTableWidget)\b|(?:->|\.)\s*setSelectionBehavior\s*\("
                      r"|(?:->|\.)\s*setSelectionMode\s*\(|(?:->|\.)\s*setEditTriggers\s*\("
                      r"|verticalHeader\s*\(\s*\)\s*->\s*(?:hide|setVisible|setDefaultSectionSize)\s*\(")

    def grid_setups(self, rel, code):
        if rel in ("src/ui/grids.h", "src/ui/grids.cpp"):
            return
        for m in self.GRID.finditer(code):
            self.breach(rel, line_of(code, m.start()), "grid-setup",
                        f"a grid set up by hand ({m.group(0).strip()}); make it with make_grid from ui/grids.h")

    # schema-literal -----------------------------------------------------------------------------
    def schema_names(self):
        path = os.path.join(self.root, "src", "data", "schema.h")
        if not os.path.exists(path):
            return set()
        with open(path, encoding="utf-8") as fh:
            text = blank_comments(fh.read())
        return set(re.findall(r'\bk(?:Name|Alias)\s*=\s*"([^"]+)"', text))

    # The table engine works on any table and tag: its files name none of the schema's.
    ENGINE = ("file_layer", "field_def", "dbf_record", "key_expr", "index_tags", "dbf_table", "container")
    TAG_CALL = re.compile(r"\b(?:set_order|scan_key|tag)\s*\(\s*(\d+)\s*[,)]")

    def schema_literals(self, rel, code, names):
        if rel.startswith(("src/data/schema.", "src/common/", "src/output/")):
            return
        file_names = {n.upper() + ".DBF" for n in names}
        for m in re.finditer(r'(?<![\w"])"((?:[^"\\\n]|\\.)*)"', code):
            lit = m.group(1)
            before = code[max(0, m.start() - 20):m.start()]
            if re.search(r"\b(?:QStringLiteral|QLatin1String|tr)\s*\(\s*$", before):
                continue  # a text a screen shows, never a name the access layer takes
            if lit in names or lit.upper() in file_names:
                self.breach(rel, line_of(code, m.start()), "schema-literal",
                            f'"{lit}" names a table or an alias; use its constant from data/schema.h')
        stem = os.path.splitext(os.path.basename(rel))[0]
        if stem in self.ENGINE and rel.startswith(("src/data/", "src/engine/")):
            return
        for m in self.TAG_CALL.finditer(code):
            self.breach(rel, line_of(code, m.start()), "schema-literal",
                        f"tag number {m.group(1)} as a literal; use the table's tag constant from data/schema.h")

    def check_sources(self):
        names = self.schema_names()
        for rel, text in self.sources():
            self.note_allowed(rel, text)
            code = blank_comments(text)
            self.widget_maps(rel, code)
            self.text_helpers(rel, code)
            self.grid_setups(rel, code)
            self.schema_literals(rel, code, names)

    # format -------------------------------------------------------------------------------------
    def cpp_files(self):
        try:
            out = subprocess.run(["git", "ls-files", "-z", "--", *[f"*{e}" for e in CPP_EXT]], cwd=self.root,
                                 capture_output=True, check=True).stdout.decode("utf-8")
            if os.path.isdir(os.path.join(self.root, ".git")) or os.path.isfile(os.path.join(self.root, ".git")):
                return sorted(f for f in out.split("\0") if f and os.path.exists(os.path.join(self.root, f)))
        except (OSError, subprocess.CalledProcessError):
            pass
        found = []
        for top in ("src", "tests", "bench", "fuzz"):
            for dirpath, _, files in os.walk(os.path.join(self.root, top)):
                found += [os.path.relpath(os.path.join(dirpath, f), self.root).replace(os.sep, "/")
                          for f in files if f.endswith(CPP_EXT)]
        return sorted(found)

    def check_format(self):
        tool = os.environ.get("CLANG_FORMAT") or shutil.which("clang-format") or shutil.which("clang-format-14")
        if tool is None:
            self.breach(".clang-format", 1, "format", "clang-format is not installed (scripts/install-deps.sh installs it)")
            return
        files = self.cpp_files()
        for start in range(0, len(files), 200):
            part = files[start:start + 200]
            r = subprocess.run([tool, "--dry-run", "--style=file", *part], cwd=self.root, capture_output=True,
                               text=True, errors="replace")
            seen = set()
            for m in re.finditer(r"^(.+?):(\d+):\d+: (?:warning|error): code should be clang-formatted", r.stderr, re.M):
                f = os.path.relpath(os.path.join(self.root, m.group(1)), self.root).replace(os.sep, "/")
                if f not in seen:
                    seen.add(f)
                    self.breach(f, m.group(2), "format",
                                "differs from the project's .clang-format from here on; run scripts/format-all.sh")

    # build-warning ------------------------------------------------------------------------------
    def check_build_log(self, log):
        context = []  # the compiler's lines since the last step of the build
        with open(log, encoding="utf-8", errors="replace") as fh:
            for n, line in enumerate(fh, 1):
                if re.match(r"^\[\d+/\d+\] ", line):
                    context = []
                    continue
                context.append(line)
                m = re.match(r"^(\S[^:\n]*):(\d+):(?:\d+:)? warning: (.*)$", line)
                if m:
                    where, at = m.group(1), m.group(2)
                    if os.path.isabs(where):
                        # Inside a system header: name the line of ours it was reached from.
                        ours = [o for c in context for o in re.findall(r"(?:at|from) (\.\./[^\s:]+):(\d+)", c)]
                        if ours:
                            where, at = ours[-1]
                    where = where[3:] if where.startswith("../") else where
                    self.breach(where, at, "build-warning", m.group(3).strip())
                elif re.search(r"\bwarning: ", line):
                    self.breach(os.path.basename(log), n, "build-warning", line.strip())


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    p.add_argument("--skip-format", action="store_true", help="leave the format rule out")
    p.add_argument("--build-log", help="also fail on every warning in this build output")
    p.add_argument("--only-build-log", action="store_true", help="check the build log and nothing else")
    a = p.parse_args(argv)
    c = Checker(os.path.abspath(a.root))
    if not a.only_build_log:
        c.check_sources()
        if not a.skip_format and os.environ.get("IRV_RULES_SKIP_FORMAT", "0") in ("", "0"):
            c.check_format()
    if a.build_log:
        c.check_build_log(a.build_log)
    for b in c.breaches:
        print(b)
    sys.stdout.flush()
    if c.breaches:
        print(f"check-rules: {len(c.breaches)} breach(es) of the rules in docs/architecture.md", file=sys.stderr)
    return 1 if c.breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
