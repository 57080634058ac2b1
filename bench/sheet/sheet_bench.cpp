// The payroll sheet with a hundred thousand rows, on the offscreen platform:
// opening the file until the window is repainted, one cell edit until the
// total row is repainted, and a page of scrolling until the table is
// repainted. Each has its floor in the same run: tallivo-cli -t reading the
// same file, and a repaint with nothing changed. With a stock an edit pays
// every row after it again, in steps between events: that edit is measured
// until the last row is paid and the totals repainted, against the edit
// without a stock. Ctrl+Shift+C copies every row to the clipboard.
//
// With a million rows: Ctrl+F for a name that is not there, and for one in
// the last row, until the find bar says so, against a plain scan of the
// names for the same bytes; a click on 氏名's title until the rows are
// sorted, against the same sort by 支給額. Each says how long the event loop
// was held at most, and the sort how much more memory the process took.

#include "bench/sheet/long_payroll_file.h"
#include "print/print_preview.h"
#include "sheet/find_bar.h"
#include "sheet/sheet_columns.h"
#include "sheet/sheet_prompts.h"
#include "sheet/sheet_view.h"
#include "sheet/sheet_window.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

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

constexpr int kMillion = 1'000'000;

// The million rows, written when a benchmark first asks, with a name in the
// last row that no other row has.
const QString& millionRows()
{
    static const QString path = [] {
        const QString made = files().dir.filePath(QStringLiteral("payroll-1m.csv"));
        if (!bench::writePayrollFile(made, kMillion - 1))
            qFatal("cannot write the million rows");
        QFile file(made);
        if (!file.open(QIODevice::Append) || file.write("最後 の人,\"123,456\"\r\n") <= 0)
            qFatal("cannot write the last row");
        return made;
    }();
    return path;
}

// The process's peak memory so far, in MiB.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// How long the event loop is held at a time: a timer that fires whenever the
// loop comes round measures the gaps between its turns.
class LoopProbe {
public:
    LoopProbe()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
            m_since.start();
        });
    }
    void start()
    {
        m_since.start();
        m_timer.start();
    }
    // The time since the loop's last turn counts as well.
    void stop()
    {
        m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
        m_timer.stop();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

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

// Ctrl+F and a name typed, until the bar has found it or said it is not
// there. The argument: 0 for a name nowhere, 1 for the last row's.
void BM_FindInMillionRows(benchmark::State& state)
{
    Sheet sheet(true, millionRows());
    FindBar* bar = sheet.window.findBar();
    const QString name =
        state.range(0) == 0 ? QStringLiteral("見つからない") : QStringLiteral("最後");
    LoopProbe probe;
    for (auto _ : state) {
        sheet.window.table()->setCurrentIndex(sheet.window.table()->model()->index(0, 1));
        sheet.window.table()->setFocus();
        QTest::keyClick(sheet.window.table(), Qt::Key_F, Qt::ControlModifier);
        bar->field()->clear();
        probe.start();
        QInputMethodEvent typed;
        typed.setCommitString(name);
        QApplication::sendEvent(bar->field(), &typed);
        do
            QCoreApplication::processEvents();
        while (bar->finder().searching());
        probe.stop();
        QTest::keyClick(bar->field(), Qt::Key_Escape);
    }
    const bool found = sheet.window.table()->currentIndex().row() == kMillion - 1;
    if (found != (state.range(0) == 1))
        state.SkipWithError("the find did not end where it should");
    state.counters["longest_wait_ms"] = probe.longestMs();
}
BENCHMARK(BM_FindInMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the names' bytes scanned for the same bytes, nothing folded.
void BM_ScanMillionNamesFloor(benchmark::State& state)
{
    Sheet sheet(true, millionRows());
    const std::string name = "見つからない";
    for (auto _ : state) {
        int hits = 0;
        const batch::PayrollList& list = sheet.window.list();
        for (int index = 0; index < list.size(); ++index)
            hits += list.name(index).find(name) != std::string::npos;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ScanMillionNamesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a column's title until the million rows are sorted by it (the
// rows put back between runs, untimed). The argument is the column: 氏名 by
// the Japanese collation, or 支給額 by value, the floor.
void BM_SortMillionRows(benchmark::State& state)
{
    Sheet sheet(true, millionRows());
    const int column = int(state.range(0));
    QHeaderView* header = sheet.window.table()->frozenView()->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    const double before = peakMiB();
    LoopProbe probe;
    for (auto _ : state) {
        probe.start();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        probe.stop();
        state.PauseTiming();
        if (sheet.window.undoStack()->count() == 0)
            state.SkipWithError("the rows were not sorted");
        sheet.window.undoStack()->undo();
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = probe.longestMs();
    state.counters["peak_growth_mib"] = peakMiB() - before;
}
BENCHMARK(BM_SortMillionRows)
    ->Arg(columnOf(ColumnKind::Name))
    ->Arg(columnOf(ColumnKind::Amount))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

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
