#pragma once
// A dialog base that also carries named values of any type.

#include "platform/ui/Dialog.h"
#include "vcore/PropertyMap.h"

namespace Velt::Graphics {

class CExtDialog : public Velt::Platform::CDialog, public Velt::Core::CPropertyMap {
public:
    explicit CExtDialog(Velt::Platform::UINT templateId = 0, Velt::Platform::CWnd* parent = nullptr)
        : CDialog(templateId, parent) {}
    CExtDialog(const char* templateName, Velt::Platform::CWnd* parent) : CDialog(templateName, parent) {}
};

} // namespace Velt::Graphics
