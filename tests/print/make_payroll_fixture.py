#!/usr/bin/env python3
"""Writes the invented payroll the print tests read: 300 distinct names with
distinct amounts, a few names long enough to need a smaller size.

Usage: make_payroll_fixture.py > tests/fixtures/payroll-300.csv
       make_payroll_fixture.py --departments < tests/fixtures/payroll-300.csv \
           > tests/fixtures/payroll-departments.csv
The second gives the same people a 社員番号 and one of four 所属 of unequal
sizes, mixed through the list as an export sorted by name has them.
The output is committed; the generator stays so the list can be made again.
"""
import sys

DEPARTMENTS = ["営業部", "総務部", "製造部", "経理部"]


def departments():
    rows = sys.stdin.read().split("\r\n")[1:]
    out = sys.stdout
    out.write("社員番号,氏名,所属,支給額\r\n")
    for k, row in enumerate(r for r in rows if r):
        name, amount = row.split(",")
        department = DEPARTMENTS[[0, 0, 1, 1, 2, 2, 3, 0, 1, 3][(k * 7) % 10]]
        out.write(f"{10001 + k:06d},{name},{department},{amount}\r\n")

SURNAMES = ["青木", "石川", "上野", "江口", "大森", "加納", "北村", "久保", "小林", "坂口",
            "柴田", "菅原", "瀬川", "高田", "千葉", "土屋", "徳永", "中野", "西岡", "野村"]
GIVEN = ["葵", "明美", "勇気", "恵子", "和也", "健太", "早紀", "翔太", "真一", "隆",
         "智子", "直樹", "七海", "浩二", "文子", "誠", "美穂", "康弘", "由紀", "亮介"]
LONG = ["アレクサンドラ・ヴィルヘルミナ・松本", "勅使河原 三郎左衛門之助", "ファン・デル・ヴェルデン 花子",
        "長宗我部 右京之進 太郎兵衛"]


def main():
    state = 20261225

    def rand(n):
        nonlocal state
        state = (state * 1103515245 + 12345) % 2**31
        return state % n

    names = []
    for i in range(len(SURNAMES) * len(GIVEN)):
        names.append(f"{SURNAMES[i % len(SURNAMES)]} {GIVEN[(i * 7 + i // len(SURNAMES)) % len(GIVEN)]}")
    names = sorted(set(names), key=lambda n: (rand(1000), n))[: 300 - len(LONG)]
    for k, name in enumerate(LONG):
        names.insert(37 + 71 * k, name)

    amounts = set()
    out = sys.stdout
    out.write("氏名,支給額\r\n")
    for name in names:
        while True:
            amount = 120000 + rand(530000)
            if amount not in amounts:
                amounts.add(amount)
                break
        out.write(f"{name},{amount}\r\n")


if "--departments" in sys.argv[1:]:
    departments()
else:
    main()
