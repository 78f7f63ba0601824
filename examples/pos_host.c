/* A minimal point-of-sale host program in plain C. It loads the payment bridge by file name at run
   time and binds every export by name, the way a POS program does, then fills a request and reads
   the defaults of a result.

   usage: pos_host [folder of VelkaNfc.dll]   (default: the folder of this program) */
#include <dlfcn.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "VelkaNfc.h"

/* Every export the library must offer; a missing one is an installation fault. */
static const char* const kExports[] = {
#define VELKA_EXPORT_NAME(name) #name,
#include "velka_export_names.inc"
#undef VELKA_EXPORT_NAME
};

typedef void (*SetFn)(const char*);
typedef const char* (*GetFn)(void);
typedef void (*VoidFn)(void);
typedef const char* (*GetKeyFn)(const char*);
typedef const char* (*GetExFn)(const char*, const char*);
typedef int (*CopyFn)(const char*, char*);

static void* g_lib;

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
  printf("  %-24s(\"%s\")\n", name, value);
}

static void Get(const char* name) {
  const char* v = ((GetFn)Bind(name))();
  printf("  %-24s-> \"%s\"\n", name, v);
}

int main(int argc, char** argv) {
  char folder[PATH_MAX];
  if (argc > 1) {
    snprintf(folder, sizeof folder, "%s", argv[1]);
  } else {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    snprintf(folder, sizeof folder, "%s", dirname(self));
  }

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

  printf("2. NfcInit()\n");
  ((VoidFn)Bind("NfcInit"))();

  printf("3. fill the request\n");
  Set("SetTotalAmount", "12,000");
  Set("SetTotalTaxableAmount", "10,909");
  Set("SetTotalVatAmount", "1,091");
  Set("SetTotalTaxfreeAmount", "0");
  Set("SetMethodType", "PAY");
  Set("SetProductName", "Americano");
  ((void (*)(const char*, const char*))Bind("SetVelkaData"))("ErrEndPopYN", "N");
  printf("  %-24s(\"%s\", \"%s\")\n", "SetVelkaData", "ErrEndPopYN", "N");

  printf("4. read the result's defaults before any run\n");
  Get("GetResCd");
  Get("GetResMsg");
  Get("GetCouponAmt");
  Get("GetPointAmt");
  Get("GetApprovalNo");
  printf("  %-24s-> \"%s\"\n", "GetVelkaListCount(\"L\")",
         ((GetKeyFn)Bind("GetVelkaListCount"))("L"));
  char buf[64];
  int n = ((CopyFn)Bind("CopyVelkaListCount"))("L", buf);
  printf("  %-24s-> %d byte(s) \"%.*s\"\n", "CopyVelkaListCount(\"L\")", n, n, buf);
  printf("  %-24s-> \"%s\"  (the request is snapshotted by a run)\n",
         "GetVelkaDataEx(SET,TotalAmount)",
         ((GetExFn)Bind("GetVelkaDataEx"))("SET", "TotalAmount"));

  time_t now = time(NULL);
  struct tm tm;
  localtime_r(&now, &tm);
  printf("5. the day's log: %s/Log/VelKaLog/20%02d%02d%02d/POS_DLL_20%02d%02d%02d.log\n", folder,
         tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, tm.tm_mon + 1,
         tm.tm_mday);

  dlclose(g_lib);
  printf("6. unloaded the bridge\n");
  return 0;
}
