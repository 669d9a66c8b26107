#include "gui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <cmath>
#include <exception>

#include "gui/gauge_widget.h"
#include "gui/program_title.h"
#include "app/import_run.h"
#include "core/platform.h"

namespace sorvan::gui {

TFrmImportacaoSorvan* FrmImportacaoSorvan = nullptr;

namespace {

const QColor kNavy(0, 0, 128);
constexpr const char* kFontFamily = "MS Sans Serif";

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Qt 6 already scales device-independent pixels on a high-dpi screen, and then
// reports 96 here; without that scaling the logical dpi itself says how much
// bigger everything must be.
double ScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

QFont LegacyFont(int pixel_size, bool bold) {
  QFont font(kFontFamily);
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace

Settings ProgramSettings() {
  std::error_code error;
  return LoadSettings(ProgramFolder(), ProcessEnvironment, std::filesystem::current_path(error));
}

TFrmImportacaoSorvan::TFrmImportacaoSorvan(SettingsSource settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("Importação de Dados"), this)),
      Gauge1(new TGauge(this)),
      Label2(new QLabel(QStringLiteral("Banco de Dados"), this)),
      Edit1(new QLineEdit(QStringLiteral("C:\\Quadrelo\\Importações\\Importação PXDATA Sorvan\\DADOS"), this)),
      Button1(new QPushButton(QStringLiteral("Importar Dados"), this)),
      DBGrid1(new QTableView(this)),
      DataSource1(new QObject(this)),
      settings_(std::move(settings)) {
  setObjectName("FrmImportacaoSorvan");
  Label1->setObjectName("Label1");
  Gauge1->setObjectName("Gauge1");
  Label2->setObjectName("Label2");
  Edit1->setObjectName("Edit1");
  Button1->setObjectName("Button1");
  DBGrid1->setObjectName("DBGrid1");
  DataSource1->setObjectName("DataSource1");

  setWindowTitle(QStringLiteral("Importação do Sistema PX-DATA com estoque"));
  Label1->setAlignment(Qt::AlignCenter);
  SetTextColour(Label1, kNavy);
  SetTextColour(Label2, kNavy);
  Gauge1->setFocusPolicy(Qt::NoFocus);

  // Enter in Edit1 must not start the run.
  Button1->setAutoDefault(false);
  Button1->setDefault(false);
  connect(Button1, &QPushButton::clicked, this, &TFrmImportacaoSorvan::Button1Click);

  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, DBGrid1);

  ApplyLayout(ScreenScale());
  FrmImportacaoSorvan = this;
}

TFrmImportacaoSorvan::~TFrmImportacaoSorvan() {
  if (FrmImportacaoSorvan == this) FrmImportacaoSorvan = nullptr;
}

void TFrmImportacaoSorvan::ApplyLayout(double scale) {
  const auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
  const auto place = [&px](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
  };
  setFont(LegacyFont(px(11), false));
  Label1->setFont(LegacyFont(px(19), true));
  Label2->setFont(LegacyFont(px(11), true));
  Button1->setFont(LegacyFont(px(11), true));
  Edit1->setFont(LegacyFont(px(11), false));  // some styles give edit boxes their own font
  // The folder from its start: the drive letter and the first folders are
  // what tells a technician which folder it is.
  Edit1->setCursorPosition(0);

  place(Label1, 8, 0, 481, 24);
  place(Gauge1, 8, 24, 481, 25);
  place(Label2, 8, 60, 95, 13);
  place(Edit1, 107, 57, 265, 21);
  place(Button1, 376, 56, 113, 25);
  place(DBGrid1, 16, 192, 569, 120);
  setFixedSize(px(494), px(89));
}

void TFrmImportacaoSorvan::showEvent(QShowEvent* event) {
  // Qt sends this before the window is mapped, so the first show is already centred.
  if (!centred_ && !event->spontaneous()) {
    centred_ = true;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();  // a window's position is its frame's
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void TFrmImportacaoSorvan::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run is on the stack below this event; close once it has returned,
    // and say so meanwhile.
    close_requested_ = true;
    event->ignore();
    protocol_.CloseDeferred();
    return;
  }
  QWidget::closeEvent(event);
}

void TFrmImportacaoSorvan::Button1Click() {
  if (running_) return;
  running_ = true;
  close_requested_ = false;
  try {
    // Read again at every press: a settings file corrected after a failed
    // connect takes effect without restarting the program.
    RunInputs inputs{settings_(), FolderText(), false};
    protocol_.RunStarting();
    if (!run_) run_ = std::make_unique<ImportRun>(protocol_);
    run_->Execute(inputs);
  } catch (const std::exception& e) {
    ShowError(WithFullStop(e.what()));
  } catch (...) {
    ShowError("Erro desconhecido.");
  }
  running_ = false;
  if (close_requested_) close();
}

void TFrmImportacaoSorvan::SetButtonEnabled(bool enabled) { Button1->setEnabled(enabled); }

std::string TFrmImportacaoSorvan::FolderText() const { return Edit1->text().toStdString(); }

void TFrmImportacaoSorvan::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void TFrmImportacaoSorvan::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

void TFrmImportacaoSorvan::ShowBox(QMessageBox::Icon icon, const std::string& text) {
  // The run breaks lines with CR LF; a label wants LF alone.
  QString shown = FromUtf8(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(icon, ProgramTitle(), shown, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFrmImportacaoSorvan::CloseWindow() { close(); }

void TFrmImportacaoSorvan::ShowReadyAgain() {
  Label1->setText(QStringLiteral("Importação de Dados"));
  Gauge1->SetProgress(0);
}

void TFrmImportacaoSorvan::SetCaption(const std::string& caption) { Label1->setText(FromUtf8(caption)); }

void TFrmImportacaoSorvan::GaugeSetProgress(int32_t value) { Gauge1->SetProgress(value); }
void TFrmImportacaoSorvan::GaugeSetMaxValue(int32_t value) { Gauge1->SetMaxValue(value); }
void TFrmImportacaoSorvan::GaugeAddProgress(int32_t step) { Gauge1->AddProgress(step); }

void TFrmImportacaoSorvan::ProcessEvents() { QCoreApplication::processEvents(); }


}  // namespace sorvan::gui
