// How the sheet shows the users' text: characters beyond the Japanese faces,
// names longer than their column.

#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>

using namespace tallivo;
using test::kName;
using test::SheetFixture;

namespace {

// Whether any installed face holds the character, asked of each on its own.
bool someFaceHolds(char32_t character)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [&](const QString& family) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        return QRawFont::fromFont(font).supportsCharacter(character);
    });
}

} // namespace

class SheetTextTest : public test::SheetTestCase {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openSheet()); }
    void cleanup() { closeSheet(); }

    void charactersNoJapaneseFaceHoldsAreDrawnByAnother_data()
    {
        QTest::addColumn<QString>("character");
        QTest::newRow("emoji") << QStringLiteral("😀");
        QTest::newRow("beyond JIS X 0208") << QStringLiteral("𠮷");
    }

    // The name's cell draws the character from a face that has it, not the
    // Japanese face's box for a character it lacks: the font that draws it
    // has a glyph for it, and the cell differs from one showing a character
    // that no face here holds, which is a box.
    void charactersNoJapaneseFaceHoldsAreDrawnByAnother()
    {
        QFETCH(QString, character);
        // A character of CJK Extension G, which no face installed here holds.
        const QString nowhere = QString::fromUcs4(U"\U00030000");
        sheet().typeRows(
            {{character.toStdString(), 1000}, {"山田", 2000}, {nowhere.toStdString(), 3000}});
        const QModelIndex cell = sheet().model().index(0, kName);
        QCOMPARE(cell.data().toString(), character);
        const QFont font = fontFor(cell.data(Qt::FontRole).value<QFont>(), character);

        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        bool box = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            faces << run.rawFont().familyName();
            const QList<quint32> glyphs = run.glyphIndexes();
            box = box || std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end();
        }
        if (box && !someFaceHolds(character.toUcs4().front()))
            QSKIP("no face installed here holds the character");
        QVERIFY2(!box, qPrintable(faces.join(QLatin1Char(','))));

        // Rows 0 and 2 share a ground colour; the current cell is elsewhere.
        sheet().click(1, test::kAmount);
        QTableView* frozen = sheet().table()->frozenView();
        auto grabbed = [&](int row) {
            return frozen->viewport()
                ->grab(frozen->visualRect(frozen->model()->index(row, kName)))
                .toImage();
        };
        QVERIFY(grabbed(0) != grabbed(2));
    }

    // A name longer than its column: the tooltip gives it whole, and the
    // column fits it on request, by its header's edge or by the menu.
    void aLongNameShowsWhole()
    {
        const QString name = QStringLiteral("東西南北商事株式会社 営業第一部 山田 太郎左衛門");
        sheet().typeRows({{"佐藤", 1000}, {name.toStdString(), 2000}});
        QTableView* frozen = sheet().table()->frozenView();
        auto tipAt = [&](int row) {
            const QRect cell = frozen->visualRect(frozen->model()->index(row, kName));
            QHelpEvent help(QEvent::ToolTip, cell.center(),
                            frozen->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(frozen->viewport(), &help);
            return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1), name);
        QCOMPARE(tipAt(0), QString()); // shown whole: nothing to add

        const int needed =
            QFontMetrics(sheet().model().index(1, kName).data(Qt::FontRole).value<QFont>())
                .horizontalAdvance(name);
        QVERIFY(sheet().table()->columnWidth(kName) < needed);
        QHeaderView* header = frozen->horizontalHeader();
        const int edge = header->sectionViewportPosition(kName) + header->sectionSize(kName) - 1;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(edge, header->height() / 2));
        QVERIFY2(sheet().table()->columnWidth(kName) > needed,
                 qPrintable(QString::number(sheet().table()->columnWidth(kName))));
        QCOMPARE(frozen->columnWidth(kName), sheet().table()->columnWidth(kName));
        QCOMPARE(tipAt(1), QString());

        // Narrowed by hand, then fitted again from the menu, for the current column.
        sheet().table()->setColumnWidth(kName, 60);
        sheet().click(0, kName);
        QAction* fit = sheet().window.findChild<QAction*>(QStringLiteral("fitColumn"));
        QVERIFY(sheet()
                    .window.menuBar()
                    ->findChild<QMenu*>(QStringLiteral("viewMenu"))
                    ->actions()
                    .contains(fit));
        fit->trigger();
        QVERIFY(sheet().table()->columnWidth(kName) > needed);
    }
};

TALLIVO_GUI_TEST_MAIN(SheetTextTest)
#include "sheet_text_test.moc"
