// The payroll sheet with a hundred thousand rows, on the offscreen platform:
// opening the file until the window is repainted, one cell edit until the
// total row is repainted, and a page of scrolling until the table is
// repainted. Each has its floor in the same run: tallivo-cli -t reading the
// same file, and a repaint with nothing changed. With a stock an edit pays
// every row after it again, in steps between events: that edit is measured
// until the last row is paid and the totals repainted, against the edit
// without a stock. Ctrl+Shift+C copies every row to the clipboard.

#include "bench/sheet/long_payroll_file.h"
#include "print/print_preview.h"
#include "sheet/sheet_prompts.h"
#include "sheet/sheet_view.h"
#include "sheet/sheet_window.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace tallivo;

// TALLIVO_SHEET_BENCH_ROWS=1000000 measures a million.
const int kRows = [] {
    const int asked = qEnvironmentVariableIntValue("TALLIVO_SHEET_BENCH_ROWS");
    return asked > 0 ? asked : 100'000;
}();

// Nothing to ask in a benchmark: a question is a failure.
class NoPrompts final : public SheetPrompts {
public:
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::Discard; }
    QString fileToOpen(QWidget*, const QString&) override { return {}; }
    QString fileToSave(QWidget*, const QString&, FileKind) override { return {}; }
    std::optional<ColumnChoice> chooseColumns(QWidget*, const ColumnQuestion&) override
    {
        qFatal("the benchmark file needed its columns chosen");
    }
    bool openWithoutBadLines(QWidget*, const QString&, const std::vector<BadLine>&, long) override
    {
        qFatal("the benchmark file has bad lines");
    }
    RecoveryAnswer offerRecovery(QWidget*, const std::vector<RecoveredSheet>&) override
    {
        return RecoveryAnswer::Later;
    }
    void tellError(QWidget*, const QString& text) override { qFatal("%s", qPrintable(text)); }
    QString feeProfileToOpen(QWidget*, const QString&) override { return {}; }
    print::PrintDesk& printDesk() override { qFatal("the benchmark does not print"); }
};

// A safe that runs out of 10,000 yen notes about half-way down the list and
// of some coins sooner: the rows after are paid with what the bank brings.
const QByteArray kStock = "10000,1500000\r\n5000,100000\r\n2000,50000\r\n1000,150000\r\n"
                          "500,50000\r\n100,200000\r\n50,50000\r\n10,200000\r\n5,50000\r\n"
                          "1,200000";

struct Files {
    QTemporaryDir dir;
    QString payroll = dir.filePath(QStringLiteral("payroll.csv"));
    QString withStock = dir.filePath(QStringLiteral("payroll-stock.csv"));
    Files()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        if (!bench::writePayrollFile(payroll, kRows) ||
            !bench::writePayrollFile(withStock, kRows, kStock))
            qFatal("cannot write the benchmark files");
    }
};

Files& files()
{
    static Files made;
    return made;
}

struct Sheet {
    NoPrompts prompts;
    SheetWindow window{prompts};
    explicit Sheet(bool open = true, const QString& path = files().payroll)
    {
        window.resize(1200, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window did not show");
        if (open && !window.openFile(path))
            qFatal("the benchmark file did not open");
        while (!window.list().upToDate())
            QCoreApplication::processEvents();
        window.table()->setFocus();
    }
    void repaint() const
    {
        SheetView* table = window.table();
        table->viewport()->repaint();
        table->frozenView()->viewport()->repaint();
        table->totalsView()->viewport()->repaint();
        table->frozenTotalsView()->viewport()->repaint();
    }
};

void BM_OpenHundredThousandRows(benchmark::State& state)
{
    Sheet sheet(false);
    for (auto _ : state) {
        if (!sheet.window.openFile(files().payroll))
            state.SkipWithError("did not open");
        sheet.repaint();
    }
    if (sheet.window.list().size() != kRows)
        state.SkipWithError("wrong row count");
    state.counters["rows"] = double(sheet.window.list().size());
}
BENCHMARK(BM_OpenHundredThousandRows)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// The same file with the sheet's 在庫 column: opened, and every row paid
// from the stock in list order, until the totals show.
void BM_OpenHundredThousandRowsWithStockUntilPaid(benchmark::State& state)
{
    Sheet sheet(false);
    for (auto _ : state) {
        if (!sheet.window.openFile(files().withStock))
            state.SkipWithError("did not open");
        while (!sheet.window.list().upToDate())
            QCoreApplication::processEvents();
        sheet.repaint();
    }
    state.counters["short_rows"] = double(sheet.window.list().rowsShortOfStock());
}
BENCHMARK(BM_OpenHundredThousandRowsWithStockUntilPaid)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

// The floor: the command reading the same file for its totals.
void BM_CliTotalsFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.setStandardErrorFile(QProcess::nullDevice());
        cli.start(QStringLiteral(TALLIVO_CLI), {QStringLiteral("-t"), files().payroll});
        if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
            state.SkipWithError("tallivo-cli failed");
    }
}
BENCHMARK(BM_CliTotalsFloor)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_CellEditToRepaintedTotals(benchmark::State& state)
{
    Sheet sheet;
    SheetView* table = sheet.window.table();
    QTableView* totals = table->totalsView();
    const QModelIndex cell = table->model()->index(kRows / 2, 2);
    bool big = false;
    for (auto _ : state) {
        table->setCurrentIndex(cell);
        // Typed into the cell and committed with Enter, as a person does.
        QTest::keyClicks(table, big ? QStringLiteral("9") : QStringLiteral("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on Enter a moment later
        totals->viewport()->repaint();
        big = !big;
    }
    if (sheet.window.list().row(kRows / 2).amount != (big ? 1 : 9))
        state.SkipWithError("the edit did not arrive");
}
BENCHMARK(BM_CellEditToRepaintedTotals)->Unit(benchmark::kMicrosecond);

// The same edit in a list paid from a stock: the rows from the edited one on
// are paid again, a step at a time between events, until the totals show.
// The argument is the edited row.
void BM_CellEditWithStockToPaidTotals(benchmark::State& state)
{
    Sheet sheet(true, files().withStock);
    SheetView* table = sheet.window.table();
    QTableView* totals = table->totalsView();
    const int row = int(state.range(0));
    const QModelIndex cell = table->model()->index(row, 2);
    if (sheet.window.list().rowsShortOfStock() == 0)
        state.SkipWithError("the stock does not run short");
    bool big = false;
    // How long the event loop is held at a time: a timer that fires whenever
    // the loop comes round measures the gaps between its turns.
    double longestWait = 0;
    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        longestWait = std::max(longestWait, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.start();
    });
    for (auto _ : state) {
        table->setCurrentIndex(cell);
        QTest::keyClicks(table, big ? QStringLiteral("9") : QStringLiteral("1"));
        sinceTurn.start();
        probe.start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        do
            QCoreApplication::processEvents();
        while (!sheet.window.list().upToDate());
        probe.stop();
        totals->viewport()->repaint();
        big = !big;
    }
    if (sheet.window.list().row(row).amount != (big ? 1 : 9))
        state.SkipWithError("the edit did not arrive");
    state.counters["short_rows"] = double(sheet.window.list().rowsShortOfStock());
    state.counters["longest_wait_ms"] = longestWait;
}
BENCHMARK(BM_CellEditWithStockToPaidTotals)
    ->Arg(0)
    ->Arg(kRows / 2)
    ->Arg(kRows - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RepaintTotalsFloor(benchmark::State& state)
{
    Sheet sheet;
    QTableView* totals = sheet.window.table()->totalsView();
    for (auto _ : state)
        totals->viewport()->repaint();
}
BENCHMARK(BM_RepaintTotalsFloor)->Unit(benchmark::kMicrosecond);

void BM_ScrollOnePage(benchmark::State& state)
{
    Sheet sheet;
    SheetView* table = sheet.window.table();
    table->setCurrentIndex(table->model()->index(0, 1));
    bool down = true;
    int pages = 0;
    for (auto _ : state) {
        QTest::keyClick(table, down ? Qt::Key_PageDown : Qt::Key_PageUp);
        sheet.repaint();
        // Down to the end and back, through rows never painted before.
        if (++pages == 200) {
            pages = 0;
            down = !down;
        }
    }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

// Ctrl+Shift+C: the header, every row and the total row as tab-separated
// text, until the clipboard holds it.
void BM_CopyWholeTable(benchmark::State& state)
{
    Sheet sheet;
    QAction* copyAll = sheet.window.findChild<QAction*>(QStringLiteral("copyAll"));
    if (!copyAll)
        qFatal("the sheet has no copyAll action");
    for (auto _ : state)
        copyAll->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    if (text.count(QLatin1Char('\n')) != kRows + 2)
        state.SkipWithError("the clipboard does not hold every row");
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_CopyWholeTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintPageFloor(benchmark::State& state)
{
    Sheet sheet;
    for (auto _ : state)
        sheet.repaint();
}
BENCHMARK(BM_RepaintPageFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    QApplication::setFont(japaneseFont(FontFace::PGothic, 9));
    files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
