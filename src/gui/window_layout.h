// The import window as both windows show it (the Qt one, main_window.h, and
// the Win32 one, win32/win32_window.h), with no window library: the places
// and sizes of its controls at 96 dpi (each window scales them to its
// screen), its texts (UTF-8), its font and its colour. Constants only.
#pragma once

namespace sorvan::gui::layout {

struct Place {
  int left, top, width, height;
};

// The client area: fixed, 494 x 89 at 96 dpi.
inline constexpr int kClientWidth = 494;
inline constexpr int kClientHeight = 89;
// A window opened while others of the program are open goes this much
// right and down from the centre for each of them, so none hides another.
inline constexpr int kOpenWindowOffset = 30;

inline constexpr Place kLabel1{8, 0, 481, 24};
inline constexpr Place kGauge1{8, 24, 481, 25};
inline constexpr Place kLabel2{8, 60, 95, 13};
inline constexpr Place kEdit1{107, 57, 265, 21};
inline constexpr Place kButton1{376, 56, 113, 25};
// Outside the client area: the grid shows nothing (the Qt window keeps it).
inline constexpr Place kDBGrid1{16, 192, 569, 120};

// Character heights in pixels at 96 dpi (8 and 14 points); Label1 is bold
// in the caption size, Label2 and Button1 bold in the small one, the rest
// regular in the small one.
inline constexpr const char* kFontFace = "MS Sans Serif";
inline constexpr int kSmallFontPixels = 11;
inline constexpr int kCaptionFontPixels = 19;

// Label1's and Label2's text, and the gauge's bar.
struct Colour {
  int red, green, blue;
};
inline constexpr Colour kNavy{0, 0, 128};

inline constexpr const char* kWindowCaption = "Importação do Sistema PX-DATA com estoque";
inline constexpr const char* kReadyCaption = "Importação de Dados";  // Label1 before and after a run
inline constexpr const char* kFolderLabel = "Banco de Dados";        // Label2
inline constexpr const char* kButtonText = "Importar Dados";         // Button1
inline constexpr const char* kDefaultFolder = "C:\\Quadrelo\\Importações\\Importação PXDATA Sorvan\\DADOS";  // Edit1

}  // namespace sorvan::gui::layout
