// The sheet as a screen reader meets it, read back through Qt's accessibility
// interfaces (what the desktop's bridge hands on): one table for the list and
// one for its total row, the views laid over them left out, the column titles
// on every cell, and the status bar's messages said as they appear.

#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/modal_guard.h"
#include "ui/status_notice.h"

#include <QAccessible>
#include <QClipboard>
#include <QStatusBar>

using namespace tallivo;
using test::SheetFixture;

namespace {

constexpr int kAmount = 2;

// Every interface under `root`, depth first.
QList<QAccessibleInterface*> descendants(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> all;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            all << child;
            all << descendants(child);
        }
    }
    return all;
}

QList<QAccessibleInterface*> tablesUnder(QObject* object)
{
    QList<QAccessibleInterface*> tables;
    for (QAccessibleInterface* node : descendants(QAccessible::queryAccessibleInterface(object))) {
        if (node->role() == QAccessible::Table)
            tables << node;
    }
    return tables;
}

QString columnTitle(QAccessibleInterface* cell)
{
    const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
    return headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
}

// How often a widget came into view: the bridge tells a reader each time.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        shown += event->type() == QEvent::Show;
        return false;
    }
};

} // namespace

class SheetAccessibleTest : public test::SheetTestCase {
    Q_OBJECT

    std::unique_ptr<test::ModalGuard<>> m_guard;

    SheetWindow& window() { return m_sheet->window; }
    StatusNotice* notice() { return window().statusBar()->findChild<StatusNotice*>(); }

    // Five rows, pasted as they come from a spreadsheet.
    void pasteFiveRows()
    {
        QGuiApplication::clipboard()->setText(
            QStringLiteral("山田 太郎\t215400\n佐藤 花子\t198750\n鈴木 一郎\t243120\n"
                           "高橋 次郎\t4000\n田中 美咲\t12345\n"));
        sheet().click(0, 1);
        QTest::keyClick(sheet().table(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sheet().list().size(), 5);
    }

private slots:
    void init()
    {
        m_guard = std::make_unique<test::ModalGuard<>>();
        QVERIFY(openSheet());
    }
    void cleanup()
    {
        closeSheet();
        QVERIFY2(m_guard->unexpected.isEmpty(), qPrintable(m_guard->unexpected.join(", ")));
    }

    void aReaderMeetsOneListAndOneTotalRowWithTheirTitles()
    {
        pasteFiveRows();
        QWidget* box = sheet().table()->parentWidget();
        const QList<QAccessibleInterface*> tables = tablesUnder(box);
        QStringList names;
        for (QAccessibleInterface* table : tables)
            names << table->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{QStringLiteral("給与一覧"), QStringLiteral("合計行")}));
        // Nothing of the views that repeat the frozen columns is reachable.
        for (QAccessibleInterface* node : descendants(QAccessible::queryAccessibleInterface(box))) {
            for (QObject* hidden : {static_cast<QObject*>(sheet().table()->frozenView()),
                                    static_cast<QObject*>(sheet().table()->frozenTotalsView())})
                QVERIFY2(node->object() != hidden, qPrintable(node->text(QAccessible::Name)));
        }

        QAccessibleTableInterface* list = tables[0]->tableInterface();
        QAccessibleTableInterface* totals = tables[1]->tableInterface();
        QCOMPARE(tables[0]->object(), sheet().table());
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(totals->rowCount(), 1);
        const int columns = sheet().model().columnCount();
        QCOMPARE(list->columnCount(), columns);
        QCOMPARE(totals->columnCount(), columns);
        for (int c = 0; c < columns; ++c) {
            const QString title = sheet().model().headerData(c, Qt::Horizontal).toString();
            QCOMPARE(columnTitle(list->cellAt(4, c)), title);
            QCOMPARE(columnTitle(totals->cellAt(0, c)), title);
            QCOMPARE(list->cellAt(4, c)->text(QAccessible::Name), sheet().cell(4, c));
            QCOMPARE(totals->cellAt(0, c)->text(QAccessible::Name), sheet().totalRow()[c]);
        }
        QCOMPARE(totals->cellAt(0, kAmount)->text(QAccessible::Name), QStringLiteral("673,615"));
    }

    void theStatusBarsMessagesAreSaidAsTheyAppear()
    {
        StatusNotice* said = notice();
        QVERIFY(said);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window().statusBar());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(said);
        QCOMPARE(heard->role(), QAccessible::Notification);
        QCOMPARE(heard->parent()->object(), window().statusBar());
        QVERIFY(bar->indexOfChild(heard) >= 0);
        const ShowCounter counter(said);

        pasteFiveRows();
        QCOMPARE(sheet().status(), QStringLiteral("5 行を貼り付けました。"));
        QCOMPARE(heard->text(QAccessible::Name), sheet().status());
        QVERIFY(!heard->state().invisible);
        QCOMPARE(counter.shown, 1);

        // A refused amount, and the same refusal again: each is news.
        for (int times = 1; times <= 2; ++times) {
            sheet().typeInto(1, kAmount, QStringLiteral("12a"));
            QVERIFY2(sheet().status().contains(QStringLiteral("「12a」")),
                     qPrintable(sheet().status()));
            QCOMPARE(heard->text(QAccessible::Name), sheet().status());
            QCOMPARE(counter.shown, 1 + times);
        }

        // When the message goes, so does what a reader finds there.
        window().statusBar()->clearMessage();
        QVERIFY(heard->state().invisible);
        QCOMPARE(counter.shown, 3);
    }

    // What went well is said too, each time, though the bar's text is the
    // same; a find's answer, shown in the find bar, reaches the reader.
    void everyMessageIsSaidAndARepeatAgain()
    {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(notice());
        const ShowCounter counter(notice());
        pasteFiveRows();
        sheet().click(0, 1);
        QTest::keyClick(sheet().table(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("5 行を貼り付けました。"));
        QCOMPARE(counter.shown, 2);

        SheetFixture::key(Qt::Key_F, Qt::ControlModifier);
        SheetFixture::keys(QStringLiteral("鈴木")); // the second letter finds the same cell
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("3 行目の氏名"));
        QCOMPARE(counter.shown, 3);
        const QString round =
            QStringLiteral("最後まで探したので、先頭から続けました: 3 行目の氏名");
        for (int times = 1; times <= 2; ++times) {
            SheetFixture::key(Qt::Key_F3);
            QCOMPARE(heard->text(QAccessible::Name), round);
            QCOMPARE(counter.shown, 3 + times);
        }
        SheetFixture::keys(QStringLiteral("花"));
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("「鈴木花」は見つかりません"));
        QVERIFY(!heard->state().invisible);
    }
};

TALLIVO_GUI_TEST_MAIN(SheetAccessibleTest)
#include "sheet_accessible_test.moc"
