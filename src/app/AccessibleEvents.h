#pragma once

#include <QDBusMessage>

#include <optional>

class QAccessibleEvent;

// Screen readers on Linux speak a new name or description of the focused object only when the change
// event carries the new text. The toolkit's AT-SPI bridge (Qt 6.4) sends the object in its place, and
// the reader drops the event. From this call on, every name and description change of the program goes
// to the accessibility bus with its text, on the bridge's own connection and object path; every other
// event, and every event while no screen reader listens, goes to the toolkit as before.
void SendAccessibleTextChanges();

// The AT-SPI signal for a name or description change: the object's path, the property, and the new
// text. Nothing for another event or an object that is gone.
std::optional<QDBusMessage> PropertyChangeSignal(QAccessibleEvent& event);
