/*
 * Builds the main window and compares its geometry, title bar, fonts, focus order and placement
 * with the constants in the layout namespace. Most tests read the widgets of a window that was
 * never shown; those that depend on the screen or on key presses show it and wait until it is
 * exposed. Each window is destroyed by the end of its test, which matters because an open one
 * shifts the place of the next and the global FrmImportacaoSorvan follows the live window.
 */
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <memory>

#include "gui/gauge_widget.h"
#include "gui/main_window.h"
#include "gui/window_layout.h"
#include "box_closer.h"

namespace sorvan::gui {
namespace {

const QColor kNavy(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);
constexpr int kSmall = layout::kSmallFontPixels;

QRect At(const layout::Place& p) { return QRect(p.left, p.top, p.width, p.height); }
QString Utf8(const char* text) { return QString::fromUtf8(text); }
const QSize kClient(layout::kClientWidth, layout::kClientHeight);

// Settings are read only at a click; none of these tests clicks.
Settings NoSettings() { return Settings{}; }

TEST(MainWindowLayoutTest, EveryControlSitsWhereTheLayoutPutsIt) {
  TFrmImportacaoSorvan w(NoSettings);
  struct Case {
    QWidget* control;
    const char* name;
    QRect geometry;
  };
  const Case cases[] = {
      {w.Label1, "Label1", At(layout::kLabel1)},    {w.Gauge1, "Gauge1", At(layout::kGauge1)},
      {w.Label2, "Label2", At(layout::kLabel2)},    {w.Edit1, "Edit1", At(layout::kEdit1)},
      {w.Button1, "Button1", At(layout::kButton1)}, {w.DBGrid1, "DBGrid1", At(layout::kDBGrid1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.name;
    // A geometry is relative to the parent, so the positions above mean window coordinates only if
    // the window itself is the parent.
    EXPECT_EQ(c.control->parentWidget(), &w) << c.name;
    EXPECT_EQ(c.control->objectName(), c.name);
  }
}

TEST(MainWindowLayoutTest, ClientAreaIsFixedAt494By89) {
  TFrmImportacaoSorvan w(NoSettings);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.size(), kClient);
  EXPECT_EQ(w.minimumSize(), kClient);
  EXPECT_EQ(w.maximumSize(), kClient);
  // Minimum and maximum are equal, so Qt clamps this request back to the fixed size.
  w.resize(800, 600);
  EXPECT_EQ(w.size(), kClient);
}

TEST(MainWindowLayoutTest, TitleBarOffersOnlyTheSystemMenuAndClose) {
  TFrmImportacaoSorvan w(NoSettings);
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(w.isWindow());
  // With this hint Qt leaves out its default title bar controls, and only those named by the other
  // flags are asked for.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

TEST(MainWindowLayoutTest, ShowsCaptionsDefaultFolderAndAnEmptyGauge) {
  TFrmImportacaoSorvan w(NoSettings);
  EXPECT_EQ(w.windowTitle(), Utf8(layout::kWindowCaption));
  EXPECT_EQ(w.Label1->text(), Utf8(layout::kReadyCaption));
  EXPECT_EQ(w.Label2->text(), Utf8(layout::kFolderLabel));
  EXPECT_EQ(w.Button1->text(), Utf8(layout::kButtonText));
  EXPECT_EQ(w.Edit1->text(), Utf8(layout::kDefaultFolder));
  // FolderText gives the folder as UTF-8 bytes, so it is compared with the constant directly,
  // while Edit1 holds a QString and needs the conversion.
  EXPECT_EQ(w.FolderText(), layout::kDefaultFolder);  // UTF-8
  EXPECT_TRUE(w.Label1->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_EQ(w.Gauge1->MinValue(), 0);
  EXPECT_EQ(w.Gauge1->MaxValue(), 100);
  EXPECT_EQ(w.Gauge1->Progress(), 0);
}

TEST(MainWindowLayoutTest, FontsAreTheLegacyOnesInNavyWhereLabelled) {
  TFrmImportacaoSorvan w(NoSettings);
  struct Case {
    QWidget* control;
    const char* name;
    int pixels;
    bool bold;
    bool navy;
  };
  const Case cases[] = {
      {&w, "window", kSmall, false, false},     {w.Label1, "Label1", layout::kCaptionFontPixels, true, true},
      {w.Label2, "Label2", kSmall, true, true}, {w.Button1, "Button1", kSmall, true, false},
      {w.Edit1, "Edit1", kSmall, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->font().family(), Utf8(layout::kFontFace)) << c.name;
    EXPECT_EQ(c.control->font().pixelSize(), c.pixels) << c.name;
    EXPECT_EQ(c.control->font().bold(), c.bold) << c.name;
    // Compared as a yes or no, so the test also fails if navy spreads to a control that should
    // keep its normal colour.
    EXPECT_EQ(c.control->palette().color(QPalette::WindowText) == kNavy, c.navy) << c.name;
  }
}

TEST(MainWindowLayoutTest, LabelTextFitsItsFixedWidthWithTheStandInFont) {
  TFrmImportacaoSorvan w(NoSettings);
  // QFontInfo names the font really in use, whereas font() gives the one asked for. The widths
  // below mean something only for this font, so a machine without it fails here first.
  EXPECT_EQ(QFontInfo(w.Label2->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_LE(QFontMetrics(w.Label2->font()).horizontalAdvance(w.Label2->text()), 95);
  EXPECT_LE(QFontMetrics(w.Label1->font()).horizontalAdvance(QStringLiteral("Importando Fornecedores...")), 481);
}

TEST(MainWindowLayoutTest, IsCentredOnTheScreenWhenShown) {
  TFrmImportacaoSorvan w(NoSettings);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QPoint centre = w.screen()->availableGeometry().center();
  // The sum of the horizontal and vertical distances may be 1, because the centre of a rectangle
  // with an even side falls between two pixels and is rounded.
  EXPECT_LE((w.frameGeometry().center() - centre).manhattanLength(), 1)
      << w.frameGeometry().center().x() << "," << w.frameGeometry().center().y();
}

// A window opened while another is open goes right and down from it; once
// the first is gone, the next one opens centred again.
TEST(MainWindowLayoutTest, ASecondWindowOpensBesideTheFirstNotOverIt) {
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The offset is laid out for 96 dots per inch and grows with the screen: at 144 it is multiplied
  // by 1.5, then rounded to whole pixels.
  const int step = static_cast<int>(
      std::lround(layout::kOpenWindowOffset * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0));
  // Uses EXPECT_TRUE because the ASSERT macros return without a value, which a lambda returning a
  // point cannot do.
  auto shown_at = [](TFrmImportacaoSorvan& w) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w.frameGeometry().center();
  };
  // Held by pointer so that it can be destroyed while the second window stays open.
  auto first = std::make_unique<TFrmImportacaoSorvan>(NoSettings);
  const QPoint at_first = shown_at(*first);
  EXPECT_LE((at_first - centre).manhattanLength(), 1);
  TFrmImportacaoSorvan second(NoSettings);
  EXPECT_EQ(shown_at(second) - at_first, QPoint(step, step));
  first.reset();
  TFrmImportacaoSorvan third(NoSettings);
  // The second window is still open here, so what counts is that the first one's place is free,
  // not that no window is left.
  EXPECT_EQ(shown_at(third), at_first);
}

TEST(MainWindowLayoutTest, GridLiesOutsideTheClientAreaBoundToNothing) {
  TFrmImportacaoSorvan w(NoSettings);
  // The grid exists as a child of the window but lies wholly outside the visible area, so the user
  // never sees it.
  EXPECT_FALSE(w.rect().intersects(w.DBGrid1->geometry()));
  EXPECT_EQ(w.DBGrid1->model(), nullptr);
  ASSERT_NE(w.DataSource1, nullptr);
  EXPECT_EQ(w.DataSource1->parent(), &w);
  EXPECT_EQ(w.DataSource1->objectName(), QStringLiteral("DataSource1"));
}

TEST(MainWindowLayoutTest, TabGoesFromTheFolderToTheButtonToTheGrid) {
  TFrmImportacaoSorvan w(NoSettings);
  EXPECT_EQ(w.Edit1->nextInFocusChain(), w.Button1);
  EXPECT_EQ(w.Button1->nextInFocusChain(), w.DBGrid1);
  EXPECT_EQ(w.Gauge1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(w.Label1->focusPolicy(), Qt::NoFocus);
}

TEST(MainWindowLayoutTest, EnterInTheFolderStartsNothing) {
  int runs = 0;
  // The settings callback doubles as a counter: a run would ask for its settings, so a count of 0
  // shows that none began.
  TFrmImportacaoSorvan w([&runs] {
    ++runs;
    return Settings{};
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.Button1->isDefault());
  // In a dialog, Qt lets Enter press an auto-default button even when another widget has the
  // focus, so both properties must be off.
  EXPECT_FALSE(w.Button1->autoDefault());
  QSignalSpy clicks(w.Button1, &QPushButton::clicked);
  // Armed before the keys are sent, because a modal box would otherwise block the test until
  // someone answered it.
  testing::BoxCloser closer(1, {}, 500);  // answers the box a started run would show
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, key);
  }
  // Lets queued events run and gives the closer's 10 ms timer several turns, so a box that opens
  // late is still noticed.
  QTest::qWait(100);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(closer.Seen().empty()) << "a box came up";
  EXPECT_TRUE(w.Button1->isEnabled());
}

TEST(MainWindowLayoutTest, ScalesWithTheScreensDotsPerInch) {
  TFrmImportacaoSorvan w(NoSettings);
  w.ApplyLayout(1.5);  // a 144-dpi screen
  // 494 × 1.5 is 741 exactly, and 89 × 1.5 = 133.5 is rounded up to 134.
  EXPECT_EQ(w.size(), QSize(741, 134));
  EXPECT_EQ(w.Button1->geometry(), QRect(564, 84, 170, 38));
  EXPECT_EQ(w.Edit1->geometry(), QRect(161, 86, 398, 32));
  EXPECT_EQ(w.Label1->font().pixelSize(), 29);
  EXPECT_EQ(w.Label2->font().pixelSize(), 17);
  // Going back must give the exact original numbers, so sizes have to come from the layout
  // constants: dividing the rounded 134 by 1.5 would give 89.33, not 89.
  w.ApplyLayout(1.0);
  EXPECT_EQ(w.size(), kClient);
  EXPECT_EQ(w.Button1->geometry(), At(layout::kButton1));
}

TEST(MainWindowLayoutTest, InstancePointerFollowsTheLiveWindow) {
  {
    TFrmImportacaoSorvan w(NoSettings);
    EXPECT_EQ(FrmImportacaoSorvan, &w);
  }
  // The pointer must be cleared on destruction, since code such as BoxCloser tests it for null
  // before using the window.
  EXPECT_EQ(FrmImportacaoSorvan, nullptr);
}

}  // namespace
}  // namespace sorvan::gui
