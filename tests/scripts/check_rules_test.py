#!/usr/bin/env python3
"""The rule script against small trees of its own: each rule fails on a file that breaks it, with
the file, the line and the rule named, and passes the same tree without the breach."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check-rules.py")

SCHEMA = """#pragma once
namespace irv::data {
inline constexpr int kRecordOrder = 0;
namespace baza {
inline constexpr const char* kName = "BAZA";
inline constexpr const char* kAlias = "BAZA";
inline constexpr int kByPozycja = 1;
}  // namespace baza
namespace obroty {
inline constexpr const char* kName = "OBROTY";
inline constexpr const char* kAlias = "OBR";
}  // namespace obroty
}  // namespace irv::data
"""

# What every planted tree holds besides the file under test: the schema and the two files whose
# own definitions the rules allow, formatted as the tree's .clang-format wants.
BASE = {
    "src/data/schema.h": SCHEMA,
    "src/ui/text.h": "inline QString utf8_to_qstring(std::string_view s) {\n"
                     "  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));\n}\n",
    "src/ui/grids.cpp": "QTableView* make_grid(QWidget* p, QAbstractItemModel* m) {\n  auto* v = new QTableView(p);\n"
                        "  v->setSelectionBehavior(QAbstractItemView::SelectRows);\n  v->verticalHeader()->hide();\n"
                        "  return v;\n}\n",
    ".clang-format": "BasedOnStyle: Google\nColumnLimit: 120\n",
}

# Each rule: the file, a breach planted on its line 3, and the same file kept to the rule.
CASES = [
    ("widget-map", "src/register/ui/window.h",
     "#pragma once\nclass Window {\n  std::map<std::string, QPushButton*> buttons_;\n};\n",
     "#pragma once\nclass Window {\n  std::array<QPushButton*, 3> buttons_{};\n};\n"),
    ("widget-map", "src/ui/lookup.cpp",
     "namespace irv {\nvoid f() {\n  QHash<QString, QPointer<QLineEdit>> fields;\n}\n}  // namespace irv\n",
     "namespace irv {\nvoid f() {\n  std::map<std::string, std::string> values;\n}\n}  // namespace irv\n"),
    ("text-helper", "src/lending/ui/fields.cpp",
     "namespace irv {\nnamespace {\nQString qs(const std::string& s) { return QString::fromStdString(s); }\n}\n}\n",
     "namespace irv {\nnamespace {\nQString title() { return utf8_to_qstring(caption()); }\n}\n}\n"),
    ("text-helper", "src/reports/ui/window.cpp",
     "namespace irv {\nnamespace {\nQString amount(Money m) { return utf8_to_qstring(format_amount(m)); }\n}\n}\n",
     "namespace irv {\nvoid Window::show_total(Money m) {\n  total_->setText(amount_qstring(m));\n}\n}\n"),
    ("text-helper", "src/console/ui/line.cpp",
     "namespace irv {\nvoid Line::run() {\n  cli_.start(text_->text().toStdString());\n}\n}\n",
     "namespace irv {\nvoid Line::run() {\n  cli_.start(utf8_of(text_));\n}\n}\n"),
    ("grid-setup", "src/users/ui/list.cpp",
     "namespace irv {\nvoid List::build() {\n  view_ = new QTableView(this);\n}\n}\n",
     "namespace irv {\nvoid List::build() {\n  view_ = make_grid(this, model_);\n}\n}\n"),
    ("grid-setup", "src/lending/ui/list.cpp",
     "namespace irv {\nvoid List::build() {\n  view_->verticalHeader()->hide();\n}\n}\n",
     "namespace irv {\nvoid List::build() {\n  view_->horizontalHeader()->setStretchLastSection(true);\n}\n}\n"),
    ("schema-literal", "src/lending/lending.cpp",
     'namespace irv {\nvoid f(data::TableAccess& ta) {\n  ta.table("OBR");\n}\n}\n',
     "namespace irv {\nvoid f(data::TableAccess& ta) {\n  ta.table(data::obroty::kAlias);\n}\n}\n"),
    ("schema-literal", "src/users/list.cpp",
     'namespace irv {\nbool f(const std::string& d) {\n  return exists(path_join(d, "baza.dbf"));\n}\n}\n',
     "namespace irv {\nbool f(const std::string& d) {\n  return exists(data::table_path(d, data::baza::kName));\n}\n}\n"),
    ("schema-literal", "src/documents/print.cpp",
     "namespace irv {\nvoid f(data::TableAccess& ta) {\n  ta.set_order(1, data::baza::kAlias);\n}\n}\n",
     "namespace irv {\nvoid f(data::TableAccess& ta) {\n  ta.set_order(data::baza::kByPozycja, data::baza::kAlias);\n}\n}\n"),
    ("format", "src/common/tidy.cpp",
     "namespace irv {\n\nint  twice(int x) {return 2*x;}\n\n}  // namespace irv\n",
     "namespace irv {\n\nint twice(int x) { return 2 * x; }\n\n}  // namespace irv\n"),
]


def plant(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text)


def run(root, *args, skip_format=False):
    env = dict(os.environ)
    env.pop("IRV_RULES_SKIP_FORMAT", None)
    if skip_format:
        env["IRV_RULES_SKIP_FORMAT"] = "1"
    r = subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True, text=True, env=env)
    return r.returncode, r.stdout


class CheckRules(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="check-rules-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def tree(self, name, extra):
        root = os.path.join(self.dir, name)
        plant(root, BASE)
        plant(root, extra)
        return root

    def test_the_base_tree_passes(self):
        code, out = run(self.tree("base", {}), skip_format=True)
        self.assertEqual((code, out), (0, ""))

    def test_each_rule_fails_on_its_breach_and_passes_without_it(self):
        for n, (rule, rel, bad, good) in enumerate(CASES):
            with self.subTest(rule=rule, file=rel):
                fmt = rule == "format"
                code, out = run(self.tree(f"bad{n}", {rel: bad}), skip_format=not fmt)
                self.assertEqual(code, 1, out)
                self.assertTrue(out and all(l.startswith(f"{rel}:3: [{rule}] ") for l in out.splitlines()), out)
                code, out = run(self.tree(f"good{n}", {rel: good}), skip_format=not fmt)
                self.assertEqual((code, out), (0, ""))

    def test_the_format_rule_is_left_out_on_request(self):
        rule, rel, bad, _ = next(c for c in CASES if c[0] == "format")
        root = self.tree("skipped", {rel: bad})
        self.assertEqual(run(root)[0], 1)
        self.assertEqual(run(root, skip_format=True), (0, ""))
        self.assertEqual(run(root, "--skip-format")[0], 0)

    def test_comments_and_screen_texts_may_spell_names(self):
        root = self.tree("texts", {"src/reports/ui/window.cpp":
                                   '// Reads "BAZA" by set_order(1, ...) over a std::map<QString, QWidget*>.\n'
                                   'void f() { label->setText(QStringLiteral("BAZA")); }\n'})
        self.assertEqual(run(root, skip_format=True), (0, ""))

    def test_a_line_may_set_a_rule_aside_with_its_reason(self):
        line = 'constexpr const char* kPrefix = "DOK";'
        marked = {"src/valuation/journal.cpp": line + "  // check-rules: allow schema-literal (a file prefix)\n"}
        other = {"src/valuation/journal.cpp": line + "  // check-rules: allow grid-setup (another rule)\n"}
        schema = {"src/data/schema.h": SCHEMA.replace('"OBR"', '"DOK"')}
        self.assertEqual(run(self.tree("marked", {**schema, **marked}), skip_format=True), (0, ""))
        code, out = run(self.tree("other", {**schema, **other}), skip_format=True)
        self.assertEqual(code, 1, out)
        self.assertIn("src/valuation/journal.cpp:1: [schema-literal]", out)

    def test_tests_may_spell_what_they_check(self):
        root = self.tree("tests", {"tests/data/t_test.cpp": 'void f() { ta.set_order(1, "BAZA"); }\n'})
        self.assertEqual(run(root, skip_format=True), (0, ""))

    def test_a_build_with_a_warning_fails(self):
        root = self.tree("build", {})
        log = os.path.join(self.dir, "build.log")
        with open(log, "w", encoding="utf-8") as fh:
            fh.write("[1/2] Building CXX object src/common/x.cpp.o\n"
                     "../src/common/x.cpp:12:7: warning: unused variable 'n' [-Wunused-variable]\n")
        code, out = run(root, "--build-log", log, skip_format=True)
        self.assertEqual(code, 1, out)
        self.assertIn("src/common/x.cpp:12: [build-warning] unused variable 'n' [-Wunused-variable]", out)
        # A warning inside a system header is named by the line of ours it was reached from.
        with open(log, "w", encoding="utf-8") as fh:
            fh.write("[1/2] Building CXX object src/common/format.cpp.o\n"
                     "In file included from /usr/include/c++/12/string:40,\n"
                     "                 from ../src/common/format.h:5,\n"
                     "    inlined from 'std::string irv::f()' at ../src/common/format.cpp:37:50:\n"
                     "/usr/include/c++/12/bits/char_traits.h:431:56: warning: 'memcpy' may overlap [-Wrestrict]\n"
                     "[2/2] Linking CXX executable irv\n")
        code, out = run(root, "--build-log", log, skip_format=True)
        self.assertEqual((code, out), (1, "src/common/format.cpp:37: [build-warning] 'memcpy' may overlap [-Wrestrict]\n"))
        with open(log, "w", encoding="utf-8") as fh:
            fh.write("[1/2] Building CXX object src/common/x.cpp.o\n[2/2] Linking CXX executable irv\n")
        self.assertEqual(run(root, "--build-log", log, skip_format=True), (0, ""))


if __name__ == "__main__":
    unittest.main()
