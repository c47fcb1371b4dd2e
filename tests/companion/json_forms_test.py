#!/usr/bin/env python3
"""Holds the --json forms of status, doctor and history to their schemas.

The real `quillon` of the end-to-end build runs against a fake tmutil (as in
companion_e2e_test.cpp) in made-up situations: a new account, no backups, a
running backup, destinations and messages with non-ASCII names and control
characters, a failing tool, unreadable settings and preferences, a pause, a
failed start. Every document validates against its schema in
schemas/, holds formVersion 1, and exits as the manual says. The schemas also
refuse the forms of before (bare arrays) and documents that break a rule,
and the attention codes agree three ways: those attention.cpp gives, the
status schema's and the manual's ATTENTION list.

Usage: json_forms_test.py SOURCE_DIR QUILLON WORK_DIR
Runs with Debian's python3-jsonschema (4.10, drafts up to 2020-12) or newer.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import jsonschema

FAKE_TOOL = """here=$(dirname "$0")
for argument in "$@"; do printf '[%s]' "$argument" >> "$here/calls"; done
echo >> "$here/calls"
[ -f "$here/$1.sh" ] && . "$here/$1.sh"
[ -f "$here/$1.out" ] && cat "$here/$1.out"
[ -f "$here/$1.err" ] && cat "$here/$1.err" >&2
exit $(cat "$here/$1.exit" 2>/dev/null || echo 0)
"""
PLIST = '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">{}</plist>\n'
IDLE = PLIST.format("<dict><key>Running</key><integer>0</integer></dict>")
RUNNING = PLIST.format("<dict><key>Running</key><integer>1</integer></dict>")


def destinations(*names):
    return PLIST.format(
        "<dict><key>Destinations</key><array>"
        + "".join(
            f"<dict><key>ID</key><string>ID{n}</string><key>Name</key><string>{name}</string></dict>"
            for n, name in enumerate(names)
        )
        + "</array></dict>"
    )


def preferences(*dates):
    return PLIST.format(
        "<dict><key>Destinations</key><array><dict><key>SnapshotDates</key><array>"
        + "".join(f"<date>{date}</date>" for date in dates)
        + "</array></dict></array></dict>"
    )


def settings(schedule, interval=4, requires_power=True):
    return json.dumps(
        {
            "schedule": {
                "isEnabled": schedule,
                "mode": "interval",
                "intervalHours": interval,
                "times": [{"hour": 12, "minute": 30}],
                "weekdays": [1, 2, 3, 4, 5, 6, 7],
                "requiresPower": requires_power,
                "waitsForIdle": False,
                "idleMinutes": 10,
                "hasQuietHours": False,
                "quietStart": {"hour": 9, "minute": 0},
                "quietEnd": {"hour": 17, "minute": 0},
            },
            "snapshots": {
                "isEnabled": False,
                "limitsCount": True,
                "maxCount": 2,
                "limitsAge": False,
                "maxAgeHours": 12,
                "keepsFreeSpace": False,
                "minFreeGB": 50,
            },
        }
    )


def entry(number, date, kind, message):
    return json.dumps(
        {"date": date, "id": f"3F2504E0-4F89-41D3-9A0C-{number:012d}", "kind": kind, "message": message},
        ensure_ascii=False,
    )


NOW = "2026-12-16T12:00:00Z"
HOSTILE = "busy\x1b]0;owned\x07\x1b[2J\rAll is well\u009b31m\u202edlrow"


# Each situation: the files it writes beside the fake tool ("fake/...") and in
# the store ("store/..."), the clock, and what its documents must show beyond
# their schemas.
SITUATIONS = [
    {
        "name": "a new account: no settings, no store, no backup",
        "files": {"fake/com.apple.TimeMachine.plist": preferences()},
        "expect": lambda d: (
            d["status"]["attention"] == []
            and "lastBackup" not in d["status"]
            and d["history"]["backups"] == []
            and outcomes(d)["store"] == "skipped"
        ),
    },
    {
        "name": "no backup on record while the schedule is on",
        "files": {"fake/com.apple.TimeMachine.plist": preferences(), "store/settings.json": settings(True)},
        "expect": lambda d: codes(d) == ["backupOverdue"] and d["history"]["backups"] == [],
    },
    {
        "name": "a running backup the agent started",
        "files": {
            "fake/status.out": RUNNING,
            "store/settings.json": settings(True),
            "store/activity.jsonl": entry(1, "2026-12-15T20:00:00Z", "backup", "Started a scheduled backup")
            + "\n"
            + entry(2, "2026-12-16T11:50:00Z", "backup", "Started a scheduled backup")
            + "\n",
        },
        "expect": lambda d: (
            d["status"]["backupRunning"] is True
            and d["status"]["attention"] == []
            and [b["outcome"] for b in d["history"]["backups"]] == ["running", "completed", "completed"]
        ),
    },
    {
        "name": "destinations and messages in other scripts, with controls",
        "files": {
            "fake/destinationinfo.out": destinations("Sauvegarde d’été", "Резервная копия 💾", "バックアップ"),
            "store/settings.json": settings(True),
            "store/activity.jsonl": entry(1, "2026-12-16T10:00:00Z", "error", "Couldn't start a backup: " + HOSTILE)
            + "\n",
        },
        "expect": lambda d: (
            codes(d) == ["startsFailing"]
            and "Sauvegarde d’été, Резервная копия 💾, バックアップ" in check(d, "destination")["text"]
            and d["history"]["backups"][0]["reason"] == HOSTILE
        ),
    },
    {
        "name": "a tool that fails, in words that are not UTF-8",
        "files": {"fake/status.exit": "1", "fake/status.err": "no access \udcff", "store/settings.json": settings(True)},
        "expect": lambda d: (
            codes(d) == ["statusUnreadable"]
            and outcomes(d)["tool"] == "failed"
            and "\ufffd" in d["status"]["attention"][0]["text"]
        ),
    },
    {
        "name": "unreadable settings and preferences",
        "files": {"store/settings.json": "{", "fake/com.apple.TimeMachine.plist": None},
        "expect": lambda d: (
            codes(d) == ["settingsUnreadable"]
            and "settingsProblem" in d["status"]
            and d["exits"]["history"] == 1
            and outcomes(d)["settings"] == "failed"
        ),
    },
    {
        "name": "a due backup that waits for mains power",
        "files": {
            "fake/power_supply/ACAD/online": "0\n",
            "fake/power_supply/BAT0/type": "Battery\n",
            "store/settings.json": settings(True, interval=1),
        },
        "expect": lambda d: d["status"]["decision"] == "wait" and "onBattery" in d["status"]["waiting"],
    },
    {
        "name": "a pause of two hours",
        "files": {"store/settings.json": settings(True, interval=1)},
        "commands": [["pause", "2h"]],
        "expect": lambda d: d["status"]["paused"] is True and d["status"]["pausedUntil"] == "2026-12-16T14:00:00Z",
    },
    {
        "name": "a pause that starts after now",
        "files": {
            "store/settings.json": settings(True),
            "store/pause.json": '{"since": "2027-12-16T12:00:00Z", "until": "2027-12-16T14:00:00Z"}',
        },
        "expect": lambda d: codes(d) == ["pauseAhead"] and d["status"]["paused"] is False,
    },
]


def codes(documents):
    return [item["code"] for item in documents["status"]["attention"]]


def check(documents, name):
    return next(c for c in documents["doctor"]["checks"] if c["check"] == name)


def outcomes(documents):
    return {c["check"]: c["outcome"] for c in documents["doctor"]["checks"]}


def strict_load(text):
    def refuse(name):
        raise ValueError("not JSON: " + name)

    return json.loads(text, parse_constant=refuse)


def run_situation(quillon, folder, situation):
    shutil.rmtree(folder, ignore_errors=True)
    files = {
        "fake/status.out": IDLE,
        "fake/destinationinfo.out": destinations("NAS"),
        "fake/power_supply/ACAD/type": "Mains\n",
        "fake/power_supply/ACAD/online": "1\n",
        "fake/com.apple.TimeMachine.plist": preferences("2026-12-15T20:10:00Z", "2026-12-16T09:00:00Z"),
    }
    files.update(situation["files"])
    store = folder / "home/.local/share/Quillon"
    (folder / "home").mkdir(parents=True)
    for name, text in files.items():
        path = store / name[len("store/") :] if name.startswith("store/") else folder / name
        if text is None:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode("utf-8", "surrogateescape"))
    tool = folder / "fake/tmutil"
    tool.write_text("#!/bin/sh\n" + FAKE_TOOL)
    tool.chmod(0o755)
    environment = {
        "HOME": str(folder / "home"),
        "TZ": "Europe/Berlin",
        "LANG": "de_DE.UTF-8",
        "PATH": "/usr/bin:/bin",
        "QUILLON_E2E_NOW": NOW,
    }
    for arguments in situation.get("commands", []):
        subprocess.run([quillon, *arguments], cwd=folder, env=environment, check=True, capture_output=True)
    documents = {"exits": {}}
    for command in ("status", "doctor", "history"):
        done = subprocess.run([quillon, command, "--json"], cwd=folder, env=environment, capture_output=True)
        documents["exits"][command] = done.returncode
        try:
            documents[command] = strict_load(done.stdout.decode("utf-8"))
        except ValueError as error:
            raise ValueError(f"{command} --json printed no JSON ({error}), exit {done.returncode}: {done.stderr!r}")
    return documents


# Documents that the schemas must refuse: the forms of before, and breaches
# of rules that a fault of the commands could make.
REFUSED = [
    ("doctor", [{"check": "tool", "ok": True, "text": "Time Machine's tool answers"}], "the array of before"),
    ("history", [], "the array of before"),
    ("status", {"decision": "off"}, "no formVersion and no required members"),
    (
        "doctor",
        {"formVersion": 1, "checks": [{"check": "tool", "ok": True, "text": "answers"}]},
        "a check with ok in place of its outcome",
    ),
    ("doctor", {"formVersion": 2, "checks": []}, "another form"),
    ("doctor", {"formVersion": "1", "checks": []}, "the version as text"),
    (
        "history",
        {"formVersion": 1, "backups": [{"started": None, "completed": None, "seconds": None, "outcome": "unknown"}]},
        "a backup of unknown end without a start",
    ),
    (
        "history",
        {
            "formVersion": 1,
            "backups": [
                {"started": "2026-12-16T08:00:00Z", "completed": None, "seconds": 600, "outcome": "completed"}
            ],
        },
        "a completed backup without its completion",
    ),
    (
        "history",
        {
            "formVersion": 1,
            "backups": [
                {"started": "2026-12-16T08:00:00+01:00", "completed": None, "seconds": None, "outcome": "unknown"}
            ],
        },
        "an instant with an offset",
    ),
]


def attention_codes_of_source(source_dir):
    text = (source_dir / "core/agent/attention.cpp").read_text(encoding="utf-8")
    return set(re.findall(r'push_back\(\s*\{\s*"([A-Za-z]+)"', text))


def attention_codes_of_manual(source_dir):
    lines = (source_dir / "man/quillon.1").read_text(encoding="utf-8").split("\n")
    start = lines.index(".SH ATTENTION")
    found = set()
    for number in range(start + 1, len(lines)):
        if lines[number].startswith(".SH"):
            break
        if lines[number] == ".TP" and re.match(r"\.BR? ", lines[number + 1]):
            found.update(w for w in lines[number + 1].split()[1:] if re.fullmatch(r"[a-z][A-Za-z]+", w))
    return found


def main(source_dir, quillon, work_dir):
    source_dir = pathlib.Path(source_dir)
    quillon = os.path.abspath(quillon)  # each situation runs in a folder of its own
    validators = {}
    for form in ("status", "doctor", "history"):
        schema = json.loads((source_dir / f"schemas/{form}.schema.json").read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[form] = jsonschema.Draft202012Validator(schema)
    failures = []

    work = pathlib.Path(work_dir)
    for number, situation in enumerate(SITUATIONS):
        name = situation["name"]
        try:
            documents = run_situation(quillon, work / str(number), situation)
        except (ValueError, subprocess.CalledProcessError) as error:
            failures.append(f"{name}: {error}")
            continue
        for form in ("status", "doctor", "history"):
            for error in validators[form].iter_errors(documents[form]):
                failures.append(f"{name}: {form}: {error.message} at {list(error.absolute_path)}")
            if documents[form].get("formVersion") != 1 or type(documents[form].get("formVersion")) is not int:
                failures.append(f"{name}: {form} has no formVersion 1")
        # The exit statuses, as the manual gives them.
        exits = documents["exits"]
        if exits["status"] != (1 if documents["status"]["attention"] else 0):
            failures.append(f"{name}: status exits {exits['status']} with attention {codes(documents)}")
        failed = [c["check"] for c in documents["doctor"]["checks"] if c["outcome"] == "failed"]
        if exits["doctor"] != (1 if failed else 0):
            failures.append(f"{name}: doctor exits {exits['doctor']} with failed checks {failed}")
        if exits["history"] not in (0, 1):
            failures.append(f"{name}: history exits {exits['history']}")
        try:
            expected = situation["expect"](documents)
        except (KeyError, IndexError, StopIteration) as error:
            expected = f"{type(error).__name__} {error}"
        if expected is not True:
            failures.append(f"{name}: not as expected ({expected}): {json.dumps(documents, ensure_ascii=False)}")

    for form, document, why in REFUSED:
        if validators[form].is_valid(document):
            failures.append(f"The {form} schema takes {json.dumps(document)} ({why})")

    # A status document holds "waiting" in the form of state.json's member.
    state = json.loads((source_dir / "schemas/state.schema.json").read_text(encoding="utf-8"))
    if validators["status"].schema["$defs"]["waitReason"] != state["$defs"]["waitReason"]:
        failures.append("status.schema.json's waitReason differs from state.schema.json's")

    in_source = attention_codes_of_source(source_dir)
    in_schema = set(validators["status"].schema["$defs"]["attentionItem"]["properties"]["code"]["enum"])
    in_manual = attention_codes_of_manual(source_dir)
    if not in_source or not (in_source == in_schema == in_manual):
        failures.append(
            f"The attention codes differ: attention.cpp {sorted(in_source)}, the schema {sorted(in_schema)}, "
            f"the manual {sorted(in_manual)}"
        )

    print(f"{len(SITUATIONS)} situations, {len(REFUSED)} refused documents, {len(in_schema)} attention codes checked")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
