#pragma once

// The base of the window tests: a fresh main window for every test function,
// and the look-ups the tests share.

#include "tests/support/window_fixture.h"

#include <QObject>

#include <memory>

namespace tallivo::test {

class WindowTest : public QObject {
    Q_OBJECT

protected:
    MainWindow* window() const { return &m_fixture->window; }
    CountingDesktop& desktop() const { return m_fixture->desktop; }
    QLineEdit* entry(int number) const { return m_fixture->entry(number); }
    QLabel* label(const char* name) const { return m_fixture->label(name); }
    QPushButton* button(const char* name) const { return m_fixture->button(name); }
    QCheckBox* nisen() const { return m_fixture->nisen(); }
    QStringList results() const { return m_fixture->results(); }
    bool resultsEmpty() const { return m_fixture->resultsEmpty(); }
    QStringList entryTexts() const { return m_fixture->entryTexts(); }
    void typeInto(int number, const QString& keys) const { m_fixture->typeInto(number, keys); }

    // Test classes with an init() or cleanup() of their own call these first.
    void openWindow()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(m_fixture->show());
    }
    void closeWindow() { m_fixture.reset(); }

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

private:
    std::unique_ptr<WindowFixture> m_fixture;
};

} // namespace tallivo::test
