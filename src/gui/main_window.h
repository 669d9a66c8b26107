// TFrmImportacaoSorvan: the program's one window (494 x 89, fixed size,
// centred when shown, moved right and down for each window of the program
// open before it, WindowSlot; places, texts, font and colours in
// window_layout.h) with the status caption Label1, the gauge Gauge1, the
// legacy folder in Edit1 and the import button Button1. A click on Button1 is its
// WindowProtocol's press (window_protocol.h): the settings read anew, the
// run launched (by default an ImportRun, the same as the console's) with the
// folder in Edit1, and the run's events driving these controls and boxes. A
// request to close the window during a run is held back until the run has
// returned. FrmImportacaoSorvan points at the live window (null when none).
// Needs a QApplication prepared by PrepareApplication for its fonts; the
// window owns its controls and its run, so only the window itself must live.
#pragma once

#include <QMessageBox>
#include <QWidget>

#include "gui/window_protocol.h"
#include "gui/window_slot.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace sorvan::gui {

class TGauge;

class TFrmImportacaoSorvan : public QWidget, public RunWindow {
  Q_OBJECT

 public:
  // The settings are read at every click, so a broken settings file shows
  // in the error box with the window up; tests pass their own source and
  // launcher, and where the reports go.
  explicit TFrmImportacaoSorvan(SettingsSource settings = ProgramSettings, RunLauncher launcher = ImportRunLauncher(),
                                ReportSaver save_report = ProgramFolderReports(), QWidget* parent = nullptr);
  ~TFrmImportacaoSorvan() override;

  // Places and sizes every control for `scale` times the 96-dpi layout; the
  // constructor calls it with the screen's logical dpi / 96.
  void ApplyLayout(double scale);

  // RunWindow
  std::string FolderText() const override;
  void SetButtonEnabled(bool enabled) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void CloseWindow() override;
  void ShowReadyAgain() override;
  void SetCaption(const std::string& caption) override;
  void GaugeSetProgress(int32_t value) override;
  void GaugeSetMaxValue(int32_t value) override;
  void GaugeAddProgress(int32_t step) override;
  void ProcessEvents() override;
  // The passes of the event loop the runs asked for (for the benchmark).
  int EventPasses() const { return event_passes_; }

  bool Running() const { return protocol_.Running(); }

  QLabel* const Label1;
  TGauge* const Gauge1;
  QLabel* const Label2;
  QLineEdit* const Edit1;
  QPushButton* const Button1;
  // Lies outside the client area and shows nothing; kept from the original layout.
  QTableView* const DBGrid1;
  // The grid's data source, bound to no dataset.
  QObject* const DataSource1;

 public slots:
  // The import run; every failure ends in a box, none leaves this slot.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowBox(QMessageBox::Icon icon, const std::string& text);

  WindowProtocol protocol_;
  // Label1's font made smaller until its text fits the label.
  void FitCaption();

  // Its place among the program's windows open: how far from the centre it opens.
  WindowSlot slot_;
  bool centred_ = false;
  int event_passes_ = 0;
  int caption_pixels_ = 0;  // Label1's font size at the layout's scale
};

extern TFrmImportacaoSorvan* FrmImportacaoSorvan;

}  // namespace sorvan::gui
