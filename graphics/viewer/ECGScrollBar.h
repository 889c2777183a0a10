#pragma once
// The scroll bars of an ECG container: the horizontal one moves the start of the shown ECG in samples of its first
// channel, the vertical one the first lead shown in pixels of lead rows. Both follow the shared options and set them.

#include "graphics/options/ECGViewOptions.h"
#include "model/ECG.h"
#include "platform/ui/Wnd.h"

#include <cstdint>

namespace Velt::Graphics {

class CECGScrollBar : public Velt::Platform::CWnd {
public:
    explicit CECGScrollBar(CECGViewOptions& options);
    ~CECGScrollBar() override;

    // Kind 0 horizontal (time), 1 vertical (leads); false for another kind or when the window cannot be made.
    bool OnCreate(int kind, Velt::Platform::CWnd* parent);
    using Velt::Platform::CWnd::OnCreate;
    void SetPos(Velt::Platform::CRect rect);
    void ShowWin(bool show);
    // The rhythm ECG (null: none) and its derived ECG at index; recomputes the range.
    void Display(Velt::CECG* ecg, int index);

    int GetKind() const { return m_iKind; }
    int ListenerId() const { return m_Listener.Index(); }
    // The longest channel end in samples, as last computed by the horizontal bar.
    std::int64_t GetLength() const { return m_Length; }

    void OnHScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;
    void OnVScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;

private:
    void Invalidate(CHANGE_TYPE change);
    void Recompute();
    int ScrollBarKind() const;

    CECGViewOptions& m_Options;
    Velt::Platform::CRect m_Rect;
    Velt::CECG* m_pECG = nullptr;
    Velt::CECG* m_pDerivedECG = nullptr;
    std::int64_t m_Length = 0;
    int m_iKind = 0;
    CChangeListenerConnection m_Listener;
};

} // namespace Velt::Graphics
