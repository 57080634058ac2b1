// The PDFs as a reader meets them: their text through pdftotext, their fonts
// through pdffonts, their pages and title through pdfinfo.

#include "print/print_pdf.h"
#include "tests/print/payroll_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;
using namespace tallivo::print;

namespace {

QString tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString layoutText(const QString& pdf)
{
    return tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The text in the order it was drawn, without spaces or line breaks: a
// wrapped name comes out whole.
QString flatText(const QString& pdf)
{
    QString text =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    return text.remove(
        QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
}

QString withoutSpaces(QString text)
{
    return text.remove(
        QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
}

QString info(const QString& pdf, const QString& field)
{
    const QString text = tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}

QStringList tokens(const QString& line)
{
    return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::int64_t number(const QString& figure)
{
    QString digits = figure;
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const std::int64_t value = digits.toLongLong(&ok);
    return ok ? value : -1;
}

QString grouped(std::int64_t value)
{
    return toQString(groupedNumber(value));
}

// The lines of the pages whose first word is `label`, as words.
QList<QStringList> rowsLabelled(const QString& text, const QString& label)
{
    QList<QStringList> rows;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList words = tokens(line);
        if (!words.isEmpty() && words.first() == label)
            rows << words;
    }
    return rows;
}

// The tally of the fixture by the core alone, as a check on the pages.
WideTally coreTally(const std::vector<test::PayrollLine>& lines, bool includeNisen)
{
    WideTally tally;
    for (const test::PayrollLine& line : lines)
        tally.add(breakDownAmount(line.amount, includeNisen));
    return tally;
}

} // namespace

class PdfTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::vector<test::PayrollLine> m_lines;
    Report m_report;

    QString write(const Report& report, Layout layout, const PageSetup& setup = {},
                  const QString& name = QStringLiteral("out.pdf"))
    {
        const QString path = m_dir.filePath(name);
        if (const Result<Finished> written = writePdf(path, report, layout, setup); !written) {
            qWarning() << toQString(written.error().reason);
            return QString();
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_lines = test::readPayrollFixture(QStringLiteral(TALLIVO_FIXTURES "/payroll-300.csv"));
        QCOMPARE(m_lines.size(), std::size_t(300));
        m_report = test::reportOf(m_lines);
    }

    // Each name and amount once, on the same line; the page count A4
    // portrait gives: 金種表 39 rows a page (7 full pages and 27 rows with the
    // totals on the eighth), 受領印一覧 14 rows a page, 封筒用明細 8 slips.
    void everyNameAndAmountOnce_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("sameLine");
        QTest::newRow("table") << Layout::Table << 8 << true;
        QTest::newRow("receipt") << Layout::Receipt << 22 << true;
        QTest::newRow("slips") << Layout::Slips << 38 << false;
    }
    void everyNameAndAmountOnce()
    {
        QFETCH(Layout, layout);
        QFETCH(int, pages);
        QFETCH(bool, sameLine);
        const QString pdf = write(m_report, layout);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(info(pdf, QStringLiteral("Pages")).toInt(), pages);
        const QString text = layoutText(pdf);
        const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        for (int i = 0; i < pages; ++i) {
            QVERIFY2(pageTexts[i].contains(QStringLiteral("%1 / %2").arg(i + 1).arg(pages)),
                     qPrintable(QStringLiteral("page %1 has no page number").arg(i + 1)));
        }
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const test::PayrollLine& row : m_lines) {
            QCOMPARE(text.count(row.name), 1);
            const QString amount = grouped(row.amount);
            const QRegularExpression alone(QStringLiteral("(^|[\\s￥¥])%1(\\s|$)").arg(amount));
            QVERIFY2(text.count(alone) == 1, qPrintable(row.name + QLatin1Char(' ') + amount));
            if (sameLine) {
                const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                    return l.contains(row.name);
                });
                QVERIFY(line->contains(alone));
            }
        }
    }

    // The subtotals at the foot of the pages add up to the grand total, and the
    // grand total is the core's tally of the fixture, denomination by
    // denomination; so are the summary's values.
    void tableTotals_data()
    {
        QTest::addColumn<bool>("includeNisen");
        QTest::newRow("with 2,000 yen notes") << true;
        QTest::newRow("without") << false;
    }
    void tableTotals()
    {
        QFETCH(bool, includeNisen);
        const Report report = test::reportOf(m_lines, includeNisen);
        const QString text = layoutText(write(report, Layout::Table));
        QVERIFY(!text.isEmpty());
        // pdftotext writes the ideographic space as spaces.
        QVERIFY(text.contains(QRegularExpression(includeNisen
                                                     ? QStringLiteral("二千円札\\s+使用する")
                                                     : QStringLiteral("二千円札\\s+使用しない"))));
        const WideTally tally = coreTally(m_lines, includeNisen);

        const QList<QStringList> subtotals = rowsLabelled(text, QStringLiteral("小計"));
        QCOMPARE(subtotals.size(), 8);
        std::array<std::int64_t, kSlotCount + 2> sums{}; // amount, ten counts, pieces
        for (const QStringList& words : subtotals) {
            QCOMPARE(words.size(), 13);
            for (int k = 0; k < 12; ++k)
                sums[k] += words[k + 1] == QStringLiteral("－") ? 0 : number(words[k + 1]);
        }
        const QList<QStringList> totals = rowsLabelled(text, QStringLiteral("合計"));
        const auto total = std::find_if(totals.begin(), totals.end(), [](const QStringList& words) {
            return words.size() == 13;
        });
        QVERIFY(total != totals.end());
        QCOMPARE(number(total->at(1)), tally.totalAmount());
        QCOMPARE(sums[0], tally.totalAmount());
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const QString cell = total->at(2 + slot);
            const bool off = kDenominations[slot].optional && !includeNisen;
            QCOMPARE(cell, off ? QStringLiteral("－") : grouped(tally.count(slot)));
            QCOMPARE(sums[1 + slot], tally.count(slot));
        }
        QCOMPARE(number(total->at(12)), tally.totalCount());
        QCOMPARE(sums[11], tally.totalCount());

        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Denomination& d = kDenominations[slot];
            const QString name =
                toQString(std::string(d.name)) +
                (d.kind == DenominationKind::Note ? QStringLiteral("札") : QStringLiteral("玉"));
            QList<QStringList> summary = rowsLabelled(text, name);
            // The heading of every page begins with 二千円札 too.
            summary.removeIf(
                [](const QStringList& words) { return words.contains(QStringLiteral("人数")); });
            QCOMPARE(summary.size(), 1);
            if (kDenominations[slot].optional && !includeNisen) {
                QCOMPARE(summary[0].value(1), QStringLiteral("使用しない"));
                continue;
            }
            QCOMPARE(summary[0].value(1), grouped(tally.count(slot)));
            QCOMPARE(summary[0].value(2), grouped(tally.slotValue(slot)));
        }
    }

    void receiptTotals()
    {
        const QString text = layoutText(write(m_report, Layout::Receipt));
        std::int64_t sum = 0;
        long people = 0;
        const QRegularExpression label(QStringLiteral("^小計（(\\d+)名）$"));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList words = tokens(line);
            if (words.size() == 2 && label.match(words[0]).hasMatch()) {
                people += label.match(words[0]).captured(1).toLong();
                sum += number(words[1]);
            }
        }
        QCOMPARE(people, 300L);
        QCOMPARE(sum, m_report.totals().totalAmount());
        QVERIFY(text.contains(QRegularExpression(
            QStringLiteral("合計（300名）\\s+%1").arg(grouped(m_report.totals().totalAmount())))));
    }

    void japaneseFacesEmbedded_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("table") << Layout::Table;
        QTest::newRow("receipt") << Layout::Receipt;
        QTest::newRow("slips") << Layout::Slips;
    }
    void japaneseFacesEmbedded()
    {
        QFETCH(Layout, layout);
        const QString fonts = tool(QStringLiteral("pdffonts"), {write(m_report, layout)});
        const QStringList lines = fonts.split(QLatin1Char('\n')).mid(2);
        QVERIFY2(!lines.join(QString()).trimmed().isEmpty(), qPrintable(fonts));
        bool gothic = false;
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList words = tokens(line);
            // name type... encoding emb sub uni object ID: emb is the fifth from the end.
            QCOMPARE(words.value(words.size() - 5), QStringLiteral("yes"));
            gothic = gothic || words.first().startsWith(QStringLiteral("IPA"));
        }
        QVERIFY2(gothic, qPrintable(fonts));
    }

    void paperAndTitle_data()
    {
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        QTest::newRow("A4 portrait") << Paper::A4 << Orientation::Portrait << 210.0 << 297.0;
        QTest::newRow("A4 landscape") << Paper::A4 << Orientation::Landscape << 297.0 << 210.0;
        QTest::newRow("B5 (JIS) portrait") << Paper::B5 << Orientation::Portrait << 182.0 << 257.0;
        QTest::newRow("A3 landscape") << Paper::A3 << Orientation::Landscape << 420.0 << 297.0;
    }
    void paperAndTitle()
    {
        QFETCH(Paper, paper);
        QFETCH(Orientation, orientation);
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        const QString pdf = write(m_report, Layout::Table, {paper, orientation});
        const QStringList size = tokens(info(pdf, QStringLiteral("Page size")));
        QVERIFY(size.size() >= 3);
        QVERIFY(std::abs(size[0].toDouble() / 72 * 25.4 - widthMm) < 1);
        QVERIFY(std::abs(size[2].toDouble() / 72 * 25.4 - heightMm) < 1);
        QCOMPARE(info(pdf, QStringLiteral("Title")),
                 QStringLiteral("金種表 12月分 給与 2026年12月25日支給"));
        // Every name is still there, whatever the paper: on the narrow ones
        // the long names wrap.
        const QString text = flatText(pdf);
        for (const test::PayrollLine& row : m_lines)
            QCOMPARE(text.count(withoutSpaces(row.name)), 1);
    }

    // A name too long for its cell is shrunk, then wrapped, but never cut: its
    // characters all come out, in order.
    void longNamesAreNeverCut_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("table") << Layout::Table;
        QTest::newRow("receipt") << Layout::Receipt;
        QTest::newRow("slips") << Layout::Slips;
    }
    void longNamesAreNeverCut()
    {
        QFETCH(Layout, layout);
        const QString longName =
            QStringLiteral("ヴィルヘルミーナ・アレクサンドロヴナ・ミハイロフスカヤ＝"
                           "ローゼンクランツ・フォン・シュヴァルツェンベルク");
        Report report = test::reportOf({{QStringLiteral("青木 葵"), 200'000}});
        report.addRow(2, {"営業第二部", toStdString(longName)}, 312'345,
                      breakDownAmount(312'345, true));
        report.addRow(3, {"石川 隆"}, 150'000, breakDownAmount(150'000, true));
        const QString pdf = write(report, layout, {Paper::B5, Orientation::Portrait});
        const QString text = flatText(pdf);
        QVERIFY2(text.contains(QStringLiteral("営業第二部") + longName), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("営業第二部")));
        QVERIFY(text.contains(QStringLiteral("312,345")));
        QVERIFY(text.contains(QStringLiteral("石川隆")));
    }

    void emptyReportStillHasItsTotals()
    {
        const QString text = layoutText(write(Report(), Layout::Table));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("人数\\s+0名"))));
        const QList<QStringList> totals = rowsLabelled(text, QStringLiteral("合計"));
        QVERIFY(!totals.isEmpty());
        QCOMPARE(totals[0].value(1), QStringLiteral("0"));
        QVERIFY(text.contains(QStringLiteral("1 / 1")));
    }

    // Written through a temporary file: a write that fails or is stopped
    // leaves the file that was there, and no temporary file behind.
    void writesAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier file");
        old.close();

        int pagesSeen = 0;
        const Result<Finished> stopped =
            writePdf(path, m_report, Layout::Table, {}, [&](int done, int) {
                pagesSeen = done;
                return done < 2;
            });
        QCOMPARE(pagesSeen, 2);
        QVERIFY(stopped); // stopped, not failed
        QCOMPARE(*stopped, Finished::Stopped);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the earlier file"));
        old.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});

        const Result<Finished> written = writePdf(path, m_report, Layout::Table, {});
        QVERIFY(written);
        QCOMPARE(*written, Finished::Done);
        QCOMPARE(info(path, QStringLiteral("Pages")).toInt(), 8);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});

        const QString nowhere = dir.filePath(QStringLiteral("no such folder/out.pdf"));
        const Result<Finished> refused = writePdf(nowhere, m_report, Layout::Table, {});
        QVERIFY(!refused);
        const QString error = toQString(refused.error().reason);
        QVERIFY2(error.contains(nowhere), qPrintable(error));
        QVERIFY(!QFile::exists(nowhere));
    }

    // A disk that fills up during the PDF: the write fails with a reason,
    // and the file that was there stays whole. The last bytes are the ones a
    // buffered write only sends when the file is committed.
    void aFullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<qint64>("margin"); // how far before the end the disk is full
        QTest::newRow("half-way") << qint64(-1);
        QTest::newRow("in the last bytes") << qint64(10);
    }
    void aFullDiskLeavesTheOldFile()
    {
        QFETCH(qint64, margin);
        if (!test::kFileSizeLimits)
            QSKIP("Windows has no limit on a file's size to make a write fail half-way");
        QTemporaryDir dir;
        const QString measure = dir.filePath(QStringLiteral("measure.pdf"));
        QVERIFY(writePdf(measure, m_report, Layout::Receipt, {}));
        const qint64 size = QFileInfo(measure).size();
        QVERIFY(QFile::remove(measure));
        const QString path = dir.filePath(QStringLiteral("kept.pdf"));
        QVERIFY(writePdf(path, m_report, Layout::Table, {}));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        old.close();
        QVERIFY(before.size() < size); // the old file itself fits

        const Result<Finished> written = [&] {
            const test::FileSizeLimit limit(std::uint64_t(margin < 0 ? size / 2 : size - margin));
            return writePdf(path, m_report, Layout::Receipt, {});
        }();
        QVERIFY(!written);
        const QString error = toQString(written.error().reason);
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});
    }
};

TALLIVO_GUI_TEST_MAIN(PdfTest)
#include "pdf_test.moc"
