#pragma once
// One lead of the open recording as the lead-inversion display modifier sees it. The program keeps one per lead, in
// channel order, and shares the list with the pages (kLeadsIndexInversion).

#include "model/LeadID.h"

namespace Velt {

struct LEAD_INVERSION_NODE {
    int iChannelIndex = 0; // position of the lead's channel in a chunk of the recording
    CLeadID Lead;
    bool bInverted = false;
};

} // namespace Velt
