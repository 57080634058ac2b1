// The PDFs as a reader meets them: their text through pdftotext, their fonts
// through pdffonts, their pages and title through pdfinfo.

#include "print/print_pdf.h"
#include "tests/print/payroll_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/host_tool.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;
using namespace tallivo::print;

namespace {

QString layoutText(const QString& pdf)
{
    return test::hostTool(QStringLiteral("pdftotext"),
                          {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The text in the order it was drawn, without spaces or line breaks: a
// wrapped name comes out whole.
QString flatText(const QString& pdf)
{
    QString text = test::hostTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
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
    const QString text = test::hostTool(QStringLiteral("pdfinfo"), {pdf});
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

QStringList pagesOf(const QString& text)
{
    return text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// The figures at the end of a line of sums: amount, the ten counts, pieces.
std::vector<std::int64_t> sumFigures(const QStringList& words)
{
    std::vector<std::int64_t> figures;
    for (qsizetype i = std::max<qsizetype>(0, words.size() - (kSlotCount + 2)); i < words.size();
         ++i)
        figures.push_back(number(words[i]));
    return figures;
}

std::vector<std::int64_t> sumFigures(std::int64_t amount, const WideTally& tally)
{
    std::vector<std::int64_t> figures{amount};
    for (int slot = 0; slot < kSlotCount; ++slot)
        figures.push_back(tally.count(slot));
    figures.push_back(tally.totalCount());
    return figures;
}

// A department as the core sums the fixture's rows, in the order the
// departments first appear.
struct DepartmentSum {
    QString name;
    long people = 0;
    std::int64_t amount = 0;
    WideTally tally;
    QStringList names;
    std::vector<std::int64_t> amounts;
};

std::vector<DepartmentSum> departmentSums(const std::vector<test::PayrollLine>& lines)
{
    std::vector<DepartmentSum> sums;
    for (const test::PayrollLine& line : lines) {
        auto at = std::find_if(sums.begin(), sums.end(),
                               [&](const DepartmentSum& d) { return d.name == line.group; });
        if (at == sums.end())
            at = sums.insert(sums.end(), DepartmentSum{line.group, 0, 0, {}, {}, {}});
        at->people += 1;
        at->amount += line.amount;
        at->tally.add(breakDownAmount(line.amount, true));
        at->names << line.name;
        at->amounts.push_back(line.amount);
    }
    return sums;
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
    std::vector<test::PayrollLine> m_departmentLines;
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
        m_departmentLines =
            test::readPayrollFixture(QStringLiteral(TALLIVO_FIXTURES "/payroll-departments.csv"));
        QCOMPARE(m_departmentLines.size(), std::size_t(300));
    }

    // Each name and amount once, on the same line, and on every page what it
    // is: the company, the period and title, the pay date, the stamp boxes
    // (the lists only), "n / N". The page count A4 portrait gives: 金種表 39
    // rows a page (the last row goes over with the totals to a ninth),
    // 受領印一覧 20, 封筒用明細 8 slips, 封筒 one.
    void everyNameAndAmountOnce_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("sameLine");
        QTest::addColumn<bool>("stamps");
        QTest::newRow("table") << Layout::Table << 9 << true << true;
        QTest::newRow("receipt") << Layout::Receipt << 16 << true << true;
        QTest::newRow("slips") << Layout::Slips << 38 << false << false;
        QTest::newRow("envelope") << Layout::Envelope << 300 << false << false;
    }
    void everyNameAndAmountOnce()
    {
        QFETCH(Layout, layout);
        QFETCH(int, pages);
        QFETCH(bool, sameLine);
        QFETCH(bool, stamps);
        const PageSetup setup{layout == Layout::Envelope ? Paper::Naga3 : Paper::A4,
                              Orientation::Portrait};
        const QString pdf = write(m_report, layout, setup);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(info(pdf, QStringLiteral("Pages")).toInt(), pages);
        const QString text = layoutText(pdf);
        const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        const QRegularExpression headline(QStringLiteral("2026年12月分\\s+給与"));
        for (int i = 0; i < pages; ++i) {
            const QString& page = pageTexts[i];
            const QString where = QStringLiteral("page %1: ").arg(i + 1);
            QVERIFY2(page.contains(QStringLiteral("%1 / %2").arg(i + 1).arg(pages)),
                     qPrintable(where + "no page number"));
            QVERIFY2(page.contains(QString::fromUtf8(test::kCompany)),
                     qPrintable(where + "no company"));
            QVERIFY2(page.contains(headline), qPrintable(where + "no period and title"));
            QVERIFY2(page.contains(QStringLiteral("2026年12月25日")),
                     qPrintable(where + "no pay date"));
            if (stamps) {
                for (const char* label : {"作成", "確認", "承認"})
                    QVERIFY2(page.contains(QString::fromUtf8(label)),
                             qPrintable(where + "no stamp box " + label));
            }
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
        QCOMPARE(subtotals.size(), text.count(QLatin1Char('\f')));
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
        QTest::newRow("envelope") << Layout::Envelope;
    }
    void japaneseFacesEmbedded()
    {
        QFETCH(Layout, layout);
        const PageSetup setup{layout == Layout::Envelope ? Paper::Kaku8 : Paper::A4,
                              Orientation::Portrait};
        const QString fonts =
            test::hostTool(QStringLiteral("pdffonts"), {write(m_report, layout, setup)});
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

    // The paper as chosen, in millimetres; the envelopes are the envelope
    // layout's, upright.
    void paperAndTitle_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<QString>("title");
        const QString table = QStringLiteral("金種表 2026年12月分 給与 2026年12月25日支給");
        const QString envelope = QStringLiteral("封筒 2026年12月分 給与 2026年12月25日支給");
        QTest::newRow("A4 portrait")
            << Layout::Table << Paper::A4 << Orientation::Portrait << 210.0 << 297.0 << table;
        QTest::newRow("A4 landscape")
            << Layout::Table << Paper::A4 << Orientation::Landscape << 297.0 << 210.0 << table;
        QTest::newRow("B5 (JIS) portrait")
            << Layout::Table << Paper::B5 << Orientation::Portrait << 182.0 << 257.0 << table;
        QTest::newRow("A3 landscape")
            << Layout::Table << Paper::A3 << Orientation::Landscape << 420.0 << 297.0 << table;
        QTest::newRow("角形8号") << Layout::Envelope << Paper::Kaku8 << Orientation::Portrait
                                 << 119.0 << 197.0 << envelope;
        QTest::newRow("長形3号") << Layout::Envelope << Paper::Naga3 << Orientation::Portrait
                                 << 120.0 << 235.0 << envelope;
        QTest::newRow("長形4号") << Layout::Envelope << Paper::Naga4 << Orientation::Portrait
                                 << 90.0 << 205.0 << envelope;
    }
    void paperAndTitle()
    {
        QFETCH(Layout, layout);
        QFETCH(Paper, paper);
        QFETCH(Orientation, orientation);
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        QFETCH(QString, title);
        const QString pdf = write(m_report, layout, {paper, orientation});
        const QStringList size = tokens(info(pdf, QStringLiteral("Page size")));
        QVERIFY(size.size() >= 3);
        QVERIFY2(std::abs(size[0].toDouble() / 72 * 25.4 - widthMm) < 0.5, qPrintable(size[0]));
        QVERIFY2(std::abs(size[2].toDouble() / 72 * 25.4 - heightMm) < 0.5, qPrintable(size[2]));
        QCOMPARE(info(pdf, QStringLiteral("Title")), title);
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
        QTest::newRow("envelope") << Layout::Envelope;
    }
    void longNamesAreNeverCut()
    {
        QFETCH(Layout, layout);
        const QString longName =
            QStringLiteral("ヴィルヘルミーナ・アレクサンドロヴナ・ミハイロフスカヤ＝"
                           "ローゼンクランツ・フォン・シュヴァルツェンベルク");
        Report report = test::reportOf({{QStringLiteral("青木 葵"), 200'000, {}, {}}});
        report.addRow(2, {"営業第二部", toStdString(longName)}, 312'345,
                      breakDownAmount(312'345, true));
        report.addRow(3, {"石川 隆"}, 150'000, breakDownAmount(150'000, true));
        const QString pdf =
            write(report, layout,
                  {layout == Layout::Envelope ? Paper::Naga4 : Paper::B5, Orientation::Portrait});
        const QString text = flatText(pdf);
        QVERIFY2(text.contains(QStringLiteral("営業第二部") + longName), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("営業第二部")));
        QVERIFY(text.contains(QStringLiteral("312,345")));
        QVERIFY(text.contains(QStringLiteral("石川隆")));
    }

    // Grouped by 所属: each department's rows together, in the order the
    // departments first appear, closed by its subtotal (people, amount, each
    // denomination, pieces) as the core sums them; the summary at the end
    // says the same. A page per department holds one department's rows.
    void departments_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<bool>("pagePerDepartment");
        QTest::newRow("table A4 portrait")
            << Layout::Table << Paper::A4 << Orientation::Portrait << false;
        QTest::newRow("table A3 landscape")
            << Layout::Table << Paper::A3 << Orientation::Landscape << false;
        QTest::newRow("table B5, a page each")
            << Layout::Table << Paper::B5 << Orientation::Portrait << true;
        QTest::newRow("receipt A4 portrait")
            << Layout::Receipt << Paper::A4 << Orientation::Portrait << false;
        QTest::newRow("receipt A4 landscape, a page each")
            << Layout::Receipt << Paper::A4 << Orientation::Landscape << true;
    }
    void departments()
    {
        QFETCH(Layout, layout);
        QFETCH(Paper, paper);
        QFETCH(Orientation, orientation);
        QFETCH(bool, pagePerDepartment);
        Report report = test::reportOf(m_departmentLines);
        report.byDepartment = true;
        report.pagePerDepartment = pagePerDepartment;
        const QString text = layoutText(write(report, layout, {paper, orientation}));
        QVERIFY(!text.isEmpty());
        const QStringList lines = text.split(QLatin1Char('\n'));
        const bool table = layout == Layout::Table;
        const std::vector<DepartmentSum> sums = departmentSums(m_departmentLines);
        QCOMPARE(sums.size(), std::size_t(4));

        qsizetype blockStart = -1;
        for (const DepartmentSum& sum : sums) {
            // Its subtotal, once.
            const QString label = QStringLiteral("計（%1名）").arg(sum.people);
            qsizetype subtotalLine = -1;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QStringList words = tokens(lines[i]);
                if (words.size() >= 3 && words[0] == sum.name && words[1] == label) {
                    QCOMPARE(subtotalLine, qsizetype(-1));
                    subtotalLine = i;
                    if (table)
                        QCOMPARE(sumFigures(words), sumFigures(sum.amount, sum.tally));
                    else
                        QCOMPARE(number(words[2]), sum.amount);
                }
            }
            QVERIFY2(subtotalLine > blockStart, qPrintable(sum.name));
            // Its rows, between the subtotal before it and its own, with
            // the department in their 所属 cell.
            for (const std::int64_t amount : sum.amounts) {
                // The amounts are all different: each finds its row's line
                // (a long name wraps onto the line below).
                const QRegularExpression alone(
                    QStringLiteral("(^|\\s)%1(\\s|$)").arg(grouped(amount)));
                const auto line = std::find_if(lines.begin(), lines.end(),
                                               [&](const QString& l) { return l.contains(alone); });
                QVERIFY2(line != lines.end(), qPrintable(grouped(amount)));
                const qsizetype at = line - lines.begin();
                QVERIFY2(at > blockStart && at < subtotalLine,
                         qPrintable(grouped(amount) + " " + sum.name));
                QVERIFY(tokens(*line).contains(sum.name));
            }
            blockStart = subtotalLine;
            // The summary's line.
            const auto summary = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                const QStringList words = tokens(l);
                return words.size() == (table ? 14 : 3) && words[0] == sum.name &&
                       number(words[1]) >= 0;
            });
            QVERIFY2(summary != lines.end(), qPrintable(sum.name));
            const QStringList words = tokens(*summary);
            QCOMPARE(number(words[1]), std::int64_t(sum.people));
            if (table)
                QCOMPARE(sumFigures(words), sumFigures(sum.amount, sum.tally));
            else
                QCOMPARE(number(words[2]), sum.amount);
        }

        if (pagePerDepartment) {
            for (const QString& page : pagesOf(text)) {
                QSet<QString> onPage;
                for (const DepartmentSum& sum : sums) {
                    for (const QString& name : sum.names) {
                        if (page.contains(name))
                            onPage << sum.name;
                    }
                }
                QVERIFY2(onPage.size() <= 1, qPrintable(onPage.values().join(',')));
                if (!onPage.isEmpty())
                    QVERIFY(page.contains(
                        QRegularExpression(QStringLiteral("所属\\s+%1").arg(*onPage.begin()))));
            }
        }
    }

    // The slips and the envelopes come in the same order as the grouped list.
    void slipsInDepartmentOrder_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Paper>("paper");
        QTest::newRow("slips") << Layout::Slips << Paper::A4;
        QTest::newRow("envelope") << Layout::Envelope << Paper::Naga4;
    }
    void slipsInDepartmentOrder()
    {
        QFETCH(Layout, layout);
        QFETCH(Paper, paper);
        Report report = test::reportOf(m_departmentLines);
        report.byDepartment = true;
        const QString text = flatText(write(report, layout, {paper, Orientation::Portrait}));
        qsizetype last = -1;
        for (const DepartmentSum& sum : departmentSums(m_departmentLines)) {
            for (const QString& name : sum.names) {
                const qsizetype at = text.indexOf(withoutSpaces(name));
                QVERIFY2(at > last, qPrintable(name));
                last = at;
            }
            // The slip says who the person is in the office too.
            QVERIFY(text.contains(QStringLiteral("所属") + sum.name));
        }
        QVERIFY(text.contains(QStringLiteral("社員番号010001")));
    }

    // The totals never stand alone on a page: for each paper and
    // orientation, lists just shorter and longer than a page end with rows
    // and the totals together, every row printed once. 50 rows on A3 once
    // put all the rows on the first page and only the totals on the second.
    void totalsTakeRowsWithThem_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Paper>("paper");
        QTest::addColumn<Orientation>("orientation");
        for (const Layout layout : {Layout::Table, Layout::Receipt}) {
            for (const Paper paper : {Paper::A4, Paper::B5, Paper::A3}) {
                for (const Orientation orientation :
                     {Orientation::Portrait, Orientation::Landscape}) {
                    QTest::addRow("%s %s %s", layout == Layout::Table ? "table" : "receipt",
                                  paperName(paper).data(),
                                  orientation == Orientation::Portrait ? "portrait" : "landscape")
                        << layout << paper << orientation;
                }
            }
        }
    }
    void totalsTakeRowsWithThem()
    {
        QFETCH(Layout, layout);
        QFETCH(Paper, paper);
        QFETCH(Orientation, orientation);
        auto first = [&](std::size_t count) {
            return std::vector<test::PayrollLine>(m_lines.begin(),
                                                  m_lines.begin() + std::ptrdiff_t(count));
        };
        // How many rows a full page holds.
        const QString probe =
            pagesOf(layoutText(write(test::reportOf(first(150)), layout, {paper, orientation})))
                .value(0);
        std::size_t perPage = 0;
        for (const test::PayrollLine& line : m_lines)
            perPage += probe.contains(line.name) ? 1 : 0;
        QVERIFY(perPage > 5);

        for (const std::size_t count : {perPage - 1, perPage, perPage + 1, std::size_t(50)}) {
            const std::vector<test::PayrollLine> lines = first(count);
            const QString text =
                layoutText(write(test::reportOf(lines), layout, {paper, orientation}));
            const QStringList pages = pagesOf(text);
            const QString& last = pages.last();
            const QString where = QStringLiteral("%1 rows, %2 pages").arg(count).arg(pages.size());
            QVERIFY2(last.contains(QRegularExpression(QStringLiteral("(^|\\s)合計"))),
                     qPrintable(where));
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const test::PayrollLine& l) { return last.contains(l.name); }),
                     qPrintable(where + ": the totals stand alone"));
            // By the amounts, all different: a long name wraps on narrow paper.
            for (const test::PayrollLine& line : lines) {
                const QRegularExpression alone(
                    QStringLiteral("(^|\\s)%1(\\s|$)").arg(grouped(line.amount)));
                QVERIFY2(text.count(alone) == 1, qPrintable(where + " " + line.name));
            }
        }
    }

    // The running total carried from page to page: what each page brings
    // forward is what the page before carried on, its rows' subtotal added,
    // and the last carried plus the last page's rows is the total; every
    // figure, denomination by denomination.
    void carriedTotals()
    {
        Report report = m_report;
        report.carriedTotals = true;
        const QStringList pages = pagesOf(layoutText(write(report, Layout::Table)));
        QVERIFY(pages.size() > 2);
        std::vector<std::int64_t> running(kSlotCount + 2, 0);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QList<QStringList> in = rowsLabelled(pages[p], QStringLiteral("前頁より繰越"));
            const QList<QStringList> out = rowsLabelled(pages[p], QStringLiteral("次頁へ繰越"));
            const QList<QStringList> sub = rowsLabelled(pages[p], QStringLiteral("小計"));
            QCOMPARE(in.size(), p == 0 ? 0 : 1);
            QCOMPARE(out.size(), p + 1 == pages.size() ? 0 : 1);
            QCOMPARE(sub.size(), 1);
            if (p > 0)
                QCOMPARE(sumFigures(in[0]), running);
            const std::vector<std::int64_t> page = sumFigures(sub[0]);
            for (std::size_t k = 0; k < running.size(); ++k)
                running[k] += page[k];
            if (!out.isEmpty())
                QCOMPARE(sumFigures(out[0]), running);
        }
        const QList<QStringList> totals = rowsLabelled(pages.last(), QStringLiteral("合計"));
        QVERIFY(!totals.isEmpty());
        QCOMPARE(sumFigures(totals[0]), running);
        QCOMPARE(running, sumFigures(m_report.totals().totalAmount(), m_report.totals()));
    }

    // One to four stamp boxes with the labels asked for, on every page of
    // both lists.
    void stampBoxes_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("table, one") << Layout::Table << QStringList{QStringLiteral("担当")}
                                    << QStringList{QStringLiteral("承認")};
        QTest::newRow("receipt, four")
            << Layout::Receipt
            << QStringList{QStringLiteral("作成"), QStringLiteral("確認"), QStringLiteral("承認"),
                           QStringLiteral("社長")}
            << QStringList{};
    }
    void stampBoxes()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, absent);
        Report report = m_report;
        report.stamps.clear();
        for (const QString& label : labels)
            report.stamps.push_back(toStdString(label));
        const QStringList pages = pagesOf(layoutText(write(report, layout)));
        QVERIFY(pages.size() > 1);
        for (const QString& page : pages) {
            for (const QString& label : labels)
                QVERIFY2(page.contains(label), qPrintable(label));
            for (const QString& label : absent)
                QVERIFY2(!page.contains(label), qPrintable(label));
        }
    }

    // Nothing to pay is still a page with its totals; the bank order has
    // no bundles, and says so with blanks, not "0束".
    void emptyReportStillHasItsTotals()
    {
        const QString text = layoutText(write(Report(), Layout::Table));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("人数\\s+0名"))));
        const QList<QStringList> totals = rowsLabelled(text, QStringLiteral("合計"));
        QVERIFY(!totals.isEmpty());
        QCOMPARE(totals[0].value(1), QStringLiteral("0"));
        QVERIFY(text.contains(QStringLiteral("1 / 1")));
        QVERIFY(rowsLabelled(text, QStringLiteral("一万円札")).value(0).size() == 3);
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("(^|\\s)0[束本]"))),
                 qPrintable(text));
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
        QCOMPARE(info(path, QStringLiteral("Pages")).toInt(), 9);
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
