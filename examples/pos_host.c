/* A minimal point-of-sale host program in plain C. It loads the payment bridge by file name at run
   time and binds every export by name, the way a POS program does, then takes an asynchronous
   payment (printing each event as its window receives it), a synchronous payment, and a cancel.

   usage: pos_host [folder of VelkaNfc.dll]   (default: the folder of this program; --help)
   Exit status 0 when all three ended with ResCd "0". */
#include <dlfcn.h>
#include <iconv.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "VelkaNfc.h"
#include "platform/msg/msg_c_api.h"

/* Every export the library must offer; a missing one is an installation fault. */
static const char* const kExports[] = {
#define VELKA_EXPORT_NAME(name) #name,
#include "velka_export_names.inc"
#undef VELKA_EXPORT_NAME
};

typedef void (*SetFn)(const char*);
typedef const char* (*GetFn)(void);
typedef void (*VoidFn)(void);
typedef int (*IntFn)(void);

static void* g_lib;
static uintptr_t g_end_event = 35000; /* the event base: the end of the session */
static const UINT_PTR kGiveUpTimer = 1;

static void* Bind(const char* name) {
  void* fn = dlsym(g_lib, name);
  if (fn == NULL) {
    fprintf(stderr, "pos_host: export %s missing: %s\n", name, dlerror());
    exit(1);
  }
  return fn;
}

static void Set(const char* name, const char* value) {
  ((SetFn)Bind(name))(value);
  printf("     %s(\"%s\")\n", name, value);
}

/* The library's texts are CP949; the terminal shows UTF-8. */
static const char* Shown(const char* cp949) {
  static char out[1024];
  iconv_t cd = iconv_open("UTF-8", "CP949");
  char* in = (char*)cp949;
  size_t in_left = strlen(cp949), out_left = sizeof out - 1;
  char* dst = out;
  if (cd == (iconv_t)-1 || iconv(cd, &in, &in_left, &dst, &out_left) == (size_t)-1) {
    snprintf(out, sizeof out, "%s", cp949);
  } else {
    *dst = '\0';
  }
  if (cd != (iconv_t)-1) iconv_close(cd);
  return out;
}

static const char* Get(const char* name) {
  const char* v = ((GetFn)Bind(name))();
  printf("     %-22s -> \"%s\"\n", name, Shown(v));
  return v;
}

/* The host window: every payment event arrives here as WM_COPYDATA. */
static LRESULT HostWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT* cds = (const COPYDATASTRUCT*)lparam;
    printf("     event  dwData=%lu  cbData=%u  data=\"%s\"\n", (unsigned long)cds->dwData,
           cds->cbData, cds->lpData ? Shown((const char*)cds->lpData) : "");
    fflush(stdout);
    if (cds->dwData == g_end_event) VelkaMsgQuit(0);
    return 1;
  }
  if (msg == WM_TIMER && wparam == kGiveUpTimer) {
    printf("     no end event within 30 s\n");
    VelkaMsgQuit(1);
    return 0;
  }
  return VelkaMsgDefWindowProc(hwnd, msg, wparam, lparam);
}

/* Starts an asynchronous run and runs the window's loop until its end event. */
static int AsyncRun(HWND window) {
  ((void (*)(uint64_t))Bind("NfcASyncRun"))(window);
  VelkaMsgSetTimer(window, kGiveUpTimer, 30000);
  int rc = VelkaMsgRunLoop();
  VelkaMsgKillTimer(window, kGiveUpTimer);
  return rc;
}

static void Request(const char* method) {
  ((VoidFn)Bind("NfcInit"))();
  Set("SetTotalAmount", "12,000");
  Set("SetTotalTaxableAmount", "10,909");
  Set("SetTotalVatAmount", "1,091");
  Set("SetMethodType", method);
  Set("SetProductName", "Americano");
  ((void (*)(const char*, const char*))Bind("SetVelkaData"))("ErrEndPopYN", "N");
  printf("     SetVelkaData(\"ErrEndPopYN\", \"N\")\n");
}

static const char kUsage[] =
    "usage: pos_host [folder of VelkaNfc.dll]   (default: the folder of this program)\n"
    "\n"
    "An example POS host: loads VelkaNfc.dll by file name, binds every export by name, then\n"
    "takes an asynchronous payment (each event printed as its window receives it), a synchronous\n"
    "payment and a cancel through the agent Velka.exe beside the library. The folder is laid out\n"
    "as a shop PC's (`make demo` prepares build/out/demo and runs it there).\n"
    "Exit status 0 when all three ended with ResCd \"0\", else 1.\n"
    "\n"
    "Takes about 3 s against the simulated agent; an agent that never answers makes each\n"
    "asynchronous run give up after 30 s.\n";

int main(int argc, char** argv) {
  char folder[PATH_MAX];
  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1) {
    snprintf(folder, sizeof folder, "%s", argv[1]);
  } else {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    snprintf(folder, sizeof folder, "%s", dirname(self));
  }
  setvbuf(stdout, NULL, _IOLBF, 0);

  char path[PATH_MAX + 32];
  snprintf(path, sizeof path, "%s/VelkaNfc.dll", folder);
  printf("1. load %s\n", path);
  g_lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (g_lib == NULL) {
    fprintf(stderr, "pos_host: cannot load the bridge: %s\n", dlerror());
    return 1;
  }
  size_t count = sizeof kExports / sizeof kExports[0];
  for (size_t i = 0; i < count; ++i) Bind(kExports[i]);
  printf("   bound all %zu exports by name\n", count);

  VelkaMsgRegisterClass("PosHostWindow", HostWindowProc);
  HWND window = VelkaMsgCreateWindow("PosHostWindow", NULL);
  printf("   host window %02llX\n", (unsigned long long)window);

  int failures = 0;
  printf("2. asynchronous payment\n");
  Request("PAY");
  printf("   NfcASyncRun(%02llX)\n", (unsigned long long)window);
  if (AsyncRun(window) != 0) ++failures;
  printf("   NfcSendASyncEnd() -> %d\n", ((IntFn)Bind("NfcSendASyncEnd"))());
  printf("   result\n");
  if (strcmp(Get("GetResCd"), "0") != 0) ++failures;
  Get("GetResMsg");
  Get("GetApprovalNo");
  Get("GetApprovalDatetime");
  Get("GetApprovalAmount");
  Get("GetTradeRequestNo");
  Get("GetCouponAmt");
  char approval_no[64], approval_dt[64];
  snprintf(approval_no, sizeof approval_no, "%s", ((GetFn)Bind("GetApprovalNo"))());
  snprintf(approval_dt, sizeof approval_dt, "%s", ((GetFn)Bind("GetApprovalDatetime"))());
  printf("     %-22s -> \"%s\"\n", "GetVelkaListCount(ItemList)",
         ((const char* (*)(const char*))Bind("GetVelkaListCount"))("ItemList"));
  printf("     %-22s -> \"%s\"\n", "GetVelkaListData(1,ItemList,Name)",
         ((const char* (*)(int, const char*, const char*))Bind("GetVelkaListData"))(1, "ItemList",
                                                                                   "Name"));
  printf("     %-22s -> \"%s\"\n", "GetVelkaListDataSecond(0,ItemList,Opt,1)",
         ((const char* (*)(int, const char*, const char*, int))Bind("GetVelkaListDataSecond"))(
             0, "ItemList", "Opt", 1));

  printf("3. synchronous payment\n");
  Request("PAY");
  printf("   NfcRun()\n");
  ((VoidFn)Bind("NfcRun"))();
  if (strcmp(Get("GetResCd"), "0") != 0) ++failures;
  Get("GetApprovalNo");

  printf("4. cancel of the first payment\n");
  Request("CANCEL");
  Set("SetApprovalNo", approval_no);
  Set("SetApprovalDatetime", approval_dt);
  printf("   NfcASyncRun(%02llX)\n", (unsigned long long)window);
  if (AsyncRun(window) != 0) ++failures;
  ((IntFn)Bind("NfcSendASyncEnd"))();
  if (strcmp(Get("GetResCd"), "0") != 0) ++failures;
  Get("GetResMsg");
  Get("GetCancelDatetime");

  time_t now = time(NULL);
  struct tm tm;
  localtime_r(&now, &tm);
  printf("5. the day's log: %s/Log/VelKaLog/20%02d%02d%02d/POS_DLL_20%02d%02d%02d.log\n", folder,
         tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, tm.tm_mon + 1,
         tm.tm_mday);
  VelkaMsgDestroyWindow(window);
  dlclose(g_lib);
  printf("6. unloaded the bridge; %s\n", failures == 0 ? "all runs ended with ResCd 0" : "a run failed");
  return failures == 0 ? 0 : 1;
}
