// SPDX-License-Identifier: MIT
#include "accessibility/atspi_text_events.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace tamrivo {

namespace {

// Why Qt's private connection: Qt 6.4's bridge tells a name change without the new text, and a
// change that Orca takes for the cell's own must come from the bus name Qt's objects live on.
// It can go once the oldest Qt the game supports sends the text (6.8 does, Debian 12's 6.4 not);
// until then a mended Qt turns it off by itself (the probe below), and ScreenReaderTest, which
// hears each change once with its text, fails if both or neither send it.
// Where Qt's bridge keeps its objects and its connection: the AT-SPI paths of every Qt
// program, and the connection name Qt gives the accessibility bus.
const QString ObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString BridgeConnection = QStringLiteral("a11y");
const QString EventInterface = QStringLiteral("org.a11y.atspi.Event.Object");
const QString PropertyChange = QStringLiteral("PropertyChange");

enum class QtSends { NotKnown, Text, Reference };

struct Change {
    QString path;
    QString property;
    QString text;
};

QDBusMessage ChangeSignal(const QDBusConnection& bus, const Change& change)
{
    QDBusMessage signal = QDBusMessage::createSignal(change.path, EventInterface, PropertyChange);
    // The sender's application, as a (bus name, path) pair, closes every event of Qt's bridge.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(ObjectPathPrefix + QStringLiteral("root"));
    application.endStructure();
    signal << change.property << 0 << 0 << QVariant::fromValue(QDBusVariant(change.text)) << QVariant::fromValue(application);
    return signal;
}

// Listens for this program's own property changes as the bus hands them back, until the first
// one of Qt's shows what Qt sends; the changes told meanwhile then go out, or are dropped.
class QtEventProbe final : public QObject {
    Q_OBJECT

public:
    QtSends sends = QtSends::NotKnown;

    // The bus hands back only what is sent after the match is in place: listening starts before
    // Qt sends its first change.
    bool Listen(QDBusConnection bus)
    {
        if (!listening_) {
            listening_ = bus.connect(bus.baseService(), QString(), EventInterface, PropertyChange, this,
                                     SLOT(Heard(QDBusMessage)));
            connection_ = bus.name();
        }
        return listening_;
    }

    void Hold(QDBusConnection bus, Change change)
    {
        if (!Listen(bus)) return;
        held_.push_back(std::move(change));
        // Qt sends nothing while no screen reader has asked for these events; nobody then
        // needs the held ones either. Two seconds is far longer than Qt takes to send its own.
        QTimer::singleShot(2000, this, [this, count = held_.size()] {
            if (sends == QtSends::NotKnown && held_.size() == count) held_.clear();
        });
    }

public slots:
    void Heard(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (sends != QtSends::NotKnown || arguments.size() < 4) return;
        const QString property = arguments[0].toString();
        if (property != QLatin1String("accessible-name") && property != QLatin1String("accessible-description")) return;
        const QVariant value = arguments[3].value<QDBusVariant>().variant();
        sends = value.typeId() == QMetaType::QString ? QtSends::Text : QtSends::Reference;
        const QDBusConnection bus(connection_);
        if (sends == QtSends::Reference) {
            for (const Change& change : held_) bus.send(ChangeSignal(bus, change));
        }
        held_.clear();
        QDBusConnection(connection_).disconnect(bus.baseService(), QString(), EventInterface, PropertyChange, this,
                                                SLOT(Heard(QDBusMessage)));
    }

private:
    bool listening_ = false;
    QString connection_;
    std::vector<Change> held_;
};

QtEventProbe& Probe()
{
    static QPointer<QtEventProbe> probe;
    if (probe.isNull()) probe = new QtEventProbe;
    return *probe;
}

}  // namespace

bool QtTextEventsLackText()
{
    return Probe().sends == QtSends::Reference;
}

void ListenForQtTextEvents()
{
    const QDBusConnection bus(BridgeConnection);
    if (Probe().sends == QtSends::NotKnown && bus.isConnected()) Probe().Listen(bus);
}

void SendChangeWithText(QAccessibleInterface& changed, QAccessible::Event type)
{
    const bool name = type == QAccessible::NameChanged;
    if (!name && type != QAccessible::DescriptionChanged) return;
    const QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected()) return;
    QtEventProbe& probe = Probe();
    Change change{ObjectPathPrefix + QString::number(QAccessible::uniqueId(&changed)),
                  name ? QStringLiteral("accessible-name") : QStringLiteral("accessible-description"),
                  changed.text(name ? QAccessible::Name : QAccessible::Description)};
    if (probe.sends == QtSends::Reference) {
        bus.send(ChangeSignal(bus, change));
    } else {
        probe.Hold(bus, std::move(change));
    }
}

}  // namespace tamrivo

#include "atspi_text_events_linux.moc"
