"""Drives the hub's web page in headless Chromium."""

import json
import os
import shutil

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from hub_process import TIMEOUT, wait_until

# Runs before the page's own scripts. Their timers run ten times as fast; `canned` replaces the hub's answer for a
# path with {status, json}; `asked` counts the requests for each path.
TEST_HOOKS = """
for (const name of ["setTimeout", "setInterval"]) {
  const original = window[name];
  window[name] = (callback, delay = 0, ...rest) => original(callback, delay / 10, ...rest);
}
window.canned = {};
window.asked = {};
const fetchFromHub = window.fetch;
window.fetch = async (url, options) => {
  const path = url.split("?")[0];
  asked[path] = (asked[path] ?? 0) + 1;
  return canned[path] ? Response.json(canned[path].json, { status: canned[path].status }) : fetchFromHub(url, options);
};
"""


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for switch in [
        "headless",
        "disable-gpu",
        "disable-quic",
        "disable-dev-shm-usage",
        "no-first-run",
        "disable-background-networking",
        "disable-component-update",
        "disable-sync",
    ]:
        options.add_argument("--" + switch)
    # Root goes without the sandbox, as does a user whom a chroot or a container denies it (scripts/test finds out).
    if os.geteuid() == 0 or os.environ.get("HUB_BROWSER_SANDBOX") == "off":
        options.add_argument("--no-sandbox")
    # The usual first page waits for the internet.
    open_listed_pages = 4
    first_page = {"session.restore_on_startup": open_listed_pages, "session.startup_urls": ["about:blank"]}
    options.add_experimental_option("prefs", first_page)
    options.set_capability("goog:loggingPrefs", {"browser": "SEVERE"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_page_load_timeout(TIMEOUT)
    clipboard = ["clipboardReadWrite", "clipboardSanitizedWrite"]
    driver.execute_cdp_cmd("Browser.grantPermissions", {"permissions": clipboard})
    return driver


class Page:
    """The browser's tab, which saves downloads in `downloads`. Elements are named by CSS selectors."""

    def __init__(self, driver, downloads):
        self.driver = driver
        self.downloads = downloads
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
        self.resize(1280, 900)

    def close(self):
        """Gives the errors on the console, less those of requests that were refused or failed."""
        errors = [entry["message"] for entry in self.driver.get_log("browser") if entry["source"] != "network"]
        self.driver.get("about:blank")
        return errors

    def resize(self, width, height):
        metrics = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)

    def open(self, hub, path="/", first=""):
        """Loads a page of the hub, running the script `first` before the page's own. A path that differs from the
        open page's only in its fragment moves within that page, as a link does, and loads nothing."""
        self._loading(first, lambda: self.driver.get(f"http://127.0.0.1:{hub.http_port}{path}"))

    def reload(self, first=""):
        """Loads the open page anew, as the browser's reload does."""
        self._loading(first, self.driver.refresh)

    def _loading(self, first, load):
        added = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TEST_HOOKS + first})
        load()
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", added)

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def find(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def count(self, selector):
        return len(self.driver.find_elements(By.CSS_SELECTOR, selector))

    def is_shown(self, selector):
        return self.run("return document.querySelector(arguments[0])?.checkVisibility() ?? false", selector)

    def text(self, selector):
        """Empty for an element that is missing or not shown."""
        script = "const node = document.querySelector(arguments[0]); return node?.checkVisibility() ? node.innerText : ''"
        return self.run(script, selector)

    def wait_for(self, selector, words):
        try:
            wait_until(lambda: words in self.text(selector))
        except AssertionError:
            raise AssertionError(f"no {words!r} in {selector}: {self.text(selector)!r}") from None

    def click(self, selector):
        wait_until(lambda: self.is_shown(selector) and self.find(selector).is_enabled())
        self.run("arguments[0].scrollIntoView({block: 'nearest'})", self.find(selector))
        self.find(selector).click()

    def press(self, key, holding=None):
        keys = ActionChains(self.driver)
        (keys.key_down(holding).send_keys(key).key_up(holding) if holding else keys.send_keys(key)).perform()

    def choose_file(self, selector, name, content):
        path = self.downloads.with_name(name)
        path.write_bytes(content)
        self.find(selector).send_keys(str(path))

    def downloaded(self, name):
        path = self.downloads / name
        return wait_until(lambda: path.exists() and path.read_bytes())

    @property
    def focused(self):
        return self.run("return document.activeElement.id")

    @property
    def clipboard(self):
        return self.run("return navigator.clipboard.readText()")

    def answer(self, path, body, status=200):
        """From now on the page gets this answer for `path`, in place of the hub's."""
        self.run("canned[arguments[0]] = JSON.parse(arguments[1])", path, json.dumps({"status": status, "json": body}))

    def wait_for_poll(self, path):
        """Waits until the page has asked for `path` and drawn the answer, which is when it asks again."""
        before = self.times_asked(path)
        wait_until(lambda: self.times_asked(path) >= before + 2)

    def times_asked(self, path):
        return self.run("return asked[arguments[0]] ?? 0", path)
