#!/usr/bin/python3
"""The web lookup in a real browser: Debian's Chromium, headless, driven through chromedriver.

Starts lexandor-serve on 127.0.0.1 (a free port) over the starter dictionary, over a fixture
of its own (hostile words, Hungarian and Polish words with capitals) and over one with notes
(definitions, subject fields, a hostile note) imported by lexandor-db, types and clicks as a user
does, with and without JavaScript, and saves a screenshot of the page for the README. Every
process it starts is stopped when it ends, however it ends.

    web_browser.py --serve lexandor-serve --makedict lexandor-makedict --db lexandor-db \
        --starter data.mdb [--screenshot web-lookup.png]
"""

import argparse
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
SCRIPT = "<script>alert(1)</script>"
IMG = '"><img src=x onerror=alert(1)>'
# How long a wait for the page may last, in seconds: each ends as soon as what it waits for
# shows, so only a fault reaches this, never a slow or busy machine.
WAIT = 60
IMG_CELL = '"' + IMG.replace('"', '""') + '"'  # a field that starts with a quote is quoted

FIXTURE = "\n".join([
    "id\tEN\tDE\tFR\tHU\tNL\tPL",
    "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek",
    "2\tvalue added tax\tMehrwertsteuer\ttaxe sur la valeur ajoutée\thozzáadottérték-adó\tbtw\t"
    "podatek od towarów i usług",
    f"3\t{SCRIPT}\t{SCRIPT}\t{SCRIPT}\t{SCRIPT}\t{SCRIPT}\t{SCRIPT}",
    "4\t" + "\t".join([IMG_CELL] * 6),
    "5\tguard service\tWachdienst\tservice de garde\tŐrszolgálat\tbewaking\tSłużba wartownicza",
    "6\tLodz region\tRegion Lodz\trégion de Łódź\tŁódź régió\tregio Łódź\tŁÓDŹ województwo",
    "7\ttortoise\tSchildkröte\ttortue\tteknős\tschildpad\tŻółw",
    "",
])

# Notes as a spreadsheet carries them: the concept's subject field and note, a language's
# definition; the second concept has none.
NOTE_IMG = "<img src=x onerror=alert(1)>"
NOTES_FIXTURE = "\n".join([
    "id\ten\tde\thu\tsubject\tnote\tdefinition (en)\tdefinition (hu)",
    "881\tCourt of Auditors\tRechnungshof\tSzámvevőszék\tEU institutions\t" + NOTE_IMG +
    "\tEU institution that audits the Union's finances & more\taz Unió pénzügyeinek ellenőre",
    "882\tcourt fees\tGerichtskosten\tbírósági illeték\t\t\t\t",
    "",
])


LIBC = ctypes.CDLL("libc.so.6", use_errno=True)


def die_with_parent():
    """Runs in a child before it starts: it gets SIGTERM should this script die first."""
    LIBC.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def adopt_orphans():
    """The browser's helpers that outlive their parents become this script's children."""
    LIBC.prctl(36, 1)  # PR_SET_CHILD_SUBREAPER


def end_descendants():
    """Stops and reaps whatever this script started that is still there."""
    def children():
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    if int(fields[1]) == os.getpid():
                        found.append(int(entry))
                except (OSError, IndexError, ValueError):
                    pass
        return found
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in children():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.time() + 5
        while time.time() < deadline:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    if not children():
                        break
                    time.sleep(0.05)
            except ChildProcessError:
                return


class Server:
    """One lexandor-serve on a free port of 127.0.0.1."""

    def __init__(self, dictionary, *options):
        self.process = subprocess.Popen(
            [ARGS.serve, "--port", "0", *options, dictionary], stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:\d+/", line)
        if not match:
            self.stop()
            raise RuntimeError("lexandor-serve did not start: " + line +
                               self.process.stderr.read())
        self.url = match.group(0)

    def stop(self):
        """Asks the server to stop, as a service manager does (SIGTERM), and waits for it. Its
        exit status: 0 when it closed its connections and the dictionary in order; None when it
        did not stop in time and had to be killed."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
                return None
        return self.process.returncode

    def json(self, path):
        with urllib.request.urlopen(self.url.rstrip("/") + path, timeout=10) as r:
            return json.load(r)


def browser(javascript=True, width=1200, height=860):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="lexandor-chromium-")
    for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--disable-extensions", "--disable-background-networking",
              "--lang=en-GB", f"--window-size={width},{height}", f"--user-data-dir={profile}"]:
        options.add_argument(a)
    if not javascript:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.profile_dir = profile
    return driver


def close(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.profile_dir, ignore_errors=True)


class WebLookupInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="lexandor-web-")
        source = os.path.join(cls.work, "fixture.tsv")
        with open(source, "w", encoding="utf-8") as f:
            f.write(FIXTURE)
        cls.fixture_file = os.path.join(cls.work, "data.mdb")
        subprocess.run([ARGS.makedict, source, cls.fixture_file], check=True,
                       stdout=subprocess.DEVNULL)
        notes_source = os.path.join(cls.work, "notes.tsv")
        with open(notes_source, "w", encoding="utf-8") as f:
            f.write(NOTES_FIXTURE)
        cls.notes_file = os.path.join(cls.work, "notes.mdb")
        subprocess.run([ARGS.db, "import", "--create", cls.notes_file, notes_source], check=True,
                       stdout=subprocess.DEVNULL)
        cls.servers = []
        cls.drivers = []
        try:
            cls.starter = Server(ARGS.starter)
            cls.servers.append(cls.starter)
            cls.fixture = Server(cls.fixture_file)
            cls.servers.append(cls.fixture)
            cls.notes = Server(cls.notes_file)
            cls.servers.append(cls.notes)
            cls.driver = browser()
            cls.drivers.append(cls.driver)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for d in cls.drivers:
            close(d)
        statuses = [s.stop() for s in cls.servers]
        shutil.rmtree(cls.work, ignore_errors=True)
        if any(status != 0 for status in statuses):
            raise AssertionError("lexandor-serve did not stop cleanly on SIGTERM: exit statuses "
                                 f"{statuses} (None: killed after 10 s)")

    # Helpers

    def open(self, server, path="/"):
        self.driver.get(server.url.rstrip("/") + path)
        self.wait_for(lambda d: d.execute_script("return document.readyState") == "complete")
        self.wait_for(lambda d: "js" in d.find_element(By.TAG_NAME, "html").get_attribute("class"))

    def wait_for(self, condition, timeout=None, message=""):
        try:
            return WebDriverWait(self.driver, timeout or WAIT).until(condition)
        except TimeoutException:
            self.fail(message or "timed out waiting")

    def hit_words(self, driver=None):
        """The hits shown, read at one moment (the list may be redrawn meanwhile)."""
        return (driver or self.driver).execute_script(
            "return Array.from(document.querySelectorAll('#hits a.hit'), a => a.textContent)")

    def settled(self):
        return self.driver.find_element(By.ID, "hits").get_attribute("aria-busy") != "true"

    def type_text(self, text):
        box = self.driver.find_element(By.ID, "q")
        box.clear()
        box.send_keys(text)
        return box

    def wait_for_hits(self, predicate, message):
        def ready(_):
            words = self.hit_words()
            return self.settled() and predicate(words) and words
        return self.wait_for(ready, WAIT, message + f": {self.hit_words()!r}")

    def choose(self, name, value):
        self.driver.find_element(By.CSS_SELECTOR, f"label[for='{name}-{value}']").click()

    def total(self):
        return int(self.driver.find_element(By.ID, "total").text)

    # Tests

    def test_typing_tax_shows_the_hits_as_you_type(self):
        self.open(self.starter)
        self.type_text("tax")
        words = self.wait_for_hits(lambda w: all(x.lower().startswith("tax") for x in w),
                                   "hits beginning with tax")
        expected = self.starter.json("/api/search?lang=en&mode=term&q=tax&limit=50")
        self.assertEqual(words, [r["word"] for r in expected["rows"]])
        self.assertEqual(self.total(), expected["total"])
        # The address is the shareable link of what shows.
        self.assertIn("q=tax", self.driver.current_url)
        self.assertIn("lang=en", self.driver.current_url)

    def test_compound_translation_and_picking_a_hit(self):
        self.open(self.starter)
        self.type_text("tax")
        self.wait_for_hits(lambda w: all(x.lower().startswith("tax") for x in w), "Term hits")
        term_total = self.total()
        self.choose("mode", "compound")
        words = self.wait_for_hits(lambda w: any(not x.lower().startswith("tax") for x in w),
                                   "Compound hits")
        self.assertTrue(all("tax" in w.lower() for w in words), words)
        self.assertGreater(self.total(), term_total)
        self.assertIn("mode=compound", self.driver.current_url)

        # Translate into German: the current hit's German words.
        self.choose("to", "de")
        current = self.driver.find_element(By.CSS_SELECTOR, "#hits a.hit.current")
        concept = self.starter.json("/api/concept/" + current.get_attribute("data-concept"))
        self.wait_for(lambda d: [li.text for li in d.find_elements(By.CSS_SELECTOR,
                                                                    "#translations li")]
                      == concept["words"]["de"], WAIT, "German translations")

        # A click on another hit shows its concept in all six languages.
        second = self.driver.find_elements(By.CSS_SELECTOR, "#hits a.hit")[1]
        number = second.get_attribute("data-concept")
        second.click()
        panel = self.wait_for(lambda d: d.find_element(By.ID, "concept-panel").is_displayed()
                              and d.find_element(By.ID, "concept-panel"), WAIT, "concept panel")
        self.assertEqual(panel.find_element(By.ID, "concept-title").text, "Concept " + number)
        shown = [dd.text.split("\n") for dd in panel.find_elements(By.CSS_SELECTOR, "dd")]
        words = self.starter.json("/api/concept/" + number)["words"]
        self.assertEqual(shown, [words[c] for c in ["en", "fr", "de", "hu", "nl", "pl"]])
        self.assertIn("concept=" + number, self.driver.current_url)
        self.assertIn("current", second.get_attribute("class"))

    def test_keyboard_alone(self):
        self.open(self.starter)
        box = self.type_text("trade")
        # "tra" has hits enough too: wait for the search of the whole word (the address says so),
        # so that no later answer draws the list anew under the keys.
        self.wait_for_hits(lambda w: re.search(r"q=trade(&|$)", self.driver.current_url)
                           and len(w) >= 3, "hits for trade")
        self.choose("to", "fr")
        box.click()
        box.send_keys(Keys.ARROW_DOWN)
        active = lambda: self.driver.switch_to.active_element
        links = self.driver.find_elements(By.CSS_SELECTOR, "#hits a.hit")
        self.assertEqual(active(), links[0])
        active().send_keys(Keys.ARROW_DOWN)
        active().send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active(), links[2])
        self.assertIn("current", links[2].get_attribute("class"))
        # The translations follow the current hit.
        number = links[2].get_attribute("data-concept")
        french = self.starter.json("/api/concept/" + number)["words"]["fr"]
        self.wait_for(lambda d: [li.text for li in d.find_elements(By.CSS_SELECTOR,
                                                                    "#translations li")]
                      == french, WAIT, "French translations of the third hit")
        active().send_keys(Keys.ENTER)
        self.wait_for(lambda d: d.find_element(By.ID, "concept-title").text == "Concept " + number,
                      10, "Enter shows the concept")
        # Only the current hit is a tab stop: Tab from the box reaches it, and Shift+Tab the box.
        box.click()
        for _ in range(4):
            if active() == links[2]:
                break
            active().send_keys(Keys.TAB)
        self.assertEqual(active(), links[2])
        active().send_keys(Keys.ESCAPE)
        self.assertEqual(active(), box)

    def test_hungarian_and_polish_letters_in_other_case(self):
        self.open(self.starter)
        self.choose("lang", "hu")
        self.type_text("ADÓ")
        words = self.wait_for_hits(lambda w: all(x.lower().startswith("adó") for x in w),
                                   "Hungarian hits for ADÓ")
        self.assertGreater(len(words), 3)
        self.open(self.fixture)
        self.choose("lang", "pl")
        self.type_text("łódź")
        self.wait_for_hits(lambda w: w == ["ŁÓDŹ województwo"], "Polish hits for łódź")
        self.choose("mode", "compound")
        self.type_text("ŻÓŁ")
        self.wait_for_hits(lambda w: w == ["Żółw"], "Polish compound hits for ŻÓŁ")
        self.choose("lang", "hu")
        self.type_text("őr")
        self.wait_for_hits(lambda w: w == ["Őrszolgálat"], "Hungarian hits for őr")

    def test_hostile_words_show_as_text(self):
        self.open(self.fixture)
        self.choose("mode", "compound")
        self.type_text("<")
        words = self.wait_for_hits(lambda w: len(w) == 2, "both hostile words")
        self.assertEqual(sorted(words), sorted([SCRIPT, IMG]))
        self.choose("to", "pl")
        for link in self.driver.find_elements(By.CSS_SELECTOR, "#hits a.hit"):
            link.click()
            time.sleep(0.3)
        self.assert_nothing_injected()
        # The server-drawn page with the hostile words in every place.
        self.open(self.fixture, "/?lang=en&mode=compound&q=" + urllib.parse.quote(SCRIPT) +
                  "&to=hu&concept=3")
        self.assertEqual(self.driver.find_element(By.ID, "q").get_attribute("value"), SCRIPT)
        self.assertEqual(self.hit_words(), [SCRIPT])
        self.assertIn(SCRIPT, self.driver.find_element(By.ID, "concept").text)
        self.assert_nothing_injected()

    def terms_shown(self):
        """The marked terms and the table's rows of the terms' result, read at one moment."""
        return self.driver.execute_script(
            "const r = document.getElementById('terms-result');"
            "return r.getAttribute('aria-busy') === 'true' ? null : ["
            "  Array.from(r.querySelectorAll('.marked mark'), m => m.textContent),"
            "  Array.from(r.querySelectorAll('tbody tr'),"
            "             tr => Array.from(tr.cells, td => td.textContent))]")

    def test_terms_in_a_text_by_keyboard(self):
        self.open(self.fixture)
        self.choose("to", "de")
        active = lambda: self.driver.switch_to.active_element
        box = self.driver.find_element(By.ID, "terms-text")
        # Tab reaches the box from the search box.
        self.driver.find_element(By.ID, "q").click()
        for _ in range(40):
            if active() == box:
                break
            active().send_keys(Keys.TAB)
        self.assertEqual(active(), box)
        sentence = "We pay Value Added Tax, not " + IMG + " nor " + SCRIPT + "."
        box.send_keys(sentence)
        active().send_keys(Keys.TAB)
        self.assertEqual(active(), self.driver.find_element(By.ID, "terms-lang"))
        Select(active()).select_by_value("en")
        active().send_keys(Keys.TAB)
        self.assertEqual(active(), self.driver.find_element(By.ID, "terms-submit"))
        active().send_keys(Keys.ENTER)
        shown = self.wait_for(lambda d: (self.terms_shown() or [[]])[0] and self.terms_shown(),
                              10, "the terms of the sentence")
        self.assertEqual(shown[0], ["Value Added Tax", IMG, SCRIPT])
        self.assertEqual(shown[1], [["Value Added Tax", "value added tax", "Mehrwertsteuer"],
                                    [IMG, IMG, IMG], [SCRIPT, SCRIPT, SCRIPT]])
        result = self.driver.find_element(By.ID, "terms-result")
        self.assertIn("3 terms in English", result.text)
        self.assertEqual(result.find_element(By.CSS_SELECTOR, ".marked").text, sentence)
        self.assert_nothing_injected()
        # The marks are links to their rows, reached by Tab.
        link = result.find_elements(By.CSS_SELECTOR, ".marked a")[0]
        self.assertEqual(link.get_attribute("href").split("#")[1],
                         result.find_elements(By.CSS_SELECTOR, "tbody tr")[0].get_attribute("id"))
        # Ctrl+Enter in the box finds the terms too; another translation language asks again.
        box.clear()
        box.send_keys("a tax")
        box.send_keys(Keys.CONTROL, Keys.ENTER)
        self.wait_for(lambda d: self.terms_shown() == [["tax"], [["tax", "tax", "Steuer"]]], 10,
                      f"the terms of 'a tax': {self.terms_shown()!r}")
        self.assertEqual(box.get_attribute("value"), "a tax")  # no line break typed
        self.choose("to", "pl")
        self.wait_for(lambda d: self.terms_shown() == [["tax"], [["tax", "tax", "podatek"]]], 10,
                      f"the terms into Polish: {self.terms_shown()!r}")

    def test_terms_in_a_text_without_javascript(self):
        plain = browser(javascript=False)
        self.drivers.append(plain)
        plain.get(self.fixture.url + "?to=hu")
        sentence = "Tax and " + IMG + "\nvalue added tax."
        plain.find_element(By.ID, "terms-text").send_keys(sentence)
        plain.find_element(By.ID, "terms-submit").click()
        WebDriverWait(plain, 10).until(lambda d: d.current_url.endswith("/terms"))
        self.assertEqual([m.text for m in plain.find_elements(By.CSS_SELECTOR, ".marked mark")],
                         ["Tax", IMG, "value added tax"])
        rows = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
                for tr in plain.find_elements(By.CSS_SELECTOR, "tbody tr")]
        self.assertEqual(rows, [["Tax", "tax", "adó"], [IMG, IMG, IMG],
                                ["value added tax", "value added tax", "hozzáadottérték-adó"]])
        self.assertEqual(plain.find_element(By.ID, "text").get_attribute("value"), sentence)
        self.assertEqual(plain.find_elements(By.CSS_SELECTOR, "img[src='x']"), [])
        self.assertEqual(plain.find_elements(By.CSS_SELECTOR, "[onerror]"), [])

    def concept_view(self):
        """The concept view as it reads: its title, the concept's notes, and each language's
        name, words and notes; with every element under it by tag and class."""
        return self.driver.execute_script(
            "const panel = document.getElementById('concept-panel');"
            "const notes = (e) => Array.from(e.querySelectorAll(':scope > p.note'),"
            "                                p => p.textContent);"
            "return {title: document.getElementById('concept-title').textContent,"
            "  notes: notes(document.getElementById('concept-notes')),"
            "  languages: Array.from(panel.querySelectorAll('#concept > dt'), dt => ["
            "    dt.textContent,"
            "    Array.from(dt.nextElementSibling.querySelectorAll('li'), li => li.textContent),"
            "    notes(dt.nextElementSibling)]),"
            "  elements: Array.from(panel.querySelectorAll('*'),"
            "                       e => e.tagName.toLowerCase() + '.' + e.className)}")

    def test_notes_in_the_concept_view(self):
        self.open(self.notes)
        box = self.type_text("court")
        # "cour" has the same hits: wait for the search of the whole word (the address says so
        # from its start on).
        self.wait_for_hits(lambda w: re.search(r"q=court(&|$)", self.driver.current_url)
                           and sorted(w) == ["Court of Auditors", "court fees"], "hits for court")
        # By keyboard: down into the hits, down to the concept with notes, Enter.
        box.send_keys(Keys.ARROW_DOWN)
        active = lambda: self.driver.switch_to.active_element
        if active().text != "Court of Auditors":
            active().send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active().text, "Court of Auditors")
        active().send_keys(Keys.ENTER)
        self.wait_for(lambda d: d.find_element(By.ID, "concept-panel").is_displayed()
                      and self.concept_view()["title"] == "Concept 881", 10, "concept 881")
        view = self.concept_view()
        self.assertEqual(view["notes"], ["subjectField: EU institutions", "note: " + NOTE_IMG])
        self.assertEqual(view["languages"], [
            ["English", ["Court of Auditors"],
             ["definition: EU institution that audits the Union's finances & more"]],
            ["French", [], []], ["German", ["Rechnungshof"], []],
            ["Hungarian", ["Számvevőszék"], ["definition: az Unió pénzügyeinek ellenőre"]],
            ["Dutch", [], []], ["Polish", [], []]])
        # What the script draws is what the server draws for the same address.
        script_drawn = view
        self.assertIn("concept=881", self.driver.current_url)
        self.assert_nothing_injected()
        self.driver.get(self.driver.current_url)
        self.wait_for(lambda d: d.execute_script("return document.readyState") == "complete")
        self.assertEqual(self.concept_view(), script_drawn)
        self.assert_nothing_injected()
        # Another concept, picked by a click, shows none of the first one's notes.
        [a for a in self.driver.find_elements(By.CSS_SELECTOR, "#hits a.hit")
         if a.text == "court fees"][0].click()
        self.wait_for(lambda d: self.concept_view()["title"] == "Concept 882", 10, "concept 882")
        view = self.concept_view()
        self.assertEqual(view["notes"], [])
        self.assertEqual([l[2] for l in view["languages"]], [[]] * 6)
        self.assertEqual(view["languages"][0][1], ["court fees"])
        self.assert_nothing_injected()

    def assert_nothing_injected(self):
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        self.assertEqual(self.driver.execute_script("return document.scripts.length"), 1)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "img[src='x']"), [])
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "[onerror]"), [])

    def test_shared_link_opens_the_same_view(self):
        self.open(self.starter, "/?lang=hu&q=ad%C3%B3&to=de")
        self.assertEqual(self.driver.find_element(By.ID, "q").get_attribute("value"), "adó")
        self.assertTrue(self.driver.find_element(By.ID, "lang-hu").is_selected())
        self.assertTrue(self.driver.find_element(By.ID, "to-de").is_selected())
        expected = self.starter.json("/api/search?lang=hu&q=ad%C3%B3")
        self.assertEqual(self.hit_words(), [r["word"] for r in expected["rows"]])
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, "#translations li"))

    def test_phone_width_has_no_sideways_scrolling(self):
        phone = browser(width=390, height=844)
        self.drivers.append(phone)
        phone.get(self.starter.url + "?lang=en&mode=compound&q=tax&to=pl&concept=169")
        WebDriverWait(phone, WAIT).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#hits a.hit"))
        width = phone.execute_script("return document.documentElement.scrollWidth")
        inner = phone.execute_script("return window.innerWidth")
        self.assertLessEqual(width, inner)
        box = phone.find_element(By.ID, "q").rect
        self.assertGreater(box["width"], 250)

    def test_plain_form_without_javascript(self):
        plain = browser(javascript=False)
        self.drivers.append(plain)
        plain.get(self.starter.url)
        self.assertNotIn("js", plain.find_element(By.TAG_NAME, "html").get_attribute("class"))
        box = plain.find_element(By.ID, "q")
        box.send_keys("tax")
        plain.find_element(By.CSS_SELECTOR, "form button[type=submit]").click()
        WebDriverWait(plain, WAIT).until(lambda d: "q=tax" in d.current_url)
        expected = self.starter.json("/api/search?lang=en&mode=term&q=tax")
        self.assertEqual(self.hit_words(plain), [r["word"] for r in expected["rows"]])
        # Compound and a translation language, sent with the button.
        plain.find_element(By.CSS_SELECTOR, "label[for='mode-compound']").click()
        plain.find_element(By.CSS_SELECTOR, "label[for='to-nl']").click()
        plain.find_element(By.CSS_SELECTOR, "form button[type=submit]").click()
        WebDriverWait(plain, WAIT).until(lambda d: "mode=compound" in d.current_url)
        expected = self.starter.json("/api/search?lang=en&mode=compound&q=tax")
        self.assertEqual(self.hit_words(plain), [r["word"] for r in expected["rows"]])
        first = expected["rows"][0]
        dutch = self.starter.json(f"/api/concept/{first['concept']}")["words"]["nl"]
        self.assertEqual([li.text for li in plain.find_elements(By.CSS_SELECTOR,
                                                                 "#translations li")], dutch)
        # A hit is a link to its concept.
        plain.find_elements(By.CSS_SELECTOR, "#hits a.hit")[2].click()
        WebDriverWait(plain, WAIT).until(lambda d: "concept=" in d.current_url)
        self.assertTrue(plain.find_element(By.ID, "concept-panel").is_displayed())
        self.assertEqual(len(plain.find_elements(By.CSS_SELECTOR, "#concept dt")), 6)

    def test_no_console_errors_and_a_screenshot(self):
        self.driver.set_window_size(1200, 1010)
        self.open(self.starter)
        self.driver.get_log("browser")  # what came before this page
        self.type_text("tax")
        self.wait_for_hits(lambda w: w and w[0].startswith("tax"), "hits for tax")
        self.choose("mode", "compound")
        self.wait_for_hits(lambda w: w and not w[0].startswith("tax"), "Compound hits")
        self.choose("to", "de")
        target = [a for a in self.driver.find_elements(By.CSS_SELECTOR, "#hits a.hit")
                  if a.text == "corporate tax"]
        self.assertTrue(target, self.hit_words())
        target[0].click()
        self.wait_for(lambda d: d.find_element(By.ID, "concept-panel").is_displayed(), WAIT,
                      "concept panel")
        time.sleep(0.3)
        problems = [e for e in self.driver.get_log("browser") if e["level"] in ("SEVERE",
                                                                                 "WARNING")]
        self.assertEqual(problems, [])
        if ARGS.screenshot:
            self.driver.execute_script("window.scrollTo(0, 0)")
            self.driver.save_screenshot(ARGS.screenshot)
        self.driver.set_window_size(1200, 860)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--serve", required=True)
    parser.add_argument("--makedict", required=True)
    parser.add_argument("--db", required=True)
    parser.add_argument("--starter", required=True)
    parser.add_argument("--screenshot")
    ARGS, rest = parser.parse_known_args()
    # A timeout's SIGTERM ends the run through the clean-up like any failure.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    adopt_orphans()
    ok = False
    try:
        program = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False)
        ok = program.result.wasSuccessful()
    finally:
        end_descendants()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
