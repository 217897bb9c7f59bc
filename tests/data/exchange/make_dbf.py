#!/usr/bin/python3
"""DBF tables for the tests of the DBF reader and the imports, made with Debian's python3-dbf and,
for what no program would write on purpose, byte edits. Usage: make_dbf.py FOLDER"""

import datetime
import os
import shutil
import sys

import dbf

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def table(name, fields, rows, codepage="cp1250", dbf_type="db3", deleted=()):
    t = dbf.Table(path(name), fields, codepage=codepage, dbf_type=dbf_type)
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    for index in deleted:
        dbf.delete(t[index])
    t.close()
    return path(name)


def edit(name, offset, data):
    with open(path(name), "r+b") as f:
        f.seek(offset)
        f.write(data)


def copy(source, name):
    shutil.copyfile(path(source), path(name))


def header(name):
    with open(path(name), "rb") as f:
        head = f.read(32)
    return int.from_bytes(head[8:10], "little"), int.from_bytes(head[10:12], "little")


def record_offset(name, record):
    header_length, record_length = header(name)
    return header_length + record * record_length


def field_offset(name, record, field_start):
    """The byte of a field in a record: field_start counts the deletion flag as 0."""
    return record_offset(name, record) + field_start


GMM = "SIM C(12); NAZWA C(20); NAZWA_PEL C(120); JM C(12)"

# The materials index of the GMM program in Windows-1250: regrouped SIMs, the full name, deleted
# and empty-SIM records, one SIM twice.
table("ki_i.dbf", GMM, [
    ("1234567890", "krotka", "WIERTŁO KRĘTE FI 5,5", "szt"),
    ("12345", "x", "Młotek ślusarski", "szt"),
    ("", "bez sim", "NIE DO ZAPISU", "kg"),
    ("999", "usuniety", "USUNIĘTY", "szt"),
    ("12345", "x", "Młotek ślusarski 500 g", "szt"),
], deleted=(3,))

# A SIM over ten characters, a name longer than the index holds, a unit too long.
table("ki_i_bledy.dbf", GMM, [
    ("1234567890", "", "DOBRY", "szt"),
    ("123456789012", "", "ZA DŁUGI SIM", "szt"),
    ("1", "", "N" * 101, "szt"),
    ("2", "", "JEDNOSTKA", "opakowanie1"),
])

# 25 bad records: the message lists 20 of them.
table("ki_i_25.dbf", GMM, [("1234567890%02d" % i, "", "ZA DŁUGI", "szt") for i in range(25)])

# One Polish name under each code page. CP852 and Mazovia are written by byte edits where
# python3-dbf has no codec (Mazovia) or to set each language driver byte CP852 goes by.
NAME = "ŻÓŁTA ŚRUBA Ą Ć"
table("cp852.dbf", GMM, [("1", "", NAME, "szt")], codepage="cp852")
copy("cp852.dbf", "cp852_23.dbf")
edit("cp852_23.dbf", 29, b"\x23")
copy("cp852.dbf", "cp852_1f.dbf")
edit("cp852_1f.dbf", 29, b"\x1f")
table("mazovia.dbf", GMM, [("1", "", "X" * len(NAME), "szt")], codepage="cp437")
edit("mazovia.dbf", 29, b"\x69")
MAZOVIA = {"Ż": 0xA1, "Ó": 0xA3, "Ł": 0x9C, "Ś": 0x98, "Ą": 0x8F, "Ć": 0x95}
edit("mazovia.dbf", field_offset("mazovia.dbf", 0, 1 + 12 + 20),
     bytes(MAZOVIA.get(c, ord(c)) for c in NAME))
# No language driver byte: the setting decides. The text is Windows-1250 here.
copy("ki_i.dbf", "bez_strony.dbf")
edit("bez_strony.dbf", 29, b"\x00")
# The same bytes under CP852 (for a forced setting): a CP852 table with the byte cleared.
copy("cp852.dbf", "cp852_bez_strony.dbf")
edit("cp852_bez_strony.dbf", 29, b"\x00")
# A byte no code page of ours answers to (0x57: Windows ANSI).
copy("ki_i.dbf", "obca_strona.dbf")
edit("obca_strona.dbf", 29, b"\x57")
# A CP852 character Windows-1250 cannot hold (╬ = 0xCE).
copy("cp852.dbf", "cp852_ramka.dbf")
edit("cp852_ramka.dbf", field_offset("cp852_ramka.dbf", 0, 1 + 12 + 20), b"\xce")
# A Windows-1250 byte the code page leaves unassigned.
copy("ki_i.dbf", "bajt_81.dbf")
edit("bajt_81.dbf", field_offset("bajt_81.dbf", 0, 1 + 12 + 20), b"\x81")

# Field names in other cases, the file name in upper case.
table("KI_MALE.DBF", "sim C(12); Nazwa_Pel C(60); jm C(5)", [("1234567890", "WIERTŁO", "szt")])

# Broken files.
copy("ki_i.dbf", "wersja.dbf")
edit("wersja.dbf", 0, b"\x7f")
header_length, record_length = header("ki_i.dbf")
with open(path("ki_i.dbf"), "rb") as f:
    whole = f.read()
with open(path("uciety.dbf"), "wb") as f:  # two and a half records of five
    f.write(whole[: header_length + record_length * 2 + record_length // 2])
copy("ki_i.dbf", "dlugosc_rekordu.dbf")
edit("dlugosc_rekordu.dbf", 10, (record_length + 1).to_bytes(2, "little"))
with open(path("dlugosc_rekordu.dbf"), "ab") as f:  # long enough for the records it announces
    f.write(b" " * 8)
copy("ki_i.dbf", "bez_konca_pol.dbf")
edit("bez_konca_pol.dbf", 32 + 32 * 4, b"\x20")
with open(path("krotki.dbf"), "wb") as f:
    f.write(b"\x03\x7f\x01\x04")
table("pusta.dbf", GMM, [])
table("bez_jm.dbf", "SIM C(12); NAZWA_PEL C(60)", [("1", "A")])

# Visual FoxPro types a needed field cannot be: memo, double, integer, currency, date-time. A
# memo that is not needed is passed over.
table("vfp.dbf", "SIM C(12); NAZWA_PEL C(60); JM C(5); UWAGI M; B_POLE B; I_POLE I; Y_POLE Y; T_POLE T",
      [("1", "WIERTŁO", "szt", "długa notatka", 1.5, 7, 2.5, datetime.datetime(2010, 3, 1, 12, 0))],
      dbf_type="vfp")

# The staging tables of the earlier tool-crib program.
table("kartot.dbf", "INDEKS C(20); NAZWA C(60); WYMIAR C(30); JM C(5); ILOSC_N N(12,3)", [
    ("W-001", "wiertło kręte", "fi 5,5", "szt", 12.5),
    ("M-002", "Młotek", "500 g", "szt", 3),
    ("U-003", "usunięty", "", "szt", 1),
    ("P-004", "pusta ilość", "", "szt", None),
], deleted=(2,))
table("stanyk.dbf", "NAZWISKO C(40); LP C(10); NAZWA C(60); DATA D; ILOSC N(10,2); WYMIAR C(30); INDEKS C(20); JM C(5)", [
    ("kowalski jan", "a1", "wiertło", datetime.date(2010, 3, 1), 2.5, "fi 5", "W-001", "szt"),
    ("Nowak Ewa", "2", "klucz płaski", None, 1, "13", "K-013", "szt"),
])
# Values that are not what their fields say: a number, a date.
copy("kartot.dbf", "kartot_liczba.dbf")
name_width = 20 + 60 + 30 + 5
edit("kartot_liczba.dbf", field_offset("kartot_liczba.dbf", 1, 1 + name_width), b"   12a.000  ")
copy("stanyk.dbf", "stanyk_data.dbf")
edit("stanyk_data.dbf", field_offset("stanyk_data.dbf", 0, 1 + 40 + 10 + 60), b"20101340")
# A number in a text field.
table("kartot_c.dbf", "INDEKS C(20); NAZWA C(60); WYMIAR C(30); JM C(5); ILOSC_N C(12)",
      [("W-001", "WIERTŁO", "", "szt", "7.25")])
