"""The meeting platform of the fake web-API server (--meeting-platform).

Conferences, bookings, recordings, the personal meeting room and the
booking deadline live in memory; the platform answers the REST service's
paths with the bodies the platform writes (every key of a conference, a
booking, a meeting, a recording and a room):

    POST   /api/v1/mc/confs                 create a conference ("params": the
                                            instant-conference record); one made
                                            from a booking (vconfcreatetype 4,
                                            vconfid the booking's meeting id)
                                            starts that booking
    GET    /api/v1/mc/confs                 the ongoing conferences (start, count)
    GET    /api/v1/mc/confs/<id>            one ongoing conference
    DELETE /api/v1/mc/confs/<id>            ends it
    GET    /api/v1/mc/valid_conf_name       "result" 1: the name is free, 0: taken
    GET    /api/v1/mc/meetings              meetings by "state" (0: all) and the
                                            window start_time .. end_time
                                            (start, count, order)
    GET    /api/v1/mc/meetings/<id>         a meeting's detail (by meeting id or
                                            conference number)
    GET    /api/v1/mc/meetings/<id>/link    its share link
    GET    /api/v1/mc/booked_confs          bookings in the window of "params"
    POST   /api/v1/mc/booked_confs          a new booking ("params": the booking)
    GET    /api/v1/mc/booked_confs/<id>     one booking (by number or meeting id)
    PUT    /api/v1/mc/booked_confs/<id>     changes it
    DELETE /api/v1/mc/booked_confs/<id>     deletes it
    GET    /meetingapi/meeting/getDeadLine  the booking deadline (XML)
    GET    /api/v1/mc/virtual_meeting_rooms the idle rooms: none
    POST   /api/v1/vc/recorders             starts a recording of a conference
    GET    /api/v1/vc/recorders             a conference's recordings (conf_id)
    GET    /api/v1/vc/recorders/<id>        one recording's state
    PUT    /api/v1/vc/recorders/<id>        pause (emRecordCmd 1) or resume (2)
    DELETE /api/v1/vc/recorders/<id>        stops it
    GET    /api/v1/mc/personal_meeting_room the user's personal meeting room
    POST   /api/v1/mc/personal_meeting_room creates it
    PUT    /api/v1/mc/personal_meeting_room/<id>  changes it
    POST   /api/v1/mc/confs_personal_meeting_room starts a conference in it
    POST   /api5/ams/updatePassword         the account's password change (with
                                            an "account" configured): the form's
                                            "username" (the account's login,
                                            E.164 number or mail), "oldPassword"
                                            (its password now) and "newPassword"
                                            (1 to 32 of letters, digits, "_" and
                                            ".", another one); XML
                                            <result><success>true|false</success>
                                            (a refusal with <errorCode>)

Every answer is JSON with "success" (the deadline is the XML API's); a
failure is {"success": false, "error_code": N, "description": text}. An
unknown id answers error code 20404.

With an RTC control port (--rtc-control PORT, or "rtc_control" of the
configuration) the platform drives the fake RTC server's room through its
control channel (one JSON line each way):
    - a conference it makes calls its creator in ("call" into the
      conference), an instant one and one from a booking alike (the
      terminal's stack waits for that call once it asked for a conference);
    - a conference from a booking answers its number, so that a terminal may
      also dial it (the numbers of deleted bookings and ended conferences are
      refused: "refuse" of the room);
    - a recording plays recordinfo_notify and confinfo_ind with its
      record_type and record_mode, and the room's recorder (a terminal
      without streams, a participant to the terminal) joins; pause and
      resume play recordinfo_notify again; the stop plays it with record
      type 0 and the recorder leaves.

A password change is the account's everywhere a login checks it: the
platform's own digest logins (the web server's routes whose digest names the
account, put back through its /__fake/routes), the address server's scenario
("aps_control": its plain HTTP control URL, "aps_scenario": the scenario it
was given) and the RTC server's registration ("set" password); only then does
the change answer its success. A change the others did not all take answers a
failure and changes nothing here.

Control endpoints (loopback callers only, never recorded):
    POST /__fake/platform/config    {"on": bool, "rtc_control": port,
                                     "deadline": text, "taken_names": [...],
                                     "user": {"name", "account", ...},
                                     "call_in_delay_ms": the call-in that
                                     much after a conference's answer (0),
                                     "record_notices": bool (default true:
                                     a recording plays recordinfo_notify and
                                     confinfo_ind; false: only the recorder
                                     joins and leaves),
                                     "account": {"user", "e164", "email",
                                     "password"} (the password change's),
                                     "web_control": the web server's own
                                     control URL and "web_routes": the routes
                                     it was started with, "aps_control",
                                     "aps_scenario" (see above)}
    POST /__fake/platform/room_meetings  a room's conference or a list of
                                    them ("conf_id", "name", "start_time",
                                    "duration" ...): the platform knows it by
                                    its number (its details, its link) and
                                    lists it nowhere; answers their ids
    POST /__fake/platform/bookings  a booking object or a list of them, put
                                    in as they are (missing keys get the
                                    platform's defaults); answers their ids
    POST /__fake/platform/clock     {"now": "YYYY-MM-DDTHH:MM:SS+00:00"} (the
                                    platform's time: states and windows)
    GET  /__fake/platform/state     everything in memory (passwords shown
                                    as "***"), with "conf_log": every
                                    conference made (conf_id, meeting_id,
                                    name, from_booking) and "user"
    POST /__fake/platform/reset     back to the empty platform
"""

import asyncio
import datetime
import json
import logging
import urllib.parse

LOG = logging.getLogger("meeting_platform")

TIME_FORMAT = "%Y-%m-%d %H:%M:%S"

ERROR_NO_SUCH = 20404
ERROR_BAD_REQUEST = 20400
ERROR_PAST_DEADLINE = 20405
# A password change the platform refuses: a wrong account or old password, a
# new one it does not take.
ERROR_PASSWORD_REFUSED = 20410
PASSWORD_CHARACTERS = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.")
PASSWORD_MOST = 32

# Meeting states on the wire: booked, started, ended.
STATE_BOOKED = 1
STATE_STARTED = 2
STATE_ENDED = 3

# Conference creation from a booking (EmVConfCreateType emCreateConfByBook).
CREATE_BY_BOOK = 4
# The recorder's terminal in the room (the RTC server gives its sub type).
RECORDER_LABEL = "192,9"

DEFAULT_USER = {"name": "Ann", "account": "ann", "account_type": 1, "telephone": "010-5550100",
                "mobile": "13900000100"}


def local_zone():
    return datetime.datetime.now().astimezone().tzinfo


def parse_time(text):
    """A platform or client time ("YYYY-MM-DD[ HH:MM[:SS]]", or ISO 8601 with
    its offset, "2026-12-21T09:00:00+08:00"), zone-aware (a time without an
    offset is the platform's local time); None when unreadable."""
    if not isinstance(text, str) or not text.strip():
        return None
    text = text.strip()
    if text.endswith("Z"):
        text = text[:-1] + "+00:00"
    try:
        when = datetime.datetime.fromisoformat(text)
    except ValueError:
        return None
    return when if when.tzinfo is not None else when.replace(tzinfo=local_zone())


def wire_time(when):
    """A time as the platform writes it: ISO 8601 with the offset."""
    return when.isoformat(timespec="seconds") if when is not None else ""


def plain_time(when):
    return when.strftime(TIME_FORMAT)


def enum_value(value, names=None, default=0):
    """An enumeration as the client's JSON writes it: its number, or its name
    (names: name -> number)."""
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        if value.isdigit():
            return int(value)
        if names and value in names:
            return names[value]
    return default


def first_of(record, *keys, default=None):
    for key in keys:
        if key in record and record[key] not in (None, ""):
            return record[key]
    return default


def masked(value):
    """A copy with every password and key shown as "***" (state dumps)."""
    if isinstance(value, dict):
        return {k: ("***" if k in ("password", "encrypted_key") and v else masked(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [masked(v) for v in value]
    return value


class RtcControl:
    """The fake RTC server's control channel: one command at a time."""

    def __init__(self, port):
        self.port = port
        self.lock = asyncio.Lock()
        self.reader = None
        self.writer = None
        self.log = []  # {"cmd", "ok"} of every command sent

    async def cmd(self, request, timeout=30):
        async with self.lock:
            try:
                if self.writer is None:
                    self.reader, self.writer = await asyncio.wait_for(
                        asyncio.open_connection("127.0.0.1", self.port, limit=16 * 1024 * 1024), timeout)
                self.writer.write((json.dumps(request) + "\n").encode())
                await self.writer.drain()
                line = await asyncio.wait_for(self.reader.readline(), timeout)
            except (OSError, asyncio.TimeoutError) as e:
                self.writer = None
                LOG.info("rtc control %s: %s", request.get("cmd"), type(e).__name__)
                self.log.append({"cmd": request, "ok": False})
                return {"ok": False, "error": type(e).__name__}
            answer = json.loads(line) if line else {"ok": False, "error": "closed"}
            self.log.append({"cmd": request, "ok": bool(answer.get("ok"))})
            if not answer.get("ok"):
                LOG.info("rtc control %s refused: %s", request.get("cmd"), answer.get("error"))
            return answer

    def close(self):
        if self.writer is not None:
            self.writer.close()
            self.writer = None


class MeetingPlatform:
    def __init__(self, rtc_control=0, enabled=True):
        self.enabled = enabled
        self.rtc_port = int(rtc_control or 0)
        self.rtc = RtcControl(self.rtc_port) if self.rtc_port else None
        # The password change's account and the services that check it.
        self.account = None
        self.web_control = ""
        self.web_routes = None
        self.aps_control = ""
        self.aps_scenario = None
        self.password_changes = []  # {"username", "ok", "reason"} of every change asked for
        self.reset()

    # -- state ---------------------------------------------------------------

    def reset(self):
        self.now = datetime.datetime.now().astimezone().replace(microsecond=0)
        self.clock_set = False
        self.deadline = None  # text ("YYYY-MM-DD"); None: thirty days after "now"
        self.taken_names = set()
        self.user = dict(DEFAULT_USER)
        self.confs = {}  # conf_id -> ongoing conference
        # conf_id -> a conference the platform runs for a room of its own (the demo's meeting): known by
        # its number (details, link), listed nowhere, never ended
        self.room_meetings = {}
        self.bookings = {}  # conf_id -> booking
        self.recordings = {}  # rec_id -> recording
        self.refused = []  # numbers that no longer exist (deleted bookings, ended conferences)
        self.refused_sent = []  # the list the room last heard
        self.room = None  # the personal meeting room, once created
        self.serial = 0
        self.record_notices = True  # a recording's notices to the room (recordinfo_notify, confinfo_ind)
        self.call_in_delay_ms = 0  # how long after its answer a new conference calls its creator in
        self.rtc_events = []  # what the platform made the room do (texts)
        self.conf_log = []  # every conference made: conf_id, meeting_id, name, from_booking

    def next_serial(self):
        self.serial += 1
        return self.serial

    def new_number(self):
        # Twelve digits: as many as a client's number field takes.
        return f"0512119{70000 + self.next_serial():05d}"

    def new_meeting_id(self):
        return f"{0x5c0e7a1d9b3f4e21 + self.next_serial():016x}{self.serial:016x}"

    def current_deadline(self):
        if self.deadline:
            return self.deadline
        return (self.now + datetime.timedelta(days=30)).strftime("%Y-%m-%d")

    def state_of(self, booking):
        start = parse_time(booking.get("start_time"))
        end = parse_time(booking.get("end_time"))
        if booking.get("_ended") or (end is not None and end <= self.now):
            return STATE_ENDED
        if booking.get("_started") or (start is not None and start <= self.now):
            return STATE_STARTED
        return STATE_BOOKED

    @staticmethod
    def in_window(meeting, begin, end):
        """Whether a meeting is on in the window [begin, end] (either may be open): it is listed from
        its start until its end, so one that began before the window and runs on into it is too."""
        start = parse_time(meeting.get("start_time"))
        until = parse_time(meeting.get("end_time"))
        if until is None and meeting.get("_ended"):
            until = start  # ended, at an end nobody set
        if begin is not None and until is not None and until <= begin:
            return False
        if end is not None and start is not None and start > end:
            return False
        return True

    def name_taken(self, name):
        if not name:
            return False
        return (name in self.taken_names or any(c["name"] == name for c in self.confs.values())
                or any(b["name"] == name and self.state_of(b) != STATE_ENDED for b in self.bookings.values()))

    # -- records as the platform writes them -----------------------------------

    def conference_record(self, params, number, meeting_id, start, duration):
        """Every key of a conference (ongoing or booked) from the client's
        record ("params": the instant-conference or booking record, proto
        field names) and the platform's defaults."""
        name = str(first_of(params, "name", default=f"Meeting {number[-4:]}"))
        end = start + datetime.timedelta(minutes=duration) if duration else None
        speaker = params.get("speaker") if isinstance(params.get("speaker"), dict) else {}
        chairman = params.get("chairman") if isinstance(params.get("chairman"), dict) else {}
        invited = params.get("inviteMembers") if isinstance(params.get("inviteMembers"), list) else []
        formats = params.get("videoFormatList") if isinstance(params.get("videoFormatList"), list) else []
        safe = {"emMt_OPEN": 0, "emMt_Hide": 1, "emMt_CLOSE": 2}
        return {
            "name": name, "meeting_room_name": "", "conf_id": number, "meeting_id": meeting_id,
            "conf_type": enum_value(params.get("meetingtype"), default=1) if "meetingtype" in params else 1,
            "enable_rtc": 1,
            "start_time": wire_time(start), "end_time": wire_time(end), "duration": duration,
            "brief": str(params.get("brief", "")),
            "bitrate": enum_value(params.get("bitrate"), default=2048) or 2048,
            "closed_conf": enum_value(params.get("closeConf")), "safe_conf": enum_value(params.get("safeConf"), safe),
            "password": str(params.get("password", "")),
            "encrypted_type": enum_value(params.get("encryptedtype")),
            "encrypted_auth": bool(params.get("encrypted_auth", False)),
            "encrypted_key": str(params.get("encryptedkey", "")),
            "call_times": enum_value(params.get("callTimes"), default=3) or 3,
            "call_interval": enum_value(params.get("callInterval"), default=20) or 20,
            "call_mode": enum_value(params.get("emCallMode")),
            "mute": bool(params.get("initmute", False)), "silence": bool(params.get("initSilence", False)),
            "video_quality": enum_value(params.get("vidoQuality"), default=1),
            "dual_mode": enum_value(params.get("dualmode"), default=1),
            "voice_activity_detection": bool(params.get("voiceActivityDetection", False)),
            "vacinterval": enum_value(params.get("vacinterval"), default=5) or 5,
            "cascade_mode": enum_value(params.get("emCascadeMode"), default=1),
            "cascade_upload": bool(params.get("cascadeUpload", True)),
            "cascade_return": bool(params.get("cascadeReturn", False)),
            "cascade_return_para": enum_value(params.get("cascadeReturnPara")),
            "public_conf": bool(params.get("publicConf", False)),
            "vmp_enable": False, "mix_enable": True, "poll_enable": False,
            "need_password": bool(params.get("password")),
            "force_broadcast": False, "conf_level": 3,
            "invited_mt_num": len(invited),
            "max_join_mt": enum_value(params.get("maxJoinMt"), default=192) or 192,
            "anonymous_mt": enum_value(params.get("anonymous_mt")),
            "one_reforming": 0,
            "auto_end": bool(params.get("autoEnd", True)),
            "preoccupy_resource": bool(params.get("preoccpuyResouce", False)),
            "preoccpuy_resource": bool(params.get("preoccpuyResouce", False)),
            "fec_mode": enum_value(params.get("fecmode")),
            "doubleflow": bool(params.get("doubleflow", False)),
            "mute_filter": bool(params.get("mutefilter", False)),
            "enable_audience": bool(params.get("enable_audience", False)),
            "video_meeting": True,
            "creator": dict(self.user),
            "speaker": {"name": str(speaker.get("name", "")), "account": str(speaker.get("account", "")),
                        "account_type": enum_value(speaker.get("accountType"), default=1), "conf_e164": ""},
            "chairman": {"name": str(chairman.get("name", self.user["name"])),
                         "account": str(chairman.get("account", self.user["account"])),
                         "account_type": enum_value(chairman.get("accountType"), default=1), "conf_e164": ""},
            "video_formats": [{"format": enum_value(f.get("videoformat"), default=5),
                               "resolution": enum_value(f.get("resolution"), default=12),
                               "frame": enum_value(f.get("frame"), default=30),
                               "bitrate": enum_value(f.get("bitrate"), default=2048)}
                              for f in formats if isinstance(f, dict)]
            or [{"format": 5, "resolution": 12, "frame": 30, "bitrate": 2048}],
            "invite_members": [{"name": str(m.get("name", "")), "account": str(m.get("account", "")),
                                "account_type": enum_value(m.get("accountType"), default=1),
                                "protocol": enum_value(m.get("protocol"))}
                               for m in invited if isinstance(m, dict)],
            "keep_calling_members": [],
            "mix": {"mode": 1, "members": []},
            "vmp": None,
            "poll": {"mode": 0, "num": 0, "keep_time": 0, "members": []},
            "recorder": {"publish_mode": 0, "recorder_mode": 0, "anonymous": 0, "dual_stream": 0, "vrs_id": ""},
            "dcs": {"mode": 0},
            # The participants of the meeting's detail: whom it invites.
            "members": [{"name": str(m.get("name", "")), "account": str(m.get("account", "")),
                         "account_type": enum_value(m.get("accountType"), default=1),
                         "protocol": enum_value(m.get("protocol"))}
                        for m in invited if isinstance(m, dict)],
            "rooms": [],
        }

    def booking_element(self, b):
        keys = ("name", "conf_id", "meeting_id", "conf_type", "enable_rtc", "start_time", "end_time", "duration",
                "bitrate", "closed_conf", "safe_conf", "encrypted_type", "encrypted_auth", "password", "mute",
                "silence", "video_quality", "one_reforming", "encrypted_key", "dual_mode",
                "voice_activity_detection", "public_conf", "invited_mt_num", "max_join_mt", "anonymous_mt",
                "creator", "enable_audience")
        return {k: b[k] for k in keys}

    def booking_detail(self, b):
        return {k: v for k, v in b.items() if not k.startswith("_") and k not in (
            "meeting_room_name", "brief", "members", "rooms", "video_meeting", "need_password", "force_broadcast",
            "conf_level", "vacinterval", "preoccupy_resource")}

    def instant_element(self, c):
        keys = ("name", "meeting_room_name", "conf_id", "voice_activity_detection", "conf_type", "enable_rtc",
                "start_time", "end_time", "duration", "bitrate", "closed_conf", "safe_conf", "auto_end",
                "preoccupy_resource", "encrypted_type", "encrypted_auth", "mute", "silence", "video_quality",
                "encrypted_key", "dual_mode", "public_conf", "max_join_mt", "creator", "vacinterval",
                "conf_level", "need_password", "force_broadcast", "fec_mode", "doubleflow", "mute_filter",
                "meeting_id", "anonymous_mt", "enable_audience")
        return {k: c[k] for k in keys}

    def instant_detail(self, c):
        keys = ("name", "meeting_room_name", "conf_id", "conf_type", "enable_rtc", "start_time", "end_time",
                "duration", "bitrate", "closed_conf", "safe_conf", "encrypted_type", "call_times", "call_interval",
                "force_broadcast", "mute", "silence", "video_quality", "encrypted_key", "dual_mode", "public_conf",
                "auto_end", "preoccupy_resource", "max_join_mt", "voice_activity_detection", "creator",
                "video_formats", "vmp_enable", "mix_enable", "poll_enable", "need_password", "vacinterval",
                "cascade_mode", "cascade_upload", "cascade_return", "cascade_return_para", "conf_level",
                "encrypted_auth", "call_mode", "fec_mode", "doubleflow", "mute_filter", "meeting_id",
                "enable_audience")
        return {k: c[k] for k in keys}

    def meeting_element(self, m):
        state = self.state_of(m) if m.get("_booked") else (STATE_ENDED if m.get("_ended") else STATE_STARTED)
        return {"name": m["name"], "conf_id": m["conf_id"], "meeting_id": m["meeting_id"],
                "start_time": m["start_time"], "end_time": m["end_time"], "state": state, "video": True,
                "creator": m["creator"]}

    def meeting_detail(self, m):
        out = {k: v for k, v in m.items() if not k.startswith("_")}
        out["state"] = self.state_of(m) if m.get("_booked") else (STATE_ENDED if m.get("_ended") else STATE_STARTED)
        out["rooms"] = [{"id": r.get("id", 0), "name": r.get("name", ""), "region_name": r.get("region_name", "")}
                        for r in m.get("rooms", []) if isinstance(r, dict)]
        return out

    def recording_state(self, r):
        return {"rec_id": r["rec_id"], "video_name": r["video_name"], "recorder_type": r["recorder_type"],
                "state": r["state"], "publish_mode": r["publish_mode"], "recorder_mode": r["recorder_mode"],
                "anonymous": r["anonymous"], "main_stream": r["main_stream"], "dual_stream": r["dual_stream"],
                "current_progress": r["current_progress"], "members": r["members"]}

    def room_record(self):
        r = self.room
        return {"template_id": r["template_id"], "name": r["name"], "e164": r["e164"], "bitrate": r["bitrate"],
                "duration": r["duration"], "closed_conf": r["closed_conf"], "safe_conf": r["safe_conf"],
                "password": r["password"], "encrypted_type": r["encrypted_type"], "encrypted_key": r["encrypted_key"],
                "encrypted_auth": r["encrypted_auth"], "conf_type": r["conf_type"], "enable_rtc": r["enable_rtc"],
                "call_times": 3, "call_interval": 20, "call_mode": 0, "mute": r["mute"], "silence": r["silence"],
                "video_quality": 1, "one_reforming": 0, "dual_mode": 1, "voice_activity_detection": 0,
                "vacinterval": 5, "cascade_mode": 1, "cascade_upload": 1, "cascade_return": 0,
                "cascade_return_para": 0, "public_conf": r["public_conf"], "max_join_mt": r["max_join_mt"],
                "auto_end": 1, "preoccpuy_resource": 0, "invite_num": 0, "mix_num": 0, "vmp_num": 0,
                "vip_num": 0, "poll_num": 0, "anonymous_mt": 0, "enable_audience": 0, "fec_mode": 0,
                "mute_filter": 0, "doubleflow": 0,
                "speaker": {"name": "", "account": "", "account_type": 1, "conf_e164": ""},
                "chairman": {"name": self.user["name"], "account": self.user["account"], "account_type": 1,
                             "conf_e164": ""},
                "video_formats": [{"format": 5, "resolution": 12, "frame": 30, "bitrate": r["bitrate"]}]}

    # -- the platform's answers --------------------------------------------------

    @staticmethod
    def ok(**fields):
        return dict({"success": True}, **fields)

    @staticmethod
    def failed(code, text):
        return {"success": False, "error_code": code, "description": text}

    def find_booking(self, key):
        if key in self.bookings:
            return self.bookings[key]
        return next((b for b in self.bookings.values() if b["meeting_id"] == key), None)

    def find_meeting(self, key):
        c = self.confs.get(key) or next((c for c in self.confs.values() if c["meeting_id"] == key), None)
        c = c or self.room_meetings.get(key) or next(
            (c for c in self.room_meetings.values() if c["meeting_id"] == key), None)
        return c or self.find_booking(key)

    def add_room_meeting(self, params):
        """A room's conference the platform runs (as the RTC server's room): the
        platform's record of it from "params" (proto or platform field names),
        its number and meeting id kept, started now unless it names a start."""
        number = str(first_of(params, "conf_id", "confID", default="")) or self.new_number()
        start = parse_time(params.get("start_time")) or self.now
        duration = enum_value(params.get("duration"), default=240) or 240
        meeting_id = str(params.get("meeting_id", "")) or self.new_meeting_id()
        c = self.conference_record(params, number, meeting_id, start, duration)
        self.room_meetings[number] = c
        return c

    def add_booking(self, params, seeded=False):
        start = parse_time(first_of(params, "startTime", "start_time", "starTime"))
        if start is None:
            start = self.now + datetime.timedelta(hours=1)
        duration = enum_value(params.get("duration"), default=60) or 60
        end = parse_time(params.get("end_time")) if seeded else None
        number = str(first_of(params, "confID", "conf_id", default="")) or self.new_number()
        meeting_id = str(params.get("meeting_id", "")) or self.new_meeting_id()
        b = self.conference_record(params, number, meeting_id, start, duration)
        if end is not None:
            b["end_time"] = wire_time(end)
        if seeded:  # a seeded booking keeps the platform keys it names (its times as the platform writes them)
            for k, v in params.items():
                if k in b:
                    b[k] = v
            for k in ("start_time", "end_time"):
                when = parse_time(b[k])
                if when is not None:
                    b[k] = wire_time(when)
        b["_booked"] = True
        self.bookings[number] = b
        if number in self.refused:
            self.refused.remove(number)
        return b

    async def answer(self, method, path, fields):
        """(status, body text, content type) for a platform path, or None."""
        params = {}
        if "params" in fields:
            try:
                params = json.loads(fields["params"])
            except ValueError:
                return 200, json.dumps(self.failed(ERROR_BAD_REQUEST, "params is no JSON")), "application/json"
            if not isinstance(params, dict):
                params = {}
        result = await self.route(method, path, fields, params)
        if result is None:
            return None
        if isinstance(result, str):
            return 200, result, "application/xml"
        return 200, json.dumps(result, separators=(",", ":")), "application/json"

    async def route(self, method, path, fields, params):
        if path == "/api5/ams/updatePassword" and self.account is not None:
            return await self.on_update_password(method, fields)
        parts = [p for p in path.split("/") if p]
        tail = parts[3:] if parts[:3] in (["api", "v1", "mc"], ["api", "v1", "vc"]) else None
        if path == "/meetingapi/meeting/getDeadLine":
            return f"<result><deadLine>{self.current_deadline()}</deadLine></result>"
        if tail is None or not tail:
            return None
        area, rest = tail[0], [urllib.parse.unquote(p) for p in tail[1:]]
        mc = parts[2] == "mc"
        if mc and area == "confs":
            return await self.on_confs(method, rest, fields, params)
        if mc and area == "valid_conf_name" and not rest:
            name = fields.get("conf_name", "")
            return self.ok(result=0 if self.name_taken(name) else 1)
        if mc and area == "meetings":
            return self.on_meetings(method, rest, fields)
        if mc and area == "booked_confs":
            return await self.on_bookings(method, rest, params)
        if mc and area == "virtual_meeting_rooms" and not rest and method == "GET":
            return self.ok(total=0, virtual_meeting_rooms=[])
        if mc and area == "personal_meeting_room":
            return self.on_room(method, rest, params)
        if mc and area == "confs_personal_meeting_room" and not rest and method == "POST":
            return await self.on_room_conf(params)
        if not mc and area == "recorders":
            return await self.on_recorders(method, rest, fields, params)
        return None

    async def on_confs(self, method, rest, fields, params):
        if method == "POST" and not rest:
            if enum_value(params.get("vconfcreatetype"), {"emCreateConfByBook": CREATE_BY_BOOK}) == CREATE_BY_BOOK:
                b = self.find_booking(str(params.get("vconfid", "")))
                if b is None:
                    return self.failed(ERROR_NO_SUCH, "no such booked conference")
                b["_started"] = True
                b["_call_in"] = True  # the platform calls the creator into every conference it makes
                self.confs[b["conf_id"]] = b
                self.conf_log.append({"conf_id": b["conf_id"], "meeting_id": b["meeting_id"], "name": b["name"],
                                      "from_booking": True})
                return self.ok(conf_id=b["conf_id"], meeting_id=b["meeting_id"])
            number = self.new_number()
            duration = enum_value(params.get("duration"), default=240) or 240
            c = self.conference_record(params, number, self.new_meeting_id(), self.now, duration)
            self.confs[number] = c
            self.conf_log.append({"conf_id": number, "meeting_id": c["meeting_id"], "name": c["name"],
                                  "from_booking": False})
            c["_call_in"] = True  # the creator is called in once the answer is out
            return self.ok(conf_id=number, meeting_id=c["meeting_id"])
        if method == "GET" and not rest:
            start = enum_value(fields.get("start"))
            count = enum_value(fields.get("count")) or len(self.confs)
            listed = [self.instant_element(c) for c in self.confs.values() if not c.get("_ended")]
            return self.ok(total=len(listed), confs=listed[start:start + count])
        if len(rest) == 1:
            room = self.room_meetings.get(rest[0])
            if room is not None:
                # The room's conference runs on whoever ends it here (the room is the RTC server's).
                return self.ok(**self.instant_detail(room)) if method == "GET" else self.ok()
            c = self.confs.get(rest[0])
            if c is None:
                return self.failed(ERROR_NO_SUCH, "no such conference")
            if method == "GET":
                return self.ok(**self.instant_detail(c))
            if method == "DELETE":
                c["_ended"] = True
                del self.confs[rest[0]]
                self.refused.append(rest[0])
                return self.ok()
        return None

    def on_meetings(self, method, rest, fields):
        if method != "GET":
            return None
        if not rest:
            state = enum_value(fields.get("state"))
            begin = parse_time(fields.get("start_time"))
            end = parse_time(fields.get("end_time"))
            every = list(self.bookings.values()) + [c for c in self.confs.values() if not c.get("_booked")]
            chosen = []
            for m in every:
                element = self.meeting_element(m)
                start = parse_time(m["start_time"])
                if state and element["state"] != state:
                    continue
                if not self.in_window(m, begin, end):
                    continue
                chosen.append((start or self.now, element))
            chosen.sort(key=lambda p: p[0], reverse=enum_value(fields.get("order")) == 1)
            first = enum_value(fields.get("start"))
            count = enum_value(fields.get("count")) or len(chosen)
            return self.ok(total=len(chosen), meetings=[e for _, e in chosen[first:first + count]])
        m = self.find_meeting(rest[0])
        if m is None:
            return self.failed(ERROR_NO_SUCH, "no such meeting")
        if len(rest) == 2 and rest[1] == "link":
            return self.ok(conf_link=f"https://meet.example/j/{m['meeting_id']}")
        if len(rest) == 1:
            return self.ok(**self.meeting_detail(m))
        return None

    async def on_bookings(self, method, rest, params):
        if not rest and method == "GET":
            begin = parse_time(first_of(params, "starTime", "start_time"))
            end = parse_time(first_of(params, "endTime", "end_time"))
            chosen = []
            for b in self.bookings.values():
                start = parse_time(b["start_time"])
                if not self.in_window(b, begin, end):
                    continue
                chosen.append((start or self.now, self.booking_element(b)))
            chosen.sort(key=lambda p: p[0], reverse=enum_value(params.get("order")) == 1)
            first = enum_value(params.get("start"))
            count = enum_value(params.get("count")) or len(chosen)
            return self.ok(total=len(chosen), booked_confs=[e for _, e in chosen[first:first + count]])
        if not rest and method == "POST":
            start = parse_time(first_of(params, "startTime", "start_time", "starTime"))
            deadline = parse_time(self.current_deadline())
            if deadline is not None:  # the whole day of the deadline may be booked
                deadline = deadline.replace(hour=23, minute=59, second=59)
            if start is not None and deadline is not None and start > deadline:
                return self.failed(ERROR_PAST_DEADLINE, "the start is past the booking deadline")
            b = self.add_booking(params)
            return self.ok(conf_id=b["conf_id"], meeting_id=b["meeting_id"])
        if len(rest) != 1:
            return None
        b = self.find_booking(rest[0])
        if b is None:
            return self.failed(ERROR_NO_SUCH, "no such booked conference")
        if method == "GET":
            return self.ok(**self.booking_detail(b))
        if method == "PUT":
            start = parse_time(first_of(params, "startTime", "start_time", "starTime")) or parse_time(b["start_time"])
            duration = enum_value(params.get("duration"), default=b["duration"]) or b["duration"]
            changed = self.conference_record(dict(params), b["conf_id"], b["meeting_id"], start, duration)
            for k in ("name", "password", "brief"):
                if k not in params:
                    changed[k] = b[k]
            if "inviteMembers" not in params:
                for k in ("invite_members", "members", "invited_mt_num"):
                    changed[k] = b[k]
            changed.update({k: v for k, v in b.items() if k.startswith("_")})
            self.bookings[b["conf_id"]] = changed
            return self.ok(conf_id=b["conf_id"], meeting_id=b["meeting_id"])
        if method == "DELETE":
            del self.bookings[b["conf_id"]]
            self.confs.pop(b["conf_id"], None)
            self.refused.append(b["conf_id"])
            return self.ok()
        return None

    def on_room(self, method, rest, params):
        if method == "GET" and not rest:
            if self.room is None:
                return self.failed(ERROR_NO_SUCH, "no personal meeting room")
            return self.ok(**self.room_record())
        if method == "POST" and not rest:
            self.room = {"template_id": f"pmr-{self.next_serial()}", "name": str(params.get("name", "Personal room")),
                         "e164": self.new_number(), "bitrate": enum_value(params.get("bitrate"), default=2048) or 2048,
                         "duration": enum_value(params.get("duration"), default=240) or 240,
                         "closed_conf": enum_value(params.get("closeConf")),
                         "safe_conf": enum_value(params.get("safeConf")), "password": str(params.get("password", "")),
                         "encrypted_type": enum_value(params.get("encryptedtype")),
                         "encrypted_key": str(params.get("encryptedkey", "")), "encrypted_auth": 0,
                         "conf_type": 1, "enable_rtc": 1, "mute": 0, "silence": 0, "public_conf": 0,
                         "max_join_mt": 192}
            return self.ok(template_id=self.room["template_id"], description="")
        if method == "PUT" and len(rest) == 1:
            if self.room is None or self.room["template_id"] != rest[0]:
                return self.failed(ERROR_NO_SUCH, "no such personal meeting room")
            for key, field in (("name", "name"), ("password", "password"), ("bitrate", "bitrate"),
                               ("duration", "duration")):
                if key in params:
                    self.room[field] = params[key] if isinstance(self.room[field], str) else enum_value(params[key])
            return self.ok(template_id=self.room["template_id"], description="")
        return None

    async def on_room_conf(self, params):
        if self.room is None:
            return self.failed(ERROR_NO_SUCH, "no personal meeting room")
        number = self.room["e164"]
        if number not in self.confs:
            c = self.conference_record({"name": self.room["name"], "password": self.room["password"]}, number,
                                       self.new_meeting_id(), self.now, self.room["duration"])
            c["_call_in"] = True
            self.confs[number] = c
        return self.ok(conf_id=number, meeting_id=self.confs[number]["meeting_id"])

    async def on_recorders(self, method, rest, fields, params):
        modes = {"emDisableRecordMode": 0, "emRecordMode": 1, "emLiveMode": 2, "emRecordLiveMode": 3}
        if method == "POST" and not rest:
            conf_id = str(first_of(params, "confID", "conf_id", default=""))
            if not conf_id:
                return self.failed(ERROR_NO_SUCH, "no such conference")
            # A conference the platform did not create (one dialled on the
            # MCU) is recorded all the same.
            rec_id = f"rec-{self.next_serial()}"
            self.recordings[rec_id] = {
                "rec_id": rec_id, "conf_id": conf_id, "video_name": str(params.get("videoName", "")),
                "recorder_type": enum_value(params.get("emRecordType"), {"emConferenceRecord": 1,
                                                                         "emTerminalRecord": 2}, 1) or 1,
                "state": 1, "publish_mode": enum_value(params.get("emPublishMode"), {"emPublishMode": 1}),
                "recorder_mode": enum_value(params.get("emRecordMode"), modes, 1) or 1,
                "anonymous": bool(params.get("bAnonymous", False)), "main_stream": bool(params.get("bMainStream", True)),
                "dual_stream": bool(params.get("bDualStream", False)), "current_progress": 0, "members": [],
                "_play": "start"}
            return self.ok(rec_id=rec_id)
        if method == "GET" and not rest:
            conf_id = fields.get("conf_id", "")
            return self.ok(recorders=[self.recording_state(r) for r in self.recordings.values()
                                      if r["conf_id"] == conf_id])
        if len(rest) != 1:
            return None
        r = self.recordings.get(rest[0])
        if r is None:
            return self.failed(ERROR_NO_SUCH, "no such recording")
        if method == "GET":
            return self.ok(**self.recording_state(r))
        if method == "PUT":
            command = enum_value(params.get("emRecordCmd"), {"emPauseRecord": 1, "emContinueRecord": 2})
            if command not in (1, 2):
                return self.failed(ERROR_BAD_REQUEST, "no such record command")
            r["state"] = 2 if command == 1 else 1
            r["_play"] = "pause" if command == 1 else "resume"
            return self.ok()
        if method == "DELETE":
            r["state"] = 0
            r["_play"] = "stop"
            return self.ok()
        return None

    # -- what the room does after an answer ---------------------------------------

    # -- the password change -----------------------------------------------------

    @staticmethod
    def password_answer(ok, reason=""):
        if ok:
            return "<result><success>true</success></result>"
        return (f"<result><success>false</success><errorCode>{ERROR_PASSWORD_REFUSED}</errorCode>"
                f"<description>{reason}</description></result>")

    def password_refusal(self, fields, reason):
        self.password_changes.append({"username": fields.get("username", ""), "ok": False, "reason": reason})
        LOG.info("updatePassword refused: %s", reason)
        return self.password_answer(False, reason)

    async def on_update_password(self, method, fields):
        if method != "POST":
            return self.password_refusal(fields, "not a POST")
        missing = [k for k in ("username", "oldPassword", "newPassword") if k not in fields]
        if missing:
            return self.password_refusal(fields, "missing " + ", ".join(missing))
        names = {str(self.account.get(k, "")) for k in ("user", "e164", "email")} - {""}
        if fields["username"] not in names:
            return self.password_refusal(fields, "no such account")
        old, new = fields["oldPassword"], fields["newPassword"]
        if old != self.account.get("password"):
            return self.password_refusal(fields, "wrong old password")
        if not new or len(new) > PASSWORD_MOST or not set(new) <= PASSWORD_CHARACTERS:
            return self.password_refusal(fields, "new password not taken")
        if new == old:
            return self.password_refusal(fields, "the new password is the old one")
        reason = await self.spread_password(old, new)
        if reason:
            # Put back what took the new one already.
            await self.spread_password(new, old)
            return self.password_refusal(fields, reason)
        self.account["password"] = new
        self.password_changes.append({"username": fields["username"], "ok": True, "reason": ""})
        LOG.info("updatePassword: the account's password changed")
        return self.password_answer(True)

    async def spread_password(self, old, new):
        """The new password into every service that checks the account's;
        empty, or why one did not take it."""
        import aiohttp  # the server's own library
        user = str(self.account.get("user", ""))
        async with aiohttp.ClientSession() as session:
            if self.web_control and isinstance(self.web_routes, list):
                for route in self.web_routes:
                    digest = route.get("digest")
                    if isinstance(digest, dict) and digest.get("user") == user and digest.get("password") == old:
                        digest["password"] = new
                try:
                    async with session.post(self.web_control + "/__fake/routes", data=json.dumps(self.web_routes),
                                            ssl=False) as resp:
                        if resp.status != 200:
                            return f"the web routes: status {resp.status}"
                except aiohttp.ClientError as e:
                    return f"the web routes: {type(e).__name__}"
            if self.aps_control and isinstance(self.aps_scenario, dict):
                account = self.aps_scenario.setdefault("account", {})
                if account.get("password") == old:
                    account["password"] = new
                try:
                    async with session.post(self.aps_control + "/__fake/scenario",
                                            data=json.dumps(self.aps_scenario)) as resp:
                        if resp.status != 200:
                            return f"the address server: status {resp.status}"
                except aiohttp.ClientError as e:
                    return f"the address server: {type(e).__name__}"
        if self.rtc is not None:
            answer = await self.rtc_cmd({"cmd": "set", "key": "password", "value": new}, "registration password")
            if not answer or not answer.get("ok"):
                return "the RTC server: " + str((answer or {}).get("error", "no answer"))
        return ""

    async def after_answer(self):
        """The RTC side of the answers just sent: calls, recordings."""
        for c in list(self.confs.values()):
            if c.pop("_call_in", False):
                if self.call_in_delay_ms:
                    await asyncio.sleep(self.call_in_delay_ms / 1000.0)
                await self.rtc_cmd({"cmd": "call", "conference": c["conf_id"], "name": c["name"]},
                                   f"call {c['conf_id']}")
        for rec_id, r in list(self.recordings.items()):
            play = r.pop("_play", None)
            if play is None:
                continue
            state = r["state"]
            if self.record_notices:
                await self.rtc_cmd({"cmd": "play", "msg": "recordinfo_notify", "record_type": state,
                                    "record_mode": r["recorder_mode"]}, f"recordinfo_notify {state}")
            if play == "start":
                if self.record_notices:
                    await self.rtc_cmd({"cmd": "play", "msg": "confinfo_ind",
                                        "data": {"record_type": state, "record_mode": r["recorder_mode"]}},
                                       f"confinfo_ind record_mode {r['recorder_mode']}")
                await self.rtc_cmd({"cmd": "recorder", "on": True, "label": RECORDER_LABEL}, "recorder joins")
            if play == "stop":
                # Gone from the platform before the room hears of it: whoever
                # sees the recorder leave finds no recording any more.
                del self.recordings[rec_id]
                await self.rtc_cmd({"cmd": "recorder", "on": False, "label": RECORDER_LABEL}, "recorder leaves")
        if self.rtc is not None:
            for number in [n for n in self.refused if n not in self.refused_sent]:
                await self.rtc_cmd({"cmd": "refuse", "number": number, "on": True}, f"refuse {number}")
            for number in [n for n in self.refused_sent if n not in self.refused]:
                await self.rtc_cmd({"cmd": "refuse", "number": number, "on": False}, f"answer {number}")
            self.refused_sent = list(self.refused)

    async def rtc_cmd(self, request, what):
        if self.rtc is None:
            return None
        answer = await self.rtc.cmd(request)
        if what:
            self.rtc_events.append(f"{what}: {'ok' if answer.get('ok') else answer.get('error', 'failed')}")
        return answer

    # -- control -----------------------------------------------------------------

    async def control(self, method, what, data):
        """(status, JSON object) of a /__fake/platform/<what> call."""
        if what == "state" and method == "GET":
            return 200, {"ok": True, "enabled": self.enabled, "now": wire_time(self.now),
                         "deadline": self.current_deadline(), "rtc_control": self.rtc_port,
                         "confs": masked(list(self.confs.values())), "bookings": masked(list(self.bookings.values())),
                         "room_meetings": masked(list(self.room_meetings.values())),
                         "recordings": list(self.recordings.values()),
                         "room": masked(self.room), "refused": list(self.refused), "rtc_events": list(self.rtc_events),
                         "conf_log": list(self.conf_log), "user": dict(self.user),
                         "password_changes": list(self.password_changes)}
        if method != "POST":
            return 404, {"ok": False, "error": f"unknown control platform/{what}"}
        if what == "reset":
            self.reset()
            return 200, {"ok": True}
        if what == "clock":
            when = parse_time(data.get("now") if isinstance(data, dict) else None)
            if when is None:
                return 400, {"ok": False, "error": "now: an ISO 8601 time"}
            self.now = when
            self.clock_set = True
            return 200, {"ok": True, "now": wire_time(self.now)}
        if what == "room_meetings":
            items = data if isinstance(data, list) else [data]
            if not all(isinstance(c, dict) for c in items):
                return 400, {"ok": False, "error": "room meetings are objects"}
            made = [self.add_room_meeting(c) for c in items]
            return 200, {"ok": True, "room_meetings": [{"conf_id": c["conf_id"], "meeting_id": c["meeting_id"]}
                                                       for c in made]}
        if what == "bookings":
            items = data if isinstance(data, list) else [data]
            if not all(isinstance(b, dict) for b in items):
                return 400, {"ok": False, "error": "bookings are objects"}
            made = [self.add_booking(b, seeded=True) for b in items]
            return 200, {"ok": True, "bookings": [{"conf_id": b["conf_id"], "meeting_id": b["meeting_id"]}
                                                  for b in made]}
        if what == "config":
            if not isinstance(data, dict):
                return 400, {"ok": False, "error": "an object"}
            if "on" in data:
                self.enabled = bool(data["on"])
            if "rtc_control" in data:
                if self.rtc is not None:
                    self.rtc.close()
                self.rtc_port = int(data["rtc_control"] or 0)
                self.rtc = RtcControl(self.rtc_port) if self.rtc_port else None
            if "deadline" in data:
                self.deadline = str(data["deadline"]) if data["deadline"] else None
            if "taken_names" in data:
                self.taken_names = set(str(n) for n in data["taken_names"])
            if "record_notices" in data:
                self.record_notices = bool(data["record_notices"])
            if "call_in_delay_ms" in data:
                self.call_in_delay_ms = max(0, min(int(data["call_in_delay_ms"] or 0), 10000))
            if isinstance(data.get("user"), dict):
                self.user.update(data["user"])
            if "account" in data:
                account = data["account"]
                self.account = {k: str(v) for k, v in account.items()} if isinstance(account, dict) else None
            if "web_control" in data:
                self.web_control = str(data["web_control"] or "").rstrip("/")
            if "web_routes" in data:
                self.web_routes = data["web_routes"] if isinstance(data["web_routes"], list) else None
            if "aps_control" in data:
                self.aps_control = str(data["aps_control"] or "").rstrip("/")
            if "aps_scenario" in data:
                self.aps_scenario = data["aps_scenario"] if isinstance(data["aps_scenario"], dict) else None
            return 200, {"ok": True}
        return 404, {"ok": False, "error": f"unknown control platform/{what}"}


def request_fields(query, body, content_type):
    """The fields of a request: its query, and a form body's (the later wins)."""
    fields = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if body and not content_type.startswith("multipart/") and not body.lstrip().startswith(("{", "[", "<")):
        fields.update(urllib.parse.parse_qsl(body, keep_blank_values=True))
    return fields
