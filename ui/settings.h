#pragma once

// Everything the program keeps between runs, in one table: the file each
// value is kept in, its key, and what it is when nothing was kept yet.

#include <QSettings>
#include <QVariant>

namespace tallivo {

// The sheet keeps its values in a file of its own; the rest of the program
// keeps them under the program's name (it names no organisation).
enum class SettingsFile { Sheet, Program };

struct Setting {
    SettingsFile file;
    const char* key;
    QVariant fallback;
};

namespace settings {

// The payroll sheet.
inline const Setting kSheetFolder{SettingsFile::Sheet, "folder", QString()}; // last opened from
inline const Setting kSheetRecentFiles{SettingsFile::Sheet, "recentFiles", QStringList()};
// The columns last chosen: the amount's first, then the names'.
inline const Setting kSheetColumns{SettingsFile::Sheet, "columns", QStringList()};
// A new sheet's 2,000 yen switch: as the user last set it.
inline const Setting kSheetNisen{SettingsFile::Sheet, "includeNisen", true};
// How much of a payment by transfer stays in cash (batch::CashPartRule's
// text form), as the user last set it.
inline const Setting kSheetCashPart{SettingsFile::Sheet, "cashPart", QStringLiteral("none")};
// The fee profile chosen; empty: the example.
inline const Setting kSheetFeeProfile{SettingsFile::Sheet, "feeProfile", QString()};

// The count window's default float.
inline const Setting kFloatMode{SettingsFile::Program, "count/floatMode",
                                QStringLiteral("counts")}; // or "amount"
inline const Setting kFloatTargets{SettingsFile::Program, "count/floatTargets", QString()};
inline const Setting kFloatAmount{SettingsFile::Program, "count/floatAmount", QString()};
// The register counted last, and every register counted, for the next count.
inline const Setting kCountRegister{SettingsFile::Program, "count/register", QString()};
inline const Setting kCountRegisters{SettingsFile::Program, "count/registers", QStringList()};
// The fee profile the change (両替) is priced with; empty: the example.
inline const Setting kCountFeeProfile{SettingsFile::Program, "count/feeProfile", QString()};

// Each window's place and size are kept in the program's file under
// "windows/NAME/geometry" and "windows/NAME/maximized" (ui/window_place.h).

} // namespace settings

QSettings settingsFile(SettingsFile file);

// The value kept, or the setting's fallback; the first two open its file.
QVariant readSetting(const Setting& setting);
void writeSetting(const Setting& setting, const QVariant& value);
QVariant readSetting(const QSettings& file, const Setting& setting);
void writeSetting(QSettings& file, const Setting& setting, const QVariant& value);

} // namespace tallivo
