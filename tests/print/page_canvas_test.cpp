// The canvas on a PDF draws text as runs of glyphs it has looked up itself:
// those must be the glyphs and places the toolkit gives the same strings,
// and the page must be painted in the order it was drawn.

#include "print/glyph_face.h"
#include "print/page_canvas.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/host_tool.h"

#include <QBuffer>
#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

using namespace tallivo;
using namespace tallivo::print;

namespace {

constexpr qreal kMmPerPoint = 25.4 / 72;

// One A4 page drawn on the canvas, as a PDF file.
bool writePage(const QString& path, const std::function<void(PageCanvas&, QPainter&)>& draw)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    {
        PageCanvas canvas(painter);
        draw(canvas, painter);
        canvas.endPage();
    }
    return painter.end();
}

struct Word {
    QString text;
    QRectF box; // points
};

// The words of the first page as poppler places them.
QList<Word> words(const QString& pdf)
{
    const QString html =
        test::hostTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                        QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<Word> found;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        found.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

// The first page in grey at `dpi`, a byte a pixel.
struct Grey {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    int darkest(const QRectF& mm, qreal dpi) const
    {
        const qreal perMm = dpi / 25.4;
        int darkest = 255;
        for (int y = int(mm.top() * perMm); y < int(mm.bottom() * perMm) && y < height; ++y) {
            for (int x = int(mm.left() * perMm); x < int(mm.right() * perMm) && x < width; ++x)
                darkest = std::min(darkest, int(quint8(pixels[y * width + x])));
        }
        return darkest;
    }
};

Grey render(const QString& pdf, const QString& stem, qreal dpi)
{
    test::hostTool(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                    QStringLiteral("-singlefile"), pdf, stem});
    QFile file(stem + QStringLiteral(".pgm"));
    Grey grey;
    if (!file.open(QIODevice::ReadOnly))
        return grey;
    const QByteArray data = file.readAll();
    // P5, the width, the height, the largest value, each after white space.
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < 4 && at < data.size()) {
        while (at < data.size() && std::isspace(uchar(data[at])))
            ++at;
        const qsizetype from = at;
        while (at < data.size() && !std::isspace(uchar(data[at])))
            ++at;
        fields << data.mid(from, at - from);
    }
    if (fields.size() < 4 || fields[0] != "P5")
        return grey;
    grey.width = fields[1].toInt();
    grey.height = fields[2].toInt();
    grey.pixels = data.mid(at + 1);
    if (grey.pixels.size() < qsizetype(grey.width) * grey.height)
        grey = Grey{};
    return grey;
}

} // namespace

class PageCanvasTest : public QObject {
    Q_OBJECT

private slots:
    // What the canvas takes one glyph per character is what the toolkit lays
    // out for it: the same glyphs at the same advances; what it does not
    // take is left to the toolkit.
    void facesLayOutTextAsTheToolkit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("figures") << QStringLiteral("14,699,938") << true;
        QTest::newRow("caption") << QStringLiteral("前頁より繰越") << true;
        QTest::newRow("name with a figure") << QStringLiteral("高田 浩二9999") << true;
        QTest::newRow("katakana and marks of the page")
            << QStringLiteral("ヴァン・デル　（株）－１２３") << true;
        QTest::newRow("latin") << QStringLiteral("No. 1 / 257 Tallivo") << true;
        QTest::newRow("combining voiced mark") << QStringLiteral("か\u3099") << false;
        QTest::newRow("kanji beyond the basic plane") << QStringLiteral("𠮷野") << false;
        QTest::newRow("right to left") << QStringLiteral("שלום") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    }
    void facesLayOutTextAsTheToolkit()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        for (const QFont& font :
             {japaneseFont(FontFace::Gothic, 8), japaneseFont(FontFace::PGothic, 7.5), [] {
                  QFont bold = japaneseFont(FontFace::PGothic, 16);
                  bold.setBold(true);
                  return bold;
              }()}) {
            GlyphFace face(font, &writer);
            std::vector<quint32> glyphs;
            std::vector<Fixed> advances;
            QCOMPARE(face.plainGlyphs(text, glyphs, advances), plain);
            if (!plain)
                continue;
            QTextLayout layout(text, font, &writer);
            layout.beginLayout();
            layout.createLine().setLineWidth(1e6);
            layout.endLayout();
            std::vector<std::pair<qreal, quint32>> laid;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                    laid.emplace_back(run.positions()[i].x(), run.glyphIndexes()[i]);
            }
            std::sort(laid.begin(), laid.end());
            QCOMPARE(laid.size(), glyphs.size());
            Fixed x = 0;
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                QCOMPARE(laid[i].second, glyphs[i]);
                QCOMPARE(laid[i].first, fromFixed(x));
                x += advances[i];
            }
            QCOMPARE(fromFixed(x), QFontMetricsF(font, &writer).horizontalAdvance(text));
        }
    }

    // Strings gathered into runs land where the toolkit puts them drawn one
    // by one, and read back as the same words in the order drawn.
    void runsLandWhereStringsDo()
    {
        QTemporaryDir dir;
        const QString runs = dir.filePath(QStringLiteral("runs.pdf"));
        const QString strings = dir.filePath(QStringLiteral("strings.pdf"));
        struct Cell {
            QRectF box;
            QString text;
            Face face;
            bool bold;
        };
        std::vector<Cell> cells;
        for (int row = 0; row < 30; ++row) {
            const qreal top = 20 + row * 6.3;
            cells.push_back({QRectF(10.3, top, 30, 6), QStringLiteral("高田 浩二%1").arg(row),
                             Face::PGothic, false});
            for (int column = 0; column < 8; ++column) {
                cells.push_back({QRectF(45 + column * 17.7, top, 16, 6),
                                 QString::number(row * 7919 % (column * 1000 + 13)), Face::Gothic,
                                 row % 10 == 9});
            }
        }
        QVERIFY(writePage(runs, [&](PageCanvas& canvas, QPainter&) {
            for (const Cell& cell : cells) {
                canvas.text(cell.box, cell.text, canvas.font({cell.face, 8, cell.bold}),
                            Qt::AlignLeft);
                canvas.line(cell.box.bottomLeft(), cell.box.bottomRight(), 0.1);
            }
        }));
        // The toolkit's own strings, at the baseline the canvas centres a
        // line of text on.
        QVERIFY(writePage(strings, [&](PageCanvas& canvas, QPainter& painter) {
            const qreal dotsPerMm = painter.device()->logicalDpiX() / 25.4;
            for (const Cell& cell : cells) {
                const QFont font = canvas.font({cell.face, 8, cell.bold});
                const QFontMetricsF metrics(font, painter.device());
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(QPointF(cell.box.left() * dotsPerMm,
                                         cell.box.center().y() * dotsPerMm +
                                             (metrics.ascent() - metrics.descent()) / 2),
                                 cell.text);
            }
        }));
        const QList<Word> gathered = words(runs);
        const QList<Word> drawn = words(strings);
        QCOMPARE(gathered.size(), drawn.size());
        QVERIFY(gathered.size() >= qsizetype(cells.size()));
        for (qsizetype i = 0; i < gathered.size(); ++i) {
            QCOMPARE(gathered[i].text, drawn[i].text);
            // A 64th of a dot is a thousandth of a point: nothing moves by one.
            const QRectF a = gathered[i].box;
            const QRectF b = drawn[i].box;
            QVERIFY2(std::abs(a.left() - b.left()) < 1e-4 && std::abs(a.top() - b.top()) < 1e-4 &&
                         std::abs(a.right() - b.right()) < 1e-4,
                     qPrintable(gathered[i].text));
        }
        QCOMPARE(test::hostTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-raw"), runs, QStringLiteral("-")}),
                 test::hostTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-raw"), strings, QStringLiteral("-")}));
        // The words are where they were asked for: the first name's box
        // starts at its cell.
        QVERIFY(std::abs(gathered.front().box.left() * kMmPerPoint - 10.3) < 0.01);
    }

    // Text waiting to go out as a run is painted before anything that may
    // paint over it, and after what it is drawn over: a fill hides the
    // figures under it, figures drawn on a fill show, a grey rule drawn
    // across figures stays over them, and figures drawn across a grey rule
    // stay over it.
    void paintOverKeepsItsOrder()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
        const QRectF hidden(20, 20, 60, 10);
        const QRectF shown(20, 40, 60, 10);
        const QRectF crossed(20, 60, 60, 10);
        const QRectF ruledFirst(20, 80, 60, 10);
        auto ruleAcross = [](PageCanvas& canvas, const QRectF& box) {
            canvas.line(QPointF(box.left(), box.center().y()),
                        QPointF(box.right(), box.center().y()), 4, Qt::SolidLine,
                        QColor(180, 180, 180));
        };
        QVERIFY(writePage(pdf, [&](PageCanvas& canvas, QPainter&) {
            const QFont font = canvas.font({Face::Gothic, 20, true});
            canvas.text(hidden, QStringLiteral("888888"), font, Qt::AlignLeft);
            canvas.fill(hidden, Qt::white);
            canvas.fill(shown, QColor(230, 230, 230));
            canvas.text(shown, QStringLiteral("888888"), font, Qt::AlignLeft);
            canvas.text(crossed, QStringLiteral("888888"), font, Qt::AlignLeft);
            ruleAcross(canvas, crossed);
            ruleAcross(canvas, ruledFirst);
            canvas.text(ruledFirst, QStringLiteral("888888"), font, Qt::AlignLeft);
        }));
        const qreal dpi = 100;
        const Grey page = render(pdf, dir.filePath(QStringLiteral("order")), dpi);
        QVERIFY(page.width > 0);
        auto underRule = [](const QRectF& box) {
            return QRectF(box.left(), box.center().y() - 1.5, box.width(), 3);
        };
        // Near white, not white: where a face's glyphs reach past their box
        // (seen under Windows) the smoothing of their edge shows at the
        // fill's own edge.
        QVERIFY2(page.darkest(hidden, dpi) >= 240, "the fill did not hide the figures under it");
        QVERIFY(page.darkest(shown, dpi) < 60);
        QVERIFY2(page.darkest(underRule(crossed), dpi) >= 170,
                 "figures drawn before the rule came out over it");
        QVERIFY2(page.darkest(underRule(ruledFirst), dpi) < 60,
                 "figures drawn after the rule came out under it");
    }
};

TALLIVO_GUI_TEST_MAIN(PageCanvasTest)
#include "page_canvas_test.moc"
