#pragma once

// A copy of an unsaved sheet kept in the user's data folder a few seconds
// after the last change, so that a sheet whose program is killed can be
// restored at the next start. Each copy is locked by the program that keeps
// it; a copy nobody holds belonged to a program that ended without closing
// its sheet.

#include "batch/payroll_list.h"
#include "sheet/sheet_prompts.h"
#include "ui/whole_file.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class QLockFile;

namespace tallivo {

namespace autosave {

QString folder(); // in the data folder (ui/data_folder.h)
std::vector<RecoveredSheet> orphans();
void remove(const QString& id);

} // namespace autosave

class Autosave : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultIdle{3000};

    explicit Autosave(const batch::PayrollList& list, std::chrono::milliseconds idle = kDefaultIdle,
                      QObject* parent = nullptr);
    // Leaves the copy if the sheet still had changes nobody saved.
    ~Autosave() override;

    // Goes on with a copy left from before: its changes are not saved yet.
    bool adopt(const RecoveredSheet& sheet);
    void setOriginalPath(const QString& path) { m_originalPath = path; }

    // The sheet changed: the copy is written once it has been idle a while.
    void changed();
    // The sheet is saved, or its changes were given up: the copy goes.
    void discard();
    void writeNow();

    bool pending() const { return m_timer.isActive(); }
    QString dataPath() const;

signals:
    void written();

private:
    bool lock();

    const batch::PayrollList& m_list;
    QTimer m_timer;
    QString m_id;
    QString m_originalPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_dirty = false;
    // The source file whose copy is beside the rows (no need to copy it again).
    std::weak_ptr<const batch::SourceFile> m_copiedSource;
};

} // namespace tallivo
