#!/usr/bin/env python3
"""Writes a payroll file of invented Japanese names and monthly amounts.

Usage: make-payroll-fixture.py ROWS [SEED] > FILE.csv

The same rows and seed always give the same bytes: UTF-8 with a BOM, CRLF,
the header 氏名,支給額 and amounts with grouping commas, as a spreadsheet
exports them. The sheet's memory benchmark reads `make-payroll-fixture.py 100000`.
"""
import random
import sys

FAMILY = ("佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 "
          "木村 林 斎藤 清水 山崎 森 池田 橋本 阿部 石川 山下 中島 石井 小川 前田 岡田 長谷川 "
          "藤田 後藤 近藤 村上 遠藤 青木 坂本 斉藤 福田 太田 西村 藤井 金子 岡本 藤原 三浦 "
          "中野 原田 松田 竹内 小野 田村 中山 和田 石田 森田 上田 原 内田 柴田 酒井 宮崎 横山 "
          "宮本 高木 安藤 工藤 大野 丸山 今井 河野 藤本 村田 武田 上野 杉山 増田 小山 大塚 "
          "平野 菅原 久保 松井 千葉 岩崎 桜井 木下 野口 松尾 菊地 野村 新井 渡部 曽根 表 能登").split()
GIVEN = ("太郎 次郎 健一 健太 翔太 大輔 直樹 拓也 和也 達也 浩二 誠 剛 亮 学 修 博 聡 "
         "花子 美咲 陽子 恵子 由美 直美 裕子 真由美 智子 彩 愛 舞 結衣 美穂 千尋 沙織 "
         "奈々 麻衣 さくら ひかり みどり かおり ソノミ ソウタ 能久 表太 十兵衛 能子").split()


def main():
    rows = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 300)
    out = sys.stdout.buffer
    out.write("\ufeff氏名,支給額\r\n".encode("utf-8"))
    for _ in range(rows):
        name = f"{rng.choice(FAMILY)} {rng.choice(GIVEN)}"
        amount = rng.randrange(150_000, 450_000) + rng.choice((0, 0, 5, 50, 500, 2000, 7777))
        out.write(f'{name},"{amount:,}"\r\n'.encode("utf-8"))


if __name__ == "__main__":
    main()
