#!/usr/bin/env python3
"""Readies the accounts of the save load: registers and verifies one account per connection,
reading each verification code from the service's outbox folder, and logs each in.

    save_load_accounts.py BASE_URL DATA_DIR COUNT OUT_DIR

Writes OUT_DIR/accounts.txt, one "email token" line per account, and OUT_DIR/record.json, the
late-game record (about 5 kB, the same as bench/late_game_record.h) that every save posts."""

import json
import pathlib
import re
import sys
import urllib.request

PASSWORD = "Save-Load-Passphrase-4711"


def post(base_url, path, body):
    request = urllib.request.Request(base_url + path, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        answer = json.load(reply)
    if not answer.get("success"):
        sys.exit(f"{path} refused: {answer}")
    return answer


def code_for(outbox, email):
    for mail in sorted(outbox.glob("*.eml"), reverse=True):
        text = mail.read_text(errors="replace")
        if email in text:
            found = re.search(r"verification code is: ([0-9]{6})", text)
            if found:
                return found.group(1)
    sys.exit(f"no verification mail for {email} in {outbox}")


def late_game_record():
    upgrades = {f"upgrade_{i}": {"level": 40 + i, "cost": str(1000 * i + 115)} for i in range(30)}
    pets = {f"pet_{i}": {"level": i, "hunger": 0.25 * (i % 4), "element": "water",
                         "last_fed": 1700000000.5 + i} for i in range(12)}
    weapons = {f"weapon_{i}": {"level": i + 1, "element": "fire"} for i in range(15)}
    spells = [{"name": f"spell_{i}", "power": 1.5 * i, "learned_at": 1700000000 + i}
              for i in range(40)]
    return {"bubbleCount": "987654321098", "rubies": "1234", "diamonds": 5678,
            "weeklyBubbles": "123456.5", "bubblesPerSecond": 98765.25, "upgrades": upgrades,
            "pets": pets, "weapons": weapons, "learnedSpells": spells,
            "library": {"books": 120, "artifacts": ["orb", "quill", "lens"]},
            "username": "Bench Player"}


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    base_url, data_dir, count, out_dir = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    outbox = pathlib.Path(data_dir) / "outbox"
    out = pathlib.Path(out_dir)
    lines = []
    for number in range(count):
        email = f"saver{number}@example.com"
        post(base_url, "/prod/auth/register",
             {"email": email, "password": PASSWORD, "username": f"Saver {number}"})
        post(base_url, "/prod/auth/confirm", {"email": email, "code": code_for(outbox, email)})
        token = post(base_url, "/prod/auth/login", {"email": email, "password": PASSWORD})["token"]
        lines.append(f"{email} {token}\n")
    (out / "accounts.txt").write_text("".join(lines))
    (out / "record.json").write_text(json.dumps(late_game_record(), separators=(",", ":")))


main()
