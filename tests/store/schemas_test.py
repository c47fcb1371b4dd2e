#!/usr/bin/env python3
"""Holds the store's JSON Schemas and its readers to each other, both ways.

Every record that the store's writers produce (store_records_tool write)
validates against its schema, and the table of documents
(record_documents.json) is read alike by the readers (store_records_tool
read) and by the schemas: each document that the readers take, the schema
takes; each one they refuse, the schema refuses.

Usage: schemas_test.py SCHEMAS_DIR TOOL TABLE WORK_DIR
Runs with Debian's python3-jsonschema (4.10, drafts up to 2020-12) or newer.
"""
import json
import pathlib
import shutil
import subprocess
import sys

import jsonschema

RECORDS = {
    "settings.json": "settings",
    "state.json": "state",
    "pause.json": "pause",
}


def strict_load(text):
    # The readers refuse NaN and Infinity, which Python's reader would take.
    def refuse(name):
        raise ValueError("not JSON: " + name)

    return json.loads(text, parse_constant=refuse)


def main(schemas_dir, tool, table_path, work_dir):
    schemas_dir = pathlib.Path(schemas_dir)
    validators = {}
    # The folder also holds the schemas of the companion's --json forms,
    # which tests/companion/json_forms_test.py holds to their output.
    for record in ["activity-entry", "pause", "settings", "state"]:
        path = schemas_dir / f"{record}.schema.json"
        if not path.exists():
            print(f"Expected the schema {path.name} in {schemas_dir}")
            return 1
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[record] = jsonschema.Draft202012Validator(schema)

    failures = []

    # Every record the writers produce validates.
    work = pathlib.Path(work_dir)
    shutil.rmtree(work, ignore_errors=True)
    sys.stdout.flush()
    subprocess.run([tool, "write", str(work)], check=True)
    seen = dict.fromkeys(list(RECORDS.values()) + ["activity-entry"], 0)
    for store in sorted(work.iterdir()):
        for name, record in RECORDS.items():
            path = store / name
            if not path.exists():
                continue
            seen[record] += 1
            for error in validators[record].iter_errors(strict_load(path.read_text(encoding="utf-8"))):
                failures.append(f"{path}: {error.message} at {list(error.absolute_path)}")
        log = store / "activity.jsonl"
        if log.exists():
            for number, line in enumerate(log.read_text(encoding="utf-8").split("\n"), 1):
                if not line:
                    continue
                seen["activity-entry"] += 1
                for error in validators["activity-entry"].iter_errors(strict_load(line)):
                    failures.append(f"{log} line {number}: {error.message}")
    for record, count in seen.items():
        if count == 0:
            failures.append(f"The writers produced no {record} record")

    # The readers agree with the table...
    sys.stdout.flush()
    if subprocess.run([tool, "read", table_path]).returncode != 0:
        failures.append("The readers disagree with the table (above)")
    # ...and so do the schemas.
    table = json.loads(pathlib.Path(table_path).read_text(encoding="utf-8"))
    for row in table:
        document = strict_load(row["document"])
        valid = validators[row["record"]].is_valid(document)
        if valid != row["reads"]:
            failures.append(
                f"The {row['record']} schema {'takes' if valid else 'refuses'} {row['document']} ({row['why']})"
            )
    taken = sum(1 for row in table if row["reads"])
    print(f"{sum(seen.values())} written records and {len(table)} documents ({taken} taken) checked")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
