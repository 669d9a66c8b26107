// Win32Window: the program's one window on Windows, as the Qt window
// (gui/main_window.h) looks and behaves: a client area of 494 x 89 at 96 dpi,
// scaled to the dpi of its monitor and laid out again when that changes;
// a single fixed border with the system menu and the close button only;
// centred on the screen when shown (moved right and down for each other
// window of the program open, so none opens over another). Its controls: the status caption
// Label1, the gauge Gauge1 (win32_gauge.h), the label Label2, the legacy
// folder in Edit1 and the import button Button1 (not a default button:
// Enter in Edit1 starts nothing). Its caption is "Importação do Sistema
// PX-DATA com estoque"; the taskbar button (taskbar_owner.h) and every
// message box carry the program's title ("Importacaosorvan").
//
// Places, texts, font and colours are the Qt window's (gui/window_layout.h).
//
// A click on Button1 is the window's WindowProtocol's press
// (gui/window_protocol.h): the settings read anew, the button disabled, the
// import run (by default an ImportRun, the same as the console's) with the
// folder in Edit1; the protocol drives the controls and the boxes from the
// run's events, and ProcessEvents pumps the window's messages between
// records. A settings failure shows the error box and leaves the button
// enabled. A close request during a run is held back until the run has
// returned.
//
// The object must outlive its window; destroying the object destroys the
// window. Messages for the window go through Dispatch (Tab between the
// controls).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "gui/win32/taskbar_owner.h"
#include "gui/win32/win32_gauge.h"
#include "gui/window_protocol.h"

namespace sorvan::gui::win32 {

using gui::ImportRunLauncher;
using gui::ProgramSettings;
using gui::RunLauncher;
using gui::SettingsSource;

class Win32Window final : public RunWindow {
 public:
  // Creates the window, hidden. The settings are read at every click, so a
  // broken settings file shows in the error box with the window up; tests
  // pass their own source and launcher, and where the reports go.
  explicit Win32Window(SettingsSource settings = ProgramSettings, RunLauncher launcher = ImportRunLauncher(),
                       ReportSaver save_report = ProgramFolderReports());
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Shows the window centred on its monitor's work area (moved by
  // layout::kOpenWindowOffset for each other window of the program open),
  // with the taskbar button, and gives Edit1 the keyboard focus.
  void Show();

  // Null once the window has been closed.
  HWND Handle() const { return hwnd_; }
  HWND Label1() const { return label1_; }
  Gauge& Gauge1() { return *gauge1_; }
  HWND Label2() const { return label2_; }
  HWND Edit1() const { return edit1_; }
  HWND Button1() const { return button1_; }
  HWND TaskbarButton() const { return taskbar_.Handle(); }

  // Places, sizes and sets the fonts of every control, and sizes the window,
  // for the 96-dpi layout scaled to `dpi`.
  void ApplyLayout(UINT dpi);
  UINT Dpi() const { return dpi_; }

  // The import run; every failure ends in a box, none leaves this function.
  void Button1Click();
  bool Running() const { return protocol_.Running(); }

  // What the message loop does with each message: Tab and Shift+Tab move
  // between Edit1 and Button1; everything else is translated and dispatched.
  void Dispatch(MSG& message);

  // Called once the window is gone (the program ends its message loop there).
  std::function<void()> on_closed;

  // RunWindow
  std::string FolderText() const override;
  void SetButtonEnabled(bool enabled) override;
  void SetCaption(const std::string& caption) override;
  void GaugeSetProgress(int32_t value) override;
  void GaugeSetMaxValue(int32_t value) override;
  void GaugeAddProgress(int32_t step) override;
  void ProcessEvents() override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void CloseWindow() override;
  void ShowReadyAgain() override;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void SizeClientArea(SIZE client);
  void ShowBox(const std::string& text, UINT icon);
  void DeleteFonts();
  // Label1's font made smaller until its text fits the label.
  void FitCaption();

  WindowProtocol protocol_;
  std::wstring program_title_;
  TaskbarOwner taskbar_;
  HWND hwnd_ = nullptr;
  HWND label1_ = nullptr;
  std::unique_ptr<Gauge> gauge1_;
  HWND label2_ = nullptr;
  HWND edit1_ = nullptr;
  HWND button1_ = nullptr;
  HWND last_focus_ = nullptr;
  HFONT window_font_ = nullptr;
  HFONT caption_font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HFONT fitted_caption_font_ = nullptr;  // a smaller caption font, while one is needed
  UINT dpi_ = 96;
};

}  // namespace sorvan::gui::win32
