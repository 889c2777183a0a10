#pragma once
// The annotations page: every annotation of the opened recording summarised in a tree that fills the page. The tree
// is a module of its own, registered beside the page, and handles every message.

#include "framework/GraphicModule.h"
#include "modules/notes/AnnotationsTree.h"

namespace Velt::Notes {

class CNotesView : public Velt::Framework::CGraphicModule {
public:
    CNotesView();
    ~CNotesView() override;

    void OnRegister() override;
    void OnUnregister() override;
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

    CAnnotationsTree& Tree() { return m_Tree; }

private:
    CAnnotationsTree m_Tree;
};

} // namespace Velt::Notes
