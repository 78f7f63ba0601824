/* A point-of-sale host program in plain C, built against the installed package only:

     cc pos_host.c $(pkg-config --cflags --libs velka-msg velka-nfc) -o pos_host

   It loads the payment bridge VelkaNfc.dll by file name at run time and binds the exports it uses
   by name, the way a POS program does; its window comes from libVelkaMsg.so. It takes an
   asynchronous payment (printing each event as its window receives it, then the result and the
   list fields), a synchronous payment, and a cancel of the first payment.

   usage: pos_host [folder of VelkaNfc.dll]   (default: /opt/velka; --help)
   Exit status 0 when all three ended with ResCd "0". */
#include <dlfcn.h>
#include <iconv.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "VelkaMsg.h"
#include "VelkaNfc.h"

/* The exports this program uses, with the types of VelkaNfc.h, bound with dlsym. */
static struct {
  __typeof__(&NfcInit) NfcInit;
  __typeof__(&SetTotalAmount) SetTotalAmount;
  __typeof__(&SetTotalTaxableAmount) SetTotalTaxableAmount;
  __typeof__(&SetTotalVatAmount) SetTotalVatAmount;
  __typeof__(&SetMethodType) SetMethodType;
  __typeof__(&SetProductName) SetProductName;
  __typeof__(&SetApprovalNo) SetApprovalNo;
  __typeof__(&SetApprovalDatetime) SetApprovalDatetime;
  __typeof__(&SetASyncEndEventID) SetASyncEndEventID;
  __typeof__(&SetVelkaData) SetVelkaData;
  __typeof__(&NfcASyncRun) NfcASyncRun;
  __typeof__(&NfcRun) NfcRun;
  __typeof__(&NfcSendASyncEnd) NfcSendASyncEnd;
  __typeof__(&GetResCd) GetResCd;
  __typeof__(&GetResMsg) GetResMsg;
  __typeof__(&GetApprovalNo) GetApprovalNo;
  __typeof__(&GetApprovalDatetime) GetApprovalDatetime;
  __typeof__(&GetApprovalAmount) GetApprovalAmount;
  __typeof__(&GetTradeRequestNo) GetTradeRequestNo;
  __typeof__(&GetCancelDatetime) GetCancelDatetime;
  __typeof__(&GetVelkaListCount) GetVelkaListCount;
  __typeof__(&GetVelkaListData) GetVelkaListData;
  __typeof__(&GetVelkaListDataSecond) GetVelkaListDataSecond;
} nfc;

static void* g_lib;
/* Our event base (ASyncEndEventID): the events arrive as 5000 + event number, 5000 is the end. */
static const uintptr_t kEventBase = 5000;
static const uintptr_t kGiveUpTimer = 1;

/* A missing export means a wrong or damaged installation: say which and stop. */
static int BindAll(void) {
#define BIND(name)                                                            \
  do {                                                                        \
    if ((*(void**)& nfc.name = dlsym(g_lib, #name)) == NULL) {                \
      fprintf(stderr, "pos_host: export %s missing: %s\n", #name, dlerror()); \
      return 0;                                                               \
    }                                                                         \
  } while (0)
  BIND(NfcInit);
  BIND(SetTotalAmount);
  BIND(SetTotalTaxableAmount);
  BIND(SetTotalVatAmount);
  BIND(SetMethodType);
  BIND(SetProductName);
  BIND(SetApprovalNo);
  BIND(SetApprovalDatetime);
  BIND(SetASyncEndEventID);
  BIND(SetVelkaData);
  BIND(NfcASyncRun);
  BIND(NfcRun);
  BIND(NfcSendASyncEnd);
  BIND(GetResCd);
  BIND(GetResMsg);
  BIND(GetApprovalNo);
  BIND(GetApprovalDatetime);
  BIND(GetApprovalAmount);
  BIND(GetTradeRequestNo);
  BIND(GetCancelDatetime);
  BIND(GetVelkaListCount);
  BIND(GetVelkaListData);
  BIND(GetVelkaListDataSecond);
#undef BIND
  return 1;
}

/* The library's texts are CP949; the terminal shows UTF-8. Each call has its own buffer of a
   small ring, so a line may show a few texts. */
static const char* Shown(const char* cp949) {
  static char ring[4][1024];
  static int next;
  char* out = ring[next++ % 4];
  iconv_t cd = iconv_open("UTF-8", "CP949");
  char* in = (char*)cp949;
  size_t in_left = strlen(cp949), out_left = sizeof ring[0] - 1;
  char* dst = out;
  if (cd == (iconv_t)-1 || iconv(cd, &in, &in_left, &dst, &out_left) == (size_t)-1) {
    snprintf(out, sizeof ring[0], "%s", cp949);
  } else {
    *dst = '\0';
  }
  if (cd != (iconv_t)-1) iconv_close(cd);
  return out;
}

/* The host window: every payment event arrives here as VELKA_WM_COPYDATA. */
static intptr_t HostWindowProc(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (msg == VELKA_WM_COPYDATA) {
    const VELKA_COPYDATA* cds = (const VELKA_COPYDATA*)lparam;
    /* Any program of this user may send to the window: read at most cbData bytes. */
    char text[1024];
    snprintf(text, sizeof text, "%.*s", cds->lpData ? (int)cds->cbData : 0,
             cds->lpData ? (const char*)cds->lpData : "");
    printf("     event %lu (number %lu)  cbData=%u  data=\"%s\"\n", (unsigned long)cds->dwData,
           (unsigned long)(cds->dwData - kEventBase), cds->cbData, Shown(text));
    if (cds->dwData == kEventBase) VelkaMsgQuit(0); /* event 0: the payment has ended */
    return 1;
  }
  if (msg == VELKA_WM_TIMER && wparam == kGiveUpTimer) {
    printf("     no end event within 30 s\n");
    VelkaMsgQuit(1);
    return 0;
  }
  return VelkaMsgDefWindowProc(hwnd, msg, wparam, lparam);
}

/* One request: the amounts, the trade method, our event base, no error popup. */
static void Request(const char* method) {
  nfc.NfcInit();
  nfc.SetTotalAmount("12,000");
  nfc.SetTotalTaxableAmount("10,909");
  nfc.SetTotalVatAmount("1,091");
  nfc.SetMethodType(method);
  nfc.SetProductName("Americano");
  nfc.SetASyncEndEventID("5000");
  nfc.SetVelkaData("ErrEndPopYN", "N");
  printf("   request %s of 12,000 (event base %lu)\n", method, (unsigned long)kEventBase);
}

/* Starts an asynchronous run and serves the window until the end event. */
static int AsyncRun(VELKA_HWND window) {
  nfc.NfcASyncRun(window);
  VelkaMsgSetTimer(window, kGiveUpTimer, 30000);
  int rc = VelkaMsgRunLoop();
  VelkaMsgKillTimer(window, kGiveUpTimer);
  printf("   NfcSendASyncEnd() -> %d\n", nfc.NfcSendASyncEnd());
  return rc;
}

/* Prints the result; 1 when the run ended with ResCd "0". */
static int ResultOk(void) {
  const char* code = nfc.GetResCd();
  printf("     ResCd \"%s\"  ResMsg \"%s\"\n", code, Shown(nfc.GetResMsg()));
  return strcmp(code, "0") == 0;
}

static const char kUsage[] =
    "usage: pos_host [folder of VelkaNfc.dll]   (default: /opt/velka)\n"
    "\n"
    "An example POS host: loads VelkaNfc.dll by file name, binds the exports it uses by name,\n"
    "then takes an asynchronous payment (each event printed as its window receives it), a\n"
    "synchronous payment and a cancel through the agent Velka.exe beside the library.\n"
    "Exit status 0 when all three ended with ResCd \"0\", else 1.\n"
    "\n"
    "Takes about 3 s against the simulated agent; an agent that never answers makes each\n"
    "asynchronous run give up after 30 s.\n";

int main(int argc, char** argv) {
  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  const char* folder = argc > 1 ? argv[1] : "/opt/velka";
  setvbuf(stdout, NULL, _IOLBF, 0);

  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/VelkaNfc.dll", folder);
  printf("1. load %s\n", path);
  g_lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (g_lib == NULL) {
    fprintf(stderr, "pos_host: cannot load the bridge: %s\n", dlerror());
    return 1;
  }
  if (!BindAll()) return 1;
  VelkaMsgRegisterClass("PosHostWindow", HostWindowProc);
  VELKA_HWND window = VelkaMsgCreateWindow("PosHostWindow", NULL);
  if (window == 0) {
    fprintf(stderr, "pos_host: no window\n");
    return 1;
  }
  printf("   host window %llX\n", (unsigned long long)window);

  int failures = 0;
  printf("2. asynchronous payment\n");
  Request("PAY");
  if (AsyncRun(window) != 0 || !ResultOk()) ++failures;
  /* The texts belong to the library until the next run: copy what the cancel needs. */
  char approval_no[64], approval_dt[64];
  snprintf(approval_no, sizeof approval_no, "%s", nfc.GetApprovalNo());
  snprintf(approval_dt, sizeof approval_dt, "%s", nfc.GetApprovalDatetime());
  printf("     ApprovalNo \"%s\"  ApprovalDatetime \"%s\"  ApprovalAmount \"%s\"\n", approval_no,
         approval_dt, nfc.GetApprovalAmount());
  printf("     TradeRequestNo \"%s\"\n", nfc.GetTradeRequestNo());
  int items = atoi(nfc.GetVelkaListCount("ItemList"));
  printf("     ItemList: %d entries\n", items);
  for (int i = 0; i < items; ++i) {
    printf("       [%d] Name \"%s\"  Amt \"%s\"  Opt[0] \"%s\"\n", i,
           Shown(nfc.GetVelkaListData(i, "ItemList", "Name")),
           nfc.GetVelkaListData(i, "ItemList", "Amt"),
           Shown(nfc.GetVelkaListDataSecond(i, "ItemList", "Opt", 0)));
  }

  printf("3. synchronous payment\n");
  Request("PAY");
  nfc.NfcRun();
  if (!ResultOk()) ++failures;

  printf("4. cancel of the first payment\n");
  Request("CANCEL");
  nfc.SetApprovalNo(approval_no);
  nfc.SetApprovalDatetime(approval_dt);
  if (AsyncRun(window) != 0 || !ResultOk()) ++failures;
  printf("     CancelDatetime \"%s\"\n", nfc.GetCancelDatetime());

  VelkaMsgDestroyWindow(window);
  dlclose(g_lib);
  printf("5. unloaded the bridge; %s\n",
         failures == 0 ? "all runs ended with ResCd 0" : "a run failed");
  return failures == 0 ? 0 : 1;
}
