// TFrmImportacaoSorvan: the program's one window (494 x 89, fixed size,
// centred when shown) with the status caption Label1, the gauge Gauge1, the
// legacy folder in Edit1 and the import button Button1. A click on Button1
// executes the ImportRun that the window owns, with the settings read anew
// and the folder in Edit1; the window follows the run's events through its
// WindowProtocol (window_protocol.h), which drives these controls and boxes.
// A request to close the window during a run is held back until the run has
// returned. FrmImportacaoSorvan points at the live window (null when none).
// Needs a QApplication prepared by PrepareApplication for its fonts; the
// window owns its controls and its run, so only the window itself must live.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/settings.h"
#include "gui/window_protocol.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace sorvan {
class ImportRun;
}

namespace sorvan::gui {

class TGauge;

// Where the run's settings come from; may throw Failure.
using SettingsSource = std::function<Settings()>;
// The settings the console reads too: the program's folder, its settings file
// and the environment.
Settings ProgramSettings();

class TFrmImportacaoSorvan : public QWidget, public RunWindow {
  Q_OBJECT

 public:
  // The settings are read at the first click, so a broken settings file shows
  // in the error box with the window up; tests pass their own source.
  explicit TFrmImportacaoSorvan(SettingsSource settings = ProgramSettings, QWidget* parent = nullptr);
  ~TFrmImportacaoSorvan() override;

  // Places and sizes every control for `scale` times the 96-dpi layout; the
  // constructor calls it with the screen's logical dpi / 96.
  void ApplyLayout(double scale);

  // The legacy folder as typed (Edit1), UTF-8.
  std::string FolderText() const;

  // RunWindow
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

  bool Running() const { return running_; }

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

  SettingsSource settings_;
  WindowProtocol protocol_{*this};
  std::unique_ptr<ImportRun> run_;
  bool running_ = false;
  bool close_requested_ = false;
  bool centred_ = false;
};

extern TFrmImportacaoSorvan* FrmImportacaoSorvan;

}  // namespace sorvan::gui
