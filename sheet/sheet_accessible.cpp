/*
 * Gives screen readers special interfaces for the sheet's table box and for overlay views hidden
 * from them. Qt calls the installed factory with a class name and an object; heard() decides both
 * which children the box lists and which overlays get the empty interface.
 */
#include "sheet/sheet_accessible.h"

#include "sheet/sheet_view.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tallivo {
namespace {

bool heard(const QObject* object)
{
    // A widget that is not an overlay gives null here and counts as heard.
    const auto* overlay = qobject_cast<const OverlayView*>(object);
    return !(overlay && overlay->hiddenFromReaders());
}

// The body and the total row; not the views that only repeat their cells.
class TableBoxAccessible final : public QAccessibleWidget {
public:
    explicit TableBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::Client) {}

    int childCount() const override { return int(heardChildren().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = heardChildren();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // An overlay left out of the list, or an object that is no widget, gives -1.
        return int(heardChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // The count, the lookup and the index all use this list, so their numbering agrees. It is
    // built anew on each call and follows children that come and go.
    QList<QWidget*> heardChildren() const
    {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && heard(child))
                children << child;
        }
        return children;
    }
};

// A view that repeats cells heard elsewhere: no cells, no name. Its events
// still name it, so it has an interface, but none that a reader can walk into.
class RepeatingViewAccessible final : public QAccessibleWidget {
public:
    explicit RepeatingViewAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Client)
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* sheetInterface(const QString& className, QObject* object)
{
    // The class name has been matched before the cast, so the object is known to be a widget.
    if (className == QLatin1String(SheetTable::staticMetaObject.className()))
        return new TableBoxAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String(OverlayView::staticMetaObject.className()) && !heard(object))
        return new RepeatingViewAccessible(static_cast<QWidget*>(object));
    // Null leaves the object to Qt's other factories and base classes; an overlay that is heard
    // ends here too.
    return nullptr;
}

} // namespace

void installSheetAccessibility()
{
    // A static local is initialised once, so further calls do not install the factory again.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(sheetInterface), true);
}

} // namespace tallivo
