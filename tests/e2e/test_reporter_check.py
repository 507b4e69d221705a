"""The reporter check on a small tree of its own (reporters/): a name that a function gives its line must be its own,
that of the method from which every way into the function comes, or listed with the reason."""

import os
import re
import subprocess

import pytest

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reporters")


@pytest.fixture(scope="module")
def check():
    run = subprocess.run([os.path.join(CHECKOUT, "scripts", "check-log-reporters"), "--jobs", "2"],
                         env=dict(os.environ, REPORTERS_ROOT=CASES), capture_output=True, text=True, timeout=240)
    return run


@pytest.mark.parametrize("function, fault", [
    ("DecodeLength", None),  # a helper called only from the method it names
    ("CheckHeader", "not reached only from that method (Tag::Encode calls CheckHeader"),  # and from another
    ("Tag::Decode", None),  # a lambda inside the method that it names
    ("Stray", "not reached only from that method (Other::Run calls Stray"),  # of a class its file does not hold
    ("CheckRoom", None),  # listed with its reason
    ("Flush", None),  # the operation Tag::Flush, written as a function of no class
])
def test_a_name_given_belongs_to_the_function_that_gives_it(check, function, fault):
    said = [line for line in check.stderr.splitlines() if re.search(rf": {re.escape(function)} gives its line", line)]
    if fault is None:
        assert not said
    else:
        assert len(said) == 1 and fault in said[0]


def test_a_listed_pair_that_the_call_graph_shows_needs_no_entry(check):
    assert '"Tag::Decode given in ReadClass" needs no entry' in check.stderr
    assert check.returncode == 1
    assert "6 faults" in check.stdout


def test_a_text_that_begins_with_a_hash_is_a_row_of_the_table(check):
    assert '"#7: cannot encode" reports under Tag::Encode, where it is a line of Tag::Decode' in check.stderr


def test_a_line_built_whole_from_the_words_of_its_callers_is_a_row_of_its_methods(check):
    assert ('"Failed to build the outgoing Abort" (built from "Failed to build %s") reports under Frame::Answer, '
            'where it is a line of Frame::Send') in check.stderr
    assert '"Failed to build the closing frame", a line that the sources build whole' in check.stderr
    assert "Failed to build the outgoing Segment-ACK" not in check.stderr
