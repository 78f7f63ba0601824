#!/usr/bin/env python3
"""A point-of-sale host program in Python 3, standard library only.

It loads the payment bridge VelkaNfc.dll and the window library libVelkaMsg.so with ctypes, makes
the window the bridge sends its payment events to, takes an asynchronous payment (printing each
event as it arrives, then the result and the list fields) and cancels it.

usage: python3 pos_host.py [folder of VelkaNfc.dll] [--msg-lib PATH]
Exit status 0 when the payment and the cancel ended with ResCd "0", else 1.
"""
import argparse
import ctypes
import os
import sys

# Every text the bridge takes or gives is CP949 bytes.
ENCODING = "cp949"

HWND = ctypes.c_uint64
WNDPROC = ctypes.CFUNCTYPE(ctypes.c_ssize_t, HWND, ctypes.c_uint32, ctypes.c_size_t,
                           ctypes.c_ssize_t)
WM_COPYDATA = 0x004A
WM_TIMER = 0x0113
EVENT_BASE = 5000      # our ASyncEndEventID: events arrive as 5000 + number, 5000 is the end
GIVE_UP_TIMER = 1
EVENT_NAMES = {0: "end", 1: "CardDetect", 2: "Select", 3: "SignData", 4: "PinData",
               5: "EncPinData", 6: "ETC", 7: "SignPadTimeOut"}


class COPYDATA(ctypes.Structure):
    _fields_ = [("dwData", ctypes.c_size_t), ("cbData", ctypes.c_uint32),
                ("lpData", ctypes.c_void_p)]


def text(value):
    """A CP949 text of the bridge as a Python string."""
    return (value or b"").decode(ENCODING, errors="replace")


class Bridge:
    """The exports of VelkaNfc.dll this program uses, bound by name."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)  # RTLD_NOW | RTLD_LOCAL, like a C host's dlopen
        for name in ("NfcInit", "NfcRun"):
            self.bind(name, None, [])
        for name in ("SetTotalAmount", "SetTotalTaxableAmount", "SetTotalVatAmount",
                     "SetMethodType", "SetProductName", "SetApprovalNo", "SetApprovalDatetime",
                     "SetASyncEndEventID"):
            self.bind(name, None, [ctypes.c_char_p])
        for name in ("GetResCd", "GetResMsg", "GetApprovalNo", "GetApprovalDatetime",
                     "GetApprovalAmount", "GetTradeRequestNo", "GetCancelDatetime"):
            self.bind(name, ctypes.c_char_p, [])
        self.bind("SetVelkaData", None, [ctypes.c_char_p, ctypes.c_char_p])
        self.bind("NfcASyncRun", None, [HWND])
        self.bind("NfcSendASyncEnd", ctypes.c_int, [])
        self.bind("GetVelkaListCount", ctypes.c_char_p, [ctypes.c_char_p])
        self.bind("GetVelkaListData", ctypes.c_char_p,
                  [ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p])
        self.bind("GetVelkaListDataSecond", ctypes.c_char_p,
                  [ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int])

    def bind(self, name, restype, argtypes):
        fn = getattr(self.lib, name)  # AttributeError names a missing export
        fn.restype, fn.argtypes = restype, argtypes
        setattr(self, name, fn)


class Messages:
    """libVelkaMsg.so: the host's window and its loop."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.VelkaMsgRegisterClass.argtypes = [ctypes.c_char_p, WNDPROC]
        lib.VelkaMsgCreateWindow.restype = HWND
        lib.VelkaMsgCreateWindow.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        lib.VelkaMsgDestroyWindow.argtypes = [HWND]
        lib.VelkaMsgDefWindowProc.restype = ctypes.c_ssize_t
        lib.VelkaMsgDefWindowProc.argtypes = [HWND, ctypes.c_uint32, ctypes.c_size_t,
                                              ctypes.c_ssize_t]
        lib.VelkaMsgSetTimer.restype = ctypes.c_size_t
        lib.VelkaMsgSetTimer.argtypes = [HWND, ctypes.c_size_t, ctypes.c_uint32]
        lib.VelkaMsgKillTimer.argtypes = [HWND, ctypes.c_size_t]
        lib.VelkaMsgRunLoop.argtypes = []
        lib.VelkaMsgQuit.argtypes = [ctypes.c_int]
        self.lib = lib


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?", default="/opt/velka",
                        help="folder of VelkaNfc.dll (default: /opt/velka)")
    parser.add_argument("--msg-lib", default="libVelkaMsg.so.1",
                        help="libVelkaMsg.so to load (default: found by the system's loader)")
    args = parser.parse_args()

    bridge_path = os.path.join(args.folder, "VelkaNfc.dll")
    print(f"1. load {bridge_path} and {args.msg_lib}", flush=True)
    try:
        msg = Messages(args.msg_lib).lib
        nfc = Bridge(bridge_path)
    except (OSError, AttributeError) as error:
        print(f"pos_host.py: cannot load the bridge: {error}", file=sys.stderr)
        return 1

    # The host window: every payment event arrives here as WM_COPYDATA, on this thread, while
    # VelkaMsgRunLoop runs. The data is only valid during the call: copy it.
    def window_proc(hwnd, message, wparam, lparam):
        try:
            if message == WM_COPYDATA:
                cds = COPYDATA.from_address(lparam)
                data = ctypes.string_at(cds.lpData, cds.cbData).rstrip(b"\0") if cds.cbData else b""
                number = cds.dwData - EVENT_BASE
                print(f"     event {cds.dwData} ({EVENT_NAMES.get(number, number)})"
                      f"  data \"{text(data)}\"", flush=True)
                if number == 0:
                    msg.VelkaMsgQuit(0)  # the payment has ended
                return 1
            if message == WM_TIMER and wparam == GIVE_UP_TIMER:
                print("     no end event within 30 s", flush=True)
                msg.VelkaMsgQuit(1)
                return 0
        except Exception as error:  # an exception must not cross into C
            print(f"pos_host.py: window procedure: {error!r}", file=sys.stderr)
            return 0
        return msg.VelkaMsgDefWindowProc(hwnd, message, wparam, lparam)

    proc = WNDPROC(window_proc)  # kept alive as long as the window lives
    msg.VelkaMsgRegisterClass(b"PosHostPyWindow", proc)
    window = msg.VelkaMsgCreateWindow(b"PosHostPyWindow", None)
    if not window:
        print("pos_host.py: no window", file=sys.stderr)
        return 1
    print(f"   host window {window:X}", flush=True)

    def request(method):
        nfc.NfcInit()
        nfc.SetTotalAmount(b"12,000")
        nfc.SetTotalTaxableAmount(b"10,909")
        nfc.SetTotalVatAmount(b"1,091")
        nfc.SetMethodType(method.encode(ENCODING))
        nfc.SetProductName("아메리카노".encode(ENCODING))
        nfc.SetASyncEndEventID(str(EVENT_BASE).encode())
        nfc.SetVelkaData(b"ErrEndPopYN", b"N")
        print(f"   request {method} of 12,000 (event base {EVENT_BASE})", flush=True)

    def async_run():
        nfc.NfcASyncRun(window)
        msg.VelkaMsgSetTimer(window, GIVE_UP_TIMER, 30000)
        ended = msg.VelkaMsgRunLoop() == 0  # until the end event
        msg.VelkaMsgKillTimer(window, GIVE_UP_TIMER)
        print(f"   NfcSendASyncEnd() -> {nfc.NfcSendASyncEnd()}", flush=True)
        code = text(nfc.GetResCd())
        print(f"     ResCd \"{code}\"  ResMsg \"{text(nfc.GetResMsg())}\"", flush=True)
        return ended and code == "0"

    failures = 0
    print("2. asynchronous payment", flush=True)
    request("PAY")
    if not async_run():
        failures += 1
    approval_no = text(nfc.GetApprovalNo())  # copies: the bridge's texts change with the next run
    approval_dt = text(nfc.GetApprovalDatetime())
    print(f"     ApprovalNo \"{approval_no}\"  ApprovalDatetime \"{approval_dt}\""
          f"  ApprovalAmount \"{text(nfc.GetApprovalAmount())}\"")
    print(f"     TradeRequestNo \"{text(nfc.GetTradeRequestNo())}\"")
    items = int(text(nfc.GetVelkaListCount(b"ItemList")) or 0)
    print(f"     ItemList: {items} entries")
    for i in range(items):
        name = text(nfc.GetVelkaListData(i, b"ItemList", b"Name"))
        amount = text(nfc.GetVelkaListData(i, b"ItemList", b"Amt"))
        option = text(nfc.GetVelkaListDataSecond(i, b"ItemList", b"Opt", 0))
        print(f"       [{i}] Name \"{name}\"  Amt \"{amount}\"  Opt[0] \"{option}\"")

    print("3. cancel of the payment", flush=True)
    request("CANCEL")
    nfc.SetApprovalNo(approval_no.encode(ENCODING))
    nfc.SetApprovalDatetime(approval_dt.encode(ENCODING))
    if not async_run():
        failures += 1
    print(f"     CancelDatetime \"{text(nfc.GetCancelDatetime())}\"")

    msg.VelkaMsgDestroyWindow(window)
    print(f"4. {'payment and cancel ended with ResCd 0' if failures == 0 else 'a run failed'}",
          flush=True)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
