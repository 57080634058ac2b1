#pragma once

#include <QString>

namespace tallivo {

// Shows the text the window program answers --help, --version or a wrong
// command line with: on standard output (standard error for an error).
// Windows starts a window program without a console; there the text goes to
// the console it was started from, and to a message box when there is none.
void showCommandText(const QString& text, bool error);

} // namespace tallivo
