#pragma once
// Editing of a templates container: beats go into and out of templates by template number, a template left without
// beats is deleted, and after each change the templates of every beat type are ranked by beat count.

#include "model/TemplateECG.h"

namespace Velt::Sordel {

class CTemplatesModifier {
public:
    using BeatPosition = CECGAnnotationSet::iterator;

    explicit CTemplatesModifier(CTemplatesContainer* templates) : m_pTemplates(templates) {}

    CTemplatesContainer* GetTemplatesContainer() const { return m_pTemplates; }

    // The template of that number, made with the beat type when there is none.
    CTemplateECG* GetOrCreateTemplate(int templateNumber, int beatType);
    void AddBeat(CTemplateECG* templ, BeatPosition beat);
    // Every beat (mode 2) of the set that carries a template number goes into the template of that number.
    void AddBeats(const CECGAnnotationSet& set);
    // Takes the beat out of the template its number names; true when that template still exists afterwards.
    bool RemoveBeat(BeatPosition beat);
    void DeleteTemplate(int templateNumber);
    // Ranks 1, 2, 3 ... by beat count within each beat type.
    void RankTemplates();

protected:
    CTemplatesContainer* m_pTemplates;
};

} // namespace Velt::Sordel
