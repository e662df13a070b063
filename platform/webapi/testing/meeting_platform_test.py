#!/usr/bin/env python3
"""Tests of the fake web-API server's meeting platform (--meeting-platform).

The server runs as the tests run it (its own process on a free loopback
port); a small control server in this process stands in for the fake RTC
server's control channel and records what the platform makes the room do.
The bodies are checked against the keys the REST service's parsers read
(components/mtrest/src: each reader function's keys, taken from its source),
so that a parser key the fake leaves out shows here.
"""

import http.server
import json
import os
import re
import socketserver
import subprocess
import sys
import threading
import unittest
import urllib.error
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SERVER = os.path.join(HERE, "fake_webapi_server.py")
PARSERS = os.path.join(ROOT, "components", "mtrest", "src")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
WAIT_S = 20


def parser_keys(source, function):
    """The JSON keys one reader function of the REST service reads."""
    with open(os.path.join(PARSERS, source), encoding="utf-8") as f:
        text = f.read()
    at = re.search(r"\n(?:template <[^>]*>\n)?void " + re.escape(function) + r"\(", text)
    if at is None:
        raise AssertionError(f"no reader {function} in {source}")
    end = text.find("\n}\n", at.end())
    return set(re.findall(r'\w\["([A-Za-z_0-9]+)"\]', text[at.end():end]))


def route_keys(file, name):
    """The keys of a route's JSON body (routes/<file>.json)."""
    with open(os.path.join(HERE, "routes", file + ".json"), encoding="utf-8") as f:
        route = next(r for r in json.load(f) if r.get("name") == name)
    return set(json.loads(route["body"]))


class RtcControlStandIn(socketserver.ThreadingTCPServer):
    """The RTC fake's control channel: answers {"ok": true} to every line and
    keeps the commands."""
    allow_reuse_address = True
    daemon_threads = True

    def __init__(self):
        self.commands = []
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        super().__init__(("127.0.0.1", 0), RtcControlLine)

    def room_commands(self):
        return [c for c in self.commands if c.get("cmd") != "refuse"]

    def wait_commands(self, count):
        """The commands to the room (the refused numbers left out) once
        there are count of them (bounded)."""
        with self.changed:
            self.changed.wait_for(lambda: len(self.room_commands()) >= count, WAIT_S)
            return self.room_commands()

    def taken(self):
        with self.lock:
            return self.room_commands()


class RtcControlLine(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            command = json.loads(line)
            with self.server.changed:
                self.server.commands.append(command)
                self.server.changed.notify_all()
            self.wfile.write(b'{"ok": true, "text": ""}\n')
            self.wfile.flush()


class MeetingPlatformServer(unittest.TestCase):
    """The server in its own process, the RTC control's stand-in, the calls."""

    @classmethod
    def setUpClass(cls):
        cls.rtc = RtcControlStandIn()
        threading.Thread(target=cls.rtc.serve_forever, daemon=True).start()
        cls.proc = subprocess.Popen([PYTHON, SERVER, "--meeting-platform", "--rtc-control",
                                     str(cls.rtc.server_address[1])],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = cls.proc.stdout.readline()
        match = re.search(r"port=(\d+)", line)
        if match is None:
            cls.proc.kill()
            raise RuntimeError(f"no ready line: {line!r}")
        cls.base = f"http://127.0.0.1:{match.group(1)}"

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(WAIT_S)
        cls.proc.stdout.close()
        cls.rtc.shutdown()
        cls.rtc.server_close()

    def setUp(self):
        self.control("reset", {})
        self.control("config", {"rtc_control": self.rtc.server_address[1]})
        self.control("clock", {"now": "2027-01-04T09:00:00+00:00"})
        with self.rtc.lock:
            self.rtc.commands.clear()

    # -- requests as the REST service sends them --------------------------------------

    def call(self, method, path, fields=None, params=None):
        fields = dict(fields or {})
        if params is not None:
            fields["params"] = json.dumps(params)
        fields["account_token"] = "Tk-test"
        encoded = urllib.parse.urlencode(fields)
        url = self.base + path
        data = None
        if method in ("POST", "PUT"):
            data = encoded.encode()
        else:
            url += "?" + encoded
        request = urllib.request.Request(url, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/x-www-form-urlencoded")
        try:
            with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
                status, text, kind = answer.status, answer.read().decode(), answer.headers.get("Content-Type", "")
        except urllib.error.HTTPError as e:
            status, text, kind = e.code, e.read().decode(), e.headers.get("Content-Type", "")
        if kind.startswith("application/json"):
            return status, json.loads(text)
        return status, text

    def ok(self, method, path, fields=None, params=None):
        status, body = self.call(method, path, fields, params)
        self.assertEqual(status, 200, body)
        self.assertIsInstance(body, dict, body)
        self.assertTrue(body.get("success"), body)
        return body

    def control(self, what, data=None):
        url = f"{self.base}/__fake/platform/{what}"
        request = urllib.request.Request(url, data=None if data is None else json.dumps(data).encode(),
                                         method="GET" if data is None else "POST")
        with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
            return json.loads(answer.read().decode())

    def assertKeys(self, record, keys, what, allowed_missing=()):
        missing = sorted(set(keys) - set(record) - set(allowed_missing))
        self.assertEqual(missing, [], f"{what}: keys the parser reads and the fake leaves out")



class MeetingPlatformFakeTest(MeetingPlatformServer):
    # -- the tests -----------------------------------------------------------------------

    def test_instant_conference_calls_its_creator_in_and_takes_its_name(self):
        self.assertEqual(self.ok("GET", "/api/v1/mc/valid_conf_name", {"conf_name": "Stand-up"})["result"], 1)
        created = self.ok("POST", "/api/v1/mc/confs", params={"name": "Stand-up", "duration": 60,
                                                              "vconfcreatetype": "emCreateVirtualConf"})
        # Twelve digits: what a client's number field takes.
        self.assertRegex(created["conf_id"], r"^\d{12}$")
        self.assertTrue(created["meeting_id"])
        commands = self.rtc.wait_commands(1)
        self.assertEqual(commands[0], {"cmd": "call", "conference": created["conf_id"], "name": "Stand-up"})
        self.assertEqual(self.control("state")["conf_log"], [{"conf_id": created["conf_id"],
                                                              "meeting_id": created["meeting_id"],
                                                              "name": "Stand-up", "from_booking": False}])
        # The name is taken now; another one is free.
        self.assertEqual(self.ok("GET", "/api/v1/mc/valid_conf_name", {"conf_name": "Stand-up"})["result"], 0)
        self.assertEqual(self.ok("GET", "/api/v1/mc/valid_conf_name", {"conf_name": "Retro"})["result"], 1)
        listed = self.ok("GET", "/api/v1/mc/confs", {"start": 0, "count": 10, "own_conf": 1})
        self.assertEqual(listed["total"], 1)
        self.assertKeys(listed["confs"][0], parser_keys("rest_meeting_conf.cpp", "MeetingConfReadInstantElement"),
                        "ongoing conference element")
        detail = self.ok("GET", "/api/v1/mc/confs/" + created["conf_id"])
        self.assertKeys(detail, parser_keys("rest_meeting_instant.cpp", "InstantReadDetail"),
                        "ongoing conference detail")
        self.assertEqual(detail["name"], "Stand-up")
        # The end: gone from the list, its number refused by the room.
        self.ok("DELETE", "/api/v1/mc/confs/" + created["conf_id"])
        self.assertEqual(self.ok("GET", "/api/v1/mc/confs")["total"], 0)
        status, body = self.call("GET", "/api/v1/mc/confs/" + created["conf_id"])
        self.assertEqual((status, body["success"], body["error_code"]), (200, False, 20404))
        self.assertIn(created["conf_id"], self.control("state")["refused"])
        # The room hears of the refusal on its own line, after the answer.
        refuse = {"cmd": "refuse", "number": created["conf_id"], "on": True}
        with self.rtc.changed:
            self.assertTrue(self.rtc.changed.wait_for(lambda: refuse in self.rtc.commands, WAIT_S), self.rtc.commands)

    def test_a_call_in_delay_comes_after_the_answer(self):
        self.control("config", {"call_in_delay_ms": 800})
        created = self.ok("POST", "/api/v1/mc/confs", params={"name": "Later", "duration": 30})
        # The answer is out before the room hears the call.
        self.assertEqual(self.rtc.taken(), [])
        self.assertEqual(self.rtc.wait_commands(1), [{"cmd": "call", "conference": created["conf_id"], "name": "Later"}])

    def test_booking_through_the_deadline_the_windows_the_start_and_the_deletion(self):
        status, deadline = self.call("GET", "/meetingapi/meeting/getDeadLine")
        self.assertEqual(status, 200)
        self.assertEqual(deadline, "<result><deadLine>2027-02-03</deadLine></result>")
        self.control("config", {"deadline": "2027-01-20"})
        # Past the deadline's day: refused; on it: booked.
        status, body = self.call("POST", "/api/v1/mc/booked_confs",
                                 params={"name": "Late", "startTime": "2027-01-21T09:00:00+00:00", "duration": 60})
        self.assertEqual((body["success"], body["error_code"]), (False, 20405))
        booked = self.ok("POST", "/api/v1/mc/booked_confs",
                         params={"name": "Weekly", "startTime": "2027-01-20T09:00:00+00:00", "duration": 90,
                                 "password": "b-pass-7", "inviteMembers": [{"name": "Bob", "account": "bob"}]})
        number, meeting_id = booked["conf_id"], booked["meeting_id"]
        self.assertEqual(self.rtc.taken(), [])  # a booking calls nobody
        # Listed in its window, not outside it.
        window = {"starTime": "2027-01-04T00:00:00+00:00", "endTime": "2027-02-03T00:00:00+00:00", "start": 0,
                  "count": 20, "order": 0}
        listed = self.ok("GET", "/api/v1/mc/booked_confs", params=window)
        self.assertEqual([b["conf_id"] for b in listed["booked_confs"]], [number])
        self.assertKeys(listed["booked_confs"][0], parser_keys("rest_meeting_conf.cpp", "MeetingConfReadBookElement"),
                        "booked conference element")
        self.assertEqual(listed["booked_confs"][0]["start_time"], "2027-01-20T09:00:00+00:00")
        self.assertEqual(listed["booked_confs"][0]["end_time"], "2027-01-20T10:30:00+00:00")
        later = dict(window, starTime="2027-01-21T00:00:00+00:00")
        self.assertEqual(self.ok("GET", "/api/v1/mc/booked_confs", params=later)["booked_confs"], [])
        # The meetings list by state and window: booked (1), not started (2).
        meetings = {"start_time": "2027-01-04T09:00:00+00:00", "end_time": "2027-02-03T09:00:00+00:00",
                    "start": 0, "count": 4, "order": 0}
        self.assertEqual([m["state"] for m in self.ok("GET", "/api/v1/mc/meetings",
                                                      dict(meetings, state=1))["meetings"]], [1])
        self.assertEqual(self.ok("GET", "/api/v1/mc/meetings", dict(meetings, state=2))["meetings"], [])
        element = self.ok("GET", "/api/v1/mc/meetings", dict(meetings, state=0))["meetings"][0]
        self.assertKeys(element, parser_keys("rest_meeting_room.cpp", "MeetingRoomReadMeeting"), "meeting element")
        # The details: by meeting id and by number, the link, the booking's own.
        detail = self.ok("GET", "/api/v1/mc/meetings/" + meeting_id)
        self.assertKeys(detail, parser_keys("rest_meeting_conf.cpp", "MeetingConfReadDetail") |
                        parser_keys("rest_meeting_conf.cpp", "OnGetConferenceInfoByIDRsp"), "meeting detail",
                        allowed_missing={"id", "region_name"})  # a room's keys: no rooms here
        self.assertEqual(self.ok("GET", "/api/v1/mc/meetings/" + number)["meeting_id"], meeting_id)
        # Its participants are the members it invites.
        self.assertEqual([(m["name"], m["account"]) for m in detail["members"]], [("Bob", "bob")])
        self.assertEqual(self.ok("GET", f"/api/v1/mc/meetings/{meeting_id}/link")["conf_link"],
                         f"https://meet.example/j/{meeting_id}")
        info = self.ok("GET", "/api/v1/mc/booked_confs/" + number)
        self.assertKeys(info, parser_keys("rest_meeting_conf.cpp", "MeetingConfReadDetail") |
                        parser_keys("rest_meeting_conf.cpp", "OnGetBookConferenceInfoByIDRsp"), "booking detail",
                        allowed_missing={"brief"})
        self.assertEqual((info["password"], info["invited_mt_num"]), ("b-pass-7", 1))
        # The change keeps what it does not name.
        changed = self.ok("PUT", "/api/v1/mc/booked_confs/" + number,
                          params={"name": "Weekly II", "startTime": "2027-01-20T10:00:00+00:00", "duration": 60})
        self.assertEqual((changed["conf_id"], changed["meeting_id"]), (number, meeting_id))
        info = self.ok("GET", "/api/v1/mc/booked_confs/" + meeting_id)
        self.assertEqual((info["name"], info["start_time"], info["password"]),
                         ("Weekly II", "2027-01-20T10:00:00+00:00", "b-pass-7"))
        self.assertEqual([m["name"] for m in self.ok("GET", "/api/v1/mc/meetings/" + meeting_id)["members"]], ["Bob"])
        # Started now: the conference is the booking's number; its creator is
        # called in.
        started = self.ok("POST", "/api/v1/mc/confs",
                          params={"vconfcreatetype": "emCreateConfByBook", "vconfid": meeting_id, "safeConf": 1})
        self.assertEqual((started["conf_id"], started["meeting_id"]), (number, meeting_id))
        self.assertEqual(self.rtc.wait_commands(1), [{"cmd": "call", "conference": number, "name": "Weekly II"}])
        self.assertEqual([m["state"] for m in self.ok("GET", "/api/v1/mc/meetings",
                                                      dict(meetings, state=2))["meetings"]], [2])
        # The conference log names it as made from the booking.
        self.assertEqual(self.control("state")["conf_log"],
                         [{"conf_id": number, "meeting_id": meeting_id, "name": "Weekly II", "from_booking": True}])
        # Deleted: gone, its number refused by the room.
        self.ok("DELETE", "/api/v1/mc/booked_confs/" + meeting_id)
        status, body = self.call("GET", "/api/v1/mc/booked_confs/" + number)
        self.assertEqual(body["error_code"], 20404)
        self.assertEqual(self.ok("GET", "/api/v1/mc/meetings", meetings)["meetings"], [])
        self.assertIn(number, self.control("state")["refused"])
        status, body = self.call("POST", "/api/v1/mc/confs",
                                 params={"vconfcreatetype": 4, "vconfid": meeting_id})
        self.assertEqual(body["error_code"], 20404)

    def test_seeded_bookings_and_the_clock_decide_states_and_windows(self):
        seeded = self.control("bookings", [
            {"name": "Past", "start_time": "2027-01-03T09:00:00+00:00", "end_time": "2027-01-03T10:00:00+00:00"},
            {"name": "Now", "start_time": "2027-01-04T08:30:00+00:00", "end_time": "2027-01-04T09:30:00+00:00"},
            {"name": "Soon", "start_time": "2027-01-05T09:00:00+00:00", "end_time": "2027-01-05T10:00:00+00:00",
             "conf_id": "0512110000777", "rooms": [{"id": 501, "name": "Room A", "region_name": "North"}]}])
        self.assertEqual(seeded["bookings"][2]["conf_id"], "0512110000777")
        every = {"start_time": "2027-01-01T00:00:00+00:00", "end_time": "2027-01-31T00:00:00+00:00"}
        states = {m["name"]: m["state"] for m in self.ok("GET", "/api/v1/mc/meetings", every)["meetings"]}
        self.assertEqual(states, {"Past": 3, "Now": 2, "Soon": 1})
        self.control("bookings", {"name": "Plain", "start_time": "2027-01-07 09:00:00", "end_time": "2027-01-07 10:00"})
        plain = self.ok("GET", "/api/v1/mc/meetings", {"start_time": "2027-01-07T00:00:00+00:00"})["meetings"][0]
        self.assertEqual((plain["start_time"][:19], plain["end_time"][:19]), ("2027-01-07T09:00:00", "2027-01-07T10:00:00"))
        rooms = self.ok("GET", "/api/v1/mc/meetings/0512110000777")["rooms"]
        self.assertEqual(rooms, [{"id": 501, "name": "Room A", "region_name": "North"}])
        self.control("clock", {"now": "2027-01-05T09:30:00+00:00"})
        states = {m["name"]: m["state"] for m in self.ok("GET", "/api/v1/mc/meetings", every)["meetings"]}
        self.assertEqual(states, {"Past": 3, "Now": 3, "Soon": 2, "Plain": 1})
        # Pages and order.
        page = self.ok("GET", "/api/v1/mc/meetings", dict(every, start=1, count=1, order=1))
        self.assertEqual((page["total"], [m["name"] for m in page["meetings"]]), (4, ["Soon"]))
        # The dump hides passwords.
        self.control("bookings", {"name": "Secret", "start_time": "2027-01-06T09:00:00+00:00", "password": "p-9"})
        dump = json.dumps(self.control("state"))
        self.assertNotIn("p-9", dump)

    def test_a_room_meeting_is_known_by_its_number_and_listed_nowhere(self):
        made = self.control("room_meetings", {"conf_id": "1239990001", "name": "演示会议", "duration": 240})
        self.assertEqual(made["room_meetings"][0]["conf_id"], "1239990001")
        detail = self.ok("GET", "/api/v1/mc/confs/1239990001")
        self.assertEqual((detail["name"], detail["conf_id"], detail["duration"]), ("演示会议", "1239990001", 240))
        self.assertEqual(detail["start_time"][:19], "2027-01-04T09:00:00")
        self.assertEqual(detail["end_time"][:19], "2027-01-04T13:00:00")
        meeting = self.ok("GET", "/api/v1/mc/meetings/1239990001")
        self.assertEqual(meeting["name"], "演示会议")
        link = self.ok("GET", "/api/v1/mc/meetings/1239990001/link")["conf_link"]
        self.assertTrue(link.startswith("https://"), link)
        # Listed nowhere, and no client's end ends it.
        self.assertEqual(self.ok("GET", "/api/v1/mc/confs")["confs"], [])
        every = {"start_time": "2027-01-01T00:00:00+00:00", "end_time": "2027-01-31T00:00:00+00:00"}
        self.assertEqual(self.ok("GET", "/api/v1/mc/meetings", every)["meetings"], [])
        self.ok("DELETE", "/api/v1/mc/confs/1239990001")
        self.assertEqual(self.ok("GET", "/api/v1/mc/confs/1239990001")["name"], "演示会议")
        self.assertEqual(len(self.control("state")["room_meetings"]), 1)
        status, unknown = self.call("GET", "/api/v1/mc/confs/1239990002")
        self.assertEqual((status, unknown["success"], unknown["error_code"]), (200, False, 20404))

    def test_a_meeting_is_listed_from_its_start_until_its_end(self):
        # The home page asks from now on: a meeting that began before now and runs on is still listed,
        # through both lists, until its end.
        self.control("bookings", [
            {"name": "Running", "start_time": "2027-01-04T08:30:00+00:00", "end_time": "2027-01-04T09:30:00+00:00"},
            {"name": "Over", "start_time": "2027-01-04T07:00:00+00:00", "end_time": "2027-01-04T08:00:00+00:00"},
            {"name": "Later", "start_time": "2027-01-04T10:00:00+00:00", "end_time": "2027-01-04T11:00:00+00:00"},
            {"name": "Tomorrow", "start_time": "2027-01-05T10:00:00+00:00", "end_time": "2027-01-05T11:00:00+00:00"}])
        window = {"start_time": "2027-01-04T09:00:00+00:00", "end_time": "2027-01-04T23:59:59+00:00"}
        booked = {"starTime": window["start_time"], "endTime": window["end_time"]}

        def listed():
            meetings = [m["name"] for m in self.ok("GET", "/api/v1/mc/meetings", window)["meetings"]]
            bookings = [b["name"] for b in self.ok("GET", "/api/v1/mc/booked_confs", params=booked)["booked_confs"]]
            return meetings, bookings

        self.assertEqual(listed(), (["Running", "Later"], ["Running", "Later"]))
        self.control("clock", {"now": "2027-01-04T09:31:00+00:00"})
        window["start_time"] = booked["starTime"] = "2027-01-04T09:31:00+00:00"
        self.assertEqual(listed(), (["Later"], ["Later"]))

    def test_recording_plays_the_rooms_notices_and_the_recorder_joins_and_leaves(self):
        conf = self.ok("POST", "/api/v1/mc/confs", params={"name": "Recorded"})["conf_id"]
        self.rtc.wait_commands(1)
        with self.rtc.lock:
            self.rtc.commands.clear()
        status, body = self.call("POST", "/api/v1/vc/recorders", params={"videoName": "no conference"})
        self.assertEqual(body["error_code"], 20404)
        rec = self.ok("POST", "/api/v1/vc/recorders",
                      params={"confID": conf, "videoName": "Recorded20270104090000", "emRecordType":
                              "emConferenceRecord", "emPublishMode": 1, "emRecordMode": "emRecordMode",
                              "bMainStream": True, "bDualStream": True})["rec_id"]
        self.rtc.wait_commands(3)
        self.assertEqual(self.rtc.taken(), [
            {"cmd": "play", "msg": "recordinfo_notify", "record_type": 1, "record_mode": 1},
            {"cmd": "play", "msg": "confinfo_ind", "data": {"record_type": 1, "record_mode": 1}},
            {"cmd": "recorder", "on": True, "label": "192,9"}])
        listed = self.ok("GET", "/api/v1/vc/recorders", {"conf_id": conf})["recorders"]
        self.assertEqual([r["rec_id"] for r in listed], [rec])
        self.assertKeys(listed[0], parser_keys("rest_meeting_record.cpp", "RecordReadState") | {"rec_id"},
                        "recording list member")
        self.assertEqual(self.ok("GET", "/api/v1/vc/recorders", {"conf_id": "other"})["recorders"], [])
        # Pause, resume, a command that is neither.
        with self.rtc.lock:
            self.rtc.commands.clear()
        self.ok("PUT", f"/api/v1/vc/recorders/{rec}", params={"confID": conf, "recordID": rec,
                                                               "emRecordCmd": "emPauseRecord"})
        self.assertEqual(self.ok("GET", f"/api/v1/vc/recorders/{rec}")["state"], 2)
        self.ok("PUT", f"/api/v1/vc/recorders/{rec}", params={"emRecordCmd": 2})
        self.assertEqual(self.ok("GET", f"/api/v1/vc/recorders/{rec}")["state"], 1)
        status, body = self.call("PUT", f"/api/v1/vc/recorders/{rec}", params={"emRecordCmd": 7})
        self.assertEqual(body["success"], False)
        self.rtc.wait_commands(2)
        self.assertEqual([c.get("record_type") for c in self.rtc.taken()], [2, 1])
        # The stop: record type 0, the recorder leaves, the recording is gone.
        with self.rtc.lock:
            self.rtc.commands.clear()
        self.ok("DELETE", f"/api/v1/vc/recorders/{rec}", {"conf_id": conf, "recorder_mode": 1})
        self.rtc.wait_commands(2)
        self.assertEqual(self.rtc.taken(), [
            {"cmd": "play", "msg": "recordinfo_notify", "record_type": 0, "record_mode": 1},
            {"cmd": "recorder", "on": False, "label": "192,9"}])
        status, body = self.call("GET", f"/api/v1/vc/recorders/{rec}")
        self.assertEqual(body["error_code"], 20404)

    def test_recording_without_notices_brings_only_the_recorder(self):
        self.control("config", {"record_notices": False})
        conf = self.ok("POST", "/api/v1/mc/confs", params={"name": "Quiet"})["conf_id"]
        self.rtc.wait_commands(1)
        with self.rtc.lock:
            self.rtc.commands.clear()
        rec = self.ok("POST", "/api/v1/vc/recorders", params={"confID": conf, "emRecordMode": 1})["rec_id"]
        self.assertEqual(self.rtc.wait_commands(1), [{"cmd": "recorder", "on": True, "label": "192,9"}])
        self.ok("PUT", f"/api/v1/vc/recorders/{rec}", params={"emRecordCmd": 1})
        self.ok("DELETE", f"/api/v1/vc/recorders/{rec}", {"conf_id": conf})
        self.assertEqual(self.rtc.wait_commands(2)[1], {"cmd": "recorder", "on": False, "label": "192,9"})

    def test_the_feedbacks_upload_passes_the_platform_to_its_route_with_its_parts(self):
        # The platform serves no uploads: a multipart request is the routes' (the operations service's
        # log archive), its parts recorded.
        request = urllib.request.Request(f"{self.base}/__fake/routes/file", method="POST",
                                         data=json.dumps({"file": "vconf_ops", "names": ["upload_file"]}).encode())
        with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
            self.assertTrue(json.loads(answer.read().decode())["ok"])
        boundary = "b0undary"
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Log.zip\"\r\n"
                f"Content-Type: application/zip\r\n\r\nPK-archive\r\n--{boundary}--\r\n").encode()
        request = urllib.request.Request(f"{self.base}/api/v1/ops/files/", data=body, method="POST",
                                         headers={"Content-Type": f"multipart/form-data; boundary={boundary}"})
        with urllib.request.urlopen(request, timeout=WAIT_S) as answer:
            self.assertEqual(answer.status, 201)
            self.assertEqual(json.loads(answer.read().decode())["file"]["file_id"], "f-3c1a")
        with urllib.request.urlopen(f"{self.base}/__fake/log", timeout=WAIT_S) as answer:
            uploads = [r for r in json.loads(answer.read().decode()) if r["path"] == "/api/v1/ops/files/"]
        self.assertEqual([(p["filename"], p["size"]) for p in uploads[-1]["parts"]], [("Log.zip", 10)])

    def test_personal_meeting_room(self):
        status, body = self.call("GET", "/api/v1/mc/personal_meeting_room")
        self.assertEqual(body["error_code"], 20404)
        made = self.ok("POST", "/api/v1/mc/personal_meeting_room", params={"name": "Ann's room", "password": "r-1"})
        self.assertEqual(made["description"], "")
        room = self.ok("GET", "/api/v1/mc/personal_meeting_room")
        # The room is read by the template's field map: every key of the
        # platform's personal template (the route file's) is there.
        self.assertKeys(room, route_keys("meeting_more", "personal_template_by_id"), "personal meeting room",
                        allowed_missing={"mix", "invite_members", "vmp", "vips", "poll", "recorder", "dcs",
                                         "keep_calling_members", "join_conf_before_owner", "watermark"})
        self.assertEqual((room["template_id"], room["name"]), (made["template_id"], "Ann's room"))
        self.assertEqual(self.ok("PUT", "/api/v1/mc/personal_meeting_room/" + made["template_id"],
                                 params={"name": "Ann's"})["template_id"], made["template_id"])
        self.assertEqual(self.ok("GET", "/api/v1/mc/personal_meeting_room")["name"], "Ann's")
        status, body = self.call("PUT", "/api/v1/mc/personal_meeting_room/other", params={})
        self.assertEqual(body["error_code"], 20404)
        conf = self.ok("POST", "/api/v1/mc/confs_personal_meeting_room", params={})
        self.assertEqual(conf["conf_id"], room["e164"])
        self.assertEqual(self.rtc.wait_commands(1)[0]["conference"], room["e164"])

    def test_other_paths_fall_to_the_routes_and_bad_params_are_refused(self):
        status, body = self.call("GET", "/api5/unknown")
        self.assertEqual(status, 404)
        status, body = self.call("POST", "/api/v1/mc/booked_confs", {"params": "{not json"})
        self.assertEqual((status, body["success"], body["error_code"]), (200, False, 20400))
        self.control("config", {"on": False})
        try:
            status, body = self.call("GET", "/api/v1/mc/confs")
            self.assertEqual(status, 404)
        finally:
            self.control("config", {"on": True})
        self.assertTrue(self.ok("GET", "/api/v1/mc/confs")["success"])


class ScenarioStandIn(http.server.ThreadingHTTPServer):
    """The address server's control: keeps every scenario posted to it."""
    daemon_threads = True

    def __init__(self):
        self.scenarios = []
        super().__init__(("127.0.0.1", 0), ScenarioPost)


class ScenarioPost(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/__fake/scenario":
            self.server.scenarios.append(json.loads(body))
            self.send_response(200)
        else:
            self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class PasswordChangeFakeTest(MeetingPlatformServer):
    """The account's password change: every field checked, the new password
    taken by the web logins, the address server and the RTC registration."""

    OLD = "Pw_demo.4711"
    NEW = "Pw_new.2027"

    def setUp(self):
        super().setUp()
        self.aps = ScenarioStandIn()
        threading.Thread(target=self.aps.serve_forever, daemon=True).start()
        self.scenario = {"account": {"user": "alice", "password": self.OLD}, "reply": {"mt_info": {}}}
        # The web server's routes: a digest login of the account and a probe
        # that only the routes put back answer.
        self.routes = [{"name": "login", "method": "POST", "path": "/api5/sloginNew", "body": "<result/>",
                        "digest": {"realm": "platform", "user": "alice", "password": self.OLD}},
                       {"name": "probe", "method": "GET", "path": "/probe", "body": "<routes-put-back/>"}]
        self.control("config", {"account": {"user": "alice", "e164": "0512110000001", "email": "alice@org.example",
                                            "password": self.OLD},
                                "web_control": self.base, "web_routes": self.routes,
                                "aps_control": f"http://127.0.0.1:{self.aps.server_address[1]}",
                                "aps_scenario": self.scenario})

    def tearDown(self):
        self.control("config", {"account": None, "web_control": "", "web_routes": None, "aps_control": "",
                                "aps_scenario": None})
        self.aps.shutdown()
        self.aps.server_close()

    def change(self, fields):
        status, body = self.call("POST", "/api5/ams/updatePassword", fields)
        self.assertEqual(status, 200, body)
        return body

    def test_a_change_checks_every_field_and_refusals_change_nothing(self):
        good = {"username": "0512110000001", "oldPassword": self.OLD, "newPassword": self.NEW}
        rows = [
            ("no user name", {k: v for k, v in good.items() if k != "username"}),
            ("no new password", {k: v for k, v in good.items() if k != "newPassword"}),
            ("another account", dict(good, username="bob")),
            ("a wrong old password", dict(good, oldPassword="Pw_demo.4712")),
            ("an empty new password", dict(good, newPassword="")),
            ("a refused character", dict(good, newPassword="Pw new")),
            ("33 characters", dict(good, newPassword="a" * 33)),
            ("the same password", dict(good, newPassword=self.OLD)),
        ]
        for what, fields in rows:
            with self.subTest(what):
                body = self.change(fields)
                self.assertIn("<success>false</success>", body)
                self.assertIn("<errorCode>20410</errorCode>", body)
        self.assertEqual(self.aps.scenarios, [])
        self.assertEqual([c for c in self.rtc.taken() if c.get("cmd") == "set"], [])
        status, _ = self.call("GET", "/probe")
        self.assertEqual(status, 404)
        changes = self.control("state")["password_changes"]
        self.assertEqual([c["ok"] for c in changes], [False] * len(rows))

    def test_the_new_password_reaches_every_login(self):
        for name in ("0512110000001", "alice", "alice@org.example"):
            with self.subTest(name):
                self.control("config", {"account": {"user": "alice", "e164": "0512110000001",
                                                    "email": "alice@org.example", "password": self.OLD}})
                self.scenario["account"]["password"] = self.OLD
                for route in self.routes:
                    if "digest" in route:
                        route["digest"]["password"] = self.OLD
                self.control("config", {"web_routes": self.routes, "aps_scenario": self.scenario})
                self.aps.scenarios.clear()
                with self.rtc.lock:
                    self.rtc.commands.clear()
                body = self.change({"username": name, "oldPassword": self.OLD, "newPassword": self.NEW})
                self.assertIn("<success>true</success>", body)
                self.assertEqual(len(self.aps.scenarios), 1)
                self.assertEqual(self.aps.scenarios[0]["account"], {"user": "alice", "password": self.NEW})
                self.assertEqual(self.aps.scenarios[0]["reply"], {"mt_info": {}})
                self.assertIn({"cmd": "set", "key": "password", "value": self.NEW}, self.rtc.taken())
                status, body = self.call("GET", "/probe")
                self.assertEqual((status, body), (200, "<routes-put-back/>"))
                # The old password no longer changes anything.
                body = self.change({"username": name, "oldPassword": self.OLD, "newPassword": "Pw_other.1"})
                self.assertIn("<success>false</success>", body)
        self.assertNotIn(self.NEW, json.dumps(self.control("state")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
