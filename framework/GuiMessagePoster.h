#pragma once
// Lets worker threads send module messages: the message is posted to the user-interface thread's event loop, handled
// there like any other message, and the worker waits until it was handled.

namespace Velt::Framework {

class CCommunicationManager;

// Makes the calling thread (the user-interface thread; the application object must exist) the one that handles the
// manager's messages, and posts messages sent from other threads to its event loop. A thread that waits for a
// worker which sends messages must keep the event loop running meanwhile (a modal progress dialog does).
void InstallGuiMessagePoster(CCommunicationManager& manager);

} // namespace Velt::Framework
