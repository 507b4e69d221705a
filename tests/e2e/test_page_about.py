"""The About area in a browser: versions, updates, documents, the support report and feedback."""

import re

import pytest
from selenium.webdriver.common.keys import Keys

from hub_process import wait_until


@pytest.fixture
def service_requests(page, start_hub, start_service):
    """Opens the About area of a hub whose service knows a newer version and takes feedback."""
    base, requests = start_service('{"version":"99.0"}')
    hub = start_hub(config=f"feedback-signing-key = {'0123456789abcdef' * 4}\n", env={"VORNHOLT_UPDATE_BASE_URL": base})
    page.open(hub, "/about")
    return requests


def test_a_hub_without_a_service_still_has_its_versions_documents_and_report(page, start_hub):
    page.open(start_hub(), "/about")
    page.wait_for("#updatetext", "Update checks are turned off.")
    page.wait_for("#unavailable", "Feedback can't be sent")
    assert not page.is_shown("#updateactions") and not page.is_shown("#feedbackrow")

    page.click("#copyversion")
    page.wait_for("#copied", "Version details copied.")
    lines = page.clipboard.split("\n")
    assert lines[0] == f"Product: Vornholt BACnet SC Hub {page.text('#headversion')}"
    assert lines[6:] == ["Update check: Update checks are turned off."]
    # This platform, and the kernel named as a kernel, not as the build.
    build, system = page.text("[data-row=build] .vq-kv__value"), page.text("[data-row=os] .vq-kv__value")
    assert re.fullmatch(r"\w+ \(linux/\w+\)", build) and " build " not in system and ", Linux kernel " in system

    page.click("[data-doc=licences]")
    page.wait_for("#doc-text", "SIL OPEN FONT LICENSE")
    page.click("#doc-close")
    page.answer("/api/about/document", {}, status=404)
    page.click("[data-doc=terms]")
    page.wait_for("#doc-error", "(HTTP 404). It is also installed with the hub; or ask support@")
    page.press(Keys.ESCAPE)

    page.click("#mkreport")
    page.click("#cpreport")
    wait_until(lambda: page.clipboard.startswith("BACnet/SC hub diagnostic report"))


def test_the_update_check_is_asked_for_and_shown(page, service_requests):
    page.wait_for("#updatetext", "Version 99.0 is available.")
    assert page.text("#updatelink") == "Download 99.0"
    page.click("#checknow")
    wait_until(lambda: len(service_requests) == 2)
    page.click("#checknow")
    page.wait_for("#checkhint", " s. At most one check every 30 seconds.")

    cases = [
        ({"state": "available", "url": "javascript:alert(1)"}, "Version 2.0 is available.", "Check for updates", ""),
        ({"state": "available", "url": "https://a.example/", "checking": True}, "Checking for updates…", "Checking…", ""),
        ({"state": "up-to-date"}, "You're running the latest version, 1.0.", "Check for updates", ""),
        ({"state": "failed", "reached": True}, "The update check didn't work.", "Retry", "why"),
        ({"state": "failed"}, "Couldn't reach the update service.", "Retry", ""),
    ]
    for update, outcome, button, reason in cases:
        page.answer("/api/about", {"update": {"current": "1.0", "latest": "2.0", "error": "why"} | update})
        page.wait_for("#updatetext", outcome)
        assert [page.text(name) for name in ["#checknow", "#updatereason", "#updatelink"]] == [button, reason, ""]


def test_feedback_is_checked_and_sent_without_a_withdrawn_address(page, service_requests):
    page.click("#openfeedback")
    page.click("#fb-send")
    page.wait_for("#fb-error", "Choose a rating or write a comment first.")
    page.click("[data-rating=up]")
    page.find("#fb-comments").send_keys(" Fine. ")
    page.find("#fb-reply").click()
    page.find("#fb-email").send_keys("someone@nowhere", Keys.ENTER)
    assert (page.text("#fb-email-msg"), page.focused) == ("That does not look like an email address.", "fb-email")

    page.find("#fb-reply").click()
    page.click("#fb-send")
    page.wait_for("#fb-sent", "Vornholt has your message.")
    assert page.focused == "fb-close" and not page.is_shown("#fb-sent-reply")
    body = service_requests[-1].body.decode()
    assert "Fine." in body and "someone" not in body

    page.click("#fb-close")
    page.click("#openfeedback")
    assert page.text("#fb-count") == "0" and page.count("[data-rating][aria-pressed=true]") == 0


def test_feedback_that_is_refused_or_never_answered_keeps_what_was_typed(page, service_requests):
    page.click("#openfeedback")
    page.find("#fb-comments").send_keys("Slow.")
    page.answer("/api/feedback", {"error": "too many", "fix": "Wait."}, status=429)
    page.click("#fb-send")
    page.wait_for("#fb-error", "Too many. Wait.")

    page.answer("/api/feedback", {"id": 1}, status=202)
    page.answer("/api/feedback/status", {"state": "sending"})
    page.click("#fb-send")
    page.press(Keys.ESCAPE)
    page.wait_for("#fb-error", "The feedback service hasn't answered.")
    assert page.times_asked("/api/feedback/status") == 41
    assert page.find("#fb-comments").get_property("value") == "Slow."
