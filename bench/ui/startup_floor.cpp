// The least a Qt Widgets program does to put a window of the main window's
// size on the screen: start-up is measured against this.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 128));
        if (!m_painted && !QCoreApplication::arguments().contains(QStringLiteral("--stay"))) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    EmptyWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(929, 485 + 21); // the client area and a menu bar
    window.show();
    return app.exec();
}
