#include "sheet/sheet_printing.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/modal_guard.h"
#include "ui/settings.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>

using namespace tallivo;
using test::SheetFixture;

namespace {

// The 300-person export's figures under a cash part, worked out from its
// cells alone: each row's cash is all of it (支払区分 現金…) or what is below
// the unit, and the envelopes are broken down largest first.
struct Expected {
    std::int64_t envelopes = 0;
    std::int64_t cash = 0;
    std::int64_t transfers = 0;
    std::int64_t transfer = 0;
    std::int64_t noEnvelope = 0;
    WideTally pieces;
};

Expected expectedOf(const QString& path, int unit)
{
    Expected out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char(','));
        if (cells.size() != 5)
            continue;
        const Amount pay = cells[4].toInt();
        const bool cash = cells[3].startsWith(QStringLiteral("現金"));
        const Amount part = cash ? pay : unit > 0 ? pay % unit : 0;
        if (part < pay) {
            ++out.transfers;
            out.transfer += pay - part;
        }
        if (part == 0) {
            ++out.noEnvelope;
            continue;
        }
        ++out.envelopes;
        out.cash += part;
        out.pieces.add(breakDownAmount(part, true));
    }
    return out;
}

} // namespace

// Who is paid in cash, in the sheet: the file's 支払区分, the cash part the
// user chooses from the menu, and what the pages and the status bar say.
class SheetCashTest : public test::SheetTestCase {
    Q_OBJECT

    std::unique_ptr<test::ModalGuard<QProgressDialog>> m_guard;

    SheetWindow& window() { return m_sheet->window; }
    QString exportCopy() const { return m_folders.path(QStringLiteral("給与_支払区分.csv")); }

    bool openExport()
    {
        QFile::remove(exportCopy());
        if (!QFile::copy(QStringLiteral(TALLIVO_FIXTURES "/payroll-cash-300.csv"), exportCopy()))
            return false;
        m_prompts.openPath = exportCopy();
        // The setting changed the new sheet: nothing of it is to keep.
        m_prompts.unsavedAnswers.assign(1, UnsavedAnswer::Discard);
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        return window().filePath() == exportCopy();
    }
    // 支払い → 振込の人の現金 → the rule, by the keys the menus underline.
    void chooseCashPart(Qt::Key key)
    {
        QTest::keyClick(&window(), Qt::Key_P, Qt::AltModifier);
        QMenuBar* bar = window().menuBar();
        QTRY_VERIFY(bar->activeAction() && bar->activeAction()->menu()->isVisible());
        QMenu* pay = bar->activeAction()->menu();
        QTest::keyClick(pay, Qt::Key_C);
        auto* cashPart = window().findChild<QMenu*>(QStringLiteral("cashPartMenu"));
        QVERIFY(cashPart);
        QTRY_VERIFY(cashPart->isVisible());
        QTest::keyClick(cashPart, key);
        QTRY_VERIFY(!cashPart->isVisible());
        // The offscreen platform gives the window its focus back only when asked.
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QTRY_VERIFY(QApplication::focusWidget());
    }
    QAction* cashPartAction(const char* rule) const
    {
        return m_sheet->window.findChild<QAction*>(QStringLiteral("cashPart-") +
                                                   QString::fromLatin1(rule));
    }
    int column(ColumnKind kind) const { return columnOf(kind); }
    QString total(ColumnKind kind) const { return m_sheet->totalRow()[qsizetype(column(kind))]; }
    void verifyTotals(const Expected& expected)
    {
        QCOMPARE(total(ColumnKind::Amount), groupedFigure(expected.cash));
        QCOMPARE(total(ColumnKind::Transfer), groupedFigure(expected.transfer));
        const WideTally& shown = sheet().model().shownTally();
        for (int slot = 0; slot < kSlotCount; ++slot)
            QCOMPARE(shown.count(slot), expected.pieces.count(slot));
        const batch::PaymentTally& payments = sheet().model().payments();
        QCOMPARE(payments.envelopes, expected.envelopes);
        QCOMPARE(payments.byTransfer, expected.transfers);
        QCOMPARE(payments.noEnvelope, expected.noEnvelope);
        auto* summary = window().findChild<QLabel*>(QStringLiteral("paymentSummary"));
        QVERIFY(summary && summary->isVisible());
        QVERIFY2(summary->text().contains(QStringLiteral("現金 %1 人 %2 円")
                                              .arg(expected.envelopes)
                                              .arg(groupedFigure(expected.cash))),
                 qPrintable(summary->text()));
    }

private slots:
    void init()
    {
        settingsFile(SettingsFile::Sheet).clear();
        m_guard = std::make_unique<test::ModalGuard<QProgressDialog>>();
        QVERIFY(openSheet());
    }
    void cleanup()
    {
        closeSheet();
        QVERIFY2(m_guard->unexpected.isEmpty(), qPrintable(m_guard->unexpected.join(", ")));
        m_guard.reset();
    }

    // 40 in cash, 260 by transfer: the remainder below 1,000 yen chosen
    // before the file is opened, then whole transfers, then undone.
    void theCashPartChosenFromTheMenu()
    {
        const QString source = QStringLiteral(TALLIVO_FIXTURES "/payroll-cash-300.csv");
        chooseCashPart(Qt::Key_1);
        QVERIFY(cashPartAction("below:1000")->isChecked());
        QVERIFY(openExport());
        QCOMPARE(sheet().model().rowCount(), 300);
        const Expected remainders = expectedOf(source, 1000);
        QCOMPARE(remainders.envelopes, 297);
        verifyTotals(remainders);
        // The note says which rows were taken as cash and why.
        QVERIFY2(sheet().status().contains(QStringLiteral("4 列目「支払区分」")),
                 qPrintable(sheet().status()));
        QVERIFY(sheet().status().contains(QStringLiteral("千円未満の端数を現金")));
        QCOMPARE(sheet().model().headerData(column(ColumnKind::Amount), Qt::Horizontal).toString(),
                 QStringLiteral("現金支給額"));
        QVERIFY(!sheet().table()->isColumnHidden(column(ColumnKind::Transfer)));
        // Row 1 is by transfer: 515,710 yen, 710 of it in the envelope.
        QCOMPARE(sheet().cell(0, column(ColumnKind::Amount)), QStringLiteral("710"));
        QCOMPARE(sheet().cell(0, column(ColumnKind::Transfer)), QStringLiteral("515,000"));

        chooseCashPart(Qt::Key_N);
        QVERIFY(cashPartAction("none")->isChecked());
        const Expected whole = expectedOf(source, 0);
        QCOMPARE(whole.envelopes, 40);
        verifyTotals(whole);
        QCOMPARE(sheet().cell(0, column(ColumnKind::Amount)), QStringLiteral("0"));

        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(cashPartAction("below:1000")->isChecked());
        verifyTotals(remainders);
        QCOMPARE(sheet().cell(0, column(ColumnKind::Transfer)), QStringLiteral("515,000"));
    }

    // The pages hold the envelopes only and say how many others there are;
    // the saved sheet reads back with the same split.
    void envelopesPrintedAndTheSplitSaved()
    {
        chooseCashPart(Qt::Key_1);
        QVERIFY(openExport());
        const SheetReport made = sheetReport(sheet().list(), print::today());
        QCOMPARE(made.report.rows().size(), std::size_t(297));
        QVERIFY(made.report.payments);
        QCOMPARE(made.report.payments->noEnvelope, 3);
        QCOMPARE(made.report.rows().front().amount, Amount(710));
        QCOMPARE(made.report.rows().front().transfer, Amount(515000));

        const std::vector<batch::PayrollEntry> before = sheet().list().entries(0, 300);
        m_prompts.savePath = m_folders.path(QStringLiteral("saved.csv"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(window().filePath(), m_prompts.savePath);
        // Whole transfers now: the saved file's own split must win over it.
        chooseCashPart(Qt::Key_N);
        m_prompts.unsavedAnswers.assign(1, UnsavedAnswer::Discard);
        m_prompts.openPath = m_folders.path(QStringLiteral("saved.csv"));
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(sheet().model().rowCount(), 300);
        const std::vector<batch::PayrollEntry> after = sheet().list().entries(0, 300);
        for (std::size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].amount, before[i].amount);
            QCOMPARE(after[i].transfer, before[i].transfer);
        }
    }

    // A 支払区分 the sheet cannot place is a bad line that names it.
    void aValueNeitherCashNorTransferIsABadLine()
    {
        const QString path = m_folders.path(QStringLiteral("小切手.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("氏名,支払区分,差引支給額\r\n山田,現金,5000\r\n佐藤,小切手,7000\r\n"
                   "鈴木,振込,9000\r\n");
        file.close();
        m_prompts.openWithoutBad = true;
        m_prompts.openPath = path;
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE(m_prompts.badLineQuestions.size(), std::size_t(1));
        const std::vector<BadLine>& bad = m_prompts.badLineQuestions.front();
        QCOMPARE(bad.size(), std::size_t(1));
        QCOMPARE(bad.front().line, 3L);
        QVERIFY2(bad.front().reason.contains(QStringLiteral("支払区分「小切手」")),
                 qPrintable(bad.front().reason));
        QTRY_COMPARE(sheet().model().rowCount(), 2);
        QCOMPARE(total(ColumnKind::Amount), QStringLiteral("5,000"));
        QCOMPARE(sheet().model().payments().noEnvelope, 1);
    }
};

TALLIVO_GUI_TEST_MAIN(SheetCashTest)
#include "sheet_cash_test.moc"
