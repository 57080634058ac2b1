/*
 * Finds and reads the fee profile and words the fee estimate from it. loadFeeSource() reports a
 * failure inside the FeeSource, as an error with no profile, and estimate() then shows that error
 * in place of a fee. The text comes from the given file, the installed example or the built-in
 * one, and goes through the same reader in each case.
 */
#include "sheet/fee_source.h"

#include "batch/file_io.h"
#include "core/bank_order.h"
#include "sheet/sheet_model.h"
#include "ui/toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tallivo {

QString installedFeeProfilePath()
{
    // Beside the program as installed (bin/../share), then where the build
    // was set to install it.
    const QString relative =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../share/tallivo/fee-profile-example.txt"));
    // The first path that is a file wins. An empty result makes loadFeeSource() use the built-in
    // text.
    for (const QString& path : {relative, QStringLiteral(TALLIVO_INSTALLED_FEE_PROFILE)}) {
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return {};
}

FeeSource loadFeeSource(const QString& path)
{
    FeeSource source;
    source.path = path.isEmpty() ? installedFeeProfilePath() : path;
    // Goes by the path asked for, so the built-in text counts as the example too.
    source.example = path.isEmpty();
    std::string text;
    if (source.path.isEmpty()) {
        text = kBuiltInFeeProfile;
    } else {
        Result<std::string> bytes =
            batch::readSmallFile(toStdString(source.path), batch::kOptionFileLimit);
        // A chosen file that cannot be read does not fall back to the example, so no fee is worked
        // out from a profile the user did not pick.
        if (!bytes) {
            source.error =
                QStringLiteral("「%1」を読めません：%2")
                    .arg(QFileInfo(source.path).fileName(), toQString(bytes.error().reason));
            return source;
        }
        text = std::move(*bytes);
    }
    const FeeProfileReading reading = readFeeProfile(text);
    if (!reading.ok()) {
        source.error =
            QStringLiteral("「%1」を手数料表として読めません：%2")
                .arg(QFileInfo(source.path).fileName(), toQString(reading.error->message()));
        return source;
    }
    source.profile = reading.profile;
    return source;
}

QString FeeSource::estimate(const BankOrder& order) const
{
    if (!profile)
        return QStringLiteral("手数料の見積り: なし（%1）").arg(error);
    // A profile that gives no name of its own goes by its file name.
    const QString name =
        profile->name().empty() ? QFileInfo(path).fileName() : toQString(profile->name());
    const std::optional<std::int64_t> fee = profile->feeFor(order);
    // No fee means that no step of the profile covers this number of pieces. A fee of zero is a
    // value and is shown as 0 円.
    if (!fee)
        return QStringLiteral("手数料の見積り: %1 枚の段がありません（%2）")
            .arg(groupedFigure(order.totalPieces()), name);
    return QStringLiteral("手数料の見積り: %1 円（%2 枚、%3）")
        .arg(groupedFigure(*fee), groupedFigure(order.totalPieces()), name);
}

QString FeeSource::description() const
{
    if (path.isEmpty())
        return QStringLiteral("組み込みの見本の手数料表");
    return QDir::toNativeSeparators(path) + (example ? QStringLiteral("（見本）") : QString());
}

} // namespace tallivo
