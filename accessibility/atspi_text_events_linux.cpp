// SPDX-License-Identifier: MIT
#include "accessibility/atspi_text_events.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace tamrivo {

namespace {

// Where Qt's bridge keeps its objects and its connection: the AT-SPI paths of every Qt
// program, and the connection name Qt gives the accessibility bus.
const QString ObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString BridgeConnection = QStringLiteral("a11y");

}  // namespace

void SendChangeWithText(QAccessibleInterface& changed, QAccessible::Event type)
{
    const bool name = type == QAccessible::NameChanged;
    if (!name && type != QAccessible::DescriptionChanged) return;
    const QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected()) return;

    QDBusMessage signal = QDBusMessage::createSignal(ObjectPathPrefix + QString::number(QAccessible::uniqueId(&changed)),
                                                     QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("PropertyChange"));
    // The sender's application, as a (bus name, path) pair, closes every event of Qt's bridge.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(ObjectPathPrefix + QStringLiteral("root"));
    application.endStructure();
    const QString text = changed.text(name ? QAccessible::Name : QAccessible::Description);
    signal << QStringLiteral("%1").arg(name ? "accessible-name" : "accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(text)) << QVariant::fromValue(application);
    bus.send(signal);
}

}  // namespace tamrivo
