#include "modules/notes/NotesView.h"

#include "framework/CommunicationManager.h"

namespace Velt::Notes {

using namespace Velt::Platform;

CNotesView::CNotesView() : CGraphicModule("Annotations Summary", "NotesView") {
    MapNotify(0, TVN_ITEMEXPANDED, [this] { m_Tree.OnItemExpanded(m_Tree.GetNotifiedItem()); });
    MapNotify(0, TVN_SELCHANGED, [this] { m_Tree.OnSelChanged(); });
}

CNotesView::~CNotesView() = default;

void CNotesView::OnRegister() {
    if (auto* manager = CommMngr())
        manager->RegisterModule(&m_Tree);
}

void CNotesView::OnUnregister() {
    if (auto* manager = m_Tree.CommMngr())
        manager->UnRegisterModule(&m_Tree);
}

bool CNotesView::OnInitDialog() {
    m_Tree.CreateTree(CRect(0, 0, 1, 1), this);
    CRect client;
    GetClientRect(&client);
    OnSize(0, client.Width(), client.Height());
    return true;
}

void CNotesView::OnSetActive() {
    m_Tree.OnPageActivated();
}

void CNotesView::OnSize(UINT, int cx, int cy) {
    if (m_Tree.IsCreated() && m_Tree.IsWindow())
        m_Tree.MoveWindow(0, 0, cx, cy);
}

} // namespace Velt::Notes
