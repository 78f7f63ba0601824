// The one palette and type face of every picture, so the windows look like one product.
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_

#include "resources/pictures/picture_table.h"

namespace pictures::palette {

inline constexpr const char* kFace = "NanumSquareRound";

inline constexpr Rgb kPage = 0xEEF1F6;      // window background around cards
inline constexpr Rgb kCard = 0xFFFFFF;      // cards, popups
inline constexpr Rgb kCardLine = 0xDDE2EA;  // card borders and dividers
inline constexpr Rgb kInk = 0x232323;       // main text
inline constexpr Rgb kInkSoft = 0x6B7280;   // secondary text
inline constexpr Rgb kPrimary = 0x3A5BE8;   // payment, confirm
inline constexpr Rgb kPrimaryDown = 0x2942B8;
inline constexpr Rgb kPrimaryOver = 0x5573F0;
inline constexpr Rgb kPrimarySoft = 0xE7ECFD;
inline constexpr Rgb kPrimarySoftOver = 0xEDF1FE;  // light blue faces: over and pressed
inline constexpr Rgb kPrimarySoftDown = 0xD3DCFB;
inline constexpr Rgb kDanger = 0xE5484D;  // cancel, stop
inline constexpr Rgb kDangerDown = 0xB8353A;
inline constexpr Rgb kDangerOver = 0xEC6A6E;
inline constexpr Rgb kDangerSoft = 0xFDECEC;
inline constexpr Rgb kDangerSoftDown = 0xF9D5D6;
// Pointer over a light face: a blue tint and a blue rim, so hover reads at a glance.
inline constexpr Rgb kNeutralOver = 0xE9EEFD;
inline constexpr Rgb kNeutralOverLine = 0x8FA3F0;
// Pressed light face: clearly darker than both the normal and the over face.
inline constexpr Rgb kNeutralDown = 0xD9DFEA;
inline constexpr Rgb kNeutralDownLine = 0xB4BDCB;
inline constexpr Rgb kGhost = 0xF5F7FA;  // small round buttons on cards
// Disabled: flat, a shade off the page and with a faint rim, so it still reads as a button but
// never as a pressed one.
inline constexpr Rgb kDisabled = 0xE9ECF1;
inline constexpr Rgb kDisabledLine = 0xDDE2EA;
inline constexpr Rgb kDisabledInk = 0x9AA1AD;
inline constexpr Rgb kDarkBox = 0x2B3245;  // amount and entry boxes (white text over them)
inline constexpr Rgb kHeader = 0x1F2A44;

}  // namespace pictures::palette

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_
