#include "framework/GuiMessagePoster.h"

#include "framework/CommunicationManager.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace Velt::Framework {

void InstallGuiMessagePoster(CCommunicationManager& manager) {
    manager.SetOwnerThread();
    manager.SetMessagePoster([](std::function<void()> call) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    });
}

} // namespace Velt::Framework
