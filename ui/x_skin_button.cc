// CxSkinButton: GTK widget, events and painting of the image button; see x_skin_button.h.
#include "ui/x_skin_button.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "resources/pictures/picture_store.h"
#include "ui/gtk_env.h"
#include "ui/obj_dialog.h"

using ui::ButtonPaintPlan;
using ui::PictureSlot;

// Static GTK signal handlers: each casts its user data back to the CxSkinButton that connected it
// and, as a friend, drives state_ directly, asking for a redraw only when the state reports a
// change in look.
class SkinButtonView {
 public:
  // Right and bottom edges are exclusive: on a 40-pixel-wide button x from 0 up to just under 40
  // counts as inside.
  static bool Inside(GtkWidget* w, double x, double y) {
    return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(w) &&
           y < gtk_widget_get_allocated_height(w);
  }

  static gboolean OnDraw(GtkWidget* w, cairo_t* cr, gpointer self) {
    static_cast<CxSkinButton*>(self)->Paint(cr, gtk_widget_get_allocated_width(w),
                                            gtk_widget_get_allocated_height(w));
    // TRUE keeps any other draw handler from painting over the button.
    return TRUE;
  }

  static gboolean OnPress(GtkWidget* w, GdkEventButton* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    // A double click comes as a second press; GTK's extra double-click event is not needed.
    if (e->type != GDK_BUTTON_PRESS || e->button != 1) return TRUE;
    // Taking focus on press lets the focus mark and the space key follow the button just clicked.
    if (gtk_widget_get_can_focus(w)) gtk_widget_grab_focus(w);
    if (b->state_.LButtonDown()) b->Changed();
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget* w, GdkEventButton* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    if (e->button != 1) return TRUE;
    bool click = false, became_checked = false;
    // Whether the release is a click depends on the pointer still being inside; released off the
    // button, the state reports no click.
    if (b->state_.LButtonUp(Inside(w, e->x, e->y), &click, &became_checked)) b->Changed();
    // The uncheck is only posted here and runs later, so this click's command is sent before the
    // other radio buttons clear.
    if (became_checked) b->ClearGroup();
    if (click) b->Click();
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* w, GdkEventMotion* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    if (b->state_.MouseMove(Inside(w, e->x, e->y))) b->Changed();
    return TRUE;
  }

  static gboolean OnEnter(GtkWidget* w, GdkEventCrossing* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    if (b->state_.MouseMove(Inside(w, e->x, e->y))) b->Changed();
    // FALSE lets the crossing event go on to other handlers.
    return FALSE;
  }

  static gboolean OnLeave(GtkWidget* w, GdkEventCrossing* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    // While held, crossing the edge is a move off the button (the grab keeps the events here).
    if (b->state_.pressing()) {
      // The pointer's position decides the look here, so a held button dragged off is drawn raised
      // rather than reset.
      if (b->state_.MouseMove(Inside(w, e->x, e->y))) b->Changed();
      return FALSE;
    }
    if (b->state_.MouseLeave()) b->Changed();
    return FALSE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    // Keys other than space go on to other handlers.
    if (e->keyval != GDK_KEY_space) return FALSE;
    // A push button clicks at once with nothing to redraw; check and radio buttons toggle through
    // SpaceKey before their click.
    if (b->state_.kind() == ui::ButtonKind::kPush) {
      b->Click();
      return TRUE;
    }
    bool became_checked = false;
    if (b->state_.SpaceKey(&became_checked)) b->Changed();
    if (became_checked) b->ClearGroup();
    b->Click();
    return TRUE;
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    // Gaining focus always redraws, while losing it redraws only when KillFocus reports a change.
    b->state_.set_focused(true);
    b->Changed();
    return FALSE;
  }

  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
    auto* b = static_cast<CxSkinButton*>(self);
    if (b->state_.KillFocus()) b->Changed();
    return FALSE;
  }
};

CxSkinButton::CxSkinButton(ui::ButtonKind kind) : state_(kind) {}

CxSkinButton::~CxSkinButton() { Detach(); }

GtkWidget* CxSkinButton::CreateWidget() {
  // A plain drawing area: its looks come from Paint and its behaviour from the handlers, so it
  // must ask for every event mask they need.
  GtkWidget* w = gtk_drawing_area_new();
  // Without this the area receives no key or focus events.
  gtk_widget_set_can_focus(w, TRUE);
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                               GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                               GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  // Each handler is handed this raw pointer as its user data.
  g_signal_connect(w, "draw", G_CALLBACK(SkinButtonView::OnDraw), this);
  g_signal_connect(w, "button-press-event", G_CALLBACK(SkinButtonView::OnPress), this);
  g_signal_connect(w, "button-release-event", G_CALLBACK(SkinButtonView::OnRelease), this);
  g_signal_connect(w, "motion-notify-event", G_CALLBACK(SkinButtonView::OnMotion), this);
  g_signal_connect(w, "enter-notify-event", G_CALLBACK(SkinButtonView::OnEnter), this);
  g_signal_connect(w, "leave-notify-event", G_CALLBACK(SkinButtonView::OnLeave), this);
  g_signal_connect(w, "key-press-event", G_CALLBACK(SkinButtonView::OnKey), this);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(SkinButtonView::OnFocusIn), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(SkinButtonView::OnFocusOut), this);
  return w;
}

// Copies the window's enabled flag into the state that the paint plan is computed from.
void CxSkinButton::OnEnableChanged() { state_.set_enabled(IsWindowEnabled()); }

void CxSkinButton::ApplySkinPictures(int normal, int down, int over, int disabled) {
  if (library_pictures_) {
    normal = over = disabled = 1007;
    down = 1008;
  }
  // All six slots are emptied, including the two this call never loads.
  for (auto& p : pictures_) p = ui::Picture();
  for (auto& f : faces_) f = ui::FaceShape();
  const struct {
    PictureSlot slot;
    int number;
  } load[] = {{PictureSlot::kNormal, normal},
              {PictureSlot::kDown, down},
              {PictureSlot::kOver, over},
              {PictureSlot::kDisabled, disabled}};
  for (const auto& l : load) pictures_[static_cast<int>(l.slot)] = ui::Picture::Load(l.number);
  for (int i = 0; i < 6; ++i) {
    // The state is told about every slot, so the two unloaded ones read as having no picture.
    state_.set_has_picture(static_cast<PictureSlot>(i), !pictures_[i].empty());
  }
  // Where each face lies, as its picture records it (a JPG keeps no shape of its own).
  for (const auto& l : load) {
    ui::FaceShape& face = faces_[static_cast<int>(l.slot)];
    face = ui::FaceShape();
    pictures::PictureFace f;
    if (!pictures_[static_cast<int>(l.slot)].empty() && pictures::LookupPictureFace(l.number, &f)) {
      // The record's width and height become inclusive corners: x 10 with width 30 gives left 10
      // and right 39.
      face = {f.x, f.y, f.x + f.width - 1, f.y + f.height - 1, f.radius};
    }
  }
  // Copy mode, no focus margin and no border are reset on every call.
  draw_mode_ = 0;
  state_.focus_margin = 0;
  state_.border = false;
  Invalidate();
}

void CxSkinButton::SetButtonTextColour(COLORREF colour) {
  state_.text_colour = colour;
  Invalidate();
}

void CxSkinButton::SetFocusMargin(int margin) {
  state_.focus_margin = margin;
  Invalidate();
}

void CxSkinButton::SetBorder(bool border) {
  state_.border = border;
  Invalidate();
}

void CxSkinButton::SetDrawMode(int mode) {
  draw_mode_ = mode;
  Invalidate();
}

void CxSkinButton::SetCaptionFont(const std::string& face, int height, bool bold) {
  font_face_ = face;
  font_height_ = height;
  font_bold_ = bold;
  Invalidate();
}

void CxSkinButton::SetCheck(bool checked) {
  bool became_checked = false;
  state_.SetCheck(checked, &became_checked);
  // Only a button that has just become checked asks its group to clear.
  if (became_checked) ClearGroup();
  Invalidate();
}

ui::ButtonPaintPlan CxSkinButton::CurrentPlan() const { return state_.Plan(); }

void CxSkinButton::Changed() { Invalidate(); }

void CxSkinButton::Click() {
  ObjDialog* dialog = GetParent();
  // Dialog and id are read before the callback runs, so the command uses the ones the button had
  // when clicked.
  const int id = GetDlgCtrlID();
  if (on_click_) on_click_();
  if (dialog) dialog->SendCommand(id);
}

namespace {

struct UncheckPost {
  // Watches the dialog's alive token, so a post that runs after the dialog is gone does nothing.
  std::weak_ptr<ObjDialog*> dialog;
  int group;
  // The button that just became checked; it keeps its check.
  CxSkinButton* except;
};

gboolean RunUncheck(gpointer data) {
  // Owning the post here frees it on either return.
  std::unique_ptr<UncheckPost> post(static_cast<UncheckPost*>(data));
  auto alive = post->dialog.lock();
  if (!alive) return G_SOURCE_REMOVE;
  for (SkinControl* c : (*alive)->controls()) {
    auto* b = dynamic_cast<CxSkinButton*>(c);
    if (b && b != post->except && b->group() == post->group &&
        b->state().kind() == ui::ButtonKind::kRadio) {
      b->SetCheck(false);  // the uncheck message: clear and redraw
    }
  }
  // Removing the idle source makes each post run once.
  return G_SOURCE_REMOVE;
}

}  // namespace

// The other radio buttons of the group get the uncheck message posted, as a window would.
void CxSkinButton::ClearGroup() {
  ObjDialog* dialog = GetParent();
  // A button without a dialog, with group 0, or not a radio button posts nothing.
  if (!dialog || group_ == 0 || state_.kind() != ui::ButtonKind::kRadio) return;
  // Posting defers the uncheck to the main loop, after the current handler has returned.
  g_idle_add(RunUncheck, new UncheckPost{dialog->alive_token(), group_, this});
}

const ui::Picture* CxSkinButton::PictureFor(PictureSlot slot) const {
  // kNone has no slot; an empty slot also gives null, so callers fall back to the plain face.
  if (slot == PictureSlot::kNone) return nullptr;
  const ui::Picture& p = pictures_[static_cast<int>(slot)];
  return p.empty() ? nullptr : &p;
}

ui::FaceShape CxSkinButton::FaceFor(const ButtonPaintPlan& plan, int w, int h) const {
  ui::FaceShape whole;  // no picture (the button face fills the control) or no recorded face
  whole.right = w - 1;
  whole.bottom = h - 1;
  if (plan.picture == PictureSlot::kNone) return whole;
  // The plan's picture is tried first, then the normal picture; a slot lacking a picture or a
  // recorded face is skipped.
  for (PictureSlot slot : {plan.picture, PictureSlot::kNormal}) {
    const ui::Picture* pic = PictureFor(slot);
    const ui::FaceShape& f = faces_[static_cast<int>(slot)];
    if (!pic || f.empty()) continue;
    // In copy and tile modes the picture is unscaled, so the recorded face applies as it stands.
    if (draw_mode_ != 1 || pic->width() <= 0 || pic->height() <= 0) return f;
    // Stretched to the button: the face stretches with it.
    const double sx = static_cast<double>(w) / pic->width();
    const double sy = static_cast<double>(h) / pic->height();
    // For a 100×40 picture on a 200×60 button (sx 2, sy 1.5), face 2,2,97,37 radius 8 becomes
    // 4,3,195,56 radius 12; the +1/-1 scales the far edges as exclusive bounds.
    return {static_cast<int>(std::lround(f.left * sx)), static_cast<int>(std::lround(f.top * sy)),
            static_cast<int>(std::lround((f.right + 1) * sx)) - 1,
            static_cast<int>(std::lround((f.bottom + 1) * sy)) - 1,
            static_cast<int>(std::lround(f.radius * std::min(sx, sy)))};
  }
  return whole;
}

namespace {

void FacePath(cairo_t* cr, const ui::FaceShape& f) {
  const double x = f.left, y = f.top, w = f.right - f.left + 1, h = f.bottom - f.top + 1;
  // The radius is capped at half the smaller side: a 20-pixel-wide face with radius 15 uses 10.
  const double r = std::min({static_cast<double>(f.radius), w / 2, h / 2});
  cairo_new_sub_path(cr);
  // Four quarter arcs, clockwise from the top-right corner; a zero radius leaves square corners.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A checked button that is disabled: the grey face sunk in, with a shade along its top edge and a
// darker rim, kept clear of the caption.
void DrawSunken(cairo_t* cr, const ui::FaceShape& f) {
  cairo_save(cr);
  FacePath(cr, f);
  // The path stays for the stroke, and clipping to it hides the outer half of the 2-pixel line.
  cairo_clip_preserve(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.14);
  cairo_set_line_width(cr, 2);  // one pixel inside the face
  cairo_stroke(cr);
  // The shade fades from 0.24 black at the face's top to nothing 6 pixels down.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, f.top, 0, f.top + 6);
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.24);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

// The focus mark: dotted like a focus rectangle and inverting what is under it (so it shows on
// light and dark faces alike), its corners rounded as the face's are.
void DrawFocusMark(cairo_t* cr, int w, int h, int inset, const ui::FaceShape& face) {
  // The mark's corner radius shrinks by how far the inset lies inside the face's left edge: radius
  // 8, face left 0, inset 3 gives 5.
  const int radius = std::max(0, face.radius - std::max(0, inset - face.left));
  cairo_save(cr);
  // DIFFERENCE with white inverts each covered pixel.
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (auto [x, y] : ui::DottedOutline(inset, inset, w - 1 - inset, h - 1 - inset, radius)) {
    cairo_rectangle(cr, x, y, 1, 1);
  }
  // All dots are filled in one operation.
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawEdge(cairo_t* cr, int w, int h, bool raised) {
  const COLORREF light = raised ? ui::syscolour::kHighlight : ui::syscolour::kDarkShadow;
  const COLORREF dark = raised ? ui::syscolour::kDarkShadow : ui::syscolour::kHighlight;
  cairo_set_line_width(cr, 1);
  ui::SetSourceColour(cr, light);
  // Half-pixel coordinates put the 1-pixel lines on pixel centres so they cover exactly one row or
  // column.
  cairo_move_to(cr, 0.5, h - 0.5);
  cairo_line_to(cr, 0.5, 0.5);
  cairo_line_to(cr, w - 0.5, 0.5);
  cairo_stroke(cr);
  ui::SetSourceColour(cr, dark);
  cairo_move_to(cr, w - 0.5, 0.5);
  cairo_line_to(cr, w - 0.5, h - 0.5);
  cairo_line_to(cr, 0.5, h - 0.5);
  cairo_stroke(cr);
}

}  // namespace

void CxSkinButton::Paint(cairo_t* cr, int w, int h) const {
  const ButtonPaintPlan plan = state_.Plan();
  // Without a picture for the plan's slot, a flat button-face colour fills the control.
  if (const ui::Picture* pic = PictureFor(plan.picture)) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    // Stretch mode scales the picture to the control; a picture with no size falls back to copy
    // mode.
    if (draw_mode_ == 1 && pic->width() > 0 && pic->height() > 0) {
      cairo_scale(cr, static_cast<double>(w) / pic->width(),
                  static_cast<double>(h) / pic->height());
      pic->Draw(cr, 0, 0);
    } else if (draw_mode_ == 2) {
      // Tile mode repeats the picture's pixbuf across the clipped area.
      gdk_cairo_set_source_pixbuf(cr, pic->pixbuf(), 0, 0);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
      cairo_paint(cr);
    } else {
      pic->Draw(cr, 0, 0);
    }
    cairo_restore(cr);
  } else {
    ui::SetSourceColour(cr, ui::syscolour::kButtonFace);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  }
  if (plan.edge != ButtonPaintPlan::Edge::kNone) {
    DrawEdge(cr, w, h, plan.edge == ButtonPaintPlan::Edge::kRaised);
  }
  // Sunken shading and the focus mark are drawn over the picture and edge.
  if (plan.sunken) DrawSunken(cr, FaceFor(plan, w, h));
  if (plan.focus_rect) DrawFocusMark(cr, w, h, plan.focus_inset, FaceFor(plan, w, h));
  // Without a caption, painting ends after the marks.
  if (text_.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = ui::MakeFont(
      font_face_, font_height_, font_bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, false);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Single-paragraph mode keeps the caption on one line even when it contains line breaks.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  const std::string utf8 = ui::ToGtk(text_);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  const int left = plan.text_inset, width = w - 2 * plan.text_inset;
  // Centred between the text insets: w 100, inset 4, text width 50 gives x 4 + (92 - 50) / 2 = 25.
  const int x = left + (width - tw) / 2, y = (h - th) / 2;
  // Each pass draws the same layout at its own offset and colour; later passes land on top of
  // earlier ones.
  for (const ui::CaptionPass& pass : plan.captions) {
    ui::SetSourceColour(cr, pass.colour);
    cairo_move_to(cr, x + pass.dx, y + pass.dy);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
}
