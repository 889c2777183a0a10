#pragma once
// The recording status is the model's Velt::Editing::CHolterStatus; the status module holds it and answers requests
// for it. This name remains only for modules that still ask the status module with it (the module answers both);
// it adds nothing but the confirmed test and goes away once those modules ask with the model's type.

#include "model/editing/HolterStatus.h"

namespace Quorvel {

class CHolterStatus : public Velt::Editing::CHolterStatus {
public:
    bool IsConfirmed() const { return m_eStatus == Velt::Editing::CONFIRMED; }
};

} // namespace Quorvel
