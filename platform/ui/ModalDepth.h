#pragma once
// How many dialogs are running modally right now, answered by a test or not. The main frame's idle update waits
// meanwhile: a progress window's job may be changing the recording that the commands' update handlers read.

namespace Velt::Platform {

int ModalDialogDepth();

} // namespace Velt::Platform
