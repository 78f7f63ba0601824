/* A host program built on GLib, as a GTK POS program is: its own GMainLoop serves its window and
   the bridge's session window, without VelkaMsgRunLoop. "main" takes the payment on the main
   thread (the global default context); "thread" on a second thread that pushed a context of its
   own as the thread-default, as the host guide asks.

   usage: glib_host <folder of VelkaNfc.dll> main|thread
   Prints "EVENT <dwData>" per notification and "RESULT <ResCd> <thread>" at the end; exit 0 when
   the end event came on the loop's thread and ResCd is "0". */
#include <dlfcn.h>
#include <glib.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "VelkaMsg.h"
#include "VelkaNfc.h"

static struct {
  __typeof__(&NfcInit) NfcInit;
  __typeof__(&SetTotalAmount) SetTotalAmount;
  __typeof__(&SetASyncEndEventID) SetASyncEndEventID;
  __typeof__(&SetVelkaData) SetVelkaData;
  __typeof__(&NfcASyncRun) NfcASyncRun;
  __typeof__(&NfcSendASyncEnd) NfcSendASyncEnd;
  __typeof__(&GetResCd) GetResCd;
} nfc;

static GMainLoop* g_loop;
static pthread_t g_loop_thread;
static int g_events_on_other_thread;
static int g_ended;
static char g_code[64];

static intptr_t Proc(VELKA_HWND hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (msg == VELKA_WM_COPYDATA) {
    const VELKA_COPYDATA* cds = (const VELKA_COPYDATA*)lparam;
    printf("EVENT %lu\n", (unsigned long)cds->dwData);
    if (!pthread_equal(pthread_self(), g_loop_thread)) ++g_events_on_other_thread;
    if (cds->dwData == 7000) {
      g_ended = 1;
      g_main_loop_quit(g_loop);
    }
    return 1;
  }
  return VelkaMsgDefWindowProc(hwnd, msg, wparam, lparam);
}

static gboolean GiveUp(gpointer data) {
  (void)data;
  printf("no end event within 30 s\n");
  g_main_loop_quit(g_loop);
  return G_SOURCE_REMOVE;
}

/* One asynchronous payment served by a GMainLoop on `context` (NULL: the global default). */
static void* Pay(void* context) {
  g_loop_thread = pthread_self();
  if (context != NULL) g_main_context_push_thread_default(context);
  g_loop = g_main_loop_new(context, FALSE);
  VelkaMsgRegisterClass("GlibHostWindow", Proc);
  VELKA_HWND window = VelkaMsgCreateWindow("GlibHostWindow", NULL);
  nfc.NfcInit();
  nfc.SetTotalAmount("1004");
  nfc.SetASyncEndEventID("7000");
  nfc.SetVelkaData("ErrEndPopYN", "N");
  nfc.NfcASyncRun(window);
  GSource* give_up = g_timeout_source_new(30000);
  g_source_set_callback(give_up, GiveUp, NULL, NULL);
  g_source_attach(give_up, context);
  g_main_loop_run(g_loop);
  g_source_destroy(give_up);
  g_source_unref(give_up);
  nfc.NfcSendASyncEnd();
  snprintf(g_code, sizeof g_code, "%s", nfc.GetResCd());
  VelkaMsgDestroyWindow(window);
  g_main_loop_unref(g_loop);
  if (context != NULL) g_main_context_pop_thread_default(context);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  setvbuf(stdout, NULL, _IOLBF, 0);
  char path[4096];
  snprintf(path, sizeof path, "%s/VelkaNfc.dll", argv[1]);
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "glib_host: %s\n", dlerror());
    return 2;
  }
#define BIND(name)                                                   \
  do {                                                               \
    if ((*(void**)& nfc.name = dlsym(lib, #name)) == NULL) return 2; \
  } while (0)
  BIND(NfcInit);
  BIND(SetTotalAmount);
  BIND(SetASyncEndEventID);
  BIND(SetVelkaData);
  BIND(NfcASyncRun);
  BIND(NfcSendASyncEnd);
  BIND(GetResCd);
#undef BIND
  if (strcmp(argv[2], "thread") == 0) {
    GMainContext* context = g_main_context_new();
    pthread_t thread;
    if (pthread_create(&thread, NULL, Pay, context) != 0) return 2;
    pthread_join(thread, NULL);
    g_main_context_unref(context);
  } else {
    Pay(NULL);
  }
  printf("RESULT %s %s\n", g_code, argv[2]);
  return g_ended && g_events_on_other_thread == 0 && strcmp(g_code, "0") == 0 ? 0 : 1;
}
