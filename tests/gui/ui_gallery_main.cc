// velka_ui_gallery <out-dir>: opens every popup and a page of buttons in each state on the current
// display and writes one PNG per window into <out-dir> (scripts/screenshots.sh runs it under
// Xvfb). Exit status 0 only when every picture was written.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/msg/message_layer.h"
#include "resources/pictures/picture_store.h"
#include "tests/gui/gui_harness.h"
#include "ui/font_static.h"
#include "ui/gtk_env.h"
#include "ui/nfc_popup_dialog.h"
#include "ui/popup_confirm_dialog.h"
#include "ui/popup_contact_help_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/popup_wait_dialog.h"
#include "ui/x_skin_button.h"

namespace {

std::string g_out;
int g_failures = 0;

void Save(ObjDialog& d, const std::string& name) {
  if (!d.IsOpen() || !guitest::WaitShown(d)) {
    std::fprintf(stderr, "gallery: %s did not open\n", name.c_str());
    ++g_failures;
    return;
  }
  guitest::PumpFor(150);
  GdkPixbuf* shot = guitest::Snapshot(d);
  const std::string path = g_out + "/" + name + ".png";
  if (!shot || !gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) {
    std::fprintf(stderr, "gallery: cannot write %s\n", path.c_str());
    ++g_failures;
  } else {
    std::printf("%s\n", path.c_str());
  }
  if (shot) g_object_unref(shot);
}

template <typename Dialog>
void Show(Dialog& d, const std::string& name) {
  d.Create();
  Save(d, name);
  d.DestroyWindow();
}

// A page of buttons: the sample face in every state, then the product's buttons normal and down
// (on a card, as they sit in their windows). "눌림" and "불가·체크" are check boxes that are
// checked, so they show their pressed look without a held pointer.
class ButtonPage : public ObjDialog {
 public:
  CxSkinButton normal, over, down{ui::ButtonKind::kCheck}, disabled,
      disabled_checked{ui::ButtonKind::kCheck}, focused;
  CxSkinButton product[12];
  CFontStatic labels[6];

 protected:
  bool OnInitDialog() override {
    ObjDialog::OnInitDialog();
    SetWindowSize(800, 610);
    SetBackground(9000);
    const char* names[] = {"보통", "마우스 오버", "눌림", "사용 불가", "불가·체크", "포커스"};
    CxSkinButton* states[] = {&normal, &over, &down, &disabled, &disabled_checked, &focused};
    for (int i = 0; i < 6; ++i) {
      CxSkinButton* b = states[i];
      b->ApplySkinPictures(9010, 9011, 9012, 9013);
      b->SetWindowText(ui::Cp949("확인"));
      b->SetCaptionFont("Verdana", 22, true);
      b->SetButtonTextColour(RGB(0x23, 0x23, 0x23));
      const int x = 30 + (i % 3) * 250, y = 70 + (i / 3) * 75;
      AddControl(b, 3000 + i, x, y, 160, 48);
      labels[i].ConfigureTextFont("Verdana", 16, RGB(0x6B, 0x72, 0x80), 0);
      labels[i].m_bTransparent = true;
      AddControl(&labels[i], 3100 + i, x + 168, y + 14, 80, 22);
      labels[i].SetWindowText(ui::Cp949(names[i]));
    }
    disabled.EnableWindow(false);
    disabled_checked.SetCheck(true);
    disabled_checked.EnableWindow(false);
    focused.SetFocusMargin(4);
    // Each product button at its own size, normal then pressed.
    const struct {
      int picture, x, y, w, h;
    } faces[] = {{161, 30, 270, 285, 76},  {160, 325, 270, 285, 76}, {163, 30, 356, 285, 76},
                 {164, 325, 356, 285, 76}, {265, 30, 442, 92, 70},   {266, 132, 442, 92, 70},
                 {208, 240, 450, 150, 54}, {207, 400, 450, 150, 54}, {287, 30, 522, 192, 68},
                 {288, 232, 522, 192, 68}, {206, 434, 530, 150, 54}, {205, 594, 530, 150, 54}};
    for (int i = 0; i < 12; ++i) {
      product[i].ApplySkinPictures(faces[i].picture, faces[i].picture, faces[i].picture,
                                   faces[i].picture);
      AddControl(&product[i], 3200 + i, faces[i].x, faces[i].y, faces[i].w, faces[i].h);
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velka_ui_gallery <out-dir>\n");
    return 2;
  }
  g_out = argv[1];
  g_mkdir_with_parents(g_out.c_str(), 0755);
  if (!ui::EnsureGtk()) {
    std::fprintf(stderr, "gallery: no display\n");
    return 1;
  }
  pictures::AddPictureResource(pictures::PictureSamples());

  PopupDialog message;
  message.SetMessage(ui::Cp949("직전 거래 내역이 없습니다."));
  Show(message, "popup_dialog");
  message.SetMessage(ui::Cp949("VELKA 결제 요청 오류! 결제를 처음부터 다시 진행하세요."));
  message.SetCode("C1025");
  Show(message, "popup_dialog_code");

  PopupConfirmDialog stop;
  stop.SetMode(PopupConfirmDialog::kStopSplit);
  stop.SetAmounts(30000, 10000, 20000);
  Show(stop, "popup_confirm_stop_split");
  PopupConfirmDialog summary;
  summary.SetMode(PopupConfirmDialog::kSplitSummary);
  summary.SetAmounts(1250000, 0, 7);
  summary.SetListText("150,000 / 200,000 / 250,000 / 100,000 / \r\n300,000 / 125,000 / 125,000");
  Show(summary, "popup_confirm_summary");

  PopupContactHelpDialog card;
  card.SetOwnerPosition(0, 0);
  card.SetContactNumber("1588-0000");
  Show(card, "popup_contact_help");

  CPopupWaitDialog wait;
  wait.SetTexts(ui::Cp949("결제가 진행 중입니다. 잠시만 기다려 주세요."),
                ui::Cp949("알람창이 자주 발생한다면 고객센터로 연락해 주세요."),
                ui::Cp949("고객센터 : 1588-0000"));
  wait.Create();
  Save(wait, "popup_wait_countdown_10");
  platform::SendMessage(wait.GetSafeHwnd(), WM_WAIT_COUNTDOWN, 0, 3);
  Save(wait, "popup_wait_countdown_03");
  wait.DestroyWindow();
  CPopupWaitDialog failure;
  failure.SetMode(0);
  failure.SetTexts(ui::Cp949("VELKA 결제가 실패 되었습니다!"),
                   ui::Cp949("반드시 결제 내역을 확인하시고 다시 결제해 주세요."), "C9010");
  Show(failure, "popup_wait_failure");

  NfcPopupDialog nfc;
  nfc.SetResult("C0006", ui::Cp949("VELKA 결제 요청 오류! 결제를 처음부터 다시 진행하세요."));
  Show(nfc, "nfc_popup_dialog");

  ButtonPage page;
  page.MoveWindow(0, 0);
  page.Create();
  guitest::WaitShown(page);
  page.down.SetCheck(false);
  // Real pointer input: one button under the pointer, one held down; the focus on a third.
  gdk_window_focus(gtk_widget_get_window(page.GetGtkWindow()), GDK_CURRENT_TIME);
  guitest::PumpFor(100);
  page.focused.SetFocus();
  guitest::MoveMouse(guitest::ControlCenter(page.down));
  guitest::Xdo({"mousedown", "1"});
  guitest::PumpFor(80);
  guitest::MoveMouse(guitest::ControlCenter(page.over));  // the held one is drawn raised off it
  guitest::MoveMouse(guitest::ControlCenter(page.down));  // and pressed again back on it
  guitest::PumpFor(80);
  Save(page, "buttons_pressed");
  guitest::Xdo({"mouseup", "1"});
  guitest::MoveMouse(guitest::ControlCenter(page.over));
  page.down.SetCheck(true);  // checked, it shows the pressed face with the pointer elsewhere
  page.focused.SetFocus();
  guitest::PumpFor(100);
  Save(page, "buttons_states");
  page.DestroyWindow();
  return g_failures == 0 ? 0 : 1;
}
