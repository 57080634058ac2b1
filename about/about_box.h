#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QFrame;
class QLabel;
class QPushButton;

namespace tallivo {

class MainWindow;
class UrlOpener;

// The address the link shows and opens, set when the program is built.
QUrl homePageAddress();

// The version box: version, credits and a link to the home page.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(UrlOpener& opener, const QUrl& homePage);

    QColor linkColor() const;

signals:
    void homePageFailed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setLinkColor(QColor color);
    void openHomePage();

    UrlOpener& m_opener;
    QUrl m_homePage;
    QFrame* m_panel = nullptr;
    QFrame* m_linkFrame = nullptr;
    QLabel* m_link = nullptr;
    QPushButton* m_ok = nullptr;
};

// Opens the version box from the main window's menu: the main window is
// disabled while it is open and gets the focus back where it was when it
// closes. The box is built each time it is opened and unloaded on closing.
class AboutBox : public QObject {
    Q_OBJECT

public:
    AboutBox(MainWindow& mainWindow, UrlOpener& opener, QUrl homePage = homePageAddress());
    ~AboutBox() override;

    AboutDialog* form() const { return m_form; }

signals:
    void unloaded();

private:
    void open();
    void unload();

    MainWindow& m_mainWindow;
    UrlOpener& m_opener;
    QUrl m_homePage;
    QPointer<AboutDialog> m_form;
    QPointer<QWidget> m_focusBefore;
};

} // namespace tallivo
