#pragma once
// Drives one option page of the multiday settings as a user would: the page alone in a property sheet, a body run
// while the sheet is open, and the sheet ended with OK (Cancel when OK is refused) unless the body ended it.

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PropertySheet.h"

#include <gtest/gtest.h>

#include <functional>

namespace Velt::ScanEngineTest {

class CPageTest : public ::testing::Test {
protected:
    void SetUp() override { Velt::Platform::EnsureApplication(); }

    static Velt::Platform::INT_PTR Show(Velt::Platform::CPropertyPage& page,
                                        const std::function<void(Velt::Platform::CPropertySheet&)>& body) {
        Velt::Platform::CPropertySheet sheet("Settings");
        sheet.m_psh.dwFlags |= Velt::Platform::PSH_NOAPPLYNOW;
        sheet.AddPage(&page);
        Velt::Platform::CScopedDialogAnswerer answer([&](Velt::Platform::CDialog& dialog) {
            body(sheet);
            if (!dialog.IsEnded() && !sheet.PressButton(Velt::Platform::PSBTN_OK))
                sheet.PressButton(Velt::Platform::PSBTN_CANCEL);
        });
        return sheet.DoModal();
    }

    static bool Enabled(Velt::Platform::CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
    static bool Visible(Velt::Platform::CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowVisible(); }
    static void Click(Velt::Platform::CWnd& page, int id) {
        dynamic_cast<Velt::Platform::CButton*>(page.GetDlgItem(id))->Click();
    }
};

} // namespace Velt::ScanEngineTest
