// Every figure the main window can show is shown whole: the largest the
// entries can hold and the results those make, in the Fusion and the Windows
// styles. A figure cut at its left edge reads as a smaller one.

#include "tests/support/gui_test_main.h"
#include "tests/support/window_fixture.h"
#include "ui/amount_entry.h"
#include "ui/main_window_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>

using namespace tallivo;

namespace {

int advance(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The first column, from the left of the label's inside, where anything but
// its ground is drawn; -1 for none.
int firstInkColumn(QLabel* label)
{
    const QImage image = label->grab().toImage();
    const QRect inside = label->contentsRect();
    const QRgb ground = image.pixel(inside.topLeft());
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (image.pixel(x, y) != ground)
                return x - inside.left();
        }
    }
    return -1;
}

} // namespace

class FigureFitTest : public QObject {
    Q_OBJECT

private slots:
    void largestFiguresShowWhole_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("nisen");
        QTest::addColumn<QString>("totalCount");
        for (const char* style : {"Fusion", "Windows"}) {
            // Without the 2,000 yen note each amount takes the most pieces.
            QTest::addRow("%s, with the 2,000 yen note", style) << style << true << "200,340";
            QTest::addRow("%s, without it", style) << style << false << "200,380";
        }
    }

    void largestFiguresShowWhole()
    {
        QFETCH(QString, style);
        QFETCH(bool, nisen);
        QFETCH(QString, totalCount);
        QApplication::setStyle(QStyleFactory::create(style));
        QCOMPARE(QApplication::style()->name().toLower(), style.toLower());

        test::WindowFixture fixture;
        QVERIFY(fixture.show());
        if (!nisen)
            QTest::mouseClick(fixture.nisen(), Qt::LeftButton);
        for (int n = 1; n <= kEntryCount; ++n)
            fixture.typeInto(n, QStringLiteral("99999999"));
        QTest::keyClick(fixture.entry(kEntryCount), Qt::Key_Return);
        QCOMPARE(fixture.label("lblOsatsu_0")->text(), QStringLiteral("199,980"));
        QCOMPARE(fixture.label("lblkOsatsu_0")->text(), QStringLiteral("1,999,800,000"));
        QCOMPARE(fixture.label("lblKmaisu")->text(), totalCount);
        QCOMPARE(fixture.label("lblKkingaku")->text(), QStringLiteral("1,999,999,980"));

        for (const char* name : layout::kResultLabelNames) {
            QLabel* label = fixture.label(name);
            const QString text = label->text();
            if (text.isEmpty())
                continue;
            // Qt lays a framed label's text out inside its frame, margin and indent.
            const int room =
                label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
            QVERIFY2(advance(label->font(), text) <= room,
                     qPrintable(QStringLiteral("%1 「%2」: %3 px in %4 at %5 pt")
                                    .arg(name, text)
                                    .arg(advance(label->font(), text))
                                    .arg(room)
                                    .arg(label->font().pointSizeF())));
            // And as drawn: the figure's first digit stands clear of the frame.
            QVERIFY2(firstInkColumn(label) > 0, name);
            // A figure with room to spare keeps the window's face.
            if (text.size() <= 2)
                QCOMPARE(label->font().pointSizeF(), layout::kPoints);
        }

        for (int n = 1; n <= kEntryCount; ++n) {
            QLineEdit* entry = fixture.entry(n);
            QCOMPARE(entry->text(), QStringLiteral("99,999,999"));
            const QMargins margins = entry->textMargins();
            // QLineEdit keeps 2 px either side, a pixel after the text and one for the caret.
            const int room = entry->width() - margins.left() - margins.right() - 6;
            QVERIFY2(advance(entry->font(), entry->text()) <= room,
                     qPrintable(QStringLiteral("entry %1: %2 px in %3")
                                    .arg(n)
                                    .arg(advance(entry->font(), entry->text()))
                                    .arg(room)));
            // Nothing scrolled out of view: the first digit starts inside the entry.
            entry->setCursorPosition(0);
            const int start = entry->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            QVERIFY2(start >= margins.left(),
                     qPrintable(QStringLiteral("entry %1 starts at %2").arg(n).arg(start)));
        }
    }

    void shortFiguresKeepTheWindowsFace()
    {
        test::WindowFixture fixture;
        QVERIFY(fixture.show());
        fixture.typeInto(11, QStringLiteral("12345678"));
        QTest::keyClick(fixture.entry(11), Qt::Key_Return);
        QCOMPARE(fixture.label("lblOsatsu_0")->text(), QStringLiteral("1,234"));
        for (const char* name : {"lblOsatsu_0", "lblkOsatsu_0", "lblKmaisu", "lblKkingaku"})
            QCOMPARE(fixture.label(name)->font().pointSizeF(), layout::kPoints);
        QCOMPARE(fixture.entry(1)->font().pointSizeF(), layout::kPoints);
        // Cleared, an entry that had to shrink takes the face back.
        QTest::keyClick(fixture.entry(11), Qt::Key_Delete);
        QCOMPARE(fixture.entry(11)->font().pointSizeF(), layout::kPoints);
    }
};

TALLIVO_GUI_TEST_MAIN(FigureFitTest)
#include "figure_fit_test.moc"
