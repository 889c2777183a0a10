#pragma once
// A recording made of several recordings of one patient taken one after the other, joined in time. It owns the
// recordings it joins, reads a window's signal from them, fills the gaps between them (holes) with invalid samples,
// and keeps one annotation tree for the whole span.
//
// The timeline is a list of pieces, each covering the merged sample positions [start, end): position p of a
// recording piece is sample p - start of that recording, so a position yields the same sample whichever window
// reads it, and a piece ends exactly where the next begins.

#include "model/Holter.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt::Logging {
class CLogger;
}

namespace Velt {

struct MergerPiece {
    std::shared_ptr<CHolter> recording; // null for a hole
    std::uint32_t start = 0;
    std::uint32_t end = 0; // one past the last position
};

class CHolterMerger : public CHolter {
public:
    // Starts from a copy of the first recording's annotations and document; the logger is not owned.
    CHolterMerger(std::shared_ptr<CHolter> first, Logging::CLogger* logger);
    ~CHolterMerger() override;

    // Joins another recording; on refusal returns false, says why in the error text and changes nothing.
    bool AddHolter(std::shared_ptr<CHolter> other);
    const std::string& GetErrorText() const { return m_ErrorText; }
    const std::string& GetLastError() const { return m_ErrorText; }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override;
    // One line per piece: "<n> CHUNCK\t <start> <end>  <time> <time> \n" ("HOLE\t" for a gap).
    std::string GetDescription() const;
    std::string Describe() const { return GetDescription(); }

    bool HasLead(const CLeadID& lead) const;
    void AddLead(const CLeadID& lead);
    const std::vector<MergerPiece>& GetPieces() const { return m_Pieces; }
    const std::vector<CLeadID>& GetLeads() const { return m_Leads; }

private:
    void FillChunk(CHolterECG& chunk, const CECG* source, std::uint32_t count) const;
    void Log(const std::string& text) const;

    std::vector<MergerPiece> m_Pieces;
    std::vector<CLeadID> m_Leads;
    std::string m_ErrorText;
    Logging::CLogger* m_pLogger;
};

} // namespace Velt
