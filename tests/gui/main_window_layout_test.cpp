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

#include "gui/gauge_widget.h"
#include "gui/main_window.h"
#include "box_closer.h"

namespace sorvan::gui {
namespace {

const QColor kNavy(0, 0, 128);

// Settings are read only at a click; none of these tests clicks.
Settings NoSettings() { return Settings{}; }

TEST(MainWindowLayoutTest, EveryControlSitsWhereTheLayoutPutsIt) {
  TFrmImportacaoSorvan w(NoSettings);
  struct Case { QWidget* control; const char* name; QRect geometry; };
  const Case cases[] = {
      {w.Label1, "Label1", QRect(8, 0, 481, 24)},     {w.Gauge1, "Gauge1", QRect(8, 24, 481, 25)},
      {w.Label2, "Label2", QRect(8, 60, 95, 13)},     {w.Edit1, "Edit1", QRect(107, 57, 265, 21)},
      {w.Button1, "Button1", QRect(376, 56, 113, 25)}, {w.DBGrid1, "DBGrid1", QRect(16, 192, 569, 120)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.name;
    EXPECT_EQ(c.control->parentWidget(), &w) << c.name;
    EXPECT_EQ(c.control->objectName(), c.name);
  }
}

TEST(MainWindowLayoutTest, ClientAreaIsFixedAt494By89) {
  TFrmImportacaoSorvan w(NoSettings);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.size(), QSize(494, 89));
  EXPECT_EQ(w.minimumSize(), QSize(494, 89));
  EXPECT_EQ(w.maximumSize(), QSize(494, 89));
  w.resize(800, 600);
  EXPECT_EQ(w.size(), QSize(494, 89));
}

TEST(MainWindowLayoutTest, TitleBarOffersOnlyTheSystemMenuAndClose) {
  TFrmImportacaoSorvan w(NoSettings);
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(w.isWindow());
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
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Importação do Sistema PX-DATA com estoque"));
  EXPECT_EQ(w.Label1->text(), QStringLiteral("Importação de Dados"));
  EXPECT_EQ(w.Label2->text(), QStringLiteral("Banco de Dados"));
  EXPECT_EQ(w.Button1->text(), QStringLiteral("Importar Dados"));
  EXPECT_EQ(w.Edit1->text(), QStringLiteral(u"C:\\Quadrelo\\Importações\\Importação PXDATA Sorvan\\DADOS"));
  EXPECT_EQ(w.FolderText(), "C:\\Quadrelo\\Importações\\Importação PXDATA Sorvan\\DADOS");  // UTF-8
  EXPECT_TRUE(w.Label1->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_EQ(w.Gauge1->MinValue(), 0);
  EXPECT_EQ(w.Gauge1->MaxValue(), 100);
  EXPECT_EQ(w.Gauge1->Progress(), 0);
}

TEST(MainWindowLayoutTest, FontsAreTheLegacyOnesInNavyWhereLabelled) {
  TFrmImportacaoSorvan w(NoSettings);
  struct Case { QWidget* control; const char* name; int pixels; bool bold; bool navy; };
  const Case cases[] = {
      {&w, "window", 11, false, false},
      {w.Label1, "Label1", 19, true, true},
      {w.Label2, "Label2", 11, true, true},
      {w.Button1, "Button1", 11, true, false},
      {w.Edit1, "Edit1", 11, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->font().family(), QStringLiteral("MS Sans Serif")) << c.name;
    EXPECT_EQ(c.control->font().pixelSize(), c.pixels) << c.name;
    EXPECT_EQ(c.control->font().bold(), c.bold) << c.name;
    EXPECT_EQ(c.control->palette().color(QPalette::WindowText) == kNavy, c.navy) << c.name;
  }
}

TEST(MainWindowLayoutTest, LabelTextFitsItsFixedWidthWithTheStandInFont) {
  TFrmImportacaoSorvan w(NoSettings);
  EXPECT_EQ(QFontInfo(w.Label2->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_LE(QFontMetrics(w.Label2->font()).horizontalAdvance(w.Label2->text()), 95);
  EXPECT_LE(QFontMetrics(w.Label1->font()).horizontalAdvance(QStringLiteral("Importando Fornecedores...")), 481);
}

TEST(MainWindowLayoutTest, IsCentredOnTheScreenWhenShown) {
  TFrmImportacaoSorvan w(NoSettings);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QPoint centre = w.screen()->availableGeometry().center();
  EXPECT_LE((w.frameGeometry().center() - centre).manhattanLength(), 1)
      << w.frameGeometry().center().x() << "," << w.frameGeometry().center().y();
}

TEST(MainWindowLayoutTest, GridLiesOutsideTheClientAreaBoundToNothing) {
  TFrmImportacaoSorvan w(NoSettings);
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
  TFrmImportacaoSorvan w([&runs] {
    ++runs;
    return Settings{};
  });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.Button1->isDefault());
  EXPECT_FALSE(w.Button1->autoDefault());
  QSignalSpy clicks(w.Button1, &QPushButton::clicked);
  testing::BoxCloser closer(1, {}, 500);  // answers the box a started run would show
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, key);
  }
  QTest::qWait(100);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(closer.Seen().empty()) << "a box came up";
  EXPECT_TRUE(w.Button1->isEnabled());
}

TEST(MainWindowLayoutTest, ScalesWithTheScreensDotsPerInch) {
  TFrmImportacaoSorvan w(NoSettings);
  w.ApplyLayout(1.5);  // a 144-dpi screen
  EXPECT_EQ(w.size(), QSize(741, 134));
  EXPECT_EQ(w.Button1->geometry(), QRect(564, 84, 170, 38));
  EXPECT_EQ(w.Edit1->geometry(), QRect(161, 86, 398, 32));
  EXPECT_EQ(w.Label1->font().pixelSize(), 29);
  EXPECT_EQ(w.Label2->font().pixelSize(), 17);
  w.ApplyLayout(1.0);
  EXPECT_EQ(w.size(), QSize(494, 89));
  EXPECT_EQ(w.Button1->geometry(), QRect(376, 56, 113, 25));
}

TEST(MainWindowLayoutTest, InstancePointerFollowsTheLiveWindow) {
  {
    TFrmImportacaoSorvan w(NoSettings);
    EXPECT_EQ(FrmImportacaoSorvan, &w);
  }
  EXPECT_EQ(FrmImportacaoSorvan, nullptr);
}

}  // namespace
}  // namespace sorvan::gui
