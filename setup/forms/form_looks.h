// form_looks.h - what a form description is written in: rectangles, colours and fonts.
//
// Plain values, so that the portable descriptions carry no toolkit type;
// each view converts them into its own (QRect, COLORREF, ...). Rectangles
// are in pixels at 96 dots per inch, relative to the control's parent, and
// are never mirrored: a right-to-left control keeps its place and only
// reads right to left.
#pragma once

#include <cstdint>

namespace zarvo::setup::forms {

struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  constexpr int Right() const { return Left + Width; }
  constexpr int Bottom() const { return Top + Height; }
  constexpr bool operator==(const TRect&) const = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  constexpr bool operator==(const TSize&) const = default;
};

struct TColour {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  constexpr bool operator==(const TColour&) const = default;
};

inline constexpr TColour kWhite{0xFF, 0xFF, 0xFF};
inline constexpr TColour kRed{0xFF, 0x00, 0x00};
inline constexpr TColour kNavy{0x00, 0x00, 0x80};
inline constexpr TColour kOlive{0x80, 0x80, 0x00};
inline constexpr TColour kCream{0xFF, 0xFB, 0xF0};

// A font by family and character height in pixels.
struct TFont {
  const char* Family = "";
  int Pixels = 0;
  bool Bold = false;
};

inline constexpr char kTahoma[] = "Tahoma";
inline constexpr char kSegoeUi[] = "Segoe UI";

// The caption, size and font the start form and the custom settings form
// share: a fixed single border with the close box only, centred on the
// desktop.
inline constexpr char kSetupCaption[] = "Orvelle Tamsk Zarvo CallerID Setup";
inline constexpr TSize kSetupClientSize{684, 561};
inline constexpr TFont kSetupFont{kSegoeUi, 12};

// One control of a form: its name, place in its parent, text and font.
struct TControlLook {
  const char* Name;
  TRect Rect;
  const char* Text = nullptr;
  TFont Font = kSetupFont;
};

// The window's top-left corner that centres `size` in `area`.
constexpr TRect CentredIn(const TRect& area, TSize size) {
  return {area.Left + (area.Width - size.Width) / 2, area.Top + (area.Height - size.Height) / 2,
          size.Width, size.Height};
}

}  // namespace zarvo::setup::forms
