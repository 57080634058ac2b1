#pragma once

// The user's data folder: what the program keeps between runs, the sheet's
// autosaves and the count history, both pay data. ~/.local/share/Tallivo on
// Linux (under XDG_DATA_HOME when it is set), %LOCALAPPDATA%\Tallivo on
// Windows, whose local profile only the user can read (and which, unlike the
// roaming one, a domain does not copy to its servers).
//
// Only the user may enter the folder (0700) and its files are the user's
// alone (0600), whatever the umask.

#include "core/result.h"

#include <QString>

namespace tallivo {

QString dataFolder();

// The data folder, or the folder `sub` in it, made private before it is used:
// made 0700 with what is missing, or closed to others when an earlier
// version left it open (the data folder and `sub` both).
Result<QString> privateDataFolder(const QString& sub = {});

} // namespace tallivo
