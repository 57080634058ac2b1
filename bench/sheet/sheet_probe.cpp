// Opens a payroll file in the sheet, paints it and quits: the program's
// memory with the list loaded, for /usr/bin/time. Without a file, the empty
// sheet: the floor.
// Usage: tallivo_sheet_probe [FILE]

#include "sheet/sheet_prompts.h"
#include "sheet/sheet_window.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tallivo::installFontSubstitutions();
    QApplication::setFont(tallivo::japaneseFont(tallivo::FontFace::PGothic, 9));
    tallivo::SystemPrompts prompts;
    tallivo::SheetWindow window(prompts);
    window.show();
    if (argc > 1 && !window.openFile(QString::fromLocal8Bit(argv[1])))
        return 1;
    window.repaint();
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    const int status = app.exec();
    return status == 0 && (argc < 2 || window.list().size() > 0) ? 0 : 1;
}
