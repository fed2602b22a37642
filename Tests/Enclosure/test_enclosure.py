"""The program qbx-enclosure as a person runs it on one array: its lines and its exit status."""

import json
import pathlib
import re
import tempfile
import time
from xml.etree import ElementTree

from qbx_support import enclosure
from qbx_support.enclosure import GOOD, Liar, ServerTest, body, changed, login, run
from qbx_support.server import ROOT, SAMPLE_FIRMWARE
from qbx_support.testing import Case, Test, cases, certified, started

COMMANDS = ("tree", "arrays", "health", "watch", "locate", "loop", "upgrade", "relocate", "metrics", "report")


class Documents(Test):
    def test_name_every_option(self):
        help_text = "".join(run(each, "--help").stdout for each in (*COMMANDS, "--help"))
        options = {*re.findall(r"--[a-z-]+", help_text), *COMMANDS}
        for path in ("Docs/qbx-enclosure.1", "Enclosure/completion/qbx-enclosure"):
            text = (ROOT / path).read_text().replace("\\-", "-")
            self.assertEqual([each for each in sorted(options) if each not in text], [], path)


class Tree(ServerTest):
    @cases(
        Case("cage_of_the_dc2_family", "├── ! cage1  ", "DC2 (L), Degraded, at Room 2 rack A1 U8, "
             "number 2 on loop A, 2 on loop B, firmware 5.07  <-- status is Degraded"),
        Case("cage_of_the_dc1_family", "├── cage3  ", "DC1, OK, at Room 2 rack A2 U4 left half, left half, "
             "number 4 on loop A, 4 on loop B  (loop is split (one half of a pair))"),
        Case("cage_of_the_dc3_family", "└── cage6  ", "DC3, OK, at Room 2 rack A3 U7, "
             "number 2 on loop A, 2 on loop B, 28 °C"),
        Case("magazine", "│   │   ├── mag0-0 (0:0)  ", "place 0, loop A well, loop B well, system light Green"),
        Case("card_of_the_dc3_family", "        ├── card6-0 (6.A)  ", "place 0, loop A 4 Gb/s from 0:2:0, "
             "firmware 3.14, master"),
        Case("sensor", "│       ├── ! Exhaust temperature  ", "58 °C, good from 5 to 55, state 3"
             "  <-- 58 °C, above its limit of 55 °C; state 3"),
    )  # fmt: skip
    def test_shows_a(self, element, facts):
        self.serve(changed({}))
        lines = run(self.url).stdout.splitlines()
        self.assertEqual([line for line in lines if line.startswith(element)], [element + facts])


CAGE0, CAGE1 = "cage0 at Room 2 rack A1 U4", "cage1 at Room 2 rack A1 U8"


class Health(ServerTest):
    @cases(
        Case("nothing", {}),
        Case("status", {"cages.0.cimState": "API_STATE_IN_SERVICE"}, f"warning: {CAGE0}: status is In Service"),
        Case("split_loop", {"cages.5.loopSplit": True}, "warning: cage5 at Room 2 rack A3 U4: loop is split"),
        Case("reading_at_its_limits", {"cages.0.lbod.sensors.5.reading": 40, "cages.1.lbod.sensors.5.reading": 5}),
        Case("reading_below_its_limit", {"cages.0.lbod.sensors.6.reading": 4},
             f"critical: {CAGE0}: sensor Exhaust temperature: 4 °C, below its limit of 5 °C"),
        Case("reading_without_limits", {"cages.2.lbod.sensors.6.limit_low": 0, "cages.2.lbod.sensors.6.limit_high": 0}),
        Case("states_of_a_cage", {"cages.0.lbod.fwState.actual": 2, "cages.0.lbod.cpuState.actual": 0},
             f"warning: {CAGE0}: firmware: state 2; processor: state 0"),
        Case("state_in_an_array", {"fcals.10.sbod.loopState.2.actual": 7},
             "warning: cage5 at Room 2 rack A3 U4: card card5-0 (5.A): loop 2: state 7"),
        Case("amber_light", {"magazines.0.lbod.hplLED": "LED_STATE_AMBER_BLINKING",
                             "magazines.1.lbod.hplLED": "LED_STATE_BLUE"},
             f"warning: {CAGE0}: magazine mag0-0 (0:0): hot-plug light: Amber Blinking"),
        Case("locators", {"cages.0.locateON": True, "fcals.1.loopB.locateON": [0, 1]},
             f"note: {CAGE0}: locator is on", f"note: {CAGE0}: card card0-1 (0.B): locator is on"),
        Case("magazine_in_no_cage", {"magazines.0.parentDeviceID": "nowhere"},
             "warning: in no cage: magazine mag0-0 (0:0): is in no cage that the server lists",
             f"note: {CAGE0}: no magazine in place 0"),
        Case("gap_between_magazines", {"magazines.7.position": 6}, f"note: {CAGE1}: no magazine in place 3, 4, 5"),
        Case("cage_without_a_card_on_a_loop", {"fcals.2.loopA.loopPortWWN": [0, 0]},
             f"critical: {CAGE1}: no interface card on loop A"),
        Case("cage_without_sensors", {"cages.2.lbod.sensors": [], "cagesPS.2.sensors": []},
             "warning: cage2 at Room 2 rack A1 U12: no sensor is listed"),
    )  # fmt: skip
    def test_names(self, changes, *lines):
        self.serve(changed(GOOD | changes))
        done = run(self.url, "health")
        verdict, *actual = done.stdout.splitlines()
        self.assertEqual(actual, list(lines))
        status = next((each for each in ("critical", "warning") if lines and lines[0].startswith(each)), "ok")
        bad = sum(not line.startswith("note") for line in lines)
        wanted = f"{status.upper()}: {'1 element in . cages?' if bad else 'all well'}"
        system = "qbx-sim, QBX Simulated Array, serial 1000001"
        self.assertRegex(verdict, rf"^{wanted}, {system} [|] problems={bad};0 cages=7 ")
        self.assertEqual((done.returncode, done.stderr), (("ok", "warning", "critical").index(status), ""))

    def test_one_cage_is_shown_with_its_readings(self):
        self.serve(changed(GOOD))
        output = run(self.url, "--cage", "cage1", "health").stdout
        self.assertIn("'cage1-sensor6 Exhaust temperature'=30;5:55 'cage1-sensor7 Fan 1 sp", output)
        self.assertIn(" cages=1 ", output)

    def test_array_without_cages_is_no_answer(self):
        self.serve(changed({"cages": [], "cagesPS": []}))
        done = run(self.url, "health", "--json")
        self.assertIn(" lists no drive cage: ", json.loads(done.stdout)["arrays"][0]["reason"])
        self.assertEqual(done.returncode, 3)


class Actions(ServerTest):
    """Each acts on elements that no other test uses."""

    def act(self, *words, user="admin"):
        """The exit status and the last line."""
        done = run(login(self.server.url, user), *words)
        return done.returncode, (done.stderr or done.stdout).splitlines()[-1]

    def tree_line(self, name):
        output = run(self.url).stdout
        return next(line for line in output.splitlines() if re.search(rf" {name} ", line))

    def test_locator_of_a_cage_is_switched(self):
        on = self.act("locate", "cage2", "--seconds", "65535")
        self.assertEqual(on, (0, "cage2: locator on for 65535 s"))
        self.assertIn("(locator is on)", self.tree_line("cage2"))
        self.assertEqual(self.act("locate", "cage2", "--seconds", "0"), (0, "cage2: locator off"))
        self.assertNotIn("locator", self.tree_line("cage2"))

    def test_locator_of_a_port_is_on_for_a_minute(self):
        on = self.act("locate", "2.A", "--port", "1")
        self.assertEqual(on, (0, "card2-0 (2.A): locator on for 60 s"))

    def test_magazine_is_taken_off_both_loops_and_put_on_one(self):
        off = self.act("loop", "mag1-1", "off", "--yes")
        self.assertEqual(off, (0, "mag1-1 (1:1): off both loops"))
        self.assertRegex(self.tree_line("mag1-1"), "<-- loop A: [^;]*; loop B: [^;]*$")
        on = self.act("loop", "mag1-1", "on", "--loop", "B")
        self.assertEqual(on, (0, "mag1-1 (1:1): on loop B"))
        self.assertRegex(self.tree_line("mag1-1"), "<-- loop A: [^;]*$")

    def test_firmware_is_loaded(self):
        done = self.act("upgrade", "cage0", str(SAMPLE_FIRMWARE), "--yes")
        self.assertEqual(done, (0, "cage0: firmware was 5.07, is 6.20"))
        again = self.act("upgrade", "cage0", str(SAMPLE_FIRMWARE), "--yes")
        self.assertEqual(again, (0, "cage0: the array has taken the file, and its firmware is 6.20 as before"))

    def test_location_is_changed(self):
        done = self.act("relocate", "cage4", "<&>ä  9")
        self.assertEqual(done, (0, "cage4: location was Room 2 rack A2 U4 right half, is <&>ä  9"))
        self.assertIn(" at <&>ä  9, ", self.tree_line("cage4"))

    @cases(
        Case("card_without_port", 2, "locate 0.A", "card0-0 (0.A) is a card: --port N says which of its ports"),
        Case("magazine_with_port", 2, "locate 0:0 --port 0", "mag0-0 (0:0) is a magazine: it has no --port"),
        Case("port_that_is_not_there", 1, "locate 0.A --port 2", "card0-0 (0.A): the array's library returns code 11;"),
        Case("what_the_array_cannot_do", 2, "locate 5.A --port 0", "this hardware or this version of the array"),
        Case("seconds_out_of_range", 2, "locate cage0 --seconds 65536", "argument --seconds: '65536' is no"),
        Case("unknown_element", 2, "locate cage9", "no cage or magazine or card cage9; the command tree lists them"),
        Case("unanswered_question", 1, "loop mag0-0 off --loop A", "Take mag0-0 (0:0) off loop A? There is no"),
        Case("unanswered_warning", 1, "loop 0:0 off", "off both loops? Its drives are then on no loop that works. "),
        Case("control_character", 2, "relocate cage0 a\1", "error: 'a\\x01': U+0001 cannot be sent"),
        Case("user_without_privilege", 2, "relocate cage3 x",
             "user viewer lacks the privilege qbx_drivecagedc1family.modifyinstance; grant it on", "viewer"),
    )  # fmt: skip
    def test_refuses(self, status, command, message, user="admin"):
        actual, line = self.act(*command.split(), user=user)
        self.assertIn(message, line)
        self.assertEqual(actual, status)


class Errors(ServerTest):
    """Each is one line, without a password in it."""

    places: dict

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        certified(cls.server.folder, "key", "cert")
        key, cert = cls.server.folder / "key", cls.server.folder / "cert"
        tls = cls.enterClassContext(started("--no-auth", "--cert", cert, "--key", key))[1]
        cls.places = {"SECURE": f"127.0.0.1:{tls}", "CERT": str(cert), "KEY": str(key),
                      "CIM": f"127.0.0.1:{cls.server.port}"}  # fmt: skip

    @cases(
        Case("unknown_host", "http://none.invalid", "http://none.invalid: unknown host; check the name"),
        Case("unknown_certificate", "https://SECURE", "https://SECURE: certificate not trusted (self-signed"),
        Case("known_certificate_but_no_module", "https://SECURE --ca CERT", "https://SECURE: the drive cage module"),
        Case("any_certificate_but_no_module", "https://SECURE --no-verify", "https://SECURE: the drive cage module"),
        Case("file_without_certificate", "https://SECURE --ca KEY", "--ca KEY: holds no certificate in PEM form"),
        Case("no_encryption", "https://CIM", "https://CIM: no TLS on this port; try http://"),
        Case("two_urls", "http://a:hidden@CIM http://CIM", "error: there are 2 URLs; give one, or names"),
        Case("password_in_an_argument", "http://CIM b:hidden@CIM", "error: there are a URL and ...@CIM; give"),
        Case("unknown_namespace", "http://admin:admin@CIM --namespace root/none", "http://CIM: no namespace root/none"),
        Case("user_unknown_to_the_array", "http://stranger:stranger@CIM", "http://CIM: the array refuses user"),
        Case("wrong_password", "http://admin:hidden@CIM", "http://CIM: wrong password of admin; give USER:"),
        Case("no_password", "http://admin@CIM", "no password for admin: "),
        Case("url_with_path", "http://admin:hidden@CIM/root/qbx", "http://...@CIM/root/qbx is no server's URL; give"),
    )  # fmt: skip
    def test_names(self, words, message):
        for name, place in self.places.items():
            words, message = words.replace(name, place), message.replace(name, place)
        done = run(*words.split(), "tree")
        self.assertRegex(done.stderr, f"(?m)^qbx-enclosure.*: .*{re.escape(message)}.*\n$")
        self.assertNotIn("hidden", done.stderr)
        self.assertEqual((done.returncode, done.stdout), (2, ""))

    def test_password_is_taken_from_the_environment(self):
        url = self.url.replace(":admin@", "@")
        self.assertEqual(run(url, "arrays", QBX_PASSWORD="admin").returncode, 1)


def forever(start, text):
    """The start of a response, then a text again and again, with pauses when it is short."""
    yield start
    while True:
        yield text
        time.sleep(0.1 if len(text) < 9 else 0)


def returned(content, method=b"EnumerateClasses"):
    """The response to an operation."""
    inner = b'<IMETHODRESPONSE NAME="%b">%b</IMETHODRESPONSE>' % (method, content)
    return body(b"<CIM><MESSAGE><SIMPLERSP>%b</SIMPLERSP></MESSAGE></CIM>" % inner)


def instead(pattern, replacement):
    """The server's own responses, with something in them replaced."""
    return re.compile(pattern, re.DOTALL), replacement


def holding(name, given):
    """The server's own responses, with another value of this property: XML that follows its NAME."""
    return instead(rb'NAME="%b".*?</PROPERTY(\.ARRAY)?>' % name, rb'NAME="%b" %b</PROPERTY\1>' % (name, given))


class Lies(ServerTest):
    """A server that lies or is broken costs one line, and no more than time and memory have limits."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.url = login(cls.enterClassContext(enclosure.lying(cls.server.url)))

    @cases(
        Case("another_protocol", b"SSH-2.0-OpenSSH\r\n\r\n", "does not respond in HTTP; is that a CIM server"),
        Case("nothing", b"", "ended the connection"),
        Case("status", b"HTTP/1.1 500 \33[2J\r\n\r\n", r"responds with HTTP 500 \x1b[2J; is that a CIM server?"),
        Case("web_page", b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", ": responds with text/html; is"),
        Case("slow_body", lambda: forever(body(b""), b" "), "no response in time; is it hung?"),
        Case("endless_body", lambda: forever(body(b""), bytes(1 << 20)), "the response has more than 64 MB"),
        Case("many_elements", lambda: [returned(b"<VALUE/>" * 5_000_000)], "more than 5000000 XML tags and attributes"),
        Case("short_body", body(b"<CIM", b"Content-Length: 9\r\n"), "the response ends 5 bytes too early"),
        Case("cut_off", returned(b"<VALUE>"), "responds, but not in XML (mismatched tag"),
        Case("latin_1", body(b"<?xml version='1.0' encoding='latin-1'?><CIM>\xe4</CIM>"), "not in XML (not"),
        Case("entities", body(b"<!DOCTYPE a [<!ENTITY b 'b'><!ENTITY c '&b;&b;'>]><CIM>&c;</CIM>"), "has a document"),
        Case("another_operation", returned(b"", b"GetClass"), "responds with IMETHODRESPONSE GetClass, not to Enum"),
        Case("another_result", returned(b"<IRETURNVALUE><VALUE/></IRETURNVALUE>"), "has VALUE where CLASS is expected"),
        Case("error_without_number", returned(b'<ERROR CODE="x"/>'), "'x' is no uint32"),
        Case("unknown_error", returned(b'<ERROR CODE="99" DESCRIPTION="&#x202e;&#x9b;a"/>'), r"CIM_ERR_99: \u202e\x9b"),
        Case("no_class", instead(b"<CLASS .*</CLASS>", b""), "GetClass QBX_Magazine: the response has 0 CLASS, 1 is"),
        Case("no_path", instead(b"<INSTANCENAME.*?</INSTANCENAME>", b""), "VALUE.NAMEDINSTANCE without INSTANCENAME"),
        Case("path_twice", instead(b"(<VALUE.NAMEDINSTANCE>.*?</VALUE.NAMEDINSTANCE>)", rb"\1\1"), "a path is there"),
        Case("no_end", instead(b'NAME="PartComponent"', b'NAME="x"'), "QBX_MagazineInDriveCage: a path has no"),
        Case("no_name", holding(b"Tag", b'/><PROPERTY X="">'), "QBX_DriveCage: PROPERTY without NAME in the response"),
        Case("no_tag", instead(b'NAME="Tag"', b'NAME="x"'), "EnumerateInstances QBX_DriveCage: an instance has no Tag"),
        Case("too_large", holding(b"Position", b'TYPE="uint64"><VALUE>4294967296</VALUE>'), "Position is 4294967296,"),
        Case("above_its_type", holding(b"Position", b'TYPE="uint8"><VALUE>256</VALUE>'), "'256' is no uint8"),
        Case("no_boolean", holding(b"LoopSplit", b'TYPE="boolean"><VALUE>2</VALUE>'), "'2' is no boolean"),
        Case("text_for_number", holding(b"CageType", b'TYPE="string"><VALUE>x</VALUE>'), "CageType is x, number is"),
        Case("one_for_several", holding(b"OperationalStatus", b'TYPE="uint16"><VALUE>2</VALUE>'), "is 2, number[] is"),
        Case("null_entry", holding(b"PortsLoopA", b"><VALUE.ARRAY><VALUE.NULL/></VALUE.ARRAY>"), "is [None], text[]"),
        Case("many_entries", holding(b"PortsLoopA", b"><VALUE.ARRAY>%b</VALUE.ARRAY>" % (b"<VALUE/>" * 257)), "Ports"),
        Case("long_text", holding(b"Location", b"><VALUE>%b</VALUE>" % (b"x" * 1025)), "Location is xxxx"),
    )  # fmt: skip
    def test_costs_one_line(self, lie, message):
        Liar.lie = staticmethod(lie) if callable(lie) else lie
        done = run(self.url, "--timeout", "1" if "in time" in message else "600")
        self.assertRegex(done.stderr, rf"^qbx-enclosure: http://127[.0-9:]+: .*{re.escape(message)}.*\n$")
        self.assertEqual((done.returncode, done.stdout), (2, ""))

    @cases(
        Case("nonsense_in_a_value_map", instead(b'(NAME="ValueMap".*?)<VALUE>2<', rb"\1<VALUE>..-<"), "Reserved (2)"),
        Case("words_that_steer", instead(b"<VALUE>(OK|DC1)</VALUE>", b"<VALUE>&#x9b;2J</VALUE>"), r"\x9b2J"),
    )  # fmt: skip
    def test_shows(self, lie, text):
        Liar.lie = lie
        done = run(self.url)
        self.assertIn(text, done.stdout)
        self.assertEqual((done.returncode, done.stderr), (0, ""))

    @cases(
        Case("locate", "locate cage3", holding(b"LocateON", b'TYPE="boolean"><VALUE>FALSE</VALUE>'),
             "cage3: the array has accepted it, but the locator is off"),
        Case("loop", "loop mag3-1 off --yes", holding(b"StateOnLoopB", b'TYPE="uint16"><VALUE>1</VALUE>'),
             "mag3-1 (3:1): the array has accepted off both loops, but it has state 1 on loop B; --well CODES says"),
        Case("relocate", "relocate cage5 y", holding(b"Location", b"><VALUE>x</VALUE>"),
             "cage5: location is x, not the 1 bytes given; 256 are the most"),
    )  # fmt: skip
    def test_reads_back(self, words, lie, message):
        Liar.lie = lie
        done = run(self.url, *words.split())
        self.assertIn(message, done.stderr)
        self.assertEqual((done.returncode, done.stdout), (1, ""))


class OddTexts(ServerTest):
    """Texts with control characters and markup, elements in no cage or listed twice."""

    def setUp(self):
        self.serve(changed(enclosure.ODD))

    def report(self):
        page = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory())) / "page.html"
        page.write_text(run(self.url, "report", "-").stdout, encoding="utf-8")
        return page

    @cases(Case("tree", "tree"), Case("health", "health"), Case("metrics", "metrics", "--once"))
    def test_only_printable_characters_in(self, *words):
        lines = run(self.url, *words).stdout.splitlines()
        self.assertEqual([line for line in lines if not line.isprintable()], [])
        self.assertTrue(lines)

    def test_tree_shows_what_is_odd(self):
        output = run(self.url).stdout
        for text in ("! cage2  DC2 (M), Lost Communication, ", "loop A 100 Mb/s + 2 Gb/s from ",
                     "├── magazines\n", "├── interface cards\n", "└── sensors\n",
                     "24 °C, no limits", "└── in no cage that is listed", "O'Neill, left half"):
            self.assertIn(text, output)

    def test_report_names_problems_first(self):
        text = self.report().read_text(encoding="utf-8")
        order = [text.index(f"<h2>{each}</h2>") for each in ("Needs attention", "Notes", "Drive cages")]
        self.assertEqual(order, sorted(order))
        rows = re.findall(r'<tr[^>]*><td>(\w+)</td><td class="state">[✓!] ', text)
        self.assertEqual((len(rows), rows.count("magazine")), (7 + 25 + 14 + 28, 25))

    def test_report_draws_parts_at_their_places(self):
        text = self.report().read_text(encoding="utf-8")
        drawings = re.findall(r'(?s)<div class="wide">(<svg viewBox.*?\n</svg>)</div>', text)
        cages = [ElementTree.fromstring(each) for each in drawings]
        self.assertEqual(len(cages), 7)
        self.assertEqual(cages[0].get("aria-label"), "cage0 (Left <DC1> & \"friends'\")")
        parts = cages[0].findall("svg")
        places = [(each.get("x"), each.get("class"), each.findtext("text")) for each in parts[:4]]
        self.assertEqual(places, [("14", "good", "✓ <0> & 'x'"), ("130", "bad", "! 0:1"),
                                  ("362", "good", "✓ 0:3"), ("14", "good", "✓ 0.A")])  # fmt: skip
        lights = [each.get("class") for each in parts[1].findall("g")]
        self.assertEqual(lights, ["lamp G", "lamp A blinks", "lamp L blinks"])

    def test_report_fits_the_window_of_a_browser(self):
        page = self.report()
        boxes = page.read_text().count("<svg ") - 7  # without the drawings of the cages
        seen = enclosure.browsed(page, pathlib.Path(__file__).with_name("seen.js"))
        self.assertEqual(seen, [True, [], True, boxes])


if __name__ == "__main__":
    enclosure.main()
