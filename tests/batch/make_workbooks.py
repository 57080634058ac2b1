#!/usr/bin/python3
"""Workbooks for the reader's tests, made by openpyxl (Debian's python3-openpyxl)
as a script would make them (its strings are inline), with the few things
openpyxl never writes (a formula's stored result, shared strings, rich text
with ふりがな) patched into its XML; and the hostile files a reader must refuse.

    make_workbooks.py FOLDER
"""
import datetime
import io
import os
import re
import struct
import sys
import zipfile

import olefile
import openpyxl
from openpyxl.styles import Font
from openpyxl.utils.datetime import CALENDAR_MAC_1904


def patched(data, edits, added=None):
    """The workbook `data` with its parts rewritten by {part: [(pattern,
    replacement)]}, each pattern matching once, and the parts `added`."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            content = source.read(item.filename)
            if item.filename in edits:
                text = content.decode("utf-8")
                for pattern, replacement in edits[item.filename]:
                    text, count = re.subn(pattern, replacement, text)
                    assert count == 1, (item.filename, pattern, count)
                content = text.encode("utf-8")
            target.writestr(item, content)
        for part, content in (added or {}).items():
            target.writestr(part, content.encode("utf-8"))
    return out.getvalue()


def saved(book):
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def payroll():
    book = openpyxl.Workbook()
    settings = book.active
    settings.title = "設定"
    settings["A1"] = "hidden"
    settings.sheet_state = "hidden"

    january = book.create_sheet("1月")
    january["A1"] = "2024年1月分 給与一覧"
    january["A1"].font = Font(bold=True)
    january.merge_cells("A1:G1")
    january.append(["社員番号", "氏名", "所属", "支給額", "支給日", None, "備考"])
    january.append(["00123", "山田 太郎", "総務部", 250000, datetime.date(2024, 1, 25)])
    january.append(["00124", "佐藤 花子", "営業部", "250,000", datetime.date(2024, 1, 25),
                    None, "確認済"])
    january["E3"].number_format = "yyyy/m/d"
    january["E4"].number_format = '[$-411]ggge"年"m"月"d"日"'
    # Row 5 stays empty.
    january["A6"], january["B6"], january["C6"] = "00125", "鈴木 一郎", "経理部"
    january["D6"] = "=D3+1000"
    january["E6"] = datetime.time(9, 30)
    january["E6"].number_format = "h:mm"
    january["G6"] = True
    january["A7"], january["B7"], january["C7"] = "00126", "田中", "総務部"
    january["D7"] = "=SUM(D3:D6)"
    january["G7"] = "#N/A"
    january.append(["00127", "高橋", "開発部", 1234.5, None, None, 0.1 + 0.2])

    february = book.create_sheet("2月")
    february.append(["氏名", "支給額"])
    february.append(["伊藤", 180000])

    data = saved(book)
    # A formula's stored result, which openpyxl leaves empty; two names as
    # shared strings, one of them rich text with its ふりがな; an inline
    # string of two runs.
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    shared = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"
    data = patched(data, {
        "xl/worksheets/sheet2.xml": [
            (r'<c r="D6"><f>D3\+1000</f><v\s*/?>(</v>)?', '<c r="D6"><f>D3+1000</f><v>251000</v>'),
            (r'<c r="B3" t="inlineStr"><is><t>[^<]*</t></is></c>', '<c r="B3" t="s"><v>0</v></c>'),
            (r'<c r="B4" t="inlineStr"><is><t>[^<]*</t></is></c>', '<c r="B4" t="s"><v>1</v></c>'),
            (r'<c r="B7" t="inlineStr"><is><t>[^<]*</t></is></c>',
             '<c r="B7" t="inlineStr"><is><r><t>田中</t></r>'
             '<r><rPr><b/></rPr><t xml:space="preserve"> 次郎</t></r></is></c>'),
        ],
        "xl/_rels/workbook.xml.rels": [
            (r"</Relationships>",
             f'<Relationship Id="rIdStrings" Type="{shared}" Target="sharedStrings.xml"/>'
             "</Relationships>"),
        ],
        "[Content_Types].xml": [
            (r"</Types>",
             '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>'),
        ],
    }, {
        "xl/sharedStrings.xml":
            f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{main}" count="2" uniqueCount="2">'
            "<si><t>山田 太郎</t></si>"
            '<si><r><t>佐藤</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 花子</t></r>'
            '<rPh sb="0" eb="2"><t>サトウ</t></rPh><phoneticPr fontId="0"/></si></sst>',
    })
    return data


def kinds():
    """An amount in every form a cell holds one, and in the forms that are
    none: a date, TRUE, an error value, a formula stored without its result."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "給与"
    sheet.append(["氏名", "支給額"])
    sheet.append(["山田", 250000])
    sheet.append(["佐藤", "250,000"])
    sheet.append(["鈴木", datetime.date(2024, 1, 25)])
    sheet["B4"].number_format = "yyyy/m/d"
    sheet.append(["高橋", True])
    sheet.append(["田中", "#N/A"])
    sheet.append(["伊藤", "=B2*2"])
    sheet.append(["渡辺", 12345.0])
    return saved(book)


def long_sheet(dimension):
    """Seventy people, the last with a note in a third column no row above
    has: with its used range stated as openpyxl states it, with none, or
    with one too narrow (`dimension` None, "", or the range)."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "名簿"
    sheet.append(["氏名", "支給額"])
    for i in range(1, 70):
        sheet.append([f"社員{i}", 1000 * i])
    sheet.append(["社員70", 70000, "備考"])
    data = saved(book)
    if dimension is None:
        return data
    part = "xl/worksheets/sheet1.xml"
    replacement = f'<dimension ref="{dimension}"/>' if dimension else ""
    return patched(data, {part: [(r'<dimension ref="[^"]*"\s*/>', replacement)]})


def mac_dates():
    book = openpyxl.Workbook()
    book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet.title = "日付"
    sheet["A1"] = datetime.date(2024, 1, 25)
    sheet["A1"].number_format = "yyyy-mm-dd"
    return saved(book)


def with_part(data, part, content):
    """The workbook with one part's content replaced."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            if item.filename != part:
                target.writestr(item, source.read(item.filename))
        with target.open(part, "w") as stream:
            content(stream)
    return out.getvalue()


def spaces(mebibytes):
    def write(stream):
        stream.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                     b"<sheetData>")
        block = b" " * (1 << 20)
        for _ in range(mebibytes):
            stream.write(block)
        stream.write(b"</sheetData></worksheet>")
    return write


def lying_about_size(data, part, told):
    """The zip with `part`'s unpacked size given as `told` in both of its headers."""
    data = bytearray(data)
    name = part.encode()
    local = data.find(b"PK\x03\x04" + b"\x00" * 0)
    while local >= 0:
        length = struct.unpack_from("<H", data, local + 26)[0]
        if data[local + 30:local + 30 + length] == name:
            struct.pack_into("<I", data, local + 22, told)
        local = data.find(b"PK\x03\x04", local + 4)
    central = data.find(b"PK\x01\x02")
    while central >= 0:
        length = struct.unpack_from("<H", data, central + 28)[0]
        if data[central + 46:central + 46 + length] == name:
            struct.pack_into("<I", data, central + 24, told)
        central = data.find(b"PK\x01\x02", central + 4)
    return bytes(data)


def flagged_encrypted(data):
    """The zip with every entry marked as encrypted (traditional PKWARE)."""
    data = bytearray(data)
    for signature, offset in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        at = data.find(signature)
        while at >= 0:
            flags = struct.unpack_from("<H", data, at + offset)[0]
            struct.pack_into("<H", data, at + offset, flags | 1)
            at = data.find(signature, at + 4)
    return bytes(data)


BILLION_LAUGHS = """<?xml version="1.0"?>
<!DOCTYPE workbook [
<!ENTITY a "ha">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">
<!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">
<!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">
<!ENTITY i "&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;">
]>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="&i;" sheetId="1" r:id="rId1"/></sheets></workbook>
"""


def compound_file(streams):
    """A compound (OLE) file holding empty streams of these names, as an
    encrypted workbook (EncryptionInfo, EncryptedPackage) or an .xls
    (Workbook) has them."""
    free, end, fat_sector, no_stream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    header = bytearray(512)
    header[0:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 0x28, 0, 1, 1, 0, 4096, end, 0, end, 0)
    struct.pack_into("<I", header, 0x4C, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 0x4C + 4 * i, free)
    fat = bytearray(struct.pack("<II", fat_sector, end) + struct.pack("<I", free) * 126)

    def entry(name, kind, child=no_stream, right=no_stream):
        encoded = (name + "\0").encode("utf-16-le")
        record = bytearray(128)
        record[0:len(encoded)] = encoded
        struct.pack_into("<HBB", record, 0x40, len(encoded), kind, 1)
        struct.pack_into("<III", record, 0x44, no_stream, right, child)
        struct.pack_into("<II", record, 0x74, end, 0)
        return record

    names = list(streams)
    directory = entry("Root Entry", 5, child=1)
    for i, name in enumerate(names):
        directory += entry(name, 2, right=i + 2 if i + 1 < len(names) else no_stream)
    directory += bytes(128 * (4 - len(names) - 1))
    return bytes(header + fat + directory)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    book = payroll()
    write("payroll.xlsx", book)
    write("mac1904.xlsx", mac_dates())
    write("kinds.xlsx", kinds())
    write("long.xlsx", long_sheet(None))
    write("undimensioned.xlsx", long_sheet(""))
    write("narrow-range.xlsx", long_sheet("A1:B71"))
    write("truncated.xlsx", book[: len(book) // 2])
    write("bomb.xlsx", with_part(book, "xl/worksheets/sheet2.xml", spaces(256)))
    lying = with_part(book, "xl/worksheets/sheet2.xml", spaces(32))
    write("lying.xlsx", lying_about_size(lying, "xl/worksheets/sheet2.xml", 4096))
    write("laughs.xlsx",
          with_part(book, "xl/workbook.xml", lambda s: s.write(BILLION_LAUGHS.encode())))
    write("zip-encrypted.xlsx", flagged_encrypted(book))
    write("encrypted.xlsx", compound_file(["EncryptionInfo", "EncryptedPackage"]))
    write("old.xls", compound_file(["Workbook"]))
    other = io.BytesIO()
    with zipfile.ZipFile(other, "w") as z:
        z.writestr("readme.txt", "not a workbook")
    write("other.zip", other.getvalue())

    # The compound files are what a reader of them takes them for.
    for name, wanted in (("encrypted.xlsx", "EncryptedPackage"), ("old.xls", "Workbook")):
        with olefile.OleFileIO(os.path.join(folder, name)) as ole:
            assert ole.exists(wanted), (name, ole.listdir())


if __name__ == "__main__":
    main()
