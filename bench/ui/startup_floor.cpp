// The least a Qt Widgets program does to put a window of the main window's
// size on the screen: start-up is measured against this. With --text it also
// draws one line in a Japanese Gothic face, the least a window with Japanese
// text does (fontconfig's set-up and one face loaded); with --faces a second
// line in the proportional face too, as every window of the program draws.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget {
public:
    EmptyWindow(bool stay, bool text, bool faces) : m_stay(stay), m_text(text), m_faces(faces) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 128));
        if (m_text) {
            QFont font(QStringLiteral("IPAGothic"));
            font.setPointSizeF(14.25);
            painter.setFont(font);
            painter.setPen(Qt::yellow);
            painter.drawText(20, 40, QStringLiteral("一万円 12,345 円"));
        }
        if (m_faces) {
            QFont font(QStringLiteral("IPAPGothic"));
            font.setPointSizeF(9);
            painter.setFont(font);
            painter.drawText(20, 70, QStringLiteral("金額を入力してください"));
        }
        if (!m_painted && !m_stay) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_stay = false;
    bool m_text = false;
    bool m_faces = false;
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool faces = args.contains(QStringLiteral("--faces"));
    EmptyWindow window(args.contains(QStringLiteral("--stay")),
                       faces || args.contains(QStringLiteral("--text")), faces);
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(929, 485 + 21); // the client area and a menu bar
    window.show();
    return app.exec();
}
