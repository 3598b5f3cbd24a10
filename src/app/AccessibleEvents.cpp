/*
 * Routes accessibility events through one process-wide update handler. Events that
 * TSpinEdit::EchoesNewValue picks out are dropped, name and description changes go out as D-Bus
 * signals built here, and whatever cannot go that way is handed to the toolkit. The installed
 * handler is the only state, taken out and put back around each hand-over.
 */
#include "AccessibleEvents.h"

#include "SpinEdit.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

// The name the toolkit's bridge gives its connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");

void SendRight(QAccessibleEvent* event);

void ToToolkit(QAccessibleEvent* event) {
    // With SendRight still installed, updateAccessibility would call it again and the two would
    // recurse without end.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(SendRight);
}

void SendRight(QAccessibleEvent* event) {
    if (TSpinEdit::EchoesNewValue(*event))
        return;
    if (QAccessible::isActive()) {
        // This only looks up a connection by name; if none is open under it, the toolkit gets the
        // event.
        if (const QDBusConnection bus(kBridgeConnection); bus.isConnected()) {
            if (const std::optional<QDBusMessage> signal = PropertyChangeSignal(*event)) {
                bus.send(*signal);
                return;
            }
        }
    }
    ToToolkit(event);
}

} // namespace

void SendAccessibleTextChanges() {
    QAccessible::installUpdateHandler(SendRight);
}

std::optional<QDBusMessage> PropertyChangeSignal(QAccessibleEvent& event) {
    const bool name = event.type() == QAccessible::NameChanged;
    if (!name && event.type() != QAccessible::DescriptionChanged)
        return std::nullopt;
    QAccessibleInterface* object = event.accessibleInterface();
    if (!object || !object->isValid())
        return std::nullopt;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(object)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    // The QDBusVariant wrapper makes the text travel as a variant, giving the signature siiva{sv}.
    signal << (name ? QStringLiteral("accessible-name") : QStringLiteral("accessible-description")) << 0 << 0
           << QVariant::fromValue(
                  QDBusVariant(object->text(name ? QAccessible::Name : QAccessible::Description)))
           << QVariantMap();
    return signal;
}
