"""The manual that the messages cite."""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]

# `the manual, "Security"`, `docs/manual.md "Security"`, `the manual (manual.pdf, ...), section 9 "Security", "X"`.
CITATION = re.compile(r'manual(?:\.md| \(manual\.pdf[^)]*\))?,?\s+(?:section (\d+) )?("[^"]+"(?:, "[^"]+")*)')


def sections():
    """Each heading of the manual, by its name and, for a numbered one, by its number too."""
    found = {}
    for line in (ROOT / "docs/manual.md").read_text().splitlines():
        if heading := re.fullmatch(r"#{2,3} (?:(\d+)\. )?(.+)", line):
            found[heading[2]] = heading[1]
    return found


def source_text(path):
    """The file with C++'s adjacent string literals joined and their quotes unescaped."""
    return re.sub(r'"\s*"', "", path.read_text()).replace('\\"', '"')


def test_every_section_that_a_message_cites_exists():
    headings = sections()
    files = [path for folder in ("src", "web") for path in (ROOT / folder).rglob("*") if path.suffix in {".cpp", ".js"}]
    # A number belongs to the first name; those after it are its subsections.
    cited = [
        (path.relative_to(ROOT), number if index == 0 else "", name)
        for path in files
        for number, names in CITATION.findall(source_text(path))
        for index, name in enumerate(re.findall(r'"([^"]+)"', names))
    ]
    assert len({name for _, _, name in cited}) >= 9
    for path, number, name in cited:
        assert name in headings, f"{path} cites a section that the manual lacks: {name!r}"
        assert number in {"", headings[name]}, f"{path} gives {name!r} the number {number}, not {headings[name]}"
