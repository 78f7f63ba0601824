// The one palette and type face of every picture, so the windows look like one product.
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_

#include "resources/pictures/picture_table.h"

namespace pictures::palette {

inline constexpr const char* kFace = "NanumSquareRound";

inline constexpr Rgb kPage = 0xEEF1F6;        // window background around cards
inline constexpr Rgb kCard = 0xFFFFFF;        // cards, popups
inline constexpr Rgb kCardLine = 0xDDE2EA;    // card borders and dividers
inline constexpr Rgb kInk = 0x232323;         // main text
inline constexpr Rgb kInkSoft = 0x6B7280;     // secondary text
inline constexpr Rgb kPrimary = 0x3A5BE8;     // payment, confirm
inline constexpr Rgb kPrimaryDown = 0x2942B8;
inline constexpr Rgb kPrimaryOver = 0x5573F0;
inline constexpr Rgb kPrimarySoft = 0xE7ECFD;
inline constexpr Rgb kDanger = 0xE5484D;      // cancel, stop
inline constexpr Rgb kDangerDown = 0xB8353A;
inline constexpr Rgb kDangerOver = 0xEC6A6E;
inline constexpr Rgb kDangerSoft = 0xFDECEC;
inline constexpr Rgb kNeutralDown = 0xE3E7EE;
inline constexpr Rgb kNeutralOver = 0xF5F7FA;
inline constexpr Rgb kDisabled = 0xE4E7EC;
inline constexpr Rgb kDisabledInk = 0x9AA1AD;
inline constexpr Rgb kDarkBox = 0x2B3245;     // amount and entry boxes (white text over them)
inline constexpr Rgb kHeader = 0x1F2A44;

}  // namespace pictures::palette

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_PALETTE_H_
