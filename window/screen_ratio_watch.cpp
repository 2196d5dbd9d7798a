// SPDX-License-Identifier: MIT
#include "window/screen_ratio_watch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QVersionNumber>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace tamrivo {

namespace {

// Qt 6.6 and later change a window's ratio with its screen's and send DevicePixelRatioChange.
bool QtLeavesTheOldRatio()
{
    return QLibraryInfo::version() < QVersionNumber(6, 6) && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

const QString WatchName = QStringLiteral("tamrivoScreenRatioWatch");

// Watches the screen the window is on, and the next one when it moves.
class ScreenRatioWatch final : public QObject {
public:
    ScreenRatioWatch(QWidget& window, QWindow& handle) : QObject(&handle), window_(&window), handle_(handle)
    {
        setObjectName(WatchName);
        connect(&handle_, &QWindow::screenChanged, this, &ScreenRatioWatch::Watch);
        handle_.installEventFilter(this);
        Watch(handle_.screen());
    }

protected:
    // The compositor resizes or repaints the window after a new scale, when the screen's new
    // ratio is known for certain; the screen's own signal may come before it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Expose) FollowSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    // A screen's scale reaches Qt as a new geometry (the same pixels make a smaller logical
    // screen) or a new resolution; either one comes with a new ratio.
    void Watch(QScreen* screen)
    {
        for (const QMetaObject::Connection& connection : screenConnections_) disconnect(connection);
        screenConnections_.clear();
        if (screen == nullptr) return;
        screenConnections_.push_back(connect(screen, &QScreen::geometryChanged, this, &ScreenRatioWatch::FollowSoon));
        screenConnections_.push_back(connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ScreenRatioWatch::FollowSoon));
        screenConnections_.push_back(connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenRatioWatch::FollowSoon));
    }

    // Never while the window handles an event of its own: its platform window may go.
    void FollowSoon()
    {
        if (followPending_) return;
        followPending_ = true;
        QMetaObject::invokeMethod(this, &ScreenRatioWatch::Follow, Qt::QueuedConnection);
    }

    // The new platform window asks the screen for its scale as it is made; hiding the window
    // keeps every widget, and showing it again brings back its size and state. Once per ratio
    // of the screen: a platform window that kept another ratio would be made again and again.
    void Follow()
    {
        followPending_ = false;
        QScreen* screen = handle_.screen();
        if (window_ == nullptr || screen == nullptr || !window_->isVisible()) return;
        const qreal ratio = screen->devicePixelRatio();
        if (qFuzzyCompare(handle_.devicePixelRatio(), ratio) || qFuzzyCompare(remadeFor_, ratio)) return;
        remadeFor_ = ratio;
        window_->hide();
        handle_.destroy();
        window_->show();
    }

    QPointer<QWidget> window_;
    QWindow& handle_;
    std::vector<QMetaObject::Connection> screenConnections_;
    bool followPending_ = false;
    qreal remadeFor_ = 0;
};

}  // namespace

void FollowScreenRatioChanges(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !QtLeavesTheOldRatio()) return;
    if (handle->findChild<QObject*>(WatchName, Qt::FindDirectChildrenOnly) != nullptr) return;
    new ScreenRatioWatch(window, *handle);
}

}  // namespace tamrivo
