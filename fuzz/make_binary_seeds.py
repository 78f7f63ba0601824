#!/usr/bin/env python3
"""Writes the binary seeds of the fuzz corpus: ELF files for version_record and message-socket
frames for msg_frame. Their bytes are committed; run this again only to change them:

    python3 fuzz/make_binary_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- version records: a small ELF64 file with the sections .shstrtab and .velka_version ---------

def record(parts, text, magic=b"VELKAVR\0"):
    return magic + struct.pack("<4H", *parts) + text.encode().ljust(52, b"\0")[:52]


def elf(rec, section_size=None, elf_class=2, strtab_index=1, section_name=b".velka_version"):
    names = b"\0.shstrtab\0" + section_name + b"\0"
    names_off = 64
    rec_off = (names_off + len(names) + 7) & ~7
    sh_off = (rec_off + len(rec) + 7) & ~7
    ident = b"\x7fELF" + bytes([elf_class, 1, 1, 0]) + b"\0" * 8
    header = ident + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, sh_off, 0, 64, 0, 0, 64, 3,
                                 strtab_index)
    def shdr(name, kind, offset, size):
        return struct.pack("<IIQQQQIIQQ", name, kind, 0, 0, offset, size, 0, 0, 1, 0)
    sections = (shdr(0, 0, 0, 0) + shdr(1, 3, names_off, len(names)) +
                shdr(11, 1, rec_off, len(rec) if section_size is None else section_size))
    image = bytearray(sh_off + len(sections))
    image[0:64] = header
    image[names_off:names_off + len(names)] = names
    image[rec_off:rec_off + len(rec)] = rec
    image[sh_off:] = sections
    return bytes(image)


write("version_record", "agent_1_0_3_7", elf(record((1, 0, 3, 7), "1.0.3.7")))
write("version_record", "long_text", elf(record((65535, 0, 65535, 1), "x" * 60)))
write("version_record", "bad_magic", elf(record((1, 0, 0, 1), "1.0.0.1", magic=b"VELKAVX\0")))
write("version_record", "section_too_small", elf(record((1, 0, 0, 1), "1.0.0.1"), section_size=20))
write("version_record", "other_section", elf(record((1, 0, 0, 1), "1.0.0.1"),
                                             section_name=b".velka_versio"))
write("version_record", "elf32", elf(record((1, 0, 0, 1), "1.0.0.1"), elf_class=1))
write("version_record", "bad_strtab_index", elf(record((1, 0, 0, 1), "1.0.0.1"), strtab_index=7))
write("version_record", "cut_short", elf(record((1, 0, 0, 1), "1.0.0.1"))[:100])

# --- message-socket frames: a 48-byte header (host byte order) and the payload ----------------

MAGIC, VERSION = 0x47534D56, 1
SEND, POST, REPLY, PUMP = 1, 2, 3, 4
WM_CLOSE, WM_COPYDATA = 0x10, 0x4A
OUR_WINDOW = 1  # the target puts its window's handle here (and its thread's id into extra)


def frame(kind, msg, data=b"", hwnd=OUR_WINDOW, wparam=0, lparam=0, extra=0, data_len=None,
          magic=MAGIC, version=VERSION):
    n = len(data) if data_len is None else data_len
    return struct.pack("<IHHIIQQQQ", magic, version, kind, msg, n, hwnd, wparam, lparam,
                       extra) + data


event = '{"ResEvent":"CardDetect","ResEventData":"VELKA CARD"}'.encode()
write("msg_frame", "copydata_event", frame(SEND, WM_COPYDATA, event, lparam=1001, wparam=0x1234))
write("msg_frame", "copydata_empty", frame(SEND, WM_COPYDATA, lparam=1000))
write("msg_frame", "copydata_own_thread", frame(SEND, WM_COPYDATA, b"end", lparam=1000, extra=1))
write("msg_frame", "copydata_other_window", frame(SEND, WM_COPYDATA, event, hwnd=0x7fff01000001))
write("msg_frame", "send_close", frame(SEND, WM_CLOSE))
write("msg_frame", "post_close", frame(POST, WM_CLOSE))
write("msg_frame", "post_copydata", frame(POST, WM_COPYDATA, b"no"))
write("msg_frame", "send_other_message", frame(SEND, 0x0400 + 5000, b"x"))
write("msg_frame", "pump_from_peer", frame(PUMP, 0, lparam=0x401000, extra=0x402000))
write("msg_frame", "reply_from_peer", frame(REPLY, 0))
write("msg_frame", "length_lies", frame(SEND, WM_COPYDATA, b"short", data_len=100))
write("msg_frame", "bytes_after_frame", frame(SEND, WM_COPYDATA, b"abc") + b"more")
write("msg_frame", "header_cut", frame(SEND, WM_COPYDATA, b"abc")[:20])
write("msg_frame", "bad_magic", frame(SEND, WM_COPYDATA, b"abc", magic=0x47534D57))
write("msg_frame", "bad_version", frame(SEND, WM_COPYDATA, b"abc", version=2))
write("msg_frame", "too_large", frame(SEND, WM_COPYDATA, b"", data_len=16 * 1024 * 1024 + 1))
