"""The page's frame in a browser: areas, keyboard, dialogs and the connection log."""

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from hub_process import wait_until

AREAS = ["status", "devices", "certificate", "inspect", "endpoints", "about"]


@pytest.fixture
def hub(start_hub):
    return start_hub()


def append_entries(page, count):
    entries = [{"time": "T", "severity": "odd", "message": f"<b>{n}", "hint": "why"} for n in range(count)]
    page.run("HubShell.logAppend(arguments[0])", entries)


def test_paths_and_fragments_lead_to_their_areas(page, hub):
    cases = [
        ("/", "status"),
        ("/setup", "certificate"),
        ("/about/", "about"),
        ("/#test", "devices"),
        ("/#nowhere", "devices"),
        ("/#%", "devices"),
        ("/#constructor", "devices"),
        ("/setup#nowhere", "certificate"),
        ("/feedback", "about"),
    ]
    for path, area in cases:
        page.open(hub, path)
        wait_until(lambda: page.is_shown(f"[data-area={area}]"))
        assert page.count("[data-area]:not([hidden])") == page.count(f"[data-dest={area}][aria-current]") == 1, path

    page.open(hub, "/#import")
    wait_until(lambda: page.run("return document.activeElement.dataset.step") == "import")
    assert page.driver.title == "Hub certificate · Vornholt BACnet SC Hub"
    assert page.run("return document.getElementById('hub-main').scrollTop") > 0


def test_every_area_fits_a_phone_and_has_its_fonts(page, hub_identity, hub):
    page.resize(340, 700)
    page.open(hub)
    page.click("#log-toggle")
    for area in AREAS:
        page.click(f"[data-dest={area}]")
        wait_until(lambda: page.is_shown(f"[data-area={area}]"))
        assert page.focused == "hub-main" or area == "status"
        for box in [page.find("html"), page.find("#hub-main")]:
            assert box.get_property("scrollWidth") <= box.get_property("clientWidth"), area
    fonts = page.run("return Promise.all([...document.fonts].map((font) => font.load().then(() => font.status)))")
    assert fonts == ["loaded"] * 3
    assert page.count("[style], style, script:not([src])") == 0
    assert "${" not in page.driver.page_source


def test_shortcuts_work_except_in_a_field_or_a_dialog(page, hub):
    page.open(hub)
    page.press("2", holding=Keys.ALT)
    page.wait_for("#area-h1", "Add a device")
    assert page.text("#area-state") == "None connected"

    page.run("document.getElementById('help').focus()")
    page.press("?")
    for key, holding in [(Keys.TAB, None), (Keys.TAB, Keys.SHIFT), ("1", Keys.ALT)]:
        page.press(key, holding)
        assert page.focused == "shortcuts-close"
    page.press(Keys.ESCAPE)
    assert (page.is_shown("#shortcutsdlg"), page.focused, page.text("#area-h1")) == (False, "help", "Add a device")

    page.press("4", holding=Keys.ALT)
    page.click("[aria-controls=ipastebox]")
    page.find("#ipaste").send_keys("?")
    assert not page.is_shown("#shortcutsdlg") and not page.is_shown("#area-state")
    page.run("window.open = (url) => (window.opened = url)")
    page.press(Keys.F1)
    assert page.run("return opened") == "/manual.pdf"


def test_the_log_keeps_the_newest_entries_and_follows_them_unless_paused(page, hub):
    page.open(hub, "/#devices")
    append_entries(page, 250)
    assert page.text("#log-counts") == "200 shown · keeps 200 · oldest dropped"

    page.click("[data-open-log]")
    page.click("#log-copy")
    wait_until(lambda: "dropped" in page.clipboard)
    lines = page.clipboard.split("\n")
    assert lines[:2] == ["50 earlier entries dropped — the log keeps the most recent 200.", "T  Info  <b>50 — why"]

    append_entries(page, 3)
    assert not page.is_shown("#log-jump") and "paused" not in page.text("#log-counts")
    page.click("#log-pause")
    append_entries(page, 3)
    assert page.text("#log-jump").startswith("3 new") and page.text("#log-counts").endswith("paused")
    page.wait_for("#livedot", "Paused")  # A log that holds back its entries is not live.
    page.click("#log-jump")
    assert page.focused == "log-scroll" and "paused" not in page.text("#log-counts")
    page.wait_for("#livedot", "Live")


def test_the_log_is_resized_in_steps(page, hub):
    page.open(hub)
    page.click("#log-toggle")
    ActionChains(page.driver).drag_and_drop_by_offset(page.find("#log-resize"), 0, -11).perform()
    assert page.find("#log").size["height"] == 240
    for key, height in [(Keys.PAGE_DOWN, 160), (Keys.PAGE_DOWN, 120), (Keys.END, 600), (Keys.UP, 600), (Keys.DOWN, 580)]:
        page.find("#log-resize").send_keys(key)
        assert page.find("#log").size["height"] == height
