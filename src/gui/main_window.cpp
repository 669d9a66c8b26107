/*
 * Builds the import window, lays it out for the screen's scale, and serves as the RunWindow
 * through which a run shows its state. A click goes to protocol_, which calls back into the
 * overrides here for the folder, button, caption, gauge and message boxes. Caption changes pass
 * through SetCaption, which refits the font to the label. Closing is decided in closeEvent by
 * asking protocol_, whether the user or the run requested it.
 */
#include "gui/main_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "core/program_title.h"
#include "gui/gauge_widget.h"
#include "gui/window_layout.h"

namespace sorvan::gui {

TFrmImportacaoSorvan* FrmImportacaoSorvan = nullptr;

namespace {

const QColor kNavy(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt 6 already scales device-independent pixels on a high-dpi screen, and then
// reports 96 here; without that scaling the logical dpi itself says how much
// bigger everything must be.
double ScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The size is in pixels, not points, so the scale applied by ApplyLayout isn't multiplied by the
// screen's dpi a second time.
QFont LegacyFont(int pixel_size, bool bold) {
  QFont font(layout::kFontFace);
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

// The controls are declared before protocol_ and so exist by the time it receives *this. Each has
// the window as its parent, which deletes it.
TFrmImportacaoSorvan::TFrmImportacaoSorvan(SettingsSource settings, RunLauncher launcher, ReportSaver save_report,
                                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(QString::fromUtf8(layout::kReadyCaption), this)),
      Gauge1(new TGauge(this)),
      Label2(new QLabel(QString::fromUtf8(layout::kFolderLabel), this)),
      Edit1(new QLineEdit(QString::fromUtf8(layout::kDefaultFolder), this)),
      Button1(new QPushButton(QString::fromUtf8(layout::kButtonText), this)),
      DBGrid1(new QTableView(this)),
      DataSource1(new QObject(this)),
      protocol_(*this, std::move(settings), std::move(launcher), std::move(save_report)) {
  setObjectName("FrmImportacaoSorvan");
  Label1->setObjectName("Label1");
  Gauge1->setObjectName("Gauge1");
  Label2->setObjectName("Label2");
  Edit1->setObjectName("Edit1");
  Button1->setObjectName("Button1");
  DBGrid1->setObjectName("DBGrid1");
  DataSource1->setObjectName("DataSource1");

  setWindowTitle(QString::fromUtf8(layout::kWindowCaption));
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

  // Comes after the texts and controls are set up, since the layout measures Label1's text to
  // choose its font.
  ApplyLayout(ScreenScale());
  FrmImportacaoSorvan = this;
}

TFrmImportacaoSorvan::~TFrmImportacaoSorvan() {
  // A later window may have taken over the pointer; it is cleared only if it still names this one.
  if (FrmImportacaoSorvan == this) FrmImportacaoSorvan = nullptr;
}

// Scales each coordinate by itself and rounds to the nearest pixel: 95 at 1.25 becomes 119. It can
// be called again with another scale, as it works from the layout's constants and not from the
// current geometry.
void TFrmImportacaoSorvan::ApplyLayout(double scale) {
  const auto px = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
  const auto place = [&px](QWidget* w, const layout::Place& at) {
    w->setGeometry(px(at.left), px(at.top), px(at.width), px(at.height));
  };
  const int small = px(layout::kSmallFontPixels);
  setFont(LegacyFont(small, false));
  // Stored because FitCaption needs the full size again at each later caption change.
  caption_pixels_ = px(layout::kCaptionFontPixels);
  Label2->setFont(LegacyFont(small, true));
  Button1->setFont(LegacyFont(small, true));
  Edit1->setFont(LegacyFont(small, false));  // some styles give edit boxes their own font
  // The folder from its start: the drive letter and the first folders are
  // what tells a technician which folder it is.
  Edit1->setCursorPosition(0);

  place(Label1, layout::kLabel1);
  place(Gauge1, layout::kGauge1);
  place(Label2, layout::kLabel2);
  place(Edit1, layout::kEdit1);
  place(Button1, layout::kButton1);
  place(DBGrid1, layout::kDBGrid1);
  setFixedSize(px(layout::kClientWidth), px(layout::kClientHeight));
  // Must follow the placing of Label1, whose new width it reads.
  FitCaption();
}

// Starts from the full size each time, so a short caption after a long one gets its large font
// back.
void TFrmImportacaoSorvan::FitCaption() {
  // A caption wider than the label would lose both its ends: its font
  // shrinks instead, down to the window's small font.
  QFont font = LegacyFont(caption_pixels_, true);
  const int room = Label1->width() - 4;
  // If the scaled caption font is already below 8 pixels, that size is the floor and the loop
  // doesn't run.
  const int smallest = std::min(caption_pixels_, 8);
  while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(Label1->text()) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  Label1->setFont(font);
}

void TFrmImportacaoSorvan::showEvent(QShowEvent* event) {
  // Qt sends this before the window is mapped, so the first show is already centred.
  if (!centred_ && !event->spontaneous()) {
    centred_ = true;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();  // a window's position is its frame's
      // The available area leaves out task bars and the like.
      frame.moveCenter(s->availableGeometry().center());
      // Slot 0 opens exactly in the centre; each higher index moves the window one more scaled
      // step right and down.
      const int offset = static_cast<int>(std::lround(slot_.Index() * layout::kOpenWindowOffset * ScreenScale()));
      move(frame.topLeft() + QPoint(offset, offset));
    }
  }
  QWidget::showEvent(event);
}

void TFrmImportacaoSorvan::closeEvent(QCloseEvent* event) {
  if (!protocol_.MayClose()) {
    // An ignored close event keeps the window open.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TFrmImportacaoSorvan::Button1Click() { protocol_.Press(); }

void TFrmImportacaoSorvan::SetButtonEnabled(bool enabled) { Button1->setEnabled(enabled); }

std::string TFrmImportacaoSorvan::FolderText() const { return Edit1->text().toStdString(); }

void TFrmImportacaoSorvan::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void TFrmImportacaoSorvan::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

// Returns only once the box is dismissed. exec runs its own event loop, so the window's events are
// still handled while the caller waits.
void TFrmImportacaoSorvan::ShowBox(QMessageBox::Icon icon, const std::string& text) {
  // The run breaks lines with LF alone, as a label wants them.
  QMessageBox box(icon, QString::fromStdString(ProgramTitle()), FromUtf8(text), QMessageBox::Ok, this);
  // Otherwise Qt guesses the format, and text that looks like markup would be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Sends a close event, so MayClose is asked on this way too.
void TFrmImportacaoSorvan::CloseWindow() { close(); }

// Sets the progress back to zero but leaves the gauge's maximum as the last run set it.
void TFrmImportacaoSorvan::ShowReadyAgain() {
  SetCaption(layout::kReadyCaption);
  Gauge1->SetProgress(0);
}

void TFrmImportacaoSorvan::SetCaption(const std::string& caption) {
  Label1->setText(FromUtf8(caption));
  FitCaption();
}

void TFrmImportacaoSorvan::GaugeSetProgress(int32_t value) { Gauge1->SetProgress(value); }
void TFrmImportacaoSorvan::GaugeSetMaxValue(int32_t value) { Gauge1->SetMaxValue(value); }
void TFrmImportacaoSorvan::GaugeAddProgress(int32_t step) { Gauge1->AddProgress(step); }

// Handlers run inside this call, in the middle of a run: a click on the button or a request to
// close can arrive here, the latter being answered by closeEvent.
void TFrmImportacaoSorvan::ProcessEvents() {
  ++event_passes_;
  QCoreApplication::processEvents();
}

}  // namespace sorvan::gui
