// SPDX-License-Identifier: MIT
// Turns the toolkit's accessibility on, as a screen reader coming up does, and records what the
// window tells it: which event, about which object, and that object's texts at that moment.
#pragma once

#include <QAccessible>
#include <QString>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

namespace tamrivo::test {

class AccessibilityRecorder {
public:
    struct Told {
        QAccessible::Event type;
        QObject* object;
        QString name;
        QString description;
    };

    // The offscreen platform has no bridge to a screen reader; switching its accessibility on
    // makes the widgets send their events, which the handler takes instead of a bridge.
    AccessibilityRecorder()
    {
        current_ = this;
        QAccessible::installUpdateHandler(&Record);
        Platform()->setActive(true);
    }
    ~AccessibilityRecorder()
    {
        Platform()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        current_ = nullptr;
    }
    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    std::vector<Told> Of(QAccessible::Event type) const
    {
        std::vector<Told> found;
        for (const Told& told : events) {
            if (told.type == type) found.push_back(told);
        }
        return found;
    }

    // What the board said to a listener: description changes, or where Qt has them (6.8 on),
    // announcements, whose object then describes itself with the same words.
    std::vector<Told> Messages() const
    {
        std::vector<Told> found;
        for (const Told& told : events) {
            if (told.type == QAccessible::DescriptionChanged || told.type == AnnouncementEvent) found.push_back(told);
        }
        return found;
    }
    static constexpr auto AnnouncementEvent = static_cast<QAccessible::Event>(0x80D0);

    std::vector<Told> events;

private:
    static QPlatformAccessibility* Platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }

    static void Record(QAccessibleEvent* event)
    {
        QAccessibleInterface* about = event->accessibleInterface();
        if (current_ == nullptr || about == nullptr) return;
        current_->events.push_back(
            {event->type(), about->object(), about->text(QAccessible::Name), about->text(QAccessible::Description)});
    }

    static inline AccessibilityRecorder* current_ = nullptr;
};

}  // namespace tamrivo::test
