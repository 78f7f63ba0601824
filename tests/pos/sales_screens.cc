// Screenshot of the sales summary window (not a test): the window in this process on a private
// Xvfb, filled by a real query to the simulated sales servers, saved as <folder>/sales_dialog.png.
//
//   sales_screens <folder>
#include <gdk/gdk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pos/sales/sales_dialog.h"
#include "tests/gui/gui_harness.h"
#include "tests/pos/sales_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  // The window announces itself in a runtime folder of this run's own.
  char runtime[] = "/tmp/velka-sales-screens-XXXXXX";
  if (mkdtemp(runtime) == nullptr) return 1;
  setenv("XDG_RUNTIME_DIR", runtime, 1);

  int status = 1;
  if (guitest::StartDisplay()) {
    sales_test::SalesShop shop;
    if (!shop.Open(Json::Value())) {
      std::fprintf(stderr, "shop: %s\n", shop.error().c_str());
    } else {
      pos::SalesDialog d(shop.folder());
      guitest::Script s;
      s.WaitFor("shown", [&] { return guitest::WaitShown(d); })
          .Do("save",
              [&] {
                guitest::PumpFor(250);
                GdkPixbuf* pixbuf = guitest::Snapshot(d);
                const std::string path = folder + "/sales_dialog.png";
                const bool ok = pixbuf != nullptr &&
                                gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
                if (pixbuf != nullptr) g_object_unref(pixbuf);
                std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
                if (ok) status = 0;
              })
          .Do("close", [&] { d.SendCommand(IDCANCEL); });
      const int code = sales_test::RunSales(d, s);
      if (code != IDCANCEL) {
        std::fprintf(stderr, "the window ended with %d (stuck at %s)\n", code,
                     s.stuck_at().c_str());
        status = 1;
      }
    }
    guitest::StopDisplay();
  }
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  return status;
}
